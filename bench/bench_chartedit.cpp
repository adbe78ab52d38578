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

#include "besttime.h"
#include "chart/base/chartinit.h"
#include "chart/control/chart.h"
#include "chart/series/registry.h"
#include "chart/series/series.h"
#include "chart/types/fastline.h"
#include "chartedit/charteditinit.h"
#include "chartedit/grid/chartgrid.h"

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
        for (int i = 0; i < n; ++i) series->AddXYPoint(i * 2.0, (i * 7919) % 1000);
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

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    sx::InitChartLibrary();
    sx::InitChartEditLibrary();
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    mallopt(M_TRIM_THRESHOLD, 512 << 20);

    const std::pair<const char*, void (*)()> figures[] = {
        {"grid", GridOpening},
    };
    for (const auto& [name, run] : figures)
        if (run && (argc < 2 || std::strcmp(argv[1], name) == 0)) run();

    sx::ShutdownChartLibrary();
    return 0;
}
