// Motion JPEG AVI frames: 100 frames of 640 x 480 loaded into a thumbnail
// view by its multi-image component, as the workbench's open dialog does
// (frames decoded ahead on as many threads as filters use while the view's
// image store takes them), on all threads and on one; the frames only decoded,
// one by one; beside loading the same frames as 100 JPEG files with
// LoadFromFile. Prints the best time of a run of 100 frames (the machine's
// other load inflates the mean), the ratios and the load average; the
// counter cpu_ms is the process's processor time per run, threads and
// kernel included, which load changes less. Runs without a display.
#include "core/pxbitmap.h"
#include "io/imagingio.h"
#include "io/mio/avi.h"
#include "io/mio/avibuild.h" // the tests' AVI builder
#include "io/mio/pxmio.h"
#include "platform/cpu.h"
#include "platform/rowpool.h"
#include "platform/streams.h"
#include "platform/system.h"
#include "view/thumbnails/mview.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>
#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr int kFrames = 100, kWidth = 640, kHeight = 480;

std::string TempName(const std::string& what) {
    return sx::TempDirectory() + "seltrix_bench_avi_" + std::to_string(getpid()) + "_" + what;
}

// The frames as JPEG files (written by our codec at its default quality) and
// the AVI holding the same bytes.
struct Material {
    std::vector<std::string> jpegs;
    std::string avi = TempName("frames.avi");

    Material() {
        avitest::TAviLayout layout;
        layout.width = kWidth;
        layout.height = kHeight;
        layout.compression = layout.handler = "MJPG";
        sx::TImagingIO io;
        sx::TPxBitmap& b = *io.GetPxBitmap();
        b.Allocate(kWidth, kHeight, sx::Pixel24RGB);
        uint32_t seed = 1;
        for (int i = 0; i < kFrames; ++i) {
            // A moving gradient with a little grain, like a capture.
            for (int y = 0; y < kHeight; ++y) {
                auto* row = b.Scanline(y);
                for (int x = 0; x < kWidth; ++x) {
                    seed = seed * 1664525u + 1013904223u;
                    const int n = int(seed >> 29);
                    row[3 * x] = static_cast<uint8_t>((x + 2 * i) * 240 / kWidth + n);
                    row[3 * x + 1] = static_cast<uint8_t>((y + i) * 240 / kHeight + n);
                    row[3 * x + 2] = static_cast<uint8_t>((x + y + 3 * i) * 120 / kWidth + n);
                }
            }
            jpegs.push_back(TempName(std::to_string(i) + ".jpg"));
            io.SaveToFile(jpegs.back());
            std::ifstream f(jpegs.back(), std::ios::binary);
            layout.frames.emplace_back(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
        }
        const avitest::Bytes file = avitest::MakeAvi(layout);
        std::ofstream(avi, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                                   static_cast<std::streamsize>(file.size()));
    }
    ~Material() {
        for (const std::string& j : jpegs) std::remove(j.c_str());
        std::remove(avi.c_str());
    }
};

Material& TheMaterial() {
    static Material m;
    return m;
}

// Best run times by side, ms; printed by the summary at exit, which is built after it.
std::map<std::string, double> results;

template <class F> void Timed(benchmark::State& state, const std::string& name, F run) {
    double best = 1e30;
    rusage u0, u1;
    getrusage(RUSAGE_SELF, &u0);
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        run();
        best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    getrusage(RUSAGE_SELF, &u1);
    auto ms = [](const timeval& a, const timeval& b) {
        return double(b.tv_sec - a.tv_sec) * 1e3 + double(b.tv_usec - a.tv_usec) / 1e3;
    };
    results[name] = best;
    state.counters["best_ms"] = best;
    state.counters["cpu_ms"] =
        (ms(u0.ru_utime, u1.ru_utime) + ms(u0.ru_stime, u1.ru_stime)) / static_cast<double>(state.iterations());
}

// The view needs an application object; one for the whole run, never torn
// down after main.
void App() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "bench_avi";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    (void)app;
}

// The load of the open dialog: the view's own multi-image component.
void LoadIntoView(benchmark::State& state, const std::string& name) {
    App();
    Material& m = TheMaterial();
    Timed(state, name, [&] {
        QWidget parent;
        auto* view = new sx::TImagingMView(&parent);
        sx::TImagingMIO& mio = *view->GetOwnMIO();
        mio.LoadFromFile(m.avi);
        if (mio.Aborting) state.SkipWithError(mio.LastError().c_str());
        if (view->GetImageCount() != kFrames) state.SkipWithError("frames missing");
    });
}

void BM_AviIntoView(benchmark::State& state) { LoadIntoView(state, "avi"); }
BENCHMARK(BM_AviIntoView)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_AviIntoViewOneThread(benchmark::State& state) {
    sx::ScopedFilterThreads one(1);
    LoadIntoView(state, "avi1");
}
BENCHMARK(BM_AviIntoViewOneThread)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// The reader alone, one frame after the other: the frames decoded and
// dropped.
void BM_AviFramesDecodedOnly(benchmark::State& state) {
    Material& m = TheMaterial();
    Timed(state, "avidec", [&] {
        sx::TFileStream f(m.avi, sx::TFileStream::fmOpenRead);
        sx::TAviReader avi(f);
        sx::TPxBitmap frame;
        for (int i = 0; i < avi.FrameCount(); ++i) avi.ReadFrame(i, frame);
    });
}
BENCHMARK(BM_AviFramesDecodedOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_JpegFilesLoadFromFile(benchmark::State& state) {
    Material& m = TheMaterial();
    sx::TImagingIO io;
    Timed(state, "jpeg", [&] {
        for (const std::string& name : m.jpegs) {
            io.LoadFromFile(name);
            if (io.Aborting) state.SkipWithError(io.LastError().c_str());
        }
    });
}
BENCHMARK(BM_JpegFilesLoadFromFile)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// The ratios, after all runs, with the load the figures were taken under.
struct Summary {
    ~Summary() {
        auto& r = results;
        if (!(r.count("avi") && r.count("avi1") && r.count("avidec") && r.count("jpeg"))) return;
        double load[3] = {0, 0, 0};
        getloadavg(load, 3);
        std::printf("\n%d motion JPEG frames of %d x %d, JPEG files with LoadFromFile %8.1f ms (best runs):\n"
                    "  AVI into the view, %2d threads %8.1f ms, ratio %.2f\n"
                    "  AVI into the view, 1 thread   %8.1f ms, ratio %.2f\n"
                    "  AVI frames decoded only      %8.1f ms, ratio %.2f\n"
                    "load average %.2f %.2f %.2f on %d hardware threads\n",
                    kFrames, kWidth, kHeight, r["jpeg"], sx::FilterThreadCount(), r["avi"], r["avi"] / r["jpeg"],
                    r["avi1"], r["avi1"] / r["jpeg"], r["avidec"], r["avidec"] / r["jpeg"], load[0], load[1], load[2],
                    sx::UsableProcessors());
    }
} summary;

} // namespace

BENCHMARK_MAIN();
