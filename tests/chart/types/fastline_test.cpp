// The fast line: which points it joins, skips and breaks at, stairs, its
// pen and colour, margins, drawing a new point alone, and hit tests.
#include "chart/testpanel.h"
#include "chart/types/fastline.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace sx::fastline_test {
namespace {

// A 100 x 100 chart whose axes show 0..100: x = value, y = 100 - value.
struct FastLineChart {
    // The series already exists here, as the member initialisers run before this body. One unit is
    // again one pixel until a test changes an axis range.
    FastLineChart() {
        panel.SetChartRect({0, 0, 100, 100});
        panel.BottomAxis().SetMinMax(0, 100);
        panel.LeftAxis().SetMinMax(0, 100);
        line->SetParentChart(&panel);
    }
    // The pen moves and lines of one drawing (joined runs as polylines).
    std::vector<std::string> Draw() {
        panel.LayOut();
        panel.Trace.ClearLog();
        // The visible range decides which points DrawValueRange goes through, so it is worked out
        // again for each drawing, after the layout has settled the axes.
        line->CalcVisibleRange();
        line->DrawValueRange();
        std::vector<std::string> calls;
        for (const std::string& c : panel.Trace.Log())
            if (c.starts_with("MoveTo") || c.starts_with("LineTo") || c.starts_with("Polyline")) calls.push_back(c);
        return calls;
    }
    test::TTestPanel panel;
    TFastLineSeries* line = new TFastLineSeries;
};

using Calls = std::vector<std::string>;

TEST(FastLine, JoinsSkipsAndBreaksAsSet) {
    struct Point {
        double x, y;
        bool null;
    };
    // Two kinds of skipping are told apart. A point on the same pixel as the one before is dropped
    // even when all points are drawn, while a point in the same column but at another height is
    // dropped only when they are not. A null point that is ignored as such joins the line at its
    // own coordinates.
    const struct {
        const char* what;
        std::vector<Point> points;
        bool drawAll, ignoreNulls, stairs, inverted;
        Calls calls;
    } cases[] = {
        {"same pixel skipped",
         {{0, 0, false}, {0, 0, false}, {10, 0, false}},
         true, true, false, false,
         {"Polyline((0,100),(10,100))"}},
        {"same column drawn while all points are",
         {{0, 0, false}, {0, 5, false}, {0, 10, false}, {10, 10, false}},
         true, true, false, false,
         {"Polyline((0,100),(0,95),(0,90),(10,90))"}},
        {"same column skipped whatever y",
         {{0, 0, false}, {0, 5, false}, {0, 10, false}, {0, 20, false}, {0, 30, false}, {10, 10, false}},
         false, true, false, false,
         {"Polyline((0,100),(10,90))"}},
        {"null point breaks the line from 2 to 4",
         {{0, 0, false}, {10, 10, false}, {20, 20, true}, {30, 30, false}, {40, 40, false}},
         true, false, false, false,
         {"Polyline((0,100),(10,90))", "Polyline((30,70),(40,60))"}},
        {"null point joined when ignored",
         {{0, 0, false}, {10, 10, true}, {20, 20, false}},
         true, true, false, false,
         {"Polyline((0,100),(10,90),(20,80))"}},
        {"stairs go across first",
         {{0, 0, false}, {10, 5, false}},
         true, true, true, false,
         {"Polyline((0,100),(10,100),(10,95))"}},
        {"inverted stairs go up first",
         {{0, 0, false}, {10, 5, false}},
         true, true, true, true,
         {"Polyline((0,100),(0,95),(10,95))"}},
    };
    // A long run on one column, stepped over by halving.
    std::vector<Point> run;
    // The x values run from 0 to 0.396 and all fall on pixel 0, while neighbouring y values always
    // differ. Thus no point repeats the pixel before it, and drawing all points must keep the
    // whole run.
    for (int i = 0; i < 100; ++i) run.push_back({i * 0.004, double(i % 50), false});
    run.push_back({10, 50, false});
    run.push_back({10.2, 40, false});
    run.push_back({20, 40, false});
    for (const bool all : {false, true}) {
        FastLineChart chart;
        chart.line->SetDrawAllPoints(all);
        for (const Point& p : run) chart.line->AddXYPoint(p.x, p.y);
        const Calls calls = chart.Draw();
        ASSERT_EQ(calls.size(), 1u);
        // One point is left per column: the first of the run at (0,100), then (10,50), then
        // (20,60), because x 10.2 falls on column 10 again. With all points drawn, the brackets
        // counted are the call's own, the 100 of the run and the 3 after it.
        if (!all) EXPECT_EQ(calls[0], "Polyline((0,100),(10,50),(20,60))");
        else EXPECT_EQ(std::count(calls[0].begin(), calls[0].end(), '('), 1 + 100 + 3);
    }
    for (const auto& c : cases) {
        FastLineChart chart;
        chart.line->SetDrawAllPoints(c.drawAll);
        chart.line->SetIgnoreNulls(c.ignoreNulls);
        chart.line->SetStairs(c.stairs);
        chart.line->SetInvertedStairs(c.inverted);
        for (const Point& p : c.points) {
            if (p.null) chart.line->AddNullXYPoint(p.x, p.y);
            else chart.line->AddXYPoint(p.x, p.y);
        }
        EXPECT_EQ(chart.Draw(), c.calls) << c.what;
    }
}

TEST(FastLine, In3DTheLineRunsAtTheSeriesMiddleDepth) {
    FastLineChart chart;
    chart.panel.SetView3D(true);
    chart.line->MiddleZ = 0;
    chart.line->AddXYPoint(0, 0);
    chart.line->AddXYPoint(10, 10);
    chart.line->AddNullXYPoint(20, 20);
    chart.line->SetIgnoreNulls(false);
    const Calls calls = chart.Draw();
    // Segment by segment through the projection, the gap as a move.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_TRUE(calls[0].starts_with("MoveTo"));
    EXPECT_TRUE(calls[1].starts_with("LineTo"));
    EXPECT_TRUE(calls[2].starts_with("MoveTo"));
}

TEST(FastLine, StartsFromThePointBeforeTheVisibleRange) {
    FastLineChart chart;
    for (int x = 0; x <= 100; x += 20) chart.line->AddXYPoint(x, 50);
    // The axis now spans 40 units over 100 pixels, so a unit is 2.5 pixels. The point at 20 goes
    // to (20 - 30) * 2.5 = -25 and the one at 80 to 125. One point beyond each edge is enough, so
    // those at 0 and 100 are not drawn.
    chart.panel.BottomAxis().SetMinMax(30, 70);
    // Points 1 (20) and 5 (100) lie beyond the axis; the line runs to both edges.
    EXPECT_EQ(chart.Draw(), (Calls{"Polyline((-25,50),(25,50),(75,50),(125,50))"}));
}

TEST(FastLine, ColourAndPenFollowEachOtherAndSetTheMargins) {
    FastLineChart chart;
    TFastLineSeries& line = *chart.line;
    // The chart's free colour reaches the pen too.
    EXPECT_EQ(line.LinePen().Color(), line.SeriesColor());
    line.SetSeriesColor(clRed);
    EXPECT_EQ(line.LinePen().Color(), clRed);
    TChartPen blue;
    blue.SetColor(clBlue);
    blue.SetWidth(4);
    // The colour follows in both directions: setting the series colour recolours the pen, and
    // assigning a pen sets the series colour.
    line.SetLinePen(&blue);
    EXPECT_EQ(line.SeriesColor(), clBlue);

    // The expected margins equal half the pen's width in whole numbers plus one: 1 / 2 + 1 = 1, 2
    // / 2 + 1 = 2 and 4 / 2 + 1 = 3. The four sides get the same room.
    for (const auto& [width, margin] : {std::pair{1, 1}, {2, 2}, {4, 3}}) {
        line.LinePen().SetWidth(width);
        int left = 0, right = 0, top = 0, bottom = 0;
        line.HorizontalAxisMargins(left, right);
        line.VerticalAxisMargins(top, bottom);
        EXPECT_EQ((std::vector<int>{left, right, top, bottom}), (std::vector<int>(4, margin))) << width;
    }
}

TEST(FastLine, WithoutAutoRepaintANewPointDrawsOneSegmentOnly) {
    for (const bool autoRepaint : {true, false}) {
        FastLineChart chart;
        TFastLineSeries& line = *chart.line;
        line.AddXYPoint(0, 0);
        line.AddXYPoint(10, 10);
        // The new point may be drawn the moment it is added, so the axes must already be laid out
        // for its pixels to be right.
        chart.panel.LayOut();
        // Repainting is switched, and the handlers are attached, after the first two points, so
        // the counters and the log record the third point alone.
        line.SetAutoRepaint(autoRepaint);
        int added = 0, repaints = 0;
        line.OnAfterAdd = [&](TChartSeries*, int) { ++added; };
        line.SetOnChange([&](void*) { ++repaints; });
        chart.panel.Trace.ClearLog();
        line.AddXYPoint(20, 30);
        Calls calls;
        for (const std::string& c : chart.panel.Trace.Log())
            if (c.starts_with("MoveTo") || c.starts_with("LineTo")) calls.push_back(c);
        if (autoRepaint) {
            EXPECT_TRUE(calls.empty());
            EXPECT_EQ(added, 1);
            EXPECT_EQ(repaints, 1);
        } else {
            // The segment joins the previous point, (10,90), to the new one at (20,70), with the
            // pen selected once. In this mode neither the added event nor the change event is
            // raised, so code that depends on them learns nothing of the point.
            EXPECT_EQ(calls, (Calls{"MoveTo(10,90)", "LineTo(20,70)"}));
            EXPECT_EQ(chart.panel.Trace.Calls("SelectPen").size(), 1u);
            EXPECT_EQ(added, 0);
            EXPECT_EQ(repaints, 0);
        }
    }
}

TEST(FastLine, PointAtPixelFindsPointsAndSegments) {
    FastLineChart chart;
    chart.line->AddXYPoint(0, 0);
    chart.line->AddXYPoint(20, 20);
    chart.line->AddXYPoint(40, 0);
    chart.panel.LayOut();
    chart.line->CalcVisibleRange();
    // A pixel on a segment answers with the index of the point where it starts, and a pixel on a
    // point with that point's own index, so (20,80) gives 1 and not 0. The pixel (60,100) is level
    // with the last point but past the line's end.
    const struct {
        int x, y, index;
    } cases[] = {
        {0, 100, 0}, {20, 80, 1}, {40, 100, 2}, // the points
        {10, 90, 0}, {30, 90, 1},               // on the segments
        {10, 50, -1}, {60, 100, -1},            // off the line
    };
    for (const auto& c : cases) EXPECT_EQ(chart.line->PointAtPixel(c.x, c.y), c.index) << c.x << "," << c.y;
}

TEST(FastLine, GalleryVariants) {
    FastLineChart chart;
    std::vector<std::string> names;
    chart.line->FillSubGallery([&](const std::string& n) { names.push_back(n); });
    EXPECT_EQ(names, (std::vector<std::string>{"Normal", "Marks", "Dotted", "Stairs"}));
    // The numbers are positions in the list above, counted from 0. They are applied one after
    // another to the same series, so the checks also show that a later variant does not undo an
    // earlier one.
    chart.line->ApplySubGalleryVariant(1);
    chart.line->ApplySubGalleryVariant(2);
    chart.line->ApplySubGalleryVariant(3);
    EXPECT_TRUE(chart.line->Marks().Visible());
    EXPECT_TRUE(chart.line->LinePen().SmallDots());
    EXPECT_TRUE(chart.line->Stairs());
}

} // namespace
} // namespace sx::fastline_test
