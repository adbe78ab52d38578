#pragma once
// The chart editor's wall page: the four walls of a chart, one at a time
// through a tab bar, each control writing its property at once. The
// layout is wallpage.ui.
#include "ui_wallpage.h"

#include <QWidget>

namespace sx {

class TChartWall;
class TCustomChart;

class TFormPlotWall : public QWidget, public Ui::FormPlotWall {
    Q_OBJECT
public:
    TFormPlotWall(QWidget* owner, TChartWall* wall);

    TChartWall* Wall() const { return FWall; }
    TCustomChart* Chart() const;

    // The edited wall's controls loaded from it.
    void LoadWall();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void TabChange(int index);
    void SizeChange(int value);
    void GradientClick();
    void CheckDark3D();

    TChartWall* FWall;
    bool FFilling = true;
};

} // namespace sx
