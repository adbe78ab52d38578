#include "core/geometry/rotateshear.h"

#include "core/geometry/rotate90.h"
#include "core/geometry/rotatenearest.h"
#include "core/geometry/rowblocks.h"
#include "platform/exceptions.h"
#include "platform/workblocks.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <new>
#include <vector>

namespace sx {

namespace {

int RoundEven(double v) { return static_cast<int>(std::nearbyint(v)); }

// The 12-bit blend (p f + q (4096 - f) + 2048) div 4096, clamped to a byte:
// 2048 is the rounding term, so two equal pixels blend to themselves (a
// second rounding would turn every odd value one up).
inline uint8_t Blend(int p, int q, int f) {
    const int n = p * f + q * (4096 - f) + 2048;
    return static_cast<uint8_t>(std::clamp(n >> 12, 0, 255)); // floor, also below 0
}

template <int B> inline void BlendPx(uint8_t* out, const uint8_t* prev, const uint8_t* cur, int f) {
    for (int c = 0; c < B; ++c) out[c] = Blend(prev[c], cur[c], f);
}

template <int B> void FillPx(uint8_t* row, int count, const uint8_t* bg) {
    if (B == 1) {
        std::memset(row, bg[0], static_cast<size_t>(count));
        return;
    }
    for (int i = 0; i < count; ++i) std::memcpy(row + i * B, bg, B);
}

// One horizontal shear row: the n source pixels go to columns a.. of the len
// destination pixels, the rest is background. With antialias each written
// pixel blends the previous written source pixel (background before the
// first) with its own, and a positive weight adds the blend of the last one
// and the background after them.
template <int B>
void ShearRow(const uint8_t* src, int n, uint8_t* dst, int len, int a, int f, bool aa, const uint8_t* bg) {
    FillPx<B>(dst, len, bg);
    const int i0 = std::max(0, -a), i1 = std::min(n, len - a);
    if (!aa) {
        if (i1 > i0) std::memcpy(dst + (a + i0) * B, src + i0 * B, static_cast<size_t>(i1 - i0) * B);
        return;
    }
    const uint8_t* prev = bg;
    for (int i = i0; i < i1; ++i) {
        BlendPx<B>(dst + (a + i) * B, prev, src + i * B, f);
        prev = src + i * B;
    }
    if (f > 0 && a + n < len && a + n >= 0) BlendPx<B>(dst + (a + n) * B, prev, bg, f);
}

// The turned pixels become the image's. Handing them over needs no copy; a
// platform bitmap is re-formatted in place.
void HandOver(TPxBitmap& result, TPxBitmap& image) { image.AdoptBitmap(result); }

template <int B>
void Shear3(TPxBitmap& image, TPxBitmap& turned, double c, bool aa, const uint8_t* bg,
            const TPxProgressEvent& onProgress, void* sender) {
    const int w = turned.GetWidth(), h = turned.GetHeight();
    const TShearSizes z = ShearSizes(w, h, c);
    const double r = c * std::numbers::pi / 180, g = std::fabs(std::tan(r / 2)), s = std::fabs(std::sin(r));
    const double v = 100.0 / (h + z.W1 + z.H2);
    auto report = [&](int step) {
        if (onProgress) onProgress(sender, static_cast<int>(step * v));
    };
    const size_t w1Bytes = static_cast<size_t>(z.W1) * B, w3Bytes = static_cast<size_t>(z.W3) * B;
    // Kept work blocks, not cleared (every row is written before it is read):
    // fresh pages faulted on first touch cost more than a shear.
    std::vector<uint8_t, TWorkAllocator<uint8_t>> b1, mids, block;
    TPxBitmap result;
    try {
        b1.resize(w1Bytes * static_cast<size_t>(h));
        mids.resize(w1Bytes * static_cast<size_t>(FilterThreadCount()));
        block.resize(std::max(static_cast<size_t>(w) * B, w3Bytes) * kGeometryBlock);
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory("Not enough memory to rotate the image");
    } catch (const EOutOfMemory&) {
        throw EOutOfMemory("Not enough memory to rotate the image");
    }
    result.SetMemoryThreshold(image.GetMemoryThreshold());
    result.SetLocation(image.GetLocation() == LocationTBitmap ? LocationMemory : image.GetLocation());
    result.Allocate(z.W3, z.H2, image.GetPixelFormat());
    const bool inDirect = turned.GetLocation() != LocationMappedFile;
    const bool outDirect = result.GetLocation() != LocationMappedFile;

    // First shear: rows of the picture into B1. Rows of a mapped bitmap are
    // reached one at a time on the calling thread; others straight from the rows.
    const size_t wBytes = static_cast<size_t>(w) * B;
    InRowBlocks(
        h,
        [&](int y0, int y1) {
            if (!inDirect)
                for (int y = y0; y <= y1; ++y) std::memcpy(block.data() + (y - y0) % kGeometryBlock * wBytes, turned.GetScanline(y), wBytes);
        },
        [&](int y) {
            const double d = r > 0 ? g * y : g * (h - y);
            const int a = RoundEven(d);
            const int f = static_cast<int>((d - a) * 4096);
            const uint8_t* in = inDirect ? turned.Scanline<uint8_t>(y) : block.data() + y % kGeometryBlock * wBytes;
            ShearRow<B>(in, w, b1.data() + y * w1Bytes, z.W1, a, f, aa, bg);
        },
        [](int, int) {}, [&](int y) { report(y); });

    // The second shear's steps down each column of B1.
    std::vector<int> colA(static_cast<size_t>(z.W1)), colF(static_cast<size_t>(z.W1));
    for (int x = 0; x < z.W1; ++x) {
        const double e = r > 0 ? s * (z.W1 - x) : s * x;
        const int a = RoundEven(e);
        colF[static_cast<size_t>(x)] = RoundEven((e - a) * 4096);
        colA[static_cast<size_t>(x)] = a - z.T;
    }
    // Second and third shears together, a row of B2 at a time in a row of
    // the worker's: the columns of B1 shifted down make the row, which the
    // third shear moves along into the result.
    int step = h, columnSteps = 0;
    InRowBlocks(
        z.H2, [](int, int) {},
        [&](int row, int worker) {
            uint8_t* mid = mids.data() + static_cast<size_t>(worker) * w1Bytes;
            for (int x = 0; x < z.W1; ++x) {
                const int a = colA[static_cast<size_t>(x)], f = colF[static_cast<size_t>(x)];
                const int y = row - a;
                uint8_t* o = mid + x * B;
                const int yLo = std::max(0, -a); // first row of the column inside B2
                if (y >= 0 && y < h) {
                    const uint8_t* cur = b1.data() + y * w1Bytes + x * B;
                    if (!aa) std::memcpy(o, cur, B);
                    else BlendPx<B>(o, y - 1 >= yLo ? cur - w1Bytes : bg, cur, f);
                } else if (aa && y == h && f > 0) {
                    BlendPx<B>(o, h - 1 >= yLo ? b1.data() + (h - 1) * w1Bytes + x * B : bg, bg, f);
                } else {
                    std::memcpy(o, bg, B);
                }
            }
            const double e = r > 0 ? g * row : g * (z.H2 - row);
            const int a = RoundEven(e);
            const int f = RoundEven((e - a) * 4096);
            uint8_t* out = outDirect ? result.Scanline<uint8_t>(row) : block.data() + row % kGeometryBlock * w3Bytes;
            ShearRow<B>(mid, z.W1, out, z.W3, a - z.K, f, aa, bg);
        },
        [&](int y0, int y1) {
            if (!outDirect)
                for (int y = y0; y <= y1; ++y) std::memcpy(result.GetScanline(y), block.data() + (y - y0) % kGeometryBlock * w3Bytes, w3Bytes);
        },
        [&](int row) {
            // The columns' steps spread over the rows, then the row's own.
            const int upTo = static_cast<int>(static_cast<long long>(row + 1) * z.W1 / z.H2);
            for (; columnSteps < upTo; ++columnSteps) report(step++);
            report(step++);
        });

    if (image.GetPalette() && result.GetPalette())
        std::copy_n(image.GetPalette(), std::min(image.GetPaletteCount(), result.GetPaletteCount()), result.GetPalette());
    HandOver(result, image);
}

// Quarter turns until |c| <= 45, then the shears; c is the reduced angle.
void Rotate(TPxBitmap& image, double c, bool aa, const uint8_t* bg, const TPxProgressEvent& onProgress, void* sender) {
    TPxBitmap turned;
    turned.SetMemoryThreshold(image.GetMemoryThreshold());
    turned.SetLocation(image.GetLocation() == LocationTBitmap ? LocationMemory : image.GetLocation());
    TPxBitmap* from = &image;
    TPxBitmap spare; // the previous turn, when more than one is needed
    // Without a quarter turn the shears read the picture itself.
    TPxBitmap& shearFrom = c >= -45 && c <= 45 ? image : turned;
    while (c > 45 || c < -45) {
        if (c > 45) Rotate90Left(*from, turned);
        else Rotate90Right(*from, turned);
        c += c > 45 ? -90 : 90;
        if (c > 45 || c < -45) {
            spare.SetMemoryThreshold(turned.GetMemoryThreshold());
            spare.SetLocation(turned.GetLocation());
            spare.AssignBitmap(turned);
            from = &spare;
        }
    }
    if (c == 0) {
        if (&shearFrom == &turned) HandOver(turned, image);
        return;
    }
    if (image.GetPixelFormat() == Pixel24RGB) Shear3<3>(image, shearFrom, c, aa, bg, onProgress, sender);
    else Shear3<1>(image, shearFrom, c, aa, bg, onProgress, sender);
}

} // namespace

TShearSizes ShearSizes(int w, int h, double c) {
    const double r = c * std::numbers::pi / 180, g = std::fabs(std::tan(r / 2)), s = std::fabs(std::sin(r));
    TShearSizes z{};
    // A side below 1 would make the picture vanish.
    z.W1 = std::max(1, RoundEven(h * g + w + 1));
    z.T = RoundEven((z.W1 - w) * s);
    z.U = RoundEven(z.W1 * s + h + 1);
    z.K = RoundEven((z.U - h - z.T) * g);
    z.H2 = std::max(1, RoundEven(z.U - 2 * z.T));
    z.W3 = std::max(1, RoundEven(z.H2 * g + z.W1 + 1 - 2 * z.K));
    return z;
}

double ReduceAngle(double angle) {
    double thousandths = angle * 1000;
    if (!std::isfinite(thousandths)) thousandths = std::fmod(angle, 360.0) * 1000;
    return std::trunc(std::fmod(thousandths, 360000.0)) / 1000;
}

void RotateKernel(TPxBitmap& bitmap, bool antialias, void* sender, double angle, TRGBTriple background,
                  const TPxProgressEvent& onProgress) {
    if (angle == 0 || !std::isfinite(angle) || bitmap.GetWidth() <= 0 || bitmap.GetHeight() <= 0) return;
    switch (bitmap.GetPixelFormat()) {
    case Pixel24RGB: {
        const uint8_t bg[3] = {background.rgbtBlue, background.rgbtGreen, background.rgbtRed};
        Rotate(bitmap, ReduceAngle(angle), antialias, bg, onProgress, sender);
        break;
    }
    case Pixel1Bit: {
        TPxProgressRec progress;
        progress.OnProgress = onProgress;
        progress.Sender = sender;
        const bool fillBit = background.rgbtRed != 0 && background.rgbtGreen != 0 && background.rgbtBlue != 0;
        Rotate1BitKernel(bitmap, fillBit, progress, angle);
        break;
    }
    case Pixel8Gray:
    case Pixel8Palette:
        Rotate8BitKernel(bitmap, antialias, background.rgbtRed, angle, onProgress, sender);
        break;
    default: break;
    }
}

void Rotate8BitKernel(TPxBitmap& bitmap, bool antialias, uint8_t background, double angle,
                      const TPxProgressEvent& onProgress, void* sender) {
    const TPxBitmapPixelFormat format = bitmap.GetPixelFormat();
    if (angle == 0 || !std::isfinite(angle) || (format != Pixel8Gray && format != Pixel8Palette)) return;
    if (bitmap.GetWidth() <= 0 || bitmap.GetHeight() <= 0) return;
    // Blending palette indices would make colours the palette never had.
    Rotate(bitmap, ReduceAngle(angle), antialias && format == Pixel8Gray, &background, onProgress, sender);
}

} // namespace sx
