// Titles take their room from the chart rectangle (or sit where they were
// put), the 2D back wall frames the plot, and walls keep their default
// colours out of streams.
#include "chart/base/plotutils.h"
#include "chart/control/charttest.h"

#include <gtest/gtest.h>

namespace sx::wallstitles_test {
namespace {

using test::TTraceChart;

std::string Rect(const TRect& r) {
    return std::to_string(r.Left) + "," + std::to_string(r.Top) + "," + std::to_string(r.Right) + "," +
           std::to_string(r.Bottom);
}

// A top or bottom title of font height 13 (size 10 at 96 dpi).
struct TTitleCase {
    const char* Name;
    bool Foot;
    int Lines;
    bool Frame;        // a visible 1-pixel frame pen
    bool Transparent;  // an opaque title adds its 3-pixel shadow to the gap
    int TopMoves;      // how far the chart rectangle's top moves down
    int BottomMoves;   // how far its bottom moves up
};

class TitleRoom : public testing::TestWithParam<TTitleCase> {};

TEST_P(TitleRoom, TakesItsLinesFrameAndGapFromTheChartRectangle) {
    const TTitleCase& c = GetParam();
    TTraceChart chart;
    TChartTitle& title = c.Foot ? static_cast<TChartTitle&>(chart.Foot()) : chart.Title();
    title.Font().SetSize(10);
    title.Pen().SetVisible(c.Frame);
    title.SetTransparent(c.Transparent);
    for (int i = 0; i < c.Lines; ++i) title.Text().Add("line" + std::to_string(i));
    TRect before, after;
    int h = 0;
    chart.Draw([&] {
        before = chart.ChartRect;
        title.DrawTitle();
        after = chart.ChartRect;
        chart.Canvas().AssignFont(title.Font());
        h = chart.Canvas().FontHeight();
    });
    ASSERT_EQ(h, 13);
    EXPECT_EQ(after.Top - before.Top, c.TopMoves);
    EXPECT_EQ(before.Bottom - after.Bottom, c.BottomMoves);
    EXPECT_EQ(after.Left, before.Left);
    EXPECT_EQ(after.Right, before.Right);
    if (c.Lines == 0) {
        EXPECT_TRUE(chart.Trace.Calls("TextOut").empty());
        EXPECT_TRUE(chart.Trace.Calls("Rectangle").empty());
        return;
    }
    // The title's box starts at the chart rectangle's edge.
    if (c.Foot) EXPECT_EQ(title.ShapeBounds.Bottom, before.Bottom + (c.Frame ? 1 : 0));
    else EXPECT_EQ(title.ShapeBounds.Top, before.Top);
    EXPECT_EQ(int(chart.Trace.Calls("TextOut").size()), c.Lines);
    // Only an opaque title paints a box.
    EXPECT_EQ(chart.Trace.Calls("Rectangle").empty(), c.Transparent);
}

INSTANTIATE_TEST_SUITE_P(
    Titles, TitleRoom,
    testing::Values(TTitleCase{"NoLines", false, 0, true, true, 0, 0},
                    // 13 + 5: the line and the title gap.
                    TTitleCase{"TopOneLine", false, 1, false, true, 18, 0},
                    // The frame moves the text in, grows the box and widens the gap.
                    TTitleCase{"TopFramed", false, 1, true, true, 21, 0},
                    TTitleCase{"TopOpaqueWithShadow", false, 1, false, false, 21, 0},
                    TTitleCase{"FootTwoLines", true, 2, false, true, 0, 31},
                    TTitleCase{"FootFramed", true, 1, true, true, 0, 18}),
    [](const testing::TestParamInfo<TTitleCase>& info) { return std::string(info.param.Name); });

TEST(Titles, LinesAlignInTheFrameAndAFootCountsUpwards) {
    // Font height 11: characters 5 wide, "W" too; the box is as wide as the
    // widest line ("abcd", 20) + a "W".
    for (const TAlignment alignment : {taLeftJustify, taRightJustify, taCenter}) {
        SCOPED_TRACE(int(alignment));
        TTraceChart chart;
        TChartFootTitle& foot = chart.Foot();
        foot.Pen().SetVisible(false);
        foot.SetAlignment(alignment);
        foot.Text().SetText("ab\nabcd");
        TRect before;
        chart.Draw([&] {
            before = chart.ChartRect;
            foot.DrawTitle();
        });
        const int centre = (before.Left + before.Right) / 2;
        const int firstX = alignment == taLeftJustify ? before.Left + 2
                           : alignment == taRightJustify ? before.Right - 10 - 2
                                                         : centre - 5;
        const TRect& box = foot.ShapeBounds;
        if (alignment == taLeftJustify) {
            EXPECT_EQ(box.Left, before.Left);
        }
        if (alignment == taRightJustify) {
            EXPECT_EQ(box.Right, before.Right);
        }
        EXPECT_EQ(box.Right - box.Left, alignment == taCenter ? 24 : 25);
        const std::vector<std::string> lines = chart.Trace.Calls("TextOut");
        ASSERT_EQ(lines.size(), 2u);
        // The first line is the lowest.
        EXPECT_EQ(lines[0], "TextOut(" + std::to_string(firstX) + "," + std::to_string(before.Bottom - 11) + ",\"ab\")");
        EXPECT_NE(lines[1].find("," + std::to_string(before.Bottom - 22) + ",\"abcd\""), std::string::npos) << lines[1];
    }
}

TEST(Titles, WritingLeftPlacesTheTitleByHandAfterTheSeries) {
    TTraceChart chart;
    TChartTitle& title = chart.Title();
    title.Pen().SetVisible(false);
    title.Text().Add("Histogram");
    const TPropInfo& left = *title.ClassType().FindProperty("Left");
    EXPECT_FALSE(title.CustomPosition());
    EXPECT_FALSE(IsStoredProp(title, left));
    SetPropValue(title, "Left", int64_t(30));
    title.SetTop(40);
    EXPECT_TRUE(title.CustomPosition());
    // Only a title placed by hand stores its place.
    EXPECT_TRUE(IsStoredProp(title, left));
    TRect before, after;
    size_t beforeSeries = 0;
    chart.Draw([&] {
        before = chart.ChartRect;
        chart.DrawTitlesAndLegend(true);
        beforeSeries = chart.Trace.Calls("TextOut").size();
        chart.DrawTitlesAndLegend(false);
        after = chart.ChartRect;
    });
    EXPECT_EQ(beforeSeries, 0u);
    const std::vector<std::string> texts = chart.Trace.Calls("TextOut");
    ASSERT_EQ(texts.size(), 1u);
    // Font height 11: at the box's top, centred in a box of the text's
    // width + a "W" (30..80).
    EXPECT_EQ(texts[0], "TextOut(33,40,\"Histogram\")");
    EXPECT_EQ(Rect(after), Rect(before));
    EXPECT_TRUE(title.Clicked(30, 40));
    EXPECT_FALSE(title.Clicked(title.ShapeBounds.Right, 40));
    // Assign keeps a hand-placed position.
    TChartTitle copy;
    copy.Assign(title);
    EXPECT_TRUE(copy.CustomPosition());
    EXPECT_EQ(copy.Left(), 30);
    EXPECT_EQ(copy.Text().Text(), "Histogram\r\n");
}

TEST(Titles, StackInTheirOrderBeforeTheSeries) {
    TTraceChart chart;
    for (TChartTitle* t : {static_cast<TChartTitle*>(&chart.Title()), static_cast<TChartTitle*>(&chart.SubTitle()),
                           static_cast<TChartTitle*>(&chart.Foot()), static_cast<TChartTitle*>(&chart.SubFoot())}) {
        t->Pen().SetVisible(false);
        t->Text().Add("t");
    }
    TRect before, after;
    chart.Draw([&] {
        before = chart.ChartRect;
        chart.DrawTitlesAndLegend(true);
        after = chart.ChartRect;
    });
    // Height 11 + gap 5 each.
    EXPECT_EQ(chart.Title().ShapeBounds.Top, before.Top);
    EXPECT_EQ(chart.SubTitle().ShapeBounds.Top, before.Top + 16);
    EXPECT_EQ(chart.Foot().ShapeBounds.Bottom, before.Bottom);
    EXPECT_EQ(chart.SubFoot().ShapeBounds.Bottom, before.Bottom - 16);
    EXPECT_EQ(after.Top, before.Top + 32);
    EXPECT_EQ(after.Bottom, before.Bottom - 32);
}

TEST(Walls, TheFlatBackWallFramesThePlotOnePixelWider) {
    TTraceChart chart;
    chart.BackWall().SetTransparent(false);
    chart.BackWall().SetColor(clYellow);
    chart.Draw([&] {
        chart.ChartRect = {20, 30, 300, 200};
        chart.DrawWalls();
    });
    EXPECT_EQ(chart.Trace.Calls("Rectangle"), std::vector<std::string>{"Rectangle(20,30,301,201)"});
    EXPECT_NE(chart.Trace.Calls("SelectBrush").back().find("$00FFFF"), std::string::npos)
        << chart.Trace.Calls("SelectBrush").back();
}

// A series drawn without axes, as a pie is.
class TNoAxesSeries : public TChartSeries {
public:
    bool UsesAxes() const override { return false; }
};

TEST(Walls, OnlyChartsWithAxesHaveWalls) {
    struct TCase {
        const char* Name;
        bool Axes, NoAxes, AxesActive;
        bool Needs;
    };
    const TCase cases[] = {
        {"NoSeries", false, false, true, true},
        {"AxesSeries", true, false, true, true},
        {"OnlyNoAxes", false, true, true, false},
        {"NoAxesAndInactiveAxes", true, true, false, false},
        {"Both", true, true, true, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTraceChart chart;
        if (c.Axes) chart.NewSeries("a")->SetActive(c.AxesActive);
        if (c.NoAxes) (new TNoAxesSeries)->SetParentChart(&chart);
        EXPECT_EQ(chart.NeedsWalls(), c.Needs);
        chart.Draw([&] { chart.DrawWalls(); });
        EXPECT_EQ(chart.Trace.Calls("Rectangle").size(), c.Needs ? 1u : 0u);
    }
}

TEST(Walls, DefaultsAndAColourEqualToItsDefaultIsNotStored) {
    TTraceChart chart;
    struct TCase {
        TChartWall* Wall;
        TColor Default;
        bool Visible, Transparent;
    };
    const TCase cases[] = {
        {&chart.BackWall(), clSilver, true, true},
        {&chart.LeftWall(), 0x80FFFF, true, false},
        {&chart.BottomWall(), clWhite, true, false},
        {&chart.RightWall(), clSilver, false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Wall->ClassName());
        const TPropInfo& colour = *c.Wall->ClassType().FindProperty("Color");
        EXPECT_EQ(c.Wall->Color(), c.Default);
        EXPECT_EQ(c.Wall->DefaultColor(), c.Default);
        EXPECT_EQ(c.Wall->Visible(), c.Visible);
        EXPECT_EQ(c.Wall->Transparent(), c.Transparent);
        EXPECT_EQ(c.Wall->Size(), 0);
        EXPECT_TRUE(c.Wall->Dark3D());
        EXPECT_FALSE(IsStoredProp(*c.Wall, colour));
        SetPropValue(*c.Wall, "Color", int64_t(clRed));
        EXPECT_TRUE(IsStoredProp(*c.Wall, colour));
        // Writing the default back stores nothing again.
        SetPropValue(*c.Wall, "Color", int64_t(c.Default));
        EXPECT_FALSE(IsStoredProp(*c.Wall, colour));
        // Visible and Transparent are stored only off their class's defaults.
        EXPECT_FALSE(IsStoredProp(*c.Wall, *c.Wall->ClassType().FindProperty("Visible")));
        EXPECT_FALSE(IsStoredProp(*c.Wall, *c.Wall->ClassType().FindProperty("Transparent")));
    }
}

TEST(Walls, BackColorOfOldStreamsBecomesTheBackWallsColour) {
    TTraceChart chart;
    std::vector<TDefinedProperty> properties;
    chart.DefineProperties(properties);
    auto back = std::find_if(properties.begin(), properties.end(), [](auto& p) { return p.Name == "BackColor"; });
    ASSERT_NE(back, properties.end());
    EXPECT_FALSE(back->Write);
    back->Read(std::string("clRed"));
    EXPECT_EQ(chart.BackWall().Color(), clRed);
    back->Read(int64_t(0x123456));
    EXPECT_EQ(chart.BackWall().Color(), TColor(0x123456));
    back->Read(std::string("noColour"));
    EXPECT_EQ(chart.BackWall().Color(), TColor(0x123456));
    // The background a series colour is checked against: the chart's
    // colour while the back wall is transparent.
    EXPECT_EQ(chart.BackgroundColor(), chart.Color());
    chart.BackWall().SetTransparent(false);
    EXPECT_EQ(chart.BackgroundColor(), TColor(0x123456));
    EXPECT_FALSE(chart.IsFreeSeriesColor(0x123456, true));
    EXPECT_TRUE(chart.IsFreeSeriesColor(0x123456, false));
    EXPECT_FALSE(chart.IsFreeSeriesColor(chart.Color(), true));
}

TEST(Walls, AxisWallSizeOnlyWithThreeDimensionalWalls) {
    TTraceChart chart;
    chart.LeftWall().SetSize(4);
    chart.BottomWall().SetSize(5);
    chart.RightWall().SetSize(6);
    chart.BackWall().SetSize(7);
    EXPECT_EQ(chart.GetAxisWallSize(&chart.LeftAxis()), 0);
    chart.SetView3D(true);
    EXPECT_EQ(chart.GetAxisWallSize(&chart.LeftAxis()), 4);
    EXPECT_EQ(chart.GetAxisWallSize(&chart.BottomAxis()), 5);
    // The right wall is hidden.
    EXPECT_EQ(chart.GetAxisWallSize(&chart.RightAxis()), 0);
    EXPECT_EQ(chart.GetAxisWallSize(&chart.TopAxis()), 7);
    chart.SetView3DWalls(false);
    EXPECT_EQ(chart.GetAxisWallSize(&chart.BottomAxis()), 0);
}

} // namespace
} // namespace sx::wallstitles_test
