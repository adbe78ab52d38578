#pragma once
// Components a form drops beside a chart to offer a chart dialog with one
// call. Execute makes the dialog, sets it up from the component's
// properties, shows it modally (through the dialog runner of
// qtglue/dialoghooks.h) and frees it, whichever way the dialog ends.
#include "chart/base/component.h"
#include "chart/panel/plotpanel.h"

#include <functional>
#include <string>

namespace sx {

class TChartPreview;

// The chart the dialogs work on: any chart panel.
using TEditedChart = TCustomPlotPanel;

class TCustomChartEditor : public TComponent {
    SX_CLASS_INFO()
public:
    explicit TCustomChartEditor(TComponent* owner = nullptr) : TComponent(owner) {}
    ~TCustomChartEditor() override;

    // The chart; cleared when the chart is freed.
    TEditedChart* Chart() const { return FChart; }
    virtual void SetChart(TEditedChart* chart);
    // The dialog's caption; empty keeps the dialog's own.
    std::string Title;
    // With the dialog form as sender.
    std::function<void(QWidget* form)> OnShow, OnClose;

    virtual void Execute() = 0;

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    TEditedChart* FChart = nullptr;
};

enum TChartPreviewOption : uint8_t {
    cpoChangePrinter, cpoSetupPrinter, cpoResizeChart, cpoMoveChart, cpoChangeDetail, cpoChangePaperOrientation,
    cpoChangeMargins, cpoProportional, cpoDragChart, cpoPrintPanel, cpoAsBitmap,
};
using TChartPreviewOptions = TSet<TChartPreviewOption>;

inline constexpr TChartPreviewOptions DefaultChartPreviewOptions{
    cpoChangePrinter, cpoSetupPrinter, cpoResizeChart, cpoMoveChart,
    cpoChangeDetail,  cpoChangePaperOrientation, cpoChangeMargins, cpoProportional};

enum TWindowState : uint8_t { wsNormal, wsMinimized, wsMaximized };

class TChartPreviewer : public TCustomChartEditor {
    SX_CLASS_INFO()
public:
    explicit TChartPreviewer(TComponent* owner = nullptr) : TCustomChartEditor(owner) {}

    TChartPreviewOptions Options = DefaultChartPreviewOptions;
    TColor PaperColor = clWhite;
    TWindowState WindowState = wsNormal;
    // Given to the preview panel: after each paint and after printing.
    TNotifyEvent OnAfterDraw;

    // The open dialog, or none.
    TChartPreview* Dialog() const { return FDialog; }

    // Nothing without a chart. Otherwise the preview dialog, set up from
    // the options, shown modally and freed; the engine's print-background
    // switch is put back, the chart repainted and its CancelMouse set.
    void Execute() override;

private:
    TChartPreview* FDialog = nullptr;
};

} // namespace sx
