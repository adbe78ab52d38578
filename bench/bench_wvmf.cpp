// Thresholded, weighted and fast modified vector medians: the production
// engine against the reference filters of the tests on the same 512 x 512
// noisy image, on one core and on all cores, and the 3 x 3 test form against
// its reference. Prints the speed-up table with the load of the machine.
#include "noise/clampedwindow.h"
#include "noise/rowpool.h"
#include "noise/wvmf_oracle.h" // tests/noise, through the oracle library

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

using sx::oracle::WImage;
using sx::oracle::WRule;
constexpr int kSize = 512;

// A smooth colour ramp with 10 % impulses.
const WImage& NoisyImage() {
    // Built once, on the first call, and shared from then on. The fixed seed gives each run the
    // same pixels, so rates from separate runs compare like with like.
    static const WImage img = [] {
        WImage m(kSize, kSize);
        uint32_t s = 12345;
        // A linear congruential step that wraps modulo 2^32 by unsigned overflow. The shift keeps
        // the top eight bits, so a draw lies in 0..255.
        auto rnd = [&] { return (s = s * 134775813u + 1) >> 24; };
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                // The divisors fit the side of 512: at x = y = 511 the three channels are 255, 255
                // and 1022 / 4 = 255, so no channel wraps.
                sx::TRGBTriple p{uint8_t(x / 2), uint8_t(y / 2), uint8_t((x + y) / 4)};
                // 26 of the 256 possible draws make an impulse, about 10.2 %. A second draw, made
                // for impulses alone, picks white or black by its lowest bit.
                if (rnd() < 26) p = rnd() & 1 ? sx::TRGBTriple{255, 255, 255} : sx::TRGBTriple{0, 0, 0};
                m(x, y) = p;
            }
        return m;
    }();
    return img;
}

// One row of the final table. norm is 0 for L1 and 1 for L2; mask is the window radius, so 1 means
// 3x3 and 2 means 5x5. The role of beta depends on the rule, as the switch in Production shows.
struct Filter {
    std::string name;
    WRule rule;
    int norm, mask;
    double beta;
    bool test = false; // the 3 x 3 test form (always L2; the norm gives the scale of beta)
};

// Translates a table entry into the engine's settings. Beta is passed on for each rule, but
// Threshold is set for TVMF and FMVMF alone. Both bring beta to the raw scale of the norm, and
// TVMF then divides by 100, so its beta of 10 acts as a tenth of that scale.
sx::TWindowFilter Production(const Filter& f) {
    sx::TWindowFilter w;
    w.Norm = f.norm;
    w.Radius = f.mask;
    w.Beta = f.beta;
    switch (f.rule) {
    case WRule::TVMF:
        w.Rule = sx::TWindowRule::Thresholded;
        w.Threshold = sx::NormToRawScale(f.norm, f.beta) / 100;
        break;
    case WRule::CWVMF: w.Rule = sx::TWindowRule::CentreWeight; break;
    case WRule::WVMF: w.Rule = sx::TWindowRule::MemberWeight; break;
    case WRule::FMVMF:
        w.Rule = sx::TWindowRule::Fast;
        w.Threshold = sx::NormToRawScale(f.norm, f.beta);
        break;
    case WRule::CWFMVMF: w.Rule = sx::TWindowRule::FastCentre; break;
    }
    return w;
}

void RunProduction(const sx::TWindowFilter& f, const WImage& in, WImage& out) {
    // One scratch window per worker, indexed by the worker number, so rows filtered at the same
    // time share no state. The count is read here, so the thread setting must be in force before
    // the call.
    std::vector<sx::TClampedWindow> scratch(static_cast<size_t>(sx::FilterThreadCount()));
    // The last row is inclusive. Rows read from in and write to out, so their order does not
    // affect the result.
    sx::ParallelRows(0, in.Rows() - 1, [&](int y, int worker) { scratch[static_cast<size_t>(worker)].Row(f, in, out, y); });
}

// The test form on copies with a black frame, as the member runs it.
void RunTestForm(double t, const WImage& padded, WImage& out) {
    // The padded image has two more rows than the picture, and the end is inclusive: 514 - 3 =
    // 511, the last picture row.
    sx::ParallelRows(0, padded.Rows() - 3, [&](int y, int) { sx::FMVMFTestRow(padded, out, y, t); });
}

const WImage& PaddedNoisyImage() {
    static const WImage img = [] {
        WImage m(kSize + 2, kSize + 2);
        // Pixel (x, y) moves to (x + 1, y + 1), which leaves a frame one pixel wide that the loop
        // never writes.
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) m(x + 1, y + 1) = NoisyImage()(x, y);
        return m;
    }();
    return img;
}

void SetRate(benchmark::State& state) {
    // Counts picture pixels, without the frame of the test form, so all filters share one scale.
    // An iteration is 0.262 Mpx; at 10 ms each the counter shows about 26.2 Mpx/s.
    state.counters["Mpx/s"] = benchmark::Counter(double(kSize) * kSize * double(state.iterations()) / 1e6,
                                                 benchmark::Counter::kIsRate);
}

// Rates by registered name, such as "TVMF 3x3 L1/1 core". Collector fills it during the run and
// main reads it afterwards, so the labels must match in both places.
std::map<std::string, double> gRates;

class Collector : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            auto it = r.counters.find("Mpx/s");
            // function_name lacks the suffix that UseRealTime adds to the printed name, so it
            // equals the registered one. Aggregates such as means are passed over; with
            // repetitions, the last one stays.
            if (it != r.counters.end() && r.run_type == Run::RT_Iteration) gRates[r.run_name.function_name] = it->second;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char** argv) {
    std::vector<Filter> filters;
    const struct {
        const char* name;
        WRule rule;
        double beta;
    } rules[] = {{"TVMF", WRule::TVMF, 10}, {"CWVMF", WRule::CWVMF, 0.5}, {"WVMF", WRule::WVMF, 3},
                 {"FMVMF", WRule::FMVMF, 0.1}, {"CWFMVMF", WRule::CWFMVMF, 1.5}};
    // Five rules, two norms and two radii give 20 entries; the test form below is the 21st.
    for (const auto& r : rules)
        for (int norm : {0, 1})
            for (int mask : {1, 2})
                filters.push_back({std::string(r.name) + " " + (mask == 1 ? "3x3" : "5x5") + (norm == 0 ? " L1" : " L2"),
                                   r.rule, norm, mask, r.beta});
    filters.push_back({"FMVMFTest 3x3 L2", WRule::FMVMF, 1, 1, 0.1, true});
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    // The lambdas keep references to the elements of filters and run later, so the vector must be
    // complete here: a later push_back could move the elements.
    for (const Filter& f : filters) {
        benchmark::RegisterBenchmark((f.name + "/reference").c_str(), [&f](benchmark::State& state) {
            for (auto _ : state) {
                state.PauseTiming();
                // The reference filters in place, so each iteration needs a fresh noisy copy;
                // making it is kept out of the time.
                WImage img = NoisyImage();
                state.ResumeTiming();
                if (f.test) sx::oracle::FMVMFTest(img, 1, f.beta, f.norm);
                else sx::oracle::WindowRect(f.rule, img, 0, 0, kSize - 1, kSize - 1, 1, f.norm, f.mask, f.beta);
                benchmark::DoNotOptimize(img.Data());
            }
            SetRate(state);
        })->Unit(benchmark::kMillisecond)->UseRealTime();
        for (int threads : {1, cores}) {
            const std::string label = threads == 1 ? "/1 core" : "/all cores";
            benchmark::RegisterBenchmark((f.name + label).c_str(), [&f, threads](benchmark::State& state) {
                // Holds the thread count for this benchmark alone, and must come before the loop
                // because RunProduction sizes its scratch by it.
                sx::ScopedFilterThreads scoped(threads);
                const sx::TWindowFilter w = Production(f);
                const int side = f.test ? kSize + 2 : kSize;
                WImage out(side, side);
                for (auto _ : state) {
                    if (f.test) RunTestForm(sx::NormToRawScale(f.norm, f.beta), PaddedNoisyImage(), out);
                    else RunProduction(w, NoisyImage(), out);
                    benchmark::DoNotOptimize(out.Data());
                }
                SetRate(state);
            })->Unit(benchmark::kMillisecond)->UseRealTime();
        }
    }

    benchmark::Initialize(&argc, argv);
    Collector reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // Other work on the machine skews the rates; the ratios of one run less so.
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) == 3) std::printf("\nload average %.2f %.2f %.2f\n", load[0], load[1], load[2]);
    std::printf("\n%-18s %12s %12s %14s %16s\n", "filter", "reference", "1 core", "1 core / ref", "all / 1 core");
    for (const Filter& f : filters) {
        const auto ref = gRates.find(f.name + "/reference"), one = gRates.find(f.name + "/1 core"),
                   all = gRates.find(f.name + "/all cores");
        // A command line filter can leave benchmarks out. Without both of these rates there is no
        // ratio to print; a missing all-cores rate only turns the last column into 0.0.
        if (ref == gRates.end() || one == gRates.end()) continue;
        std::printf("%-18s %9.2f Mpx/s %9.2f Mpx/s %12.1fx %10.2fx of %d\n", f.name.c_str(), ref->second, one->second,
                    one->second / ref->second, all == gRates.end() ? 0.0 : all->second / one->second, cores);
    }
    return 0;
}
