// Mean and crossing level median mean filters: the production rows against
// the literal reference, single-threaded and on all cores.
// The reference is compiled in here: benchmarks do not link the test sources.
#include "noise/amf_oracle.h"
#include "noise/imagingprocnoise.h"
#include "noise/rowpool.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <thread>

using namespace sx;

namespace {

// The generator is seeded with the same constant on every call, so the oracle and the production
// runs filter identical pixels. Braced initialisers are evaluated left to right, which also fixes
// which draw goes to which channel.
TRGBTripleDynamicArray Noisy(int w, int h) {
    std::mt19937 gen(7);
    TRGBTripleDynamicArray a(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) a(x, y) = TRGBTriple{uint8_t(gen()), uint8_t(gen()), uint8_t(gen())};
    return a;
}

constexpr int kW = 96, kH = 64;

// hardware_concurrency may return 0 when the count is unknown; the lower bound of 1 keeps the
// thread count valid.
int AllCores() { return int(std::max(1u, std::thread::hardware_concurrency())); }

// Must run after the timing loop, when iterations() holds the final count. kIsRate divides the
// value by the elapsed time: 1,000 iterations of 96 x 64 pixels give 6.144 megapixels before that
// division.
void Rate(benchmark::State& state) {
    state.counters["Mpx/s"] =
        benchmark::Counter(double(kW) * kH * state.iterations() / 1e6, benchmark::Counter::kIsRate);
}

// range(0): mask size; range(1): 0 AMF, 1 CLMMF with L1, 2 CLMMF with L2.
void BM_AMFOracle(benchmark::State& state) {
    const int r = int(state.range(0)), kind = int(state.range(1));
    const auto a = Noisy(kW, kH);
    for (auto _ : state)
        benchmark::DoNotOptimize(kind == 0 ? oracle::AMFPass(a, r) : oracle::CLMMFPass(a, r, kind - 1, 2.0));
    Rate(state);
}

void RunProduction(benchmark::State& state, int threads) {
    const int r = int(state.range(0)), kind = int(state.range(1));
    const auto a = Noisy(kW, kH);
    // The setting outlives this call, so each production run sets its own count before the loop
    // and does not depend on which benchmark ran earlier.
    SetFilterThreadCount(threads);
    TImagingProcNoise proc;
    TPxBitmap& b = *proc.GetPxBitmap();
    for (auto _ : state) {
        // The noisy source is copied in again with the clock stopped, so every iteration filters
        // the same input and the refill is not counted.
        state.PauseTiming();
        b.Allocate(kW, kH, Pixel24RGB);
        for (int y = 0; y < kH; ++y) std::copy(a.Row(y), a.Row(y) + kW, b.Scanline<TRGBTriple>(y));
        state.ResumeTiming();
        if (kind == 0) proc.AMF(1, uint8_t(r), false, "");
        else proc.CLMMF(true, 1, 1.0, 2.0, kind - 1, uint8_t(r), false, "");
    }
    Rate(state);
}

void BM_AMFOneCore(benchmark::State& state) { RunProduction(state, 1); }
void BM_AMFAllCores(benchmark::State& state) { RunProduction(state, AllCores()); }

// Registers six runs per benchmark, with the mask size varying fastest: {1, 0}, {2, 0}, {1, 1} and
// so on up to {2, 2}.
void Args(benchmark::internal::Benchmark* b) {
    for (int kind : {0, 1, 2})
        for (int r : {1, 2}) b->Args({r, kind});
}

} // namespace

BENCHMARK(BM_AMFOracle)->Apply(Args)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AMFOneCore)->Apply(Args)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AMFAllCores)->Apply(Args)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
