/*
 * Replaces each pixel with an unchanged pixel of its clamped window, chosen by comparing colour
 * directions. Both entry points instantiate one row template, which takes pair measures from a
 * sliding table or, for large windows, computes them as they are summed. A chooser receives the
 * measures through a callable and returns a window position, which is mapped back to a pixel. The
 * scratch buffers are set up again for every row, so one scratch may serve rows in any order but
 * not two at once.
 */
#include "noise/vector/vdf.h"

#include "noise/floaterror.h"

#include <algorithm>

namespace sx {

namespace {

enum class TMeasure { Angle, AngleL2, AngleMagnitude, Weight };

// Winner of one pixel for the directional filters: the first candidate with
// the strictly least sum over the whole window (no position left out).
template <bool Ddf, typename TermFn, typename Term2Fn>
inline int ChooseVdf(int n, TermFn&& term, Term2Fn&& term2) {
    double best = 0;
    int win = 0;
    for (int k = 0; k < n; ++k) {
        double a = 0.0, l = 0.0;
        for (int i = 0; i < n; ++i) {
            a += term(k, i);
            if constexpr (Ddf) l += term2(k, i);
        }
        // The product can overturn the angle order: sums 2 and 10 give 20, while 3 and 5 give 15
        // and win.
        if constexpr (Ddf) a = a * l;
        // The k == 0 test is needed because best starts at 0, which no sum of nonnegative terms
        // could beat.
        if (k == 0 || a < best) {
            best = a;
            win = k;
        }
    }
    return win;
}

// Winner of one pixel for the impulse filter: the first candidate with the
// strictly largest weight, its own pixel and the centre offset left out.
template <typename TermFn>
inline int ChooseImpulse(int n, const int* slot, int centre, TermFn&& term) {
    // Weights are exponentials, so even a sum of 0 with every term skipped beats this start.
    double best = -100.0;
    int win = centre;
    for (int k = 0; k < n; ++k) {
        const int sk = slot[k];
        double w = 0.0;
        for (int i = 0; i < n; ++i) {
            // Comparing slots also skips clamped copies of the candidate, whereas the centre is
            // skipped by position alone. In an unclamped 3 x 3 window the centre candidate sums 8
            // terms and each other candidate 7, which favours keeping the centre.
            if (i == centre || slot[i] == sk) continue;
            w += term(k, i);
        }
        // Checked before the comparison, so an infinite sum cannot become the winner.
        CheckFinite(w, "vector direction weight overflow");
        if (w > best) {
            best = w;
            win = k;
        }
    }
    return win;
}

// Angle and AngleL2 share this term; the L2 factor is measured separately. Beta matters for Weight
// alone.
template <TMeasure M>
inline double VdfTerm(TRGBTriple a, TRGBTriple b, double beta) {
    if constexpr (M == TMeasure::Angle || M == TMeasure::AngleL2) return VectorAngle(a, b);
    else if constexpr (M == TMeasure::AngleMagnitude) return VectorAngleMagnitude(a, b);
    else return VectorDirectionWeight(a, b, beta);
}

template <TMeasure M>
void FilterVdfRow(const TRGBTripleDynamicArray& in, TRGBTripleDynamicArray& out, int y, int r, double beta,
                  TVDFScratch& sc) {
    constexpr bool ddf = M == TMeasure::AngleL2;
    const int w = in.Cols(), h = in.Rows(), m = 2 * r + 1, n = m * m;
    // A window spans at most mc real columns, all consecutive, so column % mc gives each its own
    // slot.
    const int mc = std::min(m, w);
    const int rowMin = std::max(0, y - r), rowMax = std::min(h - 1, y + r), nr = rowMax - rowMin + 1;
    const int ns = mc * nr;
    const int centre = r * m + r;
    sc.Rows.resize(static_cast<size_t>(m));
    sc.Cols.resize(static_cast<size_t>(m));
    sc.Slots.resize(static_cast<size_t>(n));
    int* rows = sc.Rows.data();
    int* cols = sc.Cols.data();
    int* slots = sc.Slots.data();
    for (int e = 0; e < m; ++e) rows[e] = std::clamp(y + e - r, 0, h - 1) - rowMin;
    // Decided per row, as clamping shrinks the band. With the default limit and a wide image,
    // radius 16 has 33 * 33 = 1089 slots and computes directly, but row 0 has 33 * 17 = 561 and
    // uses the table.
    const bool table = ns <= sc.TableSlots;
    sc.RowPtr.resize(static_cast<size_t>(nr));
    const TRGBTriple** rp = sc.RowPtr.data();
    for (int a = 0; a < nr; ++a) rp[a] = in.Row(rowMin + a);
    if (table) {
        sc.Pairs.resize(static_cast<size_t>(ns) * static_cast<size_t>(ns));
        if (ddf) sc.Pairs2.resize(static_cast<size_t>(ns) * static_cast<size_t>(ns));
        // The slots now stand for other image rows, so every column must be measured again.
        sc.ColAt.assign(static_cast<size_t>(mc), -1);
    }
    double* P = sc.Pairs.data();
    double* P2 = sc.Pairs2.data();
    int* colAt = sc.ColAt.data();
    // Stores both orders, so lookups need not sort the pair; this relies on the measures being
    // symmetric.
    auto put = [&](int s, int t, TRGBTriple p, TRGBTriple q) {
        const double v = VdfTerm<M>(p, q, beta);
        P[s * ns + t] = v;
        P[t * ns + s] = v;
        if constexpr (ddf) {
            const double d = DistL2(p, q);
            P2[s * ns + t] = d;
            P2[t * ns + s] = d;
        }
    };
    TRGBTriple* dst = out.Row(y);
    for (int x = 0; x < w; ++x) {
        const int cmin = std::max(0, x - r), cmax = std::min(w - 1, x + r);
        for (int e = 0; e < m; ++e) cols[e] = std::clamp(x + e - r, 0, w - 1);
        if (table) {
            // The columns that came into the window: their pairs with the
            // columns already there and among themselves.
            for (int c = cmin; c <= cmax; ++c) {
                const int cs = c % mc;
                // For radius 1, x = 0 loads columns 0 and 1, and each later step loads one until
                // the right edge. Column 3 then takes the slot of column 0, which has left the
                // window.
                if (colAt[cs] == c) continue;
                for (int c2 = cmin; c2 <= cmax; ++c2) {
                    const int c2s = c2 % mc;
                    // A column whose tag does not match is not loaded yet; its pairs with c are
                    // filled when its own turn comes.
                    if (c2 == c || colAt[c2s] != c2) continue;
                    for (int a = 0; a < nr; ++a)
                        for (int b = 0; b < nr; ++b) put(a * mc + cs, b * mc + c2s, rp[a][c], rp[b][c2]);
                }
                for (int a = 0; a < nr; ++a)
                    for (int b = a; b < nr; ++b) put(a * mc + cs, b * mc + cs, rp[a][c], rp[b][c]);
                // Tagged only after its pairs are stored, so that the next entering column pairs
                // with it.
                colAt[cs] = c;
            }
        }
        for (int ey = 0; ey < m; ++ey)
            for (int ex = 0; ex < m; ++ex) slots[ey * m + ex] = rows[ey] * mc + cols[ex] % mc;
        // Uses the same row-major position numbering as slots, so it also resolves the winner's
        // index.
        auto px = [&](int k) { return rp[rows[k / m]][cols[k % m]]; };
        int win;
        if constexpr (M == TMeasure::Weight) {
            if (table)
                win = ChooseImpulse(n, slots, centre, [&](int k, int i) { return P[slots[k] * ns + slots[i]]; });
            else
                win = ChooseImpulse(n, slots, centre, [&](int k, int i) { return VdfTerm<M>(px(k), px(i), beta); });
        } else {
            if (table)
                win = ChooseVdf<ddf>(n, [&](int k, int i) { return P[slots[k] * ns + slots[i]]; },
                                     [&](int k, int i) { return P2[slots[k] * ns + slots[i]]; });
            else
                win = ChooseVdf<ddf>(n, [&](int k, int i) { return VdfTerm<M>(px(k), px(i), beta); },
                                     [&](int k, int i) { return DistL2(px(k), px(i)); });
        }
        dst[x] = px(win);
    }
}

} // namespace

void VDFRow(const TRGBTripleDynamicArray& in, TRGBTripleDynamicArray& out, int y, int m, TVDFType type,
            TVDFScratch& scratch) {
    // Here m is the radius, not the window side that m means in FilterVdfRow. These measures
    // ignore beta, hence the 0.
    switch (type) {
    case BVDF: FilterVdfRow<TMeasure::Angle>(in, out, y, m, 0, scratch); break;
    case DDF: FilterVdfRow<TMeasure::AngleL2>(in, out, y, m, 0, scratch); break;
    default: FilterVdfRow<TMeasure::AngleMagnitude>(in, out, y, m, 0, scratch); break;
    }
}

void VectorDirectionImpulseRow(const TRGBTripleDynamicArray& in, TRGBTripleDynamicArray& out, int y, int m,
                               double beta, TVDFScratch& scratch) {
    FilterVdfRow<TMeasure::Weight>(in, out, y, m, beta, scratch);
}

} // namespace sx
