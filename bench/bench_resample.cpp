// The resampler on a 4096 x 4096 24-bit image, reduced to 2048 x 2048 and
// enlarged to 8192 x 8192, with each kernel, the fast linear path and the
// bilinear area path: the literal reference (tests/core/resample) and the
// production member on one core and on all cores, in Mpx/s of output, with
// the ratios production / reference and all cores / (cores x one core). On
// a shared machine the last is read against the plain loop's ratio printed
// beside it, a loop that only computes, timed in the same seconds.
//   bench_resample [--size N] [--production]   (--production: one core only,
//   lines "RESULT <filter> <width> <Mpx/s>" for scripts/bench_resample.sh)
//   bench_resample --repeat FILTER TO THREADS RUNS   (the production member
//   only, for profilers; prints each run's Mpx/s and processor time)
#include "core/pxbitmap.h"
#include "core/resample/resample_oracle.h"
#include "core/resample/separable.h"
#include "platform/cpu.h"
#include "platform/rowpool.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

using namespace sx;

namespace {

const char* kNames[] = {"None",     "Triangle", "Hermite", "Bell",   "BSpline",  "Lanczos3",
                        "Mitchell", "Nearest",  "Linear",  "FastLinear", "Bilinear", "Bicubic"};

double Seconds(const std::function<void()>& run, int times) {
    double best = 1e30;
    for (int i = 0; i < times; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        run();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    return best;
}

double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + t.tv_nsec / 1e9;
}

// The all / one ratio of a loop whose rows only compute, in the same minutes
// as the resampler: on a shared machine the yardstick of the scaling.
double PlainLoopScaling(int cores) {
    std::vector<uint64_t> sums(1024);
    auto loop = [&] {
        ParallelRows(0, static_cast<int>(sums.size()) - 1, [&](int y, int) {
            uint64_t x = uint64_t(y) + 1;
            for (int i = 0; i < 20000; ++i) x ^= x << 13, x ^= x >> 7, x ^= x << 17;
            sums[size_t(y)] = x;
        });
    };
    double one, all;
    {
        ScopedFilterThreads t(1);
        one = 1 / Seconds(loop, 3);
    }
    {
        ScopedFilterThreads t(cores);
        all = 1 / Seconds(loop, 3);
    }
    return all / (cores * one);
}

} // namespace

int main(int argc, char** argv) {
    int size = 4096;
    bool productionOnly = false;
    int repeatFilter = -1, repeatTo = 0, repeatThreads = 1, repeatRuns = 0;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--size") && i + 1 < argc) size = std::max(8, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--production")) productionOnly = true;
        else if (!std::strcmp(argv[i], "--repeat") && i + 4 < argc) {
            for (int f = 0; f < int(std::size(kNames)); ++f)
                if (!std::strcmp(argv[i + 1], kNames[f])) repeatFilter = f;
            repeatTo = std::atoi(argv[i + 2]);
            repeatThreads = std::atoi(argv[i + 3]);
            repeatRuns = std::atoi(argv[i + 4]);
            i += 4;
        }
    }
    TPxBitmap source;
    source.SetMemoryThreshold(UINT64_MAX / 2);
    source.Allocate(size, size, Pixel24RGB);
    for (int y = 0; y < size; ++y) {
        uint8_t* row = source.Scanline<uint8_t>(y);
        for (int x = 0; x < size * 3; ++x) row[x] = uint8_t((x * 7 + y * 13) ^ (x * y >> 9));
    }
    if (repeatFilter >= 0) {
        TPxBitmap dest;
        dest.SetMemoryThreshold(UINT64_MAX / 2);
        dest.Allocate(repeatTo, repeatTo, Pixel24RGB);
        ScopedFilterThreads t(repeatThreads);
        for (int r = 0; r < repeatRuns; ++r) {
            const double cpu0 = ProcessCpuSeconds();
            const double mpx = double(repeatTo) * repeatTo / 1e6 /
                               Seconds([&] { ResampleBitmap(source, dest, TResampleFilter(repeatFilter)); }, 1);
            std::printf("%.1f Mpx/s, %.1f ms of processor time\n", mpx, (ProcessCpuSeconds() - cpu0) * 1e3);
        }
        std::printf("plain loop %.2f\n", PlainLoopScaling(sx::UsableProcessors()));
        return 0;
    }
    const sxtest::Plane plane = productionOnly ? sxtest::Plane{} : sxtest::PlaneOf(source);
    const int cores = sx::UsableProcessors();

    if (!productionOnly)
        std::printf("%-11s %6s %12s %12s %12s %9s %11s %11s %8s\n", "filter", "to", "reference", "one core", "all cores",
                    "vs ref", "scaling", "plain loop", "/ plain");
    for (int dst : {size / 2, size * 2}) {
        TPxBitmap dest;
        dest.SetMemoryThreshold(UINT64_MAX / 2);
        dest.Allocate(dst, dst, Pixel24RGB);
        const double mpx = double(dst) * dst / 1e6;
        for (int f = rfTriangle; f <= rfBilinear; ++f) {
            const auto filter = TResampleFilter(f);
            auto production = [&] { ResampleBitmap(source, dest, filter); };
            double one;
            {
                ScopedFilterThreads t(1);
                one = mpx / Seconds(production, 3);
            }
            if (productionOnly) {
                std::printf("RESULT %s %d %.2f\n", kNames[f], dst, one);
                std::fflush(stdout);
                continue;
            }
            const double plain = PlainLoopScaling(cores);
            double all;
            {
                ScopedFilterThreads t(cores);
                all = mpx / Seconds(production, 3);
            }
            const double reference = mpx / Seconds([&] {
                if (IsKernelFilter(filter)) sxtest::SeparableOracle(plane, dst, dst, filter);
                else if (filter == rfFastLinear) sxtest::FastLinearOracle(plane, dst, dst, false);
                else sxtest::InterpolatingOracle(plane, dst, dst, 0);
            }, 1);
            const double scaling = all / (cores * one);
            std::printf("%-11s %6d %12.1f %12.1f %12.1f %8.2fx %10.2fx %10.2fx %8.2f\n", kNames[f], dst, reference, one,
                        all, one / reference, scaling, plain, scaling / plain);
            std::fflush(stdout);
        }
    }
    if (!productionOnly)
        std::printf("Mpx/s of output; vs ref = one core / reference; scaling = all cores / (%d x one core); plain loop:\n"
                    "the same ratio for a loop that only computes, measured just before (the machine's share)\n",
                    cores);
    double load[3];
    if (!productionOnly && getloadavg(load, 3) == 3)
        std::printf("load average %.2f %.2f %.2f\n", load[0], load[1], load[2]);
    return 0;
}
