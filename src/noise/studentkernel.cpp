#include "noise/studentkernel.h"

#include "noise/distances.h"
#include "noise/kernelhelpers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace sx {

namespace {

constexpr int kMaxSquared = 255 * 255 * 3;

// A NaN entry is computed on first use (a NaN beta merely recomputes).
double KernelOf(TStudentScratch& sc, int squared) {
    double& k = sc.Kernel[static_cast<size_t>(squared)];
    if (std::isnan(k)) k = StudentKernelOfSquared(squared, 255, sc.Beta);
    return k;
}

} // namespace

void StudentKernelRow(const TRGBTripleDynamicArray& in, TRGBTripleDynamicArray& out, int y, int r, double beta,
                      TStudentScratch& sc) {
    // Compare bits: a new beta (also a NaN one) starts a fresh table.
    if (sc.Kernel.empty() || std::memcmp(&sc.Beta, &beta, sizeof beta) != 0) {
        sc.Beta = beta;
        sc.Kernel.assign(kMaxSquared + 1, std::numeric_limits<double>::quiet_NaN());
    }
    const int cols = in.Cols(), rows = in.Rows();
    const int side = 2 * r + 1, k = side * side;
    sc.Pair.resize(static_cast<size_t>(k) * k);
    sc.Cost.resize(k);
    sc.Win.resize(k);
    sc.RowPtr.resize(side);
    const TRGBTriple** rowPtr = sc.RowPtr.data();
    for (int e = 0; e < side; ++e) rowPtr[e] = in.Row(std::clamp(y + e - r, 0, rows - 1));
    TRGBTriple* o = out.Row(y);
    double* pair = sc.Pair.data();
    TRGBTriple* win = sc.Win.data();
    for (int x = 0; x < cols; ++x) {
        for (int ey = 0; ey < side; ++ey)
            for (int ex = 0; ex < side; ++ex) win[ey * side + ex] = rowPtr[ey][std::clamp(x + ex - r, 0, cols - 1)];
        // The kernel is symmetric: each pair once.
        for (int i = 0; i < k; ++i) {
            pair[static_cast<size_t>(i) * k + i] = 0;
            for (int j = i + 1; j < k; ++j) {
                const double v = KernelOf(sc, SquaredL2Int(win[i], win[j]));
                pair[static_cast<size_t>(i) * k + j] = v;
                pair[static_cast<size_t>(j) * k + i] = v;
            }
        }
        // Costs summed in window order; the first least cost wins.
        int bestC = 0;
        double best = 0;
        for (int c = 0; c < k; ++c) {
            const double* p = pair + static_cast<size_t>(c) * k;
            double s = 0.0;
            for (int w = 0; w < k; ++w) s += p[w];
            if (c == 0 || s < best) {
                best = s;
                bestC = c;
            }
        }
        o[x] = win[bestC];
    }
}

} // namespace sx
