#pragma once
// The sweep chart: a plot of batch rows (sweeprows.h) as line series on one
// 2D chart with the legend and axis titles. The sweep chart window and the
// seltrix-chart tool both build it here.
#include "app/windows/sweeprows.h"
#include "chart/control/chart.h"

namespace sx {

// Configures chart (2D, white back wall, a legend of the series on the
// right, no title).
void SetupSweepChart(TChart& chart);

// One line series per line of plot, in order, with points shown so that a
// line of one point still shows; the axis titles and the chart's title from
// plot, its note in the chart's foot. The series already there are kept and refilled (what the editor
// changed on them stays), new ones are added and extra ones removed.
void FillSweepChart(TChart& chart, const TSweepPlot& plot);

} // namespace sx
