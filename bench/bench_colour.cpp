// Colour kernels on a 4096 x 4096 photo-like image, one core: the kernels
// that map each component on its own beside a plain copy of the same rows,
// and the kernels written for speed beside their literal references
// (tests/core/colour_oracle.h). Each run starts from the same picture; the
// table at the end compares the fastest repetitions.
#include "core/colour/adjust.h"
#include "core/colour/equalize.h"
#include "core/colour/histogram.h"
#include "core/pxbitmap.h"
#include "core/pxhelpers.h"

#include "core/colour_oracle.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using sx::TPxBitmap;
// Must be a power of two, because Plasma halves its step down to 1 and would miss points with any
// other size.
constexpr int kSize = 4096;

// Midpoint displacement per channel (a plasma, as a landscape photograph
// looks at a distance) with a little sensor-like noise on top.
std::vector<float> Plasma(int n, uint32_t seed) {
    // One point more than n each way, so that every square has corners on all sides; n must be a
    // power of two for step / 2 to stay whole down to the last level.
    std::vector<float> f(size_t(n + 1) * (n + 1));
    auto at = [&](int x, int y) -> float& { return f[size_t(y) * (n + 1) + x]; };
    // A linear congruential step that wraps at 32 bits; its upper 24 bits are scaled to -0.5 up
    // to, but not including, 0.5. Seed 1 becomes 134775814, shifted 526468, which gives about
    // -0.469. The same seed repeats the same plane.
    auto rnd = [&seed] { return ((seed = seed * 134775813u + 1) >> 8) / 16777216.0f - 0.5f; };
    at(0, 0) = 0.5f, at(n, 0) = 0.3f, at(0, n) = 0.7f, at(n, n) = 0.5f;
    float amp = 0.6f;
    // Each level halves the spacing and shrinks the random part to 55% (0.6, 0.33, 0.18 ...), so
    // large shapes dominate and fine detail stays faint.
    for (int step = n; step > 1; step /= 2, amp *= 0.55f) {
        const int h = step / 2;
        // Centres first: each takes the mean of its square's four corners plus noise. On the first
        // level the mean is (0.5 + 0.3 + 0.7 + 0.5) / 4 = 0.5, and the noise moves it by at most
        // 0.3. The edge midpoints below read these centres, so the two passes can't change places.
        for (int y = 0; y < n; y += step)
            for (int x = 0; x < n; x += step)
                at(x + h, y + h) = (at(x, y) + at(x + step, y) + at(x, y + step) + at(x + step, y + step)) / 4 + amp * rnd();
        // Edge midpoints: rows that hold corners start at h, rows that hold centres start at 0, so
        // no point already set is overwritten. With step 4 and h 2, row 0 visits x = 2, 6 ... and
        // row 2 visits x = 0, 4 ...
        for (int y = 0; y <= n; y += h)
            for (int x = (y / h) % 2 ? 0 : h; x <= n; x += step) {
                // Neighbours outside the grid are left out and the sum is divided by the number
                // found, so a point on the border averages three values instead of four.
                float s = 0;
                int c = 0;
                for (auto [dx, dy] : {std::pair{-h, 0}, {h, 0}, {0, -h}, {0, h}})
                    if (x + dx >= 0 && x + dx <= n && y + dy >= 0 && y + dy <= n) s += at(x + dx, y + dy), ++c;
                at(x, y) = s / c + amp * rnd();
            }
    }
    // Values may leave 0..1, as the noise adds up over the levels; Photo clamps them when it makes
    // bytes.
    return f;
}

// Built once, on the first call, and kept for the whole run. Restore only reads from it, so it has
// to stay unchanged for the runs to be comparable.
TPxBitmap& Photo() {
    static std::unique_ptr<TPxBitmap> photo = [] {
        auto p = std::make_unique<TPxBitmap>();
        TPxBitmap& b = *p;
        b.SetMemoryThreshold(UINT64_MAX / 2);
        b.Allocate(kSize, kSize, sx::Pixel24RGB);
        const auto r = Plasma(kSize, 1), g = Plasma(kSize, 2), bl = Plasma(kSize, 3);
        uint32_t seed = 9;
        // Scales to 0..255, adds the noise and clamps: 0.5 rounds to 128 and with noise -4 gives
        // 124, while 1.2 gives 306 before the noise and ends at 255.
        auto level = [&seed](float v) {
            seed = seed * 134775813u + 1;
            const int noise = int(seed >> 29) - 4; // -4..3
            return uint8_t(std::clamp(int(std::lround(v * 255)) + noise, 0, 255));
        };
        for (int y = 0; y < kSize; ++y) {
            auto* row = b.Scanline<sx::TRGBTriple>(y);
            for (int x = 0; x < kSize; ++x) {
                // The planes are kSize + 1 wide, so the index uses that stride; their last column
                // and row are not used.
                const size_t i = size_t(y) * (kSize + 1) + x;
                // Green borrows from the red plane and blue from the green one, so the channels
                // vary together instead of independently.
                row[x] = sx::CreateRGB(level(r[i]), level(0.6f * g[i] + 0.3f * r[i]), level(0.5f * bl[i] + 0.4f * g[i]));
            }
        }
        return p;
    }();
    return *photo;
}

// The kernels change the bitmap in place, so this puts the picture back before each iteration. b
// must already have the photo's size and pixel format, as only rows are copied.
void Restore(TPxBitmap& b) {
    TPxBitmap& src = Photo();
    for (int y = 0; y < kSize; ++y) std::memcpy(b.Scanline(y), src.Scanline(y), size_t(b.GetRowLen()));
}

// Times in ms keyed by benchmark name, filled by Collector and read by main after the runs.
// Indexing a missing name would insert 0, hence the count() checks before reading.
std::map<std::string, double>& Fastest() {
    static std::map<std::string, double> ms;
    return ms;
}

// Summary over the repetitions' times, registered as the "fastest" statistic; v must not be empty.
double FastestOf(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

// Keeps each benchmark's fastest time (ms) for the table.
class Collector : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            // The function name leaves out suffixes the library adds, such as "/real_time", so it
            // equals the name given to Register.
            const std::string& name = r.run_name.function_name;
            const double t = r.GetAdjustedRealTime();
            // The "fastest" aggregate is taken as it is, which still fills the table when the
            // library reports aggregates only; single runs just lower the time already held.
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "fastest") Fastest()[name] = t;
            else if (r.run_type == Run::RT_Iteration && (!Fastest().count(name) || t < Fastest()[name])) Fastest()[name] = t;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

using Run = std::function<void(TPxBitmap&)>;

// Times run on a private bitmap. The function is kept by value because the library calls it later,
// from RunSpecifiedBenchmarks, and perhaps several times while it settles the iteration count.
void Register(const std::string& name, Run run) {
    benchmark::RegisterBenchmark(name.c_str(), [run](benchmark::State& state) {
        TPxBitmap b;
        b.SetMemoryThreshold(UINT64_MAX / 2);
        b.Allocate(kSize, kSize, sx::Pixel24RGB);
        for (auto _ : state) {
            // Restoring touches all the pixels, so it is kept out of the measured time.
            state.PauseTiming();
            Restore(b);
            state.ResumeTiming();
            run(b);
            benchmark::ClobberMemory();
        }
        // Millions of pixels per second of measured time: one iteration is 16.78 Mpx, so 10 ms
        // each gives about 1678.
        state.counters["Mpx/s"] = benchmark::Counter(double(kSize) * kSize * double(state.iterations()) / 1e6,
                                                     benchmark::Counter::kIsRate);
    })->Unit(benchmark::kMillisecond)->UseRealTime()->ComputeStatistics("fastest", FastestOf);
}

// Passed wherever a kernel takes a progress event; no handler is set on it.
const sx::TPxProgressEvent kNone;
constexpr int W = kSize, H = kSize;

} // namespace

int main(int argc, char** argv) {
    // Makes the picture up front, before any benchmark starts.
    Photo();
    // A plain copy of the same rows into another bitmap: the pace of memory.
    static TPxBitmap target;
    target.SetMemoryThreshold(UINT64_MAX / 2);
    target.Allocate(W, H, sx::Pixel24RGB);
    Register("copy rows", [](TPxBitmap& b) {
        for (int y = 0; y < H; ++y) std::memcpy(target.Scanline(y), b.Scanline(y), size_t(3 * W));
    });
    const sx::TRGBTriple lo = sx::CreateRGB(20, 10, 0), hi = sx::CreateRGB(235, 250, 240);
    // The names serve twice, as benchmark names and as keys for the table below, which prints them
    // in this order.
    const std::vector<std::pair<std::string, Run>> perComponent = {
        {"RGBAdjustKernel", [](TPxBitmap& b) { sx::RGBAdjustKernel(b, 12, -7, 30, 0, 0, W, H, kNone, nullptr); }},
        {"ContrastKernel", [](TPxBitmap& b) { sx::ContrastKernel(b, 25, 120, 110, 100, 0, 0, W, H, kNone, nullptr); }},
        {"NegativeKernel", [](TPxBitmap& b) { sx::NegativeKernel(b, 0, 0, W, H, kNone, nullptr); }},
        {"ThresholdKernel",
         [=](TPxBitmap& b) { sx::ThresholdKernel(b, 0, 0, lo, hi, sx::CreateRGB(0, 0, 0), sx::CreateRGB(255, 255, 255), W, H, kNone, nullptr); }},
        {"EqualizeRangeKernel", [=](TPxBitmap& b) { sx::EqualizeRangeKernel(b, 0, 0, lo, hi, W, H, kNone, nullptr); }},
        {"GrayKernel", [](TPxBitmap& b) { sx::GrayKernel(b, 0, 0, W, H, kNone, nullptr); }},
    };
    for (const auto& [name, run] : perComponent) Register(name, run);
    [[maybe_unused]] static volatile int colours = 0; // keeps the counts from being optimised away
    // The measures that scripts/bench_colour.sh sets beside ImageMagick.
    static sx::TPxHistogram histogram;
    static TPxBitmap red, green, blue;
    for (TPxBitmap* t : {&red, &green, &blue}) t->SetMemoryThreshold(UINT64_MAX / 2); // in memory, as ImageMagick
    // These two show up in the benchmark output only, not in the closing tables.
    Register("HistogramKernel", [](TPxBitmap& b) { sx::HistogramKernel(b, histogram, 0, 0, W, H); });
    Register("RGBChannelsKernel", [](TPxBitmap& b) { sx::RGBChannelsKernel(b, red, green, blue, kNone, nullptr); });
    // Each kernel and its reference get the same arguments, so that the ratio compares equal work.
    const std::vector<std::tuple<std::string, Run, Run>> pairs = {
        {"HSVAdjustKernel", [](TPxBitmap& b) { sx::HSVAdjustKernel(b, 20, -10, 5, 0, 0, W, H, kNone, nullptr); },
         [](TPxBitmap& b) { sx::oracle::HSVAdjust(b, 20, -10, 5, 0, 0, W, H); }},
        {"HSLAdjustKernel", [](TPxBitmap& b) { sx::HSLAdjustKernel(b, 20, -10, 5, 0, 0, W, H, kNone, nullptr); },
         [](TPxBitmap& b) { sx::oracle::HSLAdjust(b, 20, -10, 5, 0, 0, W, H); }},
        {"EqualizeKernel", [](TPxBitmap& b) { sx::EqualizeKernel(b, 0, 0, W, H, kNone, nullptr); },
         [](TPxBitmap& b) { sx::oracle::Equalize(b, 0, 0, W, H); }},
        {"CountColorsKernel", [](TPxBitmap& b) { colours = sx::CountColorsKernel(b, 0, 0, W, H); },
         [](TPxBitmap& b) { colours = sx::oracle::CountColors(b, 0, 0, W, H); }},
    };
    for (const auto& [name, production, reference] : pairs) {
        Register(name, production);
        Register(name + "/reference", reference);
    }

    benchmark::Initialize(&argc, argv);
    Collector reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    auto& ms = Fastest();
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) == 3) std::printf("\nload average %.2f %.2f %.2f\n", load[0], load[1], load[2]);
    std::printf("%d x %d photo-like image, %d colours, one core\n\n", W, H, sx::CountColorsKernel(Photo(), 0, 0, W, H));
    // A filter on the command line can leave benchmarks out; without the copy there is nothing to
    // compare with. The last column is copy time over kernel time: a 4 ms copy and an 8 ms kernel
    // give 0.50.
    if (ms.count("copy rows")) {
        std::printf("%-22s %10s %12s %22s\n", "kernel", "ms", "copy ms", "speed / copy (>= 0.5)");
        for (const auto& [name, run] : perComponent)
            if (ms.count(name))
                std::printf("%-22s %10.2f %12.2f %22.2f\n", name.c_str(), ms[name], ms["copy rows"], ms["copy rows"] / ms[name]);
    }
    std::printf("\n%-22s %10s %12s %22s\n", "kernel", "ms", "reference ms", "speed-up");
    // Needs an entry for each name in pairs, since at() throws on a missing one.
    const std::map<std::string, double> wanted = {
        {"HSVAdjustKernel", 3}, {"HSLAdjustKernel", 3}, {"EqualizeKernel", 3}, {"CountColorsKernel", 5}};
    for (const auto& [name, production, reference] : pairs)
        if (ms.count(name) && ms.count(name + "/reference"))
            std::printf("%-22s %10.2f %12.2f %17.1fx (>= %.0f)\n", name.c_str(), ms[name], ms[name + "/reference"],
                        ms[name + "/reference"] / ms[name], wanted.at(name));
    // The goals are only printed; missing one does not change the exit status.
    return 0;
}
