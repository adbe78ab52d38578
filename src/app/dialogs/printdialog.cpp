/*
 * Turns the dialog's controls into a page layout and either previews or prints it. The edits, the
 * buttons and the size list all end in printpreview(), which reads the whole layout afresh and
 * prints only when the sender is BitBtn1. SourceIO has to be set before the dialog is shown: while
 * it is null, nothing is drawn or printed and OK leaves the dialog open.
 */
#include "app/dialogs/printdialog.h"

#include "core/pxbitmap.h"
#include "io/imagingio.h"
#include "platform/exceptions.h"
#include "platform/messages.h"
#include "platform/numtext.h"
#include "qtglue/printsurface.h"
#include "view/imagingview.h"

#include <QPrinter>

namespace sx {

double ParsePrintValue(const QString& text, double fallback) {
    double v = 0;
    if (TryStrToFloat(text.toStdString(), v)) return v;
    // Only the first comma is swapped, or the first dot when there is no comma. Where the locale
    // uses a decimal comma, "1.5" fails above and is read here as "1,5"; failed text with neither
    // separator, such as "abc", gives the fallback at once.
    QString other = text;
    if (const qsizetype comma = other.indexOf(','); comma >= 0) other[comma] = '.';
    else if (const qsizetype dot = other.indexOf('.'); dot >= 0) other[dot] = ',';
    else return fallback;
    return TryStrToFloat(other.toStdString(), v) ? v : fallback;
}

TfPrint::TfPrint(QWidget* parent) : QDialog(parent) {
    setupUi(this);
    // Chosen before its signal is connected, so this does not run ComboBox1Change().
    ComboBox1->setCurrentIndex(1); // "Fit to page"
    ImagingView1->setFrameShape(QFrame::NoFrame);
    ImagingView1->SetCenter(true);
    ImagingView1->SetBackgroundStyle(pxbsCropShadow);
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this] { ComboBox1Change(); });
    for (QLineEdit* e : {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6, Edit7})
        connect(e, &QLineEdit::textChanged, this, [this, e] { printpreview(e); });
    for (QToolButton* b : {SpeedButton1, SpeedButton2, SpeedButton3, SpeedButton4, SpeedButton5, SpeedButton6,
                           SpeedButton7, SpeedButton8, SpeedButton9})
        connect(b, &QToolButton::clicked, this, [this, b] { printpreview(b); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] {
        if (printpreview(BitBtn1)) accept();
    });
}

void TfPrint::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    printpreview(this);
}

void TfPrint::ComboBox1Change() {
    const bool given = ComboBox1->currentIndex() == 3;
    for (QWidget* w : std::initializer_list<QWidget*>{Edit5, Edit6, Label5, Label6, Label7, Label8})
        w->setEnabled(given);
    printpreview(ComboBox1);
}

TfPrint::TLayout TfPrint::ReadLayout() const {
    TLayout l{};
    // Buttons 1 to 9 are read as a grid of three rows and three columns: SpeedButton6 alone gives
    // Vertical 1 and Horizontal 2, and with none checked both are 1.
    l.Vertical = SpeedButton1->isChecked() || SpeedButton2->isChecked() || SpeedButton3->isChecked()   ? 0
                 : SpeedButton7->isChecked() || SpeedButton8->isChecked() || SpeedButton9->isChecked() ? 2
                                                                                                       : 1;
    l.Horizontal = SpeedButton1->isChecked() || SpeedButton4->isChecked() || SpeedButton7->isChecked()   ? 0
                   : SpeedButton3->isChecked() || SpeedButton6->isChecked() || SpeedButton9->isChecked() ? 2
                                                                                                         : 1;
    l.SizeMode = ComboBox1->currentIndex() < 0 ? 1 : uint8_t(ComboBox1->currentIndex());
    l.Left = ParsePrintValue(Edit2->text(), 0);
    l.Top = ParsePrintValue(Edit1->text(), 0);
    l.Right = ParsePrintValue(Edit3->text(), 0);
    l.Bottom = ParsePrintValue(Edit4->text(), 0);
    // Unreadable sizes and gamma become 1, not 0 as the margins do; a typed 0 is still passed on
    // as 0.
    l.Width = ParsePrintValue(Edit5->text(), 1);
    l.Height = ParsePrintValue(Edit6->text(), 1);
    l.Gamma = ParsePrintValue(Edit7->text(), 1);
    return l;
}

bool TfPrint::printpreview(QObject* sender) {
    if (!SourceIO) return false;
    const TLayout l = ReadLayout();
    if (sender == BitBtn1) {
        try {
            return Print(l);
        } catch (const EAbort&) {
            return false; // no PDF file chosen: the dialog stays
        } catch (const std::exception& e) {
            ShowError(e.what());
            return false;
        }
    }
    // The preview is drawn straight into the view's own bitmap, hence the Update() below, which
    // also runs after a failure has emptied the page.
    TPxBitmap& page = *ImagingView1->GetPxBitmap();
    try {
        SourceIO->PreviewPrintImage(page, ImagingView1->GetUsableClientWidth(), ImagingView1->GetUsableClientHeight(),
                                    PrintDeviceOf(CurrentPrinter()), l.Left, l.Top, l.Right, l.Bottom, l.Vertical,
                                    l.Horizontal, l.SizeMode, l.Width, l.Height, l.Gamma);
    } catch (const std::exception&) {
        // Redrawn at every key press: no message here; printing the same
        // values reports what is wrong.
        page.Allocate(0, 0, Pixel24RGB);
    }
    ImagingView1->Update();
    // True even when the preview failed; only the OK handler uses the result, and it never gets
    // here with a source set.
    return true;
}

bool TfPrint::Print(const TLayout& l) {
    // A PDF takes the chosen name only when it is whole: a refused or failed
    // print leaves no file behind, and an older file of that name as it was.
    // Without a printer the job asks for its PDF file.
    TPrintJob job(CurrentPrinter());
    // Vertical comes before the margins here but after them in PreviewPrintImage, so the two
    // argument lists cannot be copied from one another.
    SourceIO->PrintImage(job.Surface(), l.Vertical, l.Left, l.Top, l.Right, l.Bottom, l.Horizontal, l.SizeMode,
                         l.Width, l.Height, l.Gamma);
    // Skipped when PrintImage throws; the error then goes up to printpreview(), which shows it.
    job.Finish();
    return true;
}

} // namespace sx
