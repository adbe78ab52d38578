// The sweep chart: batch rows read as the memo and seltrix-filter --stat
// write them, the lines and axis titles built from them, and the chart
// drawn from them as the trace device logs it.
#include "app/windows/sweepchart.h"
#include "app/windows/sweeprows.h"
#include "chart/canvas/tracedevice.h"
#include "chart/types/line.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace sx::sweepchart_test {
namespace {

// An expected line of the plot: its legend title and its (x, y) points, both compared by position,
// so the order of lines and of points counts too.
struct TExpectLine {
    std::string title;
    std::vector<std::pair<double, double>> points;
};

// Memo rows of a DPA sweep: beta 0.5..1.5, two passes.
const char* const kMemo = "DPA_1st 2 Steps\n"
                          "Beta;Alpha;iter;NMSE;RMSE;SNR;PSNR;NCD\n"
                          "0.5; 1; 1;566.700;21.636;12.467;21.427;170.910\n"
                          "0.5; 1; 2;348.430;16.965;14.579;23.540;161.070\n"
                          "1; 1; 1;416.620;18.551;13.803;22.763;157.930\n"
                          "1; 1; 2;261.230;14.690;15.830;24.791;149.400\n"
                          "1.5; 1; 1;296.350;15.646;15.282;24.243;142.430\n"
                          "1.5; 1; 2;180.920;12.225;17.425;26.386;135.480\n";

// Each case goes through ParseSweepRows and then BuildSweepPlot. The table is checked first, for
// the lines it skipped and refused, and then the plot built from it. Without a header the x axis
// is called "Parameter 1"; with no rows its title is empty, while the y title still names the
// measure.
TEST(SweepChart, RowSetsGiveLinesAndAxisTitles) {
    const struct {
        const char* what;
        std::string text;
        // Picks the column that gives the y values. They are plotted as the row has them: an NMSE
        // of 566.700 stays 566.7, and the power of ten is only in the axis title.
        TSweepMeasure measure;
        std::string title, x, y;
        // Lines come by alpha first and then by pass. A parameter with a single value in the rows,
        // as Alpha in the memo, is not named in the line titles.
        std::vector<TExpectLine> lines;
        // Counts refused rows together with lines that are no rows at all, such as the time lines.
        // In the errors case it is the 8 refused rows plus "Wrong Image Sizes", 9 in all. A
        // header, or a title with a header after it, is not counted.
        int skipped;
        std::vector<int> refused = {}; // by line
    } cases[] = {
        {"one pass, seltrix-filter --stat with its time lines",
         "0.5; 1; 1;566.700;21.636;12.467;21.427;170.910\nDPA1st2Steps: 97.4 ms\n"
         "1; 1; 1;416.620;18.551;13.803;22.763;157.930\nDPA1st2Steps: 116.0 ms\n",
         TSweepMeasure::PSNR, "", "Parameter 1", "PSNR [dB]",
         {{"Pass 1", {{0.5, 21.427}, {1, 22.763}}}}, 2},
        {"several passes, the memo's title and header", kMemo, TSweepMeasure::NMSE, "DPA_1st 2 Steps", "Beta",
         "NMSE [10^-4]",
         {{"Pass 1", {{0.5, 566.7}, {1, 416.62}, {1.5, 296.35}}}, {"Pass 2", {{0.5, 348.43}, {1, 261.23}, {1.5, 180.92}}}},
         0},
        {"two swept parameters: a line per alpha and pass",
         "Beta;Alpha;iter;NMSE;RMSE;SNR;PSNR;NCD\n"
         "1; 0.5; 1;1;2;3;20.5;5\n2; 0.5; 1;1;2;3;21.5;5\n1; 0.75; 1;1;2;3;22.5;5\n2; 0.75; 1;1;2;3;23.5;5\n",
         TSweepMeasure::PSNR, "", "Beta", "PSNR [dB]",
         {{"Alpha=0.5, pass 1", {{1, 20.5}, {2, 21.5}}}, {"Alpha=0.75, pass 1", {{1, 22.5}, {2, 23.5}}}}, 0},
        {"alpha swept alone: it is the x axis",
         "Beta;Alpha;iter;NMSE;RMSE;SNR;PSNR;NCD\n3; 0.5; 1;1;2;3;4;5\n3; 0.75; 1;1;2;3;4.5;5\n",
         TSweepMeasure::RMSE, "", "Alpha", "RMSE [levels]", {{"Pass 1", {{0.5, 2}, {0.75, 2}}}}, 0},
        {"errors and missing values: bad rows refused, INF and NAN left out",
         "Gamma;iter;NMSE;RMSE;SNR;PSNR;NCD\n"
         "1; 1;0.000;0.000;INF;INF;0.000\n"
         "2; 1;1,500;2,000;30,000;40,500;1,000\n"
         "3; 1;1.000;2.000;NAN;39.000\n"
         "x; 1;1.000;2.000;3.000;39.000;1.000\n"
         "Wrong Image Sizes\n"
         "4; 1;1.000;2.000;3.000;41.000;1.000\n"
         "5; 1;1.000;2.000;3.000;1E308;1.000\n"
         "6; 1;1.000;2.000;3.000;-1E308;1.000\n"
         "1E300; 1;1.000;2.000;3.000;42.000;1.000\n"
         "7; 1;1.000;2.000;3.000;43.000;1.0000001E15\n"
         "8; 1;-1E15;2.000;3.000;44.000;1E15\n"
         "-1.0000001E15; 1;1.000;2.000;3.000;45.000;1.000\n"
         "9; 1.5;1.000;2.000;3.000;46.000;1.000\n",
         TSweepMeasure::PSNR, "", "Gamma", "PSNR [dB]", {{"Pass 1", {{2, 40.5}, {4, 41}, {8, 44}}}}, 9,
         {4, 5, 8, 9, 10, 11, 13, 14}},
        {"a single row", "Gamma;iter;NMSE;RMSE;SNR;PSNR;NCD\r\n0.25; 1;1.0;2.0;3.0;4.0;5.0\r\n", TSweepMeasure::NCD,
         "", "Gamma", "NCD [10^-3]", {{"Pass 1", {{0.25, 5}}}}, 0},
        {"two sweeps in the memo: the last one", std::string(kMemo) + "FDPA-Adaptive\nGamma;iter;NMSE;RMSE;SNR;PSNR;NCD\n"
                                                                       "0.1; 1;1;2;3;30;5\n",
         TSweepMeasure::PSNR, "FDPA-Adaptive", "Gamma", "PSNR [dB]", {{"Pass 1", {{0.1, 30}}}}, 0},
        {"no rows", "just words\n", TSweepMeasure::SNR, "", "", "SNR [dB]", {}, 1},
    };
    for (const auto& c : cases) {
        // Adds the case's name to any failure below, as the checks themselves don't say which row
        // set they ran on.
        SCOPED_TRACE(c.what);
        const TSweepTable table = ParseSweepRows(c.text);
        EXPECT_EQ(table.Skipped, c.skipped);
        std::vector<int> refused;
        // Only the line numbers are compared here; the wording of the reasons is checked in
        // LinesPastTheMostAndRefusedRowsAreNoted.
        for (const TRefusedRow& r : table.Refused) refused.push_back(r.Line);
        EXPECT_EQ(refused, c.refused);
        const TSweepPlot plot = BuildSweepPlot(table, c.measure);
        EXPECT_EQ(plot.Title, c.title);
        EXPECT_EQ(plot.XTitle, c.x);
        EXPECT_EQ(plot.YTitle, c.y);
        // An ASSERT because the loop below indexes both lists by the expected size; a shorter plot
        // would be read past its end. It also leaves the whole test, so later cases don't run
        // after such a failure.
        ASSERT_EQ(plot.Lines.size(), c.lines.size());
        for (size_t i = 0; i < c.lines.size(); ++i) {
            EXPECT_EQ(plot.Lines[i].Title, c.lines[i].title);
            ASSERT_EQ(plot.Lines[i].Points.size(), c.lines[i].points.size()) << c.lines[i].title;
            for (size_t p = 0; p < c.lines[i].points.size(); ++p) {
                EXPECT_DOUBLE_EQ(plot.Lines[i].Points[p].first, c.lines[i].points[p].first);
                EXPECT_DOUBLE_EQ(plot.Lines[i].Points[p].second, c.lines[i].points[p].second);
            }
        }
    }
}

// Rows of a sweep of Beta (and Alpha, when given) with passes 1..passes,
// PSNR = the pass.
std::string Rows(int passes, std::vector<double> betas, std::vector<double> alphas = {}) {
    // The header must match the rows built below: 7 fields without Alpha, 8 with it, since a row
    // with another number of fields is refused.
    std::string text =
        alphas.empty() ? "Beta;iter;NMSE;RMSE;SNR;PSNR;NCD\n" : "Beta;Alpha;iter;NMSE;RMSE;SNR;PSNR;NCD\n";
    // A single NAN stands for "no alpha", so the loop over alphas still runs once and one loop
    // serves both layouts.
    if (alphas.empty()) alphas.push_back(NAN);
    for (double a : alphas)
        for (double b : betas)
            for (int p = 1; p <= passes; ++p) {
                // Tested with isnan because NAN compares unequal even to itself.
                const std::string alpha = std::isnan(a) ? "" : std::to_string(a) + "; ";
                // For beta 1, alpha 0.5 and pass 24 this gives "1.000000; 0.500000;
                // 24;1;2;3;24;5". The pass stands both in the iter column and in PSNR, the sixth
                // field here without Alpha and the seventh with it.
                text += std::to_string(b) + "; " + alpha + std::to_string(p) + ";1;2;3;" + std::to_string(p) + ";5\n";
            }
    return text;
}

// The limit applies to lines, not passes: two alphas of 40 passes make 80 lines, of which 40
// belong to alpha 0.5 and the remaining 24 to alpha 0.75, so the last one drawn is pass 24. The
// note suggests fewer values of Alpha only when Alpha is swept too.
TEST(SweepChart, LinesPastTheMostAndRefusedRowsAreNoted) {
    const struct {
        const char* what;
        std::string text;
        size_t lines;
        std::string lastTitle;
        std::vector<std::string> note;
    } cases[] = {
        {"64 passes: all drawn", Rows(64, {1, 2}), 64, "Pass 64", {}},
        {"65 passes", Rows(65, {1, 2}), 64, "Pass 64",
         {"Only the first 64 of 65 lines are drawn: sweep fewer passes."}},
        {"two alphas of 40 passes", Rows(40, {1, 2}, {0.5, 0.75}), 64, "Alpha=0.75, pass 24",
         {"Only the first 64 of 80 lines are drawn: sweep fewer passes or fewer values of Alpha."}},
        {"refusals: the first three by line and why, the rest counted",
         "Beta;iter;NMSE;RMSE;SNR;PSNR;NCD\n"
         "1; 1;1;2;3;4\n"
         "x; 1;1;2;3;4;5\n"
         "2; 1;1;2;3;2E15;5\n"
         "3; 0.5;1;2;3;4;5\n"
         "4; 1;1;2;3;4;abc\n"
         "5; 1;1;2;3;4;5\n",
         1, "Pass 1",
         {"Line 2 refused: 6 fields where a row has 7.", "Line 3 refused: Beta \"x\" is not a number.",
          "Line 4 refused: PSNR is 2E15, beyond -1e15..1e15.", "And 2 more rows refused."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TSweepPlot plot = BuildSweepPlot(ParseSweepRows(c.text), TSweepMeasure::PSNR);
        // Must hold before back() is called below, which is undefined on an empty list; each case
        // expects at least one line.
        ASSERT_EQ(plot.Lines.size(), c.lines);
        EXPECT_EQ(plot.Lines.back().Title, c.lastTitle);
        EXPECT_EQ(plot.Note, c.note);
        for (const TSweepLine& l : plot.Lines) {
            // The sweeps here have two betas, so a line has at most two points. More would mean
            // that points of the lines left out had ended up on a line that is kept.
            ASSERT_FALSE(l.Points.empty()) << l.Title;
            EXPECT_LE(l.Points.size(), 2u) << l.Title;
        }
    }
    // Index 3 is the refusals case, so this depends on the order of the table above. The table
    // keeps all five refusals with their reasons, though the note spells out three; entries 3 and
    // 4 are the two it only counts.
    const TSweepTable refused = ParseSweepRows(cases[3].text);
    ASSERT_EQ(refused.Refused.size(), 5u);
    EXPECT_EQ(refused.Refused[3].Why, "the pass \"0.5\" is not a whole number of passes");
    EXPECT_EQ(refused.Refused[4].Why, "NCD \"abc\" is not a number");
}

// The name is matched without regard to case, and an unknown one gives an empty optional rather
// than some default measure.
TEST(SweepChart, MeasuresByName) {
    EXPECT_EQ(SweepMeasureNamed("psnr"), TSweepMeasure::PSNR);
    EXPECT_EQ(SweepMeasureNamed("NCD"), TSweepMeasure::NCD);
    EXPECT_EQ(SweepMeasureNamed("MAE"), std::nullopt) << "the rows carry no MAE";
}

// The drawn chart as the trace logs it: its texts, the lines' ends and the
// markers' boxes.
struct TDrawn {
    // One logged TextOut call per line, with the drawn text still in its quotes, which Has relies
    // on.
    std::string texts;
    std::vector<std::string> lines;
    // The four numbers of an Ellipse call, used below as left, top, right and bottom.
    std::vector<std::array<int, 4>> markers;
};

// Swaps a trace device into the chart's canvas for one drawing, then sorts the logged calls into
// texts, lines and markers. The chart itself is kept, so a test can refill it and draw again.
TDrawn Draw(TChart& chart) {
    TTraceDevice trace;
    TPlotDevice* old = chart.Canvas().AttachDevice(&trace);
    chart.DrawUnbuffered(trace, chart.PanelRect());
    // The trace is local to this function, so the former device has to be back before the return;
    // otherwise the canvas would keep a pointer to a destroyed object.
    chart.Canvas().AttachDevice(old);
    TDrawn d;
    for (const std::string& t : trace.Calls("TextOut")) d.texts += t + "\n";
    for (const std::string& l : trace.Log())
        if (l.rfind("LineTo", 0) == 0 || l.rfind("MoveTo", 0) == 0 || l.rfind("Polyline", 0) == 0) d.lines.push_back(l);
    for (const std::string& e : trace.Calls("Ellipse")) {
        std::array<int, 4> r{};
        // sscanf returns how many numbers it converted, so an entry that doesn't give all four is
        // left out instead of being kept half filled with zeros.
        if (std::sscanf(e.c_str(), "Ellipse(%d,%d,%d,%d)", &r[0], &r[1], &r[2], &r[3]) == 4) d.markers.push_back(r);
    }
    return d;
}

// The quotes are part of the search, so the whole drawn text must match: "Pass 1" is not found in
// "Pass 10".
bool Has(const std::string& texts, const std::string& text) {
    return texts.find("\"" + text + "\"") != std::string::npos;
}

// Checks the drawing against the series' own pixel positions instead of fixed numbers, so it
// doesn't depend on where the margins put the axes.
TEST(SweepChart, DrawnWithLegendAxisTitlesAndPointsThroughTheTrace) {
    const struct {
        const char* what;
        std::string text;
        TSweepMeasure measure;
        std::vector<std::string> texts;
        int series;
    } cases[] = {
        {"passes", kMemo, TSweepMeasure::PSNR, {"Beta", "PSNR [dB]", "Pass 1", "Pass 2", "DPA_1st 2 Steps"}, 2},
        {"two parameters",
         "Beta;Alpha;iter;NMSE;RMSE;SNR;PSNR;NCD\n1; 0.5; 1;1;2;3;20;5\n2; 0.5; 1;1;2;3;21;5\n1; 2; 1;1;2;3;22;5\n",
         TSweepMeasure::NCD, {"Beta", "NCD [10^-3]", "Alpha=0.5, pass 1", "Alpha=2, pass 1"}, 2},
        {"one row", "Gamma;iter;NMSE;RMSE;SNR;PSNR;NCD\n0.25; 1;1;2;3;4;5\n", TSweepMeasure::SNR,
         {"Gamma", "SNR [dB]", "Pass 1"}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TChart chart;
        SetupSweepChart(chart);
        chart.resize(600, 400);
        FillSweepChart(chart, BuildSweepPlot(ParseSweepRows(c.text), c.measure));
        ASSERT_EQ(chart.SeriesCount(), c.series);
        const TDrawn d = Draw(chart);
        for (const std::string& t : c.texts) EXPECT_TRUE(Has(d.texts, t)) << t << "\n" << d.texts;
        // Each point's pixel ends a drawn line and has its marker round it.
        for (int s = 0; s < chart.SeriesCount(); ++s) {
            TChartSeries* series = chart.GetSeries(s);
            EXPECT_EQ(series->ClassName(), "TLineSeries");
            for (int i = 0; i < series->GetPointCount(); ++i) {
                const int x = series->XScreenPos(i), y = series->YScreenPos(i);
                // Written as "x,y", the way the coordinates stand in the logged calls, so one text
                // search covers MoveTo, LineTo and Polyline alike.
                const std::string at = std::to_string(x) + "," + std::to_string(y);
                bool onLine = false, marked = false;
                for (const std::string& l : d.lines) onLine = onLine || l.find(at) != std::string::npos;
                // Strict comparisons: the point must lie inside the marker's box, not on its edge.
                for (const auto& r : d.markers) marked = marked || (r[0] < x && x < r[2] && r[1] < y && y < r[3]);
                // A single point has no segment to end, so only its marker is required. That is
                // the case for "one row" and for the Alpha=2 line, which has one row.
                if (series->GetPointCount() > 1) {
                    EXPECT_TRUE(onLine) << series->Title() << " point " << i << " at " << at;
                }
                EXPECT_TRUE(marked) << series->Title() << " point " << i << " at " << at;
            }
        }
    }
}

// Fills the same chart three times: with two passes, with a third pass and another measure, and
// with nothing. Series that still have a line must survive as the same objects, since a colour set
// by hand lives on them.
TEST(SweepChart, RefillKeepsTheSeriesAndTheirEditedLook) {
    TChart chart;
    SetupSweepChart(chart);
    FillSweepChart(chart, BuildSweepPlot(ParseSweepRows(kMemo), TSweepMeasure::PSNR));
    ASSERT_EQ(chart.SeriesCount(), 2);
    // Kept across the next fill, to show by its address that the series was reused and not made
    // anew.
    TChartSeries* first = chart.GetSeries(0);
    EXPECT_NE(first->SeriesColor(), chart.GetSeries(1)->SeriesColor());
    first->SetSeriesColor(clOlive); // as the editor would
    // A row of a third pass arrives, then the measure changes.
    const std::string more = std::string(kMemo) + "1.5; 1; 3;1;2;3;27;5\n";
    FillSweepChart(chart, BuildSweepPlot(ParseSweepRows(more), TSweepMeasure::SNR));
    ASSERT_EQ(chart.SeriesCount(), 3);
    EXPECT_EQ(chart.GetSeries(0), first);
    EXPECT_EQ(first->SeriesColor(), clOlive);
    EXPECT_EQ(chart.GetSeries(2)->Title(), "Pass 3");
    // The SNR of the memo's first row, beta 0.5 in pass 1. The kept series has new values, as
    // under PSNR this point was 21.427.
    EXPECT_DOUBLE_EQ(first->GetYValue(0), 12.467);
    EXPECT_EQ(chart.LeftAxis().Title().Caption(), "SNR [dB]");
    // The memo cleared: no series is left.
    FillSweepChart(chart, BuildSweepPlot(ParseSweepRows(""), TSweepMeasure::SNR));
    EXPECT_EQ(chart.SeriesCount(), 0);
}

// A suite of its own: its ctest entry has a short time limit, which a chart
// whose time grows with the square of its lines would pass.
TEST(SweepChartManyPasses, HundredThousandPassesDrawTheFirstLinesAndANote) {
    std::string text = "Beta;iter;NMSE;RMSE;SNR;PSNR;NCD\n";
    constexpr int kPasses = 100000;
    // Beta is the outer loop, so the two points of a line lie 100000 rows apart and the rows of a
    // line can't be found by looking at neighbours.
    for (const char* beta : {"1", "2"})
        for (int p = 1; p <= kPasses; ++p) text += std::string(beta) + "; " + std::to_string(p) + ";1;2;3;4;5\n";
    const TSweepPlot plot = BuildSweepPlot(ParseSweepRows(text), TSweepMeasure::PSNR);
    // 100000 passes less the 64 drawn leaves 99936. The cast keeps the subtraction unsigned on
    // both sides.
    EXPECT_EQ(plot.LinesLeftOut, size_t(kPasses) - kMostSweepLines);
    TChart chart;
    SetupSweepChart(chart);
    chart.resize(600, 400);
    FillSweepChart(chart, plot);
    EXPECT_EQ(chart.SeriesCount(), int(kMostSweepLines));
    const TDrawn d = Draw(chart);
    EXPECT_TRUE(Has(d.texts, "Only the first 64 of 100000 lines are drawn: sweep fewer passes.")) << d.texts;
    // The note goes when the rows fit again.
    FillSweepChart(chart, BuildSweepPlot(ParseSweepRows(kMemo), TSweepMeasure::PSNR));
    EXPECT_EQ(chart.SeriesCount(), 2);
    // Searches for the start of the note without quotes, so a note with any other count would be
    // found as well.
    EXPECT_FALSE(Draw(chart).texts.find("Only the first") != std::string::npos);
}

} // namespace
} // namespace sx::sweepchart_test
