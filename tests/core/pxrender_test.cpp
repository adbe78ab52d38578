#include "core/pxbitmap.h"
#include "core/pxdibbitmap.h"
#include "core/pxhelpers.h"
#include "core/pxrender.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

// Helpers keep to this file when test files are compiled together.
namespace pxrender_test {

using namespace sx;

namespace {

// A 24-bit destination raster with its row table, filled with one byte value.
struct Raster {
    int w, h;
    std::vector<uint8_t> pixels;
    std::vector<uint8_t*> rows;
    Raster(int width, int height, uint8_t fill) : w(width), h(height), pixels(size_t(width) * height * 3, fill) {
        // Bottom-up in memory, as the view's buffer may be.
        for (int y = 0; y < h; ++y) rows.push_back(pixels.data() + size_t(h - 1 - y) * w * 3);
    }
    TPxRenderTarget Target() { return TPxRenderTarget{w, h, rows.data()}; }
    uint8_t* At(int x, int y) { return rows[size_t(y)] + 3 * x; }
    uint32_t Rgb(int x, int y) { return uint32_t(At(x, y)[2]) << 16 | uint32_t(At(x, y)[1]) << 8 | At(x, y)[0]; }
};

// A 24-bit source whose pixel (x, y) is (x, y, 7) in red, green, blue.
std::unique_ptr<TPxBitmap> Source(int w, int h) {
    auto b = std::make_unique<TPxBitmap>();
    b->Allocate(w, h, Pixel24RGB);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) b->Scanline<TRGBTriple>(y)[x] = CreateRGB(uint8_t(x), uint8_t(y), 7);
    return b;
}

uint32_t Px(int x, int y) { return uint32_t(x) << 16 | uint32_t(y) << 8 | 7; }

void Render(TPxBitmap& b, Raster& r, int xDst, int yDst, int dxDst, int dyDst, int xSrc, int ySrc, int dxSrc,
            int dySrc, const TPxClipRect* clip = nullptr, bool useAlpha = false, bool reuse = false,
            int opacity = 255, const int* colMap = nullptr, const int* rowMap = nullptr) {
    RenderToTBitmap(b, r.Target(), colMap, rowMap, clip, xDst, yDst, dxDst, dyDst, xSrc, ySrc, dxSrc, dySrc,
                    useAlpha, reuse, opacity, rfNone);
}

} // namespace

// At 1:1 a 24-bit source is block-copied without maps: maps that would
// scramble the picture are never consulted.
TEST(PxRender, OneToOneCopiesRowsWithoutMaps) {
    auto b = Source(100, 100);
    Raster r(120, 110, 0xEE);
    const std::vector<int> zeros(200, 0);
    Render(*b, r, 5, 3, 100, 100, 0, 0, 100, 100, nullptr, false, true, 255, zeros.data(), zeros.data());
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) ASSERT_EQ(r.Rgb(x + 5, y + 3), Px(x, y)) << x << "," << y;
    EXPECT_EQ(r.Rgb(4, 3), 0xEEEEEEu);
    EXPECT_EQ(r.Rgb(105, 3), 0xEEEEEEu);
    EXPECT_EQ(r.Rgb(5, 2), 0xEEEEEEu);
    // With opacity below 255 the maps are built (here taken from the caller).
    Render(*b, r, 5, 3, 100, 100, 0, 0, 100, 100, nullptr, false, false, 254, zeros.data(), zeros.data());
    EXPECT_EQ(r.At(50, 50)[2], uint8_t(45 + ((0 - 45) * 254 >> 8))); // source column 0 blended over x = 45
}

TEST(PxRender, ZoomInAndOutByNearestNeighbour) {
    auto b = Source(8, 8);
    Raster in(16, 16, 0);
    Render(*b, in, 0, 0, 16, 16, 0, 0, 8, 8); // 200 %
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) ASSERT_EQ(in.Rgb(x, y), Px(x / 2, y / 2));
    Raster out(4, 4, 0);
    Render(*b, out, 0, 0, 4, 4, 0, 0, 8, 8); // 50 %
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) ASSERT_EQ(out.Rgb(x, y), Px(2 * x, 2 * y));
    Raster part(4, 4, 0);
    Render(*b, part, 0, 0, 4, 4, 3, 5, 2, 2); // a source rectangle at 200 %
    EXPECT_EQ(part.Rgb(0, 0), Px(3, 5));
    EXPECT_EQ(part.Rgb(3, 3), Px(4, 6));
}

// At 2:1 with reuseEqualRows every odd destination row is a copy of the one
// above. With opacity the difference shows: a reused row is not blended again.
TEST(PxRender, TwoToOneReusesRows) {
    auto b = std::make_unique<TPxBitmap>();
    b->Allocate(2, 2, Pixel24RGB);
    b->Fill(0xFFFFFF);
    for (bool reuse : {false, true}) {
        Raster r(4, 4, 0);
        std::memset(r.rows[1], 255, 12);
        std::memset(r.rows[3], 255, 12);
        Render(*b, r, 0, 0, 4, 4, 0, 0, 2, 2, nullptr, false, reuse, 128);
        EXPECT_EQ(r.At(1, 0)[0], 127); // 255 x 128 div 256 over black
        EXPECT_EQ(r.At(1, 1)[0], reuse ? 127 : 255);
        EXPECT_EQ(r.At(3, 3)[1], reuse ? 127 : 255);
    }
}

TEST(PxRender, OpacityAndAlpha) {
    auto b = std::make_unique<TPxBitmap>();
    b->Allocate(3, 1, Pixel24RGB);
    b->Fill(0xFFFFFF);
    Raster r(3, 1, 0);
    Render(*b, r, 0, 0, 3, 1, 0, 0, 3, 1, nullptr, false, false, 128);
    EXPECT_EQ(r.Rgb(0, 0), 0x7F7F7Fu);

    // A white-over-black blend by the alpha values 0, 128, 255 ...
    TPxBitmap* a = b->GetAlphaChannel();
    a->Scanline(0)[0] = 0;
    a->Scanline(0)[1] = 128;
    a->SetFull(false);
    Raster ra(3, 1, 0);
    Render(*b, ra, 0, 0, 3, 1, 0, 0, 3, 1, nullptr, true);
    EXPECT_EQ(ra.Rgb(0, 0), 0u);
    EXPECT_EQ(ra.Rgb(1, 0), 0x7F7F7Fu);
    EXPECT_EQ(ra.Rgb(2, 0), 0xFEFEFEu); // the blend divides by 256: 255 x 255 div 256
    // ... the smaller of alpha and opacity counts; black over white floors down.
    b->Fill(0);
    Raster rw(3, 1, 255);
    Render(*b, rw, 0, 0, 3, 1, 0, 0, 3, 1, nullptr, true, false, 64);
    EXPECT_EQ(rw.Rgb(0, 0), 0xFFFFFFu);
    EXPECT_EQ(rw.Rgb(1, 0), 0xBFBFBFu); // 255 + floor(-255 x 64 / 256) = 191
    // Alpha not asked for, or a channel marked full, is not applied.
    Raster rn(3, 1, 255);
    Render(*b, rn, 0, 0, 3, 1, 0, 0, 3, 1, nullptr, false);
    EXPECT_EQ(rn.Rgb(0, 0), 0u);
    a->SetFull(true);
    Raster rf(3, 1, 255);
    Render(*b, rf, 0, 0, 3, 1, 0, 0, 3, 1, nullptr, true);
    EXPECT_EQ(rf.Rgb(0, 0), 0u);
}

TEST(PxRender, OneBitSources) {
    auto b = std::make_unique<TPxBitmap>();
    b->Allocate(10, 1, Pixel1Bit);
    b->Fill(0);
    b->Scanline(0)[1] = 0x40; // pixel 9
    Raster r(10, 1, 0x55);
    Render(*b, r, 0, 0, 10, 1, 0, 0, 10, 1);
    EXPECT_EQ(r.Rgb(9, 0), 0xFFFFFFu);
    EXPECT_EQ(r.Rgb(8, 0), 0u);
    Raster o(10, 1, 100);
    Render(*b, o, 0, 0, 10, 1, 0, 0, 10, 1, nullptr, false, false, 128);
    EXPECT_EQ(o.At(9, 0)[0], 100 + (155 * 128 >> 8));
    EXPECT_EQ(o.At(8, 0)[0], 50);
    // Other formats draw nothing.
    b->Allocate(10, 1, Pixel8Gray);
    Raster g(10, 1, 0x55);
    Render(*b, g, 0, 0, 10, 1, 0, 0, 10, 1);
    EXPECT_EQ(g.Rgb(0, 0), 0x555555u);
}

// Only pixels inside the clip (inclusive) and inside the raster change, at
// 1:1, scaled and on reused rows.
TEST(PxRender, ClipIsRespected) {
    auto b = Source(20, 20);
    struct Case { int dx, dy; bool reuse; int opacity; };
    const Case cases[] = {{20, 20, false, 255}, {40, 40, true, 255}, {40, 40, false, 200}, {10, 10, false, 255}};
    const TPxClipRect clip{3, 4, 8, 9};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << " reuse " << c.reuse << " opacity " << c.opacity);
        Raster r(30, 30, 0xEE);
        Render(*b, r, 0, 0, c.dx, c.dy, 0, 0, 20, 20, &clip, false, c.reuse, c.opacity);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 30; ++x) {
                const bool inside = x >= 3 && x <= 8 && y >= 4 && y <= 9 && x < c.dx && y < c.dy;
                ASSERT_EQ(r.Rgb(x, y) != 0xEEEEEEu, inside) << x << "," << y;
            }
    }
}

// Rectangles reaching outside the raster or the bitmap are cut, not written
// or read out of bounds.
TEST(PxRender, OutOfRangeRectanglesAreCut) {
    auto b = Source(10, 10);
    Raster r(8, 8, 0xEE);
    Render(*b, r, -3, -2, 10, 10, 0, 0, 10, 10);
    EXPECT_EQ(r.Rgb(0, 0), Px(3, 2));
    EXPECT_EQ(r.Rgb(6, 7), Px(9, 9)); // the destination rectangle ends at column 6
    EXPECT_EQ(r.Rgb(7, 7), 0xEEEEEEu);
    Raster s(8, 8, 0xEE);
    Render(*b, s, 0, 0, 8, 8, 5, 5, 8, 8); // source past its right and bottom edge
    EXPECT_EQ(s.Rgb(4, 4), Px(9, 9));
    EXPECT_EQ(s.Rgb(5, 5), 0xEEEEEEu);
    Raster z(8, 8, 0xEE);
    Render(*b, z, 0, 0, 16, 16, 8, 8, 8, 8); // scaled: source columns clamp to the last one
    EXPECT_EQ(z.Rgb(7, 7), Px(9, 9));
    Render(*b, z, 0, 0, 0, 5, 0, 0, 10, 10); // empty destination
}

TEST(PxRenderBands, BandHeightsAndOrder) {
    struct Case { int width, height; uint64_t threshold; int band; };
    const Case cases[] = {
        {10, 100, 1u << 30, 100}, // everything in one band
        {10, 100, 32 * 7, 7},     // RowLen(10, 24) = 32
        {10, 100, 31, 1},         // below one row: still one row per band
        {10, 100, 0, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(RenderBandHeight(c.width, c.height, c.threshold), c.band);

    auto b = Source(5, 10);
    b->SetMemoryThreshold(RowLen(10, 24) * 4); // bands of 4 rows for a width of 10
    std::vector<std::pair<int, int>> bands;
    std::vector<uint32_t> firstPixels;
    RenderBitmapInBands(*b, 100, 50, 10, 10, rfNone, 0, [&](const TPxBitmap& band, int x, int y) {
        EXPECT_EQ(x, 100);
        EXPECT_EQ(band.GetPixelFormat(), Pixel24RGB);
        bands.emplace_back(y, band.GetHeight());
        auto& mb = const_cast<TPxBitmap&>(band);
        const TRGBTriple t = mb.Scanline<TRGBTriple>(0)[2];
        firstPixels.push_back(uint32_t(t.rgbtRed) << 16 | uint32_t(t.rgbtGreen) << 8 | t.rgbtBlue);
    });
    EXPECT_EQ(bands, (std::vector<std::pair<int, int>>{{50, 4}, {54, 4}, {58, 2}}));
    // The image is stretched to 10 x 10: band row 0 of each band, column 2.
    EXPECT_EQ(firstPixels, (std::vector<uint32_t>{Px(1, 0), Px(1, 4), Px(1, 8)}));
}

TEST(PxRenderBands, GammaAndFormats) {
    uint8_t t[256];
    BuildGammaTable(2.0, t);
    EXPECT_EQ(t[0], 0);
    EXPECT_EQ(t[128], 181); // round(sqrt(128 / 255) x 255)
    EXPECT_EQ(t[255], 255);

    auto g = std::make_unique<TPxBitmap>();
    g->Allocate(2, 1, Pixel8Gray);
    g->Scanline(0)[0] = 128;
    g->Scanline(0)[1] = 3;
    for (double gamma : {0.0, 1.0, 2.0}) {
        std::vector<uint8_t> seen;
        RenderBitmapInBands(*g, 0, 0, 2, 1, rfNone, gamma, [&](const TPxBitmap& band, int, int) {
            auto& mb = const_cast<TPxBitmap&>(band);
            ASSERT_EQ(band.GetPixelFormat(), Pixel24RGB);
            seen.assign(mb.Scanline(0), mb.Scanline(0) + 6);
        });
        const uint8_t v = gamma == 2.0 ? 181 : 128;
        EXPECT_EQ(seen, (std::vector<uint8_t>{v, v, v, seen[3], seen[3], seen[3]})) << gamma;
        EXPECT_EQ(seen[3], gamma == 2.0 ? t[3] : 3);
    }

    auto bw = std::make_unique<TPxBitmap>();
    bw->Allocate(8, 2, Pixel1Bit);
    bw->Fill(1);
    int calls = 0;
    RenderBitmapInBands(*bw, 0, 0, 16, 4, rfNone, 2.0, [&](const TPxBitmap& band, int, int) {
        ++calls;
        EXPECT_EQ(band.GetPixelFormat(), Pixel1Bit); // 1-bit bands take no gamma
        EXPECT_EQ(const_cast<TPxBitmap&>(band).Scanline(0)[0], 0xFF);
    });
    EXPECT_EQ(calls, 1);
}

// A 1-pixel black-and-white checkerboard drawn at 50 %: smoothed to mid-gray
// by a filter, black or white by nearest neighbour. The 1-bit board shrinks
// through area averages (overlapping 3 x 3 blocks: 4 or 5 of 9 set), the
// 24-bit one through the resampler.
TEST(PxRenderFiltered, CheckerboardAtHalfSizeIsGray) {
    for (TPxBitmapPixelFormat format : {Pixel1Bit, Pixel24RGB}) {
        TPxBitmap board;
        board.Allocate(16, 16, Pixel1Bit);
        for (int y = 0; y < 16; ++y) std::memset(board.Scanline(y), y % 2 ? 0x55 : 0xAA, 2);
        board.SetPixelFormat(format);
        for (TResampleFilter f : {rfNone, rfTriangle, rfFastLinear}) {
            Raster r(10, 10, 0x33);
            RenderToTBitmap(board, r.Target(), nullptr, nullptr, nullptr, 1, 1, 8, 8, 0, 0, 16, 16, false, true, 255, f);
            for (int y = 1; y < 7; ++y)
                for (int x = 1; x < 7; ++x) {
                    const int v = r.At(x, y)[1];
                    if (f == rfNone) EXPECT_TRUE(v == 0 || v == 255) << x << "," << y;
                    else EXPECT_NEAR(v, 127, 14) << int(format) << " filter " << int(f) << " at " << x << "," << y;
                }
            EXPECT_EQ(r.Rgb(0, 0), 0x333333u);
            EXPECT_EQ(r.Rgb(9, 9), 0x333333u);
        }
    }
}

// The filtered path draws the resampled picture through the clip and with the
// alpha channel resampled alongside.
TEST(PxRenderFiltered, ClipAndAlphaFollowTheResampledPicture) {
    TPxBitmap b;
    b.Allocate(8, 8, Pixel24RGB);
    b.Fill(clWhite);
    TPxBitmap* alpha = b.GetAlphaChannel();
    for (int y = 0; y < 8; ++y) std::memset(alpha->Scanline(y), y < 4 ? 0 : 255, 8);
    alpha->SetFull(false);
    Raster r(16, 16, 0);
    const TPxClipRect clip{0, 0, 15, 11};
    RenderToTBitmap(b, r.Target(), nullptr, nullptr, &clip, 0, 0, 16, 16, 0, 0, 8, 8, true, false, 255, rfTriangle);
    EXPECT_EQ(r.Rgb(5, 0), 0u);          // transparent at the top
    EXPECT_EQ(r.Rgb(5, 11), 0xFEFEFEu);  // opaque below (a blend by 255 gives 254)
    EXPECT_EQ(r.Rgb(5, 12), 0u);         // clipped
}

// Printing: a filtered band render equals a one-band render.
TEST(PxRenderFiltered, BandsEqualOneBand) {
    auto b = Source(23, 17);
    for (TResampleFilter f : {rfLanczos3, rfBilinear}) {
        std::vector<uint8_t> whole, banded;
        auto collect = [](std::vector<uint8_t>& out) {
            return [&out](const TPxBitmap& band, int, int) {
                auto& mb = const_cast<TPxBitmap&>(band);
                for (int y = 0; y < band.GetHeight(); ++y) {
                    const uint8_t* row = mb.Scanline(y); // one access: a mapped band keeps one row valid
                    out.insert(out.end(), row, row + 3 * 40);
                }
            };
        };
        b->SetMemoryThreshold(1u << 30);
        RenderBitmapInBands(*b, 0, 0, 40, 30, f, 0, collect(whole));
        b->SetMemoryThreshold(RowLen(40, 24) * 7);
        RenderBitmapInBands(*b, 0, 0, 40, 30, f, 0, collect(banded));
        ASSERT_EQ(whole.size(), size_t(40 * 30 * 3));
        EXPECT_EQ(whole, banded);
        // Smoothed, not stretched: neighbouring columns differ by less than a stretch would jump.
        TPxBitmap stretched;
        stretched.Allocate(40, 30, Pixel24RGB);
        StretchBitmap(*b, stretched);
        const uint8_t* row = stretched.Scanline(5);
        EXPECT_NE(std::vector<uint8_t>(row, row + 120),
                  std::vector<uint8_t>(whole.begin() + 5 * 120, whole.begin() + 6 * 120));
    }
    auto bw = std::make_unique<TPxBitmap>();
    bw->Allocate(8, 2, Pixel1Bit);
    bw->Fill(1);
    RenderBitmapInBands(*bw, 0, 0, 16, 4, rfTriangle, 0, [&](const TPxBitmap& band, int, int) {
        EXPECT_EQ(band.GetPixelFormat(), Pixel24RGB); // a filtered 1-bit image prints gray
        EXPECT_EQ(const_cast<TPxBitmap&>(band).Scanline(3)[47], 255);
    });
}

// Printing without a filter: each band is stretched from the source rows
// straight away, and the bands together are the whole stretch.
TEST(PxRenderBands, StretchedBandsEqualAWholeStretch) {
    for (TPxBitmapPixelFormat format : {Pixel24RGB, Pixel1Bit, Pixel8Palette}) {
        SCOPED_TRACE(int(format));
        TPxBitmap b;
        b.Allocate(7, 5, format);
        for (int y = 0; y < 5; ++y)
            for (int i = 0; i < b.GetRowLen(); ++i) b.Scanline(y)[i] = uint8_t(i * 37 + y * 101);
        if (format == Pixel8Palette)
            for (int i = 0; i < 256; ++i) b.GetPalette()[i] = CreateRGB(uint8_t(i), uint8_t(255 - i), 9);
        TPxBitmap whole;
        whole.Allocate(19, 13, format);
        if (format == Pixel8Palette) std::memcpy(whole.GetPalette(), b.GetPalette(), 256 * sizeof(TRGBTriple));
        StretchBitmap(b, whole);
        b.SetMemoryThreshold(RowLen(19, 24) * 3);
        int next = 2;
        RenderBitmapInBands(b, 1, 2, 19, 13, rfNone, 0, [&](const TPxBitmap& band, int x, int y) {
            EXPECT_EQ(x, 1);
            EXPECT_EQ(y, next);
            EXPECT_EQ(band.GetPixelFormat(), format == Pixel1Bit ? Pixel1Bit : Pixel24RGB);
            for (int r = 0; r < band.GetHeight(); ++r)
                for (int c = 0; c < 19; ++c) {
                    TRGBTriple got, want;
                    band.GetPixelRGB(c, r, got);
                    whole.GetPixelRGB(c, y - 2 + r, want);
                    ASSERT_EQ(got, want) << c << "," << y - 2 + r;
                }
            next += band.GetHeight();
        });
        EXPECT_EQ(next, 15);
    }
}

TEST(PxDibbitmap, AllocateLayoutAndCopy) {
    TPxDibbitmap dib;
    dib.Allocate(10, 0, 24);
    EXPECT_EQ(dib.GetWidth(), 0);
    dib.Allocate(4, 3, 24);
    ASSERT_EQ(dib.GetRowLen(), 12);
    dib.Allocate(10, 10, 8); // ignored
    EXPECT_EQ(dib.GetWidth(), 4);
    EXPECT_EQ(dib.GetBitCount(), 24);
    EXPECT_EQ(dib.GetPixelFormat(), Pixel24RGB);
    EXPECT_EQ(dib.GetScanline(0), dib.Bits() + 2 * 12); // row 0 is the last row of the memory
    EXPECT_EQ(dib.BitmapInfo().bmiHeader.biSizeImage, 36u);
    EXPECT_EQ(dib.BitmapInfo().bmiColors[1].rgbRed, 255);
    static_cast<uint8_t*>(dib.GetScanline(0))[0] = 9;
    static_cast<uint8_t*>(dib.GetScanline(2))[11] = 8;

    TPxDibbitmap copy;
    copy.Assign(&dib);
    EXPECT_EQ(static_cast<uint8_t*>(copy.GetScanline(0))[0], 9);

    TPxBitmap b;
    CopyFromDIB(b, &dib);
    ASSERT_EQ(b.GetPixelFormat(), Pixel24RGB);
    EXPECT_EQ(b.Scanline(0)[0], 9);
    EXPECT_EQ(b.Scanline(2)[11], 8);
    CopyFromDIB(b, nullptr);
    EXPECT_EQ(b.GetWidth(), 4);

    TPxDibbitmap mono;
    mono.Allocate(9, 2, Pixel1Bit);
    EXPECT_EQ(mono.GetRowLen(), 4);
    CopyFromDIB(b, &mono);
    EXPECT_EQ(b.GetPixelFormat(), Pixel1Bit);
    mono.FreeDIB();
    EXPECT_EQ(mono.GetBitCount(), 0);
}

} // namespace pxrender_test
