// Chart engine figures, each the best of three interleaved runs
// (bench/besttime.h); the ratios are printed.
//
// Filling a series point by point (inside BeginUpdate/EndUpdate, as the
// histogram and bulk loaders do): 10^6 points should cost at most 12 times
// 10^5 points, so that filling stays linear. The allocator keeps freed
// memory for the whole run: by default glibc returns blocks this large to
// the system, and each 10^6 fill would then pay thousands of fresh page
// faults (tens of microseconds each on a virtual machine) that a 10^5 fill,
// reusing its warm heap, never sees; a plain std::vector shows the same.
//
// At 1000 x 600 pixels:
// - A chart line of 100,000 points drawn into an image beside the same line
//   recorded and written as a WMF (the picture commands' road to a file and
//   the clipboard).
// - The band gradient (top to bottom) beside a solid fill of the same
//   rectangle: to stay within 3 x.
// - The transparency mix beside QPainter drawing the same image at opacity
//   0.5: to stay within 3 x.
// The fills take well under a millisecond, so a run repeats one 50 times.
//
// Axis positions: 10^6 values through an axis' stored position function
// should take no longer than through the literal formulas of the oracle.
//
// The rubber band of a mouse zoom on a 1000 x 600 chart (a 256-point series,
// axes, grid, titles): one step of a drag (the band erased, its end moved,
// drawn again) should cost under a tenth of a full redraw of the chart
// (which ends with the buffer copied to the window); the copy of the whole
// buffer is printed beside them. Each repeats 50 times per run.
//
// The fast line: 10^6 points across 1000 pixels of a 1000 x 600 buffer,
// drawn by the series (axis positions, skipping, the lines) beside one
// QPainter::drawPolyline of the same pixels: with DrawAllPoints within
// 1.5 x, without it (one segment per column after a change of x) at least
// 10 x faster.
//
// Bars in 3D: a chart of 1,000 bars at 1000 x 600 redrawn in the default 3D
// view (boxes, walls, grid on the back wall) beside the same chart flat: to
// stay within 3 x. Each repeats 10 times per run.
//
// Bar marks: 5,000 of them with AutoMarkPosition within 1.5 x the same
// marks without it.
//
// A back image of 4000 x 4000 pixels drawn inside the back wall of a
// rotated 3D chart of 1000 x 600 beside the same chart flat (one stretched
// blit). At a depth the picture is first reduced to the device pixels the
// wall covers, then drawn into the projected wall by one projective map: to
// stay within 2 x the flat chart (a face per covered pixel took 13 x, a
// face per picture pixel 10 s, 200 x).
//
// The line series: 100,000 points without pointers drawn by TLineSeries
// (the engine with its per-point steps) beside the fast line of the same
// points, both into a 1000 x 600 image: to stay within 4 x.
#include "chart/axis/axis.h"
#include "chart/axis/axis_oracle.h"
#include "chart/base/chartinit.h"
#include "chart/control/chart.h"
#include "chart/types/line.h"
#include "chart/canvas/blend.h"
#include "chart/canvas/gradient.h"
#include "chart/canvas/metafiledevice.h"
#include "chart/canvas/qpdevice.h"
#include "chart/canvas/recordcanvas.h"
#include "chart/control/axispanel.h"
#include "chart/functions/basicfunctions.h"
#include "chart/series/series.h"
#include "chart/types/bar.h"
#include "chart/types/fastline.h"
#include "platform/streams.h"

#include "besttime.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <malloc.h>
#include <utility>
#include <vector>

namespace {

constexpr int Repeats = 50;

std::function<bool()> Repeated(std::function<void()> f) {
    return [f = std::move(f)] {
        for (int i = 0; i < Repeats; ++i) f();
        return true;
    };
}

bool Fill(int points) {
    sx::TChartSeries series;
    series.BeginUpdate();
    for (int i = 0; i < points; ++i) series.AddXYPoint(i, double(i * 7919LL % 1000));
    series.EndUpdate();
    return series.ValuesCount() == points;
}

constexpr int kPositions = 1000000;

std::vector<double> PositionValues() {
    std::vector<double> v(kPositions);
    for (int i = 0; i < kPositions; ++i) v[size_t(i)] = double(i * 7919LL % 100000) * 0.00255;
    return v;
}

// The last sum of each side: both must see the same pixels.
long long gAxisSum = 0, gOracleSum = 0;

bool AxisPositions(const sx::TChartAxis& axis, const std::vector<double>& values) {
    long long sum = 0;
    for (double v : values) sum += axis.CalcPosValue(v);
    gAxisSum = sum;
    return true;
}

bool OraclePositions(const sx::oracle::AxisCase& c, const std::vector<double>& values) {
    long long sum = 0;
    for (double v : values) sum += sx::oracle::AxisPosition(c, v);
    gOracleSum = sum;
    return true;
}

void SeriesFill() {
    const std::vector<double> fill = BestInterleaved({[] { return Fill(100000); }, [] { return Fill(1000000); }});
    std::printf("series filled point by point (best of 3, interleaved)\n");
    std::printf("  10^5 points   %9.4f s\n", fill[0]);
    std::printf("  10^6 points   %9.4f s\n", fill[1]);
    const double ratio = fill[1] / fill[0];
    std::printf("  ratio         %9.2f (linear within 12: %s)\n", ratio, ratio <= 12 ? "yes" : "NO");
}

void LineRecorded() {
    constexpr int W = 1000, H = 600;

    // A noisy trace across the picture, as a histogram's fast line draws.
    std::vector<sx::TPoint> line(100000);
    uint32_t state = 1;
    for (size_t i = 0; i < line.size(); ++i) {
        state = state * 134775813u + 1;
        line[i] = {int(i * W / line.size()), int(H / 2 + int(state >> 24) - 128 + int(i % 200) - 100)};
    }
    const sx::TDevicePen pen{sx::gdi::PS_SOLID, 1, sx::clBlue};

    size_t bytes = 0;
    const std::vector<double> t = BestInterleaved({
        [&] {
            sx::TQtDevice image(W, H);
            image.SelectPen(pen);
            image.Polyline(line);
            return image.Image() && !image.Image()->isNull();
        },
        [&] {
            sx::TRecordCanvas recorder(W, H);
            recorder.SelectPen(pen);
            recorder.Polyline(line);
            sx::TMemoryStream wmf;
            sx::WriteMetafile(*recorder.Finish(), wmf, false);
            bytes = size_t(wmf.Size());
            return bytes > 0;
        },
    });
    std::printf("a polyline of %zu points, %d x %d (best of 3, interleaved)\n", line.size(), W, H);
    std::printf("  into a QImage                 %8.4f s\n", t[0]);
    std::printf("  recorded, then written as WMF %8.4f s (%zu bytes)\n", t[1], bytes);
    if (t[0] > 0 && t[1] > 0) std::printf("  ratio recording+WMF / QImage  %8.4f\n", t[1] / t[0]);
}

void FillsAndBlends() {
    constexpr int W = 1000, H = 600;
    const sx::TRect all{0, 0, W, H};
    sx::TQtDevice device(W, H);
    sx::TPlotCanvas3D canvas;
    canvas.AttachDevice(&device);
    const std::vector<double> fills = BestInterleaved({
        Repeated([&] { canvas.GradientFill(all, sx::clWhite, sx::TColor(0x00FFFF), sx::gdTopBottom, 50); }),
        Repeated([&] {
            sx::TDeviceBrush brush;
            brush.Color = sx::TColor(0x00FFFF);
            canvas.SetDeviceBrush(brush);
            canvas.FillRect(all);
        }),
    });
    std::printf("a rectangle of %d x %d\n", W, H);
    std::printf("  gradient top-bottom           %8.3f ms\n", fills[0] * 1e3 / Repeats);
    std::printf("  solid fill                    %8.3f ms\n", fills[1] * 1e3 / Repeats);
    std::printf("  ratio gradient / solid        %8.2f (limit 3)\n", fills[0] / fills[1]);

    std::vector<uint32_t> target(size_t(W) * H), snapshot(size_t(W) * H);
    for (size_t i = 0; i < target.size(); ++i) {
        target[i] = uint32_t(i * 2654435761u) & 0xFFFFFF;
        snapshot[i] = uint32_t(i * 40503u) & 0xFFFFFF;
    }
    QImage onto(W, H, QImage::Format_RGB32), drawn(W, H, QImage::Format_RGB32);
    onto.fill(Qt::blue);
    drawn.fill(Qt::red);
    const std::vector<double> mixes = BestInterleaved({
        Repeated([&] { sx::BlendBitmaps({target.data(), W, H, W}, {snapshot.data(), W, H, W}, 0, 0, 50); }),
        Repeated([&] {
            QPainter p(&onto);
            p.setOpacity(0.5);
            p.drawImage(0, 0, drawn);
        }),
    });
    std::printf("  BlendBitmaps at 50 %%          %8.3f ms\n", mixes[0] * 1e3 / Repeats);
    std::printf("  QPainter, opacity 0.5         %8.3f ms\n", mixes[1] * 1e3 / Repeats);
    std::printf("  ratio blend / QPainter        %8.2f (limit 3)\n", mixes[0] / mixes[1]);
}

void AxisPositionsAgainstOracle() {
    const std::vector<double> values = PositionValues();
    for (bool logarithmic : {false, true}) {
        sx::TChartAxis axis;
        axis.SetHorizontal(true);
        axis.SetLogarithmic(logarithmic);
        axis.SetMinMax(logarithmic ? 1 : 0, 255);
        axis.RecalcLimits();
        axis.SetPositions(40, 540);
        sx::oracle::AxisCase c;
        c.Minimum = axis.MinimumValue();
        c.Maximum = axis.MaximumValue();
        c.Start = 40;
        c.End = 540;
        c.Logarithmic = logarithmic;
        const std::vector<double> t = BestInterleaved(
            {[&] { return AxisPositions(axis, values); }, [&] { return OraclePositions(c, values); }});
        std::printf("10^6 axis positions, %s (best of 3, interleaved)\n", logarithmic ? "logarithmic" : "linear");
        std::printf("  stored function %9.4f s\n", t[0]);
        std::printf("  oracle          %9.4f s\n", t[1]);
        std::printf("  ratio           %9.2f (no slower: %s)\n", t[0] / t[1], t[0] <= t[1] ? "yes" : "NO");
        std::printf("  same pixels     %s\n", gAxisSum == gOracleSum ? "yes" : "NO");
    }
}

void RubberBandStep() {
    constexpr int W = 1000, H = 600;
    sx::TChart chart;
    chart.resize(W, H);
    chart.SetView3D(false);
    chart.Title().Text().Add("Histogram");
    auto* series = new sx::TChartSeries;
    for (int i = 0; i < 256; ++i) series->AddXYPoint(i, double(i * 7919 % 1000));
    series->SetParentChart(&chart);
    const sx::TRect rect{0, 0, W, H};
    sx::TQtDevice window(W, H);
    // The first drawing makes the buffer the band goes into.
    chart.DrawToCanvas(window, rect);
    sx::TPlotZoom& zoom = chart.Zoom();
    zoom.Activate(200, 150);
    zoom.X1 = 600;
    zoom.Y1 = 400;
    chart.DrawZoomRectangle();
    int step = 0;
    const std::vector<double> t = BestInterleaved({
        Repeated([&] {
            chart.Canvas().MarkForRedraw();
            chart.DrawToCanvas(window, rect);
        }),
        Repeated([&] {
            chart.DrawZoomRectangle();
            zoom.X1 = 600 + (++step % 2);
            chart.DrawZoomRectangle();
        }),
        Repeated([&] { chart.Canvas().CopyBufferTo(0, 0, window); }),
    });
    zoom.InProgress = false;
    std::printf("rubber band on a %d x %d chart, %d times (best of 3, interleaved)\n", W, H, Repeats);
    std::printf("  full redraw            %9.4f s\n", t[0]);
    std::printf("  band step (erase, draw) %8.4f s\n", t[1]);
    std::printf("  whole buffer shown     %9.4f s (the window's copy, also part of a full redraw)\n", t[2]);
    const double ratio = t[1] / t[0];
    std::printf("  ratio step / redraw    %9.4f (under 0.1: %s)\n", ratio, ratio < 0.1 ? "yes" : "NO");
    std::printf("  ratio with the copy    %9.4f\n", (t[1] + t[2]) / t[0]);
}

// An axis panel that only lends its axes and canvas to the series: flat,
// its chart rectangle the whole w x h picture.
class TBenchChart final : public sx::TCustomAxisPanel {
public:
    TBenchChart(int w, int h) {
        SetView3D(false);
        ChartRect = {0, 0, w, h};
        ChartWidth = w;
        ChartHeight = h;
    }
    void DrawPanelContents(const sx::TRect&) override {}
};

void FastLine() {
    constexpr int W = 1000, H = 600, N = 1000000;
    TBenchChart chart(W, H);
    auto* line = new sx::TFastLineSeries;
    line->SetParentChart(&chart);
    line->BeginUpdate();
    // A measured signal: five slow waves with a few pixels of noise.
    uint32_t state = 1;
    for (int i = 0; i < N; ++i) {
        state = state * 134775813u + 1;
        line->AddXYPoint(i, 512 + 400 * std::sin(i * (10 * M_PI / N)) + double(state >> 28));
    }
    line->EndUpdate();
    chart.BottomAxis().SetMinMax(0, N - 1);
    chart.LeftAxis().SetMinMax(0, 1023);
    for (sx::TChartAxis* a : chart.Axes()) a->RecalcLimits();
    for (sx::TChartAxis* a : chart.Axes()) a->CalcPositions();

    // The same pixels for QPainter, computed beforehand.
    QPolygon pixels(N);
    for (int i = 0; i < N; ++i) pixels[i] = QPoint(line->XScreenPos(i), line->YScreenPos(i));

    sx::TQtDevice device(W, H);
    chart.Canvas().AttachDevice(&device);
    QImage image(W, H, QImage::Format_RGB32);
    const auto series = [&](bool all) {
        return [&, all] {
            line->SetDrawAllPoints(all);
            line->CalcVisibleRange();
            line->DrawValueRange();
            return line->LastVisibleIndex() == N - 1;
        };
    };
    const std::vector<double> t = BestInterleaved({
        [&] {
            QPainter p(&image);
            p.setPen(QPen(Qt::blue, 0));
            p.drawPolyline(pixels);
            return true;
        },
        series(true),
        series(false),
    });
    chart.Canvas().AttachDevice(nullptr);
    std::printf("a fast line of 10^6 points across %d px of %d x %d (best of 3, interleaved)\n", W, W, H);
    std::printf("  QPainter::drawPolyline        %8.4f s\n", t[0]);
    std::printf("  DrawAllPoints true            %8.4f s  ratio %6.2f (limit 1.5: %s)\n", t[1], t[1] / t[0],
                t[1] <= 1.5 * t[0] ? "yes" : "NO");
    std::printf("  DrawAllPoints false           %8.4f s  %6.1f x faster (at least 10: %s)\n", t[2], t[0] / t[2],
                t[0] >= 10 * t[2] ? "yes" : "NO");
}

void Bars3D() {
    constexpr int W = 1000, H = 600, N = 1000, Times = 10;
    sx::TChart chart;
    chart.resize(W, H);
    auto* bars = new sx::TBarSeries;
    bars->SetParentChart(&chart);
    for (int i = 0; i < N; ++i) bars->AddXYPoint(i, double(100 + i * 7919 % 1000));
    const sx::TRect rect{0, 0, W, H};
    sx::TQtDevice window(W, H);
    const auto redraw = [&](bool view3D) {
        return [&, view3D] {
            chart.SetView3D(view3D);
            for (int i = 0; i < Times; ++i) {
                chart.Canvas().MarkForRedraw();
                chart.DrawToCanvas(window, rect);
            }
            return true;
        };
    };
    const std::vector<double> t = BestInterleaved({redraw(false), redraw(true)});
    std::printf("%d bars on a %d x %d chart, %d redraws (best of 3, interleaved)\n", N, W, H, Times);
    std::printf("  flat                   %9.4f s\n", t[0]);
    std::printf("  3D                     %9.4f s  ratio %6.2f (limit 3: %s)\n", t[1], t[1] / t[0],
                t[1] <= 3 * t[0] ? "yes" : "NO");
}

void BackImageAtDepth() {
    constexpr int W = 1000, H = 600, Side = 4000;
    sx::TChart chart;
    chart.resize(W, H);
    auto* bars = new sx::TBarSeries;
    bars->SetParentChart(&chart);
    for (int i = 0; i < 10; ++i) bars->AddXYPoint(i, double(1 + i));
    QImage picture(Side, Side, QImage::Format_RGB32);
    for (int y = 0; y < Side; ++y) {
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < Side; ++x) row[x] = qRgb(x * 255 / Side, y * 255 / Side, (x ^ y) & 255);
    }
    chart.BackImage().SetImage(picture);
    chart.SetBackImageInside(true);
    chart.View3DOptions().SetOrthogonal(false);
    const sx::TRect rect{0, 0, W, H};
    sx::TQtDevice window(W, H);
    const auto redraw = [&](bool view3D) {
        return [&, view3D] {
            chart.SetView3D(view3D);
            chart.Canvas().MarkForRedraw();
            chart.DrawToCanvas(window, rect);
            return true;
        };
    };
    const std::vector<double> t = BestInterleaved({redraw(false), redraw(true)});
    std::printf("a %d x %d back image inside the back wall, %d x %d chart (best of 3, interleaved)\n", Side, Side,
                W, H);
    std::printf("  flat                   %9.4f s\n", t[0]);
    std::printf("  rotated 3D             %9.4f s  ratio %6.2f (limit 2: %s)\n", t[1], t[1] / t[0],
                t[1] <= 2 * t[0] ? "yes" : "NO");
}

// 5,000 bar marks on a 1000 x 600 picture, drawn with AutoMarkPosition
// (each kept off the earlier ones) beside the same marks without it: to
// stay within 1.5 x.
void BarMarks() {
    constexpr int W = 1000, H = 600, N = 5000;
    TBenchChart chart(W, H);
    auto* bars = new sx::TBarSeries;
    bars->SetParentChart(&chart);
    bars->BeginUpdate();
    uint32_t state = 1;
    for (int i = 0; i < N; ++i) {
        state = state * 134775813u + 1;
        bars->AddValue(double(state >> 22));
    }
    bars->EndUpdate();
    bars->Marks().SetStyle(sx::smsValue);
    chart.BottomAxis().SetMinMax(-1, N);
    chart.LeftAxis().SetMinMax(0, 1100);
    for (sx::TChartAxis* a : chart.Axes()) a->RecalcLimits();
    for (sx::TChartAxis* a : chart.Axes()) a->CalcPositions();
    sx::TQtDevice device(W, H);
    chart.Canvas().AttachDevice(&device);
    const auto marks = [&](bool automatic) {
        return [&, automatic] {
            bars->SetAutoMarkPosition(automatic);
            bars->BeforeChartDraw();
            bars->CalcVisibleRange();
            bars->DrawAllMarks();
            return bars->Marks().Positions().Count() == N;
        };
    };
    const std::vector<double> t = BestInterleaved({marks(false), marks(true)});
    chart.Canvas().AttachDevice(nullptr);
    std::printf("%d bar marks on %d x %d (best of 3, interleaved)\n", N, W, H);
    std::printf("  without AutoMarkPosition      %8.4f s\n", t[0]);
    std::printf("  with AutoMarkPosition         %8.4f s  ratio %6.2f (limit 1.5: %s)\n", t[1], t[1] / t[0],
                t[1] <= 1.5 * t[0] ? "yes" : "NO");
}

void LineSeries() {
    constexpr int W = 1000, H = 600, N = 100000;
    TBenchChart chart(W, H);
    auto* line = new sx::TLineSeries;
    auto* fast = new sx::TFastLineSeries;
    line->SetParentChart(&chart);
    fast->SetParentChart(&chart);
    uint32_t state = 1;
    line->BeginUpdate();
    fast->BeginUpdate();
    for (int i = 0; i < N; ++i) {
        state = state * 134775813u + 1;
        const double y = 512 + 400 * std::sin(i * (10 * M_PI / N)) + double(state >> 28);
        line->AddXYPoint(i, y);
        fast->AddXYPoint(i, y);
    }
    line->EndUpdate();
    fast->EndUpdate();
    chart.BottomAxis().SetMinMax(0, N - 1);
    chart.LeftAxis().SetMinMax(0, 1023);
    for (sx::TChartAxis* a : chart.Axes()) a->RecalcLimits();
    for (sx::TChartAxis* a : chart.Axes()) a->CalcPositions();
    sx::TQtDevice device(W, H);
    chart.Canvas().AttachDevice(&device);
    const auto draw = [](sx::TChartSeries* s) {
        return [s] {
            s->CalcVisibleRange();
            s->DrawValueRange();
            return s->LastVisibleIndex() == N - 1;
        };
    };
    const std::vector<double> t = BestInterleaved({draw(fast), draw(line)});
    chart.Canvas().AttachDevice(nullptr);
    std::printf("a line series of 10^5 points without pointers, %d x %d (best of 3, interleaved)\n", W, H);
    std::printf("  TFastLineSeries               %8.4f s\n", t[0]);
    std::printf("  TLineSeries                   %8.4f s  ratio %6.2f (limit 4: %s)\n", t[1], t[1] / t[0],
                t[1] <= 4 * t[0] ? "yes" : "NO");
}

// A calculated function: an average by period 10 over a 1,000,000-point
// source refills its line parent (clearing it, the period driver one block
// after another, and the parent taking its 100,000 points) beside a plain
// loop that sums the same blocks into two vectors: to stay within 3 x.
void AverageByPeriod() {
    constexpr int N = 1000000, Period = 10;
    sx::TCustomAxisPanel chart;
    auto* source = new sx::TLineSeries;
    source->SetParentChart(&chart);
    source->BeginUpdate();
    for (int i = 0; i < N; ++i) source->AddXYPoint(i, double(i * 7919LL % 1000));
    source->EndUpdate();
    auto* parent = new sx::TLineSeries;
    parent->SetParentChart(&chart);
    auto* average = new sx::TAveragePlotFunction;
    average->SetPeriod(Period);
    parent->AssignFunction(average);
    parent->SetDataSource(source);
    const auto refill = [parent] {
        parent->ReloadData();
        return parent->ValuesCount() == N / Period;
    };
    double plainLast = 0;
    const auto plain = [&] {
        const double* x = source->XValues().Data();
        const double* y = source->YValues().Data();
        std::vector<double> xs, ys;
        for (int e = 0; e + Period <= N; e += Period) {
            double sum = 0;
            for (int k = e; k < e + Period; ++k) sum += y[k];
            xs.push_back((x[e] + x[e + Period - 1]) / 2);
            ys.push_back(sum / Period);
        }
        plainLast = ys.back();
        return int(xs.size()) == N / Period;
    };
    const std::vector<double> t = BestInterleaved({plain, refill});
    const bool same = parent->GetYValue(N / Period - 1) == plainLast;
    std::printf("an average by period 10 over 10^6 points (best of 3, interleaved)\n");
    std::printf("  plain loop into two vectors   %8.4f s\n", t[0]);
    std::printf("  the function fills its parent %8.4f s  ratio %6.2f (limit 3: %s)%s\n", t[1], t[1] / t[0],
                t[1] <= 3 * t[0] ? "yes" : "NO", same ? "" : "  RESULTS DIFFER");
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    sx::InitChartLibrary();
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    mallopt(M_TRIM_THRESHOLD, 512 << 20);

    // A name on the command line runs only that figure (for profiling).
    const std::pair<const char*, void (*)()> figures[] = {
        {"SeriesFill", SeriesFill},   {"LineRecorded", LineRecorded},
        {"FillsAndBlends", FillsAndBlends}, {"AxisPositionsAgainstOracle", AxisPositionsAgainstOracle},
        {"RubberBandStep", RubberBandStep}, {"FastLine", FastLine},
        {"Bars3D", Bars3D},           {"BarMarks", BarMarks},
        {"LineSeries", LineSeries},   {"AverageByPeriod", AverageByPeriod},
        {"BackImageAtDepth", BackImageAtDepth},
    };
    for (const auto& [name, run] : figures)
        if (argc < 2 || std::strcmp(argv[1], name) == 0) run();

    sx::ShutdownChartLibrary();
    return 0;
}
