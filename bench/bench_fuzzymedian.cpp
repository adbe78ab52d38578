// Fuzzy vector and per-channel medians: the production rows against the literal reference,
// single-threaded and on all cores.
// The reference is compiled in here: benchmarks do not link the test sources.
#include "noise/fuzzymedian_oracle.h"
#include "noise/imagingprocnoise.h"
#include "noise/rowpool.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <thread>

using namespace sx;

namespace {

// The generator is seeded with 7 on each call, so the reference and the production benchmarks
// filter identical pixels. Each channel takes the low byte of its own draw.
TRGBTripleDynamicArray Noisy(int w, int h) {
    std::mt19937 gen(7);
    TRGBTripleDynamicArray a(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) a(x, y) = TRGBTriple{uint8_t(gen()), uint8_t(gen()), uint8_t(gen())};
    return a;
}

constexpr int kW = 48, kH = 32;

// The argument m comes from Arg below, 1 or 5. The reference takes the picture as input and hands
// back its result, so nothing needs restoring between iterations; DoNotOptimize keeps the unused
// result from being optimised away.
void BM_FuzzyVectorMedianOracle(benchmark::State& state) {
    const int m = static_cast<int>(state.range(0));
    const auto a = Noisy(kW, kH);
    for (auto _ : state) benchmark::DoNotOptimize(oracle::FuzzyVectorMedianPass(a, m, NormL1, 2.0));
    // kIsRate divides by the elapsed time. One iteration is 48 * 32 = 1536 pixels, so 1000
    // iterations in 2 seconds show as about 0.77 Mpx/s.
    state.counters["Mpx/s"] = benchmark::Counter(double(kW) * kH * state.iterations() / 1e6, benchmark::Counter::kIsRate);
}

void RunProduction(benchmark::State& state, int threads) {
    const int m = static_cast<int>(state.range(0));
    const auto a = Noisy(kW, kH);
    // Set on each entry, so a benchmark does not depend on the thread count that the one before it
    // left behind.
    SetFilterThreadCount(threads);
    TImagingProcNoise proc;
    // A reference to the component's own bitmap: what is copied into b below is what the filter
    // call on proc works on.
    TPxBitmap& b = *proc.GetPxBitmap();
    for (auto _ : state) {
        // The noisy pixels are put back before each call, with the clock stopped. Without this,
        // later iterations would start from an already filtered picture, and the copy would count
        // as filter time.
        state.PauseTiming();
        b.Allocate(kW, kH, Pixel24RGB);
        // Copied row by row through Scanline, so no assumption is made about how the bitmap's rows
        // follow each other in memory.
        for (int y = 0; y < kH; ++y) std::copy(a.Row(y), a.Row(y) + kW, b.Scanline<TRGBTriple>(y));
        state.ResumeTiming();
        // The norm and the 2.0 match the reference call above and have to change together with it.
        proc.FuzzyVectorMedian(1, uint8_t(m), 2.0, false, "", NormL1);
    }
    state.counters["Mpx/s"] = benchmark::Counter(double(kW) * kH * state.iterations() / 1e6, benchmark::Counter::kIsRate);
}

void BM_FuzzyVectorMedianOneCore(benchmark::State& state) { RunProduction(state, 1); }
void BM_FuzzyVectorMedianAllCores(benchmark::State& state) {
    // hardware_concurrency may return 0 when the number is unknown; max then makes it one thread.
    RunProduction(state, int(std::max(1u, std::thread::hardware_concurrency())));
}

void BM_FuzzyMedianRGBOracle(benchmark::State& state) {
    const int m = static_cast<int>(state.range(0));
    const auto a = Noisy(kW, kH);
    for (auto _ : state) benchmark::DoNotOptimize(oracle::FuzzyMedianRGBPass(a, m, 2.0));
    state.counters["Mpx/s"] = benchmark::Counter(double(kW) * kH * state.iterations() / 1e6, benchmark::Counter::kIsRate);
}

// The same scheme as RunProduction, with the refill outside the timing, for the per-channel
// filter, which takes no norm.
void RunRGB(benchmark::State& state, int threads) {
    const int m = static_cast<int>(state.range(0));
    const auto a = Noisy(kW, kH);
    SetFilterThreadCount(threads);
    TImagingProcNoise proc;
    TPxBitmap& b = *proc.GetPxBitmap();
    for (auto _ : state) {
        state.PauseTiming();
        b.Allocate(kW, kH, Pixel24RGB);
        for (int y = 0; y < kH; ++y) std::copy(a.Row(y), a.Row(y) + kW, b.Scanline<TRGBTriple>(y));
        state.ResumeTiming();
        proc.FuzzyMedianRGBChannels(1, uint8_t(m), 2.0, false, "");
    }
    state.counters["Mpx/s"] = benchmark::Counter(double(kW) * kH * state.iterations() / 1e6, benchmark::Counter::kIsRate);
}

void BM_FuzzyMedianRGBOneCore(benchmark::State& state) { RunRGB(state, 1); }
void BM_FuzzyMedianRGBAllCores(benchmark::State& state) {
    RunRGB(state, int(std::max(1u, std::thread::hardware_concurrency())));
}

} // namespace

// Real time is used because the CPU time of the main thread would leave out work done in other
// threads and make the all-cores rows look too fast.
BENCHMARK(BM_FuzzyVectorMedianOracle)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FuzzyVectorMedianOneCore)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FuzzyVectorMedianAllCores)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK(BM_FuzzyMedianRGBOracle)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FuzzyMedianRGBOneCore)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FuzzyMedianRGBAllCores)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
