// Heavy-tailed kernel test filters: the production rows against the literal
// reference, single-threaded and on all cores.
// The reference is compiled in here: benchmarks do not link the test sources.
#include "noise/imagingprocnoise.h"
#include "noise/rowpool.h"
#include "noise/studentkernel_oracle.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <thread>

using namespace sx;

namespace {

// The fixed seed gives every benchmark the same picture. Braced initialisers are evaluated left to
// right, so the order of the three draws is fixed too.
TRGBTripleDynamicArray Noisy(int w, int h) {
    std::mt19937 gen(7);
    TRGBTripleDynamicArray a(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) a(x, y) = TRGBTriple{uint8_t(gen()), uint8_t(gen()), uint8_t(gen())};
    return a;
}

constexpr int kW = 96, kH = 64;

void Rate(benchmark::State& state) {
    // Call this after the timing loop, when the iteration count is complete. One pass is 96 * 64 =
    // 6144 pixels, so 1000 passes in 2 s report about 3.07 Mpx/s.
    state.counters["Mpx/s"] =
        benchmark::Counter(double(kW) * kH * state.iterations() / 1e6, benchmark::Counter::kIsRate);
}

// range(0): the radius, 1 or 2.
void BM_StudentKernelOracle(benchmark::State& state) {
    const int r = int(state.range(0));
    const auto a = Noisy(kW, kH);
    for (auto _ : state) benchmark::DoNotOptimize(oracle::StudentKernelTestPass(a, r, 1.0));
    Rate(state);
}

void RunProduction(benchmark::State& state, int threads) {
    const int r = int(state.range(0));
    const auto a = Noisy(kW, kH);
    SetFilterThreadCount(threads);
    TImagingProcNoise proc;
    TPxBitmap& b = *proc.GetPxBitmap();
    for (auto _ : state) {
        // The filter works on the bitmap in place, so the noisy input is put back before each
        // pass, with the clock stopped; otherwise later passes would filter an already filtered
        // image.
        state.PauseTiming();
        b.Allocate(kW, kH, Pixel24RGB);
        for (int y = 0; y < kH; ++y) std::copy(a.Row(y), a.Row(y) + kW, b.Scanline<TRGBTriple>(y));
        state.ResumeTiming();
        // Any radius other than 1 takes the R2 member, so the registrations must pass only 1 or 2.
        if (r == 1) proc.StudentKernelTestR1(1, false, 1.0, "");
        else proc.StudentKernelTestR2(1, false, 1.0, "");
    }
    Rate(state);
}

void BM_StudentKernelOneCore(benchmark::State& state) { RunProduction(state, 1); }
void BM_StudentKernelAllCores(benchmark::State& state) {
    // hardware_concurrency may return 0 when the number is unknown; the maximum turns that into
    // one thread.
    RunProduction(state, int(std::max(1u, std::thread::hardware_concurrency())));
}

} // namespace

BENCHMARK(BM_StudentKernelOracle)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StudentKernelOneCore)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StudentKernelAllCores)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
