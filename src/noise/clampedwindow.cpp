/*
 * Filters one image row by replacing each pixel with the window pixel whose summed distance to the
 * others is smallest, under one of several weighting rules. Row picks the norm at compile time,
 * FilterRow prepares the distances and Choose decides the winner. Window positions outside the
 * image are clamped to the edge, so several positions can stand for one pixel; slots identify the
 * real pixel behind each. The pair distances are kept from one x to the next in scratch vectors
 * owned by the object, so two threads must not run Row on the same object. in and out must be
 * different arrays, because later pixels still read the unfiltered input.
 */
#include "noise/clampedwindow.h"

#include <algorithm>

namespace sx {

namespace {

// Beyond this many pixel slots the table would not fit the caches (huge
// windows); the terms are then computed where they are summed.
constexpr int kMaxTableSlots = 1024;

template <int N>
inline double Term(TWindowRule rule, TRGBTriple a, TRGBTriple b) {
    // FastCentre sums DistNorm values, the other rules the values of Dist, so a Threshold compared
    // with these terms is on the scale of Dist.
    if (rule == TWindowRule::FastCentre) return DistNorm<N>(a, b);
    return static_cast<double>(Dist<N>(a, b));
}

// Chooses the winning window position of one pixel. term(k, i) is the
// distance of window positions k and i, slot[i] identifies the clamped pixel
// of position i, centre is the index of the centre offset. Returns the index
// of the winning position.
template <typename TermFn>
inline int Choose(const TWindowFilter& f, int n, const int* slot, int centre, TermFn&& term) {
    // Comparing slots instead of positions makes clamped copies count as the centre too: at x = 0
    // with radius 1, the offsets -1 and 0 both mean column 0.
    const int cs = slot[centre];
    switch (f.Rule) {
    case TWindowRule::Median:
    case TWindowRule::Thresholded:
    case TWindowRule::CentreWeight: {
        const bool weight = f.Rule == TWindowRule::CentreWeight;
        double best = 0;
        int win = 0;
        for (int k = 0; k < n; ++k) {
            double s = 0;
            for (int i = 0; i < n; ++i) s += term(k, i);
            if (weight && slot[k] == cs) s *= f.Beta;
            // The strict comparison keeps the first position in row order when sums are equal; k
            // == 0 seeds the minimum, so no start value is needed.
            if (k == 0 || s < best) {
                best = s;
                win = k;
            }
        }
        return win;
    }
    case TWindowRule::MemberWeight: {
        double best = 0;
        int win = 0;
        for (int k = 0; k < n; ++k) {
            double s = 0;
            // Here Beta scales each distance towards the centre pixel, whereas CentreWeight scales
            // the whole sum of a candidate that is the centre.
            for (int i = 0; i < n; ++i) s += slot[i] == cs ? term(k, i) * f.Beta : term(k, i);
            if (k == 0 || s < best) {
                best = s;
                win = k;
            }
        }
        return win;
    }
    case TWindowRule::Fast:
    case TWindowRule::FastCentre: {
        const bool fast = f.Rule == TWindowRule::Fast;
        double best = 1E26;
        int win = centre; // nothing below the start value: the centre stays
        for (int k = 0; k < n; ++k) {
            double s = 0;
            const int sk = slot[k];
            for (int i = 0; i < n; ++i) {
                if (i == centre || slot[i] == sk) continue;
                // Each counted term also lowers the sum by Threshold. With radius 1 inside the
                // image the centre counts 8 terms and any other candidate 7, so at Threshold 10
                // the centre gains 80 against 70 and wins unless another sum is smaller by more
                // than 10.
                s = fast ? (s - f.Threshold) + term(k, i) : s + term(k, i);
            }
            if (!fast && sk == cs) s *= f.Beta;
            if (s < best) {
                best = s;
                win = k;
            }
        }
        return win;
    }
    }
    return centre;
}

template <int N>
void FilterRow(const TWindowFilter& f, const TRGBTripleDynamicArray& in, TRGBTripleDynamicArray& out, int y,
               std::vector<double>& pairs, std::vector<int>& colAt, std::vector<int>& slots, std::vector<int>& cols,
               std::vector<int>& rows) {
    const int w = in.Cols(), h = in.Rows(), r = f.Radius, m = 2 * r + 1, n = m * m;
    // A small image has fewer distinct pixels than window positions: radius 2 on an image 3 wide
    // and 100 high has 25 positions but 3 x 5 = 15 slots.
    const int mc = std::min(m, w), mr = std::min(m, h);
    const int ns = mc * mr;
    const int rowMin = std::max(0, y - r), rowMax = std::min(h - 1, y + r), nr = rowMax - rowMin + 1;
    const int centre = r * m + r;
    const TWindowRule rule = f.Rule;
    rows.resize(static_cast<size_t>(m));
    cols.resize(static_cast<size_t>(m));
    slots.resize(static_cast<size_t>(n));
    // For each window row, its index in rowPtr after clamping. At y = 0 with radius 1 the three
    // entries are 0, 0, 1.
    for (int e = 0; e < m; ++e) rows[static_cast<size_t>(e)] = std::clamp(y + e - r, 0, h - 1) - rowMin;
    std::vector<const TRGBTriple*> rowPtr(static_cast<size_t>(nr));
    for (int a = 0; a < nr; ++a) rowPtr[static_cast<size_t>(a)] = in.Row(rowMin + a);
    TRGBTriple* dst = out.Row(y);
    const TRGBTriple* self = in.Row(y);

    const bool table = ns <= kMaxTableSlots;
    if (table) {
        pairs.resize(static_cast<size_t>(ns) * static_cast<size_t>(ns));
        // The stored pairs belong to another row's window, so every column is marked absent; -1
        // matches no column.
        colAt.assign(static_cast<size_t>(mc), -1);
    }
    double* P = pairs.data();
    for (int x = 0; x < w; ++x) {
        const int cmin = std::max(0, x - r), cmax = std::min(w - 1, x + r);
        for (int e = 0; e < m; ++e) cols[static_cast<size_t>(e)] = std::clamp(x + e - r, 0, w - 1);
        if (table) {
            // The columns that came into the window: their pairs with the
            // columns already there and among themselves.
            for (int c = cmin; c <= cmax; ++c) {
                // Columns share table places modulo mc. A window never spans more than mc columns,
                // so two of its columns cannot collide: with mc = 3, column 3 takes the place of
                // column 0, which has just left.
                const int cs = c % mc;
                if (colAt[static_cast<size_t>(cs)] == c) continue;
                for (int c2 = cmin; c2 <= cmax; ++c2) {
                    const int c2s = c2 % mc;
                    // A column not loaded yet is passed over here; the pair is computed when that
                    // column gets its own turn, so no value is read before it is written.
                    if (c2 == c || colAt[static_cast<size_t>(c2s)] != c2) continue;
                    for (int a = 0; a < nr; ++a) {
                        const TRGBTriple p = rowPtr[static_cast<size_t>(a)][c];
                        const int s = a * mc + cs;
                        for (int b = 0; b < nr; ++b) {
                            const int t = b * mc + c2s;
                            const double v = Term<N>(rule, p, rowPtr[static_cast<size_t>(b)][c2]);
                            P[s * ns + t] = v;
                            P[t * ns + s] = v;
                        }
                    }
                }
                for (int a = 0; a < nr; ++a) {
                    const TRGBTriple p = rowPtr[static_cast<size_t>(a)][c];
                    const int s = a * mc + cs;
                    // Starting at a includes each pixel's distance to itself, which the sums of
                    // the median rules read.
                    for (int b = a; b < nr; ++b) {
                        const int t = b * mc + cs;
                        const double v = Term<N>(rule, p, rowPtr[static_cast<size_t>(b)][c]);
                        P[s * ns + t] = v;
                        P[t * ns + s] = v;
                    }
                }
                colAt[static_cast<size_t>(cs)] = c;
            }
        }
        // Uses the same numbering as s and t above, so a slot is directly a row or column of the
        // table.
        for (int ey = 0; ey < m; ++ey)
            for (int ex = 0; ex < m; ++ex)
                slots[static_cast<size_t>(ey * m + ex)] =
                    rows[static_cast<size_t>(ey)] * mc + cols[static_cast<size_t>(ex)] % mc;
        const int* sl = slots.data();
        int win;
        if (table) {
            win = Choose(f, n, sl, centre, [P, sl, ns](int k, int i) { return P[sl[k] * ns + sl[i]]; });
        } else {
            const int* rw = rows.data();
            const int* cl = cols.data();
            auto px = [&](int k) { return rowPtr[static_cast<size_t>(rw[k / m])][cl[k % m]]; };
            win = Choose(f, n, sl, centre, [&](int k, int i) { return Term<N>(rule, px(k), px(i)); });
        }
        // win is a window position in row order, so the quotient by m gives its row and the
        // remainder its column.
        const TRGBTriple best =
            rowPtr[static_cast<size_t>(rows[static_cast<size_t>(win / m)])][cols[static_cast<size_t>(win % m)]];
        if (rule == TWindowRule::Thresholded) {
            // A pixel is replaced only when the winner lies farther away than Threshold; at
            // exactly Threshold it stays.
            const double d = table ? P[sl[centre] * ns + sl[win]] : Term<N>(rule, self[x], best);
            dst[x] = d > f.Threshold ? best : self[x];
        } else {
            dst[x] = best;
        }
    }
}

} // namespace

void TClampedWindow::Row(const TWindowFilter& f, const TRGBTripleDynamicArray& in, TRGBTripleDynamicArray& out,
                         int y) {
    DispatchNorm(f.Norm, [&](auto nc) {
        FilterRow<decltype(nc)::value>(f, in, out, y, FPairs, FColAt, FSlots, FCols, FRows);
    });
}

} // namespace sx
