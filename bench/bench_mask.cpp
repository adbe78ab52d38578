// Selections: filling a polygon mask, one step of the animated outline (the
// cache is reused while the display size stays), and an operation limited
// to a masked selection (only the box is copied).
#include "core/bareview.h"
#include "core/imagingproc.h"
#include "core/pxmask.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

// Each benchmark here works on a mask made from the same kind of star, whose corners alternate
// between radius r and r / 2. Allocation, and outside the fill case the polygon fill too, happens
// before the timed loop, so the loop holds just the step under test. One stub canvas swallows the
// drawing, and one stub view hands its bitmap and mask to an imaging processor that inverts
// colours. Star(256, 256, 255, 12) gives 24 points starting (511, 256), (378, 288), with fractions
// cut off.
std::vector<sx::TPxPoint> Star(int cx, int cy, int r, int n) {
    std::vector<sx::TPxPoint> p;
    for (int i = 0; i < 2 * n; ++i) {
        const double a = i * M_PI / n;
        const int rr = (i % 2) ? r / 2 : r;
        p.push_back({cx + static_cast<int>(rr * std::cos(a)), cy + static_cast<int>(rr * std::sin(a))});
    }
    return p;
}

// Counts single pixels and drops stretched blits, so the outline's time includes no real painting.
class NullCanvas : public sx::TPxMaskCanvas {
public:
    long long n = 0;
    void SetPixelRGB(int, int, uint32_t) override { ++n; }
    void StretchXorBits(const uint8_t*, int, int, int, int, int, int, int, int, int, int, int) override {}
};

// Acts as both the view and its own imaging interface. The polygon is null with count 0, so the
// selection is described by the mask alone.
class MaskView : public sx::TBareView, public sx::IPxImagingView {
public:
    sx::TPxMask mask;
    sx::IPxImagingView* GetImagingView() override { return this; }
    bool GetSelected() override { return true; }
    sx::TPxMask* GetSelectionMask() override { return &mask; }
    const sx::TPxPoint* GetSelectionPolygon() override { return nullptr; }
    int GetSelectionPolygonCount() override { return 0; }
    void SaveSelectionToStream(sx::TStream&) override {}
    bool LoadSelectionFromStream(sx::TStream&) override { return true; }
};

class Proc : public sx::TImagingProc {
public:
    void Invert() {
        RunOperation("Negative", {sx::Pixel24RGB},
                     [](sx::TPxBitmap& b, int x1, int y1, int x2, int y2, const sx::TPxProgressEvent&, void*) {
                         for (int y = y1; y < y2; ++y) {
                             auto* r = b.Scanline<uint8_t>(y);
                             // Columns become byte offsets with x2 exclusive: x1 = 10, x2 = 12
                             // covers bytes 30 to 35. Inverting twice restores the value (40, 215,
                             // 40), so repeated runs never saturate.
                             for (int i = x1 * 3; i < x2 * 3; ++i) r[i] = static_cast<uint8_t>(255 - r[i]);
                         }
                     });
    }
};

} // namespace

static void BM_FillPolygon(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    // The radius stops one short of the half size, so at 512 the corners stay within 1 to 511.
    const auto star = Star(size / 2, size / 2, size / 2 - 1, 12);
    sx::TPxMask m;
    m.Allocate(size, size, 1);
    for (auto _ : state) {
        m.Clear();
        m.FillPolygon(1, star.data(), static_cast<int>(star.size()));
    }
    state.SetItemsProcessed(state.iterations() * size * size);
}
BENCHMARK(BM_FillPolygon)->Arg(512)->Arg(2048);

static void BM_DrawOutlineStep(benchmark::State& state) {
    const auto star = Star(1000, 1000, 900, 12);
    sx::TPxMask m;
    m.Allocate(2000, 2000, 1);
    m.FillPolygon(1, star.data(), static_cast<int>(star.size()));
    NullCanvas c;
    int phase = 0;
    for (auto _ : state) m.DrawOutline(c, 0, 0, 1000, 1000, 0, 0, 2000, 2000, ++phase, sx::clBlack, sx::clWhite);
    benchmark::DoNotOptimize(c.n);
}
BENCHMARK(BM_DrawOutlineStep);

static void BM_MaskedOperation(benchmark::State& state) {
    MaskView v;
    v.Bitmap.Allocate(2000, 2000, sx::Pixel24RGB);
    v.Bitmap.Fill(sx::clGray);
    v.mask.Allocate(2000, 2000, 1);
    // The star spans 700 to 1300 both ways, so its box is about 9% of the picture.
    const auto star = Star(1000, 1000, 300, 12);
    v.mask.FillPolygon(1, star.data(), static_cast<int>(star.size()));
    Proc p;
    p.SetAutoUndo(false);
    p.SetAttachedImaging(&v);
    for (auto _ : state) p.Invert();
}
BENCHMARK(BM_MaskedOperation);

BENCHMARK_MAIN();
