/*
 * Checks drawing between the library's bitmaps and Qt by reading single pixels back as exact
 * colours. Bitmaps go straight into a QImage, through a canvas over one, or as DIBs through a
 * QPainter; the last test paints on a DIB instead. The canvases and painters that draw live in
 * inner blocks, which close before the pixels are read. Sources are scaled by whole factors, so an
 * expected colour follows from the target position.
 */
#include "core/pxbitmap.h"
#include "core/pxdibbitmap.h"
#include "qtglue/canvas.h"
#include "qtglue/pxrender_qt.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <cstring>

using namespace sx;

namespace {

// Red holds the column and green the row, so a pixel read back names the source pixel it came
// from. Both are cut to a byte, which is unambiguous up to 256 columns or rows.
std::unique_ptr<TPxBitmap> Gradient(int w, int h) {
    auto b = std::make_unique<TPxBitmap>();
    b->Allocate(w, h, Pixel24RGB);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) b->Scanline<TRGBTriple>(y)[x] = CreateRGB(uint8_t(x), uint8_t(y), 7);
    return b;
}

} // namespace

TEST(PxRenderQt, RenderIntoAQImageWithClip) {
    auto b = Gradient(50, 50);
    QImage image(200, 100, QImage::Format_BGR888);
    image.fill(QColor(1, 2, 3));
    const TPxClipRect clip{0, 0, 199, 60};
    // 50 source pixels fill 100, so target (174, 60) takes column (174 - 75) / 2 = 49 and row (60
    // - 25) / 2 = 17. Row 60 is drawn and row 61 is not: the clip's bottom edge is inclusive.
    RenderToQImage(*b, image, nullptr, nullptr, &clip, 75, 25, 100, 100, 0, 0, 50, 50, false, true, 255, rfNone);
    EXPECT_EQ(image.pixel(75, 25), qRgb(0, 0, 7));
    EXPECT_EQ(image.pixel(77, 27), qRgb(1, 1, 7));
    EXPECT_EQ(image.pixel(174, 60), qRgb(49, 17, 7));
    EXPECT_EQ(image.pixel(174, 61), qRgb(1, 2, 3)); // below the clip
    EXPECT_EQ(image.pixel(74, 25), qRgb(1, 2, 3));
    // Other image formats are not targets.
    QImage other(10, 10, QImage::Format_RGB32);
    other.fill(Qt::black);
    RenderToQImage(*b, other, nullptr, nullptr, nullptr, 0, 0, 10, 10, 0, 0, 10, 10, false, false, 255, rfNone);
    EXPECT_EQ(other.pixel(5, 5), qRgb(0, 0, 0));
}

TEST(PxRenderQt, BandsOnACanvas) {
    auto b = Gradient(20, 30);
    b->SetMemoryThreshold(RowLen(20, 24) * 7); // bands of 7 rows
    QImage page(40, 50, QImage::Format_RGB32);
    page.fill(Qt::white);
    {
        TCanvas canvas(&page);
        RenderBitmapToCanvas(*b, canvas, 10, 5, 20, 30, rfNone, 1.0);
    }
    // Thirty rows make four bands of 7 and one of 2, so a misplaced band would show from row 7,
    // 14, 21 or 28.
    for (int y = 0; y < 30; ++y) ASSERT_EQ(page.pixel(10 + 3, 5 + y), qRgb(3, y, 7)) << y;
    EXPECT_EQ(page.pixel(9, 5), qRgb(255, 255, 255));
    EXPECT_EQ(page.pixel(10, 35), qRgb(255, 255, 255));

    auto bw = std::make_unique<TPxBitmap>();
    bw->Allocate(4, 4, Pixel1Bit);
    bw->Fill(0);
    bw->Scanline(0)[0] = 0x80;
    QImage mono(8, 8, QImage::Format_RGB32);
    // Red is neither colour of the bilevel image, so a pixel left undrawn fails both checks.
    mono.fill(Qt::red);
    {
        TCanvas canvas(&mono);
        RenderBitmapToCanvas(*bw, canvas, 0, 0, 8, 8, rfNone, 2.0);
    }
    EXPECT_EQ(mono.pixel(1, 1), qRgb(255, 255, 255));
    EXPECT_EQ(mono.pixel(2, 1), qRgb(0, 0, 0));
}

TEST(PxRenderQt, DrawDibStretchesABottomUpDib) {
    TPxDibbitmap dib;
    dib.Allocate(2, 2, 24);
    auto* top = static_cast<uint8_t*>(dib.GetScanline(0));
    top[0] = 255; // top-left blue
    auto* bottom = static_cast<uint8_t*>(dib.GetScanline(1));
    // Pixels are stored blue, green, red, so byte 5 is 1 * 3 + 2, the red of the second pixel.
    bottom[5] = 255; // bottom-right red
    QImage target(4, 4, QImage::Format_RGB32);
    target.fill(Qt::white);
    const TDrawDibHandle h = CallDrawDibOpen();
    {
        QPainter p(&target);
        EXPECT_TRUE(CallDrawDibDraw(h, &p, 0, 0, 4, 4, &dib.BitmapInfo().bmiHeader, dib.Bits(), 0, 0, -1, -1, 0));
        TPxDibHeader bad = dib.BitmapInfo().bmiHeader;
        bad.biBitCount = 7;
        EXPECT_FALSE(CallDrawDibDraw(h, &p, 0, 0, 4, 4, &bad, dib.Bits(), 0, 0, -1, -1, 0));
        bad = dib.BitmapInfo().bmiHeader;
        bad.biSize = 0x7FFFFFF0; // a colour table far away
        EXPECT_FALSE(CallDrawDibDraw(h, &p, 0, 0, 4, 4, &bad, dib.Bits(), 0, 0, -1, -1, 0));
    }
    EXPECT_EQ(target.pixel(1, 1), qRgb(0, 0, 255));
    EXPECT_EQ(target.pixel(3, 3), qRgb(255, 0, 0));
    EXPECT_EQ(target.pixel(3, 0), qRgb(0, 0, 0));
    EXPECT_EQ(CallDrawDibRealize(h, nullptr, false), 0);
    EXPECT_TRUE(CallDrawDibClose(h));
    QPainter none;
    EXPECT_FALSE(CallDrawDibDraw(h, &none, 0, 0, 1, 1, &dib.BitmapInfo().bmiHeader, dib.Bits(), 0, 0, 1, 1, 0));

    // 1-bit DIBs use the two palette entries after the header.
    TPxDibbitmap mono;
    mono.Allocate(8, 1, 1);
    static_cast<uint8_t*>(mono.GetScanline(0))[0] = 0x0F;
    QImage t2(8, 1, QImage::Format_RGB32);
    const TDrawDibHandle h2 = CallDrawDibOpen();
    {
        QPainter p(&t2);
        // Size -1 x -1 draws the DIB at its own 8 x 1. The bits 0x0F give four pixels of entry 0,
        // then four of entry 1.
        EXPECT_TRUE(CallDrawDibDraw(h2, &p, 0, 0, -1, -1, &mono.BitmapInfo().bmiHeader, mono.Bits(), 0, 0, -1, -1, 0));
    }
    CallDrawDibClose(h2);
    EXPECT_EQ(t2.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(t2.pixel(7, 0), qRgb(255, 255, 255));
}

TEST(PxRenderQt, PaintingOnADib) {
    for (int bits : {1, 24}) {
        TPxDibbitmap dib;
        dib.Allocate(10, 6, bits);
        {
            TPxDibPainter painter(dib);
            painter.Canvas().SetBrushColor(Qt::white);
            // Right and bottom are exclusive: columns 2 to 4 and rows 1 to 2 turn white, so (5, 1)
            // and (2, 3) stay black.
            painter.Canvas().FillRect(2, 1, 5, 3);
        }
        TPxBitmap b;
        CopyFromDIB(b, &dib);
        TRGBTriple t{};
        b.GetPixelRGB(2, 1, t);
        EXPECT_EQ(t, CreateRGB(255, 255, 255)) << bits;
        b.GetPixelRGB(5, 1, t);
        EXPECT_EQ(t, CreateRGB(0, 0, 0)) << bits;
        b.GetPixelRGB(2, 3, t);
        EXPECT_EQ(t, CreateRGB(0, 0, 0)) << bits;
    }
}
