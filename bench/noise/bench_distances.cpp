// The eight colour distances over 10^7 random pixel pairs: the cost per pair
// is the "ns_per_pair" counter. Filters call these in their innermost loops.
#include "noise/distances.h"
#include "noise/numformat.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

// Two pixels per pair at three bytes each make about 60 MB, so the figures include reading the
// pixels from memory.
constexpr size_t kPairs = 10'000'000;

const std::vector<sx::TRGBTriple>& Pixels() {
    static const std::vector<sx::TRGBTriple> v = [] {
        std::mt19937 gen(2024);
        std::vector<sx::TRGBTriple> p(2 * kPairs);
        for (auto& t : p) {
            // One 32-bit draw supplies all three channels from its low 24 bits.
            uint32_t r = gen();
            t = sx::TRGBTriple{uint8_t(r), uint8_t(r >> 8), uint8_t(r >> 16)};
        }
        return p;
    }();
    return v;
}

// N is a template argument, so the distance is chosen at compile time and no run-time dispatch
// enters the cost.
template <int N>
void BM_Distance(benchmark::State& state) {
    const auto& p = Pixels();
    for (auto _ : state) {
        double sum = 0;
        // Pair i is pixels 2i and 2i + 1, so no pixel serves twice. The sum gives each result a
        // use; otherwise the compiler could drop the calls.
        for (size_t i = 0; i < kPairs; ++i) sum += sx::Dist<N>(p[2 * i], p[2 * i + 1]);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kPairs));
    // The inverted rate is time divided by pairs, held in seconds: 10^7 pairs in 20 ms give 2e-9,
    // shown as 2n.
    state.counters["ns_per_pair"] = benchmark::Counter(static_cast<double>(state.iterations() * kPairs),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetLabel(sx::DistanceNormNames[N]);
}

void BM_SumAbsDiff4(benchmark::State& state) {
    const auto& p = Pixels();
    for (auto _ : state) {
        int64_t sum = 0;
        for (size_t i = 0; i < kPairs; ++i) {
            const auto& a = p[2 * i];
            const auto& b = p[2 * i + 1];
            // Packs blue into bits 0 to 7, green into 8 to 15 and red into 16 to 23; channels 1,
            // 2, 3 become 0x030201. The top byte is zero in both words, and the packing is part of
            // the measured time.
            sum += sx::SumAbsDiff4(uint32_t(a.rgbtBlue) | uint32_t(a.rgbtGreen) << 8 | uint32_t(a.rgbtRed) << 16,
                                   uint32_t(b.rgbtBlue) | uint32_t(b.rgbtGreen) << 8 | uint32_t(b.rgbtRed) << 16);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["ns_per_pair"] = benchmark::Counter(static_cast<double>(state.iterations() * kPairs),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_FormatFixed(benchmark::State& state) {
    double v = 12.3456;
    for (auto _ : state) {
        benchmark::DoNotOptimize(sx::FormatFixed(v));
        // A changing argument keeps the compiler from computing the text once and reusing it.
        v += 0.001;
    }
}

} // namespace

BENCHMARK(BM_Distance<0>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Distance<1>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Distance<2>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Distance<3>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Distance<4>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Distance<5>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Distance<6>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Distance<7>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SumAbsDiff4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FormatFixed);

BENCHMARK_MAIN();
