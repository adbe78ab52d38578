/*
 * Converts colours between the platform's integer form and byte triples, does small number work,
 * and copies, scales or crops bitmaps. Colours are resolved by the installed resolver or, without
 * one, by the built-in table; that resolver pointer is the only mutable state shared between
 * calls. The stretch functions all end in one nearest-neighbour routine, which expects dest to be
 * allocated already in the source's format. The platform bitmap copies set dest's format and size
 * themselves, and one-bit cropping goes through the bit-run copier.
 */
#include "core/pxhelpers.h"

#include "core/pxbitmap.h"
#include "core/tbitmap.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace sx {

const uint8_t DitherMatrix8[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},   {48, 16, 56, 24, 50, 18, 58, 26}, {12, 44, 4, 36, 14, 46, 6, 38},
    {60, 28, 52, 20, 62, 30, 54, 22}, {3, 35, 11, 43, 1, 33, 9, 41},    {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37},   {63, 31, 55, 23, 61, 29, 53, 21},
};

// Truncation goes toward zero, so one is added just for a positive remainder: 2.3 gives 2 + 1 = 3,
// while -2.3 gives -2.
int64_t CeilIE(long double x) {
    const long double t = std::trunc(x);
    return static_cast<int64_t>(t) + (x - t > 0 ? 1 : 0);
}

int64_t FloorIE(long double x) {
    const long double t = std::trunc(x);
    return static_cast<int64_t>(t) - (x - t < 0 ? 1 : 0);
}

// The classic desktop scheme, used until the running desktop provides one.
TColor DefaultSysColor(int index) {
    static const TColor table[31] = {
        0xC8C8C8, 0x000000, 0xD1B499, 0xDBCDBF, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000, 0x000000, 0x000000, 0xB4B4B4,
        0xFCF7F4, 0xABABAB, 0xFF9933, 0xFFFFFF, 0xF0F0F0, 0xA0A0A0, 0x6D6D6D, 0x000000, 0x000000, 0xFFFFFF, 0x696969,
        0xE3E3E3, 0x000000, 0xE1FFFF, 0x000000, 0xCC6600, 0xEAD1B9, 0xF2E4D7, 0xFF9933, 0xF0F0F0,
    };
    return index >= 0 && index < 31 ? table[index] : 0;
}

namespace {
TSysColorResolver gResolver = nullptr;
} // namespace

void SetSysColorResolver(TSysColorResolver resolver) { gResolver = resolver; }

TColor ColorToRGB(TColor colour) {
    // A negative value marks a system colour whose index is the low byte: 0x80000005 gives index
    // 5, which the built-in table resolves to 0xFFFFFF.
    if (colour < 0) {
        const int index = colour & 0xFF;
        return gResolver ? gResolver(index) : DefaultSysColor(index);
    }
    return colour;
}

void ColorToTriple(TColor colour, TRGBTriple& triple) {
    const uint32_t c = static_cast<uint32_t>(ColorToRGB(colour));
    triple.rgbtRed = static_cast<uint8_t>(c & 0xFF);
    triple.rgbtGreen = static_cast<uint8_t>((c >> 8) & 0xFF);
    triple.rgbtBlue = static_cast<uint8_t>((c >> 16) & 0xFF);
}

void OrderRect(int& x1, int& y1, int& x2, int& y2) {
    if (x2 < x1) SwapInt(x1, x2);
    if (y2 < y1) SwapInt(y1, y2);
}

long double ArcTan2IE(long double y, long double x) { return std::atan2(y, x); }
// The two-argument arctangent needs no division, so x = 0 gives pi/2 and x = -1 gives pi. An x
// outside -1..1 makes the square root NaN, and the result with it.
long double ArcCosIE(long double x) { return ArcTan2IE(std::sqrt(1 - x * x), x); }
long double ArcSinIE(long double x) { return ArcTan2IE(x, std::sqrt(1 - x * x)); }
long double TanIE(long double angle) { return std::tan(angle); }

bool Add64(uint32_t aLow, uint32_t aHigh, uint32_t bLow, uint32_t bHigh, uint32_t& low, uint32_t& high) {
    const uint64_t a = (uint64_t(aHigh) << 32) | aLow;
    const uint64_t b = (uint64_t(bHigh) << 32) | bLow;
    const uint64_t s = a + b;
    low = static_cast<uint32_t>(s);
    high = static_cast<uint32_t>(s >> 32);
    // Unsigned addition wraps, so the sum is below an operand exactly when a carry was lost: all
    // ones plus 1 gives 0, which is less than a.
    return s < a;
}

bool Less64(uint32_t aLow, uint32_t aHigh, uint32_t bLow, uint32_t bHigh) {
    return ((uint64_t(bHigh) << 32) | bLow) < ((uint64_t(aHigh) << 32) | aLow);
}

void Mul32To64(uint32_t a, uint32_t b, uint32_t& low, uint32_t& high) {
    const uint64_t p = uint64_t(a) * b;
    low = static_cast<uint32_t>(p);
    high = static_cast<uint32_t>(p >> 32);
}

// The source bytes go to a zero-padded scratch buffer first; each destination byte is then
// assembled from it and merged under a mask. With sourceX 3, destX 6 and count 5, two destination
// bytes are touched: the first takes two bits of the run, the second three. The caller must
// provide dest up to the run's last bit.
void CopyBitRun(uint8_t* dest, const uint8_t* source, int destX, int sourceX, int count, int sourceRowLen) {
    if (count < 1 || destX < 0 || sourceX < 0) return;
    // The source bytes that hold the run, zero beyond the row's end.
    const int firstByte = sourceX / 8;
    const int srcShift = sourceX % 8;
    const size_t scratchLen = static_cast<size_t>((count + srcShift + 7) / 8 + 8);
    std::vector<uint8_t> scratch(scratchLen, 0);
    const int avail = sourceRowLen - firstByte;
    // A run that starts beyond the row's end reads nothing, and its pixels come out as zeros.
    const size_t readLen = avail > 0 ? std::min(scratchLen, static_cast<size_t>(avail)) : 0;
    if (readLen > 0) std::memcpy(scratch.data(), source + firstByte, readLen);

    // Bit k of the run (0 = first) sits at scratch bit srcShift + k.
    const int destShift = destX % 8;
    uint8_t* d = dest + destX / 8;
    const int outBytes = (count + destShift + 7) / 8;
    for (int i = 0; i < outBytes; ++i) {
        // Run bits that land in destination byte i start at run index i*8 - destShift.
        const int runStart = i * 8 - destShift;
        const int bitPos = srcShift + runStart; // scratch bit of the byte's first bit, may be negative
        uint8_t v;
        if (bitPos >= 0) {
            const size_t b = static_cast<size_t>(bitPos / 8);
            const int s = bitPos % 8;
            // Two neighbouring bytes form a 16-bit window; shifting left by s and back by 8 leaves
            // the eight bits that begin at bitPos, for example bits 5 to 12.
            const unsigned w = (unsigned(scratch[b]) << 8) | (b + 1 < scratchLen ? scratch[b + 1] : 0u);
            v = static_cast<uint8_t>((w << s) >> 8);
        } else {
            v = static_cast<uint8_t>(scratch[0] >> (-bitPos));
        }
        uint8_t mask = 0xFF;
        if (i == 0) mask &= static_cast<uint8_t>(0xFFu >> destShift);
        const int endBit = destShift + count - i * 8; // bits of this byte covered: [.., endBit)
        if (endBit < 8) mask &= static_cast<uint8_t>(0xFFu << (8 - endBit));
        // Bits outside the run keep their old value, so neighbouring pixels in the shared end
        // bytes survive.
        d[i] = static_cast<uint8_t>((d[i] & ~mask) | (v & mask));
    }
}

void StretchRows(TPxBitmap& source, TPxBitmap& dest, int height, int firstRow) {
    StretchRows(source, dest, dest.GetWidth(), height, 0, firstRow);
}

// Maps absolute column and row numbers of the full target, so a target made in several pieces
// takes the same source pixels as one made whole. Empty sizes, negative offsets or differing
// formats leave dest untouched.
void StretchRows(TPxBitmap& source, TPxBitmap& dest, int width, int height, int firstColumn, int firstRow) {
    const int sw = source.GetWidth(), sh = source.GetHeight();
    const int dh = height;
    if (sw <= 0 || sh <= 0 || width <= 0 || dh <= 0 || firstRow < 0 || firstColumn < 0) return;
    const int dw = std::min(dest.GetWidth(), width - firstColumn);
    if (dw <= 0) return;
    const int rows = std::min(dest.GetHeight(), dh - firstRow);
    const TPxBitmapPixelFormat format = source.GetPixelFormat();
    if (format == PixelNone || dest.GetPixelFormat() != format) return;
    std::vector<int> columns(static_cast<size_t>(dw));
    // Source columns are worked out once and reused for the rows. A source width of 4 and a target
    // width of 10 give fx = 0.4, so target column 7 takes source column 2. The clamp to sw - 1
    // keeps rounding from passing the last pixel.
    const double fx = static_cast<double>(sw) / width;
    for (int i = 0; i < dw; ++i)
        columns[static_cast<size_t>(i)] = std::min(static_cast<int>(fx * (firstColumn + i)), sw - 1);
    const double fy = static_cast<double>(sh) / dh;
    for (int row = 0; row < rows; ++row) {
        const int sy = std::min(static_cast<int>(fy * (firstRow + row)), sh - 1);
        const auto* s = static_cast<const uint8_t*>(source.GetScanline(sy));
        auto* d = static_cast<uint8_t*>(dest.GetScanline(row));
        switch (format) {
        case Pixel1Bit:
            for (int x = 0; x < dw; ++x) {
                const int c = columns[static_cast<size_t>(x)];
                // Pixels run from the top bit down: x = 10 is byte 1, mask 0x20. Bits are set or
                // cleared singly, so those past dw keep their value.
                const uint8_t m = static_cast<uint8_t>(0x80u >> (x & 7));
                if (s[c >> 3] & (0x80u >> (c & 7))) d[x >> 3] |= m;
                else d[x >> 3] &= static_cast<uint8_t>(~m);
            }
            break;
        case Pixel8Palette:
        case Pixel8Gray:
            for (int x = 0; x < dw; ++x) d[x] = s[columns[static_cast<size_t>(x)]];
            break;
        case Pixel16Gray:
            for (int x = 0; x < dw; ++x) std::memcpy(d + 2 * x, s + 2 * columns[static_cast<size_t>(x)], 2);
            break;
        case Pixel24RGB:
            for (int x = 0; x < dw; ++x) std::memcpy(d + 3 * x, s + 3 * columns[static_cast<size_t>(x)], 3);
            break;
        default:
            break;
        }
    }
}

void StretchBitmap(TPxBitmap& source, TPxBitmap& dest) { StretchRows(source, dest, dest.GetHeight(), 0); }

void CopyTBitmap(TBitmap& source, TBitmap& dest) {
    if (&source == &dest) return;
    // The format changes while dest is 1 x 1, so no full-size image has to be converted. An empty
    // source leaves dest at that size.
    dest.SetSize(1, 1);
    dest.SetPixelFormat(source.PixelFormat());
    const int w = source.Width(), h = source.Height();
    if (w <= 0 || h <= 0) return;
    dest.SetSize(w, h);
    const int bits = TPixelFormatBits(source.PixelFormat());
    const size_t rowLen = RowLen(static_cast<uint32_t>(w), static_cast<uint32_t>(bits ? bits : 32));
    for (int y = 0; y < h; ++y) std::memcpy(dest.ScanLine(y), source.ScanLine(y), rowLen);
    const int n = source.PaletteSize();
    if (n > 0) {
        std::vector<TRGBTriple> pal(static_cast<size_t>(n));
        const int got = source.GetPaletteEntries(0, n, pal.data());
        dest.SetPaletteEntries(0, got, pal.data());
    }
}

std::unique_ptr<TBitmap> CloneTBitmap(TBitmap& bitmap) {
    std::unique_ptr<TBitmap> b = NewTBitmap();
    CopyTBitmap(bitmap, *b);
    return b;
}

void CropTBitmap(TBitmap& source, TBitmap& dest, int x1, int y1, int x2, int y2) {
    if (&source == &dest) return;
    const int sw = source.Width(), sh = source.Height();
    // x2 and y2 are exclusive and limited to the source. With a source width of 100, x1 = -5 and
    // x2 = 0 select columns 0 to 99, while x1 = 120 gives width 0.
    if (x2 == 0 || x2 > sw) x2 = sw;
    if (y2 == 0 || y2 > sh) y2 = sh;
    // A rectangle outside the source gives an empty result rather than a
    // read outside the rows.
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    dest.SetSize(1, 1);
    dest.SetPixelFormat(source.PixelFormat());
    const int w = std::max(x2 - x1, 0), h = std::max(y2 - y1, 0);
    dest.SetSize(w, h);
    if (w == 0 || h == 0) return;
    const TPixelFormat f = source.PixelFormat();
    const int srcRowLen = static_cast<int>(RowLen(static_cast<uint32_t>(sw), 1));
    for (int y = 0; y < h; ++y) {
        if (f == pf24bit)
            std::memcpy(dest.ScanLine(y), source.ScanLine(y1 + y) + static_cast<size_t>(x1) * 3, static_cast<size_t>(w) * 3);
        else if (f == pf1bit)
            CopyBitRun(dest.ScanLine(y), source.ScanLine(y1 + y), 0, x1, w, srcRowLen);
    }
}

} // namespace sx
