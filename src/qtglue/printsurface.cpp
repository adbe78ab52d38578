#include "qtglue/printsurface.h"

#include "platform/exceptions.h"
#include "qtglue/canvas.h"
#include "qtglue/pxrender_qt.h"

#include <QFile>
#include <QPainter>
#include <QPageLayout>
#include <QPrinter>

#include <cstdio>

namespace sx {

TPxPrintSurface PrintDeviceOf(QPrinter& printer) {
    TPxPrintSurface s;
    if (!printer.isValid()) return s;
    // The painter's origin is the printable area's corner: the page in dots
    // is that area, as the printer's device size gives it.
    s.DpiX = printer.logicalDpiX();
    s.DpiY = printer.logicalDpiY();
    s.PageWidth = printer.width();
    s.PageHeight = printer.height();
    return s;
}

TPxPrintSurface PrintSurfaceOf(QPrinter& printer, QPainter& painter) {
    TPxPrintSurface s = PrintDeviceOf(printer);
    if (s.DpiX <= 0) return s;
    s.Draw = PainterBandSink(painter);
    return s;
}

QPrinter& CurrentPrinter() {
    // Never freed: it may outlive the application object.
    static QPrinter* printer = [] {
        auto* p = new QPrinter(QPrinter::HighResolution);
        // Without a printer Qt falls back to PDF at 1200 dpi: a page of a
        // photo would take hundreds of megabytes.
        if (p->outputFormat() == QPrinter::PdfFormat) p->setResolution(300);
        return p;
    }();
    return *printer;
}

bool NeedsPdfFileName(const QPrinter& printer) {
    return printer.outputFormat() == QPrinter::PdfFormat && printer.outputFileName().isEmpty();
}

namespace {
TPrinter* gPrinter = nullptr;
} // namespace

TPrinter& Printer() {
    if (gPrinter) return *gPrinter;
    static TQtPrinter* current = new TQtPrinter(CurrentPrinter());
    return *current;
}

void SetPrinter(TPrinter* printer) { gPrinter = printer; }

TQtPrinter::TQtPrinter(QPrinter& printer) : FPrinter(printer) {}

TQtPrinter::~TQtPrinter() {
    if (Printing()) Abort();
}

int TQtPrinter::PageWidth() const { return NeedsPdfFileName(FPrinter) ? 0 : PrintDeviceOf(FPrinter).PageWidth; }
int TQtPrinter::PageHeight() const { return NeedsPdfFileName(FPrinter) ? 0 : PrintDeviceOf(FPrinter).PageHeight; }
int TQtPrinter::DpiX() const { return PrintDeviceOf(FPrinter).DpiX; }
int TQtPrinter::DpiY() const { return PrintDeviceOf(FPrinter).DpiY; }

TPrinterOrientation TQtPrinter::Orientation() const {
    return FPrinter.pageLayout().orientation() == QPageLayout::Landscape ? TPrinterOrientation::Landscape
                                                                          : TPrinterOrientation::Portrait;
}

void TQtPrinter::SetOrientation(TPrinterOrientation orientation) {
    FPrinter.setPageOrientation(orientation == TPrinterOrientation::Landscape ? QPageLayout::Landscape
                                                                              : QPageLayout::Portrait);
}

std::string TQtPrinter::Title() const { return FPrinter.docName().toStdString(); }
void TQtPrinter::SetTitle(const std::string& title) { FPrinter.setDocName(QString::fromStdString(title)); }

std::string TQtPrinter::Name() const {
    if (!FTarget.empty()) return FTarget;
    if (FPrinter.outputFormat() == QPrinter::PdfFormat) return FPrinter.outputFileName().toStdString();
    return FPrinter.printerName().toStdString();
}

void TQtPrinter::ForgetPartial() {
    if (FPartial.empty()) return;
    QFile::remove(QString::fromStdString(FPartial));
    FPrinter.setOutputFileName(QString::fromStdString(FTarget));
    FPartial.clear();
    FTarget.clear();
}

void TQtPrinter::BeginDoc() {
    if (Printing()) throw EInOutError("Printing in progress");
    if (FPrinter.outputFormat() == QPrinter::PdfFormat && !FPrinter.outputFileName().isEmpty()) {
        FTarget = FPrinter.outputFileName().toStdString();
        FPartial = FTarget + ".part";
        FPrinter.setOutputFileName(QString::fromStdString(FPartial));
    }
    auto canvas = std::make_unique<TCanvas>(&FPrinter);
    if (!canvas->Painter().isActive()) {
        canvas.reset();
        const std::string name = Name();
        ForgetPartial();
        throw EInOutError("The print job could not be started on " + name);
    }
    FCanvas = std::move(canvas);
}

void TQtPrinter::EndDoc() {
    if (!Printing()) throw EInOutError("Printing not in progress");
    const bool whole = FCanvas->Painter().end();
    FCanvas.reset();
    if (whole && !FPartial.empty()) {
        // rename(2) puts the new file in the old one's place at once.
        if (std::rename(FPartial.c_str(), FTarget.c_str()) != 0) {
            const std::string target = FTarget;
            ForgetPartial();
            throw EInOutError("Cannot create \"" + target + "\"");
        }
        FPrinter.setOutputFileName(QString::fromStdString(FTarget));
        FPartial.clear();
        FTarget.clear();
    }
    ForgetPartial();
    if (!whole) throw EInOutError("The printer did not finish the page");
}

void TQtPrinter::Abort() {
    if (!Printing()) return;
    FPrinter.abort();
    FCanvas->Painter().end();
    FCanvas.reset();
    ForgetPartial();
}

void TQtPrinter::NewPage() {
    if (Printing()) FPrinter.newPage();
}

TCanvas& TQtPrinter::Canvas() {
    if (!FCanvas) throw EInOutError("Printing not in progress");
    return *FCanvas;
}

} // namespace sx
