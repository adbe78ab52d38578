// The line, area and point series on one engine: where lines start, stacks,
// null points, stairs, outlines, areas and their origin, margins, hit
// tests, gallery variants, and the pictures line_point.png and area.png.
#include "chart/canvas/qpdevice.h"
#include "chart/control/charttest.h"
#include "chart/testpanel.h"
#include "chart/types/area.h"
#include "chart/types/line.h"
#include "chart/types/point.h"

#include <QImage>

#include <cmath>

#include <gtest/gtest.h>

namespace customseries_test {
using namespace sx;

using Calls = std::vector<std::string>;

// A 100 x 100 chart whose axes show 0..100: x = value, y = 100 - value.
struct SeriesChart {
    // The axis ranges equal the chart's size in pixels, so one unit is one pixel and the expected
    // coordinates can be read straight from the values. A test that changes an axis range
    // afterwards gives up this scale.
    SeriesChart() {
        panel.SetChartRect({0, 0, 100, 100});
        panel.BottomAxis().SetMinMax(0, 100);
        panel.LeftAxis().SetMinMax(0, 100);
    }
    template <class T> T* Add(std::initializer_list<std::pair<double, double>> points = {}) {
        auto* s = new T;
        s->SetParentChart(&panel);
        // A fixed colour makes the pen strings and picture pixels predictable. Tests with several
        // series give the others their own colour where it matters.
        s->SetSeriesColor(clRed);
        for (const auto& [x, y] : points) s->AddXYPoint(x, y);
        return s;
    }
    // Every series' drawing into a fresh trace.
    void Draw() {
        // The layout comes before the log is cleared, so what it may record does not mix with the
        // drawing. Series are then drawn in the panel's list order, which the tests rely on when
        // they take the last polygon as the upper area.
        panel.LayOut();
        panel.Trace.ClearLog();
        for (TChartSeries* s : panel.SeriesList()) {
            s->CalcVisibleRange();
            s->DrawValueRange();
        }
    }
    // The calls of a drawing whose names start with one of the prefixes.
    Calls Drawn(std::initializer_list<const char*> prefixes) {
        // Each call lays out and draws the whole chart again, so settings changed since the last
        // call take effect. A call that matches two of the prefixes would be listed twice, so the
        // prefixes given should not overlap.
        Draw();
        Calls out;
        for (const std::string& c : panel.Trace.Log())
            for (const char* p : prefixes)
                if (c.starts_with(p)) out.push_back(c);
        return out;
    }
    test::TTestPanel panel;
};

TEST(LineSeries, ALineEnteringFromTheLeftStartsAtTheEdge) {
    // Points at 0, 10 .. 100; the axis shows 45..145, one pixel per unit,
    // so the first visible point is 5 (x 50, pixel 5).
    for (const bool stairs : {false, true}) {
        SeriesChart chart;
        auto* line = chart.Add<TLineSeries>();
        // Point 5 alone is raised to 60 and the others lie at 40. The segment entering the chart
        // therefore slopes, and its height at the edge shows whether it was cut in the right
        // place.
        for (int i = 0; i <= 10; ++i) line->AddXYPoint(i * 10, i == 5 ? 60 : 40);
        line->SetStairs(stairs);
        // With this range the pixel is x - 45. Point 4 lies at -5 and point 5 at 5, so the edge at
        // 0 is halfway between heights 60 and 40, which gives 50. The last point, 100, lands on
        // pixel 55.
        chart.panel.BottomAxis().SetMinMax(45, 145);
        const Calls calls = chart.Drawn({"Polyline"});
        ASSERT_EQ(calls.size(), 1u);
        // Segment 4-5 crosses the edge (value 45) at y 50; stairs keep the
        // height of point 4.
        EXPECT_TRUE(calls[0].starts_with(stairs ? "Polyline((0,60),(5,60),(5,40)," : "Polyline((0,50),(5,40),"))
            << calls[0];
        EXPECT_TRUE(calls[0].ends_with(",(55,60))")) << calls[0];
    }
}

TEST(LineSeries, StacksSumOnlyPositiveValuesBelow) {
    // Pixels are 100 minus the stacked value: 30 + 20 = 50 gives 50, and -5 with 20 gives 80,
    // because the -5 is left out of the sum. In the 100% stack the last series always tops out at
    // 100 when there is something to share, hence pixel 0.
    const struct {
        TCustomSeriesStack stack;
        double first, second;
        int pixel;     // of the second series' point
        double highest; // of the second series' values
    } cases[] = {
        {cssNone, 2, -1, 101, 0},     // on its own (-1 lies below the axis)
        {cssStack, 2, -1, 99, 1},      // at 2 - 1 = 1
        {cssStack, 30, 20, 50, 50},    // at 50
        {cssStack, -5, 20, 80, 20},    // a negative value below adds nothing
        {cssStack100, 30, 10, 0, 100}, // the top of the whole stack
        {cssStack100, 0, 0, 100, 100}, // nothing at all: the axis's end
    };
    for (const auto& c : cases) {
        SeriesChart chart;
        auto* a = chart.Add<TLineSeries>({{10, c.first}});
        auto* b = chart.Add<TLineSeries>({{10, c.second}});
        // Stacking is set on the first series alone and read back from the second, so this also
        // checks that the setting reaches other series of the class in the chart.
        a->SetStacked(c.stack);
        EXPECT_EQ(b->Stacked(), c.stack); // shared with the class
        chart.panel.LayOut();
        EXPECT_EQ(b->YScreenPos(0), c.pixel) << int(c.stack) << " " << c.first << " " << c.second;
        // Without stacking the highest value is not compared, so the 0 in that row of the table is
        // not used.
        if (c.stack != cssNone) { EXPECT_EQ(b->HighestY(), c.highest); }
    }
}

TEST(LineSeries, ANullPointBreaksTheLineAndHidesOnlyItsPointer) {
    SeriesChart chart;
    auto* line = chart.Add<TLineSeries>({{0, 0}, {10, 10}});
    line->AddNullXYPoint(20, 20);
    line->AddXYPoint(30, 30);
    line->AddXYPoint(40, 40);
    line->Pointer().SetVisible(true);
    // The order of the calls matters as much as the coordinates: a pointer comes after the line it
    // sits on and so covers it. A pointer reaches 4 pixels each way, with the right and bottom
    // edges exclusive, so x 10 gives 6 to 15. No rectangle appears around the null point at
    // (20,80).
    EXPECT_EQ(chart.Drawn({"Polyline", "Rectangle"}),
              (Calls{"Polyline((0,100),(10,90))", "Rectangle(-4,96,5,105)", // pointer 0 after its segment
                     "Rectangle(6,86,15,95)",                              // pointer 1 at the gap
                     "Polyline((30,70),(40,60))", "Rectangle(26,66,35,75)", "Rectangle(36,56,45,65)"}));
}

TEST(LineSeries, OutLineIsDrawnFirstTwiceItsWidthPlusTwo) {
    SeriesChart chart;
    auto* line = chart.Add<TLineSeries>({{0, 0}, {10, 10}});
    line->OutLine().SetVisible(true);
    line->OutLine().SetColor(clBlue);
    line->OutLine().SetWidth(1);
    // The four calls are a pen and a line for the outline, then a pen and a line for the series.
    // The outline pen is 2 * 1 + 2 = 4 wide, which leaves a rim visible once the red line is drawn
    // over it. The log writes colours as blue, green, red, so $FF0000 is blue.
    const Calls calls = chart.Drawn({"SelectPen", "Polyline"});
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_TRUE(calls[0].starts_with("SelectPen(solid,4,$FF0000")) << calls[0];
    EXPECT_TRUE(calls[2].starts_with("SelectPen(solid,1,$0000FF")) << calls[2];
}

// Stairs in 2D as lines; in 3D as the two faces, the one along the value
// axis darker (compared with the same faces drawn directly).
TEST(LineSeries, StairsNormalAndInvertedBothWaysFlatAndIn3D) {
    // In the flat case both lines start at (10,90). Normal stairs go across to the next x and then
    // up, while inverted stairs go up first and then across. Just the middle corner differs
    // between the two.
    const struct {
        bool horizontal, inverted;
        Calls flat;
    } cases[] = {
        {false, false, {"Polyline((10,90),(30,90),(30,60))"}},
        {false, true, {"Polyline((10,90),(10,60),(30,60))"}},
        {true, false, {"Polyline((10,90),(40,90),(40,70))"}},
        {true, true, {"Polyline((10,90),(10,70),(40,70))"}},
    };
    for (const auto& c : cases) {
        for (const bool is3D : {false, true}) {
            SeriesChart chart;
            chart.panel.SetView3D(is3D);
            TLineSeries* line = c.horizontal ? chart.Add<THorizLineSeries>() : chart.Add<TLineSeries>();
            line->AddXYPoint(10, 10);
            line->AddXYPoint(c.horizontal ? 40 : 30, c.horizontal ? 30 : 40);
            line->SetStairs(true);
            line->SetInvertedStairs(c.inverted);
            // The depths are fixed at 0 and 10 so that the faces drawn by hand below can be given
            // the same ones.
            line->StartZ = 0;
            line->EndZ = 10;
            if (!is3D) {
                EXPECT_EQ(chart.Drawn({"Polyline"}), c.flat) << c.horizontal << c.inverted;
                continue;
            }
            // The drawn faces are copied out here, because the same trace is cleared and used
            // again for the reference faces.
            const Calls drawn = chart.Drawn({"Polygon"});
            // The same faces straight onto the canvas.
            chart.panel.Trace.ClearLog();
            TPlotCanvas3D& canvas = chart.panel.Canvas();
            // These are the two points in pixels: (10,10) becomes (10,90), and the second point
            // becomes (30,60) for the vertical series or (40,70) for the horizontal one.
            const int px = 10, py = 90, x = c.horizontal ? 40 : 30, y = c.horizontal ? 70 : 60;
            const bool acrossFirst = c.horizontal == c.inverted;
            if (acrossFirst) {
                canvas.RectangleXZ(px, py, x, 0, 10);
                canvas.RectangleYZ(x, py, y, 0, 10);
            } else {
                canvas.RectangleYZ(px, py, y, 0, 10);
                canvas.RectangleXZ(px, y, x, 0, 10);
            }
            // Comparing two logs rather than fixed strings leaves projection and polygon format to
            // the canvas. The faces must still come in the same order, since the lists are
            // compared entry by entry.
            EXPECT_EQ(drawn, chart.panel.Trace.Calls("Polygon")) << c.horizontal << c.inverted;
        }
    }
}

TEST(CustomSeries, MarginsForPointersStairsOutlineAndMarks) {
    // A visible pointer asks for its size plus one: 6 gives 7 at the sides, and the default height
    // gives 5. The callout's length and distance add up, 8 + 3 = 11, and count at the top alone.
    // Where pointers and marks meet, the top stays at the pointers' 5 and the callout's 2 is not
    // added to it.
    const struct {
        const char* what;
        std::function<void(TCustomSeries&)> set;
        int left, right, top, bottom;
    } cases[] = {
        {"a line needs none", [](TCustomSeries&) {}, 0, 0, 0, 0},
        {"pointers", [](TCustomSeries& s) { s.Pointer().SetVisible(true), s.Pointer().SetHorizSize(6); }, 7, 7, 5, 5},
        {"pointers not inflating",
         [](TCustomSeries& s) { s.Pointer().SetVisible(true), s.Pointer().SetInflateMargins(false); }, 0, 0, 0, 0},
        {"stairs: the pen's width", [](TCustomSeries& s) { s.SetStairs(true), s.LinePen().SetWidth(3); }, 3, 3, 3, 3},
        {"outline", [](TCustomSeries& s) { s.OutLine().SetVisible(true), s.OutLine().SetWidth(2); }, 2, 2, 2, 2},
        {"marks above: callout length and distance",
         [](TCustomSeries& s) {
             s.Marks().SetVisible(true);
             s.Marks().Callout().SetLength(8);
             s.Marks().Callout().SetDistance(3);
         },
         0, 0, 11, 0},
        {"marks and pointers",
         [](TCustomSeries& s) {
             s.Pointer().SetVisible(true);
             s.Marks().SetVisible(true);
             s.Marks().Callout().SetLength(2);
         },
         5, 5, 5, 5},
    };
    for (const auto& c : cases) {
        SeriesChart chart;
        auto* line = chart.Add<TLineSeries>();
        c.set(*line);
        // Starting from -1, a margin that the series fails to set shows up as an error instead of
        // passing for an expected 0.
        int left = -1, right = -1, top = -1, bottom = -1;
        line->HorizontalAxisMargins(left, right);
        line->VerticalAxisMargins(top, bottom);
        EXPECT_EQ((std::vector<int>{left, right, top, bottom}), (std::vector<int>{c.left, c.right, c.top, c.bottom}))
            << c.what;
    }
    // A horizontal series keeps its marks' room on the right; a 3D ribbon
    // of height 5 asks for 5 below.
    SeriesChart chart;
    auto* h = chart.Add<THorizLineSeries>();
    h->Marks().SetVisible(true);
    int left = 0, right = 0;
    h->HorizontalAxisMargins(left, right);
    EXPECT_EQ(right, 8);
    chart.panel.SetView3D(true);
    auto* ribbon = chart.Add<TLineSeries>();
    // The height of 5 turns the line into a ribbon that hangs below its points, and the bottom
    // margin makes room for it in 3D.
    ribbon->SetLineHeight(5);
    int top = 0, bottom = 0;
    ribbon->VerticalAxisMargins(top, bottom);
    EXPECT_EQ(bottom, 5);
}

TEST(CustomSeries, PointAtPixelAnswersPointsSegmentsAndPointers) {
    // The points lie at pixels (10,90), (20,80) and (30,90). On a segment the answer is the index
    // of the point where it starts, so (25,85) gives 1. The point series has no segments, and
    // (15,85) is 5 pixels from both neighbours, just outside pointers that reach 4.
    const struct {
        bool point;
        int x, y, index;
    } cases[] = {
        {false, 10, 90, 0}, {false, 20, 80, 1}, {false, 15, 85, 0}, {false, 25, 85, 1}, {false, 15, 50, -1},
        {true, 11, 89, 0},  {true, 15, 85, -1}, {true, 40, 99, 3},
    };
    for (const auto& c : cases) {
        SeriesChart chart;
        // Both branches of the conditional need one common type, and the two series classes are
        // different, so one side is cast to the base class.
        TCustomSeries* s = c.point ? static_cast<TCustomSeries*>(chart.Add<TPointSeries>({{10, 10}, {20, 20}, {30, 10}}))
                                   : chart.Add<TLineSeries>({{10, 10}, {20, 20}, {30, 10}});
        if (c.point) s->AddXYPoint(40, 0);
        int clicked = -1;
        // The value -1 means that the handler was not called. The point series must report the
        // index it hits, while the line series answers with an index but must not fire the event,
        // as its pointers are not shown.
        s->OnClickPointer = [&](TCustomSeries*, int index, int, int) { clicked = index; };
        chart.panel.LayOut();
        s->CalcVisibleRange();
        EXPECT_EQ(s->PointAtPixel(c.x, c.y), c.index) << c.point << " " << c.x << "," << c.y;
        EXPECT_EQ(clicked, c.point ? c.index : -1);
    }
}

TEST(AreaSeries, FillsDownToTheAxisOrToItsOrigin) {
    // The outline starts at the floor under the first point, runs up and along the values, and
    // returns to the floor under the last. The floor is the axis end at y 100, or y 95 for an
    // origin of 5.
    const struct {
        bool useOrigin;
        const char* polygon;
    } cases[] = {
        {false, "Polygon((10,100),(10,80),(30,60),(30,100))"},
        {true, "Polygon((10,95),(10,80),(30,60),(30,95))"},
    };
    for (const auto& c : cases) {
        SeriesChart chart;
        auto* area = chart.Add<TAreaSeries>({{10, 20}, {30, 40}});
        area->SetUseYOrigin(c.useOrigin);
        // The origin is set in both cases, so the first one also shows that it has no effect until
        // SetUseYOrigin turns it on. LowestY follows the same rule: 5 with the origin, otherwise
        // the smallest value, 20.
        area->SetYOrigin(5);
        EXPECT_EQ(chart.Drawn({"Polygon"}), Calls{c.polygon});
        EXPECT_EQ(area->LowestY(), c.useOrigin ? 5 : 20);
    }
    SeriesChart chart;
    auto* area = chart.Add<TAreaSeries>();
    const std::pair<TMultiArea, TCustomSeriesStack> names[] = {
        {maStacked, cssStack}, {maStacked100, cssStack100}, {maNone, cssNone}};
    for (const auto& [multi, stack] : names) {
        // The area's own setting and the stacking mode must stay in step, so one is set and both
        // are read. Ending with maNone checks that stacking can also be turned off again.
        area->SetMultiArea(multi);
        EXPECT_EQ(area->Stacked(), stack);
        EXPECT_EQ(area->MultiArea(), multi);
    }
}

TEST(AreaSeries, StackedAreasStandOnTheOneBelow) {
    SeriesChart chart;
    auto* low = chart.Add<TAreaSeries>({{10, 20}, {30, 20}});
    auto* high = chart.Add<TAreaSeries>({{10, 10}, {30, 30}});
    // The mode is set on the upper area and must show on the lower one too, as the stack is
    // shared.
    high->SetMultiArea(maStacked);
    EXPECT_EQ(low->MultiArea(), maStacked);
    chart.Draw();
    // The upper area runs from the lower one's top (y 80) to its own.
    EXPECT_EQ(chart.panel.Trace.Calls("Polygon").back(), "Polygon((10,80),(10,70),(30,50),(30,80))");
    EXPECT_EQ(high->GetOriginPos(1), 80);
    EXPECT_EQ(high->HighestY(), 50);
}

TEST(CustomSeries, HugeAndMissingValuesDrawAtDefinedPixels) {
    SeriesChart chart;
    // A value of 1e300 does not fit an int and a NaN has no pixel at all, so both have to be dealt
    // with before they become coordinates. The line, its pointers and the area each take such
    // values along their own drawing path.
    auto* line = chart.Add<TLineSeries>({{0, 0}, {10, 1e300}, {20, std::nan("")}, {30, -1e300}});
    line->Pointer().SetVisible(true);
    auto* area = chart.Add<TAreaSeries>({{0, 0}, {10, 1e300}, {20, std::nan("")}});
    (void)area;
    chart.Draw();
    for (const std::string& c : chart.panel.Trace.Log()) {
        // Every coordinate drawn is a plain number within the clamp.
        EXPECT_EQ(c.find("nan"), std::string::npos) << c;
        // These digits begin both limits of a 32-bit int, 2147483647 and -2147483648, so the
        // search finds a coordinate that ended at either of them.
        EXPECT_EQ(c.find("2147483"), std::string::npos) << c;
    }
    // An empty log would satisfy the loop above, so this makes sure that a line was drawn.
    EXPECT_FALSE(chart.panel.Trace.Calls("Polyline").empty());
}

// A 3D ribbon of height 5: the front face, the plane, and at the last point
// the end face; the same calls as the canvas's own.
TEST(LineSeries, RibbonWithHeightIn3D) {
    SeriesChart chart;
    chart.panel.SetView3D(true);
    auto* line = chart.Add<TLineSeries>({{10, 10}, {30, 10}});
    line->SetLineHeight(5);
    line->StartZ = 0, line->EndZ = 10;
    const Calls drawn = chart.Drawn({"Polygon"});
    chart.panel.Trace.ClearLog();
    TPlotCanvas3D& canvas = chart.panel.Canvas();
    // The ribbon's upper edge is at y 90 and its lower edge at 90 + 5 = 95. The order of the three
    // faces and of the corners within each must match the series' drawing, because the logged
    // strings are compared as they stand.
    canvas.PlaneFourPoints({30, 90}, {10, 90}, {10, 95}, {30, 95}, 0);
    canvas.RectangleYZ(30, 90, 95, 0, 10);
    canvas.PlaneBetweenDepths({10, 90}, {30, 90}, 0, 10);
    EXPECT_EQ(drawn, chart.panel.Trace.Calls("Polygon"));
}

TEST(CustomSeries, LegendSymbols) {
    // The symbol area is 30 by 12, so its centre is (15,6). The plain line runs through y 6. A
    // default pointer reaches 4 each way, giving 11 to 20 across, and a horizontal size of 8 gives
    // 7 to 24. The area series fills the whole rectangle instead.
    const struct {
        const char* what;
        TCustomSeries* (*make)(SeriesChart&);
        Calls calls;
    } cases[] = {
        {"line with pointers: the line, then a pointer within a third",
         [](SeriesChart& c) -> TCustomSeries* {
             auto* s = c.Add<TLineSeries>();
             s->Pointer().SetVisible(true);
             s->Pointer().SetHorizSize(8);
             return s;
         },
         {"MoveTo(0,6)", "LineTo(30,6)", "Rectangle(7,2,24,11)"}},
        {"plain line", [](SeriesChart& c) -> TCustomSeries* { return c.Add<TLineSeries>(); },
         {"MoveTo(0,6)", "LineTo(30,6)"}},
        {"points", [](SeriesChart& c) -> TCustomSeries* { return c.Add<TPointSeries>(); }, {"Rectangle(11,2,20,11)"}},
        {"area: the rectangle", [](SeriesChart& c) -> TCustomSeries* { return c.Add<TAreaSeries>(); },
         {"Rectangle(0,0,30,12)"}},
    };
    for (const auto& c : cases) {
        SeriesChart chart;
        TCustomSeries* s = c.make(chart);
        chart.panel.Trace.ClearLog();
        // The index -1 belongs to no point of the series, which is empty here in any case.
        s->DrawLegendSymbol(-1, {0, 0, 30, 12}, {});
        Calls drawn;
        for (const std::string& call : chart.panel.Trace.Log())
            for (const char* name : {"MoveTo", "LineTo", "Rectangle", "Polyline"})
                if (call.starts_with(name)) drawn.push_back(call);
        EXPECT_EQ(drawn, c.calls) << c.what;
    }
}

TEST(AreaSeries, TheHorizontalAreaPutsItsMarksToTheRight) {
    SeriesChart chart;
    auto* area = chart.Add<THorizAreaSeries>({{30, 60}});
    auto* line = chart.Add<TLineSeries>({{30, 60}});
    for (TCustomSeries* s : {static_cast<TCustomSeries*>(area), static_cast<TCustomSeries*>(line)}) {
        s->Marks().Callout().SetLength(8);
        s->Marks().Callout().SetDistance(2);
    }
    chart.panel.LayOut();
    // A mark 20 x 10 centred above the point (30, 40), its arrow up from it.
    const TSeriesMarkPosition start{{30, 40}, false, {30, 30}, false, 10, {20, 20}, 20};
    TSeriesMarkPosition right = start;
    // DrawPointMark changes the position passed to it, so each series gets its own copy of the
    // start. The arrow becomes level at y 30 and runs from x 32, past the distance of 2, to x 40.
    // The mark begins at x 40 and is centred on the arrow, half its height of 10 above it.
    area->DrawPointMark(0, "m", right);
    EXPECT_EQ(right.LeftTop, (TPoint{20 + 10 + 10, 30 - 5}));
    EXPECT_EQ(right.ArrowTo, (TPoint{30 + 10, 30}));
    EXPECT_EQ(right.ArrowFrom, (TPoint{30 + 2, 30}));
    // A vertical series raises its mark by the callout instead.
    TSeriesMarkPosition raised = start;
    line->DrawPointMark(0, "m", raised);
    EXPECT_LT(raised.LeftTop.Y, start.LeftTop.Y);
    EXPECT_EQ(raised.LeftTop.X, start.LeftTop.X);
}

TEST(CustomSeries, GalleryVariants) {
    // The variant is a position in the list of names, counted from 0: for the line, 3 is "Height"
    // and 7 is "No Border". Reordering the names therefore changes what a number applies. Rows
    // with an empty list try another variant of a class whose names are already checked.
    const struct {
        TCustomSeries* (*make)(SeriesChart&);
        Calls names;
        int variant;
        std::function<bool(TCustomSeries&)> applied;
    } cases[] = {
        {[](SeriesChart& c) -> TCustomSeries* { return c.Add<TLineSeries>(); },
         {"Normal", "Stairs", "Points", "Height", "Hollow", "Colors", "Marks", "No Border"},
         3,
         [](TCustomSeries& s) { return s.LineHeight() == 5; }},
        {[](SeriesChart& c) -> TCustomSeries* { return c.Add<TLineSeries>(); }, {}, 7,
         [](TCustomSeries& s) { return !s.LinePen().Visible(); }},
        {[](SeriesChart& c) -> TCustomSeries* { return c.Add<TAreaSeries>(); },
         {"Normal", "Stairs", "Marks", "Colors", "Hollow", "No Lines", "Stack", "Stack 100%", "Points", "Gradient"},
         7,
         [](TCustomSeries& s) { return s.Stacked() == cssStack100; }},
        {[](SeriesChart& c) -> TCustomSeries* { return c.Add<TAreaSeries>(); }, {}, 5,
         [](TCustomSeries& s) { return !s.AreaLinesPen().Visible(); }},
        {[](SeriesChart& c) -> TCustomSeries* { return c.Add<TPointSeries>(); },
         {"Normal", "Colors", "Marks", "Hollow", "No Border", "Gradient", "Point 2D", "Triangle", "Star", "Circle",
          "Down Tri.", "Cross", "Diamond"},
         9,
         [](TCustomSeries& s) { return s.Pointer().Style() == psCircle && s.Pointer().HorizSize() == 8; }},
        {[](SeriesChart& c) -> TCustomSeries* { return c.Add<TPointSeries>(); }, {}, 6,
         [](TCustomSeries& s) { return !s.Pointer().Draw3D(); }},
    };
    for (const auto& c : cases) {
        SeriesChart chart;
        TCustomSeries* s = c.make(chart);
        if (!c.names.empty()) {
            Calls names;
            s->FillSubGallery([&](const std::string& n) { names.push_back(n); });
            EXPECT_EQ(names, c.names);
        }
        s->ApplySubGalleryVariant(c.variant);
        EXPECT_TRUE(c.applied(*s)) << s->ClassName() << " " << c.variant;
    }
}

// Renders the chart's series into an image saved under name.
QImage Render(SeriesChart& chart, const char* name) {
    TQtDevice device(100, 100);
    TPlotCanvas3D& canvas = chart.panel.Canvas();
    // AttachDevice returns the device that was attached before. It must be put back before this
    // function ends, because the picture device is a local and the canvas would otherwise point to
    // a destroyed object.
    TPlotDevice* resting = canvas.AttachDevice(&device);
    chart.Draw();
    canvas.AttachDevice(resting);
    // The image belongs to the device, so a copy is taken to return after the device is gone.
    const QImage image = *device.Image();
    // An ASSERT cannot be used in a function that returns a value, so a failed save is reported
    // and the pixel checks still run.
    EXPECT_TRUE(image.save(test::OutputFile(name)));
    return image;
}

TEST(CustomSeries, LinePointAndAreaPictures) {
    {
        // Top half: a line through 5 points with square pointers; bottom
        // half: its stairs.
        SeriesChart chart;
        // This line keeps to values from 60 to 95 and the stairs to values from 10 to 45, so
        // neither can colour a pixel tested for the other.
        auto* line = chart.Add<TLineSeries>({{10, 60}, {30, 90}, {50, 70}, {70, 95}, {90, 80}});
        line->Pointer().SetVisible(true);
        auto* stairs = chart.Add<TLineSeries>({{10, 10}, {30, 40}, {50, 20}, {70, 45}, {90, 30}});
        stairs->SetSeriesColor(clBlue);
        stairs->SetStairs(true);
        const QImage image = Render(chart, "line_point.png");
        // The mask removes the alpha byte. Qt's pixels are ordered red, green, blue, so red is
        // 0xFF0000 here, while the trace writes it as $0000FF.
        const auto at = [&](int x, int y) { return image.pixel(x, y) & 0xFFFFFF; };
        EXPECT_EQ(at(30, 10), 0xFF0000u);     // inside the pointer at (30, 10)
        EXPECT_EQ(at(20, 25), 0xFF0000u);     // on the line from (10, 40) to (30, 10)
        EXPECT_EQ(at(20, 90), 0x0000FFu);     // the step across at y 90
        EXPECT_EQ(at(30, 75), 0x0000FFu);     // and up at x 30
        // A straight line from (10,90) to (30,60) would pass through (20,75), so white here shows
        // that the step was drawn instead.
        EXPECT_EQ(at(20, 75), 0xFFFFFFu);     // not straight across
    }
    {
        // An area to the bottom, one to the level of 5, and a horizontal one.
        SeriesChart chart;
        auto* area = chart.Add<TAreaSeries>({{0, 20}, {30, 30}});
        auto* raised = chart.Add<TAreaSeries>({{40, 20}, {60, 30}});
        raised->SetSeriesColor(clLime);
        raised->SetUseYOrigin(true);
        raised->SetYOrigin(5);
        // The area lies between the left axis and the line from (30,40) to (20,10) in pixels. At y
        // 20 that edge is at about x 23, so x 5 is inside and x 35 is outside.
        auto* horiz = chart.Add<THorizAreaSeries>({{30, 60}, {20, 90}});
        horiz->SetSeriesColor(clBlue);
        (void)area;
        const QImage image = Render(chart, "area.png");
        const auto at = [&](int x, int y) { return image.pixel(x, y) & 0xFFFFFF; };
        EXPECT_EQ(at(15, 98), 0xFF0000u);  // filled to the bottom
        EXPECT_EQ(at(50, 90), 0x00FF00u);  // filled down to 5 (y 95)
        EXPECT_EQ(at(50, 98), 0xFFFFFFu);  // and not below
        EXPECT_EQ(at(5, 20), 0x0000FFu);   // the horizontal area from the left
        EXPECT_EQ(at(35, 20), 0xFFFFFFu);
    }
}

} // namespace customseries_test
