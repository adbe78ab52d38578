#include "core/resample/separable.h"

#include "core/pxbitmap.h"
#include "core/pxmask.h"
#include "core/resample/contributors.h"
#include "core/resample/fastlinear.h"
#include "core/resample/interpolating.h"
#include "core/resample/rows.h"
#include "platform/forksafe.h"
#include "platform/rowpool.h"
#include "platform/workblocks.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace sx {
namespace resample {

namespace {

// Rows of the passes are padded so that the vector loops may read and write
// a whole 16-byte block past the last pixel.
constexpr size_t kPad = 16;
size_t Padded(size_t bytes) { return (bytes + kPad + 15) / 16 * 16; }

int32_t PairWeights(int w0, int w1) {
    return static_cast<int32_t>((static_cast<uint32_t>(w0) & 0xFFFFu) | (static_cast<uint32_t>(w1) << 16));
}

// T of four lanes divided by S and packed into bytes, when the single-precision
// quotient is exact (TContributors::FloatQuotient).
inline __m128i Quotient(__m128i t, __m128 s) { return _mm_cvttps_epi32(_mm_div_ps(_mm_cvtepi32_ps(t), s)); }

// The contributor lists of the horizontal pass in pairs for the three-channel
// kernel: byte offsets of both pixels and their two 16-bit weights in one word.
struct TPairs {
    std::vector<int> First;
    std::vector<int> Offset0, Offset1;
    std::vector<int32_t> Weights;
};

TPairs MakePairs(const TContributors& c, int channels) {
    TPairs p;
    const int n = static_cast<int>(c.Sum.size());
    p.First.push_back(0);
    for (int i = 0; i < n; ++i) {
        for (int k = c.First[size_t(i)]; k < c.First[size_t(i) + 1]; k += 2) {
            const bool single = k + 1 == c.First[size_t(i) + 1];
            p.Offset0.push_back(c.Index[size_t(k)] * channels);
            p.Offset1.push_back(c.Index[size_t(single ? k : k + 1)] * channels);
            p.Weights.push_back(PairWeights(c.Weight[size_t(k)], single ? 0 : c.Weight[size_t(k) + 1]));
        }
        p.First.push_back(static_cast<int>(p.Offset0.size()));
    }
    return p;
}

// The lists of one axis and, for three channels, their pairs. The last few
// are kept: views resample the same sizes paint after paint, and building
// the lists of a large axis (and faulting in their fresh pages) is a serial
// part of every run.
struct TAxisLists {
    TContributors Lists;
    TPairs Pairs;
};

std::shared_ptr<const TAxisLists> AxisLists(int srcSize, int dstSize, const TResampleKernel& kernel, int channels) {
    struct TKept {
        TResampleKernel Kernel;
        int Src, Dst;
        std::shared_ptr<const TAxisLists> Lists;
    };
    constexpr size_t kKept = 8, kKeptEntries = size_t{1} << 20; // lists of at most this many entries
    struct TKeptLists {
        TKeptLists() { HoldAcrossFork(Mutex); }
        std::mutex Mutex;
        std::deque<TKept> Kept; // newest first
    };
    constinit static TMadeOnce<TKeptLists> keptLists;
    TKeptLists& kl = keptLists.Get();
    std::deque<TKept>& kept = kl.Kept;
    {
        std::lock_guard<std::mutex> lock(kl.Mutex);
        for (const TKept& k : kept)
            if (k.Kernel.Filter == kernel.Filter && k.Kernel.Support == kernel.Support && k.Src == srcSize &&
                k.Dst == dstSize && (channels != 3 || !k.Lists->Pairs.First.empty()))
                return k.Lists;
    }
    auto lists = std::make_shared<TAxisLists>();
    lists->Lists = BuildContributors(srcSize, dstSize, kernel);
    if (channels == 3) lists->Pairs = MakePairs(lists->Lists, 3);
    if (lists->Lists.Index.size() > kKeptEntries) return lists;
    std::lock_guard<std::mutex> lock(kl.Mutex);
    kept.push_front({kernel, srcSize, dstSize, lists});
    if (kept.size() > kKept) kept.pop_back();
    return lists;
}

// One source row (three channels) into one intermediate row.
void HorizontalRow3(const uint8_t* in, uint8_t* out, const TContributors& c, const TPairs& p) {
    const __m128i zero = _mm_setzero_si128();
    const int n = static_cast<int>(c.Sum.size());
    for (int i = 0; i < n; ++i) {
        __m128i acc = zero;
        for (int k = p.First[size_t(i)]; k < p.First[size_t(i) + 1]; ++k) {
            int32_t a, b;
            std::memcpy(&a, in + p.Offset0[size_t(k)], 4);
            std::memcpy(&b, in + p.Offset1[size_t(k)], 4);
            const __m128i v0 = _mm_unpacklo_epi8(_mm_cvtsi32_si128(a), zero);
            const __m128i v1 = _mm_unpacklo_epi8(_mm_cvtsi32_si128(b), zero);
            acc = _mm_add_epi32(acc, _mm_madd_epi16(_mm_unpacklo_epi16(v0, v1), _mm_set1_epi32(p.Weights[size_t(k)])));
        }
        uint8_t* d = out + 3 * i;
        const int s = c.Sum[size_t(i)];
        if (c.FloatQuotient[size_t(i)]) {
            const __m128i q = Quotient(acc, _mm_set1_ps(static_cast<float>(s)));
            const int32_t bytes = _mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(q, q), zero));
            std::memcpy(d, &bytes, 4); // the fourth byte is the next pixel's, written next
        } else {
            alignas(16) int32_t t[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(t), acc);
            d[0] = WeightedValue(t[0], s);
            d[1] = WeightedValue(t[1], s);
            d[2] = WeightedValue(t[2], s);
        }
    }
}

// One source row (one channel) into one intermediate row.
void HorizontalRow1(const uint8_t* in, uint8_t* out, const TContributors& c) {
    const int n = static_cast<int>(c.Sum.size());
    const int* index = c.Index.data();
    const int* weight = c.Weight.data();
    for (int i = 0; i < n; ++i) {
        int32_t t = 0;
        for (int k = c.First[size_t(i)]; k < c.First[size_t(i) + 1]; ++k) t += weight[k] * in[index[k]];
        out[i] = WeightedValue(t, c.Sum[size_t(i)]);
    }
}

// Destination row y from the intermediate rows of its contributor list; bytes
// values a row (any channel count).
void VerticalRow(const std::vector<const uint8_t*>& rows, const int* weights, int count, int sum, bool floatQuotient,
                 size_t bytes, uint8_t* out) {
    if (!floatQuotient) {
        for (size_t x = 0; x < bytes; ++x) {
            int32_t t = 0;
            for (int k = 0; k < count; ++k) t += weights[k] * rows[size_t(k)][x];
            out[x] = WeightedValue(t, sum);
        }
        return;
    }
    const __m128i zero = _mm_setzero_si128();
    const __m128 s = _mm_set1_ps(static_cast<float>(sum));
    for (size_t x = 0; x < bytes; x += 16) {
        __m128i a0 = zero, a1 = zero, a2 = zero, a3 = zero;
        for (int k = 0; k < count; k += 2) {
            const bool single = k + 1 == count;
            const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[size_t(k)] + x));
            const __m128i q = single ? zero : _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[size_t(k) + 1] + x));
            const __m128i w = _mm_set1_epi32(PairWeights(weights[k], single ? 0 : weights[k + 1]));
            const __m128i plo = _mm_unpacklo_epi8(p, zero), qlo = _mm_unpacklo_epi8(q, zero);
            const __m128i phi = _mm_unpackhi_epi8(p, zero), qhi = _mm_unpackhi_epi8(q, zero);
            a0 = _mm_add_epi32(a0, _mm_madd_epi16(_mm_unpacklo_epi16(plo, qlo), w));
            a1 = _mm_add_epi32(a1, _mm_madd_epi16(_mm_unpackhi_epi16(plo, qlo), w));
            a2 = _mm_add_epi32(a2, _mm_madd_epi16(_mm_unpacklo_epi16(phi, qhi), w));
            a3 = _mm_add_epi32(a3, _mm_madd_epi16(_mm_unpackhi_epi16(phi, qhi), w));
        }
        const __m128i lo = _mm_packs_epi32(Quotient(a0, s), Quotient(a1, s));
        const __m128i hi = _mm_packs_epi32(Quotient(a2, s), Quotient(a3, s));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(lo, hi));
    }
}

} // namespace

void SeparablePasses(int sw, int sh, int dw, int dh, int channels, const TResampleKernel& kernel,
                     const TRowSource& source, const TRowSink& sink, const TPassProgress& progress) {
    const auto across = AxisLists(sw, dw, kernel, channels);
    const auto down = AxisLists(sh, dh, kernel, 1);
    const TContributors& columns = across->Lists;
    const TPairs& pairs = across->Pairs;
    const TContributors& rows = down->Lists;
    const size_t interBytes = static_cast<size_t>(dw) * channels;
    const size_t stride = Padded(interBytes);

    // Bands of destination rows, each made by one worker from the
    // intermediate rows it reads, which the worker makes as they are first
    // wanted into a ring of a few rows: the intermediate image never exists
    // whole (it would be written to memory and read back), and the rows a
    // destination row reads stay in its worker's cache. Rows at the edges of
    // two bands are made twice, with the same bytes: a band spans some eight
    // times the rows one destination row reads, while the bands stay several
    // a worker.
    int taps = 1, window = 1;
    for (int y = 0; y < dh; ++y) {
        if (rows.Count(y) == 0) continue;
        taps = std::max(taps, rows.Count(y));
        const auto [lo, hi] = std::minmax_element(rows.Index.begin() + rows.First[size_t(y)],
                                                  rows.Index.begin() + rows.First[size_t(y) + 1]);
        window = std::max(window, *hi - *lo + 1);
    }
    const int workers = FilterThreadCount();
    const int bandRows = std::min(std::max(16, static_cast<int>(std::ceil(std::min(8.0 * taps * dh / sh, 256.0)))),
                                  std::max(16, dh / (4 * workers)));
    const int bands = (dh + bandRows - 1) / bandRows;
    TScratchSets sets(workers);
    const size_t inBytes = Padded(static_cast<size_t>(sw) * channels);
    auto band = [&](int b, int worker) {
        TWorkerScratch& w = sets.Get(worker, [&](TWorkerScratch& s) {
            s.In.resize(inBytes);
            s.Out.resize(stride);
            s.Ring.Reset(window, stride);
        });
        auto make = [&](int r, uint8_t* out) {
            source(r, w.In.data());
            if (channels == 3) HorizontalRow3(w.In.data(), out, columns, pairs);
            else HorizontalRow1(w.In.data(), out, columns);
        };
        for (int y = b * bandRows; y < std::min(dh, (b + 1) * bandRows); ++y) {
            const int from = rows.First[size_t(y)], n = rows.Count(y);
            w.List.clear();
            for (int k = from; k < from + n; ++k) w.List.push_back(w.Ring.Row(rows.Index[size_t(k)], make));
            VerticalRow(w.List, rows.Weight.data() + from, n, rows.Sum[size_t(y)], rows.FloatQuotient[size_t(y)] != 0,
                        interBytes, w.Out.data());
            sink(y, w.Out.data());
        }
    };
    if (!progress) return ParallelRows(0, bands - 1, band);
    ParallelRowsReported(0, bands - 1, band, [&](int b) { progress(std::min(dh, (b + 1) * bandRows)); });
}

void StretchPasses(int sw, int sh, int dw, int dh, int channels, const TRowSource& source, const TRowSink& sink) {
    std::vector<uint8_t> in(Padded(static_cast<size_t>(sw) * channels));
    std::vector<uint8_t> out(static_cast<size_t>(dw) * channels);
    int loaded = -1;
    for (int y = 0; y < dh; ++y) {
        const int sy = std::min(static_cast<int>(static_cast<int64_t>(y) * sh / dh), sh - 1);
        if (sy != loaded) source(sy, in.data());
        loaded = sy;
        for (int x = 0; x < dw; ++x) {
            const int sx = std::min(static_cast<int>(static_cast<int64_t>(x) * sw / dw), sw - 1);
            std::memcpy(out.data() + size_t(x) * channels, in.data() + size_t(sx) * channels, size_t(channels));
        }
        sink(y, out.data());
    }
}

} // namespace resample

using namespace resample;

namespace {

// The frame every separable member shares: degenerate sizes, then the passes.
// Returns false when the sizes leave nothing to do.
void RunSeparable(int sw, int sh, int dw, int dh, int channels, TResampleFilter filter, const TRowSource& source,
                  const TRowSink& sink, const std::function<void()>& fillBlack, const TPxProgressEvent& onProgress,
                  void* sender) {
    if (dw <= 0 || dh <= 0) return;
    if (sw <= 0 || sh <= 0) {
        fillBlack();
        return;
    }
    if (sw < 2 && sh < 2) {
        StretchPasses(sw, sh, dw, dh, channels, source, sink);
        return;
    }
    // sh steps for the source rows and dw for the columns, as the rows are done.
    TPassProgress progress;
    if (onProgress) {
        const double f = 100 / (sh + dw + 0.5);
        progress = [=](int done) {
            onProgress(sender, static_cast<int>(static_cast<double>(done) * (sh + dw) / dh * f));
        };
    }
    SeparablePasses(sw, sh, dw, dh, channels, ResampleFilterTable[filter], source, sink, progress);
}

} // namespace

void ResampleBitmap(TPxBitmap& source, TPxBitmap& dest, TResampleFilter filter, const TPxProgressEvent& onProgress,
                    void* sender) {
    if (source.GetPixelFormat() != Pixel24RGB || &source == &dest) return;
    if (filter == rfFastLinear) return FastLinearResampleIE(source, dest, sender, onProgress);
    if (filter == rfBilinear || filter == rfBicubic)
        return InterpolatingResample(source, dest, filter == rfBilinear ? 0 : 1, sender, onProgress);
    if (!IsKernelFilter(filter) || dest.GetPixelFormat() != Pixel24RGB) return;
    TSharedRows in(source), out(dest);
    RunSeparable(source.GetWidth(), source.GetHeight(), dest.GetWidth(), dest.GetHeight(), 3, filter,
                 Rows24(in, source.GetWidth()), Sink24(out, dest.GetWidth()), [&] { FillBlack(dest); }, onProgress,
                 sender);
}

void ResampleTBitmap(TBitmap& source, TBitmap& dest, TResampleFilter filter, const TPxProgressEvent& onProgress,
                     void* sender) {
    if (source.PixelFormat() != pf24bit || &source == &dest) return;
    dest.SetPixelFormat(pf24bit);
    TPxBitmap in, out;
    in.WrapTBitmap(&source, false);
    out.WrapTBitmap(&dest, false);
    if (IsKernelFilter(filter)) ResampleBitmap(in, out, filter, onProgress, sender);
    else if (filter == rfFastLinear || filter == rfBilinear || filter == rfBicubic)
        FastLinearResampleIE(in, out, sender, onProgress);
}

void Resample1Bit(TPxBitmap& source, TPxBitmap& dest, TResampleFilter filter) {
    if (source.GetPixelFormat() != Pixel1Bit || dest.GetPixelFormat() != Pixel24RGB) return;
    if (filter == rfFastLinear || filter == rfBilinear || filter == rfBicubic)
        return LinearResampleIE(source, dest, nullptr, {});
    if (!IsKernelFilter(filter)) return;
    TSharedRows in(source), out(dest);
    RunSeparable(source.GetWidth(), source.GetHeight(), dest.GetWidth(), dest.GetHeight(), 1, filter,
                 RowsBits(in, source.GetWidth()), SinkGrayTo24(out, dest.GetWidth()), [&] { FillBlack(dest); }, {},
                 nullptr);
}

void ResampleMask(const TPxMask& source, TPxMask& dest, TResampleFilter filter) {
    if (source.BitsPerPixel() != 8 || dest.BitsPerPixel() != 8 || &source == &dest) return;
    if (filter == rfFastLinear || filter == rfBilinear || filter == rfBicubic)
        return LinearResampleMask(source, dest, nullptr, {});
    if (!IsKernelFilter(filter)) return;
    RunSeparable(source.Width(), source.Height(), dest.Width(), dest.Height(), 1, filter, MaskRows(source),
                 MaskSink(dest), [&] { dest.Fill(0); }, {}, nullptr);
    UpdateMaskBox(dest);
}

void ResampleAlpha(TPxBitmap& source, TPxBitmap& dest, TResampleFilter filter) {
    TPxMask from, to;
    TPxBitmap::CopyToMask(source, from);
    if (from.BitsPerPixel() != 8) return;
    to.Allocate(dest.GetWidth(), dest.GetHeight(), 8);
    ResampleMask(from, to, filter);
    dest.CopyFromMask(&to);
}

} // namespace sx
