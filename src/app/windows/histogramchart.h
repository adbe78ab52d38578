#pragma once
// The histogram chart: red, green, blue and gray counts of an image as four
// line series or four bar series on one 2D chart. The histogram window and
// the seltrix-chart tool both build it here and fill it with RedrawHist.
#include "chart/control/chart.h"
#include "chart/types/bar.h"
#include "chart/types/fastline.h"
#include "core/colour/histogram.h"

#include <array>

namespace sx {

// The eight series in chart order: Series1..Series4 the lines, Series5..
// Series8 the bars, each quartet red, green, blue, gray.
struct THistogramSeries {
    std::array<TFastLineSeries*, 4> Lines{};
    std::array<TBarSeries*, 4> Bars{};
};

// The channels a redraw plots, in the order of the table's columns.
struct THistogramChannels {
    bool Red = true, Green = true, Blue = true, Gray = true;
};

// Index 0 of the window's style list is "Bars", 1 "Lines".
enum class THistogramStyle { Bars = 0, Lines = 1 };

// Configures chart (2D, white clear back wall, no legend or title, bottom
// axis fixed at 0..255, animated zoom, its print margins) and gives it the
// eight series, owned by owner when one is given (else by the chart).
THistogramSeries SetupHistogramChart(TChart& chart, TComponent* owner = nullptr);

// Empties the eight series, fixes the bottom axis at 0..255 and adds 256
// points per ticked channel to the series of the style; only that style's
// series show in the legend.
void RedrawHist(TChart& chart, const THistogramSeries& series, const TPxHistogram& table, THistogramStyle style,
                const THistogramChannels& channels);

} // namespace sx
