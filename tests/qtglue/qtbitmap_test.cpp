/*
 * Checks the QImage-backed bitmap on its own and as the store behind a TPxBitmap. The suite
 * installs a bitmap factory, after which asking a TPxBitmap for a canvas, or moving it to
 * LocationTBitmap, puts its pixels into a TQtBitmap. Wrapping an existing TQtBitmap shares its
 * pixels instead, so a change made through one object is read through the other. The factory and
 * the colour resolver are global settings and are cleared when the suite ends.
 */
#include "qtglue/qtbitmap.h"

#include "core/pxbitmap.h"
#include "platform/exceptions.h"
#include "qtglue/canvas.h"
#include "qtapp.h"

#include <QGuiApplication>
#include <QPalette>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <unistd.h>
#include <utility>

using namespace sx;

namespace {

class QtBitmapTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        EnsureQApplication();
        InstallQtBitmapFactory();
    }
    static void TearDownTestSuite() {
        SetTBitmapFactory(nullptr);
        SetSysColorResolver(nullptr);
    }
};

} // namespace

TEST_F(QtBitmapTest, TwentyFourBitRowsAreTriplesInQImageOrder) {
    TQtBitmap b;
    b.SetPixelFormat(pf24bit);
    b.SetSize(3, 2);
    EXPECT_EQ(b.Image().format(), QImage::Format_BGR888);
    // TRGBTriple is laid out blue, green, red, as Format_BGR888 is, so a row can be written as
    // triples in place. Three pixels take 9 bytes, padded to a multiple of 4: 12.
    auto* row = reinterpret_cast<TRGBTriple*>(b.ScanLine(1));
    row[2] = CreateRGB(10, 20, 30);
    EXPECT_EQ(b.Image().pixel(2, 1), qRgb(10, 20, 30));
    EXPECT_EQ(b.RowStride(), 12);
}

TEST_F(QtBitmapTest, FormatsRowsAndPalettes) {
    struct Case {
        TPixelFormat format;
        int width;
        long long stride;
        int palette;
    };
    // Rows are padded to whole 4-byte units: 33 pixels of 1 bit need 5 bytes and take 8, 5 pixels
    // of 24 bits need 15 and take 16. Up to 8 bits the palette has 2 to the power of the depth
    // entries.
    const Case cases[] = {{pf1bit, 33, 8, 2}, {pf4bit, 9, 8, 16}, {pf8bit, 5, 8, 256},
                          {pf15bit, 3, 8, 0}, {pf16bit, 3, 8, 0}, {pf24bit, 5, 16, 0}, {pf32bit, 3, 12, 0}};
    for (const Case& c : cases) {
        TQtBitmap b;
        b.SetPixelFormat(c.format);
        b.SetSize(c.width, 3);
        EXPECT_EQ(b.PixelFormat(), c.format);
        EXPECT_EQ(b.RowStride(), c.stride) << int(c.format);
        EXPECT_EQ(b.PaletteSize(), c.palette) << int(c.format);
        b.ScanLine(2)[0] = 0xA5;
        // Growing can change the stride, so keeping the block of bytes is not enough: at 8 bits,
        // going from 5 to 12 columns moves the start of row 2 from byte 16 to byte 24.
        b.SetSize(c.width + 7, 4); // keeps the pixels
        EXPECT_EQ(b.ScanLine(2)[0], 0xA5) << int(c.format);
        EXPECT_EQ(b.ScanLine(3)[0], 0) << int(c.format);
        if (c.palette) {
            const TRGBTriple t = CreateRGB(1, 2, 3);
            b.SetPaletteEntries(c.palette - 1, 1, &t);
            TRGBTriple back{};
            // Two entries are asked for from the last index, where only one exists. The count is
            // cut to 1, which also keeps the write inside the single triple.
            EXPECT_EQ(b.GetPaletteEntries(c.palette - 1, 2, &back), 1);
            EXPECT_EQ(back, t);
        }
    }
    TQtBitmap mono;
    mono.SetPixelFormat(pf1bit);
    mono.SetSize(8, 1);
    mono.ScanLine(0)[0] = 0x80; // leftmost pixel white
    EXPECT_EQ(mono.Image().pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(mono.Image().pixel(1, 0), qRgb(0, 0, 0));
}

TEST_F(QtBitmapTest, PxBitmapCanvasDrawsOnItsPixels) {
    TPxBitmap b;
    b.Allocate(6, 4, Pixel24RGB);
    b.Fill(clWhite);
    TCanvas* canvas = b.GetCanvas();
    EXPECT_EQ(b.GetLocation(), LocationTBitmap);
    ASSERT_NE(canvas, nullptr);
    ASSERT_NE(dynamic_cast<TQtBitmap*>(b.GetTBitmap()), nullptr);
    EXPECT_EQ(b.Scanline<TRGBTriple>(3)[5], CreateRGB(255, 255, 255)); // pixels kept
    canvas->SetBrushColor(QColor(255, 0, 0));
    canvas->FillRect(1, 1, 3, 2);
    canvas->Painter().end();
    EXPECT_EQ(b.Scanline<TRGBTriple>(1)[2], CreateRGB(255, 0, 0));
    EXPECT_EQ(b.Scanline<TRGBTriple>(2)[2], CreateRGB(255, 255, 255));
}

TEST_F(QtBitmapTest, PalettedImageInAPlatformBitmapCarriesItsPalette) {
    TPxBitmap b;
    b.Allocate(4, 2, Pixel8Palette);
    b.Fill(7);
    b.GetPalette()[7] = CreateRGB(200, 100, 50);
    b.SetLocation(LocationTBitmap);
    auto* q = dynamic_cast<TQtBitmap*>(b.GetTBitmap());
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->Image().pixel(3, 1), qRgb(200, 100, 50));
}

TEST_F(QtBitmapTest, WrappedImageIsSharedNotCopied) {
    TQtBitmap q;
    q.SetPixelFormat(pf24bit);
    q.SetSize(2, 2);
    // The wrapped bitmap is declared first, so it is destroyed after the image that works on its
    // pixels.
    TPxBitmap b;
    b.WrapTBitmap(&q, true);
    b.Fill(clBlue);
    EXPECT_EQ(q.Image().pixel(1, 1), qRgb(0, 0, 255));
}

TEST_F(QtBitmapTest, SystemColoursFollowTheApplicationPalette) {
    // clWindow follows the palette's Base role, not the role named Window.
    const QColor base = QGuiApplication::palette().color(QPalette::Base);
    EXPECT_EQ(ColorToTriple(clWindow), CreateRGB(uint8_t(base.red()), uint8_t(base.green()), uint8_t(base.blue())));
}

// A size Qt cannot allocate is refused with the out-of-memory error: the
// bitmap keeps its size, rows and pixels, so nothing paints from a missing
// buffer. Through an image on it, sizes beyond the machine's memory are
// refused before Qt is asked.
TEST_F(QtBitmapTest, ASizeQtCannotAllocateLeavesTheBitmap) {
    TQtBitmap b;
    b.SetPixelFormat(pf24bit);
    b.SetSize(5, 4);
    b.ScanLine(3)[14] = 77;
    // Just more than the machine's memory: refused, never tried.
    const uint64_t machine = uint64_t(::sysconf(_SC_PHYS_PAGES)) * uint64_t(::sysconf(_SC_PAGESIZE));
    const int rows = 1 << 30;
    // With 16 GiB and 2^30 rows this gives 16 / 3 + 2 = 7 columns, 21 bytes a row before padding,
    // so at least 21 GiB.
    const int beyond = static_cast<int>(machine / rows / 3 + 2);
    for (auto [w, h] : {std::pair{INT32_MAX, 2}, std::pair{1000000, 1000000}, std::pair{beyond, rows}}) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        EXPECT_THROW(b.SetSize(w, h), EOutOfMemory);
        EXPECT_EQ(b.Width(), 5);
        EXPECT_EQ(b.Height(), 4);
        ASSERT_NE(b.ScanLine(3), nullptr);
        EXPECT_EQ(b.ScanLine(3)[14], 77);
    }
    TPxBitmap image;
    image.WrapTBitmap(&b, true);
    // A row of 715827882 pixels is 2147483646 bytes; padded to a multiple of 4 it is 2147483648,
    // one more than INT32_MAX.
    EXPECT_THROW(image.SetWidth(INT32_MAX / 3), EOutOfMemory);
    EXPECT_THROW(image.ResizeCanvas(30000, 30000000, 0, 255, 0, 0), EOutOfMemory);
    EXPECT_THROW(image.ResizeCanvas(beyond, rows, 0, 255, 0, 0), EOutOfMemory);
    EXPECT_EQ(image.GetWidth(), 5);
    EXPECT_EQ(image.Scanline(3)[14], 77);
}
