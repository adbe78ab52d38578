#include "app/windows/sweepchart.h"

#include "chart/types/line.h"

#include <iterator>
#include <string>
#include <tuple>
#include <vector>

namespace sx {

namespace {

// Dark enough to read on the white wall; the chart's own palette has yellow.
constexpr TColor kLineColours[] = {clRed, clGreen, clBlue, clBlack, clFuchsia, clTeal, clMaroon, clNavy, clOlive, clPurple, clGray};

} // namespace

void SetupSweepChart(TChart& chart) {
    chart.SetView3D(false);
    chart.BackWall().Brush().SetColor(clWhite);
    chart.BackWall().Brush().SetStyle(bsClear);
    chart.Legend().SetVisible(true);
    // One line of one sweep would otherwise list its values.
    chart.Legend().SetLegendStyle(lsSeries);
    chart.Title().SetVisible(false);
    chart.Zoom().SetAnimated(true);
    chart.PrintMargins = {15, 26, 15, 26};
}

void FillSweepChart(TChart& chart, const TSweepPlot& plot) {
    while (chart.SeriesCount() > static_cast<int>(plot.Lines.size())) {
        TChartSeries* last = chart.GetSeries(chart.SeriesCount() - 1);
        delete last; // leaves the chart as it goes
    }
    for (size_t i = 0; i < plot.Lines.size(); ++i) {
        TChartSeries* s = nullptr;
        if (static_cast<int>(i) < chart.SeriesCount()) {
            s = chart.GetSeries(static_cast<int>(i));
        } else {
            auto* line = new TLineSeries(&chart);
            line->SetName("Series" + std::to_string(i + 1));
            line->Pointer().SetVisible(true);
            line->Pointer().SetStyle(psCircle);
            line->Pointer().SetHorizSize(3);
            line->Pointer().SetVertSize(3);
            line->Marks().SetVisible(false);
            line->XValues().SetOrder(loAscending);
            line->SetSeriesColor(kLineColours[i % std::size(kLineColours)]);
            line->SetParentChart(&chart);
            s = line;
        }
        s->ClearPoints();
        s->SetTitle(plot.Lines[i].Title);
        // In one go: the points come in order, and a redraw per point would
        // cost as much as the chart.
        const auto& points = plot.Lines[i].Points;
        std::vector<double> xs(points.size()), ys(points.size());
        for (size_t p = 0; p < points.size(); ++p) std::tie(xs[p], ys[p]) = points[p];
        s->BeginUpdate();
        s->AppendXYPoints(xs.data(), ys.data(), static_cast<int>(points.size()));
        s->EndUpdate();
    }
    chart.BottomAxis().Title().SetCaption(plot.XTitle);
    chart.LeftAxis().Title().SetCaption(plot.YTitle);
    chart.Title().Text().SetText(plot.Title);
    chart.Title().SetVisible(!plot.Title.empty());
    chart.Foot().Text().SetLines(plot.Note);
    chart.Foot().SetVisible(!plot.Note.empty());
}

} // namespace sx
