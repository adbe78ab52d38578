// Shape series: the rectangle from the two corners (ordered, at least one
// pixel), pixels against axes, the point count it needs, the text colour on
// its own brush, the hit test by style, the gallery, and shapes.png.
#include "chart/types/shape.h"
#include "chart/types/typeschart.h"

#include <gtest/gtest.h>

namespace shape_test {
using namespace sx;
using test::TypesChart;
using Calls = std::vector<std::string>;

// A shape with corners in pixels on the 400 x 200 test chart.
TChartShape* PixelShape(TypesChart& chart, TChartShapeStyle style, double x0, double y0, double x1, double y1) {
    // The corners reach the chart as pixels, so the fixed 0..10 axes of the test chart have no
    // part in where the shape lands.
    auto* s = chart.Add<TChartShape>();
    s->SetXYStyle(xysPixels);
    s->SetStyle(style);
    s->SetX0(x0);
    s->SetY0(y0);
    s->SetX1(x1);
    s->SetY1(y1);
    return s;
}

// Each row draws one shape and compares the logged calls of one name. Equal corners still give a
// pixel: 10,10 to 10,10 ends at 11,11. A rectangle adds one to its right and bottom, so 100,80
// becomes 101,81. A line isn't reordered, which is why its end is the second corner as given.
// Beyond the 400 pixel width nothing is drawn. Corners of 1e300 are held to 67108863, which is
// 2^26 - 1, and a NaN counts as 0.
TEST(Shapes, CornersMakeAnOrderedRectangleOfAtLeastOnePixel) {
    const struct {
        const char* what;
        TChartShapeStyle style;
        double x0, y0, x1, y1;
        const char* call;
        Calls drawn;
    } cases[] = {
        {"coinciding corners", chasCircle, 10, 10, 10, 10, "Ellipse", {"Ellipse(10,10,11,11)"}},
        {"in order", chasRectangle, 20, 30, 100, 80, "Rectangle", {"Rectangle(20,30,101,81)"}},
        {"reversed", chasRectangle, 100, 80, 20, 30, "Rectangle", {"Rectangle(20,30,101,81)"}},
        {"a line keeps its way", chasLine, 100, 80, 20, 30, "LineTo", {"LineTo(20,30)"}},
        {"the other way", chasLine, 20, 30, 100, 80, "LineTo", {"LineTo(100,80)"}},
        {"outside the chart", chasCircle, 500, 10, 600, 50, "Ellipse", {}},
        {"huge and NaN", chasCircle, -1e300, std::nan(""), 1e300, 50, "Ellipse", {"Ellipse(-67108863,0,67108863,50)"}},
    };
    for (const auto& c : cases) {
        TypesChart chart;
        PixelShape(chart, c.style, c.x0, c.y0, c.x1, c.y1);
        chart.Draw();
        EXPECT_EQ(chart.Calls(c.call), c.drawn) << c.what;
    }
}

// The panel has a depth of 30 by 20, yet the ellipse must land exactly on its given corners, with
// no 3D offset added. The switch back to axis style is read at once, without another draw.
TEST(Shapes, PixelsNeitherUseAxesNorDrawIn3D) {
    TypesChart chart;
    chart.panel.SetView3D(true);
    chart.panel.Width3D = 30;
    chart.panel.Height3D = 20;
    auto* pixels = PixelShape(chart, chasCircle, 10, 20, 50, 60);
    EXPECT_FALSE(pixels->UsesAxes());
    EXPECT_FALSE(pixels->UsesAxis(&chart.panel.BottomAxis()));
    chart.Draw();
    EXPECT_EQ(chart.Calls("Ellipse"), (Calls{"Ellipse(10,20,50,60)"}));
    pixels->SetXYStyle(xysAxis);
    EXPECT_TRUE(pixels->UsesAxes());
}

// All the points, (2,2), (3,5) and (4,8), lie within the 0..10 axes, so a missing ellipse comes
// from the point count and not from the visible range. ClearPoints comes first so that the count
// is exactly the loop's, whatever a new series holds.
TEST(Shapes, TwoPointsOrNothing) {
    for (int points : {0, 1, 2, 3}) {
        TypesChart chart;
        auto* s = chart.Add<TChartShape>();
        s->ClearPoints();
        for (int i = 0; i < points; ++i) s->AddXYPoint(2 + i, 2 + 3 * i);
        chart.Draw();
        EXPECT_EQ(chart.Calls("Ellipse").size(), points == 2 ? 1u : 0u) << points;
    }
}

// Text in the colour of its own brush would vanish, so black on black turns white and red on red
// turns black. Red on white differs already and stays red.
TEST(Shapes, TextOnItsOwnColourTurnsAround) {
    const struct {
        TColor font, brush, drawn;
    } cases[] = {
        {clBlack, clBlack, clWhite},
        {clRed, clRed, clBlack},
        {clRed, clWhite, clRed},
    };
    for (const auto& c : cases) {
        TypesChart chart;
        auto* s = PixelShape(chart, chasRectangle, 10, 10, 110, 60);
        s->Font().SetColor(c.font);
        s->SetSeriesColor(c.brush);
        s->SetText({"ab", "c"});
        chart.Draw();
        // Only the last text colour is compared, the one in force when the drawing ended. The
        // empty check must stop the test first, because back() on an empty vector is undefined.
        const Calls colours = chart.Calls("SetTextColor");
        ASSERT_FALSE(colours.empty());
        char expected[32];
        // The trace writes a colour as six hex digits with red in the lowest byte, so clRed is
        // expected as $0000FF.
        std::snprintf(expected, sizeof expected, "SetTextColor($%06X)", unsigned(c.drawn));
        EXPECT_EQ(colours.back(), expected);
        EXPECT_EQ(chart.Calls("TextOut").size(), 2u);
    }
}

// Two lines are 22 high. Centred, they start at 35 - 11 = 24; at the bottom they start at 60 - 22
// = 38. Across, "ab" is 10 wide and starts at 60 - 5 = 55, while "c" is 5 wide and starts at 60 -
// 2 = 58. Left and right text stays 5 pixels clear of the edge: 10 + 5 = 15 on the left, 110 - 5 -
// 10 = 95 for "ab" on the right.
TEST(Shapes, TextLinesAlign) {
    // Trace text cells of the 8 point font: 11 high, 5 wide per character;
    // the box 10..110 by 10..60, centre (60, 35), pen width 1.
    const struct {
        TAlignment align;
        TPlotVertAlign vert;
        Calls lines;
    } cases[] = {
        {taCenter, vaCenter, {"TextOut(55,24,\"ab\")", "TextOut(58,35,\"c\")"}},
        {taLeftJustify, vaTop, {"TextOut(15,10,\"ab\")", "TextOut(15,21,\"c\")"}},
        {taRightJustify, vaBottom, {"TextOut(95,38,\"ab\")", "TextOut(100,49,\"c\")"}},
    };
    for (const auto& c : cases) {
        TypesChart chart;
        auto* s = PixelShape(chart, chasRectangle, 10, 10, 110, 60);
        s->SetAlignment(c.align);
        s->SetVertAlign(c.vert);
        s->SetText({"ab", "c"});
        chart.Draw();
        EXPECT_EQ(chart.Calls("TextOut"), c.lines) << int(c.align) << int(c.vert);
    }
}

// An index of 0 is a hit and -1 a miss. The pixel (105,55) is 45 from the centre both ways, so it
// is outside a circle of radius 50 (4050 against 2500) and outside the diamond (90 against 50),
// but inside the rectangle. In the inverted triangle the row y = 55 runs from 102.5 to 197.5, so
// the same pixel hits. The star answers for its corner too, like a full box.
TEST(Shapes, HitTestByStyle) {
    // Corners (100, 50) and (200, 150): centre (150, 100).
    const struct {
        TChartShapeStyle style;
        int x, y, index;
    } cases[] = {
        {chasRectangle, 105, 55, 0},      {chasRectangle, 99, 55, -1},      {chasCube, 105, 55, 0},
        {chasStar, 199, 149, 0},          {chasCircle, 150, 100, 0},        {chasCircle, 105, 55, -1},
        {chasVertLine, 150, 120, 0},      {chasVertLine, 160, 120, -1},     {chasHorizLine, 120, 100, 0},
        {chasHorizLine, 120, 110, -1},    {chasLine, 150, 100, 0},          {chasLine, 150, 120, -1},
        {chasDiamond, 150, 60, 0},        {chasDiamond, 105, 55, -1},       {chasTriangle, 150, 140, 0},
        {chasTriangle, 105, 55, -1},      {chasPyramid, 105, 55, -1},       {chasInvertTriangle, 105, 55, 0},
        {chasInvertTriangle, 110, 140, -1}, {chasInvertPyramid, 150, 60, 0},
    };
    for (const auto& c : cases) {
        TypesChart chart;
        auto* s = PixelShape(chart, c.style, 100, 50, 200, 150);
        // No draw is needed before the question, since the corners are already pixels.
        EXPECT_EQ(s->PointAtPixel(c.x, c.y), c.index) << int(c.style) << " at " << c.x << "," << c.y;
    }
}

TEST(Shapes, GalleryVariantsAndSamples) {
    TChartShape s;
    Calls names;
    s.FillSubGallery([&](const std::string& n) { names.push_back(n); });
    EXPECT_EQ(names, (Calls{"Normal", "Rectangle", "Vert.Line", "Horiz.Line", "Ellipse", "Down Tri.", "Line",
                            "Diamond", "Cube", "Cross", "Diag.Cross", "Star", "Pyramid", "Inv. Pyramid", "Hollow"}));
    const TChartShapeStyle styles[] = {chasRectangle, chasVertLine,  chasHorizLine, chasCircle, chasInvertTriangle,
                                       chasLine,      chasDiamond,   chasCube,      chasCross,  chasDiagCross,
                                       chasStar,      chasPyramid,   chasInvertPyramid};
    // The variant number is the place in the name list above, where "Normal" is 0. The styles
    // array starts at "Rectangle", hence v - 1.
    for (int v = 1; v <= 13; ++v) {
        s.ApplySubGalleryVariant(v);
        EXPECT_EQ(s.Style(), styles[v - 1]) << v;
    }
    // "Hollow" toggles rather than sets, so applying it twice returns to a filled shape.
    s.ApplySubGalleryVariant(14);
    EXPECT_TRUE(s.Transparent());
    s.ApplySubGalleryVariant(14);
    EXPECT_FALSE(s.Transparent());
    // Without other series the sample range is empty: the default corners.
    s.FillWithSamples(0);
    EXPECT_EQ(s.ValuesCount(), 2);
    EXPECT_EQ(s.X0(), 0);
    EXPECT_EQ(s.Y1(), 100);
    // The brush is white until a series colour is set, and that colour goes straight to the brush.
    EXPECT_EQ(s.Brush().Color(), clWhite);
    s.SetSeriesColor(clRed);
    EXPECT_EQ(s.Brush().Color(), clRed);
}

TEST(Shapes, TheFourteenStylesPicture) {
    // Two rows of seven 50 x 50 shapes, red on white.
    TypesChart chart(false, 400, 140);
    for (int i = 0; i < 14; ++i) {
        // Cells step by 56 across and 70 down, so the last shape ends at 391 by 125, inside the
        // 400 x 140 picture.
        const int x = 5 + (i % 7) * 56, y = 5 + (i / 7) * 70;
        // The cast relies on the styles being numbered 0 to 13 without gaps.
        auto* s = PixelShape(chart, TChartShapeStyle(i), x, y, x + 50, y + 50);
        s->SetSeriesColor(clRed);
    }
    const QImage image = chart.Render("shapes.png");
    // The shape starts 5 pixels into its cell and is 50 wide, so its middle is at 5 + 25 = 30.
    const auto centre = [&](int i) { return test::Rgb(image, 30 + (i % 7) * 56, 30 + (i / 7) * 70); };
    EXPECT_EQ(centre(chasRectangle), 0xFF0000u);
    EXPECT_EQ(centre(chasCircle), 0xFF0000u);
    EXPECT_EQ(centre(chasDiamond), 0xFF0000u);
    EXPECT_EQ(centre(chasCube), 0xFF0000u);
    EXPECT_EQ(centre(chasVertLine), 0u);  // the black pen
    EXPECT_EQ(test::Rgb(image, 7, 7), 0xFF0000u);           // a rectangle's corner
    // This pixel is 23 from the circle's centre both ways, 1058 against a squared radius of 625,
    // so the white ground shows. Both corner checks rely on the rectangle being style 0 and the
    // circle style 1.
    EXPECT_EQ(test::Rgb(image, 56 + 7, 7), 0xFFFFFFu);      // not the circle's
}

} // namespace shape_test
