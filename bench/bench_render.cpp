// The view paints through RenderToTBitmap: a 4096 x 4096 24-bit image into a
// QImage back buffer at zoom 100 % (one block move per row), 50 % (nearest
// neighbour through the maps) and 200 % (reused rows), and blended; and the
// view's smoothed zoom: 50 % and 33 % with rfTriangle (resampled, then drawn 1:1).
// Reported as destination megapixels per second.
#include "core/pxbitmap.h"
#include "qtglue/pxrender_qt.h"

#include <QImage>

#include <benchmark/benchmark.h>

namespace {

sx::TPxBitmap& Image() {
    static sx::TPxBitmap* image = [] {
        auto* b = new sx::TPxBitmap();
        b->Allocate(4096, 4096, sx::Pixel24RGB);
        for (int y = 0; y < 4096; ++y) {
            auto* row = b->Scanline<uint8_t>(y);
            for (int x = 0; x < 4096 * 3; ++x) row[x] = static_cast<uint8_t>(x * 7 + y * 13);
        }
        return b;
    }();
    return *image;
}

// state.range(0): zoom in per cent; range(1): opacity; range(2): filter.
void BM_RenderToQImage(benchmark::State& state) {
    sx::TPxBitmap& image = Image();
    const int zoom = static_cast<int>(state.range(0));
    const int opacity = static_cast<int>(state.range(1));
    const auto filter = static_cast<sx::TResampleFilter>(state.range(2));
    // At 200 % the destination is the visible 4096 x 4096 part (a quarter of the image).
    const int src = zoom > 100 ? 4096 * 100 / zoom : 4096;
    const int dst = src * zoom / 100;
    QImage target(dst, dst, QImage::Format_BGR888);
    target.fill(Qt::black);
    std::vector<uint8_t*> rows;
    const sx::TPxRenderTarget t = sx::RenderTargetOf(target, rows);
    for (auto _ : state) {
        sx::RenderToTBitmap(image, t, nullptr, nullptr, nullptr, 0, 0, dst, dst, 0, 0, src, src, false, true,
                            opacity, filter);
        benchmark::ClobberMemory();
    }
    const double pixels = static_cast<double>(dst) * dst;
    state.counters["Mpx/s"] = benchmark::Counter(pixels / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

} // namespace

BENCHMARK(BM_RenderToQImage)
    ->ArgNames({"zoom", "opacity", "filter"})
    ->Args({100, 255, sx::rfNone})
    ->Args({50, 255, sx::rfNone})
    ->Args({200, 255, sx::rfNone})
    ->Args({100, 128, sx::rfNone})
    ->Args({50, 255, sx::rfTriangle})
    ->Args({33, 255, sx::rfTriangle})
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
