// Chart editor and export figures, each the best of three interleaved runs
// (bench/besttime.h); the ratios are printed. Each figure is one function
// below with its own comment; a name on the command line runs only that one.
#include <QApplication>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include <malloc.h>
#include <utility>

#include "app/windows/histogramchart.h"
#include "besttime.h"
#include "chart/base/chartinit.h"
#include "chart/control/chart.h"
#include "chart/series/registry.h"
#include "chart/series/series.h"
#include "chart/series/seriesstream.h"
#include "chart/types/fastline.h"
#include "chart/types/line.h"
#include "chartedit/charteditinit.h"
#include "chartedit/components.h"
#include "chartedit/export/exportformat.h"
#include "chartedit/export/seriesdata.h"
#include "chartedit/gallery/gallerydialog.h"
#include "chartedit/grid/chartgrid.h"
#include "platform/streams.h"
#include "qtglue/dialoghooks.h"

#include <QComboBox>

#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace {

// The data grid opened on one series and moved to its last row, drawn both
// times: 1,000,000 points against 1,000. The grid asks for the texts of the
// rows shown only, so the two should take about as long (within 3x).
void GridOpening() {
    const int sizes[] = {1000, 1000000};
    std::vector<std::unique_ptr<sx::TChart>> charts;
    std::vector<std::function<bool()>> runs;
    for (int n : sizes) {
        charts.push_back(std::make_unique<sx::TChart>());
        sx::TChart* chart = charts.back().get();
        sx::TChartSeries* series = sx::CreateNewSeries(chart, chart, sx::TFastLineSeries::StaticClass());
        series->BeginUpdate();
        for (int i = 0; i < n; ++i) series->AddXYPoint(i * 2.0, double((int64_t(i) * 7919) % 1000));
        series->EndUpdate();
        runs.push_back([series] {
            sx::TChartGrid grid;
            grid.resize(400, 300);
            grid.SetSeries(series);
            grid.show();
            grid.SetRow(grid.RowCount() - 1);
            const QImage shown = grid.grab().toImage();
            return !shown.isNull() && grid.CellText(0, grid.RowCount() - 1) == std::to_string(series->GetPointCount() - 1);
        });
    }
    const std::vector<double> t = BestInterleaved(runs);
    std::printf("grid opened and moved to the last row: 1,000 points %.4f s, 1,000,000 points %.4f s, ratio %.2f "
                "(within 3)\n",
                t[0], t[1], t[0] > 0 ? t[1] / t[0] : -1.0);
}

// Series data exports of a 1,000,000-point series against the plain loops
// that write the same numbers or bytes: text and XML against snprintf
// ("%.15g") of every value into one string, "Data" and the worksheet
// against appending the same bytes to a vector. A worksheet holds at most
// 65535 rows, so it takes the first 65534 points; its rows are one number
// cell each (19 bytes: positions 0, 1, 2 ... are no column), the loop
// appends as many per value, and the run fails when the sizes part.
void SeriesExport() {
    constexpr int N = 1000000;
    sx::TChart chart;
    auto* series = new sx::TLineSeries(&chart);
    series->SetParentChart(&chart);
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> value(-1e6, 1e6);
    std::vector<double> values(N);
    for (int i = 0; i < N; ++i) series->AddXYPoint(i, values[size_t(i)] = value(random));
    constexpr int SheetRows = 65534;
    constexpr size_t SheetRowBytes = 19, SheetRecordBytes = 12 + 14 + 4; // beginning, dimensions, end
    auto* sheetSeries = new sx::TLineSeries(&chart);
    sheetSeries->SetParentChart(&chart);
    for (int i = 0; i < SheetRows; ++i) sheetSeries->AddXYPoint(i, values[size_t(i)]);

    size_t sink = 0;
    auto printed = [&] {
        std::string out;
        char buffer[32];
        for (double v : values) {
            const int n = std::snprintf(buffer, sizeof buffer, "%.15g", v);
            out.append(buffer, size_t(n));
            out += "\r\n";
        }
        sink += out.size();
        return true;
    };
    auto appended = [&](size_t bytesPerValue, size_t count) {
        std::vector<uint8_t> out;
        for (size_t i = 0; i < count; ++i) {
            const double v = values[i];
            const auto* b = reinterpret_cast<const uint8_t*>(&v);
            out.insert(out.end(), b, b + 8);
            if (bytesPerValue > 8) out.insert(out.end(), bytesPerValue - 8, 0);
        }
        sink += out.size();
        return true;
    };
    const std::vector<double> t = BestInterleaved({
        printed,
        [&] {
            sx::TSeriesDataText e(&chart, series);
            sink += e.AsString().size();
            return true;
        },
        [&] {
            sx::TSeriesDataXML e(&chart, series);
            sink += e.AsString().size();
            return true;
        },
        [&] { return appended(8, values.size()); },
        [&] {
            sink += sx::PointDataBytes(*series).size();
            return true;
        },
        [&] { return appended(SheetRowBytes, SheetRows); },
        [&] {
            sx::TSeriesDataXLS e(&chart, sheetSeries);
            const size_t bytes = e.Bytes().size();
            sink += bytes;
            return bytes == SheetRecordBytes + SheetRowBytes * size_t(SheetRows);
        },
    });
    std::printf("series data export, %d points (best of 3, interleaved; %zu bytes made)\n", N, sink);
    const struct {
        const char* name;
        int run, base;
    } rows[] = {{"text", 1, 0}, {"XML", 2, 0}, {"Data", 4, 3}, {"xls", 6, 5}};
    for (const auto& r : rows) {
        const double ratio = t[size_t(r.run)] / t[size_t(r.base)];
        std::printf("  %-5s %9.3f ms  plain loop %9.3f ms  ratio %5.2f (within 2: %s)\n", r.name,
                    t[size_t(r.run)] * 1e3, t[size_t(r.base)] * 1e3, ratio, ratio <= 2 ? "yes" : "NO");
    }
}

// A 3000 x 3000 bitmap export at 8 and at 24 bits against drawing the chart
// into a 24-bit image of that size: the export adds its conversion and the
// BMP rows, which should stay within half the drawing's time.
void ExportBitmaps() {
    sx::TChart chart;
    const sx::THistogramSeries series = sx::SetupHistogramChart(chart);
    chart.resize(3000, 3000);
    sx::TPxHistogram table{};
    for (int i = 0; i < 256; ++i) table[size_t(i)] = {i * 37 % 251, 255 - i, (i * i) % 199, 128};
    sx::RedrawHist(chart, series, table, sx::THistogramStyle::Bars, {});
    sx::TBMPExportFormat at8, at24;
    for (auto [format, item] : {std::pair{&at8, 3}, {&at24, 6}}) {
        format->Panel = &chart;
        format->Width = format->Height = 3000;
        static_cast<sx::TBMPOptions*>(format->Options(true))->CBColors->setCurrentIndex(item);
    }
    size_t bytes8 = 0, bytes24 = 0;
    const std::vector<double> best = BestInterleaved({
        [&] { return !chart.RenderToBitmap(chart.Color(), {0, 0, 3000, 3000}, sx::pf24bit).isNull(); },
        [&] {
            sx::TMemoryStream s;
            at8.WriteToStream(s);
            return (bytes8 = s.Data().size()) > 0;
        },
        [&] {
            sx::TMemoryStream s;
            at24.WriteToStream(s);
            return (bytes24 = s.Data().size()) > 0;
        },
    });
    std::printf("bitmap export 3000 x 3000 (best of 3, interleaved): drawing %.4f s\n", best[0]);
    for (auto [name, i, bytes] : {std::tuple{"8 bits", 1, bytes8}, {"24 bits", 2, bytes24}}) {
        const double ratio = best[size_t(i)] / best[0];
        std::printf("  %-7s %8.4f s  ratio %5.2f (within 1.5: %s; %zu bytes)\n", name, best[size_t(i)], ratio,
                    ratio <= 1.5 ? "yes" : "NO", bytes);
    }
}

// Opening the gallery on "Standard": the dialog made, its twelve live sample
// charts built and each drawn once, against drawing one gallery chart.
void GalleryOpen() {
    sx::InitGallery();
    sx::TChartGalleryPanel panel;
    panel.resize(440, 300);
    panel.FillPage("Standard");
    sx::TGalleryChart* one = panel.Charts().front();
    const std::vector<double> t = BestInterleaved({
        [] {
            sx::TPlotGallery gallery;
            gallery.resize(460, 380);
            gallery.TypesChanged();
            for (sx::TGalleryChart* c : gallery.ChartGalleryPanel1->Charts()) c->grab();
            return gallery.ChartGalleryPanel1->Charts().size() == 12;
        },
        [one] {
            // A full drawing of the chart; a grab of a drawn chart only copies its buffer.
            return !one->RenderToBitmap(one->Color(), {0, 0, one->width(), one->height()}, sx::pf24bit).isNull();
        },
    });
    std::printf("gallery: open on Standard %.2f ms, one chart %.3f ms, ratio %.1f (goal within 15)\n", t[0] * 1e3,
                t[1] * 1e3, t[1] > 0 ? t[0] / t[1] : 0.0);
}

// Opening the chart editor on the histogram chart (four lines of 256
// points shown, four bar series empty): the form made, shown on its series
// list and drawn once, then closed and freed, against one full redraw of
// that chart. Goal: within 20 redraws.
void EditorOpen() {
    sx::InitGallery();
    sx::TChart chart;
    chart.SetName("Chart1");
    const sx::THistogramSeries series = sx::SetupHistogramChart(chart);
    chart.resize(600, 400);
    sx::TPxHistogram table{};
    for (int i = 0; i < 256; ++i) table[size_t(i)] = {(i * 13) % 97, (i * 7) % 61, 30 + i % 5, 40 + i % 9};
    sx::RedrawHist(chart, series, table, sx::THistogramStyle::Lines, {});
    sx::TChartEditor editor;
    editor.SetChart(&chart);
    sx::DialogHooks hooks;
    bool drawn = false;
    hooks.execDialog = [&drawn](QDialog* d) {
        d->show();
        drawn = !d->grab().isNull();
        return int(QDialog::Rejected);
    };
    const sx::ScopedDialogHooks scripted(hooks);
    const std::vector<double> t = BestInterleaved({
        [&] {
            drawn = false;
            editor.Execute();
            return drawn;
        },
        [&] { return !chart.RenderToBitmap(chart.Color(), chart.PanelRect(), sx::pf24bit).isNull(); },
    });
    std::printf("editor: open on the histogram chart %.2f ms, one redraw %.3f ms, ratio %.1f (goal within 20)\n",
                t[0] * 1e3, t[1] * 1e3, t[1] > 0 ? t[0] / t[1] : 0.0);
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    sx::InitChartLibrary();
    sx::InitChartEditLibrary();
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    mallopt(M_TRIM_THRESHOLD, 512 << 20);

    const std::pair<const char*, void (*)()> figures[] = {
        {"gallery", GalleryOpen},
        {"grid", GridOpening},
        {"seriesexport", SeriesExport},
        {"bitmapexport", ExportBitmaps},
        {"editor", EditorOpen},
    };
    for (const auto& [name, run] : figures)
        if (run && (argc < 2 || std::strcmp(argv[1], name) == 0)) run();

    sx::ShutdownChartLibrary();
    return 0;
}
