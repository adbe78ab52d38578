// The chart in 3D: the room the depth takes from the plot rectangle, the
// side walls' facing tests and the walls drawn in front of the series.
#include "charttest.h"

#include <gtest/gtest.h>

#include <algorithm>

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

} // namespace chart3d_test
} // namespace sx
