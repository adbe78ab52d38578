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

class TChartEditForm;
class TChartListBox;
class TChartPreview;
class TChartSeries;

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

// The editor's pages, in the order of the editor's default-page choice.
enum TChartEditorTab : uint8_t {
    cetMain, cetGeneral, cetAxis, cetTitles, cetLegend, cetPanel, cetPaging, cetWalls, cet3D,
    cetSeriesGeneral, cetSeriesMarks, cetAllSeries, cetSeriesData, cetExport, cetTools, cetPrintPreview,
};
using TChartEditorHiddenTabs = TSet<TChartEditorTab>;

enum TChartEditorOption : uint8_t { ceAdd, ceDelete, ceChange, ceClone, ceDataSource, ceTitle, ceHelp };
using TChartEditorOptions = TSet<TChartEditorOption>;
inline constexpr TChartEditorOptions DefaultChartEditorOptions{ceAdd,        ceDelete, ceChange, ceClone,
                                                               ceDataSource, ceTitle,  ceHelp};

// (list, moved series, the one it changed place with)
using TChangeOrderEvent = std::function<void(TChartListBox*, TChartSeries*, TChartSeries*)>;

class TChartEditor : public TCustomChartEditor {
    SX_CLASS_INFO()
public:
    explicit TChartEditor(TComponent* owner = nullptr) : TCustomChartEditor(owner) {}
    ~TChartEditor() override;

    bool AutoRepaint = true;
    TChartEditorTab DefaultTab = cetMain;
    TChartEditorHiddenTabs HideTabs;
    bool HighLightTabs = false;
    TChartEditorOptions Options = DefaultChartEditorOptions;
    bool RememberPosition = false;
    TChangeOrderEvent OnChangeSeriesOrder;

    // A series opened at once; cleared when it is freed.
    TChartSeries* Series() const { return FSeries; }
    // A series of another chart makes its chart the Chart.
    void SetSeries(TChartSeries* series);
    // A chart that does not own Series clears it.
    void SetChart(TEditedChart* chart) override;

    // The open dialog, or none.
    TChartEditForm* Dialog() const { return FDialog; }

    // Nothing without a chart. Otherwise the editor form, set up from the
    // properties, shown modally and freed; the chart's CancelMouse is set
    // so that the double click that opened it starts no zoom.
    void Execute() override;

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    TChartSeries* FSeries = nullptr;
    TChartEditForm* FDialog = nullptr;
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
