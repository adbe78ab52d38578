/*
 * Filters unrounded colours by weighted averaging, one whole pass per call. For each pixel the
 * loops pick neighbours or path ends, Distance prices each step, PathWeight turns the cost into a
 * weight, and Sums gathers the colours and divides by the total weight. A pass reads src and
 * writes a separate array, so no pixel sees a result of its own pass. ToReal comes before the
 * first pass and Rounded after the last; between passes the doubles are handed on as they are.
 */
#include "realpaths_oracle.h"

#include "noise/distances.h"
#include "noise/paths/pathframe.h"

#include <algorithm>
#include <cmath>

namespace sx::oracle {

namespace {

using Real = TRGBDoubleTriple;

// Argument order matters: Czekanowski can round differently when its colours are swapped. A norm
// outside 0 to 6 lands in the default branch, so range checks are up to the caller.
double Distance(int norm, const Real& a, const Real& b) {
    switch (norm) {
    case 0: return RealDistL1(a, b);
    case 1: return RealDistL2(a, b);
    case 2: return RealDistLmax(a, b);
    case 3: return RealDistCanberra(a, b);
    case 4: return RealDistSquaredL2(a, b);
    case 5: return RealDistChiSquare(a, b);
    case 6: return RealDistSquaredChord(a, b);
    default: return RealDistCzekanowski(a, b);
    }
}

// Double addition depends on order, so the order of the Add calls is part of the exact result.
struct Sums {
    double w = 0, r = 0, g = 0, b = 0;
    void Add(double wt, const Real& p) {
        w = w + wt;
        r = r + wt * p.rgbRed;
        g = g + wt * p.rgbGreen;
        b = b + wt * p.rgbBlue;
    }
    Real Mean() const {
        // The total is zero when nothing was added, as with m = 0, or when every weight
        // underflowed. Throwing here avoids 0 / 0 and drops the half-filled output, while src
        // stays untouched.
        if (w == 0) throw PathStop("Process stopped");
        return Real{b / w, g / w, r / w};
    }
};

// The first step reflected at the border, the later ones clamped.
int Reflect(int v, int max) {
    // Needs max of at least 1: with max = 0, -1 first becomes 1 and then -1 again, outside the
    // image.
    if (v < 0) v = 1;
    if (v > max) v = max - 1;
    return v;
}
int Clamp(int v, int max) { return std::min(std::max(v, 0), max); }

} // namespace

TRGBDoubleTripleDynamicArray JumpingParticleRealPass(const TRGBDoubleTripleDynamicArray& src, int m, int norm,
                                                     double rawBeta) {
    const int maxX = src.Cols() - 1, maxY = src.Rows() - 1;
    TRGBDoubleTripleDynamicArray out(src.Cols(), src.Rows());
    for (int y = 0; y <= maxY; ++y)
        for (int x = 0; x <= maxX; ++x) {
            Sums s;
            for (int dy = -m; dy <= m; ++dy)
                for (int dx = -m; dx <= m; ++dx) {
                    // This tests the offset, not the clamped position. At corner (0, 0) with m =
                    // 1, three offsets clamp back onto the centre and still count, each at the
                    // distance of a colour to itself.
                    if (dx == 0 && dy == 0) continue;
                    const Real& n = src(Clamp(x + dx, maxX), Clamp(y + dy, maxY));
                    // The neighbour is the first argument here, whereas DpaLastRealPass starts
                    // from the pixel being left.
                    s.Add(PathWeight(rawBeta, Distance(norm, n, src(x, y))), n);
                }
            out(x, y) = s.Mean();
        }
    return out;
}

// Sums over paths, not over end pixels: a pixel reached by several paths is added once for each.
// Any steps value other than 2 runs three steps, and src needs at least two rows and two columns.
TRGBDoubleTripleDynamicArray DpaLastRealPass(const TRGBDoubleTripleDynamicArray& src, int steps, int norm,
                                             double rawBeta) {
    const int maxX = src.Cols() - 1, maxY = src.Rows() - 1;
    TRGBDoubleTripleDynamicArray out(src.Cols(), src.Rows());
    for (int y = 0; y <= maxY; ++y)
        for (int x = 0; x <= maxX; ++x) {
            Sums s;
            auto same = [](int ax, int ay, int bx, int by) { return ax == bx && ay == by; };
            for (int dy1 = -1; dy1 <= 1; ++dy1) {
                // At y = 0 the offsets -1 and 1 both give row 1, so paths through that row are
                // counted twice.
                const int y1 = Reflect(y + dy1, maxY);
                for (int dx1 = -1; dx1 <= 1; ++dx1) {
                    const int x1 = Reflect(x + dx1, maxX);
                    if (same(x1, y1, x, y)) continue;
                    for (int dy2 = -1; dy2 <= 1; ++dy2) {
                        const int y2 = Clamp(y1 + dy2, maxY);
                        for (int dx2 = -1; dx2 <= 1; ++dx2) {
                            const int x2 = Clamp(x1 + dx2, maxX);
                            // Positions are compared after clamping, so a step pushed back onto
                            // its own start, such as (0, 3) moving left, drops out.
                            if (same(x2, y2, x, y) || same(x2, y2, x1, y1)) continue;
                            if (steps == 2) {
                                const double cost =
                                    Distance(norm, src(x, y), src(x1, y1)) + Distance(norm, src(x1, y1), src(x2, y2));
                                s.Add(PathWeight(rawBeta, cost), src(x2, y2));
                                continue;
                            }
                            for (int dy3 = -1; dy3 <= 1; ++dy3) {
                                const int y3 = Clamp(y2 + dy3, maxY);
                                for (int dx3 = -1; dx3 <= 1; ++dx3) {
                                    const int x3 = Clamp(x2 + dx3, maxX);
                                    if (same(x3, y3, x, y) || same(x3, y3, x1, y1) || same(x3, y3, x2, y2)) continue;
                                    // Costs are added in walking order, because another grouping
                                    // could change the last bit.
                                    const double cost = Distance(norm, src(x, y), src(x1, y1)) +
                                                        Distance(norm, src(x1, y1), src(x2, y2)) +
                                                        Distance(norm, src(x2, y2), src(x3, y3));
                                    s.Add(PathWeight(rawBeta, cost), src(x3, y3));
                                }
                            }
                        }
                    }
                }
            }
            out(x, y) = s.Mean();
        }
    return out;
}

TRGBDoubleTripleDynamicArray ToReal(const TRGBTripleDynamicArray& a) {
    TRGBDoubleTripleDynamicArray r(a.Cols(), a.Rows());
    for (int y = 0; y < a.Rows(); ++y)
        for (int x = 0; x < a.Cols(); ++x) {
            const TRGBTriple p = a(x, y);
            r(x, y) = Real{double(p.rgbtBlue), double(p.rgbtGreen), double(p.rgbtRed)};
        }
    return r;
}

TRGBTripleDynamicArray Rounded(const TRGBDoubleTripleDynamicArray& a) {
    TRGBTripleDynamicArray r(a.Cols(), a.Rows());
    // In the default rounding mode 126.5 gives 126 and 127.5 gives 128. The cast needs a rounded
    // value within 0 to 255.
    auto round = [](double v) { return static_cast<uint8_t>(std::nearbyint(v)); };
    for (int y = 0; y < a.Rows(); ++y)
        for (int x = 0; x < a.Cols(); ++x) {
            const Real& p = a(x, y);
            r(x, y) = TRGBTriple{round(p.rgbBlue), round(p.rgbGreen), round(p.rgbRed)};
        }
    return r;
}

} // namespace sx::oracle
