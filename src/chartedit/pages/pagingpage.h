#pragma once
// The chart editor's paging page (points per page, the last page's scale,
// the legend of the current page) with a navigator through the chart's
// pages; that navigator also serves the print preview, which
// ShowChartPreview opens. The layout is pagingpage.ui.
#include "chartedit/grid/navigator.h"

#include <QWidget>

namespace sx {

class TCustomAxisPanel;
class TCustomChart;
class TCustomPlotPanel;

// First, prior, next and last move the chart's Page; Print prints a range
// of its pages.
class TChartPageNavigator : public TCustomPlotNavigator {
    Q_OBJECT
public:
    explicit TChartPageNavigator(QWidget* parent = nullptr);

    TCustomAxisPanel* Chart() const;
    void SetChart(TCustomAxisPanel* chart);

    void ButtonClicked(int index) override;
    void EnableButtons() override;
    int PageCount() const;
    // One page prints at once; more ask for a range through the print
    // dialog on the current printer first. Without a printer raises
    // ChartException.
    void Print();

protected:
    void PanelEvent(TPlotEvent& event) override;
};

// The print preview of chart with the page navigator, modal; the chart is
// repainted afterwards, also when the preview fails.
void ShowChartPreview(QWidget* owner, TCustomPlotPanel* chart);

} // namespace sx

#include "ui_pagingpage.h"

namespace sx {

class TFormPlotPage : public QWidget, public Ui::FormPlotPage {
    Q_OBJECT
public:
    TFormPlotPage(QWidget* owner, TCustomChart* chart);

    TCustomChart* Chart() const;
    void Load();
    void ShowPageNumber();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void PointsPerPageChanged();

    bool FShowing = false;
};

} // namespace sx
