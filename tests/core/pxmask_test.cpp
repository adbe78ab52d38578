/*
 * Checks a selection mask of 1 or 8 bits per pixel: setting, filling, moving, copying bitmaps
 * through it and drawing it. Beside its pixels a mask keeps a bounding box, X1 to Y2 with both
 * corners included, and a full flag. The box is an outer limit rather than an exact fit, as
 * erasing does not shrink it and a plain line does not widen it. Drawing goes through a canvas
 * interface, tested first with a recording fake and then with a real raster in memory.
 */
#include "core/pxmask.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <string>
#include <vector>

#include "core/pxbitmap.h"

namespace sx {
namespace {

// The mask as text, one line per row: '#' set, '.' clear.
std::string Picture(const TPxMask& m) {
    std::string s;
    for (int y = 0; y < m.Height(); ++y) {
        for (int x = 0; x < m.Width(); ++x) s += m.GetPixel(x, y) ? '#' : '.';
        s += '\n';
    }
    return s;
}

// Counts by reading the pixels and not the box, so the two can be checked against each other.
int CountSet(const TPxMask& m) {
    int n = 0;
    for (int y = 0; y < m.Height(); ++y)
        for (int x = 0; x < m.Width(); ++x) n += m.GetPixel(x, y) != 0;
    return n;
}

void ExpectBox(const TPxMask& m, int x1, int y1, int x2, int y2) {
    EXPECT_EQ(m.X1, x1);
    EXPECT_EQ(m.Y1, y1);
    EXPECT_EQ(m.X2, x2);
    EXPECT_EQ(m.Y2, y2);
}

TEST(PxMask, NewAndAllocatedMasksAreEmpty) {
    TPxMask m;
    EXPECT_TRUE(m.IsEmpty());
    // Reading a mask that was never allocated gives 0.
    EXPECT_EQ(m.GetPixel(0, 0), 0);
    m.Allocate(10, 7, 1);
    EXPECT_TRUE(m.IsEmpty());
    // Ten pixels need two bytes, but the row takes four.
    EXPECT_EQ(m.RowLen(), 4);
    EXPECT_EQ(CountSet(m), 0);
    EXPECT_FALSE(m.Full());
}

TEST(PxMask, SetPixelWidensBoxOnlyForNonZero) {
    TPxMask m;
    m.Allocate(10, 10, 1);
    m.SetPixel(3, 4, 1);
    ExpectBox(m, 3, 4, 3, 4);
    EXPECT_EQ(m.GetPixel(3, 4), 1);
    m.SetPixel(3, 4, 0);
    // The only set pixel is gone and the box stays, so a box does not prove that something is
    // selected.
    ExpectBox(m, 3, 4, 3, 4);
    EXPECT_EQ(m.GetPixel(3, 4), 0);
    m.SetPixel(-1, 4, 1);
    m.SetPixel(10, 4, 1);
    m.SetPixel(4, 10, 1);
    ExpectBox(m, 3, 4, 3, 4);
    // Outside the mask, writes are dropped and reads give 0.
    EXPECT_EQ(m.GetPixel(-1, 4), 0);
    // Only the sides that have to move do so: X2 goes to 9 and Y1 to 0.
    m.SetPixel(9, 0, 1);
    ExpectBox(m, 3, 0, 9, 4);

    TPxMask a;
    a.Allocate(5, 5, 8);
    a.SetPixel(2, 2, 77);
    EXPECT_EQ(a.GetPixel(2, 2), 77);
    EXPECT_TRUE(a.IsPointInside(2, 2));
    EXPECT_FALSE(a.IsPointInside(1, 2));
}

TEST(PxMask, FullFlag) {
    TPxMask one;
    one.Allocate(4, 4, 1);
    one.Fill(0);
    EXPECT_TRUE(one.Full()); // a 1-bit mask counts as full whatever the value
    // Clear empties the box but leaves the full flag of a 1-bit mask, so full and empty can both
    // be true.
    one.Clear();
    EXPECT_TRUE(one.Full());
    EXPECT_TRUE(one.IsEmpty());

    TPxMask a;
    a.Allocate(4, 4, 8);
    a.Fill(0);
    EXPECT_FALSE(a.Full());
    a.Fill(255);
    EXPECT_TRUE(a.Full());
    // For 8 bits full means 255 throughout; one weaker pixel ends it.
    a.SetPixel(0, 0, 128);
    EXPECT_FALSE(a.Full());
    a.Fill(255);
    // A line of 255 on a full mask changes nothing, so the flag survives; the line of 7 below
    // drops it.
    a.DrawHorizLine(255, 0, 3, 1);
    EXPECT_TRUE(a.Full());
    a.DrawHorizLine(7, 0, 3, 1);
    EXPECT_FALSE(a.Full());
}

TEST(PxMask, DrawHorizLineClipsAndClearsWithZero) {
    TPxMask m;
    m.Allocate(20, 3, 1);
    // Both ends are included and the result counts the pixels left after clipping: -5 to 30
    // becomes 0 to 19, which is 20.
    EXPECT_EQ(m.DrawHorizLine(1, -5, 30, 1), 20);
    EXPECT_EQ(m.DrawHorizLine(1, 0, 5, -1), 0); // rows outside are ignored
    EXPECT_EQ(m.DrawHorizLine(1, 0, 5, 3), 0);
    EXPECT_EQ(m.DrawHorizLine(1, 25, 30, 0), 0);
    // Erased pixels count as well: 3 to 17 is 15.
    EXPECT_EQ(m.DrawHorizLine(0, 3, 17, 1), 15);
    EXPECT_EQ(Picture(m), "....................\n###...............##\n....................\n");
    EXPECT_TRUE(m.IsEmpty()); // the box is left to the caller

    TPxMask a;
    a.Allocate(6, 1, 8);
    EXPECT_EQ(a.DrawHorizLine(9, 2, 4, 0), 3);
    EXPECT_EQ(a.GetPixel(1, 0), 0);
    EXPECT_EQ(a.GetPixel(2, 0), 9);
    EXPECT_EQ(a.GetPixel(4, 0), 9);
    EXPECT_EQ(a.GetPixel(5, 0), 0);
}

TEST(PxMask, PolygonFill) {
    struct Case {
        const char* name;
        std::vector<TPxPoint> points;
        int count;
        int x1, y1, x2, y2;
    };
    // A point with this x ends one polygon and starts the next.
    const TPxPoint sep{PxPolygonSeparator, 0};
    // Points are pixel corners, so the right and bottom edges are left out: 0 to 4 covers pixels 0
    // to 3, 4 x 4 = 16. INT_MAX, INT_MAX, 0, 0 is the box of an empty mask. The last triangle of
    // "empty part between" covers two pixels in row 5 and one in row 6.
    const std::vector<Case> cases = {
        {"square", {{0, 0}, {4, 0}, {4, 4}, {0, 4}}, 16, 0, 0, 3, 3},
        {"two squares", {{0, 0}, {4, 0}, {4, 4}, {0, 4}, sep, {6, 6}, {8, 6}, {8, 8}, {6, 8}}, 20, 0, 0, 7, 7},
        {"collinear", {{1, 1}, {3, 3}, {5, 5}}, 0, INT_MAX, INT_MAX, 0, 0},
        {"empty part between", {{0, 0}, {2, 0}, {2, 2}, {0, 2}, sep, sep, {5, 5}, {7, 5}, {7, 7}}, 4 + 3, 0, 0, 6, 6},
        {"clipped to the mask", {{-3, -3}, {3, -3}, {3, 3}, {-3, 3}}, 9, 0, 0, 2, 2},
    };
    for (const Case& c : cases) {
        // A new mask for each case, because filling adds to the pixels and box already there.
        TPxMask m;
        m.Allocate(10, 10, 1);
        m.FillPolygons(1, c.points.data(), static_cast<int>(c.points.size()));
        EXPECT_EQ(CountSet(m), c.count) << c.name << "\n" << Picture(m);
        EXPECT_EQ(m.X1, c.x1) << c.name;
        EXPECT_EQ(m.Y1, c.y1) << c.name;
        EXPECT_EQ(m.X2, c.x2) << c.name;
        EXPECT_EQ(m.Y2, c.y2) << c.name;
    }
}

TEST(PxMask, PolygonFillShapes) {
    TPxMask m;
    m.Allocate(8, 5, 1);
    // The slanted edge moves 8 columns over 4 rows, so each row is 2 pixels shorter: 8, 6, 4, 2.
    const TPxPoint tri[] = {{0, 0}, {8, 0}, {0, 4}};
    m.FillPolygon(1, tri, 3);
    EXPECT_EQ(Picture(m), "########\n######..\n####....\n##......\n........\n");

    // A collinear polygon after a real one keeps the box of the first.
    const TPxPoint line[] = {{0, 0}, {2, 2}, {6, 6}};
    m.FillPolygon(1, line, 3);
    ExpectBox(m, 0, 0, 7, 3);

    // Filling with 0 erases and leaves the box alone.
    const TPxPoint sq[] = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
    m.FillPolygon(0, sq, 4);
    EXPECT_EQ(Picture(m), "..######\n..####..\n####....\n##......\n........\n");
    ExpectBox(m, 0, 0, 7, 3);
}

TEST(PxMask, OffsetOneBit) {
    TPxMask m;
    m.Allocate(10, 4, 1);
    const TPxPoint sq[] = {{6, 0}, {9, 0}, {9, 3}, {6, 3}};
    m.FillPolygon(1, sq, 4);
    ExpectBox(m, 6, 0, 8, 2);

    TPxMask k;
    // Each move starts from a copy, since Offset changes the mask itself.
    k.Assign(&m);
    int dx = 5, dy = 0;
    // Without cutting, the move stops where the box meets the border: X2 is 8 and the last column
    // 9, so 5 becomes 1. The caller gets the real distance back in dx.
    k.Offset(dx, dy, false);
    EXPECT_EQ(dx, 1);
    EXPECT_EQ(Picture(k), ".......###\n.......###\n.......###\n..........\n");
    ExpectBox(k, 7, 0, 9, 2);

    TPxMask c;
    c.Assign(&m);
    dx = 5;
    dy = 0;
    // With cutting, the distance is kept: columns 6 to 8 would land on 11 to 13 and are lost. The
    // box is held to the last column although no pixel is left.
    c.Offset(dx, dy, true);
    EXPECT_EQ(dx, 5);
    EXPECT_EQ(CountSet(c), 0);
    ExpectBox(c, 9, 0, 9, 2);

    // A cut in y clears the dropped rows as well.
    TPxMask v;
    v.Assign(&m);
    dx = 0;
    dy = 2;
    // Rows 0 to 2 move to 2 to 4, and row 4 does not exist, so two rows remain.
    v.Offset(dx, dy, true);
    EXPECT_EQ(Picture(v), "..........\n..........\n......###.\n......###.\n");
    ExpectBox(v, 6, 2, 8, 3);
}

TEST(PxMask, OffsetEightBitKeepsValues) {
    TPxMask m;
    m.Allocate(5, 5, 8);
    m.SetPixel(1, 1, 10);
    m.SetPixel(2, 1, 20);
    int dx = -3, dy = 2;
    // The box starts at column 1, so going left stops after 1, while the 2 rows down fit.
    m.Offset(dx, dy, false);
    EXPECT_EQ(dx, -1);
    EXPECT_EQ(dy, 2);
    EXPECT_EQ(m.GetPixel(0, 3), 10);
    EXPECT_EQ(m.GetPixel(1, 3), 20);
    // The old place is cleared: the pixels are moved, not copied.
    EXPECT_EQ(m.GetPixel(1, 1), 0);
    ExpectBox(m, 0, 3, 1, 3);
}

class MaskedCopy : public ::testing::Test {
protected:
    // Each byte gets the same value, so At can judge a pixel by its first byte alone.
    static void Make(TPxBitmap& b, int w, int h, uint8_t v) {
        b.Allocate(w, h, Pixel24RGB);
        for (int y = 0; y < h; ++y) {
            auto* r = b.Scanline<uint8_t>(y);
            for (int i = 0; i < w * 3; ++i) r[i] = v;
        }
    }
    static uint8_t At(TPxBitmap& b, int x, int y) { return b.Scanline<uint8_t>(y)[x * 3]; }
};

TEST_F(MaskedCopy, OneBitMaskCopiesOnlyMaskedPixels) {
    TPxBitmap dest, src;
    Make(dest, 6, 6, 10);
    Make(src, 3, 2, 99); // the box's size: addressed from the box origin
    TPxMask m;
    m.Allocate(6, 6, 1);
    m.SetPixel(2, 3, 1);
    m.SetPixel(4, 4, 1);
    ExpectBox(m, 2, 3, 4, 4);
    // The last argument is true here, where the source is only as large as the box, and false
    // where the source matches the destination. Pixel (2, 3) thus reads source (0, 0), and (4, 4)
    // reads (2, 1).
    m.CopyPxBitmapMasked(dest, src, false, true);
    int changed = 0;
    // The whole destination is scanned, so a write beside the mask is counted too.
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) changed += At(dest, x, y) != 10;
    EXPECT_EQ(changed, 2);
    EXPECT_EQ(At(dest, 2, 3), 99);
    EXPECT_EQ(At(dest, 4, 4), 99);

    TPxBitmap gray;
    gray.Allocate(6, 6, Pixel8Gray);
    m.CopyPxBitmapMasked(gray, src, false, true); // formats that differ: nothing, and no fault
}

TEST_F(MaskedCopy, ByteAndWordPixelsAreCopiedNotBlended) {
    for (TPxBitmapPixelFormat format : {Pixel8Gray, Pixel8Palette, Pixel16Gray}) {
        for (int bits : {1, 8}) {
            SCOPED_TRACE(testing::Message() << "format " << int(format) << ", mask of " << bits << " bits");
            TPxBitmap dest, src;
            dest.Allocate(5, 2, format);
            src.Allocate(5, 2, format);
            // Both bytes are equal, so the check holds for one or two bytes per pixel, in either
            // byte order.
            dest.Fill(0x0A0A);
            src.Fill(0x6363);
            TPxMask m;
            m.Allocate(5, 2, bits);
            // 100 and 1 would be partial weights for 24-bit pixels; in these formats a non-zero
            // mask value copies the pixel whole.
            m.SetPixel(1, 1, 100);
            m.SetPixel(4, 0, 1);
            m.CopyPxBitmapMasked(dest, src, false, false);
            const int bpp = format == Pixel16Gray ? 2 : 1;
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 5; ++x) {
                    const bool set = (x == 1 && y == 1) || (x == 4 && y == 0);
                    for (int b = 0; b < bpp; ++b)
                        EXPECT_EQ(dest.Scanline<uint8_t>(y)[x * bpp + b], set ? 0x63 : 0x0A) << x << "," << y;
                }
        }
    }
}

TEST_F(MaskedCopy, EightBitMaskBlends) {
    struct Case { int alpha; uint8_t s, d, want; };
    // The results fit d + (s - d) * alpha / 256, rounded down. 255 over 0 at alpha 255 gives 254,
    // not 255, and 0 over 200 at alpha 1 gives 200 - 0.78, so 199.
    const Case cases[] = {{128, 200, 100, 150}, {255, 255, 0, 254}, {0, 255, 0, 0}, {128, 100, 200, 150}, {1, 0, 200, 199}};
    for (const Case& c : cases) {
        TPxBitmap dest, src;
        Make(dest, 2, 1, c.d);
        Make(src, 2, 1, c.s);
        TPxMask m;
        m.Allocate(2, 1, 8);
        m.SetPixel(1, 0, c.alpha);
        // SetPixel does not widen the box for 0, so this pixel gives the mask a box even when
        // alpha is 0.
        m.SetPixel(0, 0, 255);
        m.CopyPxBitmapMasked(dest, src, false, false);
        EXPECT_EQ(At(dest, 1, 0), c.want) << "alpha " << c.alpha;
    }
}

TEST_F(MaskedCopy, OneBitBitmaps) {
    TPxBitmap dest, src;
    dest.Allocate(8, 1, Pixel1Bit);
    src.Allocate(8, 1, Pixel1Bit);
    dest.Fill(0);
    src.Fill(1);
    TPxMask m;
    m.Allocate(8, 1, 8);
    m.SetPixel(2, 0, 1);
    m.SetPixel(5, 0, 200);
    m.CopyPxBitmapMasked(dest, src, false, false);
    // Bits 2 and 5 from the left are 0x20 and 0x04. The mask values 1 and 200 act alike, as one
    // bit cannot be blended.
    EXPECT_EQ(dest.Scanline<uint8_t>(0)[0], 0x24);
}

// Records what the mask draws.
class FakeCanvas : public TPxMaskCanvas {
public:
    // Keyed by position, so a pixel drawn twice counts once.
    std::map<std::pair<int, int>, uint32_t> pixels;
    int xorCalls = 0;
    int lastYSrc = 0;
    void SetPixelRGB(int x, int y, uint32_t rgb) override { pixels[{x, y}] = rgb; }
    void StretchXorBits(const uint8_t*, int, int, int, int, int, int, int, int, int ySrc, int, int) override {
        ++xorCalls;
        lastYSrc = ySrc;
    }
};

TEST(PxMaskDrawing, OutlineTracesTheBorderInDashes) {
    TPxMask m;
    m.Allocate(20, 20, 1);
    const TPxPoint sq[] = {{2, 2}, {12, 2}, {12, 8}, {2, 8}};
    m.FillPolygon(1, sq, 4);
    FakeCanvas c;
    m.DrawOutline(c, 0, 0, 20, 20, 0, 0, 20, 20, 0, clRed, clBlue);
    // The border of a 10 x 6 rectangle has 2 x 10 + 2 x 4 pixels; the inside none.
    EXPECT_EQ(c.pixels.size(), 28u);
    EXPECT_EQ(c.pixels.count({5, 5}), 0u);
    EXPECT_EQ(c.pixels.at({2, 2}), 0xFF0000u); // 2 + 2 has bit 2 set: colour2
    EXPECT_EQ(c.pixels.at({2, 7}), 0x0000FFu); // 2 + 7 = 9 has it clear: colour1

    // At twice the size the outline follows the stretched mask.
    FakeCanvas z;
    m.DrawOutline(z, 0, 0, 40, 40, 0, 0, 20, 20, 1, clRed, clBlue);
    // The stretched rectangle is 20 x 12: two rows of 20 and two sides of 10 between them.
    EXPECT_EQ(z.pixels.size(), 2u * 20 + 2u * 10);
    EXPECT_EQ(z.pixels.count({4, 4}), 1u);

    TPxMask empty;
    // An allocated mask with nothing set must not reach the canvas at all.
    empty.Allocate(20, 20, 1);
    FakeCanvas e;
    empty.DrawOutline(e, 0, 0, 20, 20, 0, 0, 20, 20, 0, clRed, clBlue);
    empty.DrawXor(e, 0, 0, 20, 20, 0, 0, 20, 20);
    EXPECT_TRUE(e.pixels.empty());
    EXPECT_EQ(e.xorCalls, 0);

    m.DrawXor(e, 0, 0, 20, 20, 0, 3, 20, 10);
    EXPECT_EQ(e.xorCalls, 1);
    // The part starts at row 3 and is 10 high, which leaves 7 rows below it, and bottom-up rows
    // are counted from there.
    EXPECT_EQ(e.lastYSrc, 20 - 10 - 3); // bottom-up rows
}

TEST(PxMaskDrawing, VeilWhitensEveryOtherUnselectedPixel) {
    TPxMask m;
    m.Allocate(8, 8, 1);
    const TPxPoint sq[] = {{0, 0}, {4, 0}, {4, 8}, {0, 8}};
    // Columns 0 to 3 are selected, so the veil may touch only 4 to 7.
    m.FillPolygon(1, sq, 4);
    TPxBitmap b;
    b.Allocate(8, 8, Pixel24RGB);
    b.Fill(clBlack);
    m.VeilOuterToBitmap(b, 0, 0, 8, 8, 0, 0, 8, 8);
    int white = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            if (b.Scanline<uint8_t>(y)[x * 3] == 255) {
                ++white;
                EXPECT_GE(x, 4);
                EXPECT_EQ(x % 2, 0);
                EXPECT_EQ(y % 2, 0);
            }
    // A pixel turns white only where x and y are both even: columns 4 and 6 in rows 0, 2, 4 and 6
    // make 8.
    EXPECT_EQ(white, 8);
}

} // namespace
} // namespace sx

namespace sx {
namespace {

// A 24-bit raster of w x h pixels, every byte value.
struct Raster {
    // The row pointers point into bytes, so bytes must not be resized afterwards, and a copied
    // Raster would still point at the rows of the first.
    Raster(int w, int h, uint8_t value) : width(w), height(h), bytes(static_cast<size_t>(w) * h * 3, value) {
        for (int y = 0; y < h; ++y) rows.push_back(bytes.data() + static_cast<size_t>(y) * w * 3);
    }
    // The target borrows the row pointers, so the raster has to outlive a canvas made from it.
    TPxRenderTarget Target() { return TPxRenderTarget{width, height, rows.data()}; }
    uint8_t At(int x, int y, int c = 0) const { return rows[y][x * 3 + c]; }
    int width, height;
    std::vector<uint8_t> bytes;
    std::vector<uint8_t*> rows;
};

TEST(PxMaskDrawing, XorOnARasterInvertsTheSelection) {
    TPxMask m;
    m.Allocate(6, 4, 1);
    m.SetPixel(1, 0, 1);
    m.SetPixel(4, 3, 1);
    struct Case { int scale, xSrc, ySrc, srcW, srcH; std::vector<std::pair<int, int>> inverted; };
    // At scale 2 mask pixel (1, 0) covers columns 2 to 3 and rows 0 to 1. In the last case the
    // source starts at (3, 3), so (4, 3) lands on (1, 0).
    const Case cases[] = {
        {1, 0, 0, 6, 4, {{1, 0}, {4, 3}}},
        {2, 0, 0, 6, 4, {{2, 0}, {3, 0}, {2, 1}, {3, 1}, {8, 6}, {9, 6}, {8, 7}, {9, 7}}},
        {1, 1, 0, 4, 1, {{0, 0}}}, // only the top row, from column 1
        {1, 3, 3, 3, 1, {{1, 0}}}, // only the bottom row, from column 3
    };
    for (const Case& c : cases) {
        Raster r(12, 8, 0x20);
        TPxRasterMaskCanvas canvas(r.Target());
        m.DrawXor(canvas, 0, 0, c.srcW * c.scale, c.srcH * c.scale, c.xSrc, c.ySrc, c.srcW, c.srcH);
        int count = 0;
        // Counting each changed pixel also catches inversions outside the expected list.
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 12; ++x) count += r.At(x, y) != 0x20;
        EXPECT_EQ(count, static_cast<int>(c.inverted.size())) << "scale " << c.scale << " x " << c.xSrc;
        // Inverting flips all eight bits: 0x20 becomes 0xDF.
        for (auto [x, y] : c.inverted) EXPECT_EQ(r.At(x, y, 2), 0xDF) << x << "," << y;
    }
}

TEST(PxMaskDrawing, OutlineOnARasterClipsToIt) {
    TPxMask m;
    m.Allocate(10, 10, 1);
    const TPxPoint sq[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    m.FillPolygon(1, sq, 4);
    Raster r(5, 5, 0);
    TPxRasterMaskCanvas canvas(r.Target());
    // The square covers -2 to 7, so its border lies outside the 5 x 5 raster on all four sides and
    // only its interior falls on it.
    m.DrawOutline(canvas, -2, -2, 10, 10, 0, 0, 10, 10, 0, clWhite, clWhite); // partly off the raster
    EXPECT_EQ(r.At(0, 0), 0);     // inside the selection
    EXPECT_EQ(r.At(4, 4), 0);
    Raster whole(12, 12, 0);
    TPxRasterMaskCanvas c2(whole.Target());
    // Shifted by 1, the square has its corner at (1, 1), while (5, 5) is inside and stays black.
    m.DrawOutline(c2, 1, 1, 10, 10, 0, 0, 10, 10, 0, clLime, clLime);
    EXPECT_EQ(whole.At(1, 1, 1), 0xFF); // green byte of the corner
    EXPECT_EQ(whole.At(1, 1, 2), 0x00);
    EXPECT_EQ(whole.At(5, 5, 1), 0x00);
}

} // namespace
} // namespace sx
