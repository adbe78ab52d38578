#pragma once
// The chart editor's axis page: the chart's axes in a list (the standard
// ones, the depth axis and the custom axes) and tabs for the scales, title,
// labels, ticks, minor ticks and position of the selected axis. Every
// control writes its property at once; errors of the axis setters reach the
// message box. The layout is axispage.ui.
#include "ui_axispage.h"

#include <QWidget>

#include <string>
#include <vector>

namespace sx {

class TChartAxis;
class TCustomChart;
class TCustomAxisPanel;
class TPlotFontEditor;

// "Left Axis", "Right Axis", "Top Axis", "Bottom Axis", with depth "Depth
// Axis", then "Custom " + k for each custom axis k.
void AxisListNames(const TCustomAxisPanel& chart, std::vector<std::string>& names, bool withDepth);

class TFormPlotAxis : public QWidget, public Ui::FormPlotAxis {
    Q_OBJECT
public:
    TFormPlotAxis(QWidget* owner, TChartAxis* axis);

    TChartAxis* Axis() const { return FAxis; }
    TCustomChart* Chart() const { return FChart; }
    // The axis list, the selection and every control refreshed.
    void FillAxes();
    void RefreshPage();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void AxisChoice(int row);
    void AddAxis();
    void DeleteAxis();
    void RefreshTab();
    void RefreshScales();
    void RefreshTitle();
    void RefreshLabels();
    void RefreshTicks();
    void RefreshPosition();
    void CheckLogBase();
    void LogarithmicClick(bool on);
    void LogBaseChange();
    // Runs a setter; an error reaches the message box.
    template <class F> void Write(F&& f);

    TChartAxis* FAxis;
    TCustomChart* FChart;
    TPlotFontEditor* FTitleFont;
    TPlotFontEditor* FLabelsFont;
    bool FChangingPage = true;
    bool FScalesFilling = false;
};

} // namespace sx
