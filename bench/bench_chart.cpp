// Chart engine figures, each the best of three interleaved runs.
//
// Filling a series point by point (inside BeginUpdate/EndUpdate, as the
// histogram and bulk loaders do): 10^6 points should cost at most 12 times
// 10^5 points, so that filling stays linear. The allocator keeps freed
// memory for the whole run: by default glibc returns blocks this large to
// the system, and each 10^6 fill would then pay thousands of fresh page
// faults (tens of microseconds each on a virtual machine) that a 10^5 fill,
// reusing its warm heap, never sees; a plain std::vector shows the same.
#include "chart/base/chartinit.h"
#include "chart/series/series.h"

#include "besttime.h"

#include <QGuiApplication>

#include <cstdio>
#include <malloc.h>

namespace {

bool Fill(int points) {
    sx::TChartSeries series;
    series.BeginUpdate();
    for (int i = 0; i < points; ++i) series.AddXYPoint(i, double(i * 7919LL % 1000));
    series.EndUpdate();
    return series.ValuesCount() == points;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    sx::InitChartLibrary();
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    mallopt(M_TRIM_THRESHOLD, 512 << 20);

    const std::vector<double> fill = BestInterleaved({[] { return Fill(100000); }, [] { return Fill(1000000); }});
    std::printf("series filled point by point (best of 3, interleaved)\n");
    std::printf("  10^5 points   %9.4f s\n", fill[0]);
    std::printf("  10^6 points   %9.4f s\n", fill[1]);
    const double ratio = fill[1] / fill[0];
    std::printf("  ratio         %9.2f (linear within 12: %s)\n", ratio, ratio <= 12 ? "yes" : "NO");

    sx::ShutdownChartLibrary();
    return 0;
}
