#include "core/dib/yuv.h"

#include "core/pxhelpers.h"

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

// Chroma terms of a group in thousandths.
struct TChroma {
    int U, V;
    int B, G, R;
};

inline TChroma ChromaOf(int u, int v) {
    return {u, v, 2018 * (u - 128), -813 * (v - 128) - 391 * (u - 128), 1596 * (v - 128)};
}

// n / 1000 rounded to nearest; an exact half goes to the formula.
inline uint8_t Component(int n, int which, int y, const TChroma& c) {
    const int f = (n >= 0 ? n : n - 999) / 1000; // floor
    const int r = n - f * 1000;
    if (r == 500) [[unlikely]]
        return static_cast<uint8_t>(ClampByte(LiteralComponent(which, y, c.U, c.V)));
    return static_cast<uint8_t>(ClampByte(f + (r > 500)));
}

inline void PutPixel(uint8_t* dst, int y, const TChroma& c) {
    const int yt = 1164 * (y - 16);
    dst[0] = Component(yt + c.B, 0, y, c);
    dst[1] = Component(yt + c.G, 1, y, c);
    dst[2] = Component(yt + c.R, 2, y, c);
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
constexpr TPackedLayout kY211{4, 4, {0, 0, 2, 2}, {1, 1, 1, 1}, {3, 3, 3, 3}};
constexpr TPackedLayout kIYU1{6, 4, {1, 2, 4, 5}, {0, 0, 0, 0}, {3, 3, 3, 3}};
constexpr TPackedLayout kIYU2{3, 1, {1}, {0}, {2}};
constexpr TPackedLayout kY41P{12, 8, {1, 3, 5, 7, 8, 9, 10, 11}, {0, 0, 0, 0, 4, 4, 4, 4}, {2, 2, 2, 2, 6, 6, 6, 6}};
// CLJR: one 32-bit word per group, decoded apart.
constexpr TPackedLayout kCLJR{4, 4, {}, {}, {}};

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

inline int ImageRow(int stored, int height, bool topDown) { return topDown ? stored : height - 1 - stored; }

template <const TPackedLayout& L>
void DecodePacked(const uint8_t* bits, TPxBaseBitmap& bitmap, bool topDown) {
    const int w = bitmap.GetWidth(), h = bitmap.GetHeight();
    const size_t rowBytes = CeilDiv(uint64_t(w), L.GroupPixels) * L.GroupBytes;
    for (int r = 0; r < h; ++r) {
        const uint8_t* src = bits + size_t(r) * rowBytes;
        auto* dst = static_cast<uint8_t*>(bitmap.GetScanline(ImageRow(r, h, topDown)));
        for (int x = 0; x < w; x += L.GroupPixels, src += L.GroupBytes) {
            const int n = w - x < L.GroupPixels ? w - x : L.GroupPixels;
            TChroma c = ChromaOf(src[L.U[0]], src[L.V[0]]);
            for (int k = 0; k < n; ++k) {
                if (k > 0 && (L.U[k] != L.U[k - 1] || L.V[k] != L.V[k - 1])) c = ChromaOf(src[L.U[k]], src[L.V[k]]);
                PutPixel(dst + 3 * (x + k), src[L.Y[k]], c);
            }
        }
    }
}

void DecodeCLJR(const uint8_t* bits, TPxBaseBitmap& bitmap, bool topDown) {
    const int w = bitmap.GetWidth(), h = bitmap.GetHeight();
    const size_t rowBytes = CeilDiv(uint64_t(w), 4) * 4;
    for (int r = 0; r < h; ++r) {
        const uint8_t* src = bits + size_t(r) * rowBytes;
        auto* dst = static_cast<uint8_t*>(bitmap.GetScanline(ImageRow(r, h, topDown)));
        for (int x = 0; x < w; x += 4, src += 4) {
            uint32_t word;
            std::memcpy(&word, src, 4);
            // The 5- and 6-bit samples enter the formula as they are.
            const TChroma c = ChromaOf(int((word >> 6) & 0x3F), int(word & 0x3F));
            for (int k = 0; k < 4 && x + k < w; ++k) PutPixel(dst + 3 * (x + k), int((word >> (12 + 5 * k)) & 0x1F), c);
        }
    }
}

void DecodePlanar(TYuvLayout layout, const uint8_t* bits, TPxBaseBitmap& bitmap, bool topDown) {
    const int w = bitmap.GetWidth(), h = bitmap.GetHeight(), s = PlanarStep(layout);
    const size_t cw = CeilDiv(uint64_t(w), s), ch = CeilDiv(uint64_t(h), s);
    const uint8_t* first = bits + size_t(w) * size_t(h);
    const uint8_t* second = first + cw * ch;
    // I420 stores U first; YV12 and YVU9 store V first.
    const uint8_t* uPlane = layout == TYuvLayout::I420 ? first : second;
    const uint8_t* vPlane = layout == TYuvLayout::I420 ? second : first;
    for (int r = 0; r < h; ++r) {
        const uint8_t* ys = bits + size_t(r) * size_t(w);
        const uint8_t* us = uPlane + size_t(r / s) * cw;
        const uint8_t* vs = vPlane + size_t(r / s) * cw;
        auto* dst = static_cast<uint8_t*>(bitmap.GetScanline(ImageRow(r, h, topDown)));
        for (int x = 0, cx = 0; x < w; x += s, ++cx) {
            const TChroma c = ChromaOf(us[cx], vs[cx]);
            for (int k = 0; k < s && x + k < w; ++k) PutPixel(dst + 3 * (x + k), ys[x + k], c);
        }
    }
}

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
    PutPixel(px, y, ChromaOf(u, v));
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
    case TYuvLayout::YVU9:
    case TYuvLayout::YV12:
    case TYuvLayout::I420: DecodePlanar(layout, bits, bitmap, topDown); break;
    }
}

} // namespace sx
