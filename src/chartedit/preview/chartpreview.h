#pragma once
// The print preview dialog of a chart: the page with the chart where the
// printer puts it, the printer choice and its setup, the orientation, the
// print margins in percent, the level of detail, proportional printing and
// Print. The layout is chartpreview.ui. Printer, setup, orientation and
// Print act on the program's one current printer (Printer(), over
// CurrentPrinter()).
#include "chart/base/chartmath.h"
#include "ui_chartpreview.h"

#include <QDialog>

#include <functional>

namespace sx {

class TCustomAxisPanel;
class TCustomPlotPanel;

// Makes the page navigator shown above the paper for a chart of several
// pages; repaint redraws the preview after a page change.
using TPreviewNavigatorClass =
    std::function<QWidget*(QWidget* parent, TCustomAxisPanel& chart, std::function<void()> repaint)>;

class TChartPreview : public QDialog, public Ui::ChartPreview {
    Q_OBJECT
public:
    explicit TChartPreview(QWidget* parent = nullptr);
    ~TChartPreview() override;

    // The chart of the preview panel (its first one).
    TCustomPlotPanel* Chart() const;
    // A chart given before showing (the editor's print page sets it): it
    // becomes the preview panel's chart when the form shows.
    TCustomPlotPanel* TagChart = nullptr;
    // Set by the program when a navigator exists; none by default.
    static TPreviewNavigatorClass NavigatorClass;
    // The navigator made at the last show, or none.
    QWidget* Navigator() const { return FNavigator; }

    // The margins the chart had when the form showed, for Reset.
    const TRect& ResetMargins() const { return FOldMargins; }

    // ---- Handlers (public for the tests and the previewer)
    void FormShow();
    void BSetupPrinterClick();
    void CBPrintersChange(int index);
    void OrientationClick();
    void ShowMarginsClick();
    void BResetClick();
    void CBPropClick();
    void PlotPreviewPanel1ChangeMargins(bool disableProportional, const TRect& newMargins);
    void TrackBar1Change(int position);
    void BPrintClick();
    // Proportional margins (with a printer), then the edits show them.
    void ApplyMargins();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FillPrinters();
    void ShowOrientation();
    void MarginChanged(QSpinBox* edit, int TRect::*side, int TRect::*opposite);
    void UpdateNavigator();

    TRect FOldMargins;
    // Set while the edits follow the preview panel (and from creation to
    // the first such update).
    bool FChangingUpDown = true;
    // Set while the form itself unticks "Proportional".
    bool FChangingProp = false;
    QWidget* FNavigator = nullptr;
};

} // namespace sx
