/*
 * Moves a chart through its pages, prints a range of them, previews it and edits its paging
 * settings. The navigator holds the chart and works from its Page and NumPages; the settings page
 * keeps no chart pointer of its own but asks its navigator. Changes to the paging end in a refresh
 * of the page label and the buttons, since the number of pages may have moved. The preview plugs
 * the same navigator into its form through a factory function.
 */
#include "chartedit/pages/pagingpage.h"

#include "chart/base/chartmessages.h"
#include "chart/control/chart.h"
#include "chart/series/registry.h"
#include "chartedit/preview/chartpreview.h"
#include "chartedit/preview/previewpanel.h"
#include "qtglue/dialoghooks.h"
#include "qtglue/printsurface.h"

#include <QLineEdit>
#include <QPrinter>

#include <algorithm>
#include <cstring>

namespace sx {

// ---------------------------------------------------------------- navigator

TChartPageNavigator::TChartPageNavigator(QWidget* parent) : TCustomPlotNavigator(parent) {}

// Null both when no panel is set and when the panel is not a TCustomAxisPanel; callers must allow
// for it.
TCustomAxisPanel* TChartPageNavigator::Chart() const { return dynamic_cast<TCustomAxisPanel*>(Panel()); }

void TChartPageNavigator::SetChart(TCustomAxisPanel* chart) { SetPanel(chart); }

int TChartPageNavigator::PageCount() const {
    TCustomAxisPanel* chart = Chart();
    return chart ? chart->NumPages() : 0;
}

// Pages count from 1. The tests keep the page within 1 to PageCount even if a button's enabled
// state is out of date. The base class gets the click last, when the page has moved and the
// buttons are right.
void TChartPageNavigator::ButtonClicked(int index) {
    if (TCustomAxisPanel* chart = Chart()) {
        const int page = chart->Page(), count = PageCount();
        switch (index) {
        case nbFirst:
            if (page > 1) chart->SetPage(1);
            break;
        case nbPrior:
            if (page > 1) chart->SetPage(page - 1);
            break;
        case nbNext:
            if (page < count) chart->SetPage(page + 1);
            break;
        case nbLast:
            if (page < count) chart->SetPage(count);
            break;
        default: break;
        }
    }
    EnableButtons();
    TCustomPlotNavigator::ButtonClicked(index);
}

// Runs the base rule first, then overrides the four move buttons. On page 1 of 3, first and prior
// are off, next and last on. Without a chart the page is 1 and the count 0, so all four are off.
void TChartPageNavigator::EnableButtons() {
    TCustomPlotNavigator::EnableButtons();
    TCustomAxisPanel* chart = Chart();
    const int page = chart ? chart->Page() : 1, count = PageCount();
    Button(nbFirst)->setEnabled(page > 1);
    Button(nbPrior)->setEnabled(page > 1);
    Button(nbNext)->setEnabled(page < count);
    Button(nbLast)->setEnabled(page < count);
}

// New data can change the number of pages without a page change, so both events refresh the
// buttons.
void TChartPageNavigator::PanelEvent(TPlotEvent& event) {
    auto* series = dynamic_cast<TPlotSeriesEvent*>(&event);
    if (dynamic_cast<TChartChangePage*>(&event) || (series && series->Event == seDataChanged)) EnableButtons();
}

void TChartPageNavigator::Print() {
    TCustomAxisPanel* chart = Chart();
    if (!chart) return;
    const int count = PageCount();
    if (count < 2) {
        chart->PrintPages(1, 1);
        return;
    }
    QPrinter& printer = CurrentPrinter();
    printer.setPrintRange(QPrinter::PageRange);
    printer.setFromTo(1, count);
    SetPrintDialogPageLimits(1, count);
    const bool ok = RunPrintDialog(this);
    // The limits and, below, the print range are reset before the result is tested, so a cancelled
    // dialog leaves neither behind for the next print job.
    SetPrintDialogPageLimits(0, 0);
    int from = 1, to = count;
    // A first page of 0 means no range was given, and all pages print. With 5 pages, a range of 3
    // to 9 becomes 3 to 5, and 4 to 2 becomes 4 to 4, because the last page is clamped to no less
    // than the first.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        from = std::clamp(printer.fromPage(), 1, count);
        to = std::clamp(printer.toPage() > 0 ? printer.toPage() : count, from, count);
    }
    printer.setPrintRange(QPrinter::AllPages);
    if (!ok) return;
    chart->PrintPages(from, to);
}

// ---------------------------------------------------------------- preview

namespace {

QWidget* MakePreviewNavigator(QWidget* parent, TCustomAxisPanel& chart, std::function<void()> repaint) {
    auto* navigator = new TChartPageNavigator(parent);
    navigator->SetChart(&chart);
    navigator->OnButtonClicked = [repaint = std::move(repaint)](int) { repaint(); };
    return navigator;
}

} // namespace

void ShowChartPreview(QWidget* owner, TCustomPlotPanel* chart) {
    // Set before the form is created, so that the form can make its navigator from it. It is a
    // static member and stays set after the preview closes.
    TChartPreview::NavigatorClass = MakePreviewNavigator;
    {
        TChartPreview form(owner);
        form.PlotPreviewPanel1->SetPanel(chart);
        try {
            RunModalDialog(&form);
        } catch (...) {
            if (chart) chart->Invalidate();
            throw;
        }
    }
    if (chart) chart->Invalidate();
}

// ---------------------------------------------------------------- page

TFormPlotPage::TFormPlotPage(QWidget* owner, TCustomChart* chart) : QWidget(owner) {
    setupUi(this);
    // Must come before Load and any handler: Chart() reads the chart back from the navigator.
    Navigator->SetChart(chart);
    connect(SEPointsPerPage, &QSpinBox::valueChanged, this, [this] { PointsPerPageChanged(); });
    // The edit's own text too: the spin box says nothing while it is empty.
    connect(SEPointsPerPage->findChild<QLineEdit*>(), &QLineEdit::textChanged, this,
            [this] { PointsPerPageChanged(); });
    connect(CBScaleLast, &QCheckBox::clicked, this, [this](bool on) { Chart()->SetScaleLastPage(on); });
    connect(CBCurrentLegend, &QCheckBox::clicked, this,
            [this](bool on) { Chart()->Legend().SetCurrentPage(on); });
    Navigator->OnButtonClicked = [this](int) { ShowPageNumber(); };
    // No page-number tool is registered with this system, so the box stays hidden.
    bool pageNumberTool = false;
    if (ToolTypeRegistry)
        for (int i = 0; i < ToolTypeRegistry->Count(); ++i) {
            const TPlotToolType* t = ToolTypeRegistry->GetToolType(i);
            if (t->ToolClass && std::strcmp(t->ToolClass->Name, "TPageNumTool") == 0) pageNumberTool = true;
        }
    CBPageNum->setVisible(pageNumberTool);
    Load();
}

// The unchecked cast holds because the constructor gives the navigator a TCustomChart; setting
// another kind of panel on it would break this.
TCustomChart* TFormPlotPage::Chart() const { return static_cast<TCustomChart*>(Navigator->Chart()); }

void TFormPlotPage::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    Load();
}

void TFormPlotPage::Load() {
    FShowing = false;
    SEPointsPerPage->setValue(Chart()->MaxPointsPerPage());
    CBScaleLast->setChecked(Chart()->ScaleLastPage());
    CBCurrentLegend->setChecked(Chart()->Legend().CurrentPage());
    ShowPageNumber();
    // Still false when the constructor calls Load, as the page is not visible yet; the Load in
    // showEvent turns writing on.
    FShowing = isVisible();
}

void TFormPlotPage::ShowPageNumber() {
    LPage->setText(QString::asprintf(ChartMessages[msgPageOfPages].c_str(), Chart()->Page(), Chart()->NumPages()));
    Navigator->EnableButtons();
}

// One edit can arrive twice, from the spin box and from its text. That does no harm, as each run
// writes whatever the box holds at that moment.
void TFormPlotPage::PointsPerPageChanged() {
    if (!FShowing) return;
    // An emptied box means no paging.
    if (SEPointsPerPage->cleanText().trimmed().isEmpty()) {
        // Shown as 0 too, or leaving the box would bring the old count back.
        const QSignalBlocker quiet(SEPointsPerPage);
        SEPointsPerPage->setValue(0);
    }
    Chart()->SetMaxPointsPerPage(SEPointsPerPage->value());
    ShowPageNumber();
}

} // namespace sx
