// Bar styles: each shape flat and at depth, the gradient's end colour, the
// bevel's colours, and the hit test that follows each shape.
#include "chart/testpanel.h"
#include "chart/types/bar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace sx {
namespace barstyles_test {

using Calls = std::vector<std::string>;

// One bar at x 5, value 5, on axes 0..10 of a 400 x 200 chart: columns
// 130..270 (right edge 271), rows 100..200.
struct OneBar {
    // The order matters: the chart area and both axes are fixed first, then the point, style and
    // colour are set, and LayOut runs last so that it works from all of them. BeforeChartDraw
    // follows because no full chart drawing runs here to call it. T may be another bar class, as
    // the horizontal bar tests do.
    template <class T = TBarSeries> T* Add(TBarStyle style, bool view3D = false) {
        panel.SetView3D(view3D);
        panel.SetChartRect({0, 0, 400, 200});
        panel.BottomAxis().SetMinMax(0, 10);
        panel.LeftAxis().SetMinMax(0, 10);
        auto* s = new T;
        s->SetParentChart(&panel);
        s->AddXYPoint(5, 5);
        s->SetBarStyle(style);
        s->SetSeriesColor(clRed);
        panel.LayOut();
        s->BeforeChartDraw();
        if (view3D) {
            // Straight onto the trace, projecting as a 3D drawing does.
            panel.Canvas().SetBufferedDisplay(false);
            panel.Canvas().BeginDrawing(panel.Trace, &panel.View3DOptions(), clWhite, true, {0, 0, 400, 200});
        }
        return s;
    }
    // The drawing calls of the bar, pens and brushes left out.
    Calls Draw(TChartSeries& s) {
        // Clearing the log drops whatever Add recorded, so the first entry returned comes from the
        // bar itself. CalcVisibleRange must run before DrawValueRange, which draws the range it
        // found.
        panel.Trace.ClearLog();
        s.CalcVisibleRange();
        s.DrawValueRange();
        Calls shapes;
        for (const std::string& c : panel.Trace.Log())
            if (c.rfind("Select", 0) != 0 && c.rfind("Set", 0) != 0) shapes.push_back(c);
        return shapes;
    }
    test::TTestPanel panel;
};

// The whole call must match, coordinates included. AnyCallHas below is the looser form.
bool Has(const Calls& calls, const std::string& call) {
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

TEST(BarStyles, FlatShapesOfVerticalBars) {
    // The flat shapes share one bounding box. The apex of a pyramid or cone sits at the middle of
    // the edges, (130 + 271) / 2 = 200.5, drawn at 200. The normal pyramid has its base on the
    // axis at y 200, and the inverted one has its base at the value, y 100.
    const struct {
        TBarStyle style;
        const char* shape;
    } cases[] = {
        {bsRectangle, "Rectangle(130,100,271,200)"},
        {bsCilinder, "Rectangle(130,100,271,200)"},
        {bsRectGradient, "Rectangle(130,100,271,200)"},
        {bsBevel, "Rectangle(130,100,271,200)"},
        {bsPyramid, "Polygon((130,200),(200,100),(271,200))"},
        {bsCone, "Polygon((130,200),(200,100),(271,200))"},
        {bsInvPyramid, "Polygon((130,100),(200,200),(271,100))"},
        {bsEllipse, "Ellipse(130,100,271,200)"},
    };
    for (const auto& c : cases) {
        OneBar chart;
        TBarSeries* bar = chart.Add(c.style);
        const Calls calls = chart.Draw(*bar);
        // front() on an empty vector is undefined, so the test must stop here rather than go on.
        // Just the first call is compared, because the gradient and the bevel add further calls
        // after the outline.
        ASSERT_FALSE(calls.empty()) << int(c.style);
        EXPECT_EQ(calls.front(), c.shape) << int(c.style);
    }
}

TEST(BarStyles, FlatShapesOfHorizontalBars) {
    // The bar at y 5 from 0 to 5: columns 0..200, rows 65..135 (bottom edge
    // 136).
    const struct {
        TBarStyle style;
        const char* shape;
    } cases[] = {
        {bsPyramid, "Polygon((0,65),(200,100),(0,136))"},
        {bsInvPyramid, "Polygon((200,65),(0,100),(200,136))"},
        {bsEllipse, "Ellipse(0,65,200,136)"},
    };
    for (const auto& c : cases) {
        OneBar chart;
        THorizBarSeries* bar = chart.Add<THorizBarSeries>(c.style);
        const Calls calls = chart.Draw(*bar);
        ASSERT_FALSE(calls.empty()) << int(c.style);
        EXPECT_EQ(calls.front(), c.shape);
    }
}

TEST(BarStyles, TheArrowsHeadIsAsWideAsTheBar) {
    OneBar chart;
    TBarSeries* bar = chart.Add(bsArrow);
    const Calls calls = chart.Draw(*bar);
    ASSERT_FALSE(calls.empty());
    // Tail, head base, the corners half the bar's width (141) out (70.5,
    // halves to even), the tip at the bar's top.
    EXPECT_EQ(calls.front(), "Polygon((235,200),(165,200),(165,170),(130,170),(200,100),(270,170),(235,170))")
        << calls.front();
}

TEST(BarStyles, RelativeGradientsShadeByTheValue) {
    // The colours are written blue, green, red from the high byte down, so 0x7F7FFF is full red
    // with half green and blue. At value 5 of 10 those two channels go half the way from white's
    // 255 to red's 0.
    const struct {
        const char* what;
        bool relative;
        double value;
        TColor expected;
    } cases[] = {
        {"not relative: the bar colour", false, 5, clRed},
        {"the top of the range", true, 10, clRed},
        {"the origin: the start colour", true, 0, clWhite},
        {"halfway: 255 - 127.5 halves to even", true, 5, 0x7F7FFF},
        {"below the origin stays a colour", true, -5, clWhite},
    };
    for (const auto& c : cases) {
        OneBar chart;
        TBarSeries* bar = chart.Add(bsRectGradient);
        bar->ClearPoints();
        // This point puts the top of the range at 10, so the value of point 1 below reads as a
        // share of 10. Without it the tested point could itself be the top and would always get
        // the full bar colour.
        bar->AddXYPoint(1, 10);
        bar->AddXYPoint(2, c.value);
        bar->Gradient().SetRelative(c.relative);
        EXPECT_EQ(bar->GradientEndColor(1, clRed), c.expected) << c.what;
    }
    // Every value at the origin: 0 / 0 keeps the start colour.
    OneBar chart;
    TBarSeries* flat = chart.Add(bsRectGradient);
    flat->ClearPoints();
    flat->AddXYPoint(1, 0);
    flat->Gradient().SetRelative(true);
    EXPECT_EQ(flat->GradientEndColor(0, clRed), clWhite);
}

TEST(BarStyles, GradientAndBevelInsideTheFlatBar) {
    OneBar chart;
    TBarSeries* gradient = chart.Add(bsRectGradient);
    const Calls filled = chart.Draw(*gradient);
    // The bands stay inside the outline (pen width 1).
    int bands = 0;
    for (const std::string& c : filled) {
        // The bar's outline covers column 130 and row 100 as well as the last column 270 and row
        // 199. Bands must therefore start at 131 and 101 or later, and their exclusive ends must
        // not pass 270 and 199.
        if (c.rfind("PatBlt(", 0) != 0) continue;
        ++bands;
        int l = 0, t = 0, r = 0, b = 0;
        ASSERT_EQ(std::sscanf(c.c_str(), "PatBlt(%d,%d,%d,%d)", &l, &t, &r, &b), 4) << c;
        EXPECT_TRUE(l >= 131 && t >= 101 && r <= 270 && b <= 199) << c;
    }
    // The loop above passes when no band is found at all, so this count makes sure that it checked
    // something.
    EXPECT_GT(bands, 10);
    OneBar bevelled;
    TBarSeries* bevel = bevelled.Add(bsBevel);
    bevel->SetBevelSize(2);
    // The returned calls are dropped on purpose, since Draw leaves the pens out of them. The
    // checks below read the trace's own log, which still holds everything from this drawing.
    bevelled.Draw(*bevel);
    // Two lines each way: lightened by 128 top-left, darkened by 64
    // bottom-right (red: $8080FF and $0000BF).
    const Calls pens = bevelled.panel.Trace.Calls("SelectPen");
    // On clRed, adding 128 per channel leaves red at its cap of 255 and raises green and blue to
    // 128 ($80). Taking away 64 brings red to 191 ($BF), while green and blue stay at 0. Two lines
    // for each colour answer to the bevel size of 2.
    EXPECT_EQ(std::count_if(pens.begin(), pens.end(), [](auto& p) { return p.find("$8080FF") != std::string::npos; }), 2);
    EXPECT_EQ(std::count_if(pens.begin(), pens.end(), [](auto& p) { return p.find("$0000BF") != std::string::npos; }), 2);
    EXPECT_TRUE(Has(bevelled.panel.Trace.Log(), "MoveTo(131,198)")) << "the frame inside the pen";
}


// The point string a trace writes.
std::string At(TPoint p) { return "(" + std::to_string(p.X) + "," + std::to_string(p.Y) + ")"; }

// The parts must all occur in the same call. With no parts, all_of is true, so any call with the
// given start is enough. The brackets that At writes keep a point such as (12,30) from matching
// inside (112,30).
bool AnyCallHas(const Calls& calls, const std::string& start, std::initializer_list<std::string> parts) {
    return std::any_of(calls.begin(), calls.end(), [&](const std::string& c) {
        return c.rfind(start, 0) == 0 &&
               std::all_of(parts.begin(), parts.end(), [&](const std::string& p) { return c.find(p) != std::string::npos; });
    });
}

TEST(BarStyles, ShapesAtTheSeriesDepths) {
    const TBarStyle styles[] = {bsRectangle, bsPyramid, bsInvPyramid, bsCilinder, bsEllipse,
                                bsArrow,     bsRectGradient, bsCone, bsBevel};
    for (TBarStyle style : styles) {
        OneBar chart;
        TBarSeries* bar = chart.Add(style, true);
        // The depths are set by hand after the layout in Add, so the expectations below can name
        // them: 10 for the front face and 15 for the shapes that lie in the middle.
        bar->StartZ = 10, bar->MiddleZ = 15, bar->EndZ = 20;
        // The projection must be set before the drawing, and it then stays in place. The expected
        // pixels below come from the same canvas through ProjectPoint, so no view angle is written
        // into the test.
        chart.panel.Canvas().InitProjection(30, chart.panel.ChartRect);
        const Calls calls = chart.Draw(*bar);
        const TPlotCanvas3D& c = chart.panel.Canvas();
        // The bar spans 130..271 by 100..200.
        const std::string frontTopLeft = At(c.ProjectPoint(130, 100, 10)), frontBottomRight = At(c.ProjectPoint(271, 200, 10));
        switch (style) {
        case bsRectangle:
        case bsRectGradient:
        case bsBevel: {
            EXPECT_TRUE(AnyCallHas(calls, "Polygon(", {frontTopLeft, frontBottomRight})) << int(style);
            // Gradient and bevel stay on the front face (inside its outline,
            // the face's own right and bottom edges included).
            const TPoint a = c.ProjectPoint(131, 101, 10), b = c.ProjectPoint(271, 200, 10);
            int inside = 0;
            for (const std::string& call : calls) {
                int l = 0, t = 0, r = 0, bt = 0;
                // sscanf returns how many numbers it read, so calls other than PatBlt do not reach
                // 4 and are passed over.
                if (std::sscanf(call.c_str(), "PatBlt(%d,%d,%d,%d)", &l, &t, &r, &bt) == 4) {
                    EXPECT_TRUE(l >= a.X && t >= a.Y && r <= b.X && bt <= b.Y) << call;
                    ++inside;
                }
            }
            // This holds both ways: the gradient must have drawn bands, and the plain rectangle
            // and the bevel must have drawn none.
            EXPECT_EQ(inside > 0, style == bsRectGradient) << int(style);
            // The bevel's frame starts at the lower left, one column inside the left edge and one
            // row above the face's bottom.
            if (style == bsBevel) { EXPECT_TRUE(Has(calls, "MoveTo(" + std::to_string(a.X) + "," + std::to_string(b.Y - 1) + ")")); }
            break;
        }
        case bsPyramid:
            EXPECT_TRUE(AnyCallHas(calls, "Polygon(", {At(c.ProjectPoint(200, 100, 15))})) << "apex at the top";
            break;
        case bsInvPyramid:
            EXPECT_TRUE(AnyCallHas(calls, "Polygon(", {At(c.ProjectPoint(200, 200, 15))})) << "apex at the base";
            break;
        case bsEllipse: {
            const TPoint a = c.ProjectPoint(130, 100, 15), b = c.ProjectPoint(271, 200, 15);
            EXPECT_TRUE(AnyCallHas(calls, "Ellipse(", {std::to_string(a.X) + "," + std::to_string(a.Y) + "," +
                                                       std::to_string(b.X) + "," + std::to_string(b.Y)}));
            break;
        }
        case bsArrow:
            EXPECT_TRUE(AnyCallHas(calls, "Polygon(", {At(c.ProjectPoint(200, 100, 15))})) << "the tip";
            break;
        case bsCilinder:
        // With an empty list of parts this asks merely that some polygon was drawn. The facets of
        // the round shapes are not compared.
        case bsCone: EXPECT_TRUE(AnyCallHas(calls, "Polygon(", {})) << int(style); break;
        }
    }
}

TEST(BarStyles, HitTestsAtDepthFollowTheShapes) {
    // Near the top-left corner, at y 104, a pyramid is only about 3 pixels wide to each side of x
    // 200, so x 134 misses it. The inverted pyramid is there about 68 wide to each side and is
    // hit. The bottom-right corner turns the two answers round, and the ellipse misses both
    // corners.
    const struct {
        const char* what;
        int x, y;
        bool rectangle, pyramid, inverted, ellipse;
    } cases[] = {
        {"the middle", 200, 150, true, true, true, true},
        {"near the top-left corner", 134, 104, true, false, true, false},
        {"near the bottom-right corner", 266, 196, true, true, false, false},
        {"left of the bar", 120, 150, false, false, false, false},
        {"below the bar", 200, 210, false, false, false, false},
    };
    for (const auto& c : cases) {
        const std::pair<TBarStyle, bool> styles[] = {
            {bsRectangle, c.rectangle}, {bsPyramid, c.pyramid}, {bsInvPyramid, c.inverted}, {bsEllipse, c.ellipse}};
        for (const auto& [style, inside] : styles) {
            OneBar chart;
            TBarSeries* bar = chart.Add(style, true);
            bar->StartZ = 10, bar->MiddleZ = 15, bar->EndZ = 20;
            chart.panel.Canvas().InitProjection(30, chart.panel.ChartRect);
            // Nothing is drawn in this test, so the visible range has to be worked out by hand
            // before InBar is asked.
            bar->CalcVisibleRange();
            // The chart point at the bar's front, as the mouse sees it.
            const TPoint p = chart.panel.Canvas().ProjectPoint(c.x, c.y, 10);
            EXPECT_EQ(bar->InBar(0, p), inside) << c.what << ", style " << int(style);
        }
    }
}

} // namespace barstyles_test
} // namespace sx
