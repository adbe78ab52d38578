// Repainting the image view: a 1280 x 1024 client over a 4096 x 4096 image.
// The cost must follow the visible area, not the image size.
#include "core/pxbitmap.h"
#include "view/imagingview.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPainter>
#include <QWidget>

#include <memory>

namespace {

QApplication& App() {
    static int argc = 1;
    static char name[] = "bench_view";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

struct Scene {
    QWidget parent;
    sx::TImagingView* view;
    QImage surface{1280, 1024, QImage::Format_RGB32};

    Scene() {
        parent.resize(1300, 1044);
        view = new sx::TImagingView(&parent);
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
    App();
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

} // namespace

BENCHMARK_MAIN();
