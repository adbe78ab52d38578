/*
 * Provides slow, plain versions of two path filters whose output serves as the expected result.
 * Both average the colours of the first path pixels, weighted by path cost, and stop with PathStop
 * at a pixel without weight. The first takes its sums from DpaPixel and mixes the mean with the
 * centre in Blend, while the second walks the paths itself by recursion and carries the cost of
 * the path so far.
 */
#include "anisodpa_oracle.h"

#include "noise/paths/pathframe.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace sx::oracle {

namespace {

// Lambda may lie outside 0..1, so the result can leave the byte range: centre 0, mean 255 and
// lambda 1.5 give 382.5, held to 255. The negated test also turns NaN into 0. The caller must rule
// out w = 0.
uint8_t Blend(double lambda, int centre, double sum, double w) {
    double v = (1 - lambda) * centre + lambda * sum / w;
    if (v > 255) v = 255;
    if (!(v >= 0)) v = 0;
    return static_cast<uint8_t>(std::nearbyint(v));
}

} // namespace

TRGBTripleDynamicArray AnisoDpaPass(const TRGBTripleDynamicArray& src, int steps, int norm, double rawBeta,
                                    double lambda) {
    TRGBTripleDynamicArray out(src.Cols(), src.Rows());
    for (int y = 0; y < src.Rows(); ++y)
        for (int x = 0; x < src.Cols(); ++x) {
            const DpaSums s = DpaPixel(src, x, y, steps, false, norm, rawBeta);
            // A 2 x 2 image with four steps ends here at its first pixel, since four pixels cannot
            // hold a path of five distinct ones.
            if (s.w == 0) throw PathStop("Process stopped");
            const TRGBTriple c = src(x, y);
            out(x, y) = TRGBTriple{Blend(lambda, c.rgbtBlue, s.b, s.w), Blend(lambda, c.rgbtGreen, s.g, s.w),
                                   Blend(lambda, c.rgbtRed, s.r, s.w)};
        }
    return out;
}

TRGBTripleDynamicArray DpaFastPass(const TRGBTripleDynamicArray& src, int steps, int norm, double rawBeta) {
    constexpr int kMaxSteps = 4;
    // The arrays below have room for the start and four steps.
    if (steps < 1 || steps > kMaxSteps) throw std::invalid_argument("DpaFastPass: 1 to 4 steps");
    const int maxX = src.Cols() - 1, maxY = src.Rows() - 1;
    TRGBTripleDynamicArray out(src.Cols(), src.Rows());
    for (int y = 0; y <= maxY; ++y)
        for (int x = 0; x <= maxX; ++x) {
            double w = 0, sr = 0, sg = 0, sb = 0;
            int px[kMaxSteps + 1] = {x}, py[kMaxSteps + 1] = {y};
            double c[kMaxSteps + 1] = {0};
            // Level i: each admissible P_i, its prefix cost c[i] once, then its extensions.
            auto level = [&](auto& self, int i) -> void {
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        int xi = px[i - 1] + dx, yi = py[i - 1] + dy;
                        if (i == 1) {
                            // Only the first step is reflected, which needs two columns and two
                            // rows. Later steps are clamped and may land on a pixel already
                            // visited.
                            if (xi < 0) xi = 1;
                            if (xi > maxX) xi = maxX - 1;
                            if (yi < 0) yi = 1;
                            if (yi > maxY) yi = maxY - 1;
                        } else {
                            xi = std::clamp(xi, 0, maxX);
                            yi = std::clamp(yi, 0, maxY);
                        }
                        bool visited = false;
                        // Checks the whole path so far, the start included, so a path cannot cross
                        // itself.
                        for (int j = 0; j < i; ++j) visited = visited || (px[j] == xi && py[j] == yi);
                        if (visited) continue;
                        px[i] = xi;
                        py[i] = yi;
                        // Deeper levels read c[i] but write only higher entries, so it stays valid
                        // for each extension of this prefix.
                        c[i] = c[i - 1] + NormDistance(norm, src(px[i - 1], py[i - 1]), src(xi, yi));
                        // (i < kMaxSteps: the compiler cannot see steps' bound
                        // through the recursion.)
                        if (i < steps && i < kMaxSteps) {
                            self(self, i + 1);
                            continue;
                        }
                        const double wt = PathWeight(rawBeta, c[i]); // i == steps
                        const TRGBTriple a = src(px[1], py[1]);
                        w = w + wt;
                        sr = sr + wt * a.rgbtRed;
                        sg = sg + wt * a.rgbtGreen;
                        sb = sb + wt * a.rgbtBlue;
                    }
            };
            level(level, 1);
            if (w == 0) throw PathStop("Process stopped");
            out(x, y) = TRGBTriple{static_cast<uint8_t>(std::nearbyint(sb / w)),
                                   static_cast<uint8_t>(std::nearbyint(sg / w)),
                                   static_cast<uint8_t>(std::nearbyint(sr / w))};
        }
    return out;
}

} // namespace sx::oracle
