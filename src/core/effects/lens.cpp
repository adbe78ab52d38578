#include "core/effects/lens.h"

#include "core/pxbitmap.h"
#include "core/pxhelpers.h"
#include "platform/rowpool.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

namespace sx {

namespace {

double Project(double d, double z, double refraction) {
    const double alpha = std::acos(d / std::sqrt(d * d + z * z));
    const double theta1 = std::numbers::pi / 2 - alpha;
    const double theta2 = std::asin(std::sin(theta1) * 1 / refraction);
    const double t = std::numbers::pi / 2 - alpha - theta2;
    return d - std::tan(t) * z;
}

// A sampled position limited to 0..last (NaN, where the surface vanishes at
// the rim, samples the pixel under it).
int Limit(double position, int fallback, int last) {
    if (std::isnan(position)) return fallback;
    return int(std::clamp(std::trunc(position), 0.0, double(last)));
}

} // namespace

void LensRefraction(double& projX, double& projY, double refraction, double halfWidth, double halfHeight, double dx,
                    double dy) {
    const double r = std::min(halfWidth, halfHeight);
    const double z = std::sqrt((1 - dx * dx / (halfWidth * halfWidth) - dy * dy / (halfHeight * halfHeight)) * r * r);
    projX = Project(dx, z, refraction);
    projY = Project(dy, z, refraction);
}

// The box's rows are copied out (the image's rows are the source and the
// destination, and a mapped bitmap is read one row at a time); the columns of
// the result are computed on the row pool; progress follows per column.
void LensKernel(TPxBitmap& bitmap, int x, int y, int width, int height, double refraction, TPxProgressRec& progress) {
    if (bitmap.GetPixelFormat() != Pixel24RGB) return;
    const int W = bitmap.GetWidth(), H = bitmap.GetHeight();
    if (W < 1 || H < 1) return;
    const int hw = width / 2, hh = height / 2;
    const int x1 = ClampInt(x - hw, 0, W - 1), y1 = ClampInt(y - hh, 0, H - 1);
    const int w = ClampInt(x + hw, 0, W - 1) - x1, h = ClampInt(y + hh, 0, H - 1) - y1;
    if (w < 2 || h < 2) return;
    const double a = w / 2.0, b = h / 2.0, n = std::max(refraction, 1.0);
    // The image's rows that the lens can sample: all of them.
    std::vector<TRGBTriple> copy(size_t(W) * size_t(H));
    for (int r = 0; r < H; ++r) std::memcpy(&copy[size_t(r) * size_t(W)], bitmap.Scanline(r), size_t(W) * 3);
    std::vector<TRGBTriple> result(size_t(w) * size_t(h));
    ParallelRows(0, w - 1, [&](int c, int) {
        const double dx = c - a + 0.5;
        for (int r = 0; r < h; ++r) {
            const double dy = b - r - 0.5;
            int sx = x1 + c, sy = y1 + r;
            if (b * b - b * b * dx * dx / (a * a) > dy * dy) {
                double projX = 0, projY = 0;
                LensRefraction(projX, projY, n, a, b, dx, dy);
                sx = Limit(x1 + std::trunc(a + projX), sx, W - 1);
                sy = Limit(y1 + std::trunc(b - projY), sy, H - 1);
            }
            result[size_t(r) * size_t(w) + size_t(c)] = copy[size_t(sy) * size_t(W) + size_t(sx)];
        }
    });
    for (int c = 0; c < w; ++c)
        if (progress.OnProgress) progress.OnProgress(progress.Sender, int((c + 1) * 100.0 / w));
    for (int r = 0; r < h; ++r) std::memcpy(bitmap.Scanline(y1 + r) + 3 * size_t(x1), &result[size_t(r) * size_t(w)], size_t(w) * 3);
}

} // namespace sx
