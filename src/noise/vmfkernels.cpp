#include "noise/vmfkernels.h"

#include "noise/distances.h"
#include "platform/exceptions.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace sx {
namespace {

// ---- Field rows: out[i] = distance(a[i], b[i]) --------------------------

int L1(uint32_t a, uint32_t b) {
    int s = 0;
    for (int sh = 0; sh < 24; sh += 8) s += std::abs(int(a >> sh & 0xFF) - int(b >> sh & 0xFF));
    return s;
}

int Lmax(uint32_t a, uint32_t b) {
    int m = 0;
    for (int sh = 0; sh < 24; sh += 8) m = std::max(m, std::abs(int(a >> sh & 0xFF) - int(b >> sh & 0xFF)));
    return m;
}

int SquaredL2(uint32_t a, uint32_t b) {
    int s = 0;
    for (int sh = 0; sh < 24; sh += 8) {
        const int d = int(a >> sh & 0xFF) - int(b >> sh & 0xFF);
        s += d * d;
    }
    return s;
}

#if defined(__SSE2__)
// Four L1 distances of 4-byte pixels by the packed sum of absolute
// differences: pixels 0 and 2 in one pass, 1 and 3 in the other.
inline __m128i L1x4(const uint32_t* a, const uint32_t* b) {
    const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
    const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
    const __m128i even = _mm_set_epi32(0, -1, 0, -1);
    const __m128i s02 = _mm_sad_epu8(_mm_and_si128(va, even), _mm_and_si128(vb, even));
    const __m128i s13 = _mm_sad_epu8(_mm_srli_epi64(va, 32), _mm_srli_epi64(vb, 32));
    return _mm_or_si128(s02, _mm_slli_epi64(s13, 32));
}

// Four squared L2 distances as 32-bit integers.
inline __m128i SquaredL2x4(const uint32_t* a, const uint32_t* b) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
    const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
    const __m128i dlo = _mm_sub_epi16(_mm_unpacklo_epi8(va, zero), _mm_unpacklo_epi8(vb, zero));
    const __m128i dhi = _mm_sub_epi16(_mm_unpackhi_epi8(va, zero), _mm_unpackhi_epi8(vb, zero));
    __m128i qlo = _mm_madd_epi16(dlo, dlo); // b^2+g^2, r^2 of pixels 0, 1
    __m128i qhi = _mm_madd_epi16(dhi, dhi); // the same of pixels 2, 3
    qlo = _mm_add_epi32(qlo, _mm_shuffle_epi32(qlo, _MM_SHUFFLE(2, 3, 0, 1)));
    qhi = _mm_add_epi32(qhi, _mm_shuffle_epi32(qhi, _MM_SHUFFLE(2, 3, 0, 1)));
    return _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(qlo), _mm_castsi128_ps(qhi), _MM_SHUFFLE(2, 0, 2, 0)));
}
#endif

template <class T> void FieldL1(const uint32_t* a, const uint32_t* b, T* out, int n) {
    int i = 0;
#if defined(__SSE2__)
    if constexpr (sizeof(T) == 2) {
        for (; i + 8 <= n; i += 8) {
            const __m128i v = _mm_packs_epi32(L1x4(a + i, b + i), L1x4(a + i + 4, b + i + 4));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), v);
        }
    } else {
        for (; i + 4 <= n; i += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), L1x4(a + i, b + i));
    }
#endif
    for (; i < n; ++i) out[i] = static_cast<T>(L1(a[i], b[i]));
}

template <class T> void FieldLmax(const uint32_t* a, const uint32_t* b, T* out, int n) {
    for (int i = 0; i < n; ++i) out[i] = static_cast<T>(Lmax(a[i], b[i]));
}

// Single(DistL2): the Single square root of the integer sum is the same value,
// as a Single root of a Double root rounds the same way.
void FieldL2Single(const uint32_t* a, const uint32_t* b, float* out, int n) {
    int i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= n; i += 4) _mm_storeu_ps(out + i, _mm_sqrt_ps(_mm_cvtepi32_ps(SquaredL2x4(a + i, b + i))));
#endif
    for (; i < n; ++i) out[i] = std::sqrt(static_cast<float>(SquaredL2(a[i], b[i])));
}

// DistL2 is the correctly rounded root except at a few listed sums, which
// are patched after the packed roots.
void FieldL2Double(const uint32_t* a, const uint32_t* b, double* out, int n) {
    int i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= n; i += 4) {
        const __m128i q = SquaredL2x4(a + i, b + i);
        _mm_storeu_pd(out + i, _mm_sqrt_pd(_mm_cvtepi32_pd(q)));
        _mm_storeu_pd(out + i + 2, _mm_sqrt_pd(_mm_cvtepi32_pd(_mm_srli_si128(q, 8))));
        alignas(16) int32_t sq[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(sq), q);
        for (int j = 0; j < 4; ++j)
            if (distdetail::L2NeedsExtendedRoot(sq[j])) out[i + j] = L2FromSquared(sq[j]);
    }
#endif
    for (; i < n; ++i) out[i] = L2FromSquared(SquaredL2(a[i], b[i]));
}

template <class T> struct FieldFn {
    void (*Fn)(const uint32_t*, const uint32_t*, T*, int) = nullptr;
    TPairDistance Dist = nullptr;
    void operator()(const uint32_t* a, const uint32_t* b, T* out, int n) const {
        if (Fn) {
            Fn(a, b, out, n);
            return;
        }
        for (int i = 0; i < n; ++i) out[i] = static_cast<T>(Dist(UnpackPixel(a[i]), UnpackPixel(b[i])));
    }
};

// Lane index type of the same width as the sums, so that the compare-and-pick
// step vectorises.
template <class T> struct LaneIndex;
template <> struct LaneIndex<int16_t> { using type = int16_t; };
template <> struct LaneIndex<int32_t> { using type = int32_t; };
template <> struct LaneIndex<float> { using type = int32_t; };
template <> struct LaneIndex<double> { using type = int64_t; };

// ---- The window geometry ---------------------------------------------------

struct Offset {
    int dx, dy;
};

// One term of a candidate's sum: a field plane, read at the row and column
// offsets (relative to the output pixel) of the pixel that owns the pair.
struct Term {
    int plane, row, col;
};

struct Geometry {
    int M = 0;
    std::vector<Offset> planes; // field offsets: the half with dy > 0, or dy = 0 and dx > 0; then the diagonal
    bool diagonal = false;      // whether a pixel's distance to itself is summed
    std::vector<Offset> cands;  // candidates in scan order
    std::vector<Term> terms;    // per candidate, its window terms in summing order
    int termsPerCand = 0;
    int startIndex = 0;         // the winner before any candidate (Fast3x3: the centre)

    int PlaneOf(int dx, int dy) const {
        // The half is enumerated row by row, dx -2M..2M; row 0 only dx > 0.
        const int w = 4 * M + 1;
        return dy == 0 ? dx - 1 : 2 * M + (dy - 1) * w + (dx + 2 * M);
    }
};

Geometry MakeGeometry(int M, bool columnOrder, bool diagonal) {
    Geometry g;
    g.M = M;
    g.diagonal = diagonal;
    for (int dx = 1; dx <= 2 * M; ++dx) g.planes.push_back({dx, 0});
    for (int dy = 1; dy <= 2 * M; ++dy)
        for (int dx = -2 * M; dx <= 2 * M; ++dx) g.planes.push_back({dx, dy});
    const int diagPlane = static_cast<int>(g.planes.size());
    if (diagonal) g.planes.push_back({0, 0});

    for (int a = -M; a <= M; ++a)
        for (int b = -M; b <= M; ++b) g.cands.push_back(columnOrder ? Offset{a, b} : Offset{b, a});
    for (size_t i = 0; i < g.cands.size(); ++i)
        if (g.cands[i].dx == 0 && g.cands[i].dy == 0) g.startIndex = static_cast<int>(i);

    for (const Offset& k : g.cands) {
        for (const Offset& w : g.cands) {
            const int dx = w.dx - k.dx, dy = w.dy - k.dy;
            if (dx == 0 && dy == 0) {
                if (diagonal) g.terms.push_back({diagPlane, k.dy, k.dx});
            } else if (dy > 0 || (dy == 0 && dx > 0)) {
                g.terms.push_back({g.PlaneOf(dx, dy), k.dy, k.dx});
            } else {
                g.terms.push_back({g.PlaneOf(-dx, -dy), w.dy, w.dx});
            }
        }
    }
    g.termsPerCand = static_cast<int>(g.terms.size() / g.cands.size());
    return g;
}

// ---- The kernel --------------------------------------------------------------

constexpr size_t kRingBudget = 1u << 20; // bytes of field rows per call

template <class T> class Runner {
public:
    static constexpr int B = 64 / sizeof(T); // output pixels per block
    using Idx = typename LaneIndex<T>::type;

    Runner(const TVmfKernel& k, const Geometry& g, FieldFn<T> field, T init, bool initFirst)
        : K(k), G(g), Field(field), Init(init), InitFirst(initFirst) {}

    void Run(const TPaddedImage& in, TPaddedImage& out, int y0, int y1) {
        const int W = in.Width();
        if (W <= 0 || y0 >= y1) return;
        const int M = G.M, S = 2 * M + 1;
        const size_t perColumn = std::max<size_t>(1, static_cast<size_t>(S) * G.planes.size() * sizeof(T));
        int tw = static_cast<int>(kRingBudget / perColumn) - 2 * M;
        tw = std::max(B, tw / B * B);
        tw = std::min(tw, (W + B - 1) / B * B);
        PlaneW = tw + 2 * M;
        SlotSize = static_cast<ptrdiff_t>(PlaneW) * static_cast<ptrdiff_t>(G.planes.size());
        // Scratch is kept per thread between calls; stale values are earlier
        // distances, which only ever reach lanes past the row's end.
        static thread_local std::vector<T> ring;
        static thread_local std::vector<const T*> ptrs;
        if (ring.size() < static_cast<size_t>(SlotSize) * S) ring.resize(static_cast<size_t>(SlotSize) * S, T(0));
        ptrs.resize(G.terms.size());
        Ring = ring.data();
        Ptrs = ptrs.data();
        for (int tx0 = 0; tx0 < W; tx0 += tw) Tile(in, out, tx0, std::min(W, tx0 + tw), y0, y1);
    }

private:
    T* Plane(int r, int p) {
        const int S = 2 * G.M + 1;
        return Ring + static_cast<ptrdiff_t>((r + G.M) % S) * SlotSize + static_cast<ptrdiff_t>(p) * PlaneW;
    }

    // Field values of q-row r for the tile; only pairs that some window of
    // rows up to yLast holds are computed, so reads stay inside the border.
    void FillRow(const TPaddedImage& in, int r, int tx0, int tx1, int yLast) {
        const int M = G.M;
        for (size_t p = 0; p < G.planes.size(); ++p) {
            const Offset d = G.planes[p];
            if (r + d.dy > yLast + M) continue;
            const int xs = tx0 - M + std::max(0, -d.dx);
            const int xe = tx1 + M - std::max(0, d.dx);
            Field(in.Row(r) + xs, in.Row(r + d.dy) + xs + d.dx, Plane(r, static_cast<int>(p)) + (xs - (tx0 - M)),
                  xe - xs);
        }
    }

    void Tile(const TPaddedImage& in, TPaddedImage& out, int tx0, int tx1, int y0, int y1) {
        const int M = G.M;
        const int nc = static_cast<int>(G.cands.size());
        const int nt = G.termsPerCand;
        for (int r = y0 - M; r < y0 + M; ++r) FillRow(in, r, tx0, tx1, y1 - 1);
        for (int cy = y0; cy < y1; ++cy) {
            FillRow(in, cy + M, tx0, tx1, y1 - 1);
            for (size_t t = 0; t < G.terms.size(); ++t) {
                const Term& tm = G.terms[t];
                Ptrs[t] = Plane(cy + tm.row, tm.plane) + (tm.col + M);
            }
            const T* nd[8] = {};
            if (K.NoiseDetect) NoisePointers(cy, nd);
            const uint32_t* src = in.Row(cy);
            uint32_t* dst = out.Row(cy);
            for (int xb = 0; xb < tx1 - tx0; xb += B) {
                T best[B];
                Idx idx[B];
                for (int b = 0; b < B; ++b) {
                    best[b] = Init;
                    idx[b] = static_cast<Idx>(G.startIndex);
                }
                for (int c = 0; c < nc; ++c) {
                    T s[B] = {};
                    const T* const* tp = Ptrs + static_cast<ptrdiff_t>(c) * nt;
                    for (int t = 0; t < nt; ++t) {
                        const T* p = tp[t] + xb;
                        for (int b = 0; b < B; ++b) s[b] += p[b];
                    }
                    if (c == 0 && InitFirst) {
                        for (int b = 0; b < B; ++b) {
                            best[b] = s[b];
                            idx[b] = 0;
                        }
                        continue;
                    }
                    const Idx ci = static_cast<Idx>(c);
                    for (int b = 0; b < B; ++b) {
                        const bool lt = s[b] < best[b];
                        best[b] = lt ? s[b] : best[b];
                        idx[b] = lt ? ci : idx[b];
                    }
                }
                const int n = std::min(B, tx1 - tx0 - xb);
                for (int b = 0; b < n; ++b) {
                    const int x = tx0 + xb + b;
                    if (K.NoiseDetect && !IsNoisy(nd, xb + b)) {
                        dst[x] = src[x];
                        continue;
                    }
                    const Offset o = G.cands[static_cast<size_t>(idx[b])];
                    dst[x] = in.Row(cy + o.dy)[x + o.dx];
                }
            }
        }
    }

    // The L1 distances of the centre to its eight neighbours, as field reads.
    void NoisePointers(int cy, const T* nd[8]) {
        int i = 0;
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                if (dx == 0 && dy == 0) continue;
                if (dy > 0 || (dy == 0 && dx > 0))
                    nd[i++] = Plane(cy, G.PlaneOf(dx, dy)) + G.M;
                else
                    nd[i++] = Plane(cy + dy, G.PlaneOf(-dx, -dy)) + (G.M + dx);
            }
        }
    }

    bool IsNoisy(const T* const nd[8], int lane) const {
        int n = 0;
        for (int i = 0; i < 8; ++i) n += nd[i][lane] > K.Thr;
        return n > K.Kappa;
    }

    const TVmfKernel& K;
    const Geometry& G;
    FieldFn<T> Field;
    T Init;
    bool InitFirst;
    int PlaneW = 0;
    ptrdiff_t SlotSize = 0;
    T* Ring = nullptr;
    const T** Ptrs = nullptr;
};

template <class T>
void RunKernel(const TVmfKernel& k, const Geometry& g, FieldFn<T> field, T init, bool initFirst,
               const TPaddedImage& in, TPaddedImage& out, int y0, int y1) {
    Runner<T>(k, g, field, init, initFirst).Run(in, out, y0, y1);
}

template <class T> FieldFn<T> Fn(void (*f)(const uint32_t*, const uint32_t*, T*, int)) {
    FieldFn<T> r;
    r.Fn = f;
    return r;
}

} // namespace

TVmfKernel VmfWindowKernel(int norm, int radius) {
    TVmfKernel k;
    k.Radius = radius;
    k.Norm = norm;
    k.Dist = RawDistanceFunc(norm);
    return k;
}

TVmfKernel Vmf3x3Kernel(int norm) {
    TVmfKernel k = VmfWindowKernel(norm, 1);
    k.Fast3x3 = true;
    return k;
}

TVmfKernel VmfNdKernel(int kappa, int thr) {
    TVmfKernel k = Vmf3x3Kernel(NormL1);
    k.NoiseDetect = true;
    k.Kappa = kappa;
    k.Thr = thr;
    return k;
}

void VmfRows(const TVmfKernel& k, const TPaddedImage& in, TPaddedImage& out, int y0, int y1) {
    const int M = k.Radius;
    if (M < 0 || in.Pad() < M || out.Width() != in.Width() || out.Height() != in.Height())
        throw EInvalidOperation("VmfRows: working copies do not fit");
    if (k.Norm < 0 || k.Norm > 7 || (k.Norm >= 3 && !k.Dist))
        throw EInvalidOperation("VmfRows: no distance for this norm");
    if ((k.Fast3x3 || k.NoiseDetect) && M != 1) throw EInvalidOperation("VmfRows: the fast body is 3 x 3");
    y0 = std::max(y0, 0);
    y1 = std::min(y1, in.Height());
    if (y0 >= y1) return;

    const bool fast = k.Fast3x3 || k.NoiseDetect;
    const int n = (2 * M + 1) * (2 * M + 1);
    // The sum of a pixel's distance to itself: zero for every norm but the
    // coefficient distance of two black pixels, whose value the distance decides.
    const bool diagonal = !fast && k.Norm == 7 && k.Dist(TRGBTriple{0, 0, 0}, TRGBTriple{0, 0, 0}) != 0.0;
    const Geometry g = MakeGeometry(M, fast, diagonal);

    FieldFn<double> generic;
    generic.Dist = k.Dist;
    switch (k.NoiseDetect ? 0 : k.Norm) {
    case 0:
        // Integer sums are exact in any type wide enough for n * 765.
        if (n * 765 <= std::numeric_limits<int16_t>::max())
            RunKernel<int16_t>(k, g, Fn<int16_t>(FieldL1<int16_t>), fast ? INT16_MAX : 0, !fast, in, out, y0, y1);
        else
            RunKernel<int32_t>(k, g, Fn<int32_t>(FieldL1<int32_t>), fast ? INT32_MAX : 0, !fast, in, out, y0, y1);
        break;
    case 2:
        if (n * 255 <= std::numeric_limits<int16_t>::max())
            RunKernel<int16_t>(k, g, Fn<int16_t>(FieldLmax<int16_t>), fast ? INT16_MAX : 0, !fast, in, out, y0, y1);
        else
            RunKernel<int32_t>(k, g, Fn<int32_t>(FieldLmax<int32_t>), fast ? INT32_MAX : 0, !fast, in, out, y0, y1);
        break;
    case 1:
        if (fast)
            RunKernel<float>(k, g, Fn<float>(FieldL2Single), 3.4e38f, false, in, out, y0, y1);
        else
            RunKernel<double>(k, g, Fn<double>(FieldL2Double), 0.0, true, in, out, y0, y1);
        break;
    default:
        RunKernel<double>(k, g, generic, fast ? 1e99 : 0.0, !fast, in, out, y0, y1);
        break;
    }
}

} // namespace sx
