#include "noise/vector/amf.h"

#include "noise/floaterror.h"
#include "noise/rowpool.h"
#include "platform/workblocks.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace sx {

namespace {

uint8_t BlendByte(double s) {
    CheckFinite(s, "blended channel");
    const double v = std::nearbyint(s); // halves to even
    if (std::fabs(v) >= 9.0e18) throw EFloatError("Invalid floating point result: blended channel out of range");
    return static_cast<uint8_t>(static_cast<int64_t>(v) & 0xFF);
}

} // namespace

namespace {

// Round(s / N) for the sums s of a window of N pixels (N odd, so no
// quotient lies halfway) as (s + (N - 1) / 2) x Mul >> Shift with a 16-bit
// Mul: the largest shift whose multiplier fits, checked exact for every sum
// when compiled.
struct TMeanDivisor {
    uint32_t Mul = 0;
    int Shift = 0;
};

constexpr TMeanDivisor MeanDivisor(uint32_t n) {
    TMeanDivisor d;
    for (int k = 16; k < 32; ++k) {
        const uint32_t m = static_cast<uint32_t>(((uint64_t{1} << k) + n - 1) / n);
        if (m > 0xFFFF) break;
        d = {m, k};
    }
    return d;
}

constexpr bool MeanDivisorExact(uint32_t n) {
    const TMeanDivisor d = MeanDivisor(n);
    for (uint32_t v = 0; v <= 255 * n + (n - 1) / 2; ++v)
        if ((v * d.Mul) >> d.Shift != v / n) return false;
    return true;
}

#if defined(__SSE2__)
// The means of a row of `count` channel bytes from the 2R + 1 window rows,
// each readable for `span` bytes (16 at least, count at most): column
// sums in 16-bit lanes, 16 channels a vector, the window rows' loads added
// in registers; R clamped columns repeated on each side; then R neighbours
// either side added for each channel, and the mean by a product. A row
// that is no whole number of vectors ends with a vector that overlaps the
// one before, which writes its lanes again with the same values. Written
// out by hand, loops unrolled by pragma and no scalar loop left: -O2 makes
// the code -O3 makes.
template <int R>
void AMFBytes(const uint8_t* const* window, size_t count, size_t span, uint8_t* out) {
    constexpr uint32_t n = (2 * R + 1) * (2 * R + 1);
    static_assert(MeanDivisorExact(n));
    constexpr TMeanDivisor div = MeanDivisor(n);
    thread_local std::vector<uint16_t, TThreadScratchAllocator<uint16_t>> sums;
    sums.resize(span + 6 * R);
    // Lanes past the replicated edges, read only for channels not kept.
    if (span > count) std::memset(sums.data(), 0, sums.size() * sizeof(uint16_t));
    uint16_t* c = sums.data() + 3 * R;
    // The row pointers in locals, which no store of the sums can change.
    const uint8_t* rows[2 * R + 1];
    for (int k = 0; k <= 2 * R; ++k) rows[k] = window[k];
    const __m128i zero = _mm_setzero_si128();
    auto columns = [&](size_t i) {
        __m128i lo = zero, hi = zero;
#pragma GCC unroll 16
        for (int k = 0; k <= 2 * R; ++k) {
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k] + i));
            lo = _mm_add_epi16(lo, _mm_unpacklo_epi8(b, zero));
            hi = _mm_add_epi16(hi, _mm_unpackhi_epi8(b, zero));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(c + i), lo);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(c + i + 8), hi);
    };
    size_t i = 0;
    for (; i + 16 <= span; i += 16) columns(i);
    if (i < span) columns(span - 16);
#pragma GCC unroll 16
    for (int k = 1; k <= R; ++k)
#pragma GCC unroll 3
        for (int ch = 0; ch < 3; ++ch) {
            c[-3 * k + ch] = c[ch];
            c[count - 3 + 3 * k + ch] = c[count - 3 + ch];
        }
    // The product's high half, then the rest of the shift.
    const uint16_t* left = c - 3 * R;
    const __m128i mul = _mm_set1_epi16(static_cast<int16_t>(div.Mul)), half = _mm_set1_epi16((n - 1) / 2);
    auto means = [&](size_t i) {
        __m128i s0 = half, s1 = half;
#pragma GCC unroll 16
        for (int k = 0; k <= 2 * R; ++k) {
            const uint16_t* p = left + i + 3 * static_cast<size_t>(k);
            s0 = _mm_add_epi16(s0, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
            s1 = _mm_add_epi16(s1, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8)));
        }
        s0 = _mm_srli_epi16(_mm_mulhi_epu16(s0, mul), div.Shift - 16);
        s1 = _mm_srli_epi16(_mm_mulhi_epu16(s1, mul), div.Shift - 16);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(s0, s1));
    };
    for (i = 0; i + 16 <= span; i += 16) means(i);
    if (i < span) means(span - 16);
}
#endif

// Windows up to 15 x 15: every channel sum fits 16 bits. Column sums of the
// clamped rows first, with R clamped columns repeated on each side, then R
// neighbours either side added for each channel, and the mean by a product.
template <int R>
void AMFRowSmall(const TRGBTriple* const* window, int cols, TRGBTriple* out) {
    static_assert(sizeof(TRGBTriple) == 3);
    const size_t count = static_cast<size_t>(cols) * 3;
#if defined(__SSE2__)
    const uint8_t* rows[2 * R + 1];
    if (count >= 16) {
        for (int k = 0; k <= 2 * R; ++k) rows[k] = reinterpret_cast<const uint8_t*>(window[k]);
        AMFBytes<R>(rows, count, count, reinterpret_cast<uint8_t*>(out));
        return;
    }
    // Up to five columns: through rows padded to a vector.
    uint8_t padded[2 * R + 1][16] = {}, o[16];
    for (int k = 0; k <= 2 * R; ++k) {
        std::memcpy(padded[k], window[k], count);
        rows[k] = padded[k];
    }
    AMFBytes<R>(rows, count, 16, o);
    std::memcpy(out, o, count);
#else
    constexpr uint32_t n = (2 * R + 1) * (2 * R + 1);
    static_assert(MeanDivisorExact(n));
    constexpr TMeanDivisor div = MeanDivisor(n);
    thread_local std::vector<uint16_t, TThreadScratchAllocator<uint16_t>> sums;
    sums.resize(count + 6 * R);
    uint16_t* c = sums.data() + 3 * R;
    for (int k = 0; k <= 2 * R; ++k) {
        const uint8_t* row = reinterpret_cast<const uint8_t*>(window[k]);
        for (size_t i = 0; i < count; ++i) c[i] = static_cast<uint16_t>((k > 0 ? c[i] : 0) + row[i]);
    }
    for (int k = 1; k <= R; ++k)
        for (int ch = 0; ch < 3; ++ch) {
            c[-3 * k + ch] = c[ch];
            c[count - 3 + 3 * k + ch] = c[count - 3 + ch];
        }
    uint8_t* o = reinterpret_cast<uint8_t*>(out);
    const uint16_t* left = c - 3 * R;
    for (size_t i = 0; i < count; ++i) {
        uint32_t s = (n - 1) / 2;
        for (int k = 0; k <= 2 * R; ++k) s += left[i + 3 * static_cast<size_t>(k)];
        o[i] = static_cast<uint8_t>((s * div.Mul) >> div.Shift);
    }
#endif
}

// Any window: 32-bit sums, the columns clamped one by one.
void AMFRowAny(const TRGBTriple* const* window, int cols, TRGBTriple* o, int r) {
    const int n = (2 * r + 1) * (2 * r + 1);
    // Column sums over the clamped rows first, then the clamped columns: the
    // integer sums are those of the plain double loop.
    std::vector<int> colSum(static_cast<size_t>(cols) * 3, 0);
    for (int k = 0; k <= 2 * r; ++k) {
        const TRGBTriple* row = window[k];
        for (int x = 0; x < cols; ++x) {
            colSum[x * 3 + 0] += row[x].rgbtBlue;
            colSum[x * 3 + 1] += row[x].rgbtGreen;
            colSum[x * 3 + 2] += row[x].rgbtRed;
        }
    }
    int s[3] = {0, 0, 0};
    for (int e = -r; e <= r; ++e) {
        const int c = std::clamp(e, 0, cols - 1);
        for (int k = 0; k < 3; ++k) s[k] += colSum[c * 3 + k];
    }
    for (int x = 0; x < cols; ++x) {
        // N is odd: no quotient lies halfway, so this is Round(s / N).
        o[x].rgbtBlue = static_cast<uint8_t>((s[0] + (n - 1) / 2) / n);
        o[x].rgbtGreen = static_cast<uint8_t>((s[1] + (n - 1) / 2) / n);
        o[x].rgbtRed = static_cast<uint8_t>((s[2] + (n - 1) / 2) / n);
        if (x + 1 < cols) {
            const int leave = std::clamp(x - r, 0, cols - 1), enter = std::clamp(x + 1 + r, 0, cols - 1);
            for (int k = 0; k < 3; ++k) s[k] += colSum[enter * 3 + k] - colSum[leave * 3 + k];
        }
    }
}

} // namespace

void AMFRowOf(const TRGBTriple* const* window, int cols, TRGBTriple* out, int r) {
    if (cols <= 0) return;
    switch (r) {
    case 1: return AMFRowSmall<1>(window, cols, out);
    case 2: return AMFRowSmall<2>(window, cols, out);
    case 3: return AMFRowSmall<3>(window, cols, out);
    case 4: return AMFRowSmall<4>(window, cols, out);
    case 5: return AMFRowSmall<5>(window, cols, out);
    case 6: return AMFRowSmall<6>(window, cols, out);
    case 7: return AMFRowSmall<7>(window, cols, out);
    default: return AMFRowAny(window, cols, out, r);
    }
}

void AMFRow(const TRGBTripleDynamicArray& in, TRGBTriple* out, int y, int r) {
    if (in.Cols() <= 0 || in.Rows() <= 0) return;
    thread_local std::vector<const TRGBTriple*> window;
    window.resize(2 * static_cast<size_t>(r) + 1);
    for (int k = 0; k <= 2 * r; ++k) window[static_cast<size_t>(k)] = in.Row(std::clamp(y - r + k, 0, in.Rows() - 1));
    AMFRowOf(window.data(), in.Cols(), out, r);
}

void AMFRow(const TRGBTripleDynamicArray& in, TRGBTripleDynamicArray& out, int y, int r) { AMFRow(in, out.Row(y), y, r); }

TCLMMFWeights CLMMFWeights(int r, double beta) {
    // In extended precision, each weight rounded to a double once, as
    // Double variables take them: with Beta 0 both are then the double
    // nearest 1 / N (up to r = 12, where 1 - (N - 1) / N starts to lose bits).
    const long double n = static_cast<long double>(2 * r + 1) * (2 * r + 1);
    const long double prod = (n + beta) * n;
    if (!(prod > 0)) throw EFloatError("Invalid floating point operation: gamma gives no real weights");
    const long double root = std::sqrt(prod);
    TCLMMFWeights w;
    w.C1 = CheckFinite(static_cast<double>(1 - (n - 1) / root), "weight");
    w.C2 = CheckFinite(static_cast<double>(1 / root), "weight");
    return w;
}

namespace {

// Windows are clamped, so several offsets share a position: a window holds
// at most min(2r+1, rows) x min(2r+1, cols) distinct ones. The aggregated
// distance is one per position, each summed over the offsets in their plain
// order, so the results are those of the offset-by-offset loop; the table of
// distances between positions is kept only while it fits the scratch budget.
template <int N>
void CLMMFRowN(const TRGBTripleDynamicArray& in, TRGBTripleDynamicArray& out, int y, int r, const TCLMMFWeights& wt,
               TCLMMFScratch& sc) {
    const int cols = in.Cols(), rows = in.Rows();
    const int side = 2 * r + 1;
    const size_t k = static_cast<size_t>(side) * side;
    const int rowLo = std::max(y - r, 0), nr = std::min(y + r, rows - 1) - rowLo + 1;
    // Sized once for the largest window of the copy, so no table is copied
    // on growing while another is alive.
    const size_t maxP = static_cast<size_t>(std::min(side, rows)) * std::min(side, cols);
    const bool tabled = ScratchFits(maxP * maxP * sizeof(double));
    if (tabled) sc.Dist.resize(maxP * maxP);
    sc.Colour.resize(maxP);
    sc.Sum.resize(maxP);
    sc.Pos.resize(k);
    TRGBTriple* o = out.Row(y);
    for (int x = 0; x < cols; ++x) {
        const int colLo = std::max(x - r, 0), nc = std::min(x + r, cols - 1) - colLo + 1;
        const size_t np = static_cast<size_t>(nr) * nc;
        for (int i = 0; i < nr; ++i)
            std::copy(in.Row(rowLo + i) + colLo, in.Row(rowLo + i) + colLo + nc, &sc.Colour[static_cast<size_t>(i) * nc]);
        for (int ey = 0; ey < side; ++ey) {
            const int pr = (std::clamp(y + ey - r, 0, rows - 1) - rowLo) * nc;
            int* pos = &sc.Pos[static_cast<size_t>(ey) * side];
            for (int ex = 0; ex < side; ++ex) pos[ex] = pr + std::clamp(x + ex - r, 0, cols - 1) - colLo;
        }
        const TRGBTriple* colour = sc.Colour.data();
        const int* pos = sc.Pos.data();
        if (tabled) {
            double* dist = sc.Dist.data();
            // The distances are symmetric: each pair once.
            for (size_t p = 0; p < np; ++p)
                for (size_t q = p; q < np; ++q)
                    dist[p * np + q] = dist[q * np + p] = static_cast<double>(Dist<N>(colour[p], colour[q]));
            // Four positions at a time: independent sums, each in offset order.
            size_t p = 0;
            for (; p + 4 <= np; p += 4) {
                const double *t0 = dist + p * np, *t1 = t0 + np, *t2 = t1 + np, *t3 = t2 + np;
                double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
                for (size_t j = 0; j < k; ++j) {
                    const int q = pos[j];
                    s0 += t0[q];
                    s1 += t1[q];
                    s2 += t2[q];
                    s3 += t3[q];
                }
                sc.Sum[p] = s0, sc.Sum[p + 1] = s1, sc.Sum[p + 2] = s2, sc.Sum[p + 3] = s3;
            }
            for (; p < np; ++p) {
                const double* t = dist + p * np;
                double s = 0.0;
                for (size_t j = 0; j < k; ++j) s += t[pos[j]];
                sc.Sum[p] = s;
            }
        } else {
            for (size_t p = 0; p < np; ++p) {
                double s = 0.0;
                for (size_t j = 0; j < k; ++j) s += static_cast<double>(Dist<N>(colour[p], colour[pos[j]]));
                sc.Sum[p] = s;
            }
        }
        size_t best = 0;
        double bestD = 0;
        for (size_t j = 0; j < k; ++j) {
            const double d = sc.Sum[static_cast<size_t>(pos[j])];
            if (j == 0 || d < bestD) {
                bestD = d;
                best = j;
            }
        }
        double s[3] = {0.0, 0.0, 0.0};
        for (size_t j = 0; j < k; ++j) {
            const TRGBTriple v = colour[pos[j]];
            const double w = j == best ? wt.C1 : wt.C2;
            s[0] += v.rgbtBlue * w;
            s[1] += v.rgbtGreen * w;
            s[2] += v.rgbtRed * w;
        }
        o[x].rgbtBlue = BlendByte(s[0]);
        o[x].rgbtGreen = BlendByte(s[1]);
        o[x].rgbtRed = BlendByte(s[2]);
    }
}

} // namespace

void CLMMFRow(const TRGBTripleDynamicArray& in, TRGBTripleDynamicArray& out, int y, int r, TDistanceNorm norm,
              const TCLMMFWeights& w, TCLMMFScratch& scratch) {
    if (!DispatchNorm(norm, [&](auto n) { CLMMFRowN<decltype(n)::value>(in, out, y, r, w, scratch); }))
        throw EInvalidOperation("Unknown distance norm");
}

} // namespace sx
