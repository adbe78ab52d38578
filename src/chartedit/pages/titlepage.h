#pragma once
// The chart editor's title page: one of the chart's four titles at a time,
// chosen in a combo, each control writing its property at once. The
// layout is titlepage.ui.
#include "ui_titlepage.h"

#include <QWidget>

namespace sx {

class TChartTitle;
class TCustomChart;
class TFormPlotShape;

class TFormPlotTitle : public QWidget, public Ui::FormPlotTitle {
    Q_OBJECT
public:
    TFormPlotTitle(QWidget* owner, TChartTitle* title, TCustomChart* chart);

    TChartTitle* Title() const { return FTitle; }
    // The title's settings into the controls.
    void LoadTitle();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void TitleChoice(int index);
    void MemoChange();
    void CheckCustom();

    TCustomChart* FChart;
    TChartTitle* FTitle;
    TFormPlotShape* FShapeEditor = nullptr;
    bool FFillingMemo = false;
    bool FFilling = true;
};

} // namespace sx
