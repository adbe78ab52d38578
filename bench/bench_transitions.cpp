// Transition frames of 1920 x 1080, the production kernel beside the literal
// reference of the tests, on one core: a mixing effect, a wipe, a push,
// random boxes and a centre zoom, each at step 512. The boxes frame draws the
// whole first half of its boxes at once, the most a tick meets at that step.
// A frame must take under 16 ms, one refresh at 60 Hz.
#include "noise/filterbench.h"

#include "platform/random.h"
#include "view/transitions/transitionframes.h"
#include "view/transitions/transitions_oracle.h"

#include <cstdio>
#include <string>
#include <vector>

using namespace sx;

namespace {

constexpr int kW = 1920, kH = 1080;

struct Picture {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(size_t(3) * kW * kH);
    std::vector<uint8_t*> rows;
    explicit Picture(int seed) {
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 7 + (i >> 12) * seed);
        for (int y = 0; y < kH; ++y) rows.push_back(bytes.data() + size_t(3) * kW * y);
    }
};

struct Case {
    std::string name;
    TPxTransitionType effect;
};

using FrameFn = void (*)(TPxTransitionType, const TTransitionRows&, int, int&);

void RegisterFrame(const std::string& name, TPxTransitionType effect, FrameFn draw, const TTransitionRows& rows) {
    sxbench::detail::Pixels()[name] = double(kW) * kH;
    benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& state) {
        for (auto _ : state) {
            RandSeed = 1;
            int drawn = 0;
            draw(effect, rows, 512, drawn);
            benchmark::DoNotOptimize(rows.Frame[0][0]);
        }
        state.counters["Mpx/s"] =
            benchmark::Counter(double(kW) * kH * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
    })->Unit(benchmark::kMillisecond)->UseRealTime()->ComputeStatistics("fastest", sxbench::detail::Fastest);
}

} // namespace

int main(int argc, char** argv) {
    static Picture s(3), t(5), f(11);
    const TTransitionRows rows{s.rows.data(), t.rows.data(), f.rows.data(), kW, kH, TRGBTriple{40, 80, 120}};
    const Case cases[] = {{"CrossDissolve", pxttCrossDissolve},
                          {"LeftRight1", pxttLeftRight1},
                          {"MoveLeftRight1", pxttMoveLeftRight1},
                          {"RandomBoxes", pxttRandomBoxes},
                          {"CenterZoom1", pxttCenterZoom1}};
    for (const Case& c : cases) {
        RegisterFrame(c.name + "/reference", c.effect, oracle::TransitionFrame, rows);
        RegisterFrame(c.name + "/production", c.effect, DrawTransitionFrame, rows);
    }
    benchmark::Initialize(&argc, argv);
    sxbench::detail::Collector reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    auto& rates = sxbench::detail::Rates();
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) == 3) std::printf("\nload average %.2f %.2f %.2f\n", load[0], load[1], load[2]);
    std::printf("\n%-16s %16s %16s %10s %12s\n", "effect", "reference", "production", "speed-up", "< 16 ms");
    const double mpx = double(kW) * kH / 1e6;
    for (const Case& c : cases) {
        const auto ref = rates.find(c.name + "/reference"), prod = rates.find(c.name + "/production");
        if (ref == rates.end() || prod == rates.end()) continue;
        const double refMs = mpx / ref->second * 1e3, prodMs = mpx / prod->second * 1e3;
        std::printf("%-16s %10.2f ms/fr %10.2f ms/fr %9.1fx %12s\n", c.name.c_str(), refMs, prodMs, refMs / prodMs,
                    prodMs < 16 ? "yes" : "NO");
    }
    return 0;
}
