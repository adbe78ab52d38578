// Vector median filters: the production kernels against the reference filters
// of the tests on the same 512 x 512 noisy image, on one core and on all
// cores. Prints the speed-up table at the end; on a busy machine run it with
// --benchmark_repetitions=10 so that the table compares the fastest runs.
#include "noise/vmf_oracle.h"
#include "noise/rowpool.h"
#include "noise/vmfrun.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using sx::oracle::Image;
constexpr int kSize = 512;

// A smooth colour ramp with 10 % impulses.
const Image& NoisyImage() {
    static const Image img = [] {
        Image m(kSize, kSize);
        uint32_t s = 12345;
        auto rnd = [&] { return (s = s * 134775813u + 1) >> 24; };
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                sx::TRGBTriple p{uint8_t(x / 2), uint8_t(y / 2), uint8_t((x + y) / 4)};
                if (rnd() < 26) p = rnd() & 1 ? sx::TRGBTriple{255, 255, 255} : sx::TRGBTriple{0, 0, 0};
                m(x, y) = p;
            }
        return m;
    }();
    return img;
}

struct Filter {
    std::string name;          // e.g. "VMF3x3 L1"
    std::function<void(Image&)> reference;
    sx::TVmfKernel kernel;
};

void RunProduction(const sx::TVmfKernel& k, Image& img) {
    sx::TVmfPasses run(k, img.Cols(), img.Rows(), false);
    run.LoadRows([&](int y) { return img.Row(y); });
    run.RunPass();
    run.StoreRows([&](int y) { return img.Row(y); });
}

void SetRate(benchmark::State& state) {
    state.counters["Mpx/s"] = benchmark::Counter(double(kSize) * kSize * double(state.iterations()) / 1e6,
                                                 benchmark::Counter::kIsRate);
}

std::map<std::string, double> gRates;

// The fastest repetition: on a busy machine the mean mostly measures the
// other processes. Applied to times and rates alike, so only its time is used.
double Fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

// The table takes each benchmark's rate, or with --benchmark_repetitions the
// rate of its fastest repetition.
class Collector : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            const std::string& name = r.run_name.function_name;
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "fastest") {
                gRates[name] = double(kSize) * kSize / (r.GetAdjustedRealTime() * 1e-3) / 1e6; // milliseconds
                fastest_.insert(name);
                continue;
            }
            auto it = r.counters.find("Mpx/s");
            if (it != r.counters.end() && r.run_type == Run::RT_Iteration && !fastest_.count(name))
                gRates[name] = it->second;
        }
        ConsoleReporter::ReportRuns(runs);
    }

private:
    std::set<std::string> fastest_;
};

} // namespace

int main(int argc, char** argv) {
    const std::vector<Filter> filters = {
        {"VMF3x3 L1", [](Image& m) { sx::oracle::VMF3x3(m, 1, 0); }, sx::Vmf3x3Kernel(0)},
        {"VMF3x3 L2", [](Image& m) { sx::oracle::VMF3x3(m, 1, 1); }, sx::Vmf3x3Kernel(1)},
        {"VMF 5x5 L1", [](Image& m) { sx::oracle::VMF(m, 1, 0, 2); }, sx::VmfWindowKernel(0, 2)},
        {"VMF 5x5 L2", [](Image& m) { sx::oracle::VMF(m, 1, 1, 2); }, sx::VmfWindowKernel(1, 2)},
        {"VMF_ND", [](Image& m) { sx::oracle::VMF_ND(m, 1, 3, 50); }, sx::VmfNdKernel(3, 50)},
    };
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    for (const Filter& f : filters) {
        benchmark::RegisterBenchmark((f.name + "/reference").c_str(), [&f](benchmark::State& state) {
            for (auto _ : state) {
                state.PauseTiming();
                Image img = NoisyImage();
                state.ResumeTiming();
                f.reference(img);
                benchmark::DoNotOptimize(img.Data());
            }
            SetRate(state);
        })->Unit(benchmark::kMillisecond)->UseRealTime()->ComputeStatistics("fastest", Fastest);
        for (int threads : {1, cores}) {
            const std::string label = threads == 1 ? "/1 core" : "/all cores";
            benchmark::RegisterBenchmark((f.name + label).c_str(), [&f, threads](benchmark::State& state) {
                sx::ScopedFilterThreads scoped(threads);
                for (auto _ : state) {
                    state.PauseTiming();
                    Image img = NoisyImage();
                    state.ResumeTiming();
                    RunProduction(f.kernel, img);
                    benchmark::DoNotOptimize(img.Data());
                }
                SetRate(state);
            })->Unit(benchmark::kMillisecond)->UseRealTime()->ComputeStatistics("fastest", Fastest);
        }
    }

    benchmark::Initialize(&argc, argv);
    Collector reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\n%-12s %12s %12s %14s %16s\n", "filter", "reference", "1 core", "1 core / ref", "all / 1 core");
    for (const Filter& f : filters) {
        const auto ref = gRates.find(f.name + "/reference"), one = gRates.find(f.name + "/1 core"),
                   all = gRates.find(f.name + "/all cores");
        if (ref == gRates.end() || one == gRates.end()) continue;
        std::printf("%-12s %9.2f Mpx/s %9.2f Mpx/s %12.1fx %10.2fx of %d\n", f.name.c_str(), ref->second, one->second,
                    one->second / ref->second, all == gRates.end() ? 0.0 : all->second / one->second, cores);
    }
    return 0;
}
