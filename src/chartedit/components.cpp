/*
 * Implements the components that open the chart editor and the print preview. Both hold their
 * chart, and the editor also a series, as pointers they do not own; free notifications clear these
 * when the target goes. Execute builds the dialog, copies the component's properties into it,
 * calls OnShow and runs it modally. One cleanUp lambda then serves both the normal and the raising
 * way out.
 */
#include "chartedit/components.h"

#include "chart/control/chart.h"
#include "chartedit/editorform.h"
#include "chartedit/preview/chartpreview.h"
#include "qtglue/dialoghooks.h"

#include <memory>

namespace sx {

SX_DEFINE_CLASS(TCustomChartEditor, TComponent)
SX_DEFINE_CLASS(TChartPreviewer, TCustomChartEditor)
SX_DEFINE_CLASS(TChartEditor, TCustomChartEditor)

TCustomChartEditor::~TCustomChartEditor() {
    // Withdraws the request made in SetChart, so that a chart living longer than this component
    // keeps no link to it.
    if (FChart) RemoveFreeNotification(FChart);
}

void TCustomChartEditor::SetChart(TEditedChart* chart) {
    if (chart == FChart) return;
    if (FChart) RemoveFreeNotification(FChart);
    FChart = chart;
    if (FChart) FreeNotification(FChart);
}

void TCustomChartEditor::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    // Assigned directly and not through SetChart, as the chart is already on its way out and needs
    // no request withdrawn.
    if (operation == opRemove && component == FChart) FChart = nullptr;
}

TChartEditor::~TChartEditor() {
    if (FSeries) RemoveFreeNotification(FSeries);
}

void TChartEditor::SetSeries(TChartSeries* series) {
    if (series == FSeries) return;
    if (FSeries) RemoveFreeNotification(FSeries);
    FSeries = series;
    if (!FSeries) return;
    FreeNotification(FSeries);
    // FSeries is set before this call on purpose: SetChart clears a series whose parent is not the
    // new chart, and here it finds the two matching. A series without a parent chart leaves Chart
    // as it was.
    if (TEditedChart* owner = FSeries->ParentChart(); owner && owner != Chart()) SetChart(owner);
}

void TChartEditor::SetChart(TEditedChart* chart) {
    TCustomChartEditor::SetChart(chart);
    // SetSeries(nullptr) returns before it would call SetChart, so the two setters cannot go round
    // in circles. The test runs even when the chart is unchanged, which drops a series that has
    // since moved to another chart.
    if (FSeries && FSeries->ParentChart() != chart) SetSeries(nullptr);
}

void TChartEditor::Notification(TComponent* component, TOperation operation) {
    TCustomChartEditor::Notification(component, operation);
    if (operation == opRemove && component == FSeries) FSeries = nullptr;
}

void TChartEditor::Execute() {
    TEditedChart* chart = Chart();
    if (!chart) return;
    auto form = std::make_unique<TChartEditForm>();
    // Borrowed for Dialog() only; the unique_ptr owns the form, and cleanUp clears this pointer
    // once the form is gone.
    FDialog = form.get();
    form->RememberPosition = RememberPosition;
    form->setWindowTitle(QString::fromStdString(Title));
    // A panel that is not a TCustomChart reaches the form as null.
    form->SetChart(dynamic_cast<TCustomChart*>(chart));
    form->Options = Options;
    form->HighLightTabs = HighLightTabs;
    form->SetEditSeries(Series());
    form->SetupHelp();
    form->DefaultTab = DefaultTab;
    form->HideTabs = HideTabs;
    form->LBSeries->OnChangeOrder = OnChangeSeriesOrder;

    // Every way out: the repaint switch back, the close event, the form
    // freed (also when the close event raises), the chart's mouse press
    // that opened the editor cancelled.
    const bool repaint = chart->RepaintEnabled;
    // Stays false until RepaintEnabled has really been turned off, so when OnShow raises, or with
    // AutoRepaint on, cleanUp neither writes the switch nor invalidates the chart.
    bool switched = false;
    auto cleanUp = [&] {
        // The destructor of this local runs when cleanUp ends, after OnClose has had the form or
        // while an exception from it unwinds. It asks Chart() again instead of using the captured
        // pointer, because the chart may have been freed while the dialog was open, and
        // Notification has then made FChart null.
        struct TFree {
            TChartEditor& self;
            std::unique_ptr<TChartEditForm>& form;
            ~TFree() {
                form.reset();
                self.FDialog = nullptr;
                if (TEditedChart* c = self.Chart()) c->CancelMouse = true;
            }
        } release{*this, form};
        if (switched) {
            if (TEditedChart* c = Chart()) {
                c->RepaintEnabled = repaint;
                c->Invalidate();
            }
        }
        if (OnClose) OnClose(form.get());
    };
    try {
        if (OnShow) OnShow(form.get());
        if (!AutoRepaint) {
            chart->RepaintEnabled = false;
            switched = true;
        }
        RunModalDialog(form.get());
    } catch (...) {
        cleanUp();
        throw;
    }
    // Outside the try block, so an exception from OnClose here does not run the clean-up a second
    // time.
    cleanUp();
}

void TChartPreviewer::Execute() {
    TEditedChart* chart = Chart();
    if (!chart) return;
    auto dialog = std::make_unique<TChartPreview>();
    FDialog = dialog.get();
    if (!Title.empty()) dialog->setWindowTitle(QString::fromStdString(Title));
    TPlotPreviewPanel& panel = *dialog->PlotPreviewPanel1;
    panel.SetPanel(chart);
    panel.OnAfterDraw = OnAfterDraw;
    // Indexed by TWindowState, so the order must stay normal, minimized, maximized as in the enum.
    static constexpr Qt::WindowState states[] = {Qt::WindowNoState, Qt::WindowMinimized, Qt::WindowMaximized};
    dialog->setWindowState(states[WindowState]);

    const TChartPreviewOptions o = Options;
    dialog->CBPrinters->setEnabled(o.Contains(cpoChangePrinter));
    dialog->BSetupPrinter->setEnabled(o.Contains(cpoSetupPrinter));
    panel.AllowResize = o.Contains(cpoResizeChart);
    panel.AllowMove = o.Contains(cpoMoveChart);
    dialog->ChangeDetailGroup->setEnabled(o.Contains(cpoChangeDetail));
    dialog->Orientation->setEnabled(o.Contains(cpoChangePaperOrientation));
    dialog->GBMargins->setEnabled(o.Contains(cpoChangeMargins));
    dialog->BReset->setEnabled(false);
    if (!o.Contains(cpoProportional)) chart->SetPrintProportional(false);
    panel.DragImage = o.Contains(cpoDragChart);

    panel.SetPaperColor(PaperColor);
    TPlotPanelSettings& settings = PlotPanelSettings();
    // The switch belongs to the shared panel settings and not to this dialog, so its value is kept
    // here before the option overwrites it.
    const bool printBackground = settings.PrintBackground;
    settings.PrintBackground = o.Contains(cpoPrintPanel);
    panel.SetAsBitmap(o.Contains(cpoAsBitmap));

    // The clean-up of every way out: the switch put back, the close event,
    // the dialog freed and forgotten (also when the close event raises),
    // the chart repainted.
    auto cleanUp = [&] {
        // Done before OnClose, so the handler already sees the original setting, and a handler
        // that raises cannot leave the changed one behind.
        settings.PrintBackground = printBackground;
        struct TFree {
            TChartPreviewer& self;
            std::unique_ptr<TChartPreview>& dialog;
            ~TFree() {
                dialog.reset();
                self.FDialog = nullptr;
                if (TEditedChart* c = self.Chart()) {
                    c->Invalidate();
                    c->CancelMouse = true;
                }
            }
        } release{*this, dialog};
        if (OnClose) OnClose(dialog.get());
    };
    try {
        if (OnShow) OnShow(dialog.get());
        RunModalDialog(dialog.get());
    } catch (...) {
        cleanUp();
        throw;
    }
    cleanUp();
}

} // namespace sx
