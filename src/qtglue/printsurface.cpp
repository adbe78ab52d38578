#include "qtglue/printsurface.h"

#include "qtglue/pxrender_qt.h"

#include <QPainter>
#include <QPrinter>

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

} // namespace sx
