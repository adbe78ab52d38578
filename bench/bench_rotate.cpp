// Rotation of a 4096 x 4096 picture: the shear rotation by 30 degrees with
// antialias beside its reference (one core), and on all cores; the quarter
// turns and flips beside a plain copy of the image's rows. Prints the ratios.
#include "core/geometry/flip.h"
#include "core/geometry/rotate90.h"
#include "core/geometry/rotateshear.h"
#include "core/rotate_oracle.h" // the tests' reference rotations
#include "platform/cpu.h"
#include "platform/rowpool.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>

namespace {

// A square picture keeps its dimensions in a quarter turn, so one destination serves the copy and
// both turns.
constexpr int kSide = 4096;
using Clock = std::chrono::steady_clock;

void MakePicture(sx::TPxBitmap& b) {
    b.SetMemoryThreshold(UINT64_MAX / 2);
    b.Allocate(kSide, kSide, sx::Pixel24RGB);
    // x counts bytes, not pixels, and the cast keeps the sum modulo 256: x = 100, y = 50 gives 700
    // + 650 + 86 = 1436, stored as 156.
    for (int y = 0; y < kSide; ++y) {
        auto* r = b.Scanline<uint8_t>(y);
        for (int x = 0; x < kSide * 3; ++x) r[x] = static_cast<uint8_t>(x * 7 + y * 13 + (x ^ y));
    }
}

// Best of rounds, in seconds; setup is not timed.
double Best(int rounds, const std::function<void()>& setup, const std::function<void()>& run) {
    // Larger than any real timing, so the first round replaces it; with zero rounds it would be
    // returned as it is.
    double best = 1e30;
    for (int i = 0; i < rounds; ++i) {
        setup();
        const auto t0 = Clock::now();
        run();
        // The minimum is kept rather than the mean, because other load on the machine can only
        // lengthen a round.
        best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count());
    }
    return best;
}

} // namespace

int main() {
    sx::TPxBitmap::SetStaleRowCheck(false);
    sx::TPxBitmap source, work, dest;
    MakePicture(source);
    const uint8_t bg[3] = {0, 0, 0};
    // The shear and flip kernels take a single bitmap and work in place. Without this reset before
    // each round, the second round would turn an already turned picture.
    auto fresh = [&] {
        work.SetMemoryThreshold(UINT64_MAX / 2);
        work.AssignBitmap(source);
    };
    const int cores = sx::UsableProcessors();

    double oracle = 0, one = 0, all = 0;
    {
        // The conversion to the reference's own image type stays outside the timing, and the block
        // releases that copy before the production runs.
        sx::oracle::TImg picture = sx::oracle::FromBitmap(source);
        oracle = Best(1, [] {}, [&] { benchmark::DoNotOptimize(sx::oracle::RotateShear(picture, true, 30, bg).D.data()); });
    }
    {
        // The limit to one thread is tied to this block; the all-cores run has to stay outside it.
        sx::ScopedFilterThreads single(1);
        one = Best(3, fresh, [&] { sx::RotateKernel(work, true, nullptr, 30, sx::TRGBTriple{}, nullptr); });
    }
    all = Best(3, fresh, [&] { sx::RotateKernel(work, true, nullptr, 30, sx::TRGBTriple{}, nullptr); });

    dest.SetMemoryThreshold(UINT64_MAX / 2);
    dest.Allocate(kSide, kSide, sx::Pixel24RGB);
    const size_t rowLen = static_cast<size_t>(source.GetRowLen());
    // The yardstick for turns and flips: a memcpy of each row in a plain loop on the calling
    // thread. No setup is needed, as the source is only read.
    const double copy = Best(5, [] {}, [&] {
        for (int y = 0; y < kSide; ++y) std::memcpy(dest.GetScanline(y), source.GetScanline(y), rowLen);
        benchmark::DoNotOptimize(dest.GetScanline(0));
    });
    const double right = Best(5, [] {}, [&] { sx::Rotate90Right(source, dest); });
    const double left = Best(5, [] {}, [&] { sx::Rotate90Left(source, dest); });
    double rightOne = 0, leftOne = 0;
    {
        // One core beside the one-core copy: the figure a busy machine disturbs least.
        sx::ScopedFilterThreads single(1);
        rightOne = Best(5, [] {}, [&] { sx::Rotate90Right(source, dest); });
        leftOne = Best(5, [] {}, [&] { sx::Rotate90Left(source, dest); });
    }
    // The second argument picks the direction: 0 is reported below as left-right, 1 as top-bottom.
    const double flop = Best(5, fresh, [&] { sx::FlipKernel(work, 0); });
    const double flip = Best(5, fresh, [&] { sx::FlipKernel(work, 1); });

    double load[3];
    // getloadavg returns how many averages it obtained, so the line is printed only when all three
    // are filled in.
    if (getloadavg(load, 3) == 3) std::printf("load average %.2f %.2f %.2f\n", load[0], load[1], load[2]);
    std::printf("%d x %d, 24-bit, %d hardware threads\n", kSide, kSide, cores);
    std::printf("shear rotation 30, antialias: reference %8.3f s\n", oracle);
    std::printf("  one core                   %8.3f s  %6.2fx the reference (at least 3 wanted)\n", one, oracle / one);
    // The wanted figure grows with the machine: 8 hardware threads ask for 0.6 * 8 = 4.8 times one
    // core.
    std::printf("  all cores                  %8.3f s  %6.2fx one core (at least %.1f wanted)\n", all, one / all,
                0.6 * cores);
    std::printf("plain copy of the rows       %8.3f s\n", copy);
    const struct {
        const char* name;
        double secs;
    } rows[] = {{"Rotate90Right", right},
                {"Rotate90Right, one core", rightOne},
                {"Rotate90Left", left},
                {"Rotate90Left, one core", leftOne},
                {"Flip left-right", flop}, {"Flip top-bottom", flip}};
    // Copy time over own time gives relative speed: a copy of 0.010 s beside a turn of 0.025 s
    // prints 0.40x, and above 1 means faster than the copy.
    for (const auto& r : rows)
        std::printf("%-28s %8.3f s  %6.2fx the copy's speed (at least 0.3 wanted)\n", r.name, r.secs, copy / r.secs);
    return 0;
}
