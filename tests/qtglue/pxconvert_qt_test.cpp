#include "core/pxbitmap.h"
#include "core/pxhelpers.h"
#include "qtglue/qtbitmap.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

using namespace sx;

namespace {

// Pixel (x, y) of every format: a value that differs along the row and between rows.
uint32_t Value(TPxBitmapPixelFormat f, int x, int y) {
    const int v = (x * 37 + y * 101) & 0xFF;
    switch (f) {
    case Pixel1Bit: return uint32_t((x + y) % 3 == 0);
    case Pixel16Gray: return uint32_t(v << 8 | (255 - v));
    case Pixel24RGB: return uint32_t(v << 16 | (255 - v) << 8 | ((v * 3) & 0xFF));
    default: return uint32_t(v);
    }
}

void Fill(TPxBitmap& b) {
    const TPxBitmapPixelFormat f = b.GetPixelFormat();
    for (int y = 0; y < b.GetHeight(); ++y) {
        uint8_t* row = b.Scanline(y);
        std::memset(row, 0, size_t(b.GetRowLen()));
        for (int x = 0; x < b.GetWidth(); ++x) {
            const uint32_t v = Value(f, x, y);
            switch (f) {
            case Pixel1Bit: if (v) row[x >> 3] |= uint8_t(0x80 >> (x & 7)); break;
            case Pixel16Gray: row[2 * x] = uint8_t(v); row[2 * x + 1] = uint8_t(v >> 8); break;
            case Pixel24RGB: row[3 * x] = uint8_t(v); row[3 * x + 1] = uint8_t(v >> 8); row[3 * x + 2] = uint8_t(v >> 16); break;
            default: row[x] = uint8_t(v); break;
            }
        }
    }
    if (f == Pixel8Palette)
        for (int i = 0; i < 256; ++i) b.GetPalette()[i] = CreateRGB(uint8_t(i), uint8_t(255 - i), uint8_t(i / 2));
}

QRgb Expected(TPxBitmapPixelFormat f, int x, int y) {
    const uint32_t v = Value(f, x, y);
    switch (f) {
    case Pixel1Bit: return v ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
    case Pixel8Palette: return qRgb(int(v), 255 - int(v), int(v) / 2);
    case Pixel8Gray: return qRgb(int(v), int(v), int(v));
    case Pixel16Gray: return qRgb(int(v >> 8), int(v >> 8), int(v >> 8));
    default: return qRgb(int(v >> 16), int(v >> 8) & 0xFF, int(v) & 0xFF);
    }
}


} // namespace

// Every image format into a QImage-backed platform bitmap and back: the
// picture Qt sees is the image, and reading it back gives the same colours
// (gray and 16-bit images come back as 8-bit palette images).
TEST(PxConvertQt, QImageRoundTripInEveryFormat) {
    for (TPxBitmapPixelFormat f : {Pixel1Bit, Pixel8Palette, Pixel8Gray, Pixel16Gray, Pixel24RGB}) {
        SCOPED_TRACE(int(f));
        TPxBitmap b;
        b.Allocate(13, 5, f);
        Fill(b);
        TQtBitmap qt;
        TPxBitmap::CopyToTBitmap(b, qt);
        const QImage& image = qt.Image();
        ASSERT_EQ(image.width(), 13);
        ASSERT_EQ(image.height(), 5);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 13; ++x) ASSERT_EQ(image.pixel(x, y), Expected(f, x, y)) << x << "," << y;

        TPxBitmap back;
        back.CopyFromTBitmap(qt);
        const TPxBitmapPixelFormat expectedFormat = f == Pixel8Gray || f == Pixel16Gray ? Pixel8Palette : f;
        ASSERT_EQ(back.GetPixelFormat(), expectedFormat);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 13; ++x) {
                TRGBTriple t{};
                back.GetPixelRGB(x, y, t);
                ASSERT_EQ(qRgb(t.rgbtRed, t.rgbtGreen, t.rgbtBlue), Expected(f, x, y)) << x << "," << y;
            }
    }
}

// Qt's 15-, 16- and 32-bit images read as 24-bit images.
TEST(PxConvertQt, QImageDirectColourFormats) {
    for (TPixelFormat pf : {pf15bit, pf16bit, pf32bit}) {
        SCOPED_TRACE(int(pf));
        TQtBitmap qt;
        qt.SetPixelFormat(pf);
        qt.SetSize(3, 2);
        qt.Image().setPixel(0, 0, qRgb(255, 255, 255));
        qt.Image().setPixel(1, 0, qRgb(0, 0, 255));
        qt.Image().setPixel(2, 1, qRgb(200, 16, 8));
        TPxBitmap b;
        b.CopyFromTBitmap(qt);
        ASSERT_EQ(b.GetPixelFormat(), Pixel24RGB);
        TRGBTriple t{};
        b.GetPixelRGB(0, 0, t);
        EXPECT_EQ(t, pf == pf32bit ? CreateRGB(255, 255, 255) : pf == pf15bit ? CreateRGB(248, 248, 248) : CreateRGB(248, 252, 248));
        b.GetPixelRGB(1, 0, t);
        EXPECT_EQ(t, CreateRGB(0, 0, pf == pf32bit ? 255 : 248));
        b.GetPixelRGB(2, 1, t);
        EXPECT_EQ(t, CreateRGB(200, 16, 8));
    }
}

// A 15-bit row holds a 16-bit word a pixel: at every width each pixel reads
// back whole, into an image and through the platform copies, with the plain
// raster and with the QImage-backed bitmap alike.
TEST(PxConvertQt, FifteenBitPixelsAreWholeWordsAtEveryWidth) {
    const TBitmapFactory factories[] = {NewMemoryTBitmap,
                                        []() -> std::unique_ptr<TBitmap> { return std::make_unique<TQtBitmap>(); }};
    auto word = [](int x, int y) { return (x * 1031 + y * 7919 + 5) & 0x7FFF; };
    auto wordAt = [](TBitmap& b, int x, int y) { return b.ScanLine(y)[2 * x] | b.ScanLine(y)[2 * x + 1] << 8; };
    for (TBitmapFactory factory : factories) {
        SetTBitmapFactory(factory);
        for (int w = 1; w <= 40; ++w) {
            SCOPED_TRACE(std::string(factory == factories[0] ? "raster" : "QImage") + " width " + std::to_string(w));
            std::unique_ptr<TBitmap> src = NewTBitmap();
            src->SetPixelFormat(pf15bit);
            src->SetSize(w, 2);
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < w; ++x) {
                    src->ScanLine(y)[2 * x] = uint8_t(word(x, y));
                    src->ScanLine(y)[2 * x + 1] = uint8_t(word(x, y) >> 8);
                }
            TPxBitmap image;
            image.CopyFromTBitmap(*src);
            std::unique_ptr<TBitmap> copy = NewTBitmap();
            CopyTBitmap(*src, *copy);
            std::unique_ptr<TBitmap> clone = CloneTBitmap(*src);
            ASSERT_EQ(copy->Width(), w);
            ASSERT_EQ(clone->Width(), w);
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < w; ++x) {
                    const int v = word(x, y);
                    TRGBTriple t{};
                    image.GetPixelRGB(x, y, t);
                    ASSERT_EQ(t, CreateRGB(uint8_t((v >> 10 & 31) * 8), uint8_t((v >> 5 & 31) * 8), uint8_t((v & 31) * 8)))
                        << x << "," << y;
                    ASSERT_EQ(wordAt(*copy, x, y), v) << x << "," << y;
                    ASSERT_EQ(wordAt(*clone, x, y), v) << x << "," << y;
                }
        }
    }
    SetTBitmapFactory(nullptr);
}

// An image wrapping a QImage-backed bitmap converts in place: the QImage
// changes format and shows the converted picture.
TEST(PxConvertQt, WrappedQImageConverts) {
    TQtBitmap qt;
    qt.SetPixelFormat(pf24bit);
    qt.SetSize(16, 8);
    qt.Image().fill(qRgb(255, 255, 255));
    TPxBitmap b;
    b.WrapTBitmap(&qt, true);
    b.FBWConversion = 0;
    b.SetPixelFormat(Pixel1Bit);
    EXPECT_EQ(qt.PixelFormat(), pf1bit);
    EXPECT_EQ(qt.Image().pixel(7, 0), qRgb(0, 0, 0)); // the dither cell of value 63
    EXPECT_EQ(qt.Image().pixel(6, 0), qRgb(255, 255, 255));
    b.SetPixelFormat(Pixel24RGB);
    EXPECT_EQ(qt.PixelFormat(), pf24bit);
    EXPECT_EQ(qt.Image().pixel(15, 0), qRgb(0, 0, 0));
    EXPECT_EQ(qt.Image().pixel(1, 1), qRgb(255, 255, 255));
}
