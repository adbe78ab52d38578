#pragma once
// The chart editor's panel page ("Panel Editor"): the chart's background
// colour and image, its bevels and borders, gradient and shadow. Each
// control writes at once. The layout is panelpage.ui.
#include "ui_panelpage.h"

#include <QWidget>

namespace sx {

class TCustomPlotPanelExtended;

// The colour that "&Default" gives the panel: the system button face.
constexpr uint32_t kPanelDefaultColor = 0xFF00000F;

class TFormPlotPanel : public QWidget, public Ui::FormPlotPanel {
    Q_OBJECT
public:
    TFormPlotPanel(QWidget* owner, TCustomPlotPanelExtended* chart);

    TCustomPlotPanelExtended* Chart() const { return FChart; }
    void Load();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void CheckDefaultColor();
    void CheckBackImage();

    TCustomPlotPanelExtended* FChart;
    bool FSettingDefault = false;
    bool FShowing = false;
};

} // namespace sx
