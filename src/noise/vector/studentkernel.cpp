#include "noise/vector/studentkernel.h"

#include "noise/distances.h"
#include "platform/forksafe.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace sx {

namespace {

using KernelReal = long double;

constexpr int kMaxSquared = 255 * 255 * 3;

// Log10(1 + d / 255) in extended precision for every squared distance d, as
// the kernel forms it. The kernel is the shape factor times this value,
// rounded to double, so a run only multiplies and the results match the
// kernel bit for bit.
const std::vector<KernelReal>& LogTable() {
    constinit static TMadeOnce<std::vector<KernelReal>> table;
    return table.Get([] {
        std::vector<KernelReal> t(kMaxSquared + 1);
        for (int d = 0; d <= kMaxSquared; ++d)
            t[static_cast<size_t>(d)] = std::log10(1 + KernelReal(static_cast<double>(d) / 255));
        return t;
    });
}

} // namespace

double StudentKernel(TRGBTriple a, TRGBTriple b, double s, double nu) {
    if (a == b) return 0;
    const double q = DistSquaredL2(a, b) / s;
    return static_cast<double>((KernelReal(nu) + 3) / 2 * std::log10(1 + KernelReal(q)));
}

void StudentKernelRow(const TRGBTripleDynamicArray& in, TRGBTripleDynamicArray& out, int y, int r, double beta,
                      TStudentScratch& sc) {
    const KernelReal* logs = LogTable().data();
    const KernelReal factor = (KernelReal(beta) + 3) / 2;
    // Equal pixels give 0 for any factor.
    auto kernel = [&](TRGBTriple a, TRGBTriple b) {
        const int d = SquaredL2Int(a, b);
        return d == 0 ? 0.0 : static_cast<double>(factor * logs[d]);
    };
    const int cols = in.Cols(), rows = in.Rows();
    const int side = 2 * r + 1, k = side * side;
    const size_t kk = static_cast<size_t>(k);
    sc.RowPtr.resize(side);
    const TRGBTriple** rowPtr = sc.RowPtr.data();
    for (int e = 0; e < side; ++e) rowPtr[e] = in.Row(std::clamp(y + e - r, 0, rows - 1));
    // The kernel of every pair of positions within a band of 2r + 1 columns,
    // kept in a ring over the columns (slot (column mod side) * side + row
    // offset): a step to the right computes only the pairs of the entering
    // column. The kernel is symmetric, so each pair is computed once.
    sc.Cache.resize(kk * kk);
    double* cache = sc.Cache.data();
    auto enter = [&](int c) {
        const int slot = c % side;
        for (int c2 = std::max(0, c - 2 * r); c2 <= c; ++c2) {
            const int slot2 = c2 % side;
            for (int ea = 0; ea < side; ++ea) {
                const TRGBTriple a = rowPtr[ea][c];
                const size_t ia = static_cast<size_t>(slot * side + ea);
                for (int eb = c2 == c ? ea : 0; eb < side; ++eb) {
                    const size_t ib = static_cast<size_t>(slot2 * side + eb);
                    const double v = kernel(a, rowPtr[eb][c2]);
                    cache[ia * kk + ib] = v;
                    cache[ib * kk + ia] = v;
                }
            }
        }
    };
    for (int c = 0; c <= std::min(r, cols - 1); ++c) enter(c);
    sc.Idx.resize(k);
    sc.Pair.resize(kk * kk);
    sc.Cost.resize(k);
    int* idx = sc.Idx.data();
    double* pair = sc.Pair.data();
    double* cost = sc.Cost.data();
    TRGBTriple* o = out.Row(y);
    for (int x = 0; x < cols; ++x) {
        if (x > 0 && x + r < cols) enter(x + r);
        for (int ey = 0; ey < side; ++ey)
            for (int ex = 0; ex < side; ++ex)
                idx[ey * side + ex] = (std::clamp(x + ex - r, 0, cols - 1) % side) * side + ey;
        // Row w of the pair matrix: the kernel of window offset w with every
        // offset, so the terms of consecutive candidates lie side by side.
        for (int w = 0; w < k; ++w) {
            const double* src = cache + static_cast<size_t>(idx[w]) * kk;
            double* dst = pair + static_cast<size_t>(w) * kk;
            for (int c = 0; c < k; ++c) dst[c] = src[idx[c]];
        }
        // Costs summed in window order, four candidates at a time; the
        // first least cost wins.
        int c = 0;
        for (; c + 4 <= k; c += 4) {
            double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
            for (int w = 0; w < k; ++w) {
                const double* p = pair + static_cast<size_t>(w) * kk + c;
                s0 += p[0];
                s1 += p[1];
                s2 += p[2];
                s3 += p[3];
            }
            cost[c] = s0, cost[c + 1] = s1, cost[c + 2] = s2, cost[c + 3] = s3;
        }
        for (; c < k; ++c) {
            double s = 0.0;
            for (int w = 0; w < k; ++w) s += pair[static_cast<size_t>(w) * kk + c];
            cost[c] = s;
        }
        int bestC = 0;
        for (c = 1; c < k; ++c)
            if (cost[c] < cost[bestC]) bestC = c;
        const int bc = bestC % side - r, br = bestC / side;
        o[x] = rowPtr[br][std::clamp(x + bc, 0, cols - 1)];
    }
}

} // namespace sx
