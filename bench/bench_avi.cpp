// Motion JPEG AVI frames: 100 frames of 640 x 480 read with the AVI reader
// and stored in a thumbnail view's image store, as the multi-image load does,
// and only decoded, beside loading the same frames as 100 JPEG files with
// LoadFromFile. Prints the best time of a run of 100 frames (the machine's
// other load inflates the mean) and the ratios; the counter cpu_ms is the
// process's processor time per run, threads and kernel included, which load
// changes less. Runs without a display.
#include "core/pxbitmap.h"
#include "io/imagingio.h"
#include "io/mio/avi.h"
#include "io/mio/avibuild.h" // the tests' AVI builder
#include "platform/streams.h"
#include "platform/system.h"
#include "view/thumbnails/mview.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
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

void BM_AviFramesIntoImageStore(benchmark::State& state) {
    App();
    Material& m = TheMaterial();
    Timed(state, "avi", [&] {
        QWidget parent;
        auto* view = new sx::TImagingMView(&parent);
        view->LockUpdate();
        sx::TFileStream f(m.avi, sx::TFileStream::fmOpenRead);
        sx::TAviReader avi(f);
        sx::TPxBitmap frame;
        for (int i = 0; i < avi.FrameCount(); ++i) {
            avi.ReadFrame(i, frame);
            view->InsertImage(i);
            view->SetImage(i, frame);
            if (i == 0) view->ReserveImageSpace(avi.Width(), avi.Height(), avi.BitCount(), avi.FrameCount() - 1);
            view->SetImageDelay(i, avi.DelayMs());
        }
        view->UnlockUpdateNoPaint();
        if (view->GetImageCount() != kFrames) state.SkipWithError("frames missing");
    });
}
BENCHMARK(BM_AviFramesIntoImageStore)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// The reader alone: the frames decoded and dropped, what the store adds is
// the difference to the run above.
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

// The ratio, after both runs.
struct Summary {
    ~Summary() {
        auto& r = results;
        if (r.count("avi") && r.count("avidec") && r.count("jpeg"))
            std::printf("\n%d motion JPEG frames of %d x %d, JPEG files with LoadFromFile %8.1f ms (best runs):\n"
                        "  AVI into the image store %8.1f ms, ratio %.2f\n"
                        "  AVI frames decoded only  %8.1f ms, ratio %.2f\n",
                        kFrames, kWidth, kHeight, r["jpeg"], r["avi"], r["avi"] / r["jpeg"], r["avidec"],
                        r["avidec"] / r["jpeg"]);
    }
} summary;

} // namespace

BENCHMARK_MAIN();
