#pragma once
// Small colour, arithmetic and copy routines shared by the image side.
#include "core/pxtypes.h"

#include <cstdint>
#include <memory>

namespace sx {

class TPxBitmap;
class TBitmap;

// 8 x 8 ordered-dither matrix, indexed [x mod 8][y mod 8].
extern const uint8_t DitherMatrix8[8][8];

// Rounding of reals to integers (long double in, integer out).
int64_t CeilIE(long double x);
int64_t FloorIE(long double x);

inline TRGBTriple CreateRGB(uint8_t r, uint8_t g, uint8_t b) { return TRGBTriple{b, g, r}; }

// A triple packed into a word: red in bits 16-23, green 8-15, blue 0-7
// (PackTriple in core/util/statusbar.h goes the other way).
inline uint32_t TripleToPacked(const TRGBTriple& t) {
    return (uint32_t(t.rgbtRed) << 16) | (uint32_t(t.rgbtGreen) << 8) | t.rgbtBlue;
}
// The system's gray rule: (R x 21 + G x 71 + B x 8) div 100.
inline int TripleToGray(const TRGBTriple& t) {
    return (t.rgbtRed * 21 + t.rgbtGreen * 71 + t.rgbtBlue * 8) / 100;
}
inline int TripleToGray(uint32_t packed) {
    return (int((packed >> 16) & 0xFF) * 21 + int((packed >> 8) & 0xFF) * 71 + int(packed & 0xFF) * 8) / 100;
}
// A triple as a platform colour (red in the low byte).
inline TColor TripleToColor(const TRGBTriple& t) {
    return TColor(t.rgbtRed) | (TColor(t.rgbtGreen) << 8) | (TColor(t.rgbtBlue) << 16);
}
// System colours resolved to RGB; other colours unchanged.
TColor ColorToRGB(TColor colour);
void ColorToTriple(TColor colour, TRGBTriple& triple);
inline TRGBTriple ColorToTriple(TColor colour) {
    TRGBTriple t{};
    ColorToTriple(colour, t);
    return t;
}
// Resolves a system colour index (0..255) to RGB; installed by the Qt half so
// that system colours follow the running desktop. nullptr restores the
// built-in table.
using TSysColorResolver = TColor (*)(int index);
void SetSysColorResolver(TSysColorResolver resolver);
// The built-in table (a classic light desktop scheme).
TColor DefaultSysColor(int index);

inline double MinFloat(double a, double b) { return b >= a ? a : b; }
inline double MaxFloat(double a, double b) { return b > a ? b : a; }
inline int MaxInt2(int a, int b) { return a < b ? b : a; }
inline int MinInt2(int a, int b) { return b < a ? b : a; }
inline int ClampInt(int value, int low, int high) {
    if (value <= low) return low;
    if (value < high) return value;
    return high;
}
inline int ClampByte(int value) { return value < 0 ? 0 : (value > 255 ? 255 : value); }
inline void SwapInt(int& a, int& b) { int t = a; a = b; b = t; }
inline void SwapByte(uint8_t& a, uint8_t& b) { uint8_t t = a; a = b; b = t; }
inline bool SameTriple(const TRGBTriple& a, const TRGBTriple& b) { return a == b; }
void OrderRect(int& x1, int& y1, int& x2, int& y2);

long double ArcTan2IE(long double y, long double x);
long double ArcCosIE(long double x);
long double ArcSinIE(long double x);
long double TanIE(long double angle);

// Unsigned 64-bit numbers as low/high 32-bit halves.
// Sum into low/high; true on a carry out of the top.
bool Add64(uint32_t aLow, uint32_t aHigh, uint32_t bLow, uint32_t bHigh, uint32_t& low, uint32_t& high);
// True when b < a.
bool Less64(uint32_t aLow, uint32_t aHigh, uint32_t bLow, uint32_t bHigh);
void Mul32To64(uint32_t a, uint32_t b, uint32_t& low, uint32_t& high);

// Copies count 1-bit pixels (MSB first) from bit sourceX of source to bit
// destX of dest; reads at most sourceRowLen - sourceX div 8 source bytes.
void CopyBitRun(uint8_t* dest, const uint8_t* source, int destX, int sourceX, int count, int sourceRowLen);

// Nearest-neighbour stretch into dest's size; dest is allocated by the caller
// in the source's format. The palette is not copied.
void StretchBitmap(TPxBitmap& source, TPxBitmap& dest);
// Rows firstRow and on of the same stretch to dest's width and height rows,
// as many as dest holds (dest allocated by the caller in the source's format).
void StretchRows(TPxBitmap& source, TPxBitmap& dest, int height, int firstRow);
// The same for a part of a stretch to width x height: dest receives columns
// firstColumn .. firstColumn + dest's width - 1 of rows firstRow and on.
void StretchRows(TPxBitmap& source, TPxBitmap& dest, int width, int height, int firstColumn, int firstRow);

// Platform bitmap copies.
std::unique_ptr<TBitmap> CloneTBitmap(TBitmap& bitmap);
void CopyTBitmap(TBitmap& source, TBitmap& dest);
// x2 = 0 / y2 = 0 mean the source width / height.
void CropTBitmap(TBitmap& source, TBitmap& dest, int x1, int y1, int x2, int y2);

} // namespace sx
