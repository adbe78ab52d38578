#include "noise/fuzzy/fuzzymedian.h"

#include "noise/floaterror.h"
#include "noise/fuzzy/fuzzyfield.h"
#include "noise/rowpool.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <stdexcept>

namespace sx {

namespace {

template <int N>
double KeyMembership(int key, double temp) {
    return FuzzyMembershipOf<N>(FuzzyKeyDistance<N>(key), temp);
}

// The defined membership of two colours: the key table's, else the memo's.
template <int N>
auto ExactMembership(const TFuzzyKeyTable* table, double temp) {
    if constexpr (FuzzyKeyed(N)) {
        return [table](TRGBTriple a, TRGBTriple b) { return (*table)(FuzzyKey<N>(a, b)); };
    } else {
        TFuzzyMemo* memo = &TFuzzyMemo::Of<N>(temp);
        return [memo, temp](TRGBTriple a, TRGBTriple b) { return memo->Get<N>(FuzzyDistance<N>(a, b), temp); };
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
template <class Membership>
void RowN(const TRGBTripleDynamicArray& in, TRGBTripleDynamicArray& out, int y, int m, const Membership& membership,
          TFuzzyScratch& sc) {
    const int cols = in.Cols(), rows = in.Rows();
    const int side = 2 * m + 1, k = side * side, centre = k / 2;
    const int rowLo = std::max(y - m, 0), nr = std::min(y + m, rows - 1) - rowLo + 1;
    sc.RowOf.resize(side); // row of each row offset, from rowLo
    for (int e = 0; e < side; ++e) sc.RowOf[e] = std::clamp(y + e - m, 0, rows - 1) - rowLo;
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
    sc.Pos.resize(k);
    sc.Voter.resize(k - 1);
    sc.VoterIdx.resize(k - 1);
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
                    const double v = membership(a, in.Row(rowLo + eb)[c2]);
                    cache[ia * ring + ib] = v;
                    cache[ib * ring + ia] = v;
                }
            }
        }
    };
    if (cached)
        for (int c = 0; c <= std::min(m, cols - 1); ++c) enter(c);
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
                const int p = (std::clamp(x + ex - m, 0, cols - 1) - colLo) * nr + sc.RowOf[ey];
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
                for (int v = 0; v < nv; ++v) s += voter[v] == p ? 0.0 : membership(colour[p], colour[voter[v]]);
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

TFuzzyKeyTable::TFuzzyKeyTable(TDistanceNorm norm, double temp) : FTemp(temp) {
    DispatchNorm(norm, [&](auto n) {
        constexpr int N = decltype(n)::value;
        if constexpr (FuzzyKeyed(N)) FMembership = KeyMembership<N>;
    });
    if (!FMembership) throw std::invalid_argument("TFuzzyKeyTable: the norm has no key");
    const int count = FuzzyKeyCount(norm);
    if (norm == NormL1 || norm == NormLmax) {
        FValues.resize(static_cast<size_t>(count));
        for (int key = 0; key < count; ++key) FValues[static_cast<size_t>(key)] = FMembership(key, temp);
        return;
    }
    // Fresh zero pages: only the pages of the keys met are ever written.
    FBits.reset(static_cast<uint64_t*>(std::calloc(static_cast<size_t>(count), sizeof(uint64_t))));
    if (!FBits) throw std::bad_alloc();
}

double TFuzzyKeyTable::Fill(int key) const {
    const double v = FMembership(key, FTemp);
    uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    // Threads that meet a key at once store the same value.
    std::atomic_ref<uint64_t>(FBits[key]).store(b ^ kSign, std::memory_order_relaxed);
    return v;
}

void TFuzzyMemo::Prepare(int norm, double temp) {
    uint64_t t;
    std::memcpy(&t, &temp, sizeof t);
    if (norm == FNorm && t == FTemp && !FEntries.empty()) return;
    FEntries.assign(size_t{1} << kBits, TEntry{});
    FNorm = norm;
    FTemp = t;
}

void FuzzyVectorMedianRow(const TRGBTripleDynamicArray& in, TRGBTripleDynamicArray& out, int y, int m,
                          TDistanceNorm norm, double temp, const TFuzzyKeyTable* table, TFuzzyScratch& scratch) {
    DispatchNorm(norm, [&](auto n) {
        constexpr int N = decltype(n)::value;
        RowN(in, out, y, m, ExactMembership<N>(table, temp), scratch);
    });
}

void FuzzyVectorMedianRows(const TRGBTripleDynamicArray& in, TRGBTripleDynamicArray& out, int y0, int y1, int m,
                           TDistanceNorm norm, double temp, const TFuzzyKeyTable* table) {
    const int w = in.Cols();
    if (FuzzyFieldCovers(w, m, norm, temp)) {
        FuzzyFieldRows({.In = &in, .Out = &out, .Radius = m, .Norm = norm, .Temp = temp, .Table = table}, y0, y1);
        return;
    }
    TFuzzyScratch scratch;
    for (int y = y0; y < y1; ++y) {
        CheckRowStop();
        FuzzyVectorMedianRow(in, out, y, m, norm, temp, table, scratch);
    }
}

} // namespace sx
