// PrintImage of a 4096 x 4096 image fitted on a 600-dpi A4 PDF page beside
// QPainter::drawImage of the same picture into the same rectangle on the same
// kind of printer. Each side is a whole print job (begin, draw, end), timed
// as the best of three; the ratio is printed. Then a 4000 x 3000 image at 72
// dpi at natural size on a 300-dpi page (16666 x 12500 dots, mostly off the
// page): the job's time against its bound of 5 s, and the PDF's size.
#include "core/pxbitmap.h"
#include "io/imagingio.h"
#include "io/print/pagelayout.h"
#include "platform/system.h"
#include "qtglue/printsurface.h"
#include "qtglue/pxrender_qt.h"

#include <QApplication>
#include <QMarginsF>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

void SetUp(QPrinter& printer, const std::string& file, int dpi) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(file));
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setFullPage(true);
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Inch);
    printer.setResolution(dpi);
}

// The best of three print jobs into file, in seconds (the machine is shared);
// bytes receives the file's size.
double Job(const std::string& file, const std::function<void(QPrinter&, QPainter&)>& draw, int dpi = 600,
           uintmax_t* bytes = nullptr) {
    double best = 1e30;
    for (int i = 0; i < 3; ++i) {
        QPrinter printer(QPrinter::HighResolution);
        SetUp(printer, file, dpi);
        const auto t0 = Clock::now();
        QPainter painter(&printer);
        draw(printer, painter);
        painter.end();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count());
        std::error_code e;
        if (bytes) *bytes = std::filesystem::file_size(file, e);
        std::remove(file.c_str());
    }
    return best;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    constexpr int kSide = 4096;
    sx::TImagingIO io;
    sx::TPxBitmap& b = *io.GetPxBitmap();
    b.Allocate(kSide, kSide, sx::Pixel24RGB);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            uint8_t* p = b.Scanline(y) + 3 * x;
            p[0] = static_cast<uint8_t>(x ^ y);
            p[1] = static_cast<uint8_t>(x * 3 + y);
            p[2] = static_cast<uint8_t>(y * 5 - x);
        }
    io.Params.FDpiX = io.Params.FDpiY = 300;
    const QImage picture = sx::PxBitmapToQImage(b);
    const std::string stem = sx::TempDirectory() + "seltrix_bench_print_" + std::to_string(getpid());
    constexpr double kMargin = 0.5;

    QRect rect;
    const double ours = Job(stem + "_ours.pdf", [&](QPrinter& printer, QPainter& painter) {
        const sx::TPxPrintSurface surface = sx::PrintSurfaceOf(printer, painter);
        io.PrintImage(surface, 1, kMargin, kMargin, kMargin, kMargin, 1, sx::psmFit, 0, 0, 1);
        sx::TPxPageOptions o;
        o.LeftMargin = o.TopMargin = o.RightMargin = o.BottomMargin = kMargin;
        o.VerticalPosition = o.HorizontalPosition = 1;
        o.SizeMode = sx::psmFit;
        const sx::TPxPagePlacement p =
            sx::PageLayout({double(surface.DpiX), double(surface.DpiY), double(surface.PageWidth) / surface.DpiX,
                            double(surface.PageHeight) / surface.DpiY},
                           o, kSide, kSide, 300, 300);
        rect = QRect(p.Left, p.Top, p.DotsWidth, p.DotsHeight);
    });
    const double qt = Job(stem + "_qt.pdf", [&](QPrinter&, QPainter& painter) { painter.drawImage(rect, picture); });
    std::printf("4096 x 4096 on a 600-dpi A4 PDF page, fitted into %d x %d dots at %d, %d\n", rect.width(),
                rect.height(), rect.left(), rect.top());
    std::printf("  PrintImage            %8.3f s\n", ours);
    std::printf("  QPainter::drawImage   %8.3f s\n", qt);
    std::printf("  ratio                 %8.2f\n", ours / qt);

    b.Allocate(4000, 3000, sx::Pixel24RGB);
    for (int y = 0; y < 3000; ++y)
        for (int x = 0; x < 4000 * 3; ++x) b.Scanline(y)[x] = static_cast<uint8_t>(x * 7 + y);
    io.Params.FDpiX = io.Params.FDpiY = 72;
    uintmax_t bytes = 0;
    const std::string natural = stem + "_natural.pdf";
    const double seconds = Job(
        natural,
        [&](QPrinter& printer, QPainter& painter) {
            io.PrintImage(sx::PrintSurfaceOf(printer, painter), 0, 0, 0, 0, 0, 0, sx::psmNatural, 0, 0, 1);
        },
        300, &bytes);
    constexpr double kBound = 5.0;
    std::printf("4000 x 3000 at 72 dpi, natural size on a 300-dpi page\n");
    std::printf("  PrintImage            %8.3f s (bound %.0f s: %s), PDF %.1f MB\n", seconds, kBound,
                seconds <= kBound ? "within" : "OVER", double(bytes) / 1e6);
    return seconds <= kBound ? 0 : 1;
}
