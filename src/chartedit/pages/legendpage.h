#pragma once
// The chart editor's legend page: style, position and symbol settings of a
// chart's legend, each control writing its property at once. The layout is
// legendpage.ui.
#include "ui_legendpage.h"

#include <QWidget>

namespace sx {

class TChartLegend;
class TFormPlotShape;

class TFormPlotLegend : public QWidget, public Ui::FormPlotLegend {
    Q_OBJECT
public:
    explicit TFormPlotLegend(QWidget* owner);
    TFormPlotLegend(QWidget* owner, TChartLegend* legend);

    TChartLegend* Legend() const { return FLegend; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    void Load();
    void CheckSquared();
    void CheckCustom();
    void MarginChange(int value);

    TChartLegend* FLegend = nullptr;
    TFormPlotShape* FShapeEditor = nullptr;
    bool FFilling = true;
};

} // namespace sx
