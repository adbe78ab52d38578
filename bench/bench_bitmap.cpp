// Sequential row access of a 4096 x 4096 24-bit image: every row fetched with
// GetScanline and read in full, in heap storage and in the mapped file.
#include "core/pxbitmap.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>

namespace {

// The threshold steers where Allocate puts the image, and expected names the storage that must
// result. A mismatch skips the run, since its figure would otherwise be reported under the wrong
// storage.
void RowAccess(benchmark::State& state, uint64_t threshold, sx::TPxBitmapLocation expected) {
    constexpr int kSide = 4096;
    const bool savedCheck = sx::TPxBitmap::GetStaleRowCheck();
    sx::TPxBitmap::SetStaleRowCheck(false);
    sx::TPxBitmap b;
    b.SetMemoryThreshold(threshold);
    b.Allocate(kSide, kSide, sx::Pixel24RGB);
    if (b.GetLocation() != expected) {
        state.SkipWithError("image not in the expected storage");
        return;
    }
    const size_t rowLen = static_cast<size_t>(b.GetRowLen());
    // Writing every row before the loop touches the pages once, so first-use page faults are kept
    // out of the timing.
    for (int y = 0; y < kSide; ++y) std::memset(b.GetScanline(y), y & 0xFF, rowLen);
    for (auto _ : state) {
        uint64_t sum = 0;
        for (int y = 0; y < kSide; ++y) {
            const auto* row = static_cast<const uint64_t*>(b.GetScanline(y));
            // Reads whole 8-byte words: 4096 pixels of 3 bytes make 12,288 bytes, or 1,536 words
            // with no remainder.
            for (size_t i = 0; i < rowLen / 8; ++i) sum += row[i];
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(rowLen) * kSide);
    sx::TPxBitmap::SetStaleRowCheck(savedCheck);
}

// Half the 64-bit range lies far above the image's roughly 50 million bytes, while a threshold of
// 1 lies below it.
void BM_RowAccessHeap(benchmark::State& state) { RowAccess(state, UINT64_MAX / 2, sx::LocationMemory); }
void BM_RowAccessMapped(benchmark::State& state) { RowAccess(state, 1, sx::LocationMappedFile); }

} // namespace

BENCHMARK(BM_RowAccessHeap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RowAccessMapped)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
