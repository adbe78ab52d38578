#pragma once
// The chart editor's general page: the chart's margins, its zoom and scroll
// settings, and the print preview. Each control writes at once. The layout
// is generalpage.ui.
#include "ui_generalpage.h"

#include <QWidget>

namespace sx {

class TCustomChart;

class TFormPlotGeneral : public QWidget, public Ui::FormPlotGeneral {
    Q_OBJECT
public:
    TFormPlotGeneral(QWidget* owner, TCustomChart* chart);

    TCustomChart* Chart() const { return FChart; }
    void Load();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void EnableZoom();
    void MarginChanged(QSpinBox* edit, int index);

    TCustomChart* FChart;
    bool FShowing = false;
};

} // namespace sx
