/*
 * A recursive walker lists the paths of one pixel in a fixed loop order and hands each complete
 * path to a callback. One caller stores the paths as lists; the shared pass turns each path's cost
 * into a weight, adds up the colour of its last pixel and divides by the weight sum. The
 * fixed-beta and the adaptive pass differ only in the beta function and the cost scaling they give
 * that shared pass. The two-step window filter works apart from the walker, on a written-out path
 * list and a framed copy. Results go to a new image, so no pixel sees another's result from the
 * same pass.
 */
#include "fdpa_oracle.h"

#include "noise/distances.h"
#include "noise/paths/normcost.h"
#include "noise/paths/pathframe.h"
#include "noise/pixelstats.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>

namespace sx::oracle {

namespace {

// Numbers 0 to 6 pick a distance, and whatever else comes in, negative numbers included, ends at
// DistCzekanowski. There is no range check, so a caller wanting a bad norm refused must do that
// itself.
double Distance(int norm, TRGBTriple a, TRGBTriple b) {
    switch (norm) {
    case 0: return DistL1(a, b);
    case 1: return DistL2(a, b);
    case 2: return DistLmax(a, b);
    case 3: return DistCanberra(a, b);
    case 4: return DistSquaredL2(a, b);
    case 5: return DistChiSquare(a, b);
    case 6: return DistSquaredChord(a, b);
    default: return DistCzekanowski(a, b);
    }
}

// nearbyint follows the current rounding mode, by default half to even: 2.5 gives 2 and 3.5 gives
// 4. The cast needs a value in 0..255, which a mean of bytes with non-negative weights is.
uint8_t Round(double v) { return static_cast<uint8_t>(std::nearbyint(v)); }

// path(px, py) for every path of (x, y) in loop order dy1, dx1, .., dyk,
// dxk: the first step reflected at the border, later steps clamped, a row
// outside the window skipped with all its columns, then a column outside
// it, then a step onto any earlier pixel of the path.
void Paths(int maxX, int maxY, int x, int y, int steps, int mask,
           const std::function<void(const int*, const int*)>& path) {
    // Entry 0 is the centre and entries 1..steps the path, so five entries carry at most four
    // steps.
    int px[5] = {x}, py[5] = {y};
    // A named std::function lets the lambda call itself. All depths share px and py: a deeper call
    // writes only entries above i, so the earlier part of the path is still intact when it
    // returns.
    std::function<void(int)> step = [&](int i) {
        for (int dy = -1; dy <= 1; ++dy) {
            int yi = py[i - 1] + dy;
            if (i == 1) {
                // Reflection turns -1 into 1, not 0: from row 0 both dy -1 and dy 1 reach row 1,
                // giving duplicate paths that are kept. It needs maxY of at least 1 to land inside
                // the image.
                if (yi < 0) yi = 1;
                if (yi > maxY) yi = maxY - 1;
            } else {
                yi = std::min(std::max(yi, 0), maxY);
                // The distance is measured from the centre, not from the previous pixel. The first
                // step is not tested, so with mask 0 it still leaves the centre, and the second
                // could only come back to it, which the repeat test refuses: no path is left.
                if (std::abs(yi - y) > mask) continue;
            }
            for (int dx = -1; dx <= 1; ++dx) {
                int xi = px[i - 1] + dx;
                if (i == 1) {
                    if (xi < 0) xi = 1;
                    if (xi > maxX) xi = maxX - 1;
                } else {
                    xi = std::min(std::max(xi, 0), maxX);
                    if (std::abs(xi - x) > mask) continue;
                }
                bool repeat = false;
                // Starting at j = 0 bars a return to the centre, and j = i - 1 bars standing
                // still, be it by dx = dy = 0 or by clamping.
                for (int j = 0; j < i; ++j)
                    if (px[j] == xi && py[j] == yi) repeat = true;
                if (repeat) continue;
                px[i] = xi;
                py[i] = yi;
                if (i < steps) step(i + 1);
                else path(px, py);
            }
        }
    };
    step(1);
}

// Every pixel's paths weighed Exp(-beta x cost) with the pixel's beta, the
// cost divided by the norm's scale when normalise is set; the weight on the
// last pixel.
TRGBTripleDynamicArray Pass(const TRGBTripleDynamicArray& src, int steps, int mask, int norm,
                            const std::function<double(int x, int y)>& pixelBeta, bool normalise) {
    const int maxX = src.Cols() - 1, maxY = src.Rows() - 1;
    // Norms 0 and 2 are summed in int and converted once; the others are added in double from the
    // first step to the last, as the order of floating additions can change the last bit.
    const bool integer = norm == 0 || norm == 2;
    TRGBTripleDynamicArray out(src.Cols(), src.Rows());
    for (int y = 0; y <= maxY; ++y)
        for (int x = 0; x <= maxX; ++x) {
            const double beta = pixelBeta(x, y);
            double w = 0, sr = 0, sg = 0, sb = 0;
            Paths(maxX, maxY, x, y, steps, mask, [&](const int* px, const int* py) {
                double cost;
                if (integer) {
                    int c = 0;
                    for (int i = 1; i <= steps; ++i)
                        c = c + static_cast<int>(Distance(norm, src(px[i - 1], py[i - 1]), src(px[i], py[i])));
                    cost = c;
                } else {
                    cost = Distance(norm, src(px[0], py[0]), src(px[1], py[1]));
                    for (int i = 2; i <= steps; ++i)
                        cost = cost + Distance(norm, src(px[i - 1], py[i - 1]), src(px[i], py[i]));
                }
                const double wt = PathWeight(beta, normalise ? NormalisedCost(norm, cost) : cost);
                const TRGBTriple a = src(px[steps], py[steps]);
                w = w + wt;
                sr = sr + wt * a.rgbtRed;
                sg = sg + wt * a.rgbtGreen;
                sb = sb + wt * a.rgbtBlue;
            });
            // The sum is zero when the pixel has no path or when each weight underflowed; dividing
            // would then give NaN. The exception drops the whole pass, finished pixels included.
            if (w == 0) throw PathStop("Process stopped");
            // The triple is initialised blue, green, red, hence sb first.
            out(x, y) = TRGBTriple{Round(sb / w), Round(sg / w), Round(sr / w)};
        }
    return out;
}

} // namespace

std::vector<FdpaPath> FdpaPaths(int w, int h, int x, int y, int steps, int mask) {
    std::vector<FdpaPath> all;
    Paths(w - 1, h - 1, x, y, steps, mask, [&](const int* px, const int* py) {
        FdpaPath p;
        // The walker reuses its arrays, so the pixels are copied here. Index 0, the centre, is
        // left out.
        for (int i = 1; i <= steps; ++i) p.emplace_back(px[i], py[i]);
        all.push_back(p);
    });
    return all;
}

TRGBTripleDynamicArray FdpaPass(const TRGBTripleDynamicArray& src, int steps, int mask, int norm, double rawBeta) {
    // The cost goes in undivided, so the norm's scale must already be in rawBeta.
    return Pass(src, steps, mask, norm, [&](int, int) { return rawBeta; }, false);
}

TRGBTripleDynamicArray FdpaAdaptivePass(const TRGBTripleDynamicArray& src, int steps, int mask, int norm,
                                        double gamma) {
    return Pass(
        src, steps, mask, norm,
        [&](int x, int y) { return AdaptiveBetaFDPA(x, y, src, src.Cols() - 1, src.Rows() - 1, gamma); }, true);
}

TRGBTripleDynamicArray FdpaNdPass(const TRGBTripleDynamicArray& src, bool detect, int kappa, uint32_t thr,
                                  double rawBeta) {
    const int w = src.Cols(), h = src.Rows();
    // The frame cells are not assigned below; they stay black only because the array starts out
    // zeroed.
    TRGBTripleDynamicArray framed(w + 2, h + 2), out(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) framed(x + 1, y + 1) = src(x, y);
    // (P1, P2) of the 24 paths in their order.
    const int paths[24][2] = {{0, 1}, {0, 3}, {1, 0}, {1, 2}, {1, 3}, {1, 5}, {2, 1}, {2, 5},
                              {3, 0}, {3, 1}, {3, 6}, {3, 7}, {5, 1}, {5, 2}, {5, 8}, {5, 7},
                              {6, 3}, {6, 7}, {7, 3}, {7, 5}, {7, 6}, {7, 8}, {8, 5}, {8, 7}};
    // X and Y are framed coordinates from 1, so the window reads 0..w + 1 and 0..h + 1 without a
    // border case, and output is shifted back by one.
    for (int Y = 1; Y <= h; ++Y)
        for (int X = 1; X <= w; ++X) {
            // Window pixel k at column offset k / 3 - 1, row offset k % 3 - 1.
            TRGBTriple p[9];
            for (int k = 0; k < 9; ++k) p[k] = framed(X + k / 3 - 1, Y + k % 3 - 1);
            if (detect) {
                int count = 0;
                for (int k = 0; k < 9; ++k)
                    if (static_cast<uint32_t>(DistL1(p[k], p[4])) > thr) ++count;
                // The centre is at distance 0 from itself and is not counted, so count is at most
                // 8: kappa 0 filters on one far neighbour, kappa 8 copies every pixel.
                if (count <= kappa) {
                    out(X - 1, Y - 1) = p[4];
                    continue;
                }
            }
            double d[9][9];
            for (int i = 0; i < 9; ++i)
                for (int j = 0; j < 9; ++j) d[i][j] = DistL1(p[i], p[j]);
            double sw = 0, sr = 0, sg = 0, sb = 0;
            for (const auto& path : paths) {
                const double wt = PathWeight(rawBeta, d[4][path[0]] + d[path[0]][path[1]]);
                // The colour comes from P1, the first pixel after the centre, not from the path's
                // end as in Pass; P2 only influences the weight.
                const TRGBTriple a = p[path[0]];
                sw = sw + wt;
                sr = sr + wt * a.rgbtRed;
                sg = sg + wt * a.rgbtGreen;
                sb = sb + wt * a.rgbtBlue;
            }
            // Written as a negation so that a NaN sum stops the pass as well as a zero one.
            if (!(sw > 0)) throw PathStop("Process stopped");
            out(X - 1, Y - 1) = TRGBTriple{Round(sb / sw), Round(sg / sw), Round(sr / sw)};
        }
    return out;
}

} // namespace sx::oracle
