// Quality measures and noise generators on a 2048 x 2048 pair.
#include "core/pxbitmap.h"
#include "noise/measures.h"
#include "noise/noisemodels.h"
#include "platform/random.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kSize = 2048;

// A smooth gradient and a noisy copy of it, as a filter run would compare.
struct Pair {
    std::unique_ptr<sx::TPxBitmap> ref, img;
    Pair() : ref(std::make_unique<sx::TPxBitmap>()), img(std::make_unique<sx::TPxBitmap>()) {
        ref->Allocate(kSize, kSize, sx::Pixel24RGB);
        img->Allocate(kSize, kSize, sx::Pixel24RGB);
        for (int y = 0; y < kSize; ++y) {
            auto* a = ref->Scanline<sx::TRGBTriple>(y);
            auto* b = img->Scanline<sx::TRGBTriple>(y);
            for (int x = 0; x < kSize; ++x) {
                // The divisors fit the side of 2048: 2047 / 8 = 255 and 4094 / 16 = 255, so the
                // casts lose nothing.
                a[x] = sx::TRGBTriple{static_cast<uint8_t>(x / 8), static_cast<uint8_t>(y / 8),
                                      static_cast<uint8_t>((x + y) / 16)};
                b[x] = a[x];
            }
        }
        // The seed is global state and must be set before the noise is drawn, so that each run
        // measures the same noisy copy.
        sx::RandSeed = 1;
        sx::AddGaussianNoiseRect(*img, 0, 0, kSize - 1, kSize - 1, 10.0, sx::ncColor);
    }
};

// Built on the first call and shared by both benchmarks, which fetch it before their timed loops.
// BM_GaussianNoise changes img, so BM_QualityMeasures is registered first to see the copy with a
// single layer of noise.
Pair& SharedPair() {
    static Pair p;
    return p;
}

void BM_QualityMeasures(benchmark::State& state) {
    Pair& p = SharedPair();
    const bool lab = state.range(0) != 0;
    for (auto _ : state) {
        // A fresh result for each iteration, so nothing carries over from the one before.
        sx::TQualityMeasures m;
        sx::MeasureImages(*p.ref, *p.img, lab, {}, m);
        benchmark::DoNotOptimize(m);
    }
    state.counters["Mpx/s"] = benchmark::Counter(static_cast<double>(kSize) * kSize * 1e-6 * state.iterations(),
                                                 benchmark::Counter::kIsRate);
}
BENCHMARK(BM_QualityMeasures)->Arg(0)->Arg(1)->ArgName("lab")->Unit(benchmark::kMillisecond);

// Each iteration adds noise on top of the last one's output, with no reset. The argument is cast
// straight to the channel enum, so it must be a valid value of it.
void BM_GaussianNoise(benchmark::State& state) {
    Pair& p = SharedPair();
    for (auto _ : state)
        sx::AddGaussianNoiseRect(*p.img, 0, 0, kSize - 1, kSize - 1, 10.0, static_cast<sx::TNoiseChannel>(state.range(0)));
    state.counters["Mpx/s"] = benchmark::Counter(static_cast<double>(kSize) * kSize * 1e-6 * state.iterations(),
                                                 benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GaussianNoise)->Arg(0)->Arg(1)->ArgName("channel")->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
