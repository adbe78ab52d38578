// The effect kernels, the edge detector and the frequency-domain image on a
// 2048 x 2048 picture: each production kernel beside its literal reference
// (tests/core/effects/effects_oracle.h, tests/core/fft/fft_oracle.h) on one
// core, then the production kernels on all cores. Fastest of a few runs, each
// from the same picture. Usage: bench_effects [SIZE] [REPEATS] [--production]
// (--production: one core, the production kernels alone, "name ms" lines
// for scripts/bench_effects.sh).
#include "core/effects/edgedetect.h"
#include "core/effects/morph.h"
#include "core/effects/userfilter.h"
#include "core/fft/ftimage.h"
#include "core/pxbitmap.h"
#include "platform/cpu.h"
#include "platform/rowpool.h"

#include "core/effects/effects_oracle.h"
#include "core/fft/fft_oracle.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using sx::TPxBitmap;

// Soft shapes with texture and a little noise, as a photograph has.
void Picture(TPxBitmap& b, int n) {
    // The threshold is set before Allocate, here and again in Fastest, so that the picture and its
    // copies are made under the same setting.
    b.SetMemoryThreshold(UINT64_MAX / 2);
    b.Allocate(n, n, sx::Pixel24RGB);
    uint32_t seed = 7;
    for (int y = 0; y < n; ++y) {
        uint8_t* row = b.Scanline(y);
        for (int x = 0; x < n; ++x) {
            // A linear congruential step on 32 bits that wraps by design. The fixed start of 7
            // gives the same noise in each run, so times from separate runs refer to the same
            // pixels.
            seed = seed * 134775813u + 1;
            // The top three bits give 0 to 7, so the noise runs from -4 to 3.
            const int noise = int(seed >> 29) - 4;
            const double dx = x - n * 0.4, dy = y - n * 0.55;
            // A disc of radius n / 3 around (0.4 n, 0.55 n), brighter by 90; its rim gives the
            // edge detector a strong edge.
            const int disc = dx * dx + dy * dy < n * n / 9.0 ? 90 : 0;
            // Ramp 0 to 63, disc 0 or 90, checks of 37 x 53 pixels 0 or 40: v reaches at most 193.
            // The second channel, 2 * v, can therefore pass 255, and the third can do so where v
            // is near 0, which is why the sums are clamped before the cast.
            const int v = (x * 97 / n + y * 61 / n) % 64 + disc + ((x / 37 + y / 53) % 2) * 40;
            row[3 * x] = uint8_t(std::clamp(v + noise + 20, 0, 255));
            row[3 * x + 1] = uint8_t(std::clamp(2 * v + noise, 0, 255));
            row[3 * x + 2] = uint8_t(std::clamp(255 - v + noise, 0, 255));
        }
    }
}

// The kernels write into the bitmap they get, so each round works on a fresh copy, made before the
// clock starts. The minimum is kept because other load on the machine can only lengthen a run.
double Fastest(int repeats, TPxBitmap& source, const std::function<void(TPxBitmap&)>& run) {
    double best = 1e300;
    for (int i = 0; i < repeats; ++i) {
        TPxBitmap b;
        b.SetMemoryThreshold(UINT64_MAX / 2);
        b.Assign(source);
        const auto t0 = std::chrono::steady_clock::now();
        run(b);
        best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    return best;
}

} // namespace

int main(int argc, char** argv) {
    const int n = argc > 1 ? std::atoi(argv[1]) : 2048;
    const int repeats = argc > 2 ? std::atoi(argv[2]) : 3;
    TPxBitmap picture;
    Picture(picture, n);
    // The nine weights add up to 12 - 8 = 4, the same number as the last member.
    const sx::TPxUserFilter sharpen{{-1, -1, -1, -1, 12, -1, -1, -1, -1}, 4};
    struct Pair {
        std::string name;
        // The least ratio of reference time to production time hoped for. It is only printed
        // beside the measured one; a slower kernel does not change the exit status.
        double wanted;
        std::function<void(TPxBitmap&)> production, reference;
        bool scales; // compared on all cores too
    };
    // Some of these lambdas hold n and sharpen by reference, so the table must not outlive main's
    // locals. Each pair passes the same parameters to both sides; change one and the other must
    // follow, or the ratio compares different work.
    const std::vector<Pair> pairs = {
        {"BuildFT type 1 + GetInverseImage", 2,
         [](TPxBitmap& b) {
             sx::TPxFtImage ft;
             ft.BuildFT(b, 1);
             ft.GetInverseImage(b);
         },
         [](TPxBitmap& b) { sx::oracle::InverseImage(sx::oracle::BuildFT(b, 1), b); }, true},
        {"EdgeDetect", 2,
         [](TPxBitmap& b) {
             sx::TPxProgressRec progress;
             sx::EdgeDetectKernel(b, b, 7, 0.99, 0.9, 0, true, progress);
         },
         [](TPxBitmap& b) { sx::oracle::EdgeDetect(b, b, 7, 0.99, 0.9, 0, true); }, false},
        {"UserFilterKernel", 3,
         [&](TPxBitmap& b) {
             sx::TPxProgressRec progress;
             sx::UserFilterKernel(b, sharpen, 0, 0, n, n, progress);
         },
         [&](TPxBitmap& b) { sx::oracle::UserFilter(b, sharpen, 0, 0, n, n); }, true},
        {"MorphKernel radius 10", 10, [&](TPxBitmap& b) { sx::MorphKernel(b, 10, 0, 0, 0, n, n, {}, nullptr); },
         [&](TPxBitmap& b) { sx::oracle::Morph(b, 10, 0, 0, 0, n, n); }, true},
    };
    const int cores = sx::UsableProcessors();
    // The flag is recognised only as the third argument, so size and repeats have to stand before
    // it: bench_effects 2048 3 --production.
    if (argc > 3 && std::string(argv[3]) == "--production") {
        sx::SetFilterThreadCount(1);
        for (const Pair& p : pairs) std::printf("%s\t%.3f\n", p.name.c_str(), Fastest(repeats, picture, p.production));
        return 0;
    }
    std::vector<double> one(pairs.size()), ref(pairs.size()), all(pairs.size());
    sx::SetFilterThreadCount(1);
    for (size_t i = 0; i < pairs.size(); ++i) {
        one[i] = Fastest(repeats, picture, pairs[i].production);
        // The reference gets a single round, whatever the repeats, while production gets the
        // fastest of several.
        ref[i] = Fastest(1, picture, pairs[i].reference);
        std::printf("%-34s one core %10.1f ms   reference %10.1f ms\n", pairs[i].name.c_str(), one[i], ref[i]);
    }
    // From here on the kernels may use all usable cores; the one-core figures above must be
    // complete before this call.
    sx::SetFilterThreadCount(cores);
    // Pairs that do not scale keep 0 in all, and the table below tests the same flag before it
    // divides by that entry.
    for (size_t i = 0; i < pairs.size(); ++i)
        if (pairs[i].scales) all[i] = Fastest(repeats, picture, pairs[i].production);
    double load[3] = {0, 0, 0};
    // getloadavg returns how many samples it filled in, hence the test for 3. A high load tells
    // the reader that other work may have disturbed the times.
    if (getloadavg(load, 3) == 3) std::printf("\nload average %.2f %.2f %.2f\n", load[0], load[1], load[2]);
    std::printf("%d x %d picture, %d cores\n\n", n, n, cores);
    std::printf("%-34s %14s %20s\n", "kernel", "vs reference", "all cores / one core");
    for (size_t i = 0; i < pairs.size(); ++i) {
        std::printf("%-34s %7.1fx (>= %2.0f)", pairs[i].name.c_str(), ref[i] / one[i], pairs[i].wanted);
        // The goal is 60 percent of perfect scaling: on 8 cores one[i] / all[i] should reach 4.8.
        if (pairs[i].scales) std::printf("   %5.1fx (>= %.1f)", one[i] / all[i], 0.6 * cores);
        std::printf("\n");
    }
    return 0;
}
