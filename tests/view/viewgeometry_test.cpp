/*
 * Checks the arithmetic that maps screen pixels to bitmap pixels and back, together with centring,
 * scroll limits and zoom selection, on a plain TViewGeometry with no window. Inputs are the image,
 * client and control sizes, the zoom and the scroll position; ComputeDrawArea derives the offsets
 * from them, and ComputeVisibleArea the visible source range and the lookup tables. Results aren't
 * refreshed when an input is assigned, so a test that changes ViewX calls ComputeVisibleArea again
 * before reading. Most expectations are worked examples in case tables; one test checks instead
 * that the two mappings agree over a range of zooms.
 */
#include "view/viewgeometry.h"

#include <gtest/gtest.h>

#include <vector>

namespace sx {
namespace {

// Builds a geometry ready for queries. A negative control size means client size plus 4. The sizes
// and the zoom must be set before the two Compute calls, which read them.
TViewGeometry Make(int iw, int ih, int cw, int ch, double zoom, int ctlW = -1, int ctlH = -1) {
    TViewGeometry g;
    g.ViewImageWidth = iw;
    g.ViewImageHeight = ih;
    g.ClientWidth = cw;
    g.ClientHeight = ch;
    g.ControlWidth = ctlW < 0 ? cw + 4 : ctlW;
    g.ControlHeight = ctlH < 0 ? ch + 4 : ctlH;
    g.SetZoomValue(zoom);
    g.ComputeDrawArea();
    g.ComputeVisibleArea();
    return g;
}

TEST(ViewGeometry, RoundingIsHalfToEvenAndTruncTowardZero) {
    EXPECT_EQ(RoundEven(2.5), 2);
    EXPECT_EQ(RoundEven(3.5), 4);
    EXPECT_EQ(RoundEven(-2.5), -2);
    EXPECT_EQ(TruncInt(-2.7), -2);
    // Converting 1e30 to int with a plain cast is undefined in C++, so TruncInt has to clamp to
    // the largest int.
    EXPECT_EQ(TruncInt(1e30), 2147483647);
}

TEST(ViewGeometry, MouseZoomSteps) {
    struct Case { double from, in, out; };
    // A value between two stops moves to the neighbouring stop: 34 goes in to 50 and out to 33.
    // Above 100 a step is 100 wide and keeps the odd part, so 150 goes in to 250, but stepping out
    // stops at 100. The lowest stop is 2, which is why zooming out from 1 gives 2.
    const Case cases[] = {
        {75, 100, 50}, {100, 200, 75}, {200, 300, 100}, {2, 5, 2}, {1, 2, 2},
        {33, 50, 25}, {34, 50, 33}, {150, 250, 100}, {350, 450, 250},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ZoomInStep(c.from), c.in) << c.from;
        EXPECT_EQ(ZoomOutStep(c.from), c.out) << c.from;
    }
}

TEST(ViewGeometry, CentredSmallImageAtZoom100) {
    // The spare space is halved: (200 - 50) / 2 = 75 and (100 - 50) / 2 = 25. The image therefore
    // covers client columns 75 to 124.
    const auto g = Make(50, 50, 200, 100, 100);
    EXPECT_EQ(g.ImageOffsetX, 75);
    EXPECT_EQ(g.ImageOffsetY, 25);
    EXPECT_EQ(g.DrawWidth, 50);
    EXPECT_EQ(g.DrawHeight, 50);
    EXPECT_EQ(g.ScreenToBitmapX(75), 0);
    EXPECT_EQ(g.ScreenToBitmapY(25), 0);
    EXPECT_EQ(g.ScreenToBitmapX(124), 49);
    EXPECT_EQ(g.BitmapToScreenX(0), 75);
    EXPECT_EQ(g.BitmapToScreenY(49), 74);
    // Left of the image the formula continues the mapping.
    EXPECT_EQ(g.ScreenToBitmapX(65), -10);
}

TEST(ViewGeometry, NoCentringKeepsOffsetsZero) {
    TViewGeometry g;
    g.ViewImageWidth = g.ViewImageHeight = 50;
    g.ClientWidth = 200;
    g.ClientHeight = 100;
    g.Center = false;
    g.ComputeDrawArea();
    EXPECT_EQ(g.ImageOffsetX, 0);
    EXPECT_EQ(g.ImageOffsetY, 0);
}

TEST(ViewGeometry, CoordinateTables) {
    struct Case {
        int image, client;
        double zoom;
        int viewX;
        int srcX, srcW, destW;
        std::vector<int> s2b, b2s;
    };
    // The tables carry one entry more than the range they cover, giving the end position: at zoom
    // 200 the last screen entry is 10, one past bitmap column 9. In the scrolled case the second
    // table is indexed from SourceX, so its entry 0 belongs to column 3. For the odd origins, 1,
    // 3, 5 and 7 halve to 0.5, 1.5, 2.5 and 3.5 and round to 0, 2, 2 and 4. An empty list means
    // the table isn't compared.
    const Case cases[] = {
        // zoom 200: each bitmap column covers two screen columns
        {10, 100, 200, 0, 0, 10, 20, {0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10},
         {0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20}},
        // zoom 50: skipped columns take the next shown column's screen position
        {10, 100, 50, 0, 0, 10, 5, {0, 2, 4, 6, 8, 10}, {0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5}},
        // zoom 100, scrolled: identity shifted by the source origin
        {20, 5, 100, 3, 3, 5, 5, {3, 4, 5, 6, 7, 8}, {0, 1, 2, 3, 4, 5}},
        // zoom 300, partly visible last column: the source grows by one
        {100, 100, 300, 0, 0, 34, 102, {}, {}},
        // zoom 200, odd origins fall on half a source column: halves go to even
        {20, 10, 200, 1, 0, 5, 10, {}, {}},
        {20, 10, 200, 3, 2, 5, 10, {}, {}},
        {20, 10, 200, 5, 2, 5, 10, {}, {}},
        {20, 10, 200, 7, 4, 5, 10, {}, {}},
    };
    for (const auto& c : cases) {
        auto g = Make(c.image, c.image, c.client, c.client, c.zoom);
        g.ViewX = c.viewX;
        // Make ran with ViewX at its default, so the source range and tables have to be rebuilt
        // for the new scroll position.
        g.ComputeVisibleArea();
        SCOPED_TRACE(testing::Message() << "zoom " << c.zoom << " viewX " << c.viewX);
        EXPECT_EQ(g.SourceX, c.srcX);
        EXPECT_EQ(g.SourceWidth, c.srcW);
        EXPECT_EQ(g.DestWidth, c.destW);
        if (!c.s2b.empty()) { EXPECT_EQ(g.ScreenToBitmapXTable, c.s2b); }
        if (!c.b2s.empty()) { EXPECT_EQ(g.BitmapToScreenXTable, c.b2s); }
        EXPECT_EQ(g.ScreenToBitmapXTable.size(), static_cast<size_t>(g.DestWidth) + 1);
    }
}

TEST(ViewGeometry, TablesAreInverseWithinTheVisibleArea) {
    for (double zoom : {7.0, 33.0, 50.0, 75.0, 100.0, 150.0, 400.0, 1250.0}) {
        auto g = Make(333, 211, 160, 120, zoom);
        // Scrolls a third of the way when the picture overflows, so the source origin isn't zero:
        // at zoom 100 that is (333 - 160) / 3 = 57.
        g.ViewX = g.ZoomedWidth > g.ClientWidth ? (g.ZoomedWidth - g.ClientWidth) / 3 : 0;
        g.ComputeVisibleArea();
        // The walk starts from screen pixels because not every bitmap column survives the round
        // trip. At zoom 50 column 1 is skipped: it maps to screen 1, which maps back to column 2.
        for (int s = 0; s < g.DestWidth; ++s) {
            const int b = g.ScreenToBitmapX(s + g.ImageOffsetX);
            ASSERT_GE(b, g.SourceX) << zoom;
            ASSERT_LT(b, g.SourceX + g.SourceWidth + 1) << zoom;
            // The first screen pixel that shows column b is at or before s.
            ASSERT_LE(g.BitmapToScreenX(b), s + g.ImageOffsetX) << zoom << " s " << s;
            ASSERT_EQ(g.ScreenToBitmapX(g.BitmapToScreenX(b)), b) << zoom << " s " << s;
        }
    }
}

TEST(ViewGeometry, EmptyPictureBuildsNoTables) {
    auto g = Make(0, 0, 100, 100, 100);
    EXPECT_TRUE(g.ScreenToBitmapXTable.empty());
    EXPECT_EQ(g.ScreenToBitmapX(30), -20);  // formula path, centred at 50
    // Starting from -1 shows that the call really writes the zeros.
    int mx = -1, my = -1;
    g.GetMaxViewXY(mx, my);
    EXPECT_EQ(mx, 0);
    EXPECT_EQ(my, 0);
}

TEST(ViewGeometry, ScrollLimits) {
    struct Case {
        int iw, ih, cw, ch, ctlW, ctlH;
        double zoom;
        int maxX, maxY;
    };
    // Whether an axis scrolls is decided against the control size, but the limit is measured
    // against the client. At zoom 200 that gives 1000.5 * 2 - 400 = 1601; at zoom 100 the half
    // pixel is dropped, leaving 1000 - 400 = 600. A picture of 300 in a control of 300 doesn't
    // scroll, although the client has just 280.
    const Case cases[] = {
        {1000, 800, 400, 300, 420, 320, 100, 600, 500},
        {1000, 800, 400, 300, 420, 320, 200, 1601, 1301},  // (w + 0.5) x zoom
        {1000, 800, 400, 300, 420, 320, 10, 0, 0},         // zoomed picture fits
        {300, 300, 280, 280, 300, 300, 100, 0, 0},        // fits the control, not the client
        {1000, 100, 400, 300, 420, 320, 100, 600, 0},
        {0, 100, 400, 300, 420, 320, 100, 0, 0},
    };
    for (const auto& c : cases) {
        auto g = Make(c.iw, c.ih, c.cw, c.ch, c.zoom, c.ctlW, c.ctlH);
        int mx = -1, my = -1;
        g.GetMaxViewXY(mx, my);
        EXPECT_EQ(mx, c.maxX) << c.iw << "x" << c.ih << " at " << c.zoom;
        EXPECT_EQ(my, c.maxY) << c.iw << "x" << c.ih << " at " << c.zoom;
    }
}

TEST(ViewGeometry, MaximumThatMapsToColumnZeroBecomesZero) {
    // At zoom 400 a one-pixel overhang still lies in bitmap column 0.
    auto g = Make(100, 100, 401, 300, 400, 380, 380);
    // Zoomed size is 100.5 * 4 = 402 on both axes. Horizontally 402 - 401 leaves 1, inside column
    // 0, so the limit collapses to 0. Vertically 402 - 300 = 102 reaches row 25 and stands. The
    // control size of 380 keeps the picture from counting as fitting.
    int mx, my;
    g.GetMaxViewXY(mx, my);
    EXPECT_EQ(mx, 0);
    EXPECT_EQ(my, 102);
}

TEST(ViewGeometry, AutoZoom) {
    struct Case {
        int iw, ih, aw, ah;
        bool stretch, shrink;
        double expect;
    };
    // The smaller of the two ratios wins, so the whole image fits: 100 x 400 in 100 x 100 gives
    // min(100, 25) = 25. A result the flags don't permit, or a zero size, falls back to 100.
    const Case cases[] = {
        {200, 100, 100, 100, false, true, 50},   // shrink, governed by width
        {200, 100, 100, 100, true, false, 100},  // shrinking not allowed
        {50, 25, 100, 100, true, false, 200},    // stretch
        {50, 25, 100, 100, false, true, 100},    // stretching not allowed
        {0, 25, 100, 100, true, true, 100},
        {50, 25, 0, 100, true, true, 100},
        {100, 400, 100, 100, true, true, 25},    // governed by height
    };
    for (const auto& c : cases) {
        TViewGeometry g;
        g.ViewImageWidth = c.iw;
        g.ViewImageHeight = c.ih;
        g.ControlWidth = g.ControlHeight = 100;
        EXPECT_DOUBLE_EQ(g.ComputeAutoZoom(c.iw, c.ih, c.aw, c.ah, c.stretch, c.shrink, 0, 0), c.expect)
            << c.iw << "x" << c.ih;
    }
}

TEST(ViewGeometry, OptimalZoomUsesControlSizeAndMargins) {
    TViewGeometry g;
    g.ViewImageWidth = 200;
    g.ViewImageHeight = 100;
    g.ControlWidth = 110;
    g.ControlHeight = 300;
    g.ClientWidth = g.ClientHeight = 10;  // not used
    // The margins come off both sides: 110 - 2 * 5 = 100, and 100 / 200 is 50 %. Had the client
    // width of 10 been used, the result could not exceed 5.
    EXPECT_DOUBLE_EQ(g.GetOptimalZoom(5, 5), 50);
}

} // namespace
} // namespace sx
