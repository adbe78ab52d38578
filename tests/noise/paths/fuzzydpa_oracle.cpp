/*
 * Computes one filter pass by brute force, as the expected result for the tests. For each pixel it
 * walks every path of the given length, prices each path from its pixels and keeps the least cost
 * for each window cell. The costs then become weights, and the rounded weighted mean of the window
 * is the output pixel. Reads come from the source alone, so pixels already written never influence
 * later ones.
 */
#include "fuzzydpa_oracle.h"

#include "noise/distances.h"
#include "noise/paths/pathframe.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace sx::oracle {

namespace {

double RealDistance(int norm, TRGBTriple a, TRGBTriple b) {
    switch (norm) {
    case 1: return DistL2(a, b);
    case 3: return DistCanberra(a, b);
    case 4: return DistSquaredL2(a, b);
    case 5: return DistChiSquare(a, b);
    case 6: return DistSquaredChord(a, b);
    default: return DistCzekanowski(a, b);
    }
}

// The cost of the path p[0..k] by the test's rule; L1 and Lmax in integers.
template <class T>
T Cost(int test, int k, const std::function<T(int, int)>& d) {
    // With d(0,1)=10, d(1,2)=30 and d(0,2)=25, test 2 gives the largest step, 30, test 3 sums
    // distances from the start, 35, and the others sum the steps, 40.
    T c = d(0, 1);
    for (int i = 2; i <= k; ++i) {
        if (test == 2) c = std::max(c, d(i - 1, i));
        else if (test == 3) c = c + d(0, i);
        else c = c + d(i - 1, i);
    }
    return c;
}

} // namespace

// Needs at least 2 x 2 pixels, since the first step reflects to a neighbour inside, and at most 3
// steps, the limit of the fixed arrays.
TRGBTripleDynamicArray FuzzyDpaPass(const TRGBTripleDynamicArray& src, int test, int steps, int norm,
                                    double rawBeta) {
    const int maxX = src.Cols() - 1, maxY = src.Rows() - 1, r = steps;
    TRGBTripleDynamicArray out(src.Cols(), src.Rows());
    for (int y = 0; y <= maxY; ++y)
        for (int x = 0; x <= maxX; ++x) {
            double cell[7][7]; // [dx + r][dy + r]
            // A cell no path reaches keeps this huge cost and still takes part in the weighing.
            for (auto& column : cell) std::fill(column, column + 7, 1e20);
            int px[4] = {x}, py[4] = {y};
            auto file = [&](int k, int nx, int ny) {
                double c;
                if (norm == 0 || norm == 2) {
                    c = Cost<int>(test, k, [&](int i, int j) {
                        const TRGBTriple a = src(px[i], py[i]), b = src(px[j], py[j]);
                        return norm == 0 ? DistL1(a, b) : DistLmax(a, b);
                    });
                } else {
                    c = Cost<double>(test, k,
                                     [&](int i, int j) { return RealDistance(norm, src(px[i], py[i]), src(px[j], py[j])); });
                }
                if (c < cell[nx + r][ny + r]) cell[nx + r][ny + r] = c;
            };
            std::function<void(int, int, int)> walk = [&](int i, int nx, int ny) {
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        int xi = px[i - 1] + dx, yi = py[i - 1] + dy;
                        // The first step reflects at the border, -1 becoming 1; later steps clamp,
                        // -1 becoming 0, and may so land on a visited pixel and be dropped.
                        if (i == 1) {
                            if (xi < 0) xi = 1;
                            if (xi > maxX) xi = maxX - 1;
                            if (yi < 0) yi = 1;
                            if (yi > maxY) yi = maxY - 1;
                        } else {
                            xi = std::clamp(xi, 0, maxX);
                            yi = std::clamp(yi, 0, maxY);
                        }
                        bool dropped = false;
                        for (int j = 0; j < i; ++j)
                            if (px[j] == xi && py[j] == yi) dropped = true;
                        px[i] = xi;
                        py[i] = yi;
                        // The cell follows the unfolded offsets, so a step reflected from -1 to 1
                        // still files under -1.
                        const int mx = nx + dx, my = ny + dy;
                        if (test == 4 && steps == 3 && i < 3) {
                            // Filed, and only then dropped.
                            file(i, mx, my);
                            if (!dropped) walk(i + 1, mx, my);
                            continue;
                        }
                        if (dropped) continue;
                        // Test 4 files every prefix of a path, the others only full-length paths.
                        if (test == 4 || i == steps) file(i, mx, my);
                        if (i < steps) walk(i + 1, mx, my);
                    }
            };
            walk(1, 0, 0);
            double w = 0, sr = 0, sg = 0, sb = 0;
            for (int dx = -r; dx <= r; ++dx)
                for (int dy = -r; dy <= r; ++dy) {
                    const double wt = PathWeight(rawBeta, cell[dx + r][dy + r]);
                    const TRGBTriple q = src(std::clamp(x + dx, 0, maxX), std::clamp(y + dy, 0, maxY));
                    w = w + wt;
                    sr = sr + wt * q.rgbtRed;
                    sg = sg + wt * q.rgbtGreen;
                    sb = sb + wt * q.rgbtBlue;
                }
            // Stops before dividing by zero when all weights underflow.
            if (w == 0) throw PathStop("Process stopped");
            out(x, y) = TRGBTriple{static_cast<uint8_t>(std::nearbyint(sb / w)),
                                   static_cast<uint8_t>(std::nearbyint(sg / w)),
                                   static_cast<uint8_t>(std::nearbyint(sr / w))};
        }
    return out;
}

} // namespace sx::oracle
