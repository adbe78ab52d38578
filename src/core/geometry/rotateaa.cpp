/*
 * Rotates a bitmap by walking over the turned picture and working out, for each of its pixels,
 * which point of the source lands there. Two thin entry points check the pixel format, supply the
 * background as bytes and pass on to one shared routine. That routine copies the source into a
 * padded buffer, samples it with one of two interpolators, gathers finished rows in a block buffer
 * and stores them in a second bitmap. The caller's bitmap is replaced as the last step, so its
 * size, format and palette stay readable until then.
 */
#include "core/geometry/rotateaa.h"

#include "core/geometry/rowblocks.h"
#include "core/pxhelpers.h"
#include "platform/exceptions.h"

#include <cmath>
#include <cstring>
#include <new>
#include <numbers>
#include <vector>

namespace sx {

// Mixes the four pixels around the point along x, in the upper and the lower row, then mixes the
// two results along y. The fraction is cut, not rounded: with 10 and 20 side by side in both rows
// and fx = 0.25, 12.5 is stored as 12.
void BilinearSample(const TSampleSource& source, double sx, double sy, uint8_t* out) {
    const int x0 = static_cast<int>(std::trunc(sx)), y0 = static_cast<int>(std::trunc(sy));
    const double fx = sx - std::floor(sx), fy = sy - std::floor(sy);
    const uint8_t *p00 = source.Pixel(x0, y0), *p10 = source.Pixel(x0 + 1, y0);
    const uint8_t *p01 = source.Pixel(x0, y0 + 1), *p11 = source.Pixel(x0 + 1, y0 + 1);
    for (int c = 0; c < source.B; ++c) {
        const double top = (p10[c] - p00[c]) * fx + p00[c];
        const double bottom = (p11[c] - p01[c]) * fx + p01[c];
        out[c] = static_cast<uint8_t>(std::trunc(top + (bottom - top) * fy));
    }
}

namespace {

// Weights for the neighbours at offsets -1, 0, 1 and 2. f = 0 gives 0, 1, 0, 0, the pixel itself;
// f = 0.5 gives -0.125, 0.625, 0.625, -0.125. The negative outer weights are why a sum can leave
// 0..255.
void CubicWeights(double f, double w[4]) {
    w[0] = -f * (1 - f) * (1 - f);
    w[1] = 1 - 2 * f * f + f * f * f;
    w[2] = f * (1 + f - f * f);
    w[3] = f * f * (f - 1);
}

} // namespace

void BicubicSample(const TSampleSource& source, double sx, double sy, uint8_t* out) {
    const int x0 = static_cast<int>(std::trunc(sx)), y0 = static_cast<int>(std::trunc(sy));
    double wx[4], wy[4];
    CubicWeights(sx - x0, wx);
    CubicWeights(sy - y0, wy);
    const uint8_t* p[4][4];
    // The grid starts one pixel up and left of (x0, y0), so index 1 in either direction pairs with
    // the weight for offset 0.
    for (int n = 0; n < 4; ++n)
        for (int m = 0; m < 4; ++m) p[n][m] = source.Pixel(x0 - 1 + m, y0 - 1 + n);
    for (int c = 0; c < source.B; ++c) {
        double sum = 0;
        for (int n = 0; n < 4; ++n)
            for (int m = 0; m < 4; ++m) sum += p[n][m][c] * wx[m] * wy[n];
        // The weights sum to 1 only up to rounding: without the nudge a
        // uniform area (the background corners) would lose one.
        const double v = std::fabs(std::trunc(sum + 1e-9));
        out[c] = static_cast<uint8_t>(v > 255 ? 255 : v);
    }
}

namespace {

void RotateResampling(TPxBitmap& bitmap, const uint8_t* bg, int mode, double angle, const TPxProgressEvent& onProgress,
                      void* sender) {
    const int w = bitmap.GetWidth(), h = bitmap.GetHeight();
    if (w <= 0 || h <= 0 || !std::isfinite(angle)) return;
    const int b = bitmap.GetPixelFormat() == Pixel24RGB ? 3 : 1;
    // The picture with three background pixels on every side.
    const int pw = w + 6, ph = h + 6;
    std::vector<uint8_t> padded, block;
    const double r = angle * std::numbers::pi / 180, sn = std::sin(r), cs = std::cos(r);
    // Spans run between pixel centres, hence the - 1. A 10 x 10 picture is padded to 16 x 16; at
    // 45 degrees each side is 2 * 15 * 0.7071 = 21.2, so 21, and 15 once the border is taken off.
    const int nw = static_cast<int>(std::nearbyint(std::fabs(sn * (ph - 1)) + std::fabs(cs * (pw - 1))));
    const int nh = static_cast<int>(std::nearbyint(std::fabs(cs * (ph - 1)) + std::fabs(sn * (pw - 1))));
    // Without the border again; a side below 1 would make the picture vanish.
    const int ow = std::max(1, nw - 6), oh = std::max(1, nh - 6);
    const size_t outBytes = static_cast<size_t>(ow) * b;
    try {
        padded.resize(static_cast<size_t>(pw) * ph * b);
        block.resize(outBytes * kGeometryBlock);
    } catch (const std::bad_alloc&) {
        // The bitmap has not been touched yet, so the caller still has the unturned picture.
        throw EOutOfMemory("Not enough memory to rotate the image");
    }
    for (int y = 0; y < ph; ++y)
        for (int x = 0; x < pw; ++x) std::memcpy(padded.data() + (static_cast<size_t>(y) * pw + x) * b, bg, b);
    for (int y = 0; y < h; ++y)
        std::memcpy(padded.data() + (static_cast<size_t>(y + 3) * pw + 3) * b, bitmap.GetScanline(y),
                    static_cast<size_t>(w) * b);
    TPxBitmap result;
    result.SetMemoryThreshold(bitmap.GetMemoryThreshold());
    result.SetLocation(bitmap.GetLocation() == LocationTBitmap ? LocationMemory : bitmap.GetLocation());
    result.Allocate(ow, oh, bitmap.GetPixelFormat());

    const TSampleSource source{padded.data(), pw, ph, b, bg};
    const double cx = (pw - 1) / 2.0, cy = (ph - 1) / 2.0, ncx = (nw - 1) / 2.0, ncy = (nh - 1) / 2.0;
    // nh cannot be 0: the padded sides are at least 7 and |sin| + |cos| is at least 1, so it is 6
    // or more.
    const double v = 100.0 / nh;
    auto report = [&](int j) {
        if (onProgress) onProgress(sender, static_cast<int>(j * v));
    };
    // The turned picture's rows 0..2 are the border that is cut off again.
    for (int j = 0; j < std::min(3, nh); ++j) report(j);
    InRowBlocks(
        oh, [](int, int) {},
        [&](int y) {
            // Each row writes to its own slot of the block and only reads the padded copy, so no
            // row depends on another.
            uint8_t* out = block.data() + y % kGeometryBlock * outBytes;
            const int j = y + 3;
            for (int x = 0; x < ow; ++x) {
                const int i = x + 3;
                uint8_t* o = out + x * b;
                if (i >= nw || j >= nh) {
                    std::memcpy(o, bg, b);
                    continue;
                }
                // The inverse turn about the two centres. At 90 degrees sx falls as j grows, so
                // the top rows read the source's right edge, which makes the turn
                // counter-clockwise.
                const double sx = (i - ncx) * cs - (j - ncy) * sn + cx;
                const double sy = (i - ncx) * sn + (j - ncy) * cs + cy;
                if (mode == 1) BilinearSample(source, sx, sy, o);
                else if (mode == 2) BicubicSample(source, sx, sy, o);
                else std::memcpy(o, bg, b);
            }
        },
        [&](int y0, int y1) {
            for (int y = y0; y <= y1; ++y)
                std::memcpy(result.GetScanline(y), block.data() + (y - y0) % kGeometryBlock * outBytes, outBytes);
        },
        [&](int y) {
            if (y + 3 < nh) report(y + 3);
        });
    // Completes the count, so that each of the nh rows is reported once, in rising order; with nh
    // = 200 the last value is 99.
    for (int j = oh + 3; j < nh; ++j) report(j);
    // Has to come before the hand-over, while the old palette is still the bitmap's; the smaller
    // count bounds the copy.
    if (bitmap.GetPalette() && result.GetPalette())
        std::copy_n(bitmap.GetPalette(), std::min(bitmap.GetPaletteCount(), result.GetPaletteCount()),
                    result.GetPalette());
    bitmap.AdoptBitmap(result);
}

} // namespace

void RotateAntialiasKernel(TPxBitmap& bitmap, TColor background, int antialiasMode, double angle,
                           const TPxProgressEvent& onProgress, void* sender) {
    if (bitmap.GetPixelFormat() != Pixel24RGB) return;
    const TRGBTriple t = ColorToTriple(background);
    // Same component order as the pixel bytes, since the background is copied into the padding as
    // it stands.
    const uint8_t bg[3] = {t.rgbtBlue, t.rgbtGreen, t.rgbtRed};
    RotateResampling(bitmap, bg, antialiasMode, angle, onProgress, sender);
}

void RotateAntialiasAlpha(TPxBitmap& bitmap, uint8_t background, int antialiasMode, double angle) {
    if (bitmap.GetPixelFormat() != Pixel8Gray && bitmap.GetPixelFormat() != Pixel8Palette) return;
    RotateResampling(bitmap, &background, antialiasMode, angle, nullptr, nullptr);
}

} // namespace sx
