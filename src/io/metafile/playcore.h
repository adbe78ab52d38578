#pragma once
// The device context both players drive: mapping modes, world transform,
// saved states, the object table, the current path and clipping, and the
// shapes every drawing record comes down to. Records are untrusted: indices,
// counts and sizes are checked by the players against the record and here
// against the table; every fault throws EPxImageError naming it.
#include "io/codecutil.h"
#include "io/formats.h"
#include "io/metafile/picture.h"
#include "io/metafile/records.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace sx::metafile {

// Limits that keep a hostile file from running away with time or memory.
inline constexpr int64_t MaxRecords = 4'000'000;
inline constexpr int64_t MaxPathPoints = 8'000'000; // over the whole picture
inline constexpr size_t MaxOps = 1'000'000;
inline constexpr int MaxSavedStates = 4096;
inline constexpr size_t MaxClipSteps = 256; // per clipping state

[[noreturn]] void Fail(const std::string& message);

// The players' progress: every few thousand records the share of the bytes
// played so far is reported, and a set abort flag stops the playing.
class TPlaySteps {
public:
    TPlaySteps(TPxProgressRec* progress, size_t size) : FProgress(progress), FSize(size) {}
    // After a record that ends at byte `end`; false when the playing is to stop.
    bool Next(size_t end) {
        if (!FProgress || ++FCount % kEvery != 0) return true;
        codec::Report(*FProgress, FSize ? static_cast<int>(std::min(end, FSize) * 100 / FSize) : 0);
        return !codec::Aborted(*FProgress);
    }

private:
    static constexpr size_t kEvery = 4096;
    TPxProgressRec* FProgress;
    size_t FSize;
    size_t FCount = 0;
};

// The bytes of one record, read at byte offsets; a field past the record's
// end throws, naming the record.
class TRecord {
public:
    TRecord(const uint8_t* data, size_t size, std::string name) : FData(data), FSize(size), FName(std::move(name)) {}
    size_t Size() const { return FSize; }
    const std::string& Name() const { return FName; }
    const char* CName() const { return FName.c_str(); }
    const uint8_t* Bytes(size_t offset, size_t n) const {
        if (offset > FSize || n > FSize - offset) Fail(FName + " is shorter than its fields");
        return FData + offset;
    }
    uint16_t U16(size_t offset) const { return codec::Le16(Bytes(offset, 2)); }
    int16_t I16(size_t offset) const { return static_cast<int16_t>(U16(offset)); }
    uint32_t U32(size_t offset) const { return codec::Le32(Bytes(offset, 4)); }
    int32_t I32(size_t offset) const { return static_cast<int32_t>(U32(offset)); }
    uint8_t U8(size_t offset) const { return *Bytes(offset, 1); }
    // A 32-bit float that must be finite.
    double F32(size_t offset) const;

private:
    const uint8_t* FData;
    size_t FSize;
    std::string FName;
};

// x' = x M11 + y M21 + Dx, y' = x M12 + y M22 + Dy (the EMF XFORM).
struct TXform {
    double M11 = 1, M12 = 0, M21 = 0, M22 = 1, Dx = 0, Dy = 0;
    TMfPoint Map(TMfPoint p) const { return {p.X * M11 + p.Y * M21 + Dx, p.X * M12 + p.Y * M22 + Dy}; }
    double Det() const { return M11 * M22 - M12 * M21; }
};
// first, then second.
TXform Compose(const TXform& first, const TXform& second);

struct TLogPen {
    uint32_t Style = PS_SOLID; // with cap and join bits
    double Width = 0;          // logical units; 0 one pixel
    bool Cosmetic = false;     // one pixel whatever the width
    uint32_t Colour = 0;
};

struct TLogFont {
    double Height = 0; // logical units; negative: the character's em height
    int Weight = 400;
    bool Italic = false, Underline = false, StrikeOut = false;
    int Escapement = 0; // tenths of a degree
    std::string Face;
};

// A brush of a create record: pattern styles (which come with records of
// their own) become solid, unknown hatches horizontal.
TMfBrush LogBrush(uint32_t style, uint32_t colour, uint32_t hatch);

struct TRect {
    double Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// A rectangle list (a region), in logical units.
using TRegion = std::vector<TRect>;

struct TMfObject {
    enum TKind : uint8_t { okNone, okPen, okBrush, okFont, okRegion, okOther } Kind = okNone;
    TLogPen Pen;
    TMfBrush Brush;
    TLogFont Font;
    TRegion Rects;
};

struct TDcState {
    int MapMode = MM_TEXT;
    TMfPoint WinOrg{0, 0}, WinExt{1, 1}, VpOrg{0, 0}, VpExt{1, 1};
    TXform World;
    TLogPen Pen;
    TMfBrush Brush;
    TLogFont Font;
    uint32_t TextColour = 0, BkColour = 0xFFFFFF;
    int BkMode = OPAQUE, PolyFill = ALTERNATE, Rop2 = R2_COPYPEN;
    uint32_t TextAlign = 0;
    bool Clockwise = false;
    TMfPoint Cur; // logical
    int Clip = -1;
};

// The reference device: how many of its units make a millimetre (the metric
// mapping modes), and where its frame lies, which is stretched over the
// raster of width x height.
struct TMfDevice {
    double UnitsPerMmX = 96 / 25.4, UnitsPerMmY = 96 / 25.4;
    double FrameLeft = 0, FrameTop = 0, FrameWidth = 1, FrameHeight = 1;
};

class TMfPlayer {
public:
    TMfPlayer(TMfPicture& picture, const TMfDevice& device, size_t objectSlots);

    TDcState Dc;
    // Marks the mapping as changed (after any change of Dc's mapping fields).
    void MappingChanged() { FMapValid = false; }
    // The window's (or the viewport's) extent; a zero side is refused as by
    // the device, and so is a zero factor when scaling.
    void SetExtent(bool window, TMfPoint extent);
    void ScaleExtent(bool window, double xNum, double xDen, double yNum, double yDen);
    TMfPoint ToRaster(TMfPoint logical);
    double ScaleOf(); // pixels per logical unit, for pen widths and fonts

    void Save();
    // relative < 0 counts back from the latest save; > 0 is an absolute level.
    void Restore(int relative);

    // ---- Objects
    size_t ObjectSlots() const { return FObjects.size(); }
    TMfObject& ObjectAt(size_t index, const char* record); // any slot, checked
    // The lowest free slot (WMF); throws when the table is full.
    size_t FreeSlot(const char* record);
    void Select(size_t index, const char* record);
    void Delete(size_t index, const char* record);
    // A bitmap of the picture from a packed DIB (header, then the colour
    // table); bits given apart or right behind. Returns its index.
    int AddDib(const uint8_t* dib, size_t dibSize, const uint8_t* bits, size_t bitsSize, const char* record);

    // ---- Paths in logical units, drawn or added to the open path
    void MoveTo(TMfPoint p);
    void LineTo(TMfPoint p);
    // The figures of a polyline (open) or polygon (closed).
    void Poly(const std::vector<TMfPoint>& points, bool closed);
    void PolyPoly(const std::vector<TMfPoint>& points, const std::vector<uint32_t>& counts, bool closed);
    // Béziers from the first point (or from the current position with `to`).
    void PolyBezier(const std::vector<TMfPoint>& points, bool to);
    void PolyLineTo(const std::vector<TMfPoint>& points);
    void Rectangle(TRect r);
    void RoundRect(TRect r, double cornerWidth, double cornerHeight);
    void Ellipse(TRect r);
    enum class TArcKind { Arc, ArcTo, Pie, Chord };
    void Arc(TArcKind kind, TRect r, TMfPoint start, TMfPoint end);
    void AngleArc(TMfPoint centre, double radius, double startDeg, double sweepDeg);
    // Rectangles in logical units, or in those of the reference device.
    void FillRects(const TRegion& rects, const TMfBrush& brush, bool deviceUnits = false);
    void Pixel(TMfPoint p, uint32_t colour);

    // ---- Open path (EMF)
    void BeginPath();
    void EndPath() { FInPath = false; }
    void AbortPath();
    void CloseFigure();
    void DrawPath(bool fill, bool stroke);
    void ClipToPath(uint32_t mode);

    // ---- Clipping
    void ClipRect(TRect r, bool exclude);
    void ClipRegion(const TRegion& rects, uint32_t mode, bool deviceUnits);
    void OffsetClip(double dx, double dy); // logical units

    // ---- Text and images
    // The reference point in logical units; options ETO_*, opaque the
    // ETO_OPAQUE rectangle (logical).
    void Text(TMfPoint at, const std::string& utf8, uint32_t options, const TRect* opaque);
    // The image's (srcX, srcY, srcW, srcH) from its top row onto the logical
    // rectangle (x, y, w, h); negative sizes mirror.
    void Blit(int image, double srcX, double srcY, double srcW, double srcH, TRect dest, uint32_t rop,
              const char* record);
    // A blit without a source: the brush, black or white over the rectangle.
    void PatternBlit(TRect dest, uint32_t rop, const char* record);

    TMfPicture& Picture() { return FPicture; }

private:
    void UpdateMap();
    TMfPoint Dev(TMfPoint p) { return ToRaster(p); }
    void AddPoints(size_t n);
    // Ellipse arc in logical units from angle a0 sweeping by sweep (radians),
    // appended as Béziers to path (the start must already be there).
    void ArcSegs(TMfPath& path, TMfPoint c, double rx, double ry, double a0, double sweep);
    void Emit(TMfPath&& path, bool fill, bool stroke);
    TMfOp NewOp(TMfOpKind kind) const;
    void Push(TMfOp&& op);
    TMfPen PenOf(const TLogPen& pen);
    void PushClip(TMfClipStep step);
    TMfPath RectsPath(const TRegion& rects, bool deviceUnits);

    TMfPicture& FPicture;
    TMfDevice FDevice;
    std::vector<TMfObject> FObjects;
    std::vector<TDcState> FSaved;
    TXform FMap;
    bool FMapValid = false;
    double FLimit = 0; // coordinates are kept within +-FLimit
    bool FInPath = false;
    TMfPath FPath; // raster units
    int64_t FPoints = 0;
    int64_t FImageBytes = 0;
};

// A string of 8-bit characters (Windows-1252, as written by most programs)
// and of UTF-16LE code units as UTF-8.
std::string AnsiToUtf8(const uint8_t* s, size_t n);
std::string Utf16ToUtf8(const uint8_t* s, size_t units);

} // namespace sx::metafile
