// Vector directional and vector angle impulse filters: the production members
// against the literal reference on the same 512 x 512 noisy image, on one
// core and on all cores. Prints the speed-up table.
// The reference is compiled in here: benchmarks do not link the test sources.
#include "noise/imagingprocnoise.h"
#include "noise/rowpool.h"
#include "noise/vdf.h"
#include "noise/vdf_oracle.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

using namespace sx;

namespace {

// With this side the ramp below just fills a byte: 511 / 2 = 255 and (511 + 511) / 4 = 255.
constexpr int kSize = 512;

// A smooth colour ramp with 10 % impulses.
const TRGBTripleDynamicArray& NoisyImage() {
    static const TRGBTripleDynamicArray img = [] {
        TRGBTripleDynamicArray m(kSize, kSize);
        uint32_t s = 12345;
        // A linear congruential generator modulo 2^32. The top byte is used because the low bits
        // of such a generator repeat with short periods.
        auto rnd = [&] { return (s = s * 134775813u + 1) >> 24; };
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                TRGBTriple p{uint8_t(x / 2), uint8_t(y / 2), uint8_t((x + y) / 4)};
                // 26 of 256 values pass, about 10.2 %. Only then is a second number drawn, whose
                // low bit chooses white or black.
                if (rnd() < 26) p = rnd() & 1 ? TRGBTriple{255, 255, 255} : TRGBTriple{0, 0, 0};
                m(x, y) = p;
            }
        return m;
    }();
    return img;
}

// kind 0..2: VDF of that filter type; 3: the impulse filter (Beta 10).
struct Filter {
    // Also the key that joins the parts: benchmarks are registered as name plus suffix, and the
    // table looks up the same strings.
    std::string name;
    int kind, mask;
};
constexpr double kBeta = 10;

void SetRate(benchmark::State& state) {
    state.counters["Mpx/s"] = benchmark::Counter(double(kSize) * kSize * double(state.iterations()) / 1e6,
                                                 benchmark::Counter::kIsRate);
}

std::map<std::string, double> gRates;

class Collector : public benchmark::ConsoleReporter {
public:
    // Collects the rates for the final table while the base class still prints the usual console
    // lines. Aggregate rows are skipped, so only measured runs are stored. The key is the bare
    // function name, without the suffix that UseRealTime adds to the printed one.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            auto it = r.counters.find("Mpx/s");
            if (it != r.counters.end() && r.run_type == Run::RT_Iteration) gRates[r.run_name.function_name] = it->second;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char** argv) {
    const char* kinds[] = {"BVDF", "DDF", "OtherDDF", "Impulse"};
    std::vector<Filter> filters;
    for (int mask : {1, 2})
        for (int kind = 0; kind < 4; ++kind) {
            if (mask == 2 && (kind == 1 || kind == 2)) continue; // as BVDF, one more term
            filters.push_back({std::string(kinds[kind]) + (mask == 1 ? " 3x3" : " 5x5"), kind, mask});
        }
    const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
    // The lambdas hold f by reference and run only in RunSpecifiedBenchmarks, so filters must be
    // complete before this loop and must not grow afterwards: a reallocation would leave the
    // references dangling.
    for (const Filter& f : filters) {
        benchmark::RegisterBenchmark((f.name + "/reference").c_str(), [&f](benchmark::State& state) {
            for (auto _ : state) {
                state.PauseTiming();
                // The reference overwrites its argument, so each pass gets its own copy, made
                // while the clock is stopped.
                TRGBTripleDynamicArray img = NoisyImage();
                state.ResumeTiming();
                if (f.kind < 3) oracle::VDFRun(img, 1, f.mask, f.kind);
                else oracle::VectorDirectionImpulseRun(img, 0, 0, kSize - 1, kSize - 1, 1, 1, kBeta, f.mask, true);
                benchmark::DoNotOptimize(img.Data());
            }
            SetRate(state);
        })->Unit(benchmark::kMillisecond)->UseRealTime();
        for (int threads : {1, cores}) {
            // On a single-core machine both rounds of this loop get the label "/1 core" and no
            // "/all cores" entry exists.
            const std::string label = threads == 1 ? "/1 core" : "/all cores";
            // threads is captured by value because the loop variable is gone when the benchmark
            // runs.
            benchmark::RegisterBenchmark((f.name + label).c_str(), [&f, threads](benchmark::State& state) {
                ScopedFilterThreads scoped(threads);
                TImagingProcNoise proc;
                TPxBitmap& b = *proc.GetPxBitmap();
                const TRGBTripleDynamicArray& a = NoisyImage();
                for (auto _ : state) {
                    state.PauseTiming();
                    b.Allocate(kSize, kSize, Pixel24RGB);
                    // Puts the noisy pixels back before every pass, since the members filter the
                    // bitmap in place.
                    for (int y = 0; y < kSize; ++y) std::copy(a.Row(y), a.Row(y) + kSize, b.Scanline<TRGBTriple>(y));
                    state.ResumeTiming();
                    if (f.kind < 3) proc.VDF(1, uint8_t(f.mask), TVDFType(f.kind), false, "");
                    else proc.VectorDirectionImpulse(1, uint8_t(f.mask), 1, kBeta, false, true, "");
                }
                SetRate(state);
            })->Unit(benchmark::kMillisecond)->UseRealTime();
        }
    }

    benchmark::Initialize(&argc, argv);
    Collector reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\n%-16s %12s %12s %14s %16s\n", "filter", "reference", "1 core", "1 core / ref", "all / 1 core");
    for (const Filter& f : filters) {
        const auto ref = gRates.find(f.name + "/reference"), one = gRates.find(f.name + "/1 core"),
                   all = gRates.find(f.name + "/all cores");
        // A benchmark filter on the command line can leave entries out; without both rates there
        // is no ratio, and the row is dropped.
        if (ref == gRates.end() || one == gRates.end()) continue;
        // These are rates, so production over reference is the speed-up: 4 Mpx/s beside 0.5 prints
        // 8.0x. A missing all-cores rate prints as 0.00x.
        std::printf("%-16s %9.2f Mpx/s %9.2f Mpx/s %12.1fx %10.2fx of %d\n", f.name.c_str(), ref->second, one->second,
                    one->second / ref->second, all == gRates.end() ? 0.0 : all->second / one->second, cores);
    }
    return 0;
}
