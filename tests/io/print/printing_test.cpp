/*
 * Prints through TImagingIO to a surface that only records what it is given, so the place, pixels
 * and number of bands can be checked without a device. The expected geometry is worked out by hand
 * or taken from PageLayout, and colours are compared pixel by pixel. Previews use the surface for
 * its page size and resolution but are drawn into a bitmap. The last group resizes the image
 * itself until both resolutions are equal. ScreenDpiX and IOMaxImageBytes are global, so a test
 * that sets one has to put it back.
 */
#include "io/iotest.h"
#include "io/fakeview.h"

#include "core/pxbitmap.h"
#include "io/codecutil.h"
#include "io/imagingio.h"
#include "io/print/pagelayout.h"
#include "platform/exceptions.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>

using namespace sx;
using namespace iotest;

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;
// Quadrants of a picture: red, green / blue, yellow.
constexpr uint32_t kQuad[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00};

// The index is 2 for the lower half plus 1 for the right half: in a 20 x 10 picture the pixel (3,
// 7) gets kQuad[2], blue.
void MakeQuadrants(TPxBitmap& b, int w, int h) {
    std::vector<uint32_t> px;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) px.push_back(kQuad[(y >= h / 2) * 2 + (x >= w / 2)]);
    Make24(b, w, h, px);
}

// A printer that keeps what it is given: the page as a 24-bit bitmap and the
// rectangle the bands covered.
struct PagePrinter {
    TPxBitmap page;
    // Starts reversed, so the first band sets all four edges; right and bottom are exclusive. The
    // edges mean nothing while bands is 0.
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN, bands = 0;
    TPxPrintSurface surface;

    // With keepPage false only the rectangle and the band count are kept, which spares a bitmap of
    // 2550 x 3300 for the large pages.
    PagePrinter(int dpi, int width, int height, bool keepPage = true) {
        surface.DpiX = surface.DpiY = dpi;
        surface.PageWidth = width;
        surface.PageHeight = height;
        if (keepPage) {
            page.Allocate(width, height, Pixel24RGB);
            page.Fill(0xFFFFFF);
        }
        // Holds the address of this object, so a PagePrinter may not be copied or moved and has to
        // outlive the use of its surface's copies.
        surface.Draw = [this, keepPage](const TPxBitmap& band, int x, int y) {
            ++bands;
            left = std::min(left, x), top = std::min(top, y);
            right = std::max(right, x + band.GetWidth()), bottom = std::max(bottom, y + band.GetHeight());
            if (!keepPage) return;
            for (int r = 0; r < band.GetHeight(); ++r)
                for (int c = 0; c < band.GetWidth(); ++c) {
                    TRGBTriple t;
                    band.GetPixelRGB(c, r, t);
                    if (x + c < page.GetWidth() && y + r < page.GetHeight()) page.Scanline<TRGBTriple>(y + r)[x + c] = t;
                }
        };
    }
};

TEST(PrintImage, DrawsThePictureInTheComputedRectangleOnly) {
    TImagingIO io;
    MakeQuadrants(*io.GetPxBitmap(), 20, 10);
    io.Params.FDpiX = io.Params.FDpiY = 10;
    // A page of 8.5 x 11 inches at 10 dpi; natural size 2 x 1 inches at 1, 2.
    PagePrinter printer(10, 85, 110);
    // The arguments after the surface are vertical position, margins left, top, right and bottom,
    // horizontal position, size mode, width, height and gamma.
    io.PrintImage(printer.surface, 0, 1, 2, 0, 0, 0, 0, 0, 0, 1);
    EXPECT_EQ(printer.left, 10);
    EXPECT_EQ(printer.top, 20);
    EXPECT_EQ(printer.right, 30);
    EXPECT_EQ(printer.bottom, 30);
    for (int y = 0; y < 110; ++y)
        for (int x = 0; x < 85; ++x) {
            // 20 pixels at 10 dpi on a 10 dpi page give one dot a pixel, so the dots must equal
            // the picture's pixels, shifted by 10 and 20.
            const bool inside = x >= 10 && x < 30 && y >= 20 && y < 30;
            ASSERT_EQ(Px(printer.page, x, y), inside ? Px(*io.GetPxBitmap(), x - 10, y - 20) : kWhite) << x << "," << y;
        }
}

TEST(PrintImage, ResolutionOfTheViewElseOfTheParamsElseOfTheScreen) {
    // The screen resolution is global to the process; it is fixed at 96 here and put back at the
    // end for the tests that read it.
    const int savedX = ScreenDpiX, savedY = ScreenDpiY;
    ScreenDpiX = ScreenDpiY = 96;
    struct Case {
        int viewDpi, paramsDpi, dots;
    } cases[] = {
        {0, 0, 937},    // 300 / 96 inches at 300 dpi, Trunc
        {0, 150, 600},  // the params
        {100, 150, 900} // the view wins
    };
    for (const auto& c : cases) {
        FakeView view;
        TImagingIO io;
        if (c.viewDpi) {
            io.SetAttachedImaging(&view);
            view.dpiX = view.dpiY = c.viewDpi;
        }
        MakeQuadrants(*io.GetPxBitmap(), 300, 300);
        io.Params.FDpiX = io.Params.FDpiY = c.paramsDpi;
        PagePrinter printer(300, 2550, 3300, false);
        io.PrintImage(printer.surface, 0, 0, 0, 0, 0, 0, psmNatural, 0, 0, 1);
        // One picture edge in dots: 300 pixels / 150 dpi x 300 dpi = 600. In the last case the
        // view's 100 dpi hides the record's 150 and gives 900.
        EXPECT_EQ(printer.right - printer.left, c.dots) << c.viewDpi << " " << c.paramsDpi;
        io.SetAttachedImaging(nullptr);
    }
    ScreenDpiX = savedX, ScreenDpiY = savedY;
}

// The exponent is 1 / gamma: 255 x (128 / 255)^(1/2) = 180.7, which rounds to 181, 0xB5. Zero and
// negative values leave the picture alone.
TEST(PrintImage, GammaAboveZeroAndOtherThanOneOnly) {
    struct Case {
        double gamma;
        uint32_t value;
    } cases[] = {{2, 0xB5B5B5}, {1, 0x808080}, {0, 0x808080}, {-2, 0x808080}};
    for (const auto& c : cases) {
        TImagingIO io;
        Make24(*io.GetPxBitmap(), 1, 1, {0x808080});
        PagePrinter printer(10, 20, 20);
        io.PrintImage(printer.surface, 0, 0, 0, 0, 0, 0, psmGiven, 1, 1, c.gamma);
        EXPECT_EQ(Px(printer.page, 5, 5), c.value) << c.gamma;
    }
}

TEST(PrintImage, NoPrinterOrNoRoomRaisesBeforeDrawing) {
    TImagingIO io;
    MakeQuadrants(*io.GetPxBitmap(), 4, 4);
    PagePrinter printer(300, 2550, 3300, false);
    // The copy shares the Draw callback, so a band sent through it would still raise
    // printer.bands.
    TPxPrintSurface none = printer.surface;
    none.DpiY = 0;
    EXPECT_THROW(io.PrintImage(none, 0, 0, 0, 0, 0, 0, psmFit, 0, 0, 1), EInvalidOperation);
    none = printer.surface;
    none.PageWidth = 0;
    EXPECT_THROW(io.PrintImage(none, 0, 0, 0, 0, 0, 0, psmFit, 0, 0, 1), EInvalidOperation);
    // A given size far past the image limit is refused, not allocated.
    EXPECT_THROW(io.PrintImage(printer.surface, 0, 0, 0, 0, 0, 0, psmGiven, 1e5, 1e5, 1), EPxImageError);
    EXPECT_EQ(printer.bands, 0);
    // Margins past the page and an empty image print nothing, quietly.
    io.PrintImage(printer.surface, 0, 5, 0, 5, 0, 0, psmFit, 0, 0, 1);
    io.GetPxBitmap()->FreeImage();
    io.PrintImage(printer.surface, 0, 0, 0, 0, 0, 0, psmFit, 0, 0, 1);
    EXPECT_EQ(printer.bands, 0);
}

// At natural size a picture many pages wide and high is drawn only where it
// meets the page, with the pixels the whole stretch has there.
TEST(PrintImage, NaturalSizeDrawsOnlyThePagesPart) {
    struct Case {
        const char* name;
        TPxBitmapPixelFormat format;
        uint8_t position; // both directions
    } cases[] = {
        {"24-bit at the top left", Pixel24RGB, 0},
        {"24-bit centred", Pixel24RGB, 1},
        {"8-bit gray centred", Pixel8Gray, 1},
        {"1-bit at the bottom right", Pixel1Bit, 2},
    };
    // 600 x 450 pixels at 9 dpi: 20000 x 15000 dots on a page of 850 x 1100 at 300 dpi.
    const int w = 600, h = 450;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TImagingIO io;
        TPxBitmap& b = *io.GetPxBitmap();
        b.Allocate(w, h, c.format);
        for (int y = 0; y < h; ++y) {
            auto* row = b.Scanline<uint8_t>(y);
            // The bytes are written raw whatever the format, as colour channels, gray levels or
            // eight pixels at once, and the sum wraps at 256. The product term keeps the rows from
            // being mere shifts of each other.
            for (int i = 0; i < b.GetRowLen(); ++i) row[i] = uint8_t(i * 7 + y * 13 + (i * y) % 5);
        }
        io.Params.FDpiX = io.Params.FDpiY = 9;
        PagePrinter printer(300, 850, 1100);
        io.PrintImage(printer.surface, c.position, 0, 0, 0, 0, c.position, psmNatural, 0, 0, 1);
        TPxPageDevice device{300, 300, 850 / 300.0, 1100 / 300.0};
        // The margins stay at their defaults, which have to match the zeros passed to PrintImage.
        TPxPageOptions options;
        options.VerticalPosition = options.HorizontalPosition = c.position;
        const TPxPagePlacement p = PageLayout(device, options, w, h, 9, 9);
        ASSERT_EQ(p.DotsWidth, 20000);
        // The bands cover the page and nothing beside it.
        EXPECT_EQ(printer.left, 0);
        EXPECT_EQ(printer.top, 0);
        EXPECT_EQ(printer.right, 850);
        EXPECT_EQ(printer.bottom, 1100);
        for (int y = 0; y < 1100; y += 7)
            for (int x = 0; x < 850; x += 3) {
                // Each dot takes the pixel its offset falls on. Centred, p.Left is (850 - 20000) /
                // 2 = -9575, so the dot at x = 0 shows column 600 / 20000 x 9575 = 287.25, cut to
                // 287. The minimum keeps a rounding error from passing the last column.
                const int sx = std::min(int(double(w) / p.DotsWidth * (x - p.Left)), w - 1);
                const int sy = std::min(int(double(h) / p.DotsHeight * (y - p.Top)), h - 1);
                ASSERT_EQ(Px(printer.page, x, y), Px(b, sx, sy)) << x << "," << y;
            }
    }
}

// ---- preview

// A page of 10 x 15 inches at 200 dpi into 105 x 205 pixels: zoom 5 %, a
// preview of 100 x 150 pixels at 10 dpi.
struct PreviewCase {
    const char* name;
    double l, t, r, b;
    uint8_t mode;
    bool emptyImage;
    int picX, picY; // -1: no picture
    int rl, rt, rr, rb; // the margin rectangle, right and bottom exclusive
};

// In the first row 20 x 10 pixels at 10 dpi are 2 x 1 inches, centred in 8 x 10, so the picture
// starts at 1 + 3 = 4 and 2 + 4.5 = 6.5 inches, pixels 40 and 65. In the second the left margin
// ends at 60 and the right one at 40, and the rectangle spans them in sorted order.
const PreviewCase kPreviews[] = {
    {"centred natural size", 1, 2, 1, 3, psmNatural, false, 40, 65, 10, 20, 90, 120},
    {"margins wider than the page", 6, 0, 6, 0, psmFit, false, -1, -1, 40, 0, 60, 150},
    {"an empty image", 1, 1, 1, 1, psmFit, true, -1, -1, 10, 10, 90, 140},
};

TEST(PreviewPrintImage, WhitePagePictureAndDashedInvertedMargins) {
    for (const auto& c : kPreviews) {
        SCOPED_TRACE(c.name);
        TImagingIO io;
        MakeQuadrants(*io.GetPxBitmap(), 20, 10);
        if (c.emptyImage) io.GetPxBitmap()->FreeImage();
        io.Params.FDpiX = io.Params.FDpiY = 10;
        PagePrinter printer(200, 2000, 3000, false);
        TPxBitmap preview;
        io.PreviewPrintImage(preview, 105, 205, printer.surface, c.l, c.t, c.r, c.b, 1, 1, c.mode, 0, 0, 1);
        ASSERT_EQ(preview.GetWidth(), 100);
        ASSERT_EQ(preview.GetHeight(), 150);
        ASSERT_EQ(preview.GetPixelFormat(), Pixel24RGB);
        EXPECT_EQ(printer.bands, 0); // the printer itself is not drawn on
        // The outline clockwise from the top-left corner, 18 pixels on, 6 off.
        std::map<std::pair<int, int>, bool> outline;
        int i = 0;
        // The count i runs on around the corners, so a dash started on one side continues on the
        // next.
        auto walk = [&](int x, int y) { outline[{x, y}] = i++ % 24 < 18; };
        for (int x = c.rl; x < c.rr; ++x) walk(x, c.rt);
        // Each later side begins one pixel after the corner where the side before it ended, and
        // the last stops short of the first, so no pixel is counted twice.
        for (int y = c.rt + 1; y < c.rb; ++y) walk(c.rr - 1, y);
        for (int x = c.rr - 2; x >= c.rl; --x) walk(x, c.rb - 1);
        for (int y = c.rb - 2; y > c.rt; --y) walk(c.rl, y);
        int inverted = 0;
        for (int y = 0; y < 150; ++y)
            for (int x = 0; x < 100; ++x) {
                uint32_t want = kWhite;
                if (c.picX >= 0 && x >= c.picX && x < c.picX + 20 && y >= c.picY && y < c.picY + 10)
                    want = Px(*io.GetPxBitmap(), x - c.picX, y - c.picY);
                auto it = outline.find({x, y});
                if (it != outline.end() && it->second) {
                    want ^= 0xFFFFFF;
                    ++inverted;
                }
                ASSERT_EQ(Px(preview, x, y), want) << x << "," << y;
            }
        // Guards against an outline that marked nothing; the 80 x 100 rectangle has 356 outline
        // pixels, of which 270 are inverted.
        EXPECT_GT(inverted, 100);
    }
}

TEST(PreviewPrintImage, SizeFromTheZoomAndNoPrinter) {
    TImagingIO io;
    MakeQuadrants(*io.GetPxBitmap(), 8, 8);
    PagePrinter printer(600, 4800, 6600, false);
    TPxBitmap preview;
    io.PreviewPrintImage(preview, 200, 250, printer.surface, 0.5, 0.5, 0.5, 0.5, 1, 1, psmFit, 0, 0, 1);
    EXPECT_EQ(preview.GetWidth(), 178);
    EXPECT_EQ(preview.GetHeight(), 244);
    // A surface left at its defaults counts as no printer, and a preview refuses it as printing
    // does.
    TPxPrintSurface none;
    EXPECT_THROW(io.PreviewPrintImage(preview, 200, 250, none, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1), EInvalidOperation);
}

// ---- resolution adjustment

TEST(AdjustDPI, TheShorterSideFollowsTheLongerOnesResolution) {
    // The shorter side is rescaled by the ratio of the resolutions: 500 rows at 150 dpi next to
    // 300 dpi become 500 x 300 / 150 = 1000. In the second case the height is longer, so the width
    // shrinks to 500 x 150 / 300 = 250.
    struct Case {
        int w, h, dx, dy;
        int W, H, dpiX, dpiY;
    } cases[] = {
        {1000, 500, 300, 150, 1000, 1000, 300, 300},
        {500, 1000, 300, 150, 250, 1000, 150, 150},
        {400, 400, 150, 300, 800, 400, 300, 300}, // square: the height's resolution stays
        {30, 20, 300, 300, 30, 20, 300, 300},     // equal: nothing
        {30, 20, 0, 300, 30, 20, 0, 300},         // unknown: nothing
        {30, 20, 300, -5, 30, 20, 300, -5},
    };
    for (bool filtered : {false, true})
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " at " << c.dx << "x" << c.dy << " " << filtered);
            TImagingIO io;
            io.FilteredAdjustDPI = filtered;
            MakeQuadrants(*io.GetPxBitmap(), c.w, c.h);
            io.Params.FWidth = c.w, io.Params.FHeight = c.h;
            io.Params.FDpiX = c.dx, io.Params.FDpiY = c.dy;
            io.AdjustDPI();
            EXPECT_FALSE(io.Aborting);
            EXPECT_EQ(io.GetPxBitmap()->GetWidth(), c.W);
            EXPECT_EQ(io.GetPxBitmap()->GetHeight(), c.H);
            EXPECT_EQ(io.Params.FWidth, c.W);
            EXPECT_EQ(io.Params.FHeight, c.H);
            EXPECT_EQ(io.Params.FDpiX, c.dpiX);
            EXPECT_EQ(io.Params.FDpiY, c.dpiY);
            // The quadrants stay where they were.
            TPxBitmap& b = *io.GetPxBitmap();
            // The corners lie far from the seams between the quadrants, so filtering cannot blend
            // them and both modes must give the exact colours.
            EXPECT_EQ(Px(b, 0, 0), kQuad[0]);
            EXPECT_EQ(Px(b, c.W - 1, 0), kQuad[1]);
            EXPECT_EQ(Px(b, 0, c.H - 1), kQuad[2]);
            EXPECT_EQ(Px(b, c.W - 1, c.H - 1), kQuad[3]);
        }
}

TEST(AdjustDPI, PlainStretchKeepsFormatAndPaletteFilteredBlendsIn24Bit) {
    // Two columns, 0 and 200, of a 2 x 4 gray image at 300 x 150 dpi: the
    // width halves to one column.
    for (bool filtered : {false, true}) {
        TImagingIO io;
        io.FilteredAdjustDPI = filtered;
        TPxBitmap& b = *io.GetPxBitmap();
        b.Allocate(2, 4, Pixel8Palette);
        // The triple is stored blue first, so entry 0 is 0x07FF00 and entry 200 is 0x0737C8.
        for (int i = 0; i < 256; ++i) b.GetPalette()[i] = TRGBTriple{uint8_t(i), uint8_t(255 - i), 7};
        for (int y = 0; y < 4; ++y) b.Scanline(y)[0] = 0, b.Scanline(y)[1] = 200;
        TPxBitmap* alpha = b.GetAlphaChannel();
        for (int y = 0; y < 4; ++y) alpha->Scanline(y)[0] = uint8_t(10 * y), alpha->Scanline(y)[1] = 99;
        alpha->SetFull(false);
        io.Params.FWidth = 2, io.Params.FHeight = 4;
        io.Params.FDpiX = 300, io.Params.FDpiY = 150;
        io.AdjustDPI();
        ASSERT_EQ(b.GetWidth(), 1);
        ASSERT_EQ(b.GetHeight(), 4);
        ASSERT_TRUE(b.HasAlphaChannel());
        // Alpha keeps the first column, 0, 10, 20, 30, in both modes and is not blended with the
        // 99s beside it.
        for (int y = 0; y < 4; ++y) EXPECT_EQ(b.GetAlphaChannel()->Scanline(y)[0], 10 * y);
        EXPECT_FALSE(b.GetAlphaChannel()->GetFull());
        if (!filtered) {
            EXPECT_EQ(b.GetPixelFormat(), Pixel8Palette);
            EXPECT_EQ(Px(b, 0, 2), 0x07FF00u); // palette entry 0
        } else {
            EXPECT_EQ(b.GetPixelFormat(), Pixel24RGB);
            const TRGBTriple t = b.Scanline<TRGBTriple>(2)[0];
            EXPECT_GT(t.rgbtRed, 0);
            EXPECT_LT(t.rgbtRed, 200);
        }
    }
}

TEST(AdjustDPI, ASizePastTheLimitLeavesTheImageAsItWas) {
    const int64_t saved = IOMaxImageBytes;
    // The 100 x 50 picture takes 15000 bytes and fits; with 100 rows it would take 30000 and pass
    // the limit.
    IOMaxImageBytes = 20000;
    TImagingIO io;
    MakeQuadrants(*io.GetPxBitmap(), 100, 50);
    io.Params.FWidth = 100, io.Params.FHeight = 50;
    io.Params.FDpiX = 300, io.Params.FDpiY = 150;
    io.AdjustDPI();
    IOMaxImageBytes = saved;
    EXPECT_TRUE(io.Aborting);
    EXPECT_NE(io.LastError().find("300 x 150 dpi were not made equal"), std::string::npos) << io.LastError();
    EXPECT_EQ(io.GetPxBitmap()->GetHeight(), 50);
    EXPECT_EQ(io.Params.FHeight, 50);
    EXPECT_EQ(io.Params.FDpiY, 150);
}

TEST(AdjustDPI, AutoAdjustAfterALoad) {
    BmpLayout l;
    l.width = 4, l.height = 2, l.bits = 24;
    l.ppmX = 11811, l.ppmY = 5906; // 300 x 150 dpi
    l.data.assign(2 * 12, 0x40);
    const std::string path = TempPath("autoadjust.bmp");
    const Bytes file = MakeBmp(l);
    // The unnamed stream closes at the end of the statement, so the file is complete before the
    // load.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    for (bool automatic : {false, true}) {
        FakeView view;
        TImagingIO io;
        io.SetAttachedImaging(&view);
        io.AutoAdjustDPI = automatic;
        io.LoadFromFile(path);
        ASSERT_FALSE(io.Aborting) << io.LastError();
        // The width is the longer side, so the rows double: 2 x 300 / 150 = 4.
        EXPECT_EQ(view.bmp->GetHeight(), automatic ? 4 : 2);
        EXPECT_EQ(io.Params.FDpiY, automatic ? 300 : 150);
        EXPECT_EQ(view.dpiY, io.Params.FDpiY); // the view gets the adjusted resolution
        io.SetAttachedImaging(nullptr);
    }
    std::remove(path.c_str());
}

} // namespace
