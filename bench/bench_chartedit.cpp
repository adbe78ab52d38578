// Chart editor and export figures, each the best of three interleaved runs
// (bench/besttime.h); the ratios are printed. Each figure is one function
// below with its own comment; a name on the command line runs only that one.
#include <QApplication>

#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <utility>

#include "app/windows/histogramchart.h"
#include "besttime.h"
#include "chart/base/chartinit.h"
#include "chartedit/export/exportformat.h"
#include "platform/streams.h"

#include <QComboBox>

namespace {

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
    std::printf("bitmap export 3000 x 3000: drawing %.3f s, 8 bits %.3f s (%.2fx, %zu bytes), 24 bits %.3f s "
                "(%.2fx, %zu bytes)\n",
                best[0], best[1], best[1] / best[0], bytes8, best[2], best[2] / best[0], bytes24);
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    sx::InitChartLibrary();
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    mallopt(M_TRIM_THRESHOLD, 512 << 20);

    const std::pair<const char*, void (*)()> figures[] = {
        {"", nullptr},
        {"export", ExportBitmaps},
    };
    for (const auto& [name, run] : figures)
        if (run && (argc < 2 || std::strcmp(argv[1], name) == 0)) run();

    sx::ShutdownChartLibrary();
    return 0;
}
