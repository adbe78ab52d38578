#include "noise/vector/clampedwindow.h"

#include "noise/vector/vmfgeometry.h"
#include "noise/vector/windowbody.h"
#include "noise/vector/windowfield.h"
#include "noise/rowpool.h"
#include "platform/forksafe.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace sx {

namespace {

// Beyond this many pixel slots the table would not fit the caches (huge
// windows); the terms are then computed where they are summed.
constexpr int kMaxTableSlots = 1024;

// Canberra, chi-squared and squared chord from the tables of their extended
// channel terms (vmfgeometry.h): the distance's value, without its quotients.
template <int N>
inline double TableDist(TRGBTriple a, TRGBTriple b) {
    const long double* const t = vmfdetail::ChannelTermsOf<N>();
    long double s = t[a.rgbtRed << 8 | b.rgbtRed];
    s += t[a.rgbtGreen << 8 | b.rgbtGreen];
    s += t[a.rgbtBlue << 8 | b.rgbtBlue];
    return static_cast<double>(s);
}

template <int N>
inline double Term(TWindowRule rule, TRGBTriple a, TRGBTriple b) {
    if constexpr (N == NormCanberra || N == NormChiSquare || N == NormSquaredChord) {
        const double d = TableDist<N>(a, b);
        if (rule != TWindowRule::FastCentre) return d;
        // As DistNorm<N> scales Dist<N>.
        if constexpr (N == NormCanberra) return static_cast<double>(static_cast<long double>(d) / 3);
        else return distdetail::Div765(d);
    }
    if (rule == TWindowRule::FastCentre) {
        // The double quotient is the extended one for every value of these
        // (WvmfScale.DoubleQuotientEqualsTheNormalisedDistance), and costs
        // less than two extended divisions.
        if constexpr (N == NormL1 || N == NormL2) return static_cast<double>(Dist<N>(a, b)) / 765.0;
        else if constexpr (N == NormLmax) return static_cast<double>(Dist<N>(a, b)) / 255.0;
        else return DistNorm<N>(a, b);
    }
    return static_cast<double>(Dist<N>(a, b));
}

// Chooses the winning window position of one pixel. term(k, i) is the
// distance of window positions k and i, slot[i] identifies the clamped pixel
// of position i, centre is the index of the centre offset. Returns the index
// of the winning position.
template <typename TermFn>
inline int Choose(const TWindowFilter& f, int n, const int* slot, int centre, TermFn&& term) {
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
               TClampedWindow::TScratch& sc) {
    std::vector<double>& pairs = sc.Pairs;
    std::vector<int>& colAt = sc.ColAt;
    std::vector<int>& slots = sc.Slots;
    std::vector<int>& cols = sc.Cols;
    std::vector<int>& rows = sc.Rows;
    std::vector<const TRGBTriple*>& rowPtr = sc.RowPtrs;
    const int w = in.Cols(), h = in.Rows(), r = f.Radius, m = 2 * r + 1, n = m * m;
    const int mc = std::min(m, w), mr = std::min(m, h);
    const int ns = mc * mr;
    const int rowMin = std::max(0, y - r), rowMax = std::min(h - 1, y + r), nr = rowMax - rowMin + 1;
    const int centre = r * m + r;
    const TWindowRule rule = f.Rule;
    rows.resize(static_cast<size_t>(m));
    cols.resize(static_cast<size_t>(m));
    slots.resize(static_cast<size_t>(n));
    for (int e = 0; e < m; ++e) rows[static_cast<size_t>(e)] = std::clamp(y + e - r, 0, h - 1) - rowMin;
    rowPtr.resize(static_cast<size_t>(nr));
    for (int a = 0; a < nr; ++a) rowPtr[static_cast<size_t>(a)] = in.Row(rowMin + a);
    TRGBTriple* dst = out.Row(y);
    const TRGBTriple* self = in.Row(y);

    const bool table = ns <= kMaxTableSlots;
    if (table) {
        pairs.resize(static_cast<size_t>(ns) * static_cast<size_t>(ns));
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
                const int cs = c % mc;
                if (colAt[static_cast<size_t>(cs)] == c) continue;
                for (int c2 = cmin; c2 <= cmax; ++c2) {
                    const int c2s = c2 % mc;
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
        const TRGBTriple best =
            rowPtr[static_cast<size_t>(rows[static_cast<size_t>(win / m)])][cols[static_cast<size_t>(win % m)]];
        if (rule == TWindowRule::Thresholded) {
            const double d = table ? P[sl[centre] * ns + sl[win]] : Term<N>(rule, self[x], best);
            dst[x] = d > f.Threshold ? best : self[x];
        } else {
            dst[x] = best;
        }
    }
}

// ---- Windows of radius 1 and 2 that lie wholly inside the copy, for the
// norms the packed body does not cover.
//
// No clamping, so every window position is a pixel of its own. The pair
// table is indexed by slot = (image column mod m) * m + window row and held
// as pairs of doubles, so that the sums of all candidates advance together,
// one member at a time in the defined member order: each lane is one
// candidate's sum, formed term by term exactly as the definition adds them.

typedef double V2 __attribute__((vector_size(16)));
typedef long long M2 __attribute__((vector_size(16)));

inline V2 Splat(double v) { return V2{v, v}; }

template <int R>
struct TInteriorTable {
    static constexpr int M = 2 * R + 1, NS = M * M, NV = (NS + 1) / 2, Centre = R * M + R;
    V2 P[NS][NV]; // P[s][t]: term of the pixels in slots s and t (lane NS, if any, unused)
    TRGBTriple Px[NS];

    double& At(int s, int u) { return reinterpret_cast<double*>(P[s])[u]; }
    double At(int s, int u) const { return reinterpret_cast<const double*>(P[s])[u]; }
};

// Lane masks: Keep<R>()[s][v] is all ones in the lane of slot s only.
template <int R>
const M2 (&Keep())[TInteriorTable<R>::NS][TInteriorTable<R>::NV] {
    using T = TInteriorTable<R>;
    struct K {
        M2 k[T::NS][T::NV];
    };
    constinit static TMadeOnce<K> table;
    return table
        .Get([] {
            K t{};
            for (int s = 0; s < T::NS; ++s) t.k[s][s / 2][s % 2] = -1;
            return t;
        })
        .k;
}

// Column c (image column) comes into slot column c mod m: its pixels, and
// their terms with every slot.
template <int N, int R, bool Normalised>
inline void FillColumn(TInteriorTable<R>& t, const TRGBTriple* const* rows, int c) {
    using T = TInteriorTable<R>;
    const int cs = c % T::M, base = cs * T::M;
    for (int a = 0; a < T::M; ++a) t.Px[base + a] = rows[a][c];
    for (int a = 0; a < T::M; ++a) {
        const int s = base + a;
        const TRGBTriple p = t.Px[s];
        for (int u = 0; u < T::NS; ++u)
            t.At(s, u) = Term<N>(Normalised ? TWindowRule::FastCentre : TWindowRule::Median, p, t.Px[u]);
        // The rows of the other columns take their terms with this pixel.
        for (int oc = 1; oc < T::M; ++oc) {
            const int ob = (cs + oc < T::M ? cs + oc : cs + oc - T::M) * T::M;
            for (int a2 = 0; a2 < T::M; ++a2) t.At(ob + a2, s) = t.At(s, ob + a2);
        }
    }
}

// Chooses among the candidates of one window; ord[k] is the slot of the k-th
// position in row order. Returns the winner's slot.
template <TWindowRule Rule, int R>
inline int ChooseInterior(const TInteriorTable<R>& t, const int* ord, double beta, double thr) {
    using T = TInteriorTable<R>;
    constexpr int C = T::Centre;
    const int cs = ord[C];
    V2 s[T::NV] = {};
    for (int i = 0; i < T::NS; ++i) {
        const V2* row = t.P[ord[i]];
        if constexpr (Rule == TWindowRule::Fast) {
            if (i == C) continue;
            const M2* keep = Keep<R>()[ord[i]];
            const V2 th = Splat(thr);
            for (int v = 0; v < T::NV; ++v) {
                const V2 n = (s[v] - th) + row[v];
                s[v] = reinterpret_cast<V2>((reinterpret_cast<M2>(s[v]) & keep[v]) |
                                            (reinterpret_cast<M2>(n) & ~keep[v]));
            }
        } else if constexpr (Rule == TWindowRule::FastCentre) {
            // The candidate's own term is +0: adding it changes nothing.
            if (i == C) continue;
            for (int v = 0; v < T::NV; ++v) s[v] += row[v];
        } else if constexpr (Rule == TWindowRule::MemberWeight) {
            if (i == C) {
                const V2 b = Splat(beta);
                for (int v = 0; v < T::NV; ++v) s[v] += row[v] * b;
            } else {
                for (int v = 0; v < T::NV; ++v) s[v] += row[v];
            }
        } else {
            for (int v = 0; v < T::NV; ++v) s[v] += row[v];
        }
    }
    double sum[2 * T::NV];
    std::memcpy(sum, s, sizeof sum);
    if constexpr (Rule == TWindowRule::Fast || Rule == TWindowRule::FastCentre) {
        double best = 1E26;
        int win = cs;
        for (int k = 0; k < T::NS; ++k) {
            double v = sum[ord[k]];
            if (Rule == TWindowRule::FastCentre && k == C) v *= beta;
            if (v < best) {
                best = v;
                win = ord[k];
            }
        }
        return win;
    } else {
        double best = sum[ord[0]];
        int win = ord[0];
        for (int k = 1; k < T::NS; ++k) {
            double v = sum[ord[k]];
            if (Rule == TWindowRule::CentreWeight && k == C) v *= beta;
            if (v < best) {
                best = v;
                win = ord[k];
            }
        }
        return win;
    }
}

// Pixels x0..x1 of one row whose windows lie inside; rows[a] is window row a.
template <int N, int R, TWindowRule Rule>
void InteriorRow(const TRGBTriple* const* rows, TRGBTriple* dst, int x0, int x1, double beta, double thr) {
    using T = TInteriorTable<R>;
    constexpr bool normalised = Rule == TWindowRule::FastCentre;
    T t;
    std::memset(static_cast<void*>(&t), 0, sizeof t);
    for (int c = x0 - R; c < x0 + R; ++c) FillColumn<N, R, normalised>(t, rows, c);
    int ord[T::NS];
    int first = (x0 - R) % T::M; // slot column of the window's left column
    for (int x = x0; x <= x1; ++x) {
        FillColumn<N, R, normalised>(t, rows, x + R);
        for (int ex = 0; ex < T::M; ++ex) {
            int cs = first + ex;
            if (cs >= T::M) cs -= T::M;
            for (int ey = 0; ey < T::M; ++ey) ord[ey * T::M + ex] = cs * T::M + ey;
        }
        if (++first == T::M) first = 0;
        const int ws = ChooseInterior<Rule, R>(t, ord, beta, thr);
        if constexpr (Rule == TWindowRule::Thresholded) {
            const int cs = ord[T::Centre];
            dst[x] = t.At(cs, ws) > thr ? t.Px[ws] : t.Px[cs];
        } else {
            dst[x] = t.Px[ws];
        }
    }
}

// One pixel computed from its clamped window without a table (the columns
// beside an interior run).
template <int N>
TRGBTriple DirectPixel(const TWindowFilter& f, const TRGBTripleDynamicArray& in, int x, int y,
                       TClampedWindow::TScratch& sc) {
    const int w = in.Cols(), h = in.Rows(), r = f.Radius, m = 2 * r + 1, n = m * m;
    std::vector<int>& slot = sc.Slots;
    std::vector<TRGBTriple>& px = sc.Pixels;
    slot.resize(static_cast<size_t>(n));
    px.resize(static_cast<size_t>(n));
    for (int ey = 0; ey < m; ++ey)
        for (int ex = 0; ex < m; ++ex) {
            const int cy = std::clamp(y + ey - r, 0, h - 1), cx = std::clamp(x + ex - r, 0, w - 1);
            const size_t k = static_cast<size_t>(ey * m + ex);
            slot[k] = (cy - y + r) * m + (cx - x + r);
            px[k] = in(cx, cy);
        }
    const TWindowRule rule = f.Rule;
    const int centre = r * m + r;
    const TRGBTriple* p = px.data();
    // Clamping repeats pixels: the terms of the distinct ones, once each.
    std::vector<int>& first = sc.First;
    std::vector<double>& t = sc.Direct;
    first.assign(static_cast<size_t>(n), -1);
    t.resize(static_cast<size_t>(n) * static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) {
        const int s = slot[static_cast<size_t>(k)];
        if (first[static_cast<size_t>(s)] >= 0) continue;
        first[static_cast<size_t>(s)] = k;
        for (int s2 = 0; s2 < n; ++s2) {
            const int k2 = first[static_cast<size_t>(s2)];
            if (k2 < 0) continue;
            const double v = Term<N>(rule, p[k], p[k2]);
            t[static_cast<size_t>(s * n + s2)] = v;
            t[static_cast<size_t>(s2 * n + s)] = v;
        }
    }
    const int* sl = slot.data();
    const double* tt = t.data();
    const int win = Choose(f, n, sl, centre, [sl, tt, n](int k, int i) { return tt[sl[k] * n + sl[i]]; });
    if (rule == TWindowRule::Thresholded)
        return Term<N>(rule, p[centre], p[win]) > f.Threshold ? p[win] : p[centre];
    return p[win];
}

// The field body's exact step: of the candidates in `close` (bits in row
// order) of the window centred on column x of rows[0 .. 2R], which needs no
// clamping, the first least by the defined sums, formed as Choose forms them.
// A term depends on the two colours alone, so each close candidate's terms
// with the window's distinct colours are computed once.
template <int N>
int ResolveInterior(const TWindowFilter& f, const TRGBTriple* const* rows, int x, uint64_t close) {
    const int r = f.Radius, m = 2 * r + 1, n = m * m, centre = r * m + r;
    constexpr int kMaxN = 64, kHash = 128;
    TRGBTriple px[kMaxN], colour[kMaxN];
    int of[kMaxN]; // the distinct colour of each position
    int hash[kHash];
    // 3 x 3 windows: a search of at most nine colours costs less than
    // clearing the table.
    const bool small = n <= 9;
    if (!small) std::fill(hash, hash + kHash, -1);
    int distinct = 0;
    for (int ey = 0; ey < m; ++ey)
        for (int ex = 0; ex < m; ++ex) {
            const int k = ey * m + ex;
            const TRGBTriple p = rows[ey][x - r + ex];
            px[k] = p;
            if (small) {
                int u = 0;
                while (u < distinct && !(colour[u] == p)) ++u;
                if (u == distinct) colour[distinct++] = p;
                of[k] = u;
                continue;
            }
            const uint32_t key = static_cast<uint32_t>(p.rgbtBlue | p.rgbtGreen << 8 | p.rgbtRed << 16);
            uint32_t hh = (key * 2654435761u) >> 25;
            while (hash[hh] >= 0 && !(colour[hash[hh]] == p)) hh = (hh + 1) & (kHash - 1);
            if (hash[hh] < 0) {
                hash[hh] = distinct;
                colour[distinct++] = p;
            }
            of[k] = hash[hh];
        }
    const TWindowRule rule = f.Rule;
    // Two candidates of one colour add the same terms in the same order (each
    // has its own zero, at the other's position, where the other's colour
    // sits): equal sums, so the later loses the tie and needs no sum. Not so
    // where a candidate's sum is its own (the fast rule skips the candidate's
    // position; the centre's weighted sum).
    const bool ownSum = rule == TWindowRule::Fast;
    const bool centreOwn = rule == TWindowRule::CentreWeight || rule == TWindowRule::FastCentre;
    uint64_t summed = 0; // distinct colours summed
    double best = 0, term[kMaxN];
    int win = -1;
    for (uint64_t b = close; b; b &= b - 1) {
        const int k = __builtin_ctzll(b);
        if (!ownSum && !(centreOwn && k == centre)) {
            const uint64_t bit = uint64_t{1} << of[k];
            if (summed & bit) continue;
            summed |= bit;
        }
        for (int u = 0; u < distinct; ++u) term[u] = Term<N>(rule, px[k], colour[u]);
        double s = 0;
        if (rule == TWindowRule::MemberWeight) {
            for (int i = 0; i < n; ++i) s += i == centre ? term[of[i]] * f.Beta : term[of[i]];
        } else if (rule == TWindowRule::Fast) {
            for (int i = 0; i < n; ++i)
                if (i != centre && i != k) s = (s - f.Threshold) + term[of[i]];
        } else if (rule == TWindowRule::FastCentre) {
            for (int i = 0; i < n; ++i)
                if (i != centre && i != k) s += term[of[i]];
            if (k == centre) s *= f.Beta;
        } else {
            for (int i = 0; i < n; ++i) s += term[of[i]];
            if (rule == TWindowRule::CentreWeight && k == centre) s *= f.Beta;
        }
        if (win < 0 || s < best) {
            best = s;
            win = k;
        }
    }
    return win;
}

template <typename F>
void DispatchRule(TWindowRule rule, F&& f) {
    switch (rule) {
    case TWindowRule::Median: f(std::integral_constant<TWindowRule, TWindowRule::Median>{}); break;
    case TWindowRule::CentreWeight: f(std::integral_constant<TWindowRule, TWindowRule::CentreWeight>{}); break;
    case TWindowRule::MemberWeight: f(std::integral_constant<TWindowRule, TWindowRule::MemberWeight>{}); break;
    case TWindowRule::Thresholded: f(std::integral_constant<TWindowRule, TWindowRule::Thresholded>{}); break;
    case TWindowRule::Fast: f(std::integral_constant<TWindowRule, TWindowRule::Fast>{}); break;
    case TWindowRule::FastCentre: f(std::integral_constant<TWindowRule, TWindowRule::FastCentre>{}); break;
    }
}

} // namespace

void TClampedWindow::Row(const TWindowFilter& f, const TRGBTripleDynamicArray& in, TRGBTripleDynamicArray& out,
                         int y) {
    DispatchNorm(f.Norm, [&](auto nc) {
        constexpr int N = decltype(nc)::value;
        const int w = in.Cols(), h = in.Rows(), r = f.Radius;
        if ((r == 1 || r == 2) && y >= r && y + r < h && w > 2 * r) {
            const TRGBTriple* rows[5];
            for (int a = 0; a <= 2 * r; ++a) rows[a] = in.Row(y - r + a);
            TRGBTriple* dst = out.Row(y);
            if (WindowBodyCovers(f.Rule, r, N)) {
                WindowBodyRow(f.Rule, r, N, rows, dst, r, w - 1 - r, f.Beta, f.Threshold);
            } else {
                // The table rows exist only for what the body leaves: each is a
                // large copy to compile, and the covered ones would never run.
                DispatchRule(f.Rule, [&](auto rc) {
                    constexpr TWindowRule rule = decltype(rc)::value;
                    if constexpr (!WindowBodyCoversNorm(rule, N)) {
                        if (r == 1) InteriorRow<N, 1, rule>(rows, dst, 1, w - 2, f.Beta, f.Threshold);
                        else InteriorRow<N, 2, rule>(rows, dst, 2, w - 3, f.Beta, f.Threshold);
                    }
                });
            }
            for (int x = 0; x < r; ++x) dst[x] = DirectPixel<N>(f, in, x, y, FScratch);
            for (int x = w - r; x < w; ++x) dst[x] = DirectPixel<N>(f, in, x, y, FScratch);
            return;
        }
        FilterRow<N>(f, in, out, y, FScratch);
    });
}

void TClampedWindow::Rows(const TWindowFilter& f, const TRGBTripleDynamicArray& in, TRGBTripleDynamicArray& out,
                          int y0, int y1) {
    const int w = in.Cols(), h = in.Rows(), r = f.Radius;
    if (!WindowFieldCovers(f) || w <= 2 * r) {
        for (int y = y0; y < y1; ++y) {
            CheckRowStop();
            Row(f, in, out, y);
        }
        return;
    }
    DispatchNorm(f.Norm, [&](auto nc) {
        constexpr int N = decltype(nc)::value;
        TFieldHooks hooks;
        hooks.Resolve = ResolveInterior<N>;
        hooks.Dist = RawDistanceFunc(N);
        // The rows whose windows need no clamping, but for their first and
        // last R columns; then those columns and the other rows.
        WindowFieldRows(f, in, out, std::max(y0, r), std::min(y1, h - r), hooks);
        for (int y = y0; y < y1; ++y) {
            if (y < r || y >= h - r) {
                CheckRowStop();
                FilterRow<N>(f, in, out, y, FScratch);
                continue;
            }
            TRGBTriple* dst = out.Row(y);
            for (int x = 0; x < r; ++x) dst[x] = DirectPixel<N>(f, in, x, y, FScratch);
            for (int x = w - r; x < w; ++x) dst[x] = DirectPixel<N>(f, in, x, y, FScratch);
        }
    });
}

} // namespace sx
