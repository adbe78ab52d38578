// Repainting the image view: a 1280 x 1024 client over a 4096 x 4096 image.
// The cost must follow the visible area, not the image size; a tick of the
// selection's animated border must repaint the border alone.
#include "core/pxbitmap.h"
#include "view/imagingview.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPainter>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <utility>

namespace {

// Ticks only when the benchmark says so.
class ManualTimer : public sx::TViewTimer {
public:
    void SetEnabled(bool enabled) override { enabled_ = enabled; }
    bool Enabled() const override { return enabled_; }

private:
    bool enabled_ = false;
};

struct Scene {
    QWidget parent;
    sx::TImagingView* view;
    QImage surface{1280, 1024, QImage::Format_RGB32};

    Scene() {
        parent.resize(1300, 1044);
        view = new sx::TImagingView(&parent);
        view->SetTimer(std::make_unique<ManualTimer>());
        view->SetBorderStyle(sx::bsNone);
        view->SetScrollBars(sx::ssNone);
        view->setGeometry(0, 0, 1280, 1024);
        sx::TPxBitmap* bmp = view->GetPxBitmap();
        bmp->Allocate(4096, 4096, sx::Pixel24RGB);
        for (int y = 0; y < 4096; ++y) {
            auto* row = static_cast<uint8_t*>(bmp->GetScanline(y));
            for (int x = 0; x < 4096; ++x) {
                row[x * 3 + 0] = static_cast<uint8_t>(x);
                row[x * 3 + 1] = static_cast<uint8_t>(y);
                row[x * 3 + 2] = static_cast<uint8_t>(x ^ y);
            }
        }
        view->Update();
    }
};

// One frame: render the buffer and copy it to a window-sized surface.
void BM_Repaint(benchmark::State& state) {
    Scene scene;
    scene.view->SetZoom(static_cast<double>(state.range(0)));
    scene.view->ScrollTo(700, 900);
    int step = 0;
    for (auto _ : state) {
        // Scroll a little every frame so that nothing can be reused.
        scene.view->ScrollTo(700 + (step & 15), 900 + (step & 15));
        ++step;
        scene.view->RenderNow();
        QPainter p(&scene.surface);
        p.drawImage(0, 0, scene.view->Buffer());
        p.end();
        benchmark::DoNotOptimize(scene.surface.constBits());
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Repaint)->Arg(100)->Arg(33)->Arg(400)->Unit(benchmark::kMillisecond)->UseRealTime();

std::map<int, std::pair<double, double>>& TickResults() {
    static std::map<int, std::pair<double, double>> results;
    return results;
}

// A selection over most of the shown window, painted as the window system
// asks for it: the whole client rendered and shown again against one tick of
// the animated border.
void BM_SelectionTick(benchmark::State& state) {
    Scene scene;
    const int zoom = static_cast<int>(state.range(0));
    scene.view->SetZoom(zoom);
    scene.view->ScrollTo(700, 900);
    scene.view->SelectRect(40, 40, 1240, 984, 0);
    scene.parent.show();
    // Painting happens when the window asks for it: ask at once.
    auto paint = [&scene] {
        QEvent request(QEvent::UpdateRequest);
        QCoreApplication::sendEvent(&scene.parent, &request);
    };
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    scene.view->TimerTick();
    scene.view->TimerTick();  // past the border's wait after the zoom
    paint();
    int paints = 0;
    scene.view->OnPaint = [&](void*) { ++paints; };
    using Clock = std::chrono::steady_clock;
    double full = 0, tick = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        scene.view->RenderNow();
        scene.view->viewport()->update();
        paint();
        const auto t1 = Clock::now();
        scene.view->TimerTick();
        paint();
        const auto t2 = Clock::now();
        full += std::chrono::duration<double, std::milli>(t1 - t0).count();
        tick += std::chrono::duration<double, std::milli>(t2 - t1).count();
    }
    const double n = static_cast<double>(state.iterations());
    if (paints != 2 * static_cast<int>(n)) state.SkipWithError("the window was not painted once per step");
    state.counters["repaint_ms"] = full / n;
    state.counters["tick_ms"] = tick / n;
    state.counters["tick/repaint"] = tick / full;
    TickResults()[zoom] = {full / n, tick / n};
}
BENCHMARK(BM_SelectionTick)->Arg(100)->Arg(33)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // Made here, not as a static: it must go before the toolkit's own statics.
    QApplication app(argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!TickResults().empty()) std::printf("\nSelection border tick against a full repaint (1280 x 1024 client):\n");
    for (const auto& [zoom, r] : TickResults())
        std::printf("  zoom %3d: repaint %7.3f ms, tick %7.3f ms, ratio %.3f\n", zoom, r.first, r.second,
                    r.second / r.first);
    return 0;
}
