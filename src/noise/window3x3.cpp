#include "noise/window3x3.h"

#include "noise/distances.h"

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace sx {

#if defined(__SSE2__)

namespace {

typedef double V2 __attribute__((vector_size(16)));
typedef long long M2 __attribute__((vector_size(16)));

inline V2 Splat(double v) { return V2{v, v}; }
inline V2 Load(const double* p) { return _mm_load_pd(p); }
inline void StoreU(double* p, V2 v) { _mm_storeu_pd(p, v); }
inline V2 Blend(M2 take, V2 a, V2 b) {
    return reinterpret_cast<V2>((take & reinterpret_cast<M2>(a)) | (~take & reinterpret_cast<M2>(b)));
}

// The roots of all squared distances, exactly as DistL2 gives them.
const double* L2Roots() {
    static const std::vector<double> roots = [] {
        std::vector<double> r(distdetail::kMaxSquaredL2 + 1);
        for (int q = 0; q <= distdetail::kMaxSquaredL2; ++q) r[static_cast<size_t>(q)] = L2FromSquared(q);
        return r;
    }();
    return roots.data();
}

// A chunk of up to kChunk pixels reads kChunk + 2 columns.
constexpr int kChunk = 64;
constexpr int kPlane = kChunk + 16; // channel planes: the columns rounded up to 8, and 8 for the shifted loads
constexpr int kMargin = 2;          // term arrays start two places early: the shifted copies are stored there
constexpr int kStride = kChunk + 16;

// Window positions are (column e, row a), e and a in 0..2. Pixel i of the
// chunk (image column x) has its window in columns x - 1 .. x + 1 = chunk
// columns j = i .. i + 2. The pair terms are kept by pixel, so that pixel i
// finds all of them at index i:
//   0..2   the pairs (0,1), (0,2), (1,2) of rows in column 0 of the window
//   3..5   the same in column 1,  6..8 in column 2
//   9..17  column 0 row a with column 1 row b, at 9 + 3a + b
//   18..26 column 1 row a with column 2 row b
//   27..35 column 0 row a with column 2 row b
constexpr int kTerms = 36;

struct TWork {
    alignas(16) int16_t Ch[3][3][kPlane]; // [row][red, green, blue][chunk column]
    alignas(16) double D[kTerms][kStride];
    alignas(16) int32_t Tmp[8];
    const double* Roots = nullptr;
};

constexpr int PairOfRows(int a, int b) { return a + b - 1; } // (0,1) 0, (0,2) 1, (1,2) 2

constexpr int TermId(int ek, int ak, int em, int am) {
    if (ek == em) return 3 * ek + PairOfRows(ak < am ? ak : am, ak < am ? am : ak);
    if (ek > em) return TermId(em, am, ek, ak);
    if (ek == 0 && em == 1) return 9 + 3 * ak + am;
    if (ek == 1) return 18 + 3 * ak + am;
    return 27 + 3 * ak + am;
}

// Visit index v to window position: row order, or column order (test form).
constexpr int ColOf(bool test, int v) { return test ? v / 3 : v % 3; }
constexpr int RowOf(bool test, int v) { return test ? v % 3 : v / 3; }

inline __m128i AbsDiff16(__m128i a, __m128i b) {
    const __m128i d = _mm_sub_epi16(a, b);
    return _mm_max_epi16(d, _mm_sub_epi16(_mm_setzero_si128(), d));
}

// Terms of 8 column pairs (row ra at column j + t, row rb at column j + t +
// off, t = 0..7) into out[0..3], columns in pairs.
template <int N, bool Normalised>
inline void Terms8(TWork& w, int ra, int rb, int off, int j, V2* out) {
    __m128i av[3], bv[3];
    for (int c = 0; c < 3; ++c) {
        av[c] = _mm_load_si128(reinterpret_cast<const __m128i*>(&w.Ch[ra][c][j]));
        bv[c] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&w.Ch[rb][c][j + off]));
    }
    const __m128i zero = _mm_setzero_si128();
    __m128i lo, hi; // eight 32-bit values
    if constexpr (N == NormL1 || N == NormLmax) {
        const __m128i r = AbsDiff16(av[0], bv[0]), g = AbsDiff16(av[1], bv[1]), b = AbsDiff16(av[2], bv[2]);
        const __m128i v = N == NormL1 ? _mm_add_epi16(_mm_add_epi16(r, g), b) : _mm_max_epi16(_mm_max_epi16(r, g), b);
        lo = _mm_unpacklo_epi16(v, zero);
        hi = _mm_unpackhi_epi16(v, zero);
    } else {
        // Squares of differences up to 255 fit 16 bits unsigned.
        __m128i s[3];
        for (int c = 0; c < 3; ++c) {
            const __m128i d = _mm_sub_epi16(av[c], bv[c]);
            s[c] = _mm_mullo_epi16(d, d);
        }
        lo = _mm_add_epi32(_mm_add_epi32(_mm_unpacklo_epi16(s[0], zero), _mm_unpacklo_epi16(s[1], zero)),
                           _mm_unpacklo_epi16(s[2], zero));
        hi = _mm_add_epi32(_mm_add_epi32(_mm_unpackhi_epi16(s[0], zero), _mm_unpackhi_epi16(s[1], zero)),
                           _mm_unpackhi_epi16(s[2], zero));
    }
    if constexpr (N == NormL2) {
        _mm_store_si128(reinterpret_cast<__m128i*>(w.Tmp), lo);
        _mm_store_si128(reinterpret_cast<__m128i*>(w.Tmp + 4), hi);
        for (int t = 0; t < 4; ++t) out[t] = V2{w.Roots[w.Tmp[2 * t]], w.Roots[w.Tmp[2 * t + 1]]};
    } else {
        out[0] = _mm_cvtepi32_pd(lo);
        out[1] = _mm_cvtepi32_pd(_mm_shuffle_epi32(lo, 0xEE));
        out[2] = _mm_cvtepi32_pd(hi);
        out[3] = _mm_cvtepi32_pd(_mm_shuffle_epi32(hi, 0xEE));
    }
    if constexpr (Normalised) {
        const V2 scale = Splat(N == NormLmax ? 255.0 : 765.0);
        for (int t = 0; t < 4; ++t) out[t] = out[t] / scale;
    }
}

inline void Put(TWork& w, int id, int shift, int j, const V2* v) {
    for (int t = 0; t < 4; ++t) StoreU(&w.D[id][j + 2 * t - shift + kMargin], v[t]);
}

// The pair terms of chunk columns 0 .. ncols - 1 (image columns c0 ..).
template <int N, bool Normalised>
void FillTerms(TWork& w, const TRGBTriple* const* rows, int c0, int ncols) {
    for (int a = 0; a < 3; ++a) {
        const TRGBTriple* p = rows[a] + c0;
        for (int j = 0; j < ncols; ++j) {
            w.Ch[a][0][j] = p[j].rgbtRed;
            w.Ch[a][1][j] = p[j].rgbtGreen;
            w.Ch[a][2][j] = p[j].rgbtBlue;
        }
        for (int c = 0; c < 3; ++c) std::memset(&w.Ch[a][c][ncols], 0, sizeof(int16_t) * size_t(kPlane - ncols));
    }
    const int npad = (ncols + 7) & ~7;
    V2 v[4];
    for (int j = 0; j < npad; j += 8) {
        // Pairs within a column: by pixel in window columns 0, 1 and 2.
        for (int a = 0; a < 3; ++a)
            for (int b = a + 1; b < 3; ++b) {
                Terms8<N, Normalised>(w, a, b, 0, j, v);
                const int q = PairOfRows(a, b);
                Put(w, q, 0, j, v);
                Put(w, 3 + q, 1, j, v);
                Put(w, 6 + q, 2, j, v);
            }
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b) {
                // Neighbouring columns: window columns 0-1 and 1-2.
                Terms8<N, Normalised>(w, a, b, 1, j, v);
                Put(w, 9 + 3 * a + b, 0, j, v);
                Put(w, 18 + 3 * a + b, 1, j, v);
                // Columns two apart: window columns 0-2.
                Terms8<N, Normalised>(w, a, b, 2, j, v);
                Put(w, 27 + 3 * a + b, 0, j, v);
            }
    }
}

// The sums, the choice and the output of pixels 0 .. n - 1 of the chunk.
template <TWindowRule Rule, bool Test>
void ChooseChunk(const TWork& w, const TRGBTriple* const* rows, TRGBTriple* dst, int x, int n, double beta,
                 double thr) {
    constexpr int C = 4;
    for (int i = 0; i < n; i += 2) {
        const double* base = &w.D[0][i + kMargin];
        auto term = [base](int k, int m) {
            return Load(base + kStride * TermId(ColOf(Test, k), RowOf(Test, k), ColOf(Test, m), RowOf(Test, m)));
        };
        V2 s[9];
#pragma GCC unroll 9
        for (int k = 0; k < 9; ++k) {
            V2 acc = Splat(0.0);
#pragma GCC unroll 9
            for (int m = 0; m < 9; ++m) {
                if constexpr (Rule == TWindowRule::Fast && !Test) {
                    if (m != k && m != C) acc = (acc - Splat(thr)) + term(k, m);
                } else if constexpr (Rule == TWindowRule::FastCentre && !Test) {
                    if (m != k && m != C) acc += term(k, m);
                } else if constexpr (Rule == TWindowRule::MemberWeight && !Test) {
                    // The centre's own term is 0, but 0 * Beta need not be.
                    if (m == C) acc += (m == k ? Splat(0.0) : term(k, m)) * Splat(beta);
                    else if (m != k) acc += term(k, m);
                } else {
                    // A zero term leaves a sum that is not -0 unchanged.
                    if (m != k) acc += term(k, m);
                }
            }
            if constexpr (Test) {
                if (k == C) acc = acc - Splat(thr);
            } else if constexpr (Rule == TWindowRule::CentreWeight || Rule == TWindowRule::FastCentre) {
                if (k == C) acc = acc * Splat(beta);
            }
            s[k] = acc;
        }
        constexpr bool fromFirst = !Test && Rule != TWindowRule::Fast && Rule != TWindowRule::FastCentre;
        V2 best = fromFirst ? s[0] : Splat(Test ? 1E99 : 1E26);
        M2 win = fromFirst ? M2{0, 0} : M2{C, C};
#pragma GCC unroll 9
        for (int k = fromFirst ? 1 : 0; k < 9; ++k) {
            const M2 lt = s[k] < best;
            best = Blend(lt, s[k], best);
            win = (lt & M2{k, k}) | (~lt & win);
        }
        for (int l = 0; l < 2 && i + l < n; ++l) {
            const int k = static_cast<int>(win[l]);
            const int e = ColOf(Test, k), a = RowOf(Test, k);
            const TRGBTriple best = rows[a][x + i + l - 1 + e];
            if constexpr (Rule == TWindowRule::Thresholded && !Test) {
                const double d = k == C ? 0.0 : base[kStride * TermId(1, 1, e, a) + l];
                dst[x + i + l] = d > thr ? best : rows[1][x + i + l];
            } else {
                dst[x + i + l] = best;
            }
        }
    }
}

template <int N, bool Normalised>
void RunChunks(T3x3Form form, const TRGBTriple* const* rows, TRGBTriple* dst, int x0, int x1, double beta,
               double thr) {
    TWork w;
    if constexpr (N == NormL2) w.Roots = L2Roots();
    for (int x = x0; x <= x1; x += kChunk) {
        const int n = std::min(kChunk, x1 - x + 1);
        FillTerms<N, Normalised>(w, rows, x - 1, n + 2);
        auto run = [&](auto rule, auto test) {
            ChooseChunk<decltype(rule)::value, decltype(test)::value>(w, rows, dst, x, n, beta, thr);
        };
        using std::integral_constant;
        using B = std::bool_constant<false>;
        if (form.Test) {
            run(integral_constant<TWindowRule, TWindowRule::Median>{}, std::bool_constant<true>{});
            continue;
        }
        switch (form.Rule) {
        case TWindowRule::Median: run(integral_constant<TWindowRule, TWindowRule::Median>{}, B{}); break;
        case TWindowRule::CentreWeight: run(integral_constant<TWindowRule, TWindowRule::CentreWeight>{}, B{}); break;
        case TWindowRule::MemberWeight: run(integral_constant<TWindowRule, TWindowRule::MemberWeight>{}, B{}); break;
        case TWindowRule::Thresholded: run(integral_constant<TWindowRule, TWindowRule::Thresholded>{}, B{}); break;
        case TWindowRule::Fast: run(integral_constant<TWindowRule, TWindowRule::Fast>{}, B{}); break;
        case TWindowRule::FastCentre: run(integral_constant<TWindowRule, TWindowRule::FastCentre>{}, B{}); break;
        }
    }
}

} // namespace

bool Window3x3Covers(T3x3Form form, TDistanceNorm norm) {
    const bool normalised = form.Rule == TWindowRule::FastCentre && !form.Test;
    return norm == NormL1 || norm == NormL2 || norm == NormLmax || (norm == NormSquaredL2 && !normalised);
}

void Window3x3Row(T3x3Form form, TDistanceNorm norm, const TRGBTriple* const* rows, TRGBTriple* dst, int x0, int x1,
                  double beta, double thr) {
    const bool normalised = form.Rule == TWindowRule::FastCentre && !form.Test;
    switch (norm) {
    case NormL1:
        normalised ? RunChunks<NormL1, true>(form, rows, dst, x0, x1, beta, thr)
                   : RunChunks<NormL1, false>(form, rows, dst, x0, x1, beta, thr);
        break;
    case NormL2:
        normalised ? RunChunks<NormL2, true>(form, rows, dst, x0, x1, beta, thr)
                   : RunChunks<NormL2, false>(form, rows, dst, x0, x1, beta, thr);
        break;
    case NormLmax:
        normalised ? RunChunks<NormLmax, true>(form, rows, dst, x0, x1, beta, thr)
                   : RunChunks<NormLmax, false>(form, rows, dst, x0, x1, beta, thr);
        break;
    case NormSquaredL2: RunChunks<NormSquaredL2, false>(form, rows, dst, x0, x1, beta, thr); break;
    default: break;
    }
}

#else // no packed doubles: the general engine does everything

bool Window3x3Covers(T3x3Form, TDistanceNorm) { return false; }
void Window3x3Row(T3x3Form, TDistanceNorm, const TRGBTriple* const*, TRGBTriple*, int, int, double, double) {}

#endif

} // namespace sx
