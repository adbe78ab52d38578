// Printing through a real printer class: QPrinter writing PDF files, read
// back with poppler (pdfinfo for the page, pdftoppm for the pixels). The PDF
// of each case stays in test-output/print for a look.
#include "io/iotest.h"
#include "qtglue/qtapp.h"

#include "core/pxbitmap.h"
#include "io/imagingio.h"
#include "io/print/pagelayout.h"
#include "qtglue/printsurface.h"

#include <QDir>
#include <QMarginsF>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

// Helpers keep to this file when test files are compiled together.
namespace printpdf_test {

using namespace sx;
using namespace iotest;

namespace {

struct PdfCase {
    const char* name; // the PDF's file name
    QPageSize::PageSizeId size;
    int dpi;
    // A4 is 595 x 842 points: 595 / 72 x 300 = 2479.2 gives 2479, and at 600 dpi 842 / 72 x 600 =
    // 7016.7 gives 7017.
    int pageWidth, pageHeight; // dots of the paper in whole points, rounded
    const char* pdfinfoSize;
    double l, t, r, b;
    uint8_t v, h, mode;
    double w, hh;
};

// The last row leaves no area, since margins of 5 and 4 inches exceed the paper's 8.26; it still
// has to yield one blank page.
const PdfCase kCases[] = {
    {"natural-a4-300", QPageSize::A4, 300, 2479, 3508, "595 x 842 pts (A4)", 1, 1.5, 0, 0, 0, 0, psmNatural, 0, 0},
    {"fit-a4-600", QPageSize::A4, 600, 4958, 7017, "595 x 842 pts (A4)", 2.5, 3, 2.5, 3, 1, 1, psmFit, 0, 0},
    {"stretch-letter-300", QPageSize::Letter, 300, 2550, 3300, "612 x 792 pts (letter)", 2, 3, 2.5, 4, 1, 1,
     psmStretch, 0, 0},
    {"given-letter-600", QPageSize::Letter, 600, 5100, 6600, "612 x 792 pts (letter)", 1, 1, 1, 1, 2, 2, psmGiven, 1.5,
     1},
    {"no-area-a4-300", QPageSize::A4, 300, 2479, 3508, "595 x 842 pts (A4)", 5, 1, 4, 1, 0, 0, psmFit, 0, 0},
};

// The quadrants of the picture: red, green / blue, yellow.
constexpr uint32_t kQuad[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00};

// Compares the three channels one by one, as int so that a difference can be negative. Subtracting
// the packed values would let one channel borrow from another.
bool Near(uint32_t a, uint32_t b, int tolerance) {
    for (int s = 0; s < 24; s += 8)
        if (std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF)) > tolerance) return false;
    return true;
}

TEST(PrintPdf, PagesAndPictureRectangles) {
    if (!HaveTool("pdfinfo") || !HaveTool("pdftoppm")) GTEST_SKIP() << "poppler-utils not installed";
    // QPrinter and QPainter need an application object before they are built.
    EnsureQApplication();
    const QString dir = SELTRIX_BINARY_DIR "/test-output/print";
    QDir().mkpath(dir);
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        TImagingIO io;
        {
            std::vector<uint32_t> px;
            for (int y = 0; y < 80; ++y)
                for (int x = 0; x < 120; ++x) px.push_back(kQuad[(y >= 40) * 2 + (x >= 60)]);
            Make24(*io.GetPxBitmap(), 120, 80, px);
        }
        // At 100 dpi the picture is 1.2 x 0.8 inches, the size the natural case prints.
        io.Params.FDpiX = io.Params.FDpiY = 100;
        const std::string pdf = (dir + "/" + c.name + ".pdf").toStdString();

        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf));
        printer.setPageSize(QPageSize(c.size));
        // Full page and zero margins put the origin at the paper's corner, so the margins of the
        // layout are counted from the paper's edge.
        printer.setFullPage(true);
        printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Inch);
        printer.setResolution(c.dpi);
        // Page size, resolution and output file have to be set by now, because building the
        // painter on the printer starts the document.
        QPainter painter(&printer);
        const TPxPrintSurface surface = PrintSurfaceOf(printer, painter);
        ASSERT_EQ(surface.DpiX, c.dpi);
        ASSERT_EQ(surface.PageWidth, c.pageWidth);
        ASSERT_EQ(surface.PageHeight, c.pageHeight);
        io.PrintImage(surface, c.v, c.l, c.t, c.r, c.b, c.h, c.mode, c.w, c.hh, 1);
        // Finishes the PDF; before this the file is not complete and pdfinfo could not read it.
        painter.end();

        const auto info = RunCommand("pdfinfo '" + pdf + "'");
        ASSERT_TRUE(info.has_value());
        const std::string text(info->begin(), info->end());
        const size_t pages = text.find("Pages:");
        ASSERT_NE(pages, std::string::npos) << text;
        EXPECT_EQ(std::atoi(text.c_str() + pages + 6), 1) << text;
        EXPECT_NE(text.find(std::string("Page size:") + std::string(7, ' ') + c.pdfinfoSize), std::string::npos) << text;

        const std::string stem = TempPath(std::string(c.name) + "-72");
        // At 72 dpi one pixel is one point. The option -singlefile writes the stem plus .ppm with
        // no page number, which is the name loaded below.
        ASSERT_TRUE(RunCommand("pdftoppm -r 72 -singlefile '" + pdf + "' '" + stem + "'").has_value());
        TImagingIO page;
        page.LoadFromFile(stem + ".ppm");
        std::remove((stem + ".ppm").c_str());
        ASSERT_FALSE(page.Aborting) << page.LastError();
        TPxBitmap& shot = *page.GetPxBitmap();
        // 2479 dots x 72 / 300 = 594.96; the one pixel of slack allows for rounding to whole
        // pixels.
        EXPECT_NEAR(shot.GetWidth(), surface.PageWidth * 72.0 / c.dpi, 1);
        EXPECT_NEAR(shot.GetHeight(), surface.PageHeight * 72.0 / c.dpi, 1);

        TPxPageOptions o;
        o.LeftMargin = c.l, o.TopMargin = c.t, o.RightMargin = c.r, o.BottomMargin = c.b;
        o.VerticalPosition = c.v, o.HorizontalPosition = c.h, o.SizeMode = c.mode, o.Width = c.w, o.Height = c.hh;
        const TPxPageDevice device{double(c.dpi), double(c.dpi), double(surface.PageWidth) / c.dpi,
                                   double(surface.PageHeight) / c.dpi};
        // The expected rectangle comes from PageLayout with the same options and with the paper
        // measured from the surface, 2479 / 300 = 8.263 inches wide for A4.
        const TPxPagePlacement p = PageLayout(device, o, 120, 80, 100, 100);
        if (!p.Draws) {
            for (int y = 0; y < shot.GetHeight(); ++y)
                for (int x = 0; x < shot.GetWidth(); ++x) ASSERT_EQ(Px(shot, x, y), 0xFFFFFFu) << x << "," << y;
            continue;
        }
        // The picture's rectangle at 72 dpi; probes inside each quadrant and
        // three pixels beyond each edge.
        const double k = 72.0 / c.dpi;
        // In the first case the rectangle starts at dot 300, 450, so at pixel 72, 108, and its 360
        // x 240 dots become 86.4 x 57.6 pixels.
        const double x0 = p.Left * k, y0 = p.Top * k, x1 = (p.Left + p.DotsWidth) * k, y1 = (p.Top + p.DotsHeight) * k;
        for (int q = 0; q < 4; ++q) {
            // Bit 0 of q selects the right half and bit 1 the lower one, as in kQuad; a quarter or
            // three quarters along is the middle of a quadrant.
            const int x = int(x0 + (x1 - x0) * ((q & 1) ? 0.75 : 0.25));
            const int y = int(y0 + (y1 - y0) * ((q & 2) ? 0.75 : 0.25));
            EXPECT_TRUE(Near(Px(shot, x, y), kQuad[q], 8)) << "quadrant " << q << " at " << x << "," << y << ": "
                                                           << std::hex << Px(shot, x, y);
        }
        const int xm = int((x0 + x1) / 2), ym = int((y0 + y1) / 2);
        const std::pair<int, int> outside[] = {
            {int(x0) - 3, ym}, {int(x1) + 3, ym}, {xm, int(y0) - 3}, {xm, int(y1) + 3}};
        for (auto [x, y] : outside) {
            if (x < 0 || y < 0 || x >= shot.GetWidth() || y >= shot.GetHeight()) continue;
            EXPECT_EQ(Px(shot, x, y), 0xFFFFFFu) << "outside at " << x << "," << y;
        }
        // The quadrants meet where the layout says: just either side of the middle.
        EXPECT_TRUE(Near(Px(shot, xm - 2, int(y0 + (y1 - y0) / 4)), kQuad[0], 8));
        // A quarter of the way down is in the upper half, where red meets green; two pixels to
        // either side of the seam leave room for blending at it.
        EXPECT_TRUE(Near(Px(shot, xm + 2, int(y0 + (y1 - y0) / 4)), kQuad[1], 8));
    }
}

} // namespace

} // namespace printpdf_test
