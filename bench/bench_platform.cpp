// The process-wide generator is drawn once per noisy pixel channel.
#include "platform/random.h"

#include <benchmark/benchmark.h>

static void BM_RandomReal(benchmark::State& state) {
    sx::RandSeed = 0;
    double sum = 0;
    for (auto _ : state) sum += sx::Random();
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RandomReal);

BENCHMARK_MAIN();
