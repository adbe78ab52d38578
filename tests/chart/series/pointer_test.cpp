// The pointer's drawing: canvas preparation, the twelve shapes (trace),
// the pixels a rectangle covers, gradients, margins, and pointers.png.
#include "chart/canvas/qpdevice.h"
#include "chart/control/charttest.h"
#include "chart/series/pointer.h"
#include "chart/testpanel.h"

#include <QImage>

#include <gtest/gtest.h>

namespace pointer_test {
using namespace sx;

using Calls = std::vector<std::string>;

// The shape calls of a trace (pens, brushes and clips left out).
Calls Shapes(const TTraceDevice& trace) {
    Calls out;
    // No name in the list is the start of another, so a logged call is taken at most once and the
    // order of drawing is kept.
    for (const std::string& c : trace.Log())
        for (const char* name : {"Rectangle", "Ellipse", "Polygon", "MoveTo", "LineTo", "SetPixel"})
            if (c.starts_with(name)) out.push_back(c);
    return out;
}

// The order of members matters: the pointer is built on the series, so the series has to stand
// before it. The constructor's body runs after all three exist and links the series to the panel,
// through which the pointer finds its canvas.
struct PointerChart {
    PointerChart() { series->SetParentChart(&panel); }
    test::TTestPanel panel;
    TChartSeries* series = new TChartSeries;
    TSeriesPointer pointer{series};
};

TEST(SeriesPointer, TwelveShapesFlat) {
    // Centre 10 and half size 4 put the corners at 6 and 14. Rectangles and lines leave out their
    // end, so they are given 15 to reach 14; the falling diagonal runs to (5,15) for the same
    // reason. Polygons and the ellipse take the corners as they are.
    const struct {
        TSeriesPointerStyle style;
        Calls calls;
    } cases[] = {
        {psRectangle, {"Rectangle(6,6,15,15)"}}, // 6..14 both ways
        {psCircle, {"Ellipse(6,6,14,14)"}},
        {psTriangle, {"Polygon((6,14),(14,14),(10,6))"}},
        {psDownTriangle, {"Polygon((6,6),(14,6),(10,14))"}},
        {psCross, {"MoveTo(10,6)", "LineTo(10,15)", "MoveTo(6,10)", "LineTo(15,10)"}},
        {psDiagCross, {"MoveTo(6,6)", "LineTo(15,15)", "MoveTo(14,6)", "LineTo(5,15)"}},
        {psStar,
         {"MoveTo(10,6)", "LineTo(10,15)", "MoveTo(6,10)", "LineTo(15,10)", "MoveTo(6,6)", "LineTo(15,15)",
          "MoveTo(14,6)", "LineTo(5,15)"}},
        {psDiamond, {"Polygon((6,10),(10,6),(14,10),(10,14))"}},
        {psSmallDot, {"SetPixel(10,10,$0000FF)"}},
        {psNothing, {}},
        {psLeftTriangle, {"Polygon((6,10),(14,14),(14,6))"}},
        {psRightTriangle, {"Polygon((14,10),(6,14),(6,6))"}},
    };
    for (const auto& c : cases) {
        PointerChart chart;
        TPlotCanvas3D& canvas = chart.panel.Canvas();
        chart.pointer.PrepareCanvas(canvas, clRed);
        // Leaves only what the shape itself draws in the log, after pen and brush have been
        // chosen.
        chart.panel.Trace.ClearLog();
        chart.pointer.DrawShape(canvas, false, 10, 10, 4, 4, clRed, c.style);
        EXPECT_EQ(Shapes(chart.panel.Trace), c.calls) << int(c.style);
    }
}

// In 3D each shape is the same as the canvas's own solid or flat shape at
// the series' depths (start 2, middle 5, end 8), drawn directly.
TEST(SeriesPointer, TwelveShapesIn3D) {
    // Each row pairs a style with the canvas calls it must equal. Draw3D gives the rectangle and
    // the two upright triangles a body; the circle, the crosses, the diamond and the sideways
    // triangles stay flat at the start depth 2 even with it on, and the dot sits at the middle
    // depth 5.
    const struct {
        TSeriesPointerStyle style;
        bool draw3D;
        std::function<void(TPlotCanvas3D&)> same;
    } cases[] = {
        {psRectangle, true, [](TPlotCanvas3D& c) { c.BoxAtDepth(6, 14, 6, 14, 2, 8, true); }},
        {psRectangle, false, [](TPlotCanvas3D& c) { c.RectangleAtDepth({6, 6, 15, 15}, 2); }},
        {psCircle, true, [](TPlotCanvas3D& c) { c.EllipseAtDepth(6, 6, 14, 14, 2); }},
        {psTriangle, true, [](TPlotCanvas3D& c) { c.Pyramid(true, 6, 6, 14, 14, 2, 8, true); }},
        {psTriangle, false,
         [](TPlotCanvas3D& c) {
             const TPoint p[] = {{6, 14}, {14, 14}, {10, 6}};
             c.PolygonAtDepth(p, 2);
         }},
        {psDownTriangle, true, [](TPlotCanvas3D& c) { c.Pyramid(true, 6, 14, 14, 6, 2, 8, true); }},
        {psCross, true,
         [](TPlotCanvas3D& c) {
             c.LineAtDepth(10, 6, 10, 15, 2);
             c.LineAtDepth(6, 10, 15, 10, 2);
         }},
        {psDiagCross, true,
         [](TPlotCanvas3D& c) {
             c.LineAtDepth(6, 6, 15, 15, 2);
             c.LineAtDepth(14, 6, 5, 15, 2);
         }},
        {psDiamond, true,
         [](TPlotCanvas3D& c) {
             const TPoint p[] = {{6, 10}, {10, 6}, {14, 10}, {10, 14}};
             c.PolygonAtDepth(p, 2);
         }},
        {psSmallDot, true, [](TPlotCanvas3D& c) { c.PixelAtDepth(10, 10, 5, c.Brush().Color); }},
        {psNothing, true, [](TPlotCanvas3D&) {}},
        {psLeftTriangle, true,
         [](TPlotCanvas3D& c) {
             const TPoint p[] = {{6, 10}, {14, 14}, {14, 6}};
             c.PolygonAtDepth(p, 2);
         }},
        {psRightTriangle, true,
         [](TPlotCanvas3D& c) {
             const TPoint p[] = {{14, 10}, {6, 14}, {6, 6}};
             c.PolygonAtDepth(p, 2);
         }},
    };
    for (const auto& c : cases) {
        PointerChart chart;
        chart.panel.SetView3D(true);
        // Three different depths, so that a shape drawn at the wrong one gives another trace.
        chart.series->StartZ = 2, chart.series->MiddleZ = 5, chart.series->EndZ = 8;
        chart.pointer.SetDraw3D(c.draw3D);
        TPlotCanvas3D& canvas = chart.panel.Canvas();
        chart.pointer.PrepareCanvas(canvas, clRed);
        chart.panel.Trace.ClearLog();
        // Unlike DrawShape, Draw is given no size, depth or canvas: it takes the pointer's own
        // size, 4 by default, which is where the 6 and 14 in the table come from.
        chart.pointer.Draw(10, 10, clRed, c.style);
        // A copy, because the log is cleared before the comparison shape is drawn.
        const Calls drawn = chart.panel.Trace.Log();
        // From the same brush and pen (shaded faces darken the brush).
        chart.pointer.PrepareCanvas(canvas, clRed);
        chart.panel.Trace.ClearLog();
        c.same(canvas);
        // The full logs are compared, not just the shape calls, so pens and brushes selected
        // during drawing must agree as well.
        EXPECT_EQ(drawn, chart.panel.Trace.Log()) << int(c.style) << c.draw3D;
    }
}

TEST(SeriesPointer, PrepareCanvasTakesThePointColourWhereNoneIsChosen) {
    // The point's colour passed in is blue, which the trace writes as $FF0000 with blue in the
    // highest byte. Wherever a row shows that value, the pointer had no colour of its own.
    const struct {
        const char* what;
        std::function<void(TSeriesPointer&)> set;
        Calls calls;
    } cases[] = {
        {"both in the point's colour", [](TSeriesPointer&) {},
         {"SelectPen(solid,1,$FF0000)", "SelectBrush(solid,$FF0000)"}},
        {"own colours kept",
         [](TSeriesPointer& p) {
             p.Pen().SetColor(clLime);
             p.Brush().SetColor(clYellow);
         },
         {"SelectPen(solid,1,$00FF00)", "SelectBrush(solid,$00FFFF)"}},
        {"hidden pen clear", [](TSeriesPointer& p) { p.Pen().SetVisible(false); },
         {"SelectPen(null", "SelectBrush(solid,$FF0000)"}},
        {"a hatch draws black", [](TSeriesPointer& p) { p.Brush().SetStyle(bsCross); },
         {"SelectPen(solid,1,$FF0000)", "SelectBrush(hatched,$000000,cross)"}},
    };
    for (const auto& c : cases) {
        PointerChart chart;
        c.set(chart.pointer);
        chart.panel.Trace.ClearLog();
        chart.pointer.PrepareCanvas(chart.panel.Canvas(), clBlue);
        // Other calls that preparing may log are ignored; the order of pen before brush is part of
        // what is checked.
        Calls selects;
        for (const std::string& s : chart.panel.Trace.Log())
            if (s.starts_with("SelectPen") || s.starts_with("SelectBrush")) selects.push_back(s);
        // Stops the test on a different count, since the loop below indexes the expected calls by
        // the position of the drawn ones.
        ASSERT_EQ(selects.size(), c.calls.size()) << c.what;
        // Comparing only the beginning lets a row leave the rest open, as the clear pen does with
        // "SelectPen(null".
        for (size_t i = 0; i < selects.size(); ++i) EXPECT_TRUE(selects[i].starts_with(c.calls[i])) << c.what << selects[i];
    }
}

TEST(SeriesPointer, GradientFillsTheShapeThroughItsClip) {
    // Closed shapes are filled through a clip of their own outline: a rectangle, an ellipse or,
    // for polygons, a winding region. Crosses, the star and the dot enclose no area, so a visible
    // gradient must not set a clip for them.
    const struct {
        TSeriesPointerStyle style;
        const char* clip; // "" for no gradient
    } cases[] = {
        {psRectangle, "rect"}, {psCircle, "ellipse"}, {psTriangle, "winding"}, {psDiamond, "winding"},
        {psLeftTriangle, "winding"}, {psCross, ""}, {psStar, ""}, {psSmallDot, ""},
    };
    for (const auto& c : cases) {
        PointerChart chart;
        chart.pointer.Gradient().SetVisible(true);
        chart.panel.Trace.ClearLog();
        chart.pointer.DrawShape(chart.panel.Canvas(), false, 10, 10, 4, 4, clRed, c.style);
        const std::vector<std::string> clips = chart.panel.Trace.Calls("IntersectClip");
        const bool filled = !std::string(c.clip).empty();
        EXPECT_EQ(clips.size(), filled ? 1u : 0u) << int(c.style);
        // The clip goes again after the fill.
        EXPECT_EQ(chart.panel.Trace.Calls("SelectClipRegion").size(), filled ? 1u : 0u) << int(c.style);
        // The guard keeps clips[0] from being read for the shapes where an empty list is the right
        // result.
        if (filled) { EXPECT_NE(clips[0].find(c.clip), std::string::npos) << clips[0]; }
    }
}

TEST(SeriesPointer, MarginsMakeRoomOnlyWhenAsked) {
    // All margins start at 2. With half sizes 6 and 4 they grow to one more than the size, 7 and
    // 5; a size of 1 asks for 2, which is already there. A hidden pointer, or one told not to
    // inflate, leaves them alone.
    const struct {
        bool visible, inflate;
        int horiz, vert, left, top;
    } cases[] = {
        {true, true, 6, 4, 7, 5},
        {true, false, 6, 4, 2, 2},
        {false, true, 6, 4, 2, 2},
        {true, true, 1, 1, 2, 2}, // never smaller than before
    };
    for (const auto& c : cases) {
        TSeriesPointer p;
        p.SetVisible(c.visible);
        p.SetInflateMargins(c.inflate);
        p.SetHorizSize(c.horiz);
        p.SetVertSize(c.vert);
        // The margins are passed by reference and changed in place, so what stands in them
        // beforehand is part of the input.
        int left = 2, right = 2, top = 2, bottom = 2;
        p.HorizontalMargins(left, right);
        p.VerticalMargins(top, bottom);
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(right, c.left);
        EXPECT_EQ(top, c.top);
        EXPECT_EQ(bottom, c.top);
    }
}

// Twelve pointers of half size 4 in a row, rendered; the rectangle's pixels
// probed.
TEST(SeriesPointer, PointersPng) {
    PointerChart chart;
    // Wide enough for the whole row: the twelfth centre lies at 10 + 11 * 20 = 230 and its shape
    // ends at 234.
    TQtDevice device(250, 30);
    TPlotCanvas3D& canvas = chart.panel.Canvas();
    // The device that was attached before comes back as the result and is kept, to be put back
    // once the drawing is done.
    TPlotDevice* resting = canvas.AttachDevice(&device);
    TDeviceBrush white;
    white.Color = clWhite;
    canvas.SetDeviceBrush(white);
    // Paints the ground first, as the probes outside the shapes expect plain white.
    canvas.FillRect({0, 0, 250, 30});
    // A black frame around a red fill lets the probes tell the edge from the inside.
    chart.pointer.Pen().SetColor(clBlack);
    // The style's number also gives its place in the row, so the probes further down rely on the
    // order of the enumeration: the circle, number 1, is centred at x 30 and psNothing, number 9,
    // at x 190.
    for (int style = psRectangle; style <= psRightTriangle; ++style) {
        chart.pointer.PrepareCanvas(canvas, clRed);
        chart.pointer.DrawShape(canvas, false, 10 + style * 20, 10, 4, 4, clRed, TSeriesPointerStyle(style));
    }
    // The image device is a local declared after the chart and is destroyed first, so the canvas
    // must let go of it before the test ends.
    canvas.AttachDevice(resting);
    const QImage image = *device.Image();
    ASSERT_TRUE(image.save(test::OutputFile("pointers.png")));
    // Masks off the alpha byte, leaving red, green and blue to compare.
    const auto at = [&](int x, int y) { return image.pixel(x, y) & 0xFFFFFF; };
    // A rectangle at (10, 10) of half size 4 covers 6..14 both ways.
    for (const int v : {6, 14}) {
        EXPECT_EQ(at(v, 10), 0x000000u) << v; // the frame
        EXPECT_EQ(at(10, v), 0x000000u) << v;
    }
    // The centre shows the fill, while 15 and 5 are the first pixels outside on either side.
    // Together with the frame at 6 and 14 they pin the width to exactly nine pixels.
    EXPECT_EQ(at(10, 10), 0xFF0000u);
    EXPECT_EQ(at(15, 10), 0xFFFFFFu);
    EXPECT_EQ(at(10, 15), 0xFFFFFFu);
    EXPECT_EQ(at(5, 10), 0xFFFFFFu);
    // psNothing (index 9) leaves its place white; the circle's centre is red.
    EXPECT_EQ(at(10 + 9 * 20, 10), 0xFFFFFFu);
    EXPECT_EQ(at(30, 10), 0xFF0000u);
}

} // namespace pointer_test
