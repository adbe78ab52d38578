// The axis, legend, panel, title and wall pages of `seltrix-chart page`.
#include "pages.h"

#include "chart/control/chart.h"
#include "chartedit/pages/axispage.h"
#include "chartedit/pages/legendpage.h"
#include "chartedit/pages/panelpage.h"
#include "chartedit/pages/titlepage.h"
#include "chartedit/pages/wallpage.h"

namespace {

// The page is given the address of the chart's own axis, not a copy made here, so the chart must
// outlive the page. The same goes for the other pages below.
QWidget* AxisPage(sx::TChart& chart, QWidget* parent) { return new sx::TFormPlotAxis(parent, &chart.LeftAxis()); }
QWidget* LegendPage(sx::TChart& chart, QWidget* parent) { return new sx::TFormPlotLegend(parent, &chart.Legend()); }
QWidget* PanelPage(sx::TChart& chart, QWidget* parent) { return new sx::TFormPlotPanel(parent, &chart); }
// Takes the chart as well as the title to start with, where the axis, legend and wall pages get
// just their part.
QWidget* TitlePage(sx::TChart& chart, QWidget* parent) {
    return new sx::TFormPlotTitle(parent, &chart.Title(), &chart);
}
QWidget* WallPage(sx::TChart& chart, QWidget* parent) { return new sx::TFormPlotWall(parent, &chart.LeftWall()); }

} // namespace

// The page functions have internal linkage, so these entries are what makes them reachable from
// outside.
SX_CHART_PAGE("axis", "the axis page on the chart's axes, the left one first", AxisPage);
SX_CHART_PAGE("legend", "the legend page on the chart's legend", LegendPage);
SX_CHART_PAGE("panel", "the panel page on the chart's background and borders", PanelPage);
SX_CHART_PAGE("title", "the title page on the chart's titles", TitlePage);
SX_CHART_PAGE("wall", "the wall page on the chart's walls", WallPage);
