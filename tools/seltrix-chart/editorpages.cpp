// The property dialogs and the data grid as pages of `seltrix-chart page`.
#include "pages.h"

#include "chart/control/chart.h"
#include "chart/control/legend.h"
#include "chart/control/wallstitles.h"
#include "chartedit/dialogs/brushdialog.h"
#include "chartedit/dialogs/gradienteditor.h"
#include "chartedit/dialogs/pendialog.h"
#include "chartedit/dialogs/shadoweditor.h"
#include "chartedit/dialogs/shapeeditor.h"
#include "chartedit/grid/chartgrid.h"
#include "chartedit/grid/navigator.h"

#include <QVBoxLayout>

namespace {

// The pen is handed over in the constructor, as the brush is below; the gradient, shadow and shape
// editors get their target through Tag instead.
QWidget* PenPage(sx::TChart& chart, QWidget* parent) { return new sx::TPenDialog(parent, &chart.Legend().Pen()); }

QWidget* GradientPage(sx::TChart& chart, QWidget* parent) {
    auto* editor = new sx::TPlotGradientEditor(parent);
    // Tag is assigned once the constructor has returned, so the editor cannot use its target
    // during construction. It points into the chart, which has to stay alive as long as the editor
    // may use it.
    editor->Tag = &chart.BackWall().Gradient();
    return editor;
}

QWidget* ShadowPage(sx::TChart& chart, QWidget* parent) {
    auto* editor = new sx::TPlotShadowEditor(parent);
    editor->Tag = &chart.Legend().Shadow();
    // The OK button is made visible explicitly, after the target is set.
    editor->BOK->show();
    return editor;
}

QWidget* BrushPage(sx::TChart& chart, QWidget* parent) {
    return new sx::TBrushDialog(parent, &chart.BackWall().Brush());
}

QWidget* ShapePage(sx::TChart& chart, QWidget* parent) {
    auto* editor = new sx::TFormPlotShape(parent);
    // The target is the legend itself, not one of its parts such as the pen or the shadow.
    editor->Tag = &chart.Legend();
    return editor;
}

// The grid over every series of the chart, its navigator below.
QWidget* GridPage(sx::TChart& chart, QWidget* parent) {
    // Parent of both the grid and the navigator, so deleting this one returned widget deletes them
    // too.
    auto* page = new QWidget(parent);
    auto* column = new QVBoxLayout(page);
    auto* grid = new sx::TChartGrid(page);
    grid->setMinimumSize(360, 300);
    grid->SetChart(&chart);
    auto* navigator = new sx::TChartGridNavigator(page);
    // Aligned is set before the navigator is tied to the grid, which by then already has its
    // chart.
    navigator->Aligned = true;
    navigator->SetGrid(grid);
    column->addWidget(grid);
    column->addWidget(navigator);
    return page;
}

} // namespace

SX_CHART_PAGE("pen", "the pen dialog on the legend's frame", PenPage);
SX_CHART_PAGE("gradient", "the gradient editor on the back wall's gradient", GradientPage);
SX_CHART_PAGE("shadow", "the shadow editor on the legend's shadow", ShadowPage);
SX_CHART_PAGE("brush", "the brush dialog on the back wall's brush", BrushPage);
SX_CHART_PAGE("grid", "the data grid and its navigator on the chart's series", GridPage);
SX_CHART_PAGE("shape", "the framed-shape editor on the legend", ShapePage);
