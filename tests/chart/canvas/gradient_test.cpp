// Gradients: the band fill against a literal band loop, pixel for pixel;
// the calls of the band, sweep and radial forms on a trace; middle colours
// and monochrome.
#include "chart/canvas/gradient.h"
#include "chart/canvas/qpdevice.h"
#include "chart/canvas/tracedevice.h"
#include "chart/chartenv.h"

#include <QImage>
#include <gtest/gtest.h>

#include <cmath>

namespace sx::gradient_test {
namespace {

TColor At(const QImage& image, int x, int y) {
    const QRgb p = image.pixel(x, y);
    return TColor(qRed(p) | qGreen(p) << 8 | qBlue(p) << 16);
}

int Channel(TColor c, int i) { return (c >> (8 * i)) & 0xFF; }

// The band loop as written: b = min(extent, 256) bands, band i from the
// far edge covering extent x i / b to extent x (i + 1) / b, its colour
// start + i x difference / (b - 1), or by the balance curve.
QImage BandOracle(int w, int h, TColor start, TColor end, TGradientDirection dir, int balance) {
    QImage out(w, h, QImage::Format_RGB32);
    out.fill(Qt::white);
    if (dir == gdBottomTop || dir == gdRightLeft) std::swap(start, end);
    const bool vertical = dir == gdTopBottom || dir == gdBottomTop;
    const int extent = vertical ? h : w;
    const int b = std::min(extent, 256);
    if (b < 2) return out;
    for (int i = 0; i < b; ++i) {
        int rgb[3];
        for (int c = 0; c < 3; ++c) {
            const int s = Channel(start, c), d = Channel(end, c) - s;
            rgb[c] = balance == 50 ? s + i * d / (b - 1)
                                   : s + int(std::nearbyint(d * std::pow((i + 1.0) / b, 0.5 + 0.015 * balance)));
        }
        const int from = extent - (i + 1) * extent / b, to = extent - i * extent / b;
        for (int p = from; p < to; ++p)
            for (int q = 0; q < (vertical ? w : h); ++q)
                out.setPixel(vertical ? q : p, vertical ? p : q, qRgb(rgb[0], rgb[1], rgb[2]));
    }
    return out;
}

struct Drawn {
    Drawn(int w, int h) : device(w, h) {
        test::EnsureChartLibrary();
        canvas.AttachDevice(&device);
    }
    TQtDevice device;
    TPlotCanvas3D canvas;
    const QImage& Image() const { return *device.Image(); }
};

TEST(Gradient, BandFillMatchesTheBandLoopPixelForPixel) {
    struct Case {
        TGradientDirection dir;
        int w, h, balance;
    };
    const Case cases[] = {{gdTopBottom, 7, 40, 50},  {gdTopBottom, 5, 300, 50}, {gdBottomTop, 9, 33, 50},
                          {gdLeftRight, 257, 3, 50}, {gdRightLeft, 61, 4, 50},  {gdTopBottom, 4, 70, 20},
                          {gdLeftRight, 90, 2, 85},  {gdTopBottom, 6, 2, 50},   {gdTopBottom, 6, 1, 50},
                          {gdLeftRight, 1, 6, 50}};
    const TColor start = 0x3060F0, end = 0xE01008;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.dir) << " " << c.w << "x" << c.h << " balance " << c.balance);
        Drawn d(c.w + 4, c.h + 4);
        d.canvas.GradientFill({2, 2, 2 + c.w, 2 + c.h}, start, end, c.dir, c.balance);
        const QImage want = BandOracle(c.w, c.h, start, end, c.dir, c.balance);
        for (int y = 0; y < c.h + 4; ++y)
            for (int x = 0; x < c.w + 4; ++x) {
                const bool inside = x >= 2 && y >= 2 && x < 2 + c.w && y < 2 + c.h;
                const QRgb expected = inside ? want.pixel(x - 2, y - 2) : qRgb(255, 255, 255);
                ASSERT_EQ(d.Image().pixel(x, y), expected) << x << "," << y;
            }
    }
}

TEST(Gradient, TopBottomPutsTheEndColourInTheTopRowAndBandsAreAtMost256) {
    Drawn d(20, 30);
    TPlotGradient g;
    g.Draw(d.canvas, {0, 0, 20, 30});
    // White to yellow by default: yellow on top, white at the bottom.
    EXPECT_EQ(At(d.Image(), 10, 0), clYellow);
    EXPECT_EQ(At(d.Image(), 10, 29), clWhite);

    struct Case {
        TRect r;
        TGradientDirection dir;
        size_t bands;
    };
    const Case cases[] = {{{0, 0, 10, 12}, gdTopBottom, 12}, {{0, 0, 10, 256}, gdBottomTop, 256},
                          {{0, 0, 10, 900}, gdTopBottom, 256}, {{0, 30, 10, 0}, gdTopBottom, 30},
                          {{0, 0, 300, 10}, gdRightLeft, 256}, {{0, 0, 10, 1}, gdTopBottom, 0},
                          {{0, 0, 1, 10}, gdLeftRight, 0}};
    for (const Case& c : cases) {
        TTraceDevice trace;
        TPlotCanvas3D canvas;
        canvas.AttachDevice(&trace);
        // Black to blue changes colour at every band.
        canvas.GradientFill(c.r, clBlack, 0xFF0000, c.dir, 50);
        EXPECT_EQ(trace.Calls("PatBlt").size(), c.bands) << c.r.Bottom;
    }
    // Bands of one colour keep the brush; the old brush comes back.
    TTraceDevice trace;
    TPlotCanvas3D canvas;
    canvas.AttachDevice(&trace);
    canvas.GradientFill({0, 0, 4, 5}, clRed, clRed, gdTopBottom, 50);
    EXPECT_EQ(trace.Log(), (std::vector<std::string>{"SelectBrush(solid,$0000FF)", "PatBlt(0,4,4,5)",
                                                     "PatBlt(0,3,4,4)", "PatBlt(0,2,4,3)", "PatBlt(0,1,4,2)",
                                                     "PatBlt(0,0,4,1)", "SelectBrush(solid,$FFFFFF)"}));
}

TEST(Gradient, BalanceCurve) {
    struct Case {
        int n, balance, i;
        double fraction;
    };
    const Case cases[] = {{9, 50, 4, std::pow(0.5, 1.25)}, {9, 0, 4, std::sqrt(0.5)}, {3, 100, 3, 1.0},
                          {255, 20, 0, std::pow(1 / 256.0, 0.8)}, {1, -100, 0, std::pow(0.5, -1.0)}};
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(BalancedFraction(c.n, c.balance, c.i), c.fraction) << c.balance;

    // Balance 20 from black to 255 red over 4 rows: Round(255 x ((i+1)/4)^0.8).
    Drawn d(1, 4);
    d.canvas.GradientFill({0, 0, 1, 4}, clBlack, clRed, gdTopBottom, 20);
    const int rows[] = {255, 203, 146, 84}; // top (band 3) to bottom (band 0)
    for (int y = 0; y < 4; ++y) EXPECT_EQ(At(d.Image(), 0, y), rows[y]) << y;
}

TEST(Gradient, RadialDrawsItsEllipsesFromTheOutsideIn) {
    for (int w : {10, 11}) {
        TTraceDevice trace;
        TPlotCanvas3D canvas;
        canvas.AttachDevice(&trace);
        TPlotGradient g;
        g.SetDirection(gdRadial);
        g.SetStartColor(clBlack);
        g.SetEndColor(0x0000C8);
        g.Draw(canvas, {0, 0, w, 10});
        const auto ellipses = trace.Calls("Ellipse");
        ASSERT_EQ(ellipses.size(), 11u) << w;
        // Centre ((0 + w) / 2 + 1, 6); k = 1 / max(w, h).
        if (w == 10) {
            EXPECT_EQ(ellipses.front(), "Ellipse(1,1,11,11)");
            EXPECT_EQ(ellipses.back(), "Ellipse(6,6,6,6)");
        }
        EXPECT_EQ(trace.Calls("PatBlt"), (std::vector<std::string>{"PatBlt(0,0," + std::to_string(w) + ",10)"}));
        const auto& log = trace.Log();
        EXPECT_EQ(log.front(), "IntersectClip(rect(0,0," + std::to_string(w) + ",10))");
        EXPECT_EQ(log.back(), "SelectClipRegion(none)");
        // The end colour fills; the centre gets the start colour.
        EXPECT_NE(std::find(log.begin(), log.end(), "SelectBrush(solid,$0000C8)"), log.end());
        auto centre = std::find(log.rbegin(), log.rend(), ellipses.back());
        EXPECT_EQ(*std::next(centre), "SelectBrush(solid,$000000)");
    }
}

TEST(Gradient, MiddleColourSplitsAtTheMiddleRowAndTheCentreFormIgnoresIt) {
    Drawn d(10, 20);
    TPlotGradient g;
    g.SetStartColor(clBlack);
    g.SetEndColor(clRed);
    g.SetMidColor(clBlue);
    g.Draw(d.canvas, {0, 0, 10, 20});
    // Upper half middle to end, lower half start to middle: blue meets at row 10.
    EXPECT_EQ(At(d.Image(), 5, 0), clRed);
    EXPECT_EQ(At(d.Image(), 5, 9), clBlue);
    EXPECT_EQ(At(d.Image(), 5, 10), clBlue);
    EXPECT_EQ(At(d.Image(), 5, 19), clBlack);

    // With a middle colour these directions fill start to end at balance 50.
    g.SetBalance(20);
    for (TGradientDirection dir : {gdFromCenter, gdFromTopLeft}) {
        Drawn with(12, 9), without(12, 9);
        g.SetDirection(dir);
        g.Draw(with.canvas, {0, 0, 12, 9});
        TPlotGradient plain;
        plain.Assign(g);
        plain.SetMidColor(clNone);
        plain.SetBalance(50);
        plain.Draw(without.canvas, {0, 0, 12, 9});
        EXPECT_EQ(with.Image(), without.Image()) << int(dir);
    }
}

TEST(Gradient, SweepsAndCentreCoverTheRectangleAndStayInIt) {
    for (TGradientDirection dir : {gdFromTopLeft, gdFromBottomLeft, gdFromCenter}) {
        for (TRect r : {TRect{3, 3, 12, 8}, TRect{3, 3, 5, 13}, TRect{3, 3, 4, 4}}) {
            Drawn d(16, 16);
            // Black to blue: no band is white.
            d.canvas.GradientFill(r, clBlack, clBlue, dir, 50);
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x) {
                    const bool inside = x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
                    ASSERT_EQ(At(d.Image(), x, y) != clWhite, inside) << int(dir) << " " << x << "," << y;
                }
        }
    }
    // The colours swap for these directions: the sweep starts at the end
    // colour in its corner and ends at the start colour.
    Drawn d(8, 8);
    d.canvas.GradientFill({0, 0, 8, 8}, clBlack, clBlue, gdFromTopLeft, 50);
    // Index 14 of 16 in the far corner: 255 - 14 x 255 / 16.
    EXPECT_EQ(At(d.Image(), 0, 0), clBlue);
    EXPECT_EQ(At(d.Image(), 7, 7), 0x200000);
    d.canvas.GradientFill({0, 0, 8, 8}, clBlack, clBlue, gdFromBottomLeft, 50);
    EXPECT_EQ(At(d.Image(), 0, 7), clBlue);
    EXPECT_EQ(At(d.Image(), 7, 0), 0x200000);
    d.canvas.GradientFill({0, 0, 8, 8}, clBlack, clBlue, gdFromCenter, 50);
    EXPECT_EQ(At(d.Image(), 0, 0), clBlue);
    EXPECT_EQ(At(d.Image(), 3, 3), 0x400000); // ring 3: index 6 of 8
}

TEST(Gradient, MonochromeGreysRoundCornersClipAndPolygonsClipToThemselves) {
    TTraceDevice trace;
    TPlotCanvas3D canvas;
    canvas.AttachDevice(&trace);
    canvas.SetMonochrome(true);
    TPlotGradient g;
    g.SetStartColor(0x0000FF); // grey 85
    g.SetEndColor(0x00FFFF);   // grey 170
    g.Draw(canvas, {0, 0, 4, 2}, 16);
    EXPECT_EQ(trace.Log(),
              (std::vector<std::string>{"IntersectClip(roundrect(0,0,4,2,16,16))", "SelectBrush(solid,$555555)",
                                        "PatBlt(0,1,4,2)", "SelectBrush(solid,$AAAAAA)", "PatBlt(0,0,4,1)",
                                        "SelectBrush(solid,$FFFFFF)", "SelectClipRegion(none)"}));
    canvas.SetMonochrome(false);
    trace.ClearLog();
    GradientFillPolygon(g, canvas, {TPoint{0, 0}, {4, 0}, {4, 1}, {0, 1}});
    EXPECT_EQ(trace.Log().front(), "IntersectClip(winding((0,0),(4,0),(4,1),(0,1)))");
    EXPECT_EQ(trace.Log().back(), "SelectClipRegion(none)");
    // A one-pixel-high bounding box paints no band.
    EXPECT_TRUE(trace.Calls("PatBlt").empty());
}

} // namespace
} // namespace sx::gradient_test
