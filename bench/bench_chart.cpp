// Chart canvas fills over 1000 x 600 pixels: the band gradient (top to
// bottom) beside a solid fill of the same rectangle, and the transparency
// mix beside QPainter drawing the same image at opacity 0.5. Each figure is
// the best of three runs, the two of a pair taking turns; the ratios are
// printed (the gradient is to stay within 3 x the solid fill, the mix
// within 3 x QPainter).
#include "chart/base/chartinit.h"
#include "chart/canvas/blend.h"
#include "chart/canvas/gradient.h"
#include "chart/canvas/qpdevice.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Best of three for each of a and b, run a, b, a, b, a, b; a run repeats
// its operation 50 times (one takes well under a millisecond). Seconds per
// operation.
std::pair<double, double> Interleaved(const std::function<void()>& a, const std::function<void()>& b) {
    double bestA = 1e30, bestB = 1e30;
    auto time = [](const std::function<void()>& f) {
        constexpr int Repeats = 50;
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < Repeats; ++i) f();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / Repeats;
    };
    for (int i = 0; i < 3; ++i) {
        bestA = std::min(bestA, time(a));
        bestB = std::min(bestB, time(b));
    }
    return {bestA, bestB};
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    sx::InitChartLibrary();
    constexpr int W = 1000, H = 600;
    const sx::TRect all{0, 0, W, H};

    sx::TQtDevice device(W, H);
    sx::TPlotCanvas3D canvas;
    canvas.AttachDevice(&device);
    const auto [gradient, solid] = Interleaved(
        [&] { canvas.GradientFill(all, sx::clWhite, sx::TColor(0x00FFFF), sx::gdTopBottom, 50); },
        [&] {
            sx::TDeviceBrush brush;
            brush.Color = sx::TColor(0x00FFFF);
            canvas.SetDeviceBrush(brush);
            canvas.FillRect(all);
        });
    std::printf("%d x %d pixels\n", W, H);
    std::printf("  gradient top-bottom         %8.3f ms\n", gradient * 1e3);
    std::printf("  solid fill                  %8.3f ms\n", solid * 1e3);
    std::printf("  ratio gradient / solid      %8.2f (limit 3)\n", gradient / solid);

    std::vector<uint32_t> target(size_t(W) * H), snapshot(size_t(W) * H);
    for (size_t i = 0; i < target.size(); ++i) {
        target[i] = uint32_t(i * 2654435761u) & 0xFFFFFF;
        snapshot[i] = uint32_t(i * 40503u) & 0xFFFFFF;
    }
    QImage onto(W, H, QImage::Format_RGB32), drawn(W, H, QImage::Format_RGB32);
    onto.fill(Qt::blue);
    drawn.fill(Qt::red);
    const auto [blend, painter] = Interleaved(
        [&] { sx::BlendBitmaps({target.data(), W, H, W}, {snapshot.data(), W, H, W}, 0, 0, 50); },
        [&] {
            QPainter p(&onto);
            p.setOpacity(0.5);
            p.drawImage(0, 0, drawn);
        });
    std::printf("  BlendBitmaps at 50 %%        %8.3f ms\n", blend * 1e3);
    std::printf("  QPainter, opacity 0.5       %8.3f ms\n", painter * 1e3);
    std::printf("  ratio blend / QPainter      %8.2f (limit 3)\n", blend / painter);
    return 0;
}
