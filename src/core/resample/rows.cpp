/*
 * Carries pixel rows between bitmaps or masks and the resampling passes, and keeps the workers'
 * scratch memory from one run to the next. A source callback unpacks a row into plain bytes, a
 * pass works on them in its worker's scratch set, and a sink callback writes the finished row out.
 * The scratch sets sit in one mutex-guarded list for the whole process: a run takes its sets at
 * the start and gives them back at the end.
 */
#include "core/resample/rows.h"

#include "core/pxmask.h"
#include "platform/forksafe.h"
#include "platform/rowpool.h"

#include <algorithm>
#include <cstring>

namespace sx::resample {

void RunRows(int count, const std::function<void(int y, int worker)>& row, const TPassProgress& progress) {
    if (!progress) return ParallelRows(0, count - 1, row);
    // With 4 threads this is 32, so 100 rows report 32, 64, 96 and, through the last-row test,
    // 100.
    const int every = std::max(16, 8 * FilterThreadCount());
    ParallelRowsReported(0, count - 1, row, [&](int y) {
        if ((y + 1) % every == 0 || y == count - 1) progress(y + 1);
    });
}

void TRowRing::Reset(int slots, size_t stride) {
    FStride = stride;
    // The block only grows, and a new one replaces it instead of a resize, which would copy old
    // rows nobody reads.
    if (FCells.size() < size_t(slots) * stride) FCells = decltype(FCells)(size_t(slots) * stride);
    // No row is numbered -1, so every slot is made anew; a reused ring would otherwise hand out
    // rows of an earlier run.
    FLoaded.assign(size_t(slots), -1);
}

namespace {

// Sets kept between runs: a few for each hardware thread, none above 4 MB.
constexpr size_t kKeptSets = 64;
constexpr size_t kKeptSetBytes = size_t{4} << 20;

struct TKeptScratch {
    TKeptScratch() { HoldAcrossFork(Mutex); }
    std::mutex Mutex;
    std::vector<std::unique_ptr<TWorkerScratch>> Sets;
};
TKeptScratch& KeptScratch() {
    constinit static TMadeOnce<TKeptScratch> kept; // lives to the end of the process
    return kept.Get();
}

size_t ScratchBytes(const TWorkerScratch& s) {
    return s.In.capacity() + s.Out.capacity() + s.Sums.capacity() * sizeof(uint32_t) + s.Acc.capacity() * sizeof(double) +
           s.List.capacity() * sizeof(const uint8_t*) + s.Ring.Bytes();
}

} // namespace

TScratchSets::TScratchSets(int workers) : FSets(size_t(workers)), FReady(size_t(workers)) {
    TKeptScratch& k = KeptScratch();
    std::lock_guard<std::mutex> lock(k.Mutex);
    auto& kept = k.Sets;
    for (auto& s : FSets) {
        if (kept.empty()) {
            s = std::make_unique<TWorkerScratch>();
        } else {
            // A kept set arrives with its old sizes and bytes, which is why Get runs prepare
            // before a worker's first use.
            s = std::move(kept.back());
            kept.pop_back();
        }
    }
}

TScratchSets::~TScratchSets() {
    TKeptScratch& k = KeptScratch();
    std::lock_guard<std::mutex> lock(k.Mutex);
    auto& kept = k.Sets;
    // Sets not taken back are freed with FSets, after the lock is released.
    for (auto& s : FSets)
        if (kept.size() < kKeptSets && ScratchBytes(*s) <= kKeptSetBytes) kept.push_back(std::move(s));
}

// The callback holds rows by reference, so rows must outlive it. The copy is made inside With,
// while the row pointer is valid.
TRowSource Rows24(TSharedRows& rows, int width) {
    return [&rows, width](int y, uint8_t* out) {
        rows.With(y, [&](const uint8_t* in) { std::memcpy(out, in, static_cast<size_t>(width) * 3); });
    };
}

TRowSource RowsBits(TSharedRows& rows, int width) {
    return [&rows, width](int y, uint8_t* out) {
        rows.With(y, [&](const uint8_t* in) {
            // The highest bit is the leftmost pixel: x = 10 tests 0x20 in byte 1.
            for (int x = 0; x < width; ++x) out[x] = (in[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
        });
    };
}

TRowSink Sink24(TSharedRows& rows, int width) {
    return [&rows, width](int y, const uint8_t* row) {
        rows.With(y, [&](uint8_t* out) { std::memcpy(out, row, static_cast<size_t>(width) * 3); });
    };
}

TRowSink SinkGrayTo24(TSharedRows& rows, int width) {
    return [&rows, width](int y, const uint8_t* row) {
        rows.With(y, [&](uint8_t* out) {
            for (int x = 0; x < width; ++x) out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = row[x];
        });
    };
}

TRowSource MaskRows(const TPxMask& mask) {
    return [&mask](int y, uint8_t* out) { std::memcpy(out, mask.GetScanline(y), static_cast<size_t>(mask.Width())); };
}

TRowSink MaskSink(TPxMask& mask) {
    return [&mask](int y, const uint8_t* row) { std::memcpy(mask.GetScanline(y), row, static_cast<size_t>(mask.Width())); };
}

void UpdateMaskBox(TPxMask& mask) {
    mask.SetEmptyBox();
    for (int y = 0; y < mask.Height(); ++y) {
        const uint8_t* row = mask.GetScanline(y);
        int first = -1, last = -1;
        for (int x = 0; x < mask.Width(); ++x)
            if (row[x]) {
                if (first < 0) first = x;
                last = x;
            }
        // A row of zeros must not bring its -1 into X1.
        if (first < 0) continue;
        mask.X1 = std::min(mask.X1, first);
        mask.X2 = std::max(mask.X2, last);
        mask.Y1 = std::min(mask.Y1, y);
        mask.Y2 = std::max(mask.Y2, y);
    }
}

void FillBlack(TPxBitmap& dest) {
    for (int y = 0; y < dest.GetHeight(); ++y) std::memset(dest.GetScanline(y), 0, static_cast<size_t>(dest.GetRowLen()));
}

} // namespace sx::resample
