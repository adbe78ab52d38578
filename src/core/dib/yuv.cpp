/*
 * Turns YUV samples into 24-bit pixels stored blue, green, red. FindYuvFormat maps a code to a
 * layout, YuvFrameBytes gives the size the caller has to check, and DecodeYuvFrame then picks a
 * packed, CLJR or planar decoder. These share the lookup tables and PutPixel, so a single triple
 * through YUVToRGB gives the same colour as a frame does. Stored rows follow each other with no
 * padding beyond whole groups.
 */
#include "core/dib/yuv.h"

#include "core/pxhelpers.h"
#include "platform/forksafe.h"

#include <cmath>
#include <cstring>

namespace sx {

namespace {

// The formula in floating point, for the exact halves only: its own rounding
// of a product decides which way such a half goes.
int LiteralComponent(int which, int y, int u, int v) {
    double x;
    if (which == 0) x = 1.164 * (y - 16) + 2.018 * (u - 128);
    else if (which == 1) x = 1.164 * (y - 16) - 0.813 * (v - 128) - 0.391 * (u - 128);
    else x = 1.164 * (y - 16) + 1.596 * (v - 128);
    return static_cast<int>(std::nearbyint(x));
}

// Blue depends on (y, u) and red on (y, v) only: both come from tables of
// the exact results. Green takes its chroma term per group.
struct TYuvTables {
    uint8_t Blue[256][256];
    uint8_t Red[256][256];
    TYuvTables();
};

// n / 1000 rounded to nearest, halves to the formula (which); the bias keeps
// the numerator positive (n is above -10^6 for every sample), so the
// division is a multiply and a shift.
inline int Thousandths(int n, int which, int y, int u, int v) {
    // Example: n = 1499 gives t = 1001999 and q = 1001, so 1; n = 1500 gives t = 1002000, a
    // multiple of 1000, which marks an exact half and goes to the formula.
    const unsigned t = unsigned(n + 500 + 1000000);
    const unsigned q = t / 1000u;
    if (t == q * 1000u) [[unlikely]]
        return ClampByte(LiteralComponent(which, y, u, v));
    return ClampByte(int(q) - 1000);
}

TYuvTables::TYuvTables() {
    for (int y = 0; y < 256; ++y)
        for (int c = 0; c < 256; ++c) {
            Blue[y][c] = uint8_t(Thousandths(1164 * (y - 16) + 2018 * (c - 128), 0, y, c, 128));
            Red[y][c] = uint8_t(Thousandths(1164 * (y - 16) + 1596 * (c - 128), 2, y, 128, c));
        }
}

const TYuvTables& Tables() {
    // constinit has the holder set up before any code runs, so only the tables themselves are
    // built at run time; the decoders fetch the reference once per frame instead of per pixel.
    constinit static TMadeOnce<TYuvTables> t;
    return t.Get();
}

struct TChroma {
    int U, V;
    int G; // green's chroma term in thousandths
};

inline TChroma ChromaOf(int u, int v) { return {u, v, -813 * (v - 128) - 391 * (u - 128)}; }

// The samples index the tables and so must be 0..255. Example: y = 235 with neutral chroma (128,
// 128) has c.G = 0 and gives 1164 * 219 = 254916 thousandths, which rounds to 255 in each byte.
inline void PutPixel(uint8_t* dst, int y, const TChroma& c, const TYuvTables& t) {
    dst[0] = t.Blue[y][c.U];
    dst[1] = uint8_t(Thousandths(1164 * (y - 16) + c.G, 1, y, c.U, c.V));
    dst[2] = t.Red[y][c.V];
}

// Byte offsets of each pixel's Y, U and V inside a group of a packed layout.
struct TPackedLayout {
    int GroupBytes;
    int GroupPixels;
    int Y[8], U[8], V[8];
};

constexpr TPackedLayout kYUY2{4, 2, {0, 2}, {1, 1}, {3, 3}};
constexpr TPackedLayout kUYVY{4, 2, {1, 3}, {0, 0}, {2, 2}};
constexpr TPackedLayout kYVYU{4, 2, {0, 2}, {3, 3}, {1, 1}};
// Each stored Y serves two neighbouring pixels, so four pixels take 4 bytes.
constexpr TPackedLayout kY211{4, 4, {0, 0, 2, 2}, {1, 1, 1, 1}, {3, 3, 3, 3}};
constexpr TPackedLayout kIYU1{6, 4, {1, 2, 4, 5}, {0, 0, 0, 0}, {3, 3, 3, 3}};
constexpr TPackedLayout kIYU2{3, 1, {1}, {0}, {2}};
// Two chroma pairs per group: the first serves pixels 0 to 3, the second 4 to 7; the last four Y
// lie together at the end.
constexpr TPackedLayout kY41P{12, 8, {1, 3, 5, 7, 8, 9, 10, 11}, {0, 0, 0, 0, 4, 4, 4, 4}, {2, 2, 2, 2, 6, 6, 6, 6}};
// CLJR: one 32-bit word per group, decoded apart.
constexpr TPackedLayout kCLJR{4, 4, {}, {}, {}};

// nullptr means a planar layout, which YuvGroupPixels and YuvFrameBytes rely on. A new packed
// layout needs a case here as well as in DecodeYuvFrame.
constexpr const TPackedLayout* PackedLayoutOf(TYuvLayout layout) {
    switch (layout) {
    case TYuvLayout::YUY2: return &kYUY2;
    case TYuvLayout::UYVY: return &kUYVY;
    case TYuvLayout::YVYU: return &kYVYU;
    case TYuvLayout::Y211: return &kY211;
    case TYuvLayout::IYU1: return &kIYU1;
    case TYuvLayout::IYU2: return &kIYU2;
    case TYuvLayout::Y41P: return &kY41P;
    case TYuvLayout::CLJR: return &kCLJR;
    default: return nullptr;
    }
}

// Chroma subsampling of a planar layout (both axes).
int PlanarStep(TYuvLayout layout) { return layout == TYuvLayout::YVU9 ? 4 : 2; }

uint64_t CeilDiv(uint64_t a, uint64_t b) { return (a + b - 1) / b; }

// Bottom-up, stored row 0 of a 10-row image lands in raster row 9.
inline int ImageRow(int stored, int height, bool topDown) { return topDown ? stored : height - 1 - stored; }

// One stored group: its first n pixels (n below the group size only for the
// group that the width cuts).
template <const TPackedLayout& L>
inline void PutGroup(const uint8_t* src, uint8_t* dst, int n, const TYuvTables& t) {
    TChroma c = ChromaOf(src[L.U[0]], src[L.V[0]]);
    for (int k = 0; k < n; ++k) {
        // Chroma is worked out again only where the offsets change, as at pixel 4 of Y41P.
        if (k > 0 && (L.U[k] != L.U[k - 1] || L.V[k] != L.V[k - 1])) c = ChromaOf(src[L.U[k]], src[L.V[k]]);
        PutPixel(dst + 3 * k, src[L.Y[k]], c, t);
    }
}

template <const TPackedLayout& L>
void DecodePacked(const uint8_t* bits, TPxBaseBitmap& bitmap, bool topDown) {
    const TYuvTables& t = Tables();
    const int w = bitmap.GetWidth(), h = bitmap.GetHeight();
    // Same row size as in YuvFrameBytes: an IYU1 row of 6 pixels takes 2 groups, 12 bytes, and the
    // last group is cut after 2 pixels.
    const size_t rowBytes = CeilDiv(uint64_t(w), L.GroupPixels) * L.GroupBytes;
    for (int r = 0; r < h; ++r) {
        const uint8_t* src = bits + size_t(r) * rowBytes;
        auto* dst = static_cast<uint8_t*>(bitmap.GetScanline(ImageRow(r, h, topDown)));
        int x = 0;
        for (; x + L.GroupPixels <= w; x += L.GroupPixels, src += L.GroupBytes)
            PutGroup<L>(src, dst + 3 * x, L.GroupPixels, t);
        if (x < w) PutGroup<L>(src, dst + 3 * x, w - x, t);
    }
}

void DecodeCLJR(const uint8_t* bits, TPxBaseBitmap& bitmap, bool topDown) {
    const TYuvTables& t = Tables();
    const int w = bitmap.GetWidth(), h = bitmap.GetHeight();
    const size_t rowBytes = CeilDiv(uint64_t(w), 4) * 4;
    for (int r = 0; r < h; ++r) {
        const uint8_t* src = bits + size_t(r) * rowBytes;
        auto* dst = static_cast<uint8_t*>(bitmap.GetScanline(ImageRow(r, h, topDown)));
        for (int x = 0; x < w; x += 4, src += 4) {
            uint32_t word;
            // memcpy, since src need not be aligned for a 32-bit read.
            std::memcpy(&word, src, 4);
            // The 5- and 6-bit samples enter the formula as they are.
            const TChroma c = ChromaOf(int((word >> 6) & 0x3F), int(word & 0x3F));
            // The four lumas sit above the two chroma fields, at bits 12, 17, 22 and 27.
            for (int k = 0; k < 4 && x + k < w; ++k) PutPixel(dst + 3 * (x + k), int((word >> (12 + 5 * k)) & 0x1F), c, t);
        }
    }
}

template <int S>
void DecodePlanar(TYuvLayout layout, const uint8_t* bits, TPxBaseBitmap& bitmap, bool topDown) {
    const TYuvTables& t = Tables();
    const int w = bitmap.GetWidth(), h = bitmap.GetHeight();
    // Rounded up so that odd sizes keep their last chroma sample: 5 columns with S = 2 have 3
    // samples.
    const size_t cw = CeilDiv(uint64_t(w), S), ch = CeilDiv(uint64_t(h), S);
    const uint8_t* first = bits + size_t(w) * size_t(h);
    const uint8_t* second = first + cw * ch;
    // I420 stores U first; YV12 and YVU9 store V first.
    const uint8_t* uPlane = layout == TYuvLayout::I420 ? first : second;
    const uint8_t* vPlane = layout == TYuvLayout::I420 ? second : first;
    for (int r = 0; r < h; ++r) {
        const uint8_t* ys = bits + size_t(r) * size_t(w);
        const uint8_t* us = uPlane + size_t(r / S) * cw;
        const uint8_t* vs = vPlane + size_t(r / S) * cw;
        auto* dst = static_cast<uint8_t*>(bitmap.GetScanline(ImageRow(r, h, topDown)));
        int x = 0;
        for (; x + S <= w; x += S) {
            const TChroma c = ChromaOf(us[x / S], vs[x / S]);
            for (int k = 0; k < S; ++k) PutPixel(dst + 3 * (x + k), ys[x + k], c, t);
        }
        // The columns left over share the last chroma sample of the row.
        if (x < w) {
            const TChroma c = ChromaOf(us[x / S], vs[x / S]);
            for (; x < w; ++x) PutPixel(dst + 3 * x, ys[x], c, t);
        }
    }
}

// The last field is not seen by the decoders, which go by topDown alone; a caller has to allow for
// it when choosing topDown. Codes compare byte for byte, so case counts.
constexpr TYuvFormat kFormats[] = {
    {MakeFourCC("YUY2"), TYuvLayout::YUY2, false}, {MakeFourCC("YUNV"), TYuvLayout::YUY2, false},
    {MakeFourCC("UYVY"), TYuvLayout::UYVY, false}, {MakeFourCC("UYNV"), TYuvLayout::UYVY, false},
    {MakeFourCC("cyuv"), TYuvLayout::UYVY, true},  {MakeFourCC("YVYU"), TYuvLayout::YVYU, false},
    {MakeFourCC("Y211"), TYuvLayout::Y211, false}, {MakeFourCC("IYU1"), TYuvLayout::IYU1, false},
    {MakeFourCC("IYU2"), TYuvLayout::IYU2, false}, {MakeFourCC("Y41P"), TYuvLayout::Y41P, true},
    {MakeFourCC("CLJR"), TYuvLayout::CLJR, false}, {MakeFourCC("YVU9"), TYuvLayout::YVU9, false},
    {MakeFourCC("YV12"), TYuvLayout::YV12, false}, {MakeFourCC("I420"), TYuvLayout::I420, false},
    {MakeFourCC("IYUV"), TYuvLayout::I420, false},
};

} // namespace

void YUVToRGB(int y, int u, int v, TRGBTriple& triple) {
    uint8_t px[3];
    PutPixel(px, ClampByte(y), ChromaOf(ClampByte(u), ClampByte(v)), Tables());
    triple = TRGBTriple{px[0], px[1], px[2]};
}

const TYuvFormat* FindYuvFormat(uint32_t fourCC) {
    for (const TYuvFormat& f : kFormats)
        if (f.FourCC == fourCC) return &f;
    return nullptr;
}

int YuvGroupPixels(TYuvLayout layout) {
    const TPackedLayout* p = PackedLayoutOf(layout);
    return p ? p->GroupPixels : PlanarStep(layout);
}

uint64_t YuvFrameBytes(TYuvLayout layout, int width, int height) {
    const uint64_t w = uint64_t(width), h = uint64_t(height);
    if (const TPackedLayout* p = PackedLayoutOf(layout)) return CeilDiv(w, p->GroupPixels) * p->GroupBytes * h;
    const uint64_t s = PlanarStep(layout);
    // I420 at 5 x 3: 15 luma bytes and two planes of 3 x 2, 27 in all.
    return w * h + 2 * CeilDiv(w, s) * CeilDiv(h, s);
}

void DecodeYuvFrame(TYuvLayout layout, const uint8_t* bits, TPxBaseBitmap& bitmap, bool topDown) {
    switch (layout) {
    case TYuvLayout::YUY2: DecodePacked<kYUY2>(bits, bitmap, topDown); break;
    case TYuvLayout::UYVY: DecodePacked<kUYVY>(bits, bitmap, topDown); break;
    case TYuvLayout::YVYU: DecodePacked<kYVYU>(bits, bitmap, topDown); break;
    case TYuvLayout::Y211: DecodePacked<kY211>(bits, bitmap, topDown); break;
    case TYuvLayout::IYU1: DecodePacked<kIYU1>(bits, bitmap, topDown); break;
    case TYuvLayout::IYU2: DecodePacked<kIYU2>(bits, bitmap, topDown); break;
    case TYuvLayout::Y41P: DecodePacked<kY41P>(bits, bitmap, topDown); break;
    case TYuvLayout::CLJR: DecodeCLJR(bits, bitmap, topDown); break;
    case TYuvLayout::YVU9: DecodePlanar<4>(layout, bits, bitmap, topDown); break;
    case TYuvLayout::YV12:
    case TYuvLayout::I420: DecodePlanar<2>(layout, bits, bitmap, topDown); break;
    }
}

} // namespace sx
