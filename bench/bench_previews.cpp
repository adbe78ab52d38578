// The preview dialog with its preview locked: one re-application on a
// 400 x 300 preview of a 4096 x 4096 source against OK's application to
// the whole source, for the Contrast and Lens pages. The re-application
// must cost well under a fiftieth of OK's.
#include "core/pxbitmap.h"
#include "view/imagingview.h"
#include "view/previews/previewsdialog.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QTabWidget>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;

// Compares two ways through the same dialog page: refreshing the small preview, and applying the
// page to the full picture. Each benchmark builds its own scene, measures one of the two, and
// stores its mean in this shared map, which main reads once all runs are over. Scenes hold
// widgets, so they can only be built after the application object exists.
std::map<int, std::pair<double, double>>& Results() {
    static std::map<int, std::pair<double, double>> results;  // page: preview ms, whole ms
    return results;
}

struct Scene {
    sx::TfPreviews d;
    sx::TPxBitmap source;
    int LastPercent = 0;
    explicit Scene(sx::TPreviewTag tag) {
        // Lets show() lay the dialog out without putting a window on the screen.
        d.setAttribute(Qt::WA_DontShowOnScreen);
        source.Allocate(4096, 4096, sx::Pixel24RGB);
        for (int y = 0; y < 4096; ++y) {
            auto* row = source.Scanline(y);
            for (int x = 0; x < 4096; ++x) {
                row[3 * x] = static_cast<uint8_t>(x * 3 + y);
                // y >> 3 reaches 511 and wraps: row 2048 gives 256, stored as 0.
                row[3 * x + 1] = static_cast<uint8_t>(y >> 3);
                row[3 * x + 2] = static_cast<uint8_t>((x ^ y) >> 2);
            }
        }
        d.Imaging1->SetBorderStyle(sx::bsNone);
        d.Imaging1->SetScrollBars(sx::ssNone);
        d.Imaging1->setFixedSize(400, 300);
        d.SetSourcePicture(source);
        d.SetPageSet(sx::PreviewsPage(sx::ppgAll));
        d.SetLockPreview(true);
        d.show();
        // Tags count from 1 and tabs from 0, so tag 1 opens tab 0. This relies on all pages being
        // present in tag order.
        d.PageControl1->setCurrentIndex(tag - 1);
        d.Imaging1->SetZoom(50);
        d.Imaging1->ScrollTo(700, 500);
        if (tag == sx::ptContrast) d.Child<QLineEdit>("Edit1")->setText("35");
        // OK reports its progress, as to the frame's progress bar.
        d.SetProgress([this](void*, int percent) { LastPercent = percent; }, nullptr);
    }
};

void Measure(benchmark::State& state, bool whole) {
    const auto tag = static_cast<sx::TPreviewTag>(state.range(0));
    Scene scene(tag);
    // Checked before timing, since another preview size would make the ratio meaningless.
    if (scene.d.Imaging2->GetPxBitmap()->GetWidth() != 400 || scene.d.Imaging2->GetPxBitmap()->GetHeight() != 300) {
        state.SkipWithError("the preview is not 400 x 300");
        return;
    }
    double total = 0;
    for (auto _ : state) {
        if (whole) {
            state.PauseTiming();
            // Applying changes the picture in place, so it is restored each time; otherwise the
            // effect would pile up. The copy stays outside both clocks.
            scene.d.Imaging1->GetPxBitmap()->Assign(scene.source);
            state.ResumeTiming();
            const auto t0 = Clock::now();
            scene.d.ApplyWithProgress = true;
            scene.d.ApplyPage(*scene.d.Imaging1);
            total += std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        } else {
            const auto t0 = Clock::now();
            scene.d.Preview();
            total += std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        }
    }
    const double ms = total / static_cast<double>(state.iterations());
    state.counters["ms"] = ms;
    (whole ? Results()[tag].second : Results()[tag].first) = ms;
}

void BM_PreviewReapply(benchmark::State& state) { Measure(state, false); }
void BM_WholeSource(benchmark::State& state) { Measure(state, true); }

BENCHMARK(BM_PreviewReapply)->Arg(sx::ptContrast)->Arg(sx::ptLens)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WholeSource)->Arg(sx::ptContrast)->Arg(sx::ptLens)->Unit(benchmark::kMillisecond)->UseRealTime()
    ->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // A platform chosen by the caller is kept. The default must be set before the application
    // object is built.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    sx::ReadScreenMetrics();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nLocked preview (400 x 300 of 4096 x 4096) against OK on the whole source:\n");
    // Pages come out in tag order. A page with only one half measured has 0 for the other and is
    // left out; 2 ms against 200 ms prints 1/100.
    for (const auto& [tag, r] : Results())
        if (r.first > 0 && r.second > 0)
            std::printf("  %-8s preview %8.3f ms, whole %9.3f ms, ratio 1/%.0f\n",
                        sx::PreviewPage(static_cast<sx::TPreviewTag>(tag)).Caption, r.first, r.second,
                        r.second / r.first);
    return 0;
}
