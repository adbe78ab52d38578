/*
 * Drives the print preview dialog: it loads the state of the chart and the printer into the
 * controls, writes the user's changes back and redraws the preview. Margins travel both ways, from
 * the edits to the chart's PrintMargins and from a drag on the preview to the edits. Because
 * setting a control can fire the same signal as the user does, two flags tell the handlers when
 * the form itself makes the change. FormShow comes first, as it hands over the chart and records
 * the margins for Reset.
 */
#include "chartedit/preview/chartpreview.h"

#include "chart/control/axispanel.h"
#include "platform/exceptions.h"
#include "platform/messages.h"
#include "qtglue/dialoghooks.h"
#include "qtglue/printsurface.h"

#include <QApplication>
#include <QPrinter>
#include <QPrinterInfo>
#include <QShowEvent>

#include <exception>

namespace sx {

TPreviewNavigatorClass TChartPreview::NavigatorClass;

namespace {

bool HasPrinter() { return Printer().PageWidth() > 0 && Printer().PageHeight() > 0; }

// What the list calls the PDF writer that asks for its file at each job.
const char* const kPdfFilePrinter = "Print to File (PDF)";

// The printer's name in the list.
QString PrinterCaption() {
    // A printer without a name gets the fixed caption, so FillPrinters can look up the current
    // printer by the same text that the list shows.
    const std::string name = Printer().Name();
    return name.empty() ? QString(kPdfFilePrinter) : QString::fromStdString(name);
}

// The printers the list offers: the installed ones while the current
// printer is one of them, else the one the program prints on (a PDF file,
// named or asked for at each job), else none.
QStringList PrinterNames() {
    if (!HasPrinter()) return {};
    const QStringList installed = QPrinterInfo::availablePrinterNames();
    const QPrinter& current = CurrentPrinter();
    if (!installed.isEmpty() && current.outputFormat() == QPrinter::NativeFormat &&
        installed.contains(current.printerName()) && Printer().Name() == current.printerName().toStdString())
        return installed;
    return {PrinterCaption()};
}

} // namespace

TChartPreview::TChartPreview(QWidget* parent) : QDialog(parent) {
    setupUi(this);
    PlotPreviewPanel1->Shadow().SetColor(TColor(0x808080));
    PlotPreviewPanel1->Shadow().SetSize(4);
    PlotPreviewPanel1->Gradient().SetDirection(gdFromTopLeft);
    PlotPreviewPanel1->Gradient().SetEndColor(TColor(0x808080));
    PlotPreviewPanel1->Gradient().SetVisible(true);
    PlotPreviewPanel1->OnChangeMargins = [this](void*, bool disable, const TRect& margins) {
        PlotPreviewPanel1ChangeMargins(disable, margins);
    };
    connect(BClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(BPrint, &QPushButton::clicked, this, [this] { BPrintClick(); });
    connect(BSetupPrinter, &QPushButton::clicked, this, [this] { BSetupPrinterClick(); });
    connect(BReset, &QPushButton::clicked, this, [this] { BResetClick(); });
    connect(CBPrinters, &QComboBox::activated, this, [this](int index) { CBPrintersChange(index); });
    connect(RBPortrait, &QRadioButton::clicked, this, [this] { OrientationClick(); });
    connect(RBLandscape, &QRadioButton::clicked, this, [this] { OrientationClick(); });
    connect(ShowMargins, &QCheckBox::toggled, this, [this] { ShowMarginsClick(); });
    connect(CBProp, &QCheckBox::toggled, this, [this] { CBPropClick(); });
    connect(Resolution, &QSlider::valueChanged, this, [this](int position) { TrackBar1Change(position); });
    connect(SETopMa, &QSpinBox::valueChanged, this, [this] { MarginChanged(SETopMa, &TRect::Top, &TRect::Bottom); });
    connect(SEBotMa, &QSpinBox::valueChanged, this, [this] { MarginChanged(SEBotMa, &TRect::Bottom, &TRect::Top); });
    connect(SELeftMa, &QSpinBox::valueChanged, this, [this] { MarginChanged(SELeftMa, &TRect::Left, &TRect::Right); });
    connect(SERightMa, &QSpinBox::valueChanged, this,
            [this] { MarginChanged(SERightMa, &TRect::Right, &TRect::Left); });
}

TChartPreview::~TChartPreview() = default;

TCustomPlotPanel* TChartPreview::Chart() const { return PlotPreviewPanel1->Panel(); }

void TChartPreview::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimized window is
    // restored; they must not reload the form and set the orientation again.
    if (!event->spontaneous()) FormShow();
}

void TChartPreview::FillPrinters() {
    const QSignalBlocker quiet(CBPrinters);
    CBPrinters->clear();
    const QStringList names = PrinterNames();
    CBPrinters->addItems(names);
    // indexOf gives -1 for a caption that is not in the list; the first entry is then selected.
    CBPrinters->setCurrentIndex(std::max<qsizetype>(0, names.indexOf(PrinterCaption())));
}

void TChartPreview::ShowOrientation() {
    const bool landscape = Printer().Orientation() == TPrinterOrientation::Landscape;
    RBLandscape->setChecked(landscape);
    RBPortrait->setChecked(!landscape);
}

void TChartPreview::FormShow() {
    setCursor(Qt::ArrowCursor);
    if (TagChart) PlotPreviewPanel1->SetPanel(TagChart);
    FillPrinters();
    const bool printer = HasPrinter();
    BPrint->setEnabled(printer);
    // The test of isEnabled keeps a control disabled that was already disabled before the show.
    BSetupPrinter->setEnabled(printer && BSetupPrinter->isEnabled());
    Orientation->setEnabled(printer && Orientation->isEnabled());
    if (printer) {
        // The program's printer settings only; the system's default stays.
        Printer().SetOrientation(TPrinterOrientation::Landscape);
        ShowOrientation();
    }
    TCustomPlotPanel* chart = Chart();
    if (chart) {
        CBProp->setChecked(chart->PrintProportional());
        // The slider is shifted by 100 against the reduction: a reduction of -25 stands at
        // position 75, and TrackBar1Change subtracts the 100 again.
        Resolution->setValue(chart->PrintReduction + 100);
        // Taken before ApplyMargins, which replaces it with the computed margins when the chart
        // prints proportionally.
        FOldMargins = chart->PrintMargins;
        ApplyMargins();
    } else {
        CBProp->setEnabled(false);
        Resolution->setEnabled(false);
        GBMargins->setEnabled(false);
        BPrint->setEnabled(false);
    }
    UpdateNavigator();
}

void TChartPreview::UpdateNavigator() {
    auto* chart = dynamic_cast<TCustomAxisPanel*>(Chart());
    // The navigator is made once, and only for a chart that is an axis panel; later calls just
    // show it for several pages or hide it for one.
    if (!FNavigator && NavigatorClass && chart) {
        FNavigator = NavigatorClass(this, *chart, [this] { PlotPreviewPanel1->Invalidate(); });
        if (FNavigator) paperColumn->insertWidget(0, FNavigator);
    }
    if (FNavigator) FNavigator->setVisible(chart && chart->NumPages() > 1);
}

void TChartPreview::ApplyMargins() {
    TCustomPlotPanel* chart = Chart();
    if (!chart) return;
    // Computed margins also become the ones Reset returns to, so Reset does not bring back margins
    // from another page shape.
    if (chart->PrintProportional() && HasPrinter()) {
        chart->PrintMargins = chart->CalcProportionalMargins();
        FOldMargins = chart->PrintMargins;
    }
    PlotPreviewPanel1ChangeMargins(false, chart->PrintMargins);
    PlotPreviewPanel1->Invalidate();
}

void TChartPreview::BSetupPrinterClick() {
    RunPrinterSetup(this);
    FillPrinters();
    ShowOrientation();
    PlotPreviewPanel1->Invalidate();
}

void TChartPreview::CBPrintersChange(int index) {
    const QString name = CBPrinters->itemText(index);
    if (QPrinterInfo::availablePrinterNames().contains(name)) CurrentPrinter().setPrinterName(name);
    // The buttons first take over the printer's orientation, so OrientationClick writes the same
    // value back; it is called for its new margins and redraw. A name that is not installed leaves
    // the printer as it was.
    ShowOrientation();
    OrientationClick();
}

void TChartPreview::OrientationClick() {
    Printer().SetOrientation(RBLandscape->isChecked() ? TPrinterOrientation::Landscape
                                                      : TPrinterOrientation::Portrait);
    ApplyMargins();
    PlotPreviewPanel1->Invalidate();
}

void TChartPreview::MarginChanged(QSpinBox* edit, int TRect::*side, int TRect::*opposite) {
    TCustomPlotPanel* chart = Chart();
    if (!isVisible() || !chart) return;
    TRect& m = chart->PrintMargins;
    // Opposite margins must leave some of the page for the chart: 59 against 40 gives 99 and
    // passes, 60 against 40 gives 100 and is refused.
    if (edit->value() + m.*opposite >= 100) {
        // Refused: the edit springs back.
        const QSignalBlocker quiet(edit);
        edit->setValue(m.*side);
        return;
    }
    m.*side = edit->value();
    // While the form fills the edits, the value is still stored, but the redraw, the Reset button
    // and the unticking of "Proportional" are left out.
    if (FChangingUpDown) return;
    PlotPreviewPanel1->Invalidate();
    BReset->setEnabled(chart->PrintMargins != FOldMargins);
    // Through its handler: proportional printing stops, the margins apply.
    CBProp->setChecked(false);
}

void TChartPreview::ShowMarginsClick() { PlotPreviewPanel1->Margins().SetVisible(ShowMargins->isChecked()); }

void TChartPreview::BResetClick() {
    if (TCustomPlotPanel* chart = Chart()) {
        // The chart gets the margins before the edits do, since each edit is checked against the
        // chart's opposite margin. Going from top 10 and bottom 80 back to top 80 and bottom 10,
        // the top edit would otherwise meet 80 + 80 and be refused.
        chart->PrintMargins = FOldMargins;
        PlotPreviewPanel1ChangeMargins(false, FOldMargins);
    }
    PlotPreviewPanel1->Invalidate();
    BReset->setEnabled(false);
}

void TChartPreview::CBPropClick() {
    if (FChangingProp) return;
    if (TCustomPlotPanel* chart = Chart()) chart->SetPrintProportional(CBProp->isChecked());
    ApplyMargins();
}

void TChartPreview::PlotPreviewPanel1ChangeMargins(bool disableProportional, const TRect& newMargins) {
    FChangingUpDown = true;
    SETopMa->setValue(newMargins.Top);
    SELeftMa->setValue(newMargins.Left);
    SEBotMa->setValue(newMargins.Bottom);
    SERightMa->setValue(newMargins.Right);
    if (disableProportional) {
        if (TCustomPlotPanel* chart = Chart()) chart->SetPrintProportional(false);
        // Without this flag the unticking would run CBPropClick and, through ApplyMargins, enter
        // this method a second time.
        FChangingProp = true;
        CBProp->setChecked(false);
        FChangingProp = false;
    }
    FChangingUpDown = false;
}

void TChartPreview::TrackBar1Change(int position) {
    TCustomPlotPanel* chart = Chart();
    if (!chart) return;
    chart->PrintReduction = position - 100;
    PlotPreviewPanel1->Invalidate();
}

void TChartPreview::BPrintClick() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        PlotPreviewPanel1->Print();
    } catch (const EAbort&) {
        // no PDF file chosen: nothing printed, nothing to tell
    } catch (const std::exception& e) {
        // Override cursors stack and apply to the whole application, so this one is taken off
        // before the message appears; the early return keeps it from being restored twice.
        QApplication::restoreOverrideCursor();
        ShowError(e.what());
        return;
    }
    QApplication::restoreOverrideCursor();
}

} // namespace sx
