// The image cache against the heap: 10,000 images of 100 x 100 read in
// random order, each read through LockBitmap / ReleaseBitmap, beside a plain
// heap copy of the same rows in the same run; and, for the drawing path, the
// rows read through GetBits, which maps the slot (only ten stay mapped, so
// nearly every read maps one and unmaps another). Prints the times per read
// and their ratios to the heap copy.
#include "core/cache/virtualdiblist.h"
#include "core/pxbitmap.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <random>
#include <vector>

namespace {

constexpr int kImages = 10000;
constexpr int kSide = 100;
constexpr int kRounds = 5;
constexpr int kViewReads = 1000; // of each round: mapping is slow on some machines

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

} // namespace

int main() {
    sx::TPxBitmap::SetStaleRowCheck(false);
    sx::TPxBitmap image;
    image.SetMemoryThreshold(UINT64_MAX / 2);
    image.Allocate(kSide, kSide, sx::Pixel24RGB);
    const size_t rowLen = static_cast<size_t>(image.GetRowLen());
    const size_t bytes = rowLen * kSide;

    sx::TPxVirtualDIBList list;
    if (!list.ReserveSpace(kSide, kSide, 24, kImages)) {
        std::fprintf(stderr, "cannot reserve the cache file\n");
        return 1;
    }
    std::vector<sx::TPxVirtualDIBEntry*> entries;
    std::vector<std::vector<uint8_t>> heap;
    for (int i = 0; i < kImages; ++i) {
        for (int y = 0; y < kSide; ++y) std::memset(image.GetScanline(y), (i + y) & 0xFF, rowLen);
        entries.push_back(list.AddImage(image));
        if (!entries.back()) {
            std::fprintf(stderr, "cannot add image %d\n", i);
            return 1;
        }
        heap.emplace_back(bytes);
        for (int y = 0; y < kSide; ++y) std::memcpy(heap.back().data() + y * rowLen, image.GetScanline(y), rowLen);
    }

    std::vector<int> order(kImages);
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), std::mt19937(12345));

    std::vector<uint8_t> dest(bytes);
    double bestCache = 1e30, bestHeap = 1e30, bestView = 1e30;
    uint64_t sum = 0;
    for (int round = 0; round < kRounds; ++round) {
        auto t0 = Clock::now();
        for (int i : order) {
            sx::TBitmap* b = list.LockBitmap(entries[static_cast<size_t>(i)]);
            sum += b->ScanLine(kSide / 2)[7];
            list.ReleaseBitmap(b, false);
        }
        auto t1 = Clock::now();
        for (int i : order) {
            const uint8_t* src = heap[static_cast<size_t>(i)].data();
            for (int y = 0; y < kSide; ++y) std::memcpy(dest.data() + y * rowLen, src + y * rowLen, rowLen);
            benchmark::DoNotOptimize(dest.data());
            sum += dest[kSide / 2 * rowLen + 7];
        }
        auto t2 = Clock::now();
        for (int n = 0; n < kViewReads; ++n) {
            const uint8_t* src = list.GetBits(entries[static_cast<size_t>(order[static_cast<size_t>(n)])]);
            for (int y = 0; y < kSide; ++y) std::memcpy(dest.data() + y * rowLen, src + y * rowLen, rowLen);
            benchmark::DoNotOptimize(dest.data());
            sum += dest[kSide / 2 * rowLen + 7];
        }
        auto t3 = Clock::now();
        bestCache = std::min(bestCache, Seconds(t0, t1));
        bestHeap = std::min(bestHeap, Seconds(t1, t2));
        bestView = std::min(bestView, Seconds(t2, t3));
    }
    benchmark::DoNotOptimize(sum);

    double load[3];
    if (getloadavg(load, 3) == 3) std::printf("load average %.2f %.2f %.2f\n", load[0], load[1], load[2]);
    const double cacheUs = bestCache / kImages * 1e6, heapUs = bestHeap / kImages * 1e6;
    const double viewUs = bestView / kViewReads * 1e6;
    std::printf("%d images of %d x %d in random order, best of %d rounds\n", kImages, kSide, kSide, kRounds);
    std::printf("heap copy of the same rows           %9.2f us per read\n", heapUs);
    std::printf("LockBitmap + ReleaseBitmap           %9.2f us per read  %8.2fx the heap copy (at most 10x wanted)\n",
                cacheUs, cacheUs / heapUs);
    std::printf("GetBits, mapping a view per read     %9.2f us per read  %8.2fx the heap copy\n", viewUs,
                viewUs / heapUs);
    return 0;
}
