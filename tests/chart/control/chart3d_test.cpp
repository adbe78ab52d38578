// The chart in 3D: the room the depth takes from the plot rectangle, the
// side walls' facing tests and the walls drawn in front of the series.
#include "charttest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

namespace sx {
namespace chart3d_test {

using test::TTraceChart;

// A series drawn without axes, as a pie is.
class TNoAxesSeries : public TChartSeries {
public:
    bool UsesAxes() const override { return false; }
};

TEST(Chart3D, TheOrthogonalDepthTakesRoomBesideAndAboveThePlot) {
    struct Case {
        const char* what;
        bool view3D, orthogonal;
        int orthoAngle, backSize, rightSize;
        bool rightVisible, noAxes;
        int dLeft, dTop, dRight; // moves, positive inwards
    };
    // 400 wide at 15 %: one slot of 6 pixels of depth and height.
    const Case cases[] = {
        {"45: the right edge and the top", true, true, 45, 0, 0, false, false, 0, 6, 6},
        {"45 with a back wall 3 thick", true, true, 45, 3, 0, false, false, 0, 9, 9},
        {"45 with a right wall 2 thick", true, true, 45, 0, 2, true, false, 0, 6, 9},
        {"135: the left edge, one more for the left wall", true, true, 135, 3, 0, false, false, 10, 9, 0},
        {"rotated: no room taken", true, false, 45, 3, 0, false, false, 0, 0, 0},
        {"flat", false, true, 45, 3, 0, false, false, 0, 0, 0},
        {"pies only: no back wall", true, true, 45, 3, 0, false, true, 0, 6, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TTraceChart chart;
        chart.SetView3D(c.view3D);
        chart.View3DOptions().SetOrthogonal(c.orthogonal);
        chart.View3DOptions().SetOrthoAngle(c.orthoAngle);
        chart.BackWall().SetSize(c.backSize);
        chart.RightWall().SetSize(c.rightSize);
        chart.RightWall().SetVisible(c.rightVisible);
        if (c.noAxes) (new TNoAxesSeries)->SetParentChart(&chart);
        TRect before, after;
        chart.Draw([&] {
            chart.ChartRect = {0, 0, 400, 250};
            chart.NormalizePlotRect();
            before = chart.ChartRect;
            chart.SeriesDepthCounter = 0;
            chart.CalcPlotRect();
            after = chart.ChartRect;
        });
        EXPECT_EQ(after.Left - before.Left, c.dLeft);
        EXPECT_EQ(after.Top - before.Top, c.dTop);
        EXPECT_EQ(before.Right - after.Right, c.dRight);
        EXPECT_EQ(after.Bottom, before.Bottom);
        EXPECT_EQ(chart.ChartWidth, after.Right - after.Left);
    }
}


// The index of the first logged polygon holding every point; -1.
int PolygonAt(const std::vector<std::string>& log, std::initializer_list<TPoint> points) {
    for (size_t i = 0; i < log.size(); ++i) {
        if (log[i].rfind("Polygon(", 0) != 0) continue;
        bool all = true;
        for (TPoint p : points)
            all = all && log[i].find("(" + std::to_string(p.X) + "," + std::to_string(p.Y) + ")") != std::string::npos;
        if (all) return int(i);
    }
    return -1;
}

TEST(Chart3D, SideWallsFacingTheViewerAreDrawnAfterTheSeries) {
    struct Case {
        int orthoAngle;
        bool rightInFront, leftInFront;
    };
    const Case cases[] = {{45, true, false}, {135, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orthoAngle);
        TTraceChart chart;
        chart.SetView3D(true);
        chart.View3DOptions().SetOrthoAngle(c.orthoAngle);
        chart.RightWall().SetVisible(true);
        chart.NewSeries("a")->AddXYPoint(0, 1);
        size_t seriesStart = 0, seriesEnd = 0;
        chart.OnDrawStep = [&](const char* step) {
            if (std::string(step) == "BeforeDrawSeries") seriesStart = chart.Trace.Log().size();
            if (std::string(step) == "TitlesAndLegendAfter") seriesEnd = chart.Trace.Log().size();
        };
        chart.Draw();
        EXPECT_EQ(chart.RightWallInFront(), c.rightInFront);
        EXPECT_EQ(chart.LeftWallInFront(), c.leftInFront);
        const TRect r = chart.ChartRect;
        const int w = chart.Width3D;
        ASSERT_GT(w, 0);
        const TPlotCanvas3D& canvas = chart.Canvas();
        const auto& log = chart.Trace.Log();
        const int right = PolygonAt(log, {canvas.ProjectPoint(r.Right, r.Top, 0), canvas.ProjectPoint(r.Right, r.Bottom, w + 1)});
        const int left = PolygonAt(log, {canvas.ProjectPoint(r.Left, r.Top, 0), canvas.ProjectPoint(r.Left, r.Bottom, w)});
        ASSERT_NE(right, -1);
        ASSERT_NE(left, -1);
        EXPECT_EQ(size_t(right) >= seriesEnd, c.rightInFront);
        EXPECT_EQ(size_t(left) >= seriesEnd, c.leftInFront);
        EXPECT_EQ(size_t(right) < seriesStart, !c.rightInFront);
        EXPECT_EQ(size_t(left) < seriesStart, !c.leftInFront);
    }
}

TEST(Chart3D, TheDepthAxisShowsTheSeriesTitles) {
    TTraceChart chart;
    chart.SetView3D(true);
    chart.DepthAxis().SetVisible(true);
    chart.NewSeries("North")->AddXYPoint(0, 1);
    chart.NewSeries("South")->AddXYPoint(0, 2);
    chart.Draw();
    const auto texts = chart.Trace.Calls("TextOut");
    const auto at = [&](const char* title) {
        return std::find_if(texts.begin(), texts.end(),
                            [&](const std::string& t) { return t.find(std::string("\"") + title + "\"") != std::string::npos; });
    };
    ASSERT_NE(at("North"), texts.end());
    ASSERT_NE(at("South"), texts.end());
    // The first series stands deepest: at 45 degrees its title lies further
    // right and up.
    int nx = 0, ny = 0, sx = 0, sy = 0;
    ASSERT_EQ(std::sscanf(at("North")->c_str(), "TextOut(%d,%d", &nx, &ny), 2) << *at("North");
    ASSERT_EQ(std::sscanf(at("South")->c_str(), "TextOut(%d,%d", &sx, &sy), 2) << *at("South");
    EXPECT_EQ(nx - sx, chart.SeriesDepthWidth);
    EXPECT_EQ(sy - ny, chart.SeriesDepthWidth);
    // Flat charts have no depth axis.
    chart.SetView3D(false);
    chart.Draw();
    const auto flat = chart.Trace.Calls("TextOut");
    EXPECT_EQ(std::count_if(flat.begin(), flat.end(), [](auto& t) { return t.find("\"North\"") != std::string::npos; }), 0);
}

} // namespace chart3d_test
} // namespace sx
