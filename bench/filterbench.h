#pragma once
// The common frame of the filter benchmarks: the reference filter of the
// tests and the production member on the same image in one run, on one core
// and on all cores, with the speed-up table printed at the end.
#include "noise/imagingprocnoise.h"
#include "noise/rowpool.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace sxbench {

using Image = sx::TRGBTripleDynamicArray;

// A smooth colour ramp with 10 % black and white impulses.
inline Image RampWithImpulses(int size) {
    Image m(size, size);
    uint32_t s = 12345;
    auto rnd = [&] { return (s = s * 134775813u + 1) >> 24; };
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            sx::TRGBTriple p{uint8_t(x / 2), uint8_t(y / 2), uint8_t((x + y) / 4)};
            if (rnd() < 26) p = rnd() & 1 ? sx::TRGBTriple{255, 255, 255} : sx::TRGBTriple{0, 0, 0};
            m(x, y) = p;
        }
    return m;
}

// Independent random colours: no two window pixels alike, the costliest case
// for table look-ups.
inline Image RandomColours(int w, int h) {
    std::mt19937 gen(7);
    Image a(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) a(x, y) = sx::TRGBTriple{uint8_t(gen()), uint8_t(gen()), uint8_t(gen())};
    return a;
}

struct FilterCase {
    std::string name;
    const Image* image;                                     // lives as long as the run
    std::function<void(Image&)> reference;                  // one pass on a copy of the image
    std::function<void(sx::TImagingProcNoise&)> production; // one pass on the processor's bitmap
};

namespace detail {

inline std::map<std::string, double>& Rates() {
    static std::map<std::string, double> rates;
    return rates;
}

inline void SetRate(benchmark::State& state, const Image& img) {
    state.counters["Mpx/s"] = benchmark::Counter(double(img.Cols()) * img.Rows() * double(state.iterations()) / 1e6,
                                                 benchmark::Counter::kIsRate);
}

class Collector : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            auto it = r.counters.find("Mpx/s");
            if (it != r.counters.end() && r.run_type == Run::RT_Iteration)
                Rates()[r.run_name.function_name] = it->second;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace detail

// Registers "<name>/reference", "<name>/1 core" and "<name>/all cores" for
// every case, runs what the command line selects and prints the table.
inline int RunFilterBenchmarks(int argc, char** argv, const std::vector<FilterCase>& cases) {
    const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
    for (const FilterCase& f : cases) {
        benchmark::RegisterBenchmark((f.name + "/reference").c_str(), [&f](benchmark::State& state) {
            for (auto _ : state) {
                state.PauseTiming();
                Image img = *f.image;
                state.ResumeTiming();
                f.reference(img);
                benchmark::DoNotOptimize(img.Data());
            }
            detail::SetRate(state, *f.image);
        })->Unit(benchmark::kMillisecond)->UseRealTime();
        for (int threads : {1, cores}) {
            const std::string label = threads == 1 ? "/1 core" : "/all cores";
            benchmark::RegisterBenchmark((f.name + label).c_str(), [&f, threads](benchmark::State& state) {
                sx::ScopedFilterThreads scoped(threads);
                sx::TImagingProcNoise proc;
                sx::TPxBitmap& b = *proc.GetPxBitmap();
                const Image& a = *f.image;
                for (auto _ : state) {
                    state.PauseTiming();
                    b.Allocate(a.Cols(), a.Rows(), sx::Pixel24RGB);
                    for (int y = 0; y < a.Rows(); ++y)
                        std::copy(a.Row(y), a.Row(y) + a.Cols(), b.Scanline<sx::TRGBTriple>(y));
                    state.ResumeTiming();
                    f.production(proc);
                }
                detail::SetRate(state, a);
            })->Unit(benchmark::kMillisecond)->UseRealTime();
        }
    }

    benchmark::Initialize(&argc, argv);
    detail::Collector reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    auto& rates = detail::Rates();
    std::printf("\n%-22s %12s %12s %14s %16s\n", "filter", "reference", "1 core", "1 core / ref", "all / 1 core");
    for (const FilterCase& f : cases) {
        const auto ref = rates.find(f.name + "/reference"), one = rates.find(f.name + "/1 core"),
                   all = rates.find(f.name + "/all cores");
        if (ref == rates.end() || one == rates.end()) continue;
        std::printf("%-22s %9.3f Mpx/s %9.3f Mpx/s %12.1fx %10.2fx of %d\n", f.name.c_str(), ref->second, one->second,
                    one->second / ref->second, all == rates.end() ? 0.0 : all->second / one->second, cores);
    }
    return 0;
}

} // namespace sxbench
