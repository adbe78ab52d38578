// The function editor and the tools page as pages of `seltrix-chart page`.
#include "pages.h"

#include "chart/control/chart.h"
#include "chart/series/registry.h"
#include "chart/types/line.h"
#include "chartedit/pages/seriespage.h"
#include "chartedit/pages/toolspage.h"
#include "qtglue/qthooks.h"

namespace {

// The series page on a new, empty line series, its data source tab open on
// "Function": the sample series is there to be averaged, added, copied.
QWidget* FunctionPage(sx::TChart& chart, QWidget* parent) {
    sx::TChartSeries* calculated = sx::CreateNewSeries(&chart, &chart, sx::TLineSeries::StaticClass());
    calculated->SetTitle("Calculated");
    auto* page = new sx::TFormPlotSeries(parent);
    page->resize(460, 420);
    page->EditedSeries = calculated;
    page->SelectEditedSeries();
    page->PageSeries->setCurrentWidget(page->TabDataSource);
    page->CBDataSourceStyle->setCurrentIndex(2);
    page->DataSourceChosen();
    // Refused sources and options show their message box.
    sx::InstallQtMessageHooks(page);
    return page;
}

QWidget* ToolsPage(sx::TChart& chart, QWidget* parent) {
    auto* page = new sx::TFormPlotTools(parent);
    page->Tag = &chart;
    return page;
}

} // namespace

SX_CHART_PAGE("function", "the series page's function editor on a new series fed by the sample one", FunctionPage);
SX_CHART_PAGE("tools", "the tools page on the chart (no tool types exist: an empty list)", ToolsPage);
