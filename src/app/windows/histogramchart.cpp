/*
 * Builds one chart with eight series, four lines and four bars, and refills it from a table of 256
 * entries. SetupHistogramChart comes first and returns the series pointers; RedrawHist needs them,
 * empties them all and fills those of one style. The channel index 0 to 3 ties titles, colours,
 * ticks and table columns together, so all of these must keep the order red, green, blue, gray.
 */
#include "app/windows/histogramchart.h"

#include <string>

namespace sx {

namespace {

const char* const kTitles[4] = {"Red", "Green", "Blue", "Gray"};
// The series' colours, and the colour each added point carries.
constexpr TColor kSeriesColours[4] = {clRed, clLime, clBlue, clBlack};
// Green alone differs from the series' colours: clGreen points in a clLime series.
constexpr TColor kPointColours[4] = {clRed, clGreen, clBlue, clBlack};

void Common(TChartSeries& s, TChart& chart, int number, int channel) {
    s.SetName("Series" + std::to_string(number));
    s.SetParentChart(&chart);
    s.SetTitle(kTitles[channel]);
    s.SetSeriesColor(kSeriesColours[channel]);
    s.Marks().SetVisible(false);
    s.XValues().SetOrder(loAscending);
}

int32_t Count(const TPxHistogramEntry& e, int channel) {
    switch (channel) {
    case 0: return e.Red;
    case 1: return e.Green;
    case 2: return e.Blue;
    default: return e.Gray;
    }
}

} // namespace

THistogramSeries SetupHistogramChart(TChart& chart, TComponent* owner) {
    chart.SetView3D(false);
    chart.BackWall().Brush().SetColor(clWhite);
    chart.BackWall().Brush().SetStyle(bsClear);
    chart.Legend().SetVisible(false);
    chart.Title().SetVisible(false);
    TChartAxis& bottom = chart.BottomAxis();
    bottom.SetAutomaticMinimum(false);
    bottom.SetAutomaticMaximum(false);
    // The minimum gets its value in RedrawHist, at every fill.
    bottom.SetMaximum(255);
    chart.Zoom().SetAnimated(true);
    chart.PrintMargins = {15, 26, 15, 26};

    THistogramSeries series;
    for (int c = 0; c < 4; ++c) {
        auto* line = new TFastLineSeries(owner);
        Common(*line, chart, c + 1, c);
        // Gray keeps the pen it was given; its colour comes through the series.
        if (c < 3) line->LinePen().SetColor(kSeriesColours[c]);
        series.Lines[static_cast<size_t>(c)] = line;
    }
    for (int c = 0; c < 4; ++c) {
        auto* bar = new TBarSeries(owner);
        Common(*bar, chart, c + 5, c);
        bar->SetBarWidthPercent(100);
        bar->BarPen().SetVisible(false);
        // The red bars keep the default here.
        if (c > 0) bar->SetDark3D(false);
        bar->YValues().SetName("Bar");
        series.Bars[static_cast<size_t>(c)] = bar;
    }
    return series;
}

void RedrawHist(TChart& chart, const THistogramSeries& series, const TPxHistogram& table, THistogramStyle style,
                const THistogramChannels& channels) {
    // Both styles are emptied, so neither a change of style nor an unticked channel leaves old
    // points behind.
    for (TChartSeries* s : series.Lines) s->ClearPoints();
    for (TChartSeries* s : series.Bars) s->ClearPoints();
    TChartAxis& bottom = chart.BottomAxis();
    // Panned left of 0 the maximum lies below 0, where no minimum may pass it.
    if (bottom.Maximum() < 0) bottom.SetMaximum(255);
    // A view panned to -80..-10 goes to -80..255 above, then to 0..255 here.
    bottom.SetMinimum(0);
    bottom.SetMaximum(255);
    const bool lines = style == THistogramStyle::Lines;
    const bool ticked[4] = {channels.Red, channels.Green, channels.Blue, channels.Gray};
    for (int c = 0; c < 4; ++c) {
        if (!ticked[c]) continue;
        TChartSeries* s = lines ? static_cast<TChartSeries*>(series.Lines[static_cast<size_t>(c)])
                                : series.Bars[static_cast<size_t>(c)];
        for (int i = 0; i < 256; ++i) s->AddXYPoint(i, Count(table[static_cast<size_t>(i)], c), {}, kPointColours[c]);
    }
    // The ticks play no part: an unticked channel of the chosen style keeps its legend entry,
    // without points.
    for (TChartSeries* s : series.Lines) s->SetShowInLegend(lines);
    for (TChartSeries* s : series.Bars) s->SetShowInLegend(!lines);
}

} // namespace sx
