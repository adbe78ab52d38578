/*
 * Renders views and compares single pixels with values worked out by hand, covering backgrounds,
 * edges and shadows, the grid, zoom filters and image formats. Most tests set up a view, call
 * RenderNow and read the view's buffer through BufferPixel; the ViewGrab tests show the window and
 * read what the widget paints, and one test draws to a separate canvas. The buffer reflects
 * settings as of the last render, so each change is followed by a new RenderNow before pixels are
 * read. Where the image lies is taken from the view's Geometry or from its coordinate mapping.
 */
#include "view/imagingview.h"

#include "viewtestutil.h"

#include <gtest/gtest.h>

#include "core/tbitmap.h"
#include "qtglue/canvas.h"

#include <QPixmap>

#include <algorithm>

namespace sx {
namespace {

using test::BufferPixel;
using test::SetImage;
using test::ViewHost;

constexpr uint32_t kGray200 = 0xC8C8C8;
constexpr uint32_t kWhite = 0xFFFFFF;

// Three different channel values, so swapped channels would show up. The inverse, 0xEFDFCF, is
// what the grid test looks for.
uint32_t Flat(int, int) { return 0x102030; }

TEST(ViewPaint, ChessboardSquares) {
    ViewHost h(200, 100);
    h.view->SetBackground(clWhite);
    h.view->SetBackgroundStyle(pxbsChessboard);
    h.view->RenderNow();  // empty image: the background alone
    struct Probe {
        int x, y;
        uint32_t colour;
    };
    // Squares are 16 pixels wide and gray where x / 16 + y / 16 is even. The far corner (199, 99)
    // lies in square 12, 6, whose sum 18 makes it gray.
    const Probe probes[] = {{0, 0, kGray200},   {15, 15, kGray200}, {16, 0, kWhite},    {31, 15, kWhite},
                            {32, 0, kGray200},  {0, 16, kWhite},    {16, 16, kGray200}, {199, 99, kGray200}};
    for (const auto& p : probes) EXPECT_EQ(BufferPixel(*h.view, p.x, p.y), p.colour) << p.x << "," << p.y;
}

TEST(ViewPaint, SolidAndPatternBackgrounds) {
    ViewHost h(64, 64);
    // Colours passed to SetBackground have red in the low byte, whereas BufferPixel returns it in
    // the high byte, hence 0xFF0000 below.
    h.view->SetBackground(0x0000FF);  // red
    h.view->RenderNow();
    EXPECT_EQ(BufferPixel(*h.view, 10, 10), 0xFF0000u);
    for (TPxBackgroundStyle s : {pxbsHorizontal, pxbsVertical, pxbsCross, pxbsDiagCross, pxbsDiagonals}) {
        h.view->SetBackgroundStyle(s);
        h.view->RenderNow();
        int red = 0, other = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) (BufferPixel(*h.view, x, y) == 0xFF0000u ? red : other)++;
        // Both counts must be positive: the pattern has to draw something and still leave the
        // background colour visible.
        EXPECT_GT(red, 0) << s;
        EXPECT_GT(other, 0) << s;
    }
    h.view->SetBackgroundStyle(pxbsDiagonals);
    h.view->RenderNow();
    // (20, 20) lies on the line x = y. (20, 10) is off that line and off the opposite one, x + y =
    // 63.
    EXPECT_NE(BufferPixel(*h.view, 20, 20), 0xFF0000u);  // on the diagonal
    EXPECT_EQ(BufferPixel(*h.view, 20, 10), 0xFF0000u);
}

TEST(ViewPaint, OpaqueImageCoveringTheClientSkipsTheBackground) {
    ViewHost h(100, 80);
    h.view->SetBackgroundStyle(pxbsChessboard);
    // Without scroll bars the client keeps its full 100 x 80, so the image covers it completely.
    h.view->SetScrollBars(ssNone);
    SetImage(*h.view, 300, 200, Flat);
    h.view->RenderNow();
    EXPECT_FALSE(h.view->BackgroundWasPainted());
    EXPECT_EQ(BufferPixel(*h.view, 0, 0), 0x102030u);
    EXPECT_EQ(BufferPixel(*h.view, 99, 79), 0x102030u);
    // With a visible alpha channel the background goes first.
    h.view->GetAlphaChannel()->Fill(100);
    h.view->GetAlphaChannel()->SetFull(false);
    h.view->SetEnableAlphaChannel(true);
    h.view->RenderNow();
    // Size and scroll position are unchanged, so covering the client isn't enough to skip the
    // background; the image must be opaque as well.
    EXPECT_TRUE(h.view->BackgroundWasPainted());
}

TEST(ViewPaint, CroppedEdgeNeedsTwoPixels) {
    ViewHost h(100, 100);
    h.view->SetBackgroundStyle(pxbsCropped);
    SetImage(*h.view, 1, 40, Flat);
    h.view->RenderNow();
    // The corner is far from the centred image and gives the plain background colour to compare
    // with.
    const uint32_t face = BufferPixel(*h.view, 0, 0);
    const int ox = h.view->Geometry().ImageOffsetX;
    EXPECT_EQ(BufferPixel(*h.view, ox - 1, 50), face);
    // The image is one column wide, so ox + 1 is the first pixel to its right. Row 50 lies within
    // the image's height, where a side edge would be seen.
    EXPECT_EQ(BufferPixel(*h.view, ox + 1, 50), face);
    SetImage(*h.view, 10, 40, Flat);
    h.view->RenderNow();
    const int ox2 = h.view->Geometry().ImageOffsetX;
    EXPECT_NE(BufferPixel(*h.view, ox2 - 1, 50), face);
}

TEST(ViewPaint, CropShadowDrawsARampRightOfTheImage) {
    ViewHost h(100, 100);
    h.view->SetBackgroundStyle(pxbsCropShadow);
    SetImage(*h.view, 20, 20, Flat);
    h.view->RenderNow();
    const auto& g = h.view->Geometry();
    const uint32_t face = BufferPixel(*h.view, 0, 0);
    // Column offset + 20 is the first one past the 20-pixel image, and offset + 24 is four further
    // out. The low byte has to rise between them as the shadow fades.
    const uint32_t inner = BufferPixel(*h.view, g.ImageOffsetX + 20, g.ImageOffsetY + 10);
    const uint32_t outer = BufferPixel(*h.view, g.ImageOffsetX + 24, g.ImageOffsetY + 10);
    EXPECT_NE(inner, face);
    EXPECT_LT(inner & 0xFF, outer & 0xFF);  // dark next to the image
}

TEST(ViewPaint, GridFromZoom400) {
    for (double zoom : {300.0, 400.0}) {
        ViewHost h(100, 100);
        h.view->DisplayGrid = true;
        SetImage(*h.view, 100, 100, Flat);
        h.view->SetZoom(zoom);
        // Puts column 3 and row 2 in view: at zoom 400 they start 12 and 8 pixels from the
        // picture's edge.
        h.view->ScrollTo(0, 0);
        h.view->RenderNow();
        const int x = h.view->BitmapToScreenX(3);
        // A column boundary line inverts the image colour; inside a cell it is unchanged.
        const uint32_t onLine = BufferPixel(*h.view, x, h.view->BitmapToScreenY(2) + 1);
        const uint32_t inside = BufferPixel(*h.view, x + 1, h.view->BitmapToScreenY(2) + 1);
        EXPECT_EQ(inside, 0x102030u);
        EXPECT_EQ(onLine, zoom >= 400 ? 0xEFDFCFu : 0x102030u) << zoom;
        // Where a row and a column line cross, the pixel is inverted twice.
        if (zoom >= 400) {
            EXPECT_EQ(BufferPixel(*h.view, x, h.view->BitmapToScreenY(2)), 0x102030u);
        }
    }
}

TEST(ViewPaint, DelayedZoomFilterWaitsForTwoTicks) {
    ViewHost h(100, 100);
    SetImage(*h.view, 300, 300, Flat);
    h.view->SetZoomFilter(rfTriangle);
    h.view->DelayZoomFilter = true;
    h.view->SetZoom(200);
    // From zoom 100 the countdown is not armed: the filter is used at once.
    EXPECT_EQ(h.view->DelayedFilterCountdown(), 0);
    h.view->RenderNow();
    EXPECT_EQ(h.view->LastRenderFilter(), rfTriangle);
    while (h.timer->Enabled()) h.timer->Fire();

    // Now the zoom changes from 200, not from 100, so the countdown starts at 2 and rendering goes
    // without the filter until it reaches 0. Each tick takes one off, and the last one also stops
    // the timer.
    h.view->SetZoom(300);
    EXPECT_EQ(h.view->DelayedFilterCountdown(), 2);
    EXPECT_TRUE(h.timer->Enabled());
    h.view->RenderNow();
    EXPECT_EQ(h.view->LastRenderFilter(), rfNone);
    h.timer->Fire();
    EXPECT_EQ(h.view->DelayedFilterCountdown(), 1);
    h.view->RenderNow();
    EXPECT_EQ(h.view->LastRenderFilter(), rfNone);
    h.timer->Fire();
    EXPECT_EQ(h.view->DelayedFilterCountdown(), 0);
    EXPECT_FALSE(h.timer->Enabled());
    h.view->RenderNow();
    EXPECT_EQ(h.view->LastRenderFilter(), rfTriangle);

    // Scrolling arms it too; at zoom 100 no filter is ever used.
    h.view->ScrollTo(50, 50);
    EXPECT_EQ(h.view->DelayedFilterCountdown(), 2);
    h.view->SetZoom(100);
    // Both ticks are used up first, so the missing filter in the next render is due to zoom 100
    // and not to a running countdown.
    h.timer->Fire();
    h.timer->Fire();
    h.view->RenderNow();
    EXPECT_EQ(h.view->LastRenderFilter(), rfNone);
}

// ---- The view as the window shows it.

QImage Grab(ViewHost& h) {
    // The parent has to be shown and pending events handled before grabbing, so that the widget
    // has its final size and state. The fixed pixel format lets At read each pixel the same way.
    h.parent->show();
    QCoreApplication::processEvents();
    return h.view->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Format_RGB32 pixels come back with 0xFF in the alpha byte; the mask removes it so results
// compare with plain RGB values.
uint32_t At(const QImage& img, int x, int y) { return img.pixel(x, y) & 0xFFFFFFu; }

TEST(ViewGrab, ChessboardAroundACentredImage) {
    ViewHost h(200, 100);
    h.view->SetBackground(clWhite);
    h.view->SetBackgroundStyle(pxbsChessboard);
    // The differently coloured first pixel fixes the orientation: a mirrored or shifted image
    // would put it somewhere other than (75, 25).
    SetImage(*h.view, 50, 50, [](int x, int y) { return x == 0 && y == 0 ? 0x0000FFu : 0xFF8000u; });
    const QImage img = Grab(h);
    // Fatal checks, because the probe positions below hold just for a picture of exactly this
    // size.
    ASSERT_EQ(img.width(), 200);
    ASSERT_EQ(img.height(), 100);
    EXPECT_EQ(At(img, 0, 0), kGray200);
    EXPECT_EQ(At(img, 16, 0), kWhite);
    EXPECT_EQ(At(img, 0, 16), kWhite);
    // The 50 x 50 image at zoom 100 is drawn at (75, 25).
    EXPECT_EQ(At(img, 75, 25), 0x0000FFu);
    EXPECT_EQ(At(img, 76, 25), 0xFF8000u);
    EXPECT_EQ(At(img, 124, 74), 0xFF8000u);
    EXPECT_NE(At(img, 125, 74), 0xFF8000u);
    EXPECT_NE(At(img, 74, 25), 0xFF8000u);
    EXPECT_EQ(h.view->ScreenToBitmapX(75), 0);
    EXPECT_EQ(h.view->ScreenToBitmapY(25), 0);
}

TEST(ViewGrab, OpaqueImageCoversTheBackground) {
    ViewHost h(120, 90);
    h.view->SetBackground(clWhite);
    h.view->SetBackgroundStyle(pxbsChessboard);
    // Red holds the column and green the row. Columns 10 to 129 and rows 20 to 109 are visible,
    // all below 256, so a pixel names its source exactly: client (60, 45) shows column 70, row 65,
    // which is 0x464100.
    SetImage(*h.view, 400, 300, [](int x, int y) { return static_cast<uint32_t>((x << 16) | (y << 8)) & 0xFFFF00u; });
    h.view->SetScrollBars(ssNone);
    h.view->ScrollTo(10, 20);
    const QImage img = Grab(h);
    for (int y : {0, 45, 89})
        for (int x : {0, 60, 119})
            EXPECT_EQ(At(img, x, y), static_cast<uint32_t>((((x + 10) & 0xFF) << 16) | (((y + 20) & 0xFF) << 8)))
                << x << "," << y;
}

// At zoom 50 % a 1-pixel checkerboard shows mid-gray through the zoom filter,
// black and white pixels without it.
TEST(ViewGrab, ZoomFilterSmoothsTheReducedPicture) {
    for (TResampleFilter filter : {rfTriangle, rfNone}) {
        ViewHost h(80, 80);
        SetImage(*h.view, 100, 100, [](int x, int y) { return (x + y) % 2 ? 0xFFFFFFu : 0u; });
        h.view->SetScrollBars(ssNone);
        h.view->SetZoomFilter(filter);
        h.view->SetZoom(50);
        const QImage img = Grab(h);
        const int ox = h.view->Geometry().ImageOffsetX, oy = h.view->Geometry().ImageOffsetY;
        // The reduced image is 50 x 50, and the probes run from 5 to 40, clear of its borders,
        // where a filter has fewer neighbours to average. Inside, equal shares of 0 and 255
        // average to about 127; without a filter a single source pixel is taken, so the value is
        // one of the two.
        for (int y = 5; y < 45; y += 7)
            for (int x = 5; x < 45; x += 7) {
                const int v = static_cast<int>(At(img, ox + x, oy + y) & 0xFF);
                if (filter == rfNone) EXPECT_TRUE(v == 0 || v == 255) << x << "," << y << ": " << v;
                else EXPECT_NEAR(v, 127, 2) << x << "," << y;
            }
    }
}

} // namespace
} // namespace sx

namespace sx {
namespace {

TEST(ViewPaint, OneBitImageDrawsBlackAndWhite) {
    test::ViewHost h(40, 40);
    TPxBitmap* bmp = h.view->GetPxBitmap();
    bmp->Allocate(16, 16, Pixel1Bit);
    for (int y = 0; y < 16; ++y) {
        auto* row = static_cast<uint8_t*>(bmp->GetScanline(y));
        // The high bit is the leftmost pixel and a set bit is white, so pixel 4 is the first black
        // one.
        row[0] = 0xF0;  // four white pixels, then black
        row[1] = 0x00;
    }
    // The bitmap was reallocated and filled directly, not through the view, so the view is told
    // before it renders and before its geometry is read.
    h.view->Update();
    h.view->RenderNow();
    const int ox = h.view->Geometry().ImageOffsetX, oy = h.view->Geometry().ImageOffsetY;
    EXPECT_EQ(test::BufferPixel(*h.view, ox, oy), 0xFFFFFFu);
    EXPECT_EQ(test::BufferPixel(*h.view, ox + 4, oy), 0u);
}

TEST(ViewPaint, DrawToDrawsTheVisiblePart) {
    test::ViewHost h(200, 100);
    test::SetImage(*h.view, 50, 50, [](int x, int y) { return static_cast<uint32_t>((x << 16) | (y << 8)); });
    h.view->SetZoom(200);
    h.view->ScrollTo(0, 0);
    QImage target(200, 200, QImage::Format_RGB32);
    target.fill(Qt::black);
    {
        // The canvas is confined to this block so that it is gone, and painting finished, before
        // the target's pixels are read.
        TCanvas canvas(&target);
        h.view->DrawTo(canvas);
    }
    const auto& g = h.view->Geometry();
    EXPECT_EQ(g.DrawWidth, 100);
    // The expected row is asked of the view instead of being assumed to be 0. The drawing starts
    // at the target's corner, not at the image's offset in the client, so target (0, 0) matches
    // the client position used here.
    const int sy = h.view->ScreenToBitmapY(g.ImageOffsetY);  // first visible row
    EXPECT_EQ(target.pixel(0, 0) & 0xFFFFFFu, static_cast<uint32_t>(sy << 8));
    // At zoom 200, target column 3 falls in bitmap column 1, so red is 1.
    EXPECT_EQ(target.pixel(3, 0) & 0xFFFFFFu, static_cast<uint32_t>((1 << 16) | (sy << 8)));
    EXPECT_EQ(target.pixel(150, 0) & 0xFFFFFFu, 0u);  // beyond the drawn width
}

TEST(ImagingViewAssign, FromAPlatformBitmapConvertsTo24Bits) {
    test::ViewHost h;
    auto src = NewMemoryTBitmap();
    src->SetPixelFormat(pf8bit);
    src->SetSize(3, 2);
    TRGBTriple pal[2] = {{0, 0, 0}, {10, 20, 30}};
    src->SetPaletteEntries(0, 2, pal);
    // Every pixel uses palette entry 1. Entry 0 is black, so a lookup that failed to use the
    // palette or the index would not give 10, 20, 30.
    for (int y = 0; y < 2; ++y) std::fill_n(src->ScanLine(y), 3, uint8_t{1});
    int changes = 0;
    h.view->OnImageChange = [&](void*) { ++changes; };
    h.view->Assign(src.get());
    TPxBitmap* img = h.view->GetPxBitmap();
    EXPECT_EQ(img->GetPixelFormat(), Pixel24RGB);
    EXPECT_EQ(img->GetWidth(), 3);
    auto* row = static_cast<uint8_t*>(img->GetScanline(1));
    // Byte 6 begins the third pixel of the row, at 3 bytes a pixel. The palette entry's first and
    // last values land in bytes 6 and 8.
    EXPECT_EQ(row[6], 10);
    EXPECT_EQ(row[8], 30);
    // One Assign must raise one notification, although it changes format, size and pixels
    // together.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(h.view->Geometry().ViewImageWidth, 3);
}

} // namespace
} // namespace sx
