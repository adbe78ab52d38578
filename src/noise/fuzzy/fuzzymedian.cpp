#include "noise/fuzzy/fuzzymedian.h"

#include "noise/floaterror.h"
#include "noise/rowpool.h"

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

// Windows are clamped, so several offsets share a position: rows
// rowLo..rowLo + nr - 1 and at most min(2M+1, cols) columns are distinct,
// and a candidate's score depends only on its position. The memberships of
// every pair of positions within the band of columns are cached in a ring
// over the columns (while the cache fits the scratch budget), so a step to
// the right only computes the pairs of the entering column. The memberships
// are symmetric, so each pair is computed once; the scores are still summed
// in the plain voter order.
template <int N>
void RowN(const TRGBTripleDynamicArray& in, TRGBTripleDynamicArray& out, int y, int m, double temp,
          TFuzzyScratch& sc) {
    const int cols = in.Cols(), rows = in.Rows();
    const int side = 2 * m + 1, k = side * side, centre = k / 2;
    const int rowLo = std::max(y - m, 0), nr = std::min(y + m, rows - 1) - rowLo + 1;
    std::vector<int> rowOf(side); // row of each row offset, from rowLo
    for (int e = 0; e < side; ++e) rowOf[e] = std::clamp(y + e - m, 0, rows - 1) - rowLo;
    PrepareKnown<N>(sc, temp);
    double* known = sc.Known.data();
    // Cache index of a position: slot (column mod slots) * nr + row. The
    // cache is sized once for the tallest band of the copy, so no cache is
    // copied on growing while another is alive.
    const int slots = std::min(side, cols);
    const size_t ring = static_cast<size_t>(slots) * nr, maxRing = static_cast<size_t>(slots) * std::min(side, rows);
    const bool cached = ScratchFits(maxRing * maxRing * sizeof(double));
    if (cached) sc.Cache.resize(maxRing * maxRing);
    sc.Colour.resize(maxRing);
    sc.Idx.resize(maxRing);
    sc.Score.resize(maxRing);
    double* cache = sc.Cache.data();
    auto enter = [&](int c) {
        const size_t s = static_cast<size_t>(c % slots);
        for (int c2 = std::max(0, c - 2 * m); c2 <= c; ++c2) {
            const size_t s2 = static_cast<size_t>(c2 % slots);
            for (int ea = 0; ea < nr; ++ea) {
                const TRGBTriple a = in.Row(rowLo + ea)[c];
                const size_t ia = s * nr + ea;
                for (int eb = c2 == c ? ea : 0; eb < nr; ++eb) {
                    const size_t ib = s2 * nr + eb;
                    const double v = Membership<N>(a, in.Row(rowLo + eb)[c2], temp, known);
                    cache[ia * ring + ib] = v;
                    cache[ib * ring + ia] = v;
                }
            }
        }
    };
    if (cached)
        for (int c = 0; c <= std::min(m, cols - 1); ++c) enter(c);
    sc.Pos.resize(k);
    sc.Voter.resize(k - 1);
    sc.VoterIdx.resize(k - 1);
    TRGBTriple* o = out.Row(y);
    for (int x = 0; x < cols; ++x) {
        if (cached && x > 0 && x + m < cols) enter(x + m);
        // Distinct positions column by column: index (column - colLo) * nr + row.
        const int colLo = std::max(x - m, 0), nc = std::min(x + m, cols - 1) - colLo + 1;
        const int np = nc * nr;
        for (int i = 0; i < nc; ++i)
            for (int e = 0; e < nr; ++e) {
                sc.Colour[static_cast<size_t>(i * nr + e)] = in.Row(rowLo + e)[colLo + i];
                sc.Idx[static_cast<size_t>(i * nr + e)] = static_cast<size_t>((colLo + i) % slots) * nr + e;
            }
        for (int ey = 0, j = 0, v = 0; ey < side; ++ey)
            for (int ex = 0; ex < side; ++ex, ++j) {
                const int p = (std::clamp(x + ex - m, 0, cols - 1) - colLo) * nr + rowOf[ey];
                sc.Pos[static_cast<size_t>(j)] = p;
                if (j == centre) continue;
                sc.Voter[static_cast<size_t>(v)] = p;
                sc.VoterIdx[static_cast<size_t>(v)] = sc.Idx[static_cast<size_t>(p)];
                ++v;
            }
        const int* voter = sc.Voter.data();
        const size_t* voterIdx = sc.VoterIdx.data();
        const int nv = k - 1;
        double* score = sc.Score.data();
        int p = 0;
        if (cached) {
            // Four positions at a time: independent sums, each in voter order.
            // A voter at the candidate's own position adds 0.0, which leaves
            // a sum of memberships unchanged.
            for (; p + 4 <= np; p += 4) {
                const double* r0 = cache + sc.Idx[static_cast<size_t>(p)] * ring;
                const double* r1 = cache + sc.Idx[static_cast<size_t>(p + 1)] * ring;
                const double* r2 = cache + sc.Idx[static_cast<size_t>(p + 2)] * ring;
                const double* r3 = cache + sc.Idx[static_cast<size_t>(p + 3)] * ring;
                double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
                for (int v = 0; v < nv; ++v) {
                    const size_t iv = voterIdx[v];
                    const int pv = voter[v];
                    s0 += pv == p ? 0.0 : r0[iv];
                    s1 += pv == p + 1 ? 0.0 : r1[iv];
                    s2 += pv == p + 2 ? 0.0 : r2[iv];
                    s3 += pv == p + 3 ? 0.0 : r3[iv];
                }
                score[p] = s0, score[p + 1] = s1, score[p + 2] = s2, score[p + 3] = s3;
            }
            for (; p < np; ++p) {
                const double* rp = cache + sc.Idx[static_cast<size_t>(p)] * ring;
                double s = 0.0;
                for (int v = 0; v < nv; ++v) s += voter[v] == p ? 0.0 : rp[voterIdx[v]];
                score[p] = s;
            }
        } else {
            const TRGBTriple* colour = sc.Colour.data();
            for (; p < np; ++p) {
                double s = 0.0;
                for (int v = 0; v < nv; ++v)
                    s += voter[v] == p ? 0.0 : Membership<N>(colour[p], colour[voter[v]], temp, known);
                score[p] = s;
            }
        }
        double best = -100;
        int bestP = 0;
        for (int j = 0; j < k; ++j) {
            const double s = CheckFinite(score[sc.Pos[static_cast<size_t>(j)]], "fuzzy membership overflow");
            if (s > best) {
                best = s;
                bestP = sc.Pos[static_cast<size_t>(j)];
            }
        }
        o[x] = sc.Colour[static_cast<size_t>(bestP)];
    }
}

} // namespace

void FuzzyVectorMedianRow(const TRGBTripleDynamicArray& in, TRGBTripleDynamicArray& out, int y, int m,
                          TDistanceNorm norm, double temp, TFuzzyScratch& scratch) {
    DispatchNorm(norm, [&](auto n) { RowN<decltype(n)::value>(in, out, y, m, temp, scratch); });
}

} // namespace sx
