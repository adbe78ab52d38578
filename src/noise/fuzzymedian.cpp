#include "noise/fuzzymedian.h"

#include "noise/floaterror.h"

#include <algorithm>
#include <cstring>

namespace sx {

namespace {

constexpr bool Tabled(int n) { return n == NormL1 || n == NormL2 || n == NormLmax; }

// The integer that decides the distance of a tabled norm.
template <int N>
inline int DistanceKey(TRGBTriple a, TRGBTriple b) {
    if constexpr (N == NormL1) return DistL1(a, b);
    else if constexpr (N == NormLmax) return DistLmax(a, b);
    else return SquaredL2Int(a, b);
}

template <int N>
void PrepareKnown(TFuzzyScratch& sc, double temp) {
    if constexpr (Tabled(N)) {
        if (sc.KnownNorm == N && std::memcmp(&sc.KnownTemp, &temp, sizeof temp) == 0) return;
        const size_t size = N == NormL1 ? 3 * 255 + 1 : N == NormLmax ? 255 + 1 : 3 * 255 * 255 + 1;
        sc.Known.assign(size, -1.0);
        sc.KnownNorm = N;
        sc.KnownTemp = temp;
    }
}

// FuzzyMembership, from the table where the norm has one.
template <int N>
inline double Membership(TRGBTriple a, TRGBTriple b, double temp, double* known) {
    if constexpr (Tabled(N)) {
        double& v = known[DistanceKey<N>(a, b)];
        if (v < 0) v = FuzzyMembership<N>(a, b, temp); // memberships are never negative
        return v;
    } else {
        return FuzzyMembership<N>(a, b, temp);
    }
}

// The window's positions are (row offset, column); the memberships of every
// pair of positions within the band of columns are cached in a ring over
// the columns, so a step to the right only computes the pairs of the
// entering column. The memberships are symmetric, so each pair is computed
// once; the scores are still summed in the plain voter order.
template <int N>
void RowN(const TRGBTripleDynamicArray& in, TRGBTripleDynamicArray& out, int y, int m, double temp,
          TFuzzyScratch& sc) {
    const int cols = in.Cols(), rows = in.Rows();
    const int side = 2 * m + 1, k = side * side;
    std::vector<const TRGBTriple*> rowPtr(side);
    std::vector<int> rowOf(side);
    for (int e = 0; e < side; ++e) {
        rowOf[e] = std::clamp(y + e - m, 0, rows - 1);
        rowPtr[e] = in.Row(rowOf[e]);
    }
    // Cache index of a position: slot (column mod side) * side + row offset.
    sc.Cache.assign(static_cast<size_t>(k) * k, 0.0);
    double* cache = sc.Cache.data();
    PrepareKnown<N>(sc, temp);
    double* known = sc.Known.data();
    auto enter = [&](int c) {
        const int s = c % side;
        for (int c2 = std::max(0, c - 2 * m); c2 <= c; ++c2) {
            const int s2 = c2 % side;
            for (int ea = 0; ea < side; ++ea) {
                const TRGBTriple a = rowPtr[ea][c];
                const int ia = s * side + ea;
                for (int eb = 0; eb < side; ++eb) {
                    const int ib = s2 * side + eb;
                    if (c2 == c && eb < ea) continue;
                    const double v = Membership<N>(a, rowPtr[eb][c2], temp, known);
                    cache[static_cast<size_t>(ia) * k + ib] = v;
                    cache[static_cast<size_t>(ib) * k + ia] = v;
                }
            }
        }
    };
    for (int c = 0; c <= std::min(m, cols - 1); ++c) enter(c);
    std::vector<int> idx(k), col(k), row(k);
    const int centre = k / 2;
    sc.Score.resize(k);
    TRGBTriple* o = out.Row(y);
    for (int x = 0; x < cols; ++x) {
        if (x > 0 && x + m < cols) enter(x + m);
        for (int ey = 0; ey < side; ++ey)
            for (int ex = 0; ex < side; ++ex) {
                const int j = ey * side + ex;
                col[j] = std::clamp(x + ex - m, 0, cols - 1);
                row[j] = rowOf[ey];
                idx[j] = (col[j] % side) * side + ey;
            }
        // Four candidates at a time: independent sums, each in voter order.
        int c = 0;
        for (; c + 4 <= k; c += 4) {
            const double* r0 = cache + static_cast<size_t>(idx[c]) * k;
            const double* r1 = cache + static_cast<size_t>(idx[c + 1]) * k;
            const double* r2 = cache + static_cast<size_t>(idx[c + 2]) * k;
            const double* r3 = cache + static_cast<size_t>(idx[c + 3]) * k;
            double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
            for (int j = 0; j < k; ++j) {
                if (j == centre) continue;
                const int ij = idx[j];
                // Adding 0.0 leaves a sum of memberships unchanged.
                s0 += (row[j] == row[c] && col[j] == col[c]) ? 0.0 : r0[ij];
                s1 += (row[j] == row[c + 1] && col[j] == col[c + 1]) ? 0.0 : r1[ij];
                s2 += (row[j] == row[c + 2] && col[j] == col[c + 2]) ? 0.0 : r2[ij];
                s3 += (row[j] == row[c + 3] && col[j] == col[c + 3]) ? 0.0 : r3[ij];
            }
            sc.Score[c] = s0;
            sc.Score[c + 1] = s1;
            sc.Score[c + 2] = s2;
            sc.Score[c + 3] = s3;
        }
        for (; c < k; ++c) {
            const double* rc = cache + static_cast<size_t>(idx[c]) * k;
            double s = 0.0;
            for (int j = 0; j < k; ++j) {
                if (j == centre) continue;
                s += (row[j] == row[c] && col[j] == col[c]) ? 0.0 : rc[idx[j]];
            }
            sc.Score[c] = s;
        }
        double best = -100;
        int bestC = 0;
        for (int j = 0; j < k; ++j) {
            CheckFinite(sc.Score[j], "fuzzy membership overflow");
            if (sc.Score[j] > best) {
                best = sc.Score[j];
                bestC = j;
            }
        }
        o[x] = rowPtr[bestC / side][col[bestC]];
    }
}

} // namespace

void FuzzyVectorMedianRow(const TRGBTripleDynamicArray& in, TRGBTripleDynamicArray& out, int y, int m,
                          TDistanceNorm norm, double temp, TFuzzyScratch& scratch) {
    DispatchNorm(norm, [&](auto n) { RowN<decltype(n)::value>(in, out, y, m, temp, scratch); });
}

} // namespace sx
