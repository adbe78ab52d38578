// Magic-wand selections beside their references: the outline of a 4000 x 3000
// image of one region, with the peak memory each takes beyond the image, and
// the fill of a region at tolerance 20 in a photo-like image. Prints the
// ratios. The peak is counted by this program's operator new.
#include "core/magicwand_oracle.h" // the tests' references
#include "core/select/magicwand.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <new>

namespace {

// Bytes requested and not yet freed, without the headers, and the highest such total since Measure
// last reset it. Both are atomic because any thread may allocate.
std::atomic<long long> gLive{0}, gPeak{0};

// Each block carries its size in front, so that delete knows what it frees.
constexpr size_t kHeader = 16;

// The caller's pointer lies 16 bytes into the malloc block. The header is that large, though a
// size_t needs less, so that the 16-byte alignment malloc gives on common 64-bit platforms is
// kept.
void* Allocate(size_t n) {
    void* p = std::malloc(n + kHeader);
    if (p == nullptr) throw std::bad_alloc();
    *static_cast<size_t*>(p) = n;
    // The addition yields the new total in one atomic step, so each thread compares a total that
    // really occurred.
    const long long live = gLive += static_cast<long long>(n);
    long long peak = gPeak.load();
    // Raises the peak without losing a higher one from another thread. A failed exchange reloads
    // peak: with live 500 and peak 300, if another thread stores 600 first, the loop sees 600 and
    // stops.
    while (live > peak && !gPeak.compare_exchange_weak(peak, live)) {}
    return static_cast<char*>(p) + kHeader;
}

// Takes only pointers that came from Allocate, since it steps back over the header to find both
// the size and the start of the malloc block. Null is allowed, as delete requires.
void Free(void* p) {
    if (p == nullptr) return;
    void* block = static_cast<char*>(p) - kHeader;
    gLive -= static_cast<long long>(*static_cast<size_t*>(block));
    std::free(block);
}

} // namespace

// These replace the global operators for the whole program. New and delete must be replaced
// together: a block from Allocate given to a plain free would be off by the header. Memory taken
// directly with malloc is not counted.
void* operator new(size_t n) { return Allocate(n); }
void* operator new[](size_t n) { return Allocate(n); }
// The nothrow form must report failure as null, so the bad_alloc from Allocate is caught here.
void* operator new(size_t n, const std::nothrow_t&) noexcept {
    try {
        return Allocate(n);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p) noexcept { Free(p); }
void operator delete[](void* p) noexcept { Free(p); }
// The size passed in is not needed, as the header already holds it.
void operator delete(void* p, size_t) noexcept { Free(p); }
void operator delete[](void* p, size_t) noexcept { Free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Free(p); }

namespace {

using Clock = std::chrono::steady_clock;

struct TRun {
    double Seconds = 1e30;
    long long PeakBytes = 0;  // beyond what was live before the run
};

// Best time of rounds; the peak of the last.
TRun Measure(int rounds, const std::function<void()>& run) {
    TRun r;
    for (int i = 0; i < rounds; ++i) {
        const long long before = gLive.load();
        // The peak restarts from what is live now. Otherwise an earlier, hungrier run, such as a
        // reference, would hide the peak of this one.
        gPeak = before;
        const auto t0 = Clock::now();
        run();
        r.Seconds = std::min(r.Seconds, std::chrono::duration<double>(Clock::now() - t0).count());
        // Only the growth counts: with 36 MB live before the run and a highest total of 60 MB,
        // this gives 24 MB. The image itself, allocated earlier, is thus left out.
        r.PeakBytes = gPeak.load() - before;
    }
    return r;
}

void Allocate24(sx::TPxBitmap& b, int w, int h) {
    b.SetMemoryThreshold(UINT64_MAX / 2);
    b.Allocate(w, h, sx::Pixel24RGB);
}

// Smooth shading of a few broad shapes with a little grain, as a photo: at
// tolerance 20 a click gives a large region with a ragged edge and holes.
void Photo(sx::TPxBitmap& b, int w, int h) {
    Allocate24(b, w, h);
    uint32_t s = 2024;
    for (int y = 0; y < h; ++y) {
        uint8_t* p = b.Scanline(y);
        for (int x = 0; x < w; ++x) {
            const double u = double(x) / w, v = double(y) / h;
            // Shade stays within 120 plus or minus 38, that is 82 to 158. With grain of -4 to 3
            // the middle channel g lies between 78 and 161, so the clamps are only a guard should
            // the constants change.
            const double shade = 120 + 30 * std::sin(3 * u + 2 * std::sin(4 * v)) * std::cos(3 * v - 2 * u) +
                                 8 * std::sin(40 * u * v);
            s = s * 1664525u + 1013904223u;
            const int grain = static_cast<int>(s >> 29) - 4;
            const int g = std::clamp(static_cast<int>(shade) + grain, 0, 255);
            p[3 * x] = static_cast<uint8_t>(g / 2 + 40);
            p[3 * x + 1] = static_cast<uint8_t>(g);
            p[3 * x + 2] = static_cast<uint8_t>(std::min(255, g + 30));
        }
    }
}

} // namespace

int main() {
    sx::TPxBitmap::SetStaleRowCheck(false);
    constexpr int kW = 4000, kH = 3000;
    sx::TPxBitmap plain;
    Allocate24(plain, kW, kH);
    // One value in all bytes makes the image a single region, so the outline's box is the whole
    // 4000 x 3000 image.
    for (int y = 0; y < kH; ++y) std::fill_n(plain.Scanline(y), 3 * kW, uint8_t{90});

    size_t points = 0;
    // One round for the reference, five for production. Each run overwrites points, so the number
    // printed below comes from the last one, with the maxFilter argument true.
    const TRun polyOracle = Measure(1, [&] { points = sx::oracle::MagicWandPolygon(plain, kW / 2, kH / 2, false, 0).size(); });
    const TRun poly = Measure(5, [&] { points = sx::MagicWandPolygon(plain, kW / 2, kH / 2, false, 0).size(); });
    const TRun polyGrown = Measure(5, [&] { points = sx::MagicWandPolygon(plain, kW / 2, kH / 2, true, 0).size(); });
    benchmark::DoNotOptimize(points);

    constexpr int kPW = 3000, kPH = 2000;
    sx::TPxBitmap photo;
    Photo(photo, kPW, kPH);
    const int cx = kPW / 2, cy = kPH / 2;
    sx::TPxMask mask;
    mask.Allocate(kPW, kPH, 1);
    // The mask is allocated once outside and cleared inside each run, so each round starts from an
    // empty selection. The clearing is part of the time on both sides.
    const TRun fillOracle = Measure(3, [&] {
        mask.Clear();
        sx::oracle::MagicWandFill(photo, cx, cy, false, 20, mask);
    });
    // Counted before the production runs clear the mask, so this is the size of the reference's
    // selection.
    int selected = 0;
    for (int y = 0; y < kPH; ++y)
        for (int x = 0; x < kPW; ++x) selected += mask.IsPointInside(x, y);
    const TRun fill = Measure(5, [&] {
        mask.Clear();
        sx::MagicWandFill(photo, cx, cy, false, 20, mask);
    });
    const TRun fillGrown = Measure(5, [&] {
        mask.Clear();
        sx::MagicWandFill(photo, cx, cy, true, 20, mask);
    });

    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) == 3) std::printf("load average %.2f %.2f %.2f\n", load[0], load[1], load[2]);
    // The peaks are divided by 12,000,000 pixels: a growth of 24 MB prints as 2.00 bytes a box
    // pixel.
    const double box = double(kW) * kH;
    std::printf("\nMagicWandPolygon, %d x %d of one colour (%zu points):\n", kW, kH, points);
    std::printf("  reference   %8.1f ms   peak %7.2f bytes a box pixel\n", polyOracle.Seconds * 1e3,
                polyOracle.PeakBytes / box);
    std::printf("  production  %8.1f ms   peak %7.2f bytes a box pixel   %6.1fx the reference\n", poly.Seconds * 1e3,
                poly.PeakBytes / box, polyOracle.Seconds / poly.Seconds);
    std::printf("  maxFilter   %8.1f ms   peak %7.2f bytes a box pixel\n", polyGrown.Seconds * 1e3,
                polyGrown.PeakBytes / box);
    std::printf("\nMagicWandFill, %d x %d photo, tolerance 20 (%d pixels selected):\n", kPW, kPH, selected);
    std::printf("  reference   %8.1f ms\n", fillOracle.Seconds * 1e3);
    // Reference time over production time, so a number above 1 means that production is faster.
    std::printf("  production  %8.1f ms   %6.1fx the reference\n", fill.Seconds * 1e3, fillOracle.Seconds / fill.Seconds);
    std::printf("  maxFilter   %8.1f ms\n", fillGrown.Seconds * 1e3);
    return 0;
}
