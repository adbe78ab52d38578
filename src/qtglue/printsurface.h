#pragma once
// Print surfaces of a QPrinter: its resolution and printable page in dots,
// and a sink that draws each band of the renderer with a painter on it.
#include "core/pxrender.h"

class QPainter;
class QPrinter;

namespace sx {

// The printer's description without a sink (for the page preview). A
// printer that is not valid (no printer installed) gives zeros.
TPxPrintSurface PrintDeviceOf(QPrinter& printer);

// The same with a sink drawing on painter, which must be active on printer
// (the caller begins and ends the print job).
TPxPrintSurface PrintSurfaceOf(QPrinter& printer, QPainter& painter);

// The application's one current printer, made on first use: the system's
// default printer, or a PDF writer at 300 dpi when none is installed.
// Printer setup changes it; printing and the page previews read it.
QPrinter& CurrentPrinter();

// A printer that writes a PDF file but has no file name yet.
bool NeedsPdfFileName(const QPrinter& printer);

} // namespace sx
