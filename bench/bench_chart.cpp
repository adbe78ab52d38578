// Chart engine figures, each the best of three interleaved runs.
//
// Filling a series point by point (inside BeginUpdate/EndUpdate, as the
// histogram and bulk loaders do): 10^6 points should cost at most 12 times
// 10^5 points, so that filling stays linear. The allocator keeps freed
// memory for the whole run: by default glibc returns blocks this large to
// the system, and each 10^6 fill would then pay thousands of fresh page
// faults (tens of microseconds each on a virtual machine) that a 10^5 fill,
// reusing its warm heap, never sees; a plain std::vector shows the same.
//
// Axis positions: 10^6 values through an axis' stored position function
// should take no longer than through the literal formulas of the oracle.
#include "chart/axis/axis.h"
#include "chart/axis/axis_oracle.h"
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

    sx::ShutdownChartLibrary();
    return 0;
}
