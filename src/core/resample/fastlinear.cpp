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
constexpr double kOne = 131072.0;

// Integer mean of a run of n values: the sum times a reciprocal, exact for
// the sums of bytes (sum < 2^40 / n^2).
struct TMean {
    explicit TMean(int n) : N(n), M(((uint64_t{1} << 40) + uint64_t(n) - 1) / uint64_t(n)) {}
    uint32_t operator()(uint32_t sum) const {
        return N < 16000 ? static_cast<uint32_t>((uint64_t(sum) * M) >> 40) : sum / uint32_t(N);
    }
    int N;
    uint64_t M;
};

// Per destination index along one axis: where it starts, its fraction and
// the last source index of its mean.
struct TAxis {
    std::vector<int> Col, Frac, Last;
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
        a.Last.push_back(static_cast<int>(std::min(i + 1, dst - 1) / s + slack));
    }
    return a;
}

inline uint8_t Lerp(int a, int b, int frac) { return static_cast<uint8_t>(a + (((b - a) * frac) >> kFractionBits)); }

void FirstPassRow(const uint8_t* in, uint8_t* out, const TAxis& a, bool interpolate, int sw, int channels) {
    const int dw = static_cast<int>(a.Col.size());
    if (interpolate) {
        for (int i = 0; i < dw; ++i) {
            const int c = a.Col[size_t(i)], f = a.Frac[size_t(i)];
            const uint8_t* p = in + c * channels;
            const uint8_t* q = in + std::min(c + 1, sw - 1) * channels;
            for (int k = 0; k < channels; ++k) out[i * channels + k] = Lerp(p[k], q[k], f);
        }
        return;
    }
    for (int i = 0; i < dw; ++i) {
        const int c = a.Col[size_t(i)], last = a.Last[size_t(i)];
        const TMean mean(last - c + 1);
        uint32_t s[3] = {0, 0, 0};
        for (int j = c; j <= last; ++j)
            for (int k = 0; k < channels; ++k) s[k] += in[j * channels + k];
        for (int k = 0; k < channels; ++k) out[i * channels + k] = static_cast<uint8_t>(mean(s[k]));
    }
}

// a + floor((b - a) x frac / 2^17) over a row, sixteen bytes at a time: frac
// is split into 4q + r so that every product fits 16-bit multiplies.
void LerpRows(const uint8_t* a, const uint8_t* b, int frac, size_t bytes, uint8_t* out) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i q = _mm_set1_epi16(static_cast<int16_t>(frac >> 2));
    const __m128i r = _mm_set1_epi16(static_cast<int16_t>(frac & 3));
    auto half = [&](__m128i lo, __m128i hi) { // a and b widened to 16 bits
        const __m128i d = _mm_sub_epi16(hi, lo);
        const __m128i pl = _mm_mullo_epi16(d, q), ph = _mm_mulhi_epi16(d, q);
        const __m128i dr = _mm_mullo_epi16(d, r);
        const __m128i drs = _mm_srai_epi16(dr, 15);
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

// Integer mean of intermediate rows first..last.
void MeanRows(const uint8_t* base, size_t stride, int first, int last, size_t bytes, uint32_t* sums, uint8_t* out) {
    std::fill(sums, sums + bytes, 0u);
    for (int r = first; r <= last; ++r) {
        const uint8_t* row = base + stride * size_t(r);
        for (size_t x = 0; x < bytes; ++x) sums[x] += row[x];
    }
    const TMean mean(last - first + 1);
    for (size_t x = 0; x < bytes; ++x) out[x] = static_cast<uint8_t>(mean(sums[x]));
}

} // namespace

void FastLinearPasses(int sw, int sh, int dw, int dh, int channels, bool interpolateAlways, const TRowSource& source,
                      const TRowSink& sink, const TPassProgress& firstPass, const TPassProgress& secondPass) {
    const TAxis columns = MakeAxis(sw, dw, 1e-10);
    const TAxis rows = MakeAxis(sh, dh, 0);
    const size_t bytes = size_t(dw) * channels, stride = bytes;
    std::vector<uint8_t> inter(stride * size_t(sh));
    const int workers = FilterThreadCount();
    std::vector<std::vector<uint8_t>> buffers(static_cast<size_t>(workers),
                                              std::vector<uint8_t>(std::max(size_t(sw) * channels, bytes)));
    std::vector<std::vector<uint32_t>> sums(static_cast<size_t>(workers));

    RunRows(sh, [&](int y, int worker) {
        uint8_t* in = buffers[size_t(worker)].data();
        source(y, in);
        FirstPassRow(in, inter.data() + stride * size_t(y), columns, interpolateAlways || columns.Grows, sw, channels);
    }, firstPass);
    RunRows(dh, [&](int y, int worker) {
        uint8_t* out = buffers[size_t(worker)].data();
        const int r = rows.Col[size_t(y)];
        if (interpolateAlways || rows.Grows) {
            LerpRows(inter.data() + stride * size_t(r), inter.data() + stride * size_t(std::min(r + 1, sh - 1)),
                     rows.Frac[size_t(y)], bytes, out);
        } else {
            std::vector<uint32_t>& s = sums[size_t(worker)];
            s.resize(bytes);
            MeanRows(inter.data(), stride, r, rows.Last[size_t(y)], bytes, s.data(), out);
        }
        sink(y, out);
    }, secondPass);
}

} // namespace resample

using namespace resample;

namespace {

// Degenerate sizes as the separable members take them; false when done.
template <typename Black>
bool Degenerate(int sw, int sh, int dw, int dh, int channels, const TRowSource& source, const TRowSink& sink,
                Black black) {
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
    TPassProgress first, second;
    if (onProgress) {
        const double f = 100 / (sh + dh + 0.5);
        first = [=](int done) { onProgress(sender, static_cast<int>((done - 1) * f)); };
        second = [=](int done) { onProgress(sender, static_cast<int>((sh + done - 1) * f)); };
    }
    FastLinearPasses(sw, sh, dw, dh, channels, interpolateAlways, source, sink, first, second);
}

} // namespace

void FastLinearResampleIE(TPxBitmap& source, TPxBitmap& dest, void* sender, const TPxProgressEvent& onProgress) {
    if (source.GetPixelFormat() != Pixel24RGB || &source == &dest) return;
    const int sw = source.GetWidth(), sh = source.GetHeight(), dw = dest.GetWidth(), dh = dest.GetHeight();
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
    UpdateMaskBox(dest);
}

} // namespace sx
