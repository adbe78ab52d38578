// What an axis draws, read from the calls that reach a trace device: label
// texts and where they stand, ticks, grid lines and minor ticks.
#include "chart/axis/axis.h"
#include "chart/testpanel.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace sx {
namespace {

using Texts = std::vector<std::string>;
using Ints = std::vector<int>;

// One stroke read back from the log. The pen is the argument text of the latest SelectPen, such as
// "solid,1,$808080", and stays empty for a line drawn before any pen was selected.
struct Segment {
    std::string pen;
    int x0, y0, x1, y1;
};

// The texts of the TextOut calls, in order.
Texts TextsOf(const std::vector<std::string>& log) {
    Texts texts;
    for (const std::string& line : log) {
        // The first comma followed by a quote ends the coordinates, so commas inside the label, as
        // in "1,000", do no harm. The text begins 2 characters after it and loses the closing
        // quote and bracket: for TextOut(50,227,"20") q is 14 and the size 20, which leaves 20 -
        // 14 - 4 = 2 characters.
        const size_t q = line.find(",\"");
        if (line.rfind("TextOut(", 0) == 0 && q != std::string::npos) texts.push_back(line.substr(q + 2, line.size() - q - 4));
    }
    return texts;
}

// Every MoveTo followed by a LineTo, with the pen selected before it.
std::vector<Segment> SegmentsOf(const std::vector<std::string>& log) {
    std::vector<Segment> out;
    std::string pen;
    int mx = 0, my = 0;
    // Set by a MoveTo and cleared by the LineTo that uses it, so a further LineTo of a polyline
    // gives no segment of its own.
    bool moved = false;
    for (const std::string& line : log) {
        int x, y;
        // "SelectPen(" is 10 characters long; taking 11 off the size drops the closing bracket as
        // well.
        if (line.rfind("SelectPen(", 0) == 0) pen = line.substr(10, line.size() - 11);
        else if (std::sscanf(line.c_str(), "MoveTo(%d,%d)", &x, &y) == 2) mx = x, my = y, moved = true;
        else if (moved && std::sscanf(line.c_str(), "LineTo(%d,%d)", &x, &y) == 2) {
            out.push_back({pen, mx, my, x, y});
            moved = false;
        }
    }
    return out;
}

// Segments of one pen that start at y0 (ticks, grid lines).
Ints XsOf(const std::vector<Segment>& segments, const std::string& penPrefix, int y0, int y1) {
    Ints xs;
    // Both rows must match exactly, which is what tells ticks from minor ticks: they share a pen
    // and a starting row and differ in the row they end on. The drawing order is kept, so the
    // expected lists have to follow it too.
    for (const Segment& s : segments)
        if (s.pen.rfind(penPrefix, 0) == 0 && s.y0 == y0 && s.y1 == y1 && s.x0 == s.x1) xs.push_back(s.x0);
    return xs;
}

// Pens are compared by prefix, so whatever the log writes after the colour does not matter.
const std::string TickPen = "solid,1,$808080";
const std::string GridPen = "dot,1,$808080";

// A bottom axis along (50, 20)-(550, 220): pixel 50 + value * 500 / 255.
struct BottomAxis {
    // Each unit is 500 / 255 = 1.96 pixels, so 240 lands on 50 + 470.6, rounded to 521. A test
    // changes the axis after this and before Draw.
    BottomAxis() {
        panel.SetChartRect({50, 20, 550, 220});
        axis.SetLabelStyle(talValue);
        axis.SetMinMax(0, 255);
        axis.SetIncrement(20);
    }
    void Draw() {
        panel.DrawAxis(axis);
    }
    // This and the two readers below parse the whole log again on each call and see only what has
    // been drawn so far, so Draw has to come first.
    Texts Labels() const { return TextsOf(panel.Trace.Log()); }
    // Ticks start one row below the axis line at 220 and are 4 pixels long.
    Ints Ticks() const { return XsOf(SegmentsOf(panel.Trace.Log()), TickPen, 221, 225); }
    // Grid lines start one row inside the chart's top edge and end on the axis line.
    Ints Grid() const { return XsOf(SegmentsOf(panel.Trace.Log()), GridPen, 21, 220); }
    Ints PixelsOf(std::initializer_list<double> values) const {
        Ints p;
        // The pixels come from the axis' own mapping, so comparing with them checks that marks
        // stand at their values, not that the mapping is right. The fixed 521 and 50 in the first
        // test pin the mapping.
        for (double v : values) p.push_back(axis.CalcPosValue(v));
        return p;
    }
    // Must stay declared before axis, whose initializer takes a reference out of it. A copied
    // BottomAxis would still refer to the axis of the panel it was copied from.
    test::TTestPanel panel;
    TChartAxis& axis = panel.BottomAxis();
};

TEST(AxisLabels, ValueLabelsRunFromTheMaximumDownWithTicksAndGridBetweenTheEnds) {
    BottomAxis b;
    b.Draw();
    // The first label is the maximum rounded down to a multiple of the increment, 255 to 240. From
    // there the labels go down by 20 to the minimum, which gives 13.
    EXPECT_EQ(b.Labels(), (Texts{"240", "220", "200", "180", "160", "140", "120", "100", "80", "60", "40", "20", "0"}));
    const Ints ticks = b.PixelsOf({240, 220, 200, 180, 160, 140, 120, 100, 80, 60, 40, 20, 0});
    EXPECT_EQ(ticks.front(), 521);
    EXPECT_EQ(ticks.back(), 50);
    EXPECT_EQ(b.Ticks(), ticks);
    // No grid line stands on the axis' start (the label 0).
    EXPECT_EQ(b.Grid(), Ints(ticks.begin(), ticks.end() - 1));
    // The axis line, 2 pixels wide, along the chart's bottom.
    const std::vector<Segment> s = SegmentsOf(b.panel.Trace.Log());
    // Stops the test here when nothing was drawn, because front() on an empty vector is undefined.
    ASSERT_FALSE(s.empty());
    // The axis line is the first stroke of all, before ticks and grid. The 15 characters cover
    // style, width and colour.
    EXPECT_EQ(s.front().pen.substr(0, 15), "solid,2,$000000");
    EXPECT_EQ((Ints{s.front().x0, s.front().y0, s.front().x1, s.front().y1}), (Ints{50, 220, 550, 220}));
}

TEST(AxisLabels, SwitchesChangeWhichLabelsTicksAndGridLinesAppear) {
    // Each row makes its change on a fresh BottomAxis, so its numbers are to be read against the
    // default of 13 labels, 13 ticks and 12 grid lines.
    const struct {
        const char* what;
        std::function<void(TChartAxis&)> set;
        Texts labels;
        size_t ticks, grid;
    } cases[] = {
        // 255 stands on the axis' end: a tick, no grid line.
        {"RoundFirstLabel off starts at the maximum", [](TChartAxis& a) { a.SetRoundFirstLabel(false); },
         {"255", "235", "215", "195", "175", "155", "135", "115", "95", "75", "55", "35", "15"}, 13, 12},
        {"LabelsOnAxis off drops the label at the axis' start", [](TChartAxis& a) { a.SetLabelsOnAxis(false); },
         {"240", "220", "200", "180", "160", "140", "120", "100", "80", "60", "40", "20"}, 12, 12},
        {"Labels off with ticks on labels only: no tick, no grid", [](TChartAxis& a) { a.SetLabels(false); }, {}, 0, 0},
        {"Labels off with ticks everywhere",
         [](TChartAxis& a) {
             // Both writes are needed: with the labels off and the second switch left alone, ticks
             // and grid go too, as the row before shows. Together they bring back the default 13
             // and 12 without any text.
             a.SetLabels(false);
             a.SetTickOnLabelsOnly(false);
         },
         {}, 13, 12},
        {"no ticks pen", [](TChartAxis& a) { a.Ticks().SetVisible(false); },
         {"240", "220", "200", "180", "160", "140", "120", "100", "80", "60", "40", "20", "0"}, 0, 12},
    };
    for (const auto& c : cases) {
        // Built inside the loop so that neither the settings nor the log of one row reach the
        // next.
        BottomAxis b;
        c.set(b.axis);
        b.Draw();
        EXPECT_EQ(b.Labels(), c.labels) << c.what;
        EXPECT_EQ(b.Ticks().size(), c.ticks) << c.what;
        EXPECT_EQ(b.Grid().size(), c.grid) << c.what;
    }
}

TEST(AxisLabels, CentredGridStandsBetweenTheTicks) {
    BottomAxis b;
    b.axis.SetGridCentered(true);
    b.Draw();
    const Ints ticks = b.Ticks();
    // An ASSERT, since the elements are indexed below. 13 ticks have 12 gaps between them, and
    // each gap gets one line.
    ASSERT_EQ(ticks.size(), 13u);
    const Ints grid = b.Grid();
    ASSERT_EQ(grid.size(), 12u);
    // The added 1 rounds an odd sum up. Here the ticks at 521 and 481 give 1003 / 2 = 501.
    EXPECT_EQ(grid[0], (ticks[0] + ticks[1] + 1) / 2);
}

TEST(AxisLabels, LogarithmicLabelsMultiplyByTheBase) {
    const struct {
        const char* what;
        double minimum, maximum;
        // Unlike linear labels these are listed from the minimum up, each ten times the one
        // before. 3 gives 30 and 300 and stops, because 3000 lies beyond 1000.
        Texts labels;
    } cases[] = {
        {"1..1000", 1, 1000, {"1", "10", "100", "1,000"}},
        {"3..1000", 3, 1000, {"3", "30", "300"}},
        {"0 counts as 0.1", 0, 100, {"0.1", "1", "10", "100"}},
    };
    for (const auto& c : cases) {
        BottomAxis b;
        // Takes back the increment of 20 that BottomAxis set.
        b.axis.SetIncrement(0);
        b.axis.SetLogarithmic(true);
        b.axis.SetMinMax(c.minimum, c.maximum);
        b.Draw();
        EXPECT_EQ(b.Labels(), c.labels) << c.what;
    }
}

TEST(AxisLabels, AStoredLogarithmicBaseOfOneStillEnds) {
    BottomAxis b;
    b.axis.SetIncrement(0);
    b.axis.SetLogarithmic(true);
    b.axis.SetMinMax(1, 1000);
    // An ordinary write of a base below 2 raises an AxisException; while the panel counts as
    // loading, the value is taken as it is. That is the way a base of 1 gets into the axis here.
    b.panel.SetLoading(true);
    b.axis.SetLogarithmicBase(1);
    b.panel.SetLoading(false);
    b.axis.MinorTicks().SetVisible(false);
    b.Draw();
    // Multiplying by 1 never gets past the first label, so the maximum is never reached and only
    // the cap on the number of steps ends the run.
    EXPECT_EQ(b.Labels().size(), size_t(kMaxLogSteps));
}

TEST(AxisLabels, MinorTicksDivideEachStep) {
    // 0..100 on 400 pixels, a label every 25: ticks at 400, 300, ..., 0.
    test::TTestPanel panel;
    panel.SetChartRect({0, 0, 400, 100});
    TChartAxis& axis = panel.BottomAxis();
    axis.SetLabelStyle(talValue);
    axis.SetMinMax(0, 100);
    // A step of 25 is 100 pixels, and three minor ticks split it into parts of 25 pixels. They
    // come gap by gap from the top gap down, but rising within each gap: 325, 350, 375, then 225.
    axis.SetIncrement(25);
    panel.DrawAxis(axis);
    const std::vector<Segment> s = SegmentsOf(panel.Trace.Log());
    // Rows 101 to 105 are the long ticks, rows 101 to 103 the minor ones; the pen is the same for
    // both.
    EXPECT_EQ(XsOf(s, TickPen, 101, 105), (Ints{400, 300, 200, 100, 0}));
    // Three between each pair (the ones beyond the ends fall outside).
    EXPECT_EQ(XsOf(s, TickPen, 101, 103), (Ints{325, 350, 375, 225, 250, 275, 125, 150, 175, 25, 50, 75}));
}

// More minor ticks than pixels between two ticks draw one on each pixel,
// once: 99 between ticks 100 pixels apart, however many were asked for (2^31
// - 1 of them took minutes and all the memory).
TEST(AxisLabels, MinorTicksAreAtMostThePixelsBetweenTwoTicks) {
    // Each gap from its upper tick down, 301..399 first.
    Ints everyPixel;
    // The list follows the drawing order: gaps downward, pixels upward within a gap, 4 gaps of 99
    // pixels. The ticks' own pixels are left out.
    for (int major = 300; major >= 0; major -= 100)
        for (int x = major + 1; x < major + 100; ++x) everyPixel.push_back(x);
    // 99 fits exactly, with one pixel to each part, and 100 is the first count that has to be cut.
    // INT_MAX also shows that no arithmetic on the count overflows into a wrong picture.
    for (const int count : {99, 100, 1000, INT_MAX}) {
        test::TTestPanel panel;
        panel.SetChartRect({0, 0, 400, 100});
        TChartAxis& axis = panel.BottomAxis();
        axis.SetLabelStyle(talValue);
        axis.SetMinMax(0, 100);
        axis.SetIncrement(25);
        axis.SetMinorTickCount(count);
        panel.DrawAxis(axis);
        EXPECT_EQ(XsOf(SegmentsOf(panel.Trace.Log()), TickPen, 101, 103), everyPixel) << count;
    }
}

TEST(AxisLabels, PointLabelsThatWouldOverlapAreDropped) {
    // Labels 40 pixels wide at 0, 30 and 60 with 10 % separation: the one
    // at 30 would start 6 pixels in, inside the first one's 20.
    test::TTestPanel panel;
    panel.SetChartRect({0, 0, 100, 100});
    auto* series = new TChartSeries;
    series->SetParentChart(&panel);
    series->AddXYPoint(0, 1, "AAAAAAAA");
    series->AddXYPoint(30, 2, "BBBBBBBB");
    series->AddXYPoint(60, 3, "CCCCCCCC");
    TChartAxis& axis = panel.BottomAxis();
    axis.SetMinMax(0, 100);
    panel.LayOut();
    // No label style was set. The axis settles on the point texts by itself once the layout has
    // seen a series whose points carry them.
    ASSERT_EQ(axis.EffectiveLabelStyle(), talText);
    // Text is measured in the font the canvas holds, so the labels' font has to be assigned before
    // the width is asked for.
    panel.Canvas().AssignFont(axis.LabelsFont());
    // The positions in this test rest on this width: centred labels reach 20 pixels to each side,
    // so the one at 60 starts at 40 and clears the first one's end at 20.
    ASSERT_EQ(panel.Canvas().TextWidth("AAAAAAAA"), 40);
    // ReserveSpace shrinks the rectangle it is given. It works on a copy here, and the call is
    // made for the label position it leaves in the axis.
    TRect r = panel.ChartRect;
    axis.ReserveSpace(r, false);
    panel.Trace.ClearLog();
    axis.Draw(true);
    EXPECT_EQ(TextsOf(panel.Trace.Log()), (Texts{"AAAAAAAA", "CCCCCCCC"}));
    // A separation of 0 switches the overlap check off and does not merely drop the margin: the
    // label at 30 covers 10 to 50 and still runs into the first one, yet it is drawn.
    axis.SetLabelsSeparation(0);
    panel.Trace.ClearLog();
    axis.Draw(true);
    EXPECT_EQ(TextsOf(panel.Trace.Log()), (Texts{"AAAAAAAA", "BBBBBBBB", "CCCCCCCC"}));
}

TEST(AxisLabels, ExponentsAreDrawnSmallerAndRaised) {
    // The exponent comes first in the log, 3 pixels higher than the base, and the letter E is not
    // drawn at all. On the right axis "1.5" is 15 pixels wide, so the exponent starts at 100 + 15
    // + 1 = 116.
    const struct {
        const char* what;
        bool right;
        std::vector<std::string> calls;
    } cases[] = {
        // Centred: the exponent at x, the base ending 1 pixel before it.
        {"bottom axis", false, {"TextOut(100,97,\"+03\")", "TextOut(87,100,\"1.5\")"}},
        // Left-aligned: the base at x, the exponent 1 pixel after it.
        {"right axis", true, {"TextOut(116,92,\"+03\")", "TextOut(100,95,\"1.5\")"}},
    };
    for (const auto& c : cases) {
        test::TTestPanel panel;
        TChartAxis& axis = c.right ? panel.RightAxis() : panel.BottomAxis();
        axis.SetLabelsExponent(true);
        axis.SetAxisValuesFormat("0.0E+00");
        ASSERT_EQ(axis.LabelText(1500), "1.5E+03");
        panel.Canvas().AssignFont(axis.LabelsFont());
        // Cleared after AssignFont, so that the font selections counted at the end are those made
        // by DrawLabelText.
        panel.Trace.ClearLog();
        axis.DrawLabelText(100, 100, 0, axis.LabelText(1500));
        // Whole calls are kept here instead of bare texts, because the positions are what the test
        // is about.
        std::vector<std::string> texts;
        for (const std::string& line : panel.Trace.Log())
            if (line.rfind("TextOut", 0) == 0) texts.push_back(line);
        EXPECT_EQ(texts, c.calls) << c.what;
        // The exponent's font is a quarter smaller.
        EXPECT_EQ(panel.Trace.Calls("SelectFont").size(), 2u) << c.what;
    }
}

TEST(AxisLabels, LabelTextAlignmentByAxisAndAngle) {
    // A one-line label at (100, 100); the font is 11 pixels high (h = 5).
    enum Which { Bottom, Top, Left, Right };
    // Turning a label by 180 degrees gives the alignment of the opposite axis: Bottom at 0 and Top
    // at 180 both use 6, Left at 90 and Right at 270 both use 14. Where the text runs away from
    // the axis line, half the font height moves it sideways along the axis: x for Bottom and Top
    // at 90 and 270, y for Left and Right at 0 and 180.
    const struct {
        Which axis;
        int angle;
        unsigned align;
        int x, y;
    } cases[] = {
        {Bottom, 0, 6, 100, 100},   {Bottom, 90, 2, 95, 100},   {Bottom, 180, 14, 100, 100}, {Bottom, 270, 0, 105, 100},
        {Top, 0, 14, 100, 100},     {Top, 90, 0, 95, 100},      {Top, 180, 6, 100, 100},     {Top, 270, 2, 105, 100},
        {Left, 0, 2, 100, 95},      {Left, 90, 14, 100, 100},   {Left, 180, 0, 100, 105},    {Left, 270, 6, 100, 100},
        {Right, 0, 0, 100, 95},     {Right, 90, 6, 100, 100},   {Right, 180, 2, 100, 105},   {Right, 270, 14, 100, 100},
    };
    for (const auto& c : cases) {
        test::TTestPanel panel;
        // Indexed by Which, so the order here must stay that of the enum.
        TChartAxis* axes[] = {&panel.BottomAxis(), &panel.TopAxis(), &panel.LeftAxis(), &panel.RightAxis()};
        TChartAxis& axis = *axes[c.axis];
        panel.Canvas().AssignFont(axis.LabelsFont());
        // The 95 and 105 in the table are 100 minus and plus 11 / 2 = 5; another font height would
        // move them.
        ASSERT_EQ(panel.Canvas().FontHeight(), 11);
        panel.Trace.ClearLog();
        axis.DrawLabelText(100, 100, c.angle, "Wj");
        const std::string where = "axis " + std::to_string(c.axis) + " angle " + std::to_string(c.angle);
        const auto aligns = panel.Trace.Calls("SetTextAlign");
        ASSERT_FALSE(aligns.empty()) << where;
        // The first alignment set is the one the label is drawn with. The last must be 0 again, so
        // that text drawn later does not inherit it.
        EXPECT_EQ(aligns.front(), "SetTextAlign(" + std::to_string(c.align) + ")") << where;
        EXPECT_EQ(aligns.back(), "SetTextAlign(0)") << where;
        EXPECT_EQ(TextsOf(panel.Trace.Log()), Texts{"Wj"}) << where;
        EXPECT_EQ(panel.Trace.Calls("TextOut").front(),
                  "TextOut(" + std::to_string(c.x) + "," + std::to_string(c.y) + ",\"Wj\")")
            << where;
    }
}

TEST(AxisLabels, MultiLineLabelsStackFromTheAxis) {
    // Bottom axis: lines go down from y; left axis: the block is centred on y.
    test::TTestPanel panel;
    panel.Canvas().AssignFont(panel.BottomAxis().LabelsFont());
    panel.BottomAxis().DrawLabelText(100, 100, 0, "a\rb");
    // Each line moves the block up by half a line, 5 pixels: the first of two starts at 100 - 2 *
    // 5 = 90 and the second 11 pixels below it.
    panel.LeftAxis().DrawLabelText(100, 100, 0, "a\rb");
    EXPECT_EQ(panel.Trace.Calls("TextOut"), (std::vector<std::string>{"TextOut(100,100,\"a\")", "TextOut(100,111,\"b\")",
                                                                       "TextOut(100,90,\"a\")", "TextOut(100,101,\"b\")"}));
    // A carriage return at the very end opens no further line, while an empty line in the middle
    // counts.
    EXPECT_EQ(CountTextLines("a\rb\r"), 2);
    EXPECT_EQ(CountTextLines("a\r\rb"), 3);
    EXPECT_EQ(CountTextLines(""), 0);
}

TEST(AxisLayout, ReservingShrinksTheChartRectangleByTitleLabelsAndTicks) {
    test::TTestPanel panel;
    panel.SetChartRect({10, 10, 390, 240});
    TChartAxis& axis = panel.BottomAxis();
    axis.SetLabelStyle(talValue);
    axis.SetMinMax(0, 255);
    axis.Title().SetCaption("Level");
    panel.LayOut();
    // A copy, so that panel.ChartRect stays whole while ReserveSpace takes its share from r.
    TRect r = panel.ChartRect;
    axis.ReserveSpace(r, true);
    // Title 11, labels 11, line (2 + 1) and ticks 4.
    EXPECT_EQ(axis.PosTitle(), 229);
    // Each part is taken off what the one before left: 240 - 11 = 229 for the title, 229 - 11 =
    // 218 for the labels, 218 - 7 = 211 for the chart.
    EXPECT_EQ(axis.PosLabels(), 218);
    EXPECT_EQ(r, (TRect{10, 10, 390, 211}));
    // The left axis reserves its labels' width.
    TChartAxis& left = panel.LeftAxis();
    left.SetLabelStyle(talValue);
    left.SetMinMax(0, 1000);
    panel.LayOut();
    TRect l = panel.ChartRect;
    left.ReserveSpace(l, true);
    // The 7 is again the line (2 + 1) and the ticks 4. Nothing is added for a title, as none was
    // given.
    EXPECT_EQ(l.Left, 10 + left.MaxLabelsWidth() + 7);
    EXPECT_EQ(left.MaxLabelsWidth(), 30);
}

} // namespace
} // namespace sx
