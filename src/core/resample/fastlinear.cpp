/*
 * Resizes 24-bit images, 1-bit images and 8-bit masks with fixed-point interpolation or integer
 * means. The entry points check formats, settle equal and degenerate sizes themselves and hand the
 * rest to FastLinearPasses through RunFast, as a row source and a row sink. There the tables of
 * both axes are built once and only read by the workers. Each worker turns source rows into
 * intermediate rows of the destination width, keeps them in its own ring, and combines them
 * vertically into the destination rows of its band.
 */
#include "core/resample/fastlinear.h"

#include "core/pxbitmap.h"
#include "core/pxhelpers.h"
#include "core/pxmask.h"
#include "core/resample/areaaverage.h"
#include "core/resample/rows.h"
#include "platform/rowpool.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace sx {
namespace resample {

namespace {

constexpr int kFractionBits = 17;
// Has to stay 2 to the power of kFractionBits, because fractions are scaled by one and shifted
// back by the other.
constexpr double kOne = 131072.0;

// Integer mean of a run of n values: the sum times a reciprocal, exact for
// the sums of bytes (sum < 2^40 / n^2).
struct TMean {
    // M is 2^40 / n rounded up; rounded down, exact multiples would fall one short. For n = 3 and
    // sum 765 the product is 255 x 2^40 + 510, which shifts to 255. n must be at least 1.
    explicit TMean(int n) : N(n), M(((uint64_t{1} << 40) + uint64_t(n) - 1) / uint64_t(n)) {}
    uint32_t operator()(uint32_t sum) const {
        return N < 16000 ? static_cast<uint32_t>((uint64_t(sum) * M) >> 40) : sum / uint32_t(N);
    }
    int N;
    uint64_t M;
};

// The same for the sums of up to 257 bytes in sixteen-bit lanes: sum x Mul
// shifted right by 16 + Shift, taken only when checked against every sum.
struct TMean16 {
    // Looks for the smallest shift whose rounded-up multiplier gives the true quotient for every
    // possible sum. For n = 3 that is shift 0 with 21846. Counts outside 1..257 leave Exact false;
    // 257 x 255 = 65535 is the largest sum a lane holds.
    explicit TMean16(int n) {
        if (n < 1 || n > 257) return;
        for (int shift = 0; shift < 16 && !Exact; ++shift) {
            const uint32_t mul = static_cast<uint32_t>(((uint64_t{1} << (16 + shift)) + uint64_t(n) - 1) / uint64_t(n));
            // The multiplier must fit a 16-bit lane and only grows with the shift, so the search
            // can end here. For n = 1 it is 65536 at once, and that count stays with the 32-bit
            // path.
            if (mul > 0xFFFF) break;
            bool ok = true;
            for (uint32_t sum = 0; sum <= 255u * uint32_t(n) && ok; ++sum) ok = ((sum * mul) >> (16 + shift)) == sum / uint32_t(n);
            if (ok) {
                Exact = true;
                Mul = static_cast<uint16_t>(mul);
                Shift = shift;
            }
        }
    }
    bool Exact = false;
    uint16_t Mul = 0;
    int Shift = 0;
};

// Per destination index along one axis: where it starts, its fraction, the
// last source index of its mean and the mean's divider.
struct TAxis {
    std::vector<int> Col, Frac, Last;
    std::vector<TMean> Mean;
    // False for an unchanged size too, which therefore takes the mean and not the interpolation.
    bool Grows;
};

// The columns' last index takes a little slack (1e-10) against rounding; the rows' none.
TAxis MakeAxis(int src, int dst, double slack) {
    TAxis a;
    const double s = static_cast<double>(dst) / src;
    a.Grows = s > 1;
    for (int i = 0; i < dst; ++i) {
        const double p = i / s;
        const int c = static_cast<int>(p);
        a.Col.push_back(c);
        a.Frac.push_back(static_cast<int>((p - c) * kOne));
        // The run includes the next destination's start, so neighbouring runs share a source
        // pixel: from 10 to 5 pixels, destination 1 covers 2..4. Limiting i + 1 to dst - 1 keeps
        // the index inside the source; the last destination thus ends at its own start, 8, where 5
        // / 0.5 would give 10.
        a.Last.push_back(static_cast<int>(std::min(i + 1, dst - 1) / s + slack));
        a.Mean.emplace_back(a.Last.back() - c + 1);
    }
    return a;
}

// The shift rounds down for negative differences as well: from 10 to 9 at half way the step is
// -0.5, which becomes -1 and gives 9. LerpRows has to round the same way, since it uses this for
// the end of a row.
inline uint8_t Lerp(int a, int b, int frac) { return static_cast<uint8_t>(a + (((b - a) * frac) >> kFractionBits)); }

// The horizontal pass over one source row of sw pixels, giving one pixel per entry of the axis. It
// either blends the pixel at Col with its right neighbour or averages the pixels Col..Last, both
// ends included.
template <int Channels>
void FirstPassRow(const uint8_t* in, uint8_t* out, const TAxis& a, bool interpolate, int sw) {
    const int dw = static_cast<int>(a.Col.size());
    const int* col = a.Col.data();
    if (interpolate) {
        const int* frac = a.Frac.data();
        for (int i = 0; i < dw; ++i) {
            const uint8_t* p = in + col[i] * Channels;
            // The last source column has no right neighbour and is blended with itself.
            const uint8_t* q = in + std::min(col[i] + 1, sw - 1) * Channels;
            for (int k = 0; k < Channels; ++k) out[i * Channels + k] = Lerp(p[k], q[k], frac[i]);
        }
        return;
    }
    const int* last = a.Last.data();
    for (int i = 0; i < dw; ++i) {
        uint32_t s[Channels] = {};
        for (const uint8_t* p = in + col[i] * Channels; p <= in + last[i] * Channels; p += Channels)
            for (int k = 0; k < Channels; ++k) s[k] += p[k];
        const TMean& mean = a.Mean[size_t(i)];
        for (int k = 0; k < Channels; ++k) out[i * Channels + k] = static_cast<uint8_t>(mean(s[k]));
    }
}

// a + floor((b - a) x frac / 2^17) over a row, sixteen bytes at a time: frac
// is split into 4q + r so that every product fits 16-bit multiplies.
void LerpRows(const uint8_t* a, const uint8_t* b, int frac, size_t bytes, uint8_t* out) {
    const __m128i zero = _mm_setzero_si128();
    // The fraction is at most 131071, so q is at most 32767 and still positive as a signed 16-bit
    // value.
    const __m128i q = _mm_set1_epi16(static_cast<int16_t>(frac >> 2));
    const __m128i r = _mm_set1_epi16(static_cast<int16_t>(frac & 3));
    auto half = [&](__m128i lo, __m128i hi) { // a and b widened to 16 bits
        const __m128i d = _mm_sub_epi16(hi, lo);
        // The low and high halves of d x q are interleaved below into full 32-bit products.
        const __m128i pl = _mm_mullo_epi16(d, q), ph = _mm_mulhi_epi16(d, q);
        const __m128i dr = _mm_mullo_epi16(d, r);
        // Copies of the sign bit, which serve as the upper half when d x r is widened to 32 bits;
        // d x r itself stays within 765 either way.
        const __m128i drs = _mm_srai_epi16(dr, 15);
        // 4 x (d x q) + d x r restores d x frac exactly. With frac 65537, q is 16384 and r is 1,
        // so d = 100 gives 6553600 + 100 = 6553700.
        __m128i p0 = _mm_add_epi32(_mm_slli_epi32(_mm_unpacklo_epi16(pl, ph), 2), _mm_unpacklo_epi16(dr, drs));
        __m128i p1 = _mm_add_epi32(_mm_slli_epi32(_mm_unpackhi_epi16(pl, ph), 2), _mm_unpackhi_epi16(dr, drs));
        p0 = _mm_srai_epi32(p0, kFractionBits);
        p1 = _mm_srai_epi32(p1, kFractionBits);
        return _mm_add_epi16(lo, _mm_packs_epi32(p0, p1));
    };
    size_t x = 0;
    for (; x + 16 <= bytes; x += 16) {
        const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + x));
        const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x));
        const __m128i lo = half(_mm_unpacklo_epi8(va, zero), _mm_unpacklo_epi8(vb, zero));
        const __m128i hi = half(_mm_unpackhi_epi8(va, zero), _mm_unpackhi_epi8(vb, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(lo, hi));
    }
    for (; x < bytes; ++x) out[x] = Lerp(a[x], b[x], frac);
}

// Integer mean of the n intermediate rows at rows[0..n - 1]; sixteen-bit
// lanes when the divider allows, else 32-bit sums.
void MeanRows(const uint8_t* const* rows, int n, const TMean16& fast, size_t bytes, uint32_t* sums, uint8_t* out) {
    size_t x = 0;
    // The divider must have been built for this same n: its limit of 257 rows is what keeps the
    // lane sums below from wrapping.
    if (fast.Exact) {
        const __m128i zero = _mm_setzero_si128(), mul = _mm_set1_epi16(static_cast<int16_t>(fast.Mul));
        const __m128i shift = _mm_cvtsi32_si128(fast.Shift);
        for (; x + 16 <= bytes; x += 16) {
            __m128i lo = zero, hi = zero;
            for (int r = 0; r < n; ++r) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[r] + x));
                lo = _mm_add_epi16(lo, _mm_unpacklo_epi8(v, zero));
                hi = _mm_add_epi16(hi, _mm_unpackhi_epi8(v, zero));
            }
            // The high half of the product is already a shift by 16, leaving only Shift to do.
            // Three rows of 10, 20 and 33 sum to 63, and 63 x 21846 shifted right by 16 is 21.
            lo = _mm_srl_epi16(_mm_mulhi_epu16(lo, mul), shift);
            hi = _mm_srl_epi16(_mm_mulhi_epu16(hi, mul), shift);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(lo, hi));
        }
    }
    // Without an exact divider x is still 0 and this path takes the whole row; otherwise it takes
    // the fewer than 16 bytes left over.
    std::fill(sums + x, sums + bytes, 0u);
    for (int r = 0; r < n; ++r)
        for (size_t i = x; i < bytes; ++i) sums[i] += rows[r][i];
    const TMean mean(n);
    for (size_t i = x; i < bytes; ++i) out[i] = static_cast<uint8_t>(mean(sums[i]));
}

} // namespace

// All four sizes must be at least 1. Source and sink are called from the workers, band by band, so
// rows need not arrive in order, and neighbouring bands can each ask for the same source row.
void FastLinearPasses(int sw, int sh, int dw, int dh, int channels, bool interpolateAlways, const TRowSource& source,
                      const TRowSink& sink, const TPassProgress& progress) {
    const TAxis columns = MakeAxis(sw, dw, 1e-10);
    const TAxis rows = MakeAxis(sh, dh, 0);
    const bool lerp = interpolateAlways || rows.Grows;
    const bool lerpColumns = interpolateAlways || columns.Grows;
    const size_t bytes = size_t(dw) * channels;
    // Destination row y reads intermediate rows First(y)..Last(y).
    auto firstOf = [&](int y) { return rows.Col[size_t(y)]; };
    // At the bottom edge the second row is limited to the last one, so first and last coincide and
    // LerpRows blends the row with itself.
    auto lastOf = [&](int y) { return lerp ? std::min(rows.Col[size_t(y)] + 1, sh - 1) : rows.Last[size_t(y)]; };
    int window = 1;
    // The ring gets room for the longest run, because List holds pointers to all the rows of one
    // destination row at the same time.
    for (int y = 0; y < dh; ++y) window = std::max(window, lastOf(y) - firstOf(y) + 1);
    // The dividers of the row means by count (258: too many rows for sixteen bits).
    std::vector<uint8_t> counts(259);
    if (!lerp)
        for (int y = 0; y < dh; ++y) counts[size_t(std::min(lastOf(y) - firstOf(y) + 1, 258))] = 1;
    std::vector<TMean16> dividers;
    // Every count gets an entry so that the index equals the count. Counts that do not occur are
    // passed as 0, which skips the costly check of every sum.
    for (int n = 0; n <= 258; ++n) dividers.emplace_back(counts[size_t(n)] ? n : 0);

    // Bands of destination rows as in the separable passes: each worker
    // makes the intermediate rows its band reads into a ring of a few rows.
    // Neighbouring bands share at most one intermediate row, so bands are
    // small and many.
    const int workers = FilterThreadCount();
    // With 1000 rows and 4 workers this is 1000 / 32 = 31 rows a band, making 33 bands, the last
    // of 8 rows.
    const int bandRows = std::clamp(dh / (8 * workers), 8, 64);
    const int bands = (dh + bandRows - 1) / bandRows;
    TScratchSets sets(workers);
    auto band = [&](int b, int worker) {
        TWorkerScratch& w = sets.Get(worker, [&](TWorkerScratch& s) {
            s.In.resize(size_t(sw) * channels);
            s.Out.resize(bytes);
            // Only MeanRows uses the sums, and it is not called when interpolating.
            if (!lerp) s.Sums.resize(bytes);
            s.Ring.Reset(window, bytes);
        });
        auto make = [&](int r, uint8_t* out) {
            source(r, w.In.data());
            if (channels == 3) FirstPassRow<3>(w.In.data(), out, columns, lerpColumns, sw);
            else FirstPassRow<1>(w.In.data(), out, columns, lerpColumns, sw);
        };
        for (int y = b * bandRows; y < std::min(dh, (b + 1) * bandRows); ++y) {
            const int first = firstOf(y), last = lastOf(y);
            w.List.clear();
            for (int r = first; r <= last; ++r) w.List.push_back(w.Ring.Row(r, make));
            if (lerp) {
                LerpRows(w.List.front(), w.List.back(), rows.Frac[size_t(y)], bytes, w.Out.data());
            } else {
                const int n = last - first + 1;
                // Runs of 258 rows or more share the last entry, which is never exact, so MeanRows
                // adds them in 32 bits.
                MeanRows(w.List.data(), n, dividers[size_t(std::min(n, 258))], bytes, w.Sums.data(), w.Out.data());
            }
            sink(y, w.Out.data());
        }
    };
    if (!progress) return ParallelRows(0, bands - 1, band);
    // Limiting the count to dh keeps a shorter last band from reporting more rows than there are.
    ParallelRowsReported(0, bands - 1, band, [&](int b) { progress(std::min(dh, (b + 1) * bandRows)); });
}

} // namespace resample

using namespace resample;

namespace {

// Degenerate sizes as the separable members take them; false when done.
template <typename Black>
bool Degenerate(int sw, int sh, int dw, int dh, int channels, const TRowSource& source, const TRowSink& sink,
                Black black) {
    // An empty destination is tested before the empty source, so black is not called when there is
    // nothing to fill.
    if (dw <= 0 || dh <= 0) return true;
    if (sw <= 0 || sh <= 0) {
        black();
        return true;
    }
    if (sw < 2 && sh < 2) {
        StretchPasses(sw, sh, dw, dh, channels, source, sink);
        return true;
    }
    return false;
}

void RunFast(int sw, int sh, int dw, int dh, int channels, bool interpolateAlways, const TRowSource& source,
             const TRowSink& sink, void* sender, const TPxProgressEvent& onProgress) {
    // sh steps for the source rows and dh for the destination rows, as the
    // destination rows are done.
    TPassProgress progress;
    if (onProgress) {
        // The half step keeps the percentage below 100: with sh = 100 and dh = 50, the last row
        // gives 149 x 100 / 150.5, reported as 99.
        const double f = 100 / (sh + dh + 0.5);
        progress = [=](int done) {
            onProgress(sender, static_cast<int>((static_cast<double>(done) * (sh + dh) / dh - 1) * f));
        };
    }
    FastLinearPasses(sw, sh, dw, dh, channels, interpolateAlways, source, sink, progress);
}

} // namespace

void FastLinearResampleIE(TPxBitmap& source, TPxBitmap& dest, void* sender, const TPxProgressEvent& onProgress) {
    if (source.GetPixelFormat() != Pixel24RGB || &source == &dest) return;
    const int sw = source.GetWidth(), sh = source.GetHeight(), dw = dest.GetWidth(), dh = dest.GetHeight();
    // Equal sizes are copied before the destination's format is tested, so only a real resize
    // needs a destination that is already 24-bit. The target size is read from dest, which the
    // caller must have sized.
    if (sw == dw && sh == dh) return dest.Assign(source);
    if (dest.GetPixelFormat() != Pixel24RGB) return;
    TSharedRows in(source), out(dest);
    const TRowSource rows = Rows24(in, sw);
    const TRowSink sink = Sink24(out, dw);
    if (Degenerate(sw, sh, dw, dh, 3, rows, sink, [&] { FillBlack(dest); })) return;
    RunFast(sw, sh, dw, dh, 3, false, rows, sink, sender, onProgress);
}

void FastLinearResample(TBitmap& source, TBitmap& dest, void* sender, const TPxProgressEvent& onProgress) {
    if (source.PixelFormat() != pf24bit || &source == &dest) return;
    if (source.Width() == dest.Width() && source.Height() == dest.Height()) return CopyTBitmap(source, dest);
    // Has to precede the wrapping, since FastLinearResampleIE returns without drawing unless the
    // destination is 24-bit.
    dest.SetPixelFormat(pf24bit);
    TPxBitmap in, out;
    in.WrapTBitmap(&source, false);
    out.WrapTBitmap(&dest, false);
    FastLinearResampleIE(in, out, sender, onProgress);
}

void LinearResampleIE(TPxBitmap& source, TPxBitmap& dest, void* sender, const TPxProgressEvent& onProgress) {
    if (source.GetPixelFormat() != Pixel1Bit || &source == &dest) return;
    const int sw = source.GetWidth(), sh = source.GetHeight(), dw = dest.GetWidth(), dh = dest.GetHeight();
    if (sw == dw && sh == dh) return dest.Assign(source);
    if (dest.GetPixelFormat() != Pixel24RGB) return;
    TSharedRows in(source), out(dest);
    const TRowSource rows = RowsBits(in, sw);
    const TRowSink sink = SinkGrayTo24(out, dw);
    if (Degenerate(sw, sh, dw, dh, 1, rows, sink, [&] { FillBlack(dest); })) return;
    // The corners are inclusive, hence sw - 1 and sh - 1. If only one axis shrinks, the call below
    // still interpolates along both, in a single gray channel.
    if (dw < sw && dh < sh) return StretchAreaAverage(source, 0, 0, sw - 1, sh - 1, dest);
    RunFast(sw, sh, dw, dh, 1, true, rows, sink, sender, onProgress);
}

void LinearResampleMask(const TPxMask& source, TPxMask& dest, void* sender, const TPxProgressEvent& onProgress) {
    if (source.BitsPerPixel() != 8 || dest.BitsPerPixel() != 8 || &source == &dest) return;
    const int sw = source.Width(), sh = source.Height(), dw = dest.Width(), dh = dest.Height();
    if (sw == dw && sh == dh) return dest.Assign(&source);
    const TRowSource rows = MaskRows(source);
    const TRowSink sink = MaskSink(dest);
    if (!Degenerate(sw, sh, dw, dh, 1, rows, sink, [&] { dest.Fill(0); }))
        RunFast(sw, sh, dw, dh, 1, false, rows, sink, sender, onProgress);
    // Also runs after the degenerate cases, whose values have changed as well.
    UpdateMaskBox(dest);
}

} // namespace sx
