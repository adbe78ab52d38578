/*
 * Ripples a Pixel24RGB image by inverse mapping: each result pixel's distance from the centre sets
 * a sine, which moves the position its colour is read from. WaveKernel picks the source cell with
 * Cell and blends its four corners with WaveBilinear. Workers read only the copy and each writes
 * its own result row, so the bitmap changes only after all are done.
 */
#include "core/effects/wave.h"

#include "core/pxbitmap.h"
#include "platform/rowpool.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

namespace sx {

int WaveBilinear(uint8_t s0, uint8_t s1, uint8_t s2, uint8_t s3, double sx, double sy) {
    double fx = sx - std::trunc(sx), fy = sy - std::trunc(sy);
    // Trunc rounds toward zero, so a position of -0.25 gives -0.25 and becomes 0.75, its distance
    // from -1.
    if (fx < 0) fx += 1;
    if (fy < 0) fy += 1;
    return int((1 - fy) * ((1 - fx) * s0 + fx * s1) + fy * ((1 - fx) * s2 + fx * s3));
}

namespace {

// Trunc(v) limited to 0..last, where last may be -1 (a side of 1 pixel): 0 then.
int Cell(double v, int last) {
    // Limited while still a double, since converting an out-of-range value to int is undefined.
    const double t = std::clamp(std::trunc(v), -1.0, double(last) + 1);
    return std::max(0, std::min(int(t), last));
}

} // namespace

// A copy of the image in memory in storage order (row b is image row
// H - 1 - b); each result row is computed on the row pool, the image takes
// the result row by row.
void WaveKernel(TPxBitmap& bitmap, int amplitude, int wavelength, int phase, bool reflective, TPxProgressRec& progress) {
    if (bitmap.GetPixelFormat() != Pixel24RGB || amplitude == 0 || wavelength == 0) return;
    const int W = bitmap.GetWidth(), H = bitmap.GetHeight();
    if (W < 1 || H < 1) return;
    const size_t rowBytes = size_t(W) * 3;
    std::vector<uint8_t> copy(rowBytes * size_t(H)), result(rowBytes * size_t(H));
    for (int b = 0; b < H; ++b) std::memcpy(&copy[size_t(b) * rowBytes], bitmap.Scanline(H - 1 - b), rowBytes);
    progress.Per1 = 100.0 / H;
    const double cx = (W - 1) / 2.0, cy = (H - 1) / 2.0, halfW = W / 2.0, halfH = H / 2.0;
    // Stretches the shorter axis so the rings become ellipses in the image's proportions: 200 x
    // 100 gives syf = 2.
    double sxf = 1, syf = 1;
    if (halfW < halfH) sxf = halfH / halfW;
    if (halfW > halfH) syf = halfW / halfH;
    const double radians = phase * std::numbers::pi / 180, length = 2.0 * wavelength;
    auto at = [&](int x, int b, int ch) -> uint8_t {
        // With a side of 1 pixel the cell's second corner lies outside and counts as 0.
        return x < W && b < H ? copy[size_t(b) * rowBytes + size_t(x) * 3 + size_t(ch)] : 0;
    };
    ParallelRows(0, H - 1, [&](int b, int) {
        uint8_t* out = &result[size_t(b) * rowBytes];
        for (int x = 0; x < W; ++x) {
            const double dx = (x - cx) * sxf, dy = (b - cy) * syf;
            const double d = std::sqrt(dx * dx + dy * dy);
            const double s = std::sin(d / length * 2 * std::numbers::pi + radians);
            double px, py;
            if (reflective) {
                // Scales the offset from the centre: q = 0 reads the centre, q = 1 the pixel
                // itself.
                const double q = std::fabs(s) * amplitude;
                px = q * dx / sxf + cx;
                py = q * dy / syf + cy;
            } else {
                // Shifts both axes by the same q, before the stretch is undone.
                const double q = s * amplitude;
                px = (q + dx) / sxf + cx;
                py = (q + dy) / syf + cy;
            }
            const int ix = Cell(px, W - 2), ib = Cell(py, H - 2);
            for (int ch = 0; ch < 3; ++ch)
                out[3 * x + ch] = uint8_t(
                    WaveBilinear(at(ix, ib, ch), at(ix + 1, ib, ch), at(ix, ib + 1, ch), at(ix + 1, ib + 1, ch), px, py));
        }
    });
    for (int b = 0; b < H; ++b) {
        std::memcpy(bitmap.Scanline(H - 1 - b), &result[size_t(b) * rowBytes], rowBytes);
        // Stops short of 100: four rows report 0, 25, 50, 75.
        if (progress.OnProgress) progress.OnProgress(progress.Sender, int(b * progress.Per1));
    }
}

} // namespace sx
