#pragma once
// The common frame of the filter benchmarks: the reference filter of the
// tests and the production member (or its row kernel) on the same image in
// one run, on one core and on all cores, with the speed-up table printed at
// the end. With --benchmark_repetitions the table compares the fastest runs.
#include "noise/imagingprocnoise.h"
#include "noise/rowpool.h"
#include "noise/vector/vmfpasses.h"
#include "platform/cpu.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <numeric>
#include <random>
#include <set>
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

// A pass of the vector median working copies, loaded from in and stored to
// out: the production kernel with the packing that the members do.
inline std::function<void(const Image&, Image&)> VmfPasses(const sx::TVmfKernel& k) {
    return [k](const Image& in, Image& out) {
        sx::TVmfPasses run(k, in.Cols(), in.Rows(), false);
        run.LoadRows([&](int y) { return in.Row(y); });
        run.RunPass();
        run.StoreRows([&](int y) { return out.Row(y); });
    };
}

// The image into a 24-bit bitmap of its size, as a loaded file would be.
// In place when the size fits: the workbench's bitmap stays allocated from
// one operation to the next, and fresh pages would charge the next run
// their first-touch and TLB costs.
inline void FillBitmap(sx::TPxBitmap& b, const Image& a) {
    if (b.GetWidth() != a.Cols() || b.GetHeight() != a.Rows() || b.GetPixelFormat() != sx::Pixel24RGB)
        b.Allocate(a.Cols(), a.Rows(), sx::Pixel24RGB);
    for (int y = 0; y < a.Rows(); ++y) std::copy(a.Row(y), a.Row(y) + a.Cols(), b.Scanline<sx::TRGBTriple>(y));
}

struct FilterCase {
    std::string name;
    const Image* image;                                     // lives as long as the run
    std::function<void(Image&)> reference;                  // one pass on a copy of the image
    std::function<void(sx::TImagingProcNoise&)> production; // one pass on the processor's bitmap, or
    std::function<void(const Image& in, Image& out)> kernel = {}; // the rows straight from image to image
};

namespace detail {

inline std::map<std::string, double>& Rates() {
    static std::map<std::string, double> rates;
    return rates;
}

// The fastest repetition: on a busy machine the mean mostly measures the
// other processes. Applied to times and rates alike, so only its time is used.
inline double Fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

inline std::map<std::string, double>& Pixels() {
    static std::map<std::string, double> pixels;
    return pixels;
}

inline void SetRate(benchmark::State& state, const Image& img) {
    state.counters["Mpx/s"] = benchmark::Counter(double(img.Cols()) * img.Rows() * double(state.iterations()) / 1e6,
                                                 benchmark::Counter::kIsRate);
}

// The table takes each benchmark's rate, or with --benchmark_repetitions the
// rate of its fastest repetition.
class Collector : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            const std::string& name = r.run_name.function_name;
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "fastest") {
                Rates()[name] = Pixels()[name] / (r.GetAdjustedRealTime() * 1e-3) / 1e6; // milliseconds
                fastest_.insert(name);
                continue;
            }
            auto it = r.counters.find("Mpx/s");
            if (it != r.counters.end() && r.run_type == Run::RT_Iteration && !fastest_.count(name))
                Rates()[name] = it->second;
        }
        ConsoleReporter::ReportRuns(runs);
    }

private:
    std::set<std::string> fastest_;
};

} // namespace detail

// How much more of a plain arithmetic loop all cores do together than one.
// Where cores share execution units, or the host is busy, this is below the
// core count, and it bounds what any filter can reach on all cores.
inline double PlainLoopScaling(int cores) {
    auto run = [](int threads) {
        std::atomic<bool> stop{false};
        std::vector<uint64_t> done(static_cast<size_t>(threads));
        std::vector<std::thread> pool;
        for (int t = 0; t < threads; ++t)
            pool.emplace_back([&stop, &n = done[static_cast<size_t>(t)]] {
                uint64_t a = 1, b = 2, c = 3, d = 4;
                while (!stop.load(std::memory_order_relaxed)) {
                    for (int i = 0; i < 1000; ++i) {
                        a = a * 3 + 1, b = b * 5 + 3, c = c * 7 + 5, d = d * 9 + 7;
                        asm volatile("" : "+r"(a), "+r"(b), "+r"(c), "+r"(d));
                    }
                    n += 1000;
                }
            });
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        stop = true;
        for (std::thread& t : pool) t.join();
        return static_cast<double>(std::accumulate(done.begin(), done.end(), uint64_t{0}));
    };
    const double one = run(1);
    return run(cores) / one;
}

// Registers "<name>/reference", "<name>/1 core" and "<name>/all cores" for
// every case, runs what the command line selects and prints the table.
inline int RunFilterBenchmarks(int argc, char** argv, const std::vector<FilterCase>& cases) {
    const int cores = sx::UsableProcessors();
    for (const FilterCase& f : cases) {
        for (const char* label : {"/reference", "/1 core", "/all cores"})
            detail::Pixels()[f.name + label] = double(f.image->Cols()) * f.image->Rows();
        benchmark::RegisterBenchmark((f.name + "/reference").c_str(), [&f](benchmark::State& state) {
            for (auto _ : state) {
                state.PauseTiming();
                Image img = *f.image;
                state.ResumeTiming();
                f.reference(img);
                benchmark::DoNotOptimize(img.Data());
            }
            detail::SetRate(state, *f.image);
        })->Unit(benchmark::kMillisecond)->UseRealTime()->ComputeStatistics("fastest", detail::Fastest);
        for (int threads : {1, cores}) {
            const std::string label = threads == 1 ? "/1 core" : "/all cores";
            benchmark::RegisterBenchmark((f.name + label).c_str(), [&f, threads](benchmark::State& state) {
                sx::ScopedFilterThreads scoped(threads);
                const Image& a = *f.image;
                if (f.kernel) {
                    Image out = a;
                    for (auto _ : state) {
                        f.kernel(a, out);
                        benchmark::DoNotOptimize(out.Data());
                    }
                    detail::SetRate(state, a);
                    return;
                }
                sx::TImagingProcNoise proc;
                sx::TPxBitmap& b = *proc.GetPxBitmap();
                for (auto _ : state) {
                    state.PauseTiming();
                    FillBitmap(b, a);
                    state.ResumeTiming();
                    f.production(proc);
                }
                detail::SetRate(state, a);
            })->Unit(benchmark::kMillisecond)->UseRealTime()->ComputeStatistics("fastest", detail::Fastest);
        }
    }

    benchmark::Initialize(&argc, argv);
    detail::Collector reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    auto& rates = detail::Rates();
    // Other work on the machine skews the rates; the ratios of one run less so.
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) == 3) std::printf("\nload average %.2f %.2f %.2f\n", load[0], load[1], load[2]);
    std::printf("a plain arithmetic loop on all cores: %.2fx of one core\n", PlainLoopScaling(cores));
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
