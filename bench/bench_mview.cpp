// Scrolling the thumbnail view: a 1280 x 1024 client over 500 images of
// 640 x 480, repainted after each scroll step, with the display caches
// (the scaled thumbnails drawn 1:1) against scaling every picture again.
// Filling the view: the visible cells (120) of a 1280 x 1024 client from
// 1600 x 1200 JPEG files, loaded by the loader thread's pool of five against
// loading each while painting, until every visible picture is drawn. Prints
// the times and the ratios.
#include "core/pxbitmap.h"
#include "io/imagingio.h"
#include "platform/cpu.h"
#include "qtglue/canvas.h"
#include "view/thumbnails/mview.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Never fires: playback is not measured.
class IdleTimer : public sx::TPlayTimer {
public:
    void Start(int) override {}
    void Stop() override {}
    bool Active() const override { return false; }
};

// Holds a view of 500 pictures and the image it paints into. The parent widget owns the view,
// which is why the raw pointer is not deleted here.
struct Scene {
    QWidget parent;
    sx::TImagingMView* view;
    QImage surface{1280, 1024, QImage::Format_RGB32};

    Scene() {
        parent.resize(1300, 1044);
        view = new sx::TImagingMView(&parent);
        view->SetPlayTimer(std::make_unique<IdleTimer>());
        // Without border and scroll bars the client area is the full 1280 x 1024, the size of the
        // surface.
        view->SetBorderStyle(sx::bsNone);
        view->SetScrollBars(sx::ssNone);
        view->setGeometry(0, 0, 1280, 1024);
        view->SetGridWidth(-1);
        view->ReserveImageSpace(640, 480, 24, 500);
        // Each picture takes 640 * 480 * 3 = 921,600 bytes, so the 500 come to about 461 MB.
        view->LockUpdate();
        // One bitmap serves all 500 pictures; each round rewrites every byte before handing it
        // over.
        sx::TPxBitmap picture;
        picture.Allocate(640, 480, sx::Pixel24RGB);
        for (int i = 0; i < 500; ++i) {
            for (int y = 0; y < 480; ++y) {
                auto* row = static_cast<uint8_t*>(picture.GetScanline(y));
                for (int x = 0; x < 640; ++x) {
                    // The casts wrap at 256: x = 250 in picture 10 gives 260, stored as 4.
                    // Pictures i and i + 256 therefore come out alike.
                    row[x * 3 + 0] = static_cast<uint8_t>(x + i);
                    row[x * 3 + 1] = static_cast<uint8_t>(y * 3);
                    row[x * 3 + 2] = static_cast<uint8_t>(i * 7);
                }
            }
            view->InsertImage(i);
            view->SetImage(i, picture);
        }
        view->UnlockUpdate();
    }
    // Calls the view's painting directly on the image, so no window has to be shown and no paint
    // event is awaited.
    void Paint() {
        sx::TCanvas canvas(&surface);
        view->PaintImages(canvas);
    }
};

// The scene is never deleted, so no widget is destroyed after the application object has gone.
// Both cache settings share it, which is why each run must reset the view first.
Scene& TheScene() {
    static Scene* scene = new Scene; // built once, after the application object
    return *scene;
}

// Keyed by whether caches were on. The library may call a benchmark several times while it settles
// the iteration count; the last call's mean stays and main prints it.
std::map<bool, double>& Results() {
    static std::map<bool, double> results;
    return results;
}

void BM_ScrollRepaint(benchmark::State& state) {
    Scene& scene = TheScene();
    const bool cached = state.range(0) != 0;
    scene.view->CacheDisplayBitmaps = cached;
    scene.view->Update(); // starts without caches
    scene.view->SetViewXY(0, 0);
    // Paints the starting position before the clock starts, so the first timed step scrolls away
    // from a view already drawn.
    scene.Paint();
    int step = 0;
    // A separate clock is kept because main needs the mean after the library has finished its own
    // report.
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        // Down a cell and back up: the cells met stay the same few rows.
        scene.view->SetViewY((step++ & 1) ? 0 : scene.view->Grid().PitchY());
        scene.Paint();
        benchmark::DoNotOptimize(scene.surface.constBits());
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    Results()[cached] = ms / static_cast<double>(state.iterations());
    state.counters["repaint_ms"] = Results()[cached];
}
BENCHMARK(BM_ScrollRepaint)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// 130 files of one 1600 x 1200 JPEG picture, made once.
const std::vector<std::string>& JpegFiles() {
    static QTemporaryDir* dir = new QTemporaryDir;
    // The lambda runs on the first call only, and the benchmark makes that call ahead of its loop,
    // so writing the files is not timed.
    static const std::vector<std::string> files = [] {
        sx::TPxBitmap picture;
        picture.Allocate(1600, 1200, sx::Pixel24RGB);
        for (int y = 0; y < 1200; ++y) {
            auto* row = static_cast<uint8_t*>(picture.GetScanline(y));
            for (int x = 0; x < 1600; ++x) {
                row[x * 3 + 0] = static_cast<uint8_t>(x ^ y);
                row[x * 3 + 1] = static_cast<uint8_t>(y);
                row[x * 3 + 2] = static_cast<uint8_t>(x * 3);
            }
        }
        const QString first = dir->filePath("0.jpg");
        sx::TImagingIO io;
        io.AttachPxBitmap(&picture);
        io.SaveToFile(first.toStdString());
        std::vector<std::string> names{first.toStdString()};
        // The picture is encoded once and copied 129 times, which gives separate paths with equal
        // decoding work.
        for (int i = 1; i < 130; ++i) {
            const QString name = dir->filePath(QString::number(i) + ".jpg");
            QFile::copy(first, name);
            names.push_back(name.toStdString());
        }
        return names;
    }();
    return files;
}

// Mean fill times in milliseconds, keyed by the pool size.
std::map<int, double>& FillResults() {
    static std::map<int, double> results;
    return results;
}

// Builds a new view in each iteration so that no picture is loaded at the start. The inner clock
// starts after the view is set up, so fill_ms leaves that work out, while the library's own time
// column includes it.
void BM_FillVisibleCells(benchmark::State& state) {
    const int pool = static_cast<int>(state.range(0));
    const std::vector<std::string>& files = JpegFiles();
    double total = 0;
    int visible = 0;
    for (auto _ : state) {
        QWidget parent;
        parent.resize(1300, 1044);
        auto* view = new sx::TImagingMView(&parent);
        view->SetPlayTimer(std::make_unique<IdleTimer>());
        view->SetBorderStyle(sx::bsNone);
        view->SetScrollBars(sx::ssNone);
        view->setGeometry(0, 0, 1280, 1024);
        view->SetGridWidth(-1);
        view->StoreType = sx::pxtThumb;
        view->ThreadPoolSize = pool;
        view->LockUpdate();
        for (size_t i = 0; i < files.size(); ++i) {
            view->InsertImage(static_cast<int>(i));
            view->SetImageSourceFile(static_cast<int>(i), files[i]);
        }
        view->UnlockUpdate();
        QImage surface(1280, 1024, QImage::Format_RGB32);
        auto paint = [&] {
            sx::TCanvas canvas(&surface);
            view->PaintImages(canvas);
        };
        const auto t0 = std::chrono::steady_clock::now();
        // This paint has to come before the wait. With pool size 0 it loads the visible pictures
        // itself, so the first check below finds none missing.
        paint();
        bool drawnLater = false;
        for (;;) {
            int missing = 0;
            // Recounted on every pass, so the final value is the number of cells visible when the
            // wait ended.
            visible = 0;
            for (int i = 0; i < view->GetImageCount(); ++i)
                if (view->IsCellVisible(i)) {
                    ++visible;
                    missing += view->GetEntry(i)->Picture == nullptr;
                }
            if (missing == 0) break;
            drawnLater = true;
            // No event loop is running here, so events queued for this thread are handled only by
            // this call.
            QCoreApplication::processEvents();
            // The short sleep leaves the processor to the loading threads; it also limits how
            // finely the end of loading is seen.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        // Painting draws each picture it loads; pictures loaded after the
        // paint are drawn by the next one, as the view's repaint would: both
        // pool sizes end with every visible picture drawn once.
        if (drawnLater) paint();
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        // Deleting the child first removes it from the parent, so the parent's destructor does not
        // delete it again.
        delete view;
    }
    FillResults()[pool] = total / static_cast<double>(state.iterations());
    state.counters["fill_ms"] = FillResults()[pool];
    state.counters["cells"] = visible;
}
// Three iterations are fixed because each one sets up a whole view and decodes over a hundred
// large files.
BENCHMARK(BM_FillVisibleCells)->Arg(5)->Arg(0)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

// The benchmark library takes its own flags out of argv first. What remains is checked before Qt
// sees it, so Qt options on the command line also end the program with 1.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    QApplication app(argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    auto& r = Results();
    // A filter may have run only one of the two cases. Testing with count avoids operator[] adding
    // a zero entry and the ratio dividing by it. A ratio above 1 means the caches win: 20 ms
    // against 4 ms prints 5.0.
    if (r.count(true) && r.count(false))
        std::printf("\nScrolling repaint, 1280 x 1024 over 500 pictures of 640 x 480:\n"
                    "  display caches %8.3f ms, scaling again %8.3f ms, ratio %.1f\n",
                    r[true], r[false], r[false] / r[true]);
    auto& f = FillResults();
    if (f.count(5) && f.count(0))
        std::printf("\nFilling the visible cells of a 1280 x 1024 view from 1600 x 1200 JPEG files, %d cores:\n"
                    "  ThreadPoolSize 5 %8.1f ms, 0 %8.1f ms, ratio %.2f\n",
                    sx::UsableProcessors(), f[5], f[0], f[0] / f[5]);
    return 0;
}
