// Gantt, arrow and bubble series: the value lists each add call fills,
// Gantt bars and their connectors, axis limits, bubble sizes on unequal
// scales, sample values, and the pictures gantt.png and bubbles.png.
#include "chart/types/arrow.h"
#include "chart/types/bubble.h"
#include "chart/types/gantt.h"
#include "chart/types/line.h"
#include "chart/types/typeschart.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace gantt_arrow_bubble_test {
using namespace sx;
using test::TypesChart;
using Calls = std::vector<std::string>;

// The values of every list of the series, list by list.
std::vector<std::vector<double>> Lists(TChartSeries& s) {
    std::vector<std::vector<double>> lists;
    for (int l = 0; l < s.ValuesList().Count(); ++l) {
        std::vector<double> values;
        for (int i = 0; i < s.ValuesList()[l].Count(); ++i) values.push_back(s.ValuesList()[l].Value(i));
        lists.push_back(values);
    }
    return lists;
}

std::vector<std::string> ListNames(TChartSeries& s) {
    std::vector<std::string> names;
    for (int l = 2; l < s.ValuesList().Count(); ++l) names.push_back(s.ValuesList()[l].Name());
    return names;
}

TEST(GanttArrowBubble, EachAddCallFillsEveryList) {
    TGanttSeries gantt;
    gantt.AddTask(1, 3, 2, "a");
    gantt.NextTask().SetValue(0, 5);
    gantt.AddTaskColor(4, 6, 1, "b", clRed);
    EXPECT_EQ(ListNames(gantt), (Calls{"End", "NextTask"}));
    EXPECT_EQ(Lists(gantt), (std::vector<std::vector<double>>{{1, 4}, {2, 1}, {3, 6}, {5, -1}}));
    EXPECT_EQ(gantt.Labels().GetLabel(1), "b");
    EXPECT_EQ(gantt.StoredColor(1), clRed);
    EXPECT_EQ(gantt.StartValues().Name(), "Start");

    TArrowSeries arrow;
    arrow.AddArrowPoint(1, 2, 3, 4, "a");
    arrow.AddArrowPoint(5, 6, 7, 8);
    EXPECT_EQ(ListNames(arrow), (Calls{"EndX", "EndY"}));
    EXPECT_EQ(Lists(arrow), (std::vector<std::vector<double>>{{1, 5}, {2, 6}, {3, 7}, {4, 8}}));

    TBubbleSeries bubble;
    bubble.AddBubblePoint(1, 2, 0.5, "a", clBlue);
    bubble.AddXYPoint(3, 4);  // takes the last radius set
    EXPECT_EQ(ListNames(bubble), (Calls{"Radius"}));
    EXPECT_EQ(Lists(bubble), (std::vector<std::vector<double>>{{1, 3}, {2, 4}, {0.5, 0.5}}));
}

TEST(GanttArrowBubble, DefaultsOfEachType) {
    TGanttSeries gantt;
    TArrowSeries arrow;
    TBubbleSeries bubble;
    // Gantt and arrow positions are dates unless changed.
    EXPECT_TRUE(gantt.XValues().DateTime());
    EXPECT_TRUE(gantt.EndValues().DateTime());
    EXPECT_TRUE(arrow.XValues().DateTime());
    EXPECT_TRUE(arrow.EndXValues().DateTime());
    EXPECT_FALSE(arrow.EndYValues().DateTime());
    EXPECT_FALSE(bubble.XValues().DateTime());
    EXPECT_FALSE(gantt.YMandatory());
    EXPECT_TRUE(gantt.ColorEachPoint());
    EXPECT_TRUE(bubble.ColorEachPoint());
    EXPECT_TRUE(bubble.Squared());
    EXPECT_EQ(bubble.Pointer().Style(), psCircle);
    EXPECT_FALSE(bubble.Pointer().AllowSizeChange());
    EXPECT_FALSE(arrow.Pointer().InflateMargins());
    EXPECT_EQ(bubble.DefaultSampleCount(), 8);
    // The arrow offers the point variants without the pointer styles.
    Calls names;
    arrow.FillSubGallery([&](const std::string& n) { names.push_back(n); });
    EXPECT_EQ(names, (Calls{"Normal", "Colors", "Marks", "Hollow", "No Border", "Gradient", "Point 2D"}));
    // A series of the same class always differs; another class never does.
    EXPECT_TRUE(gantt.DiffersFrom(gantt));
    EXPECT_TRUE(bubble.DiffersFrom(bubble));
    const TLineSeries line;
    EXPECT_FALSE(gantt.DiffersFrom(line));
    EXPECT_FALSE(bubble.DiffersFrom(line));
    EXPECT_FALSE(arrow.DiffersFrom(line));
}

TEST(GanttArrowBubble, TheAxesTakeInEveryEndAndRadius) {
    TGanttSeries gantt;
    gantt.AddTask(2, 9, 1);
    gantt.AddTask(3, 4, 2);
    TArrowSeries arrow;
    arrow.AddArrowPoint(1, 5, 9, -3);
    arrow.AddArrowPoint(4, 2, -2, 12);
    TBubbleSeries bubble;
    bubble.AddBubblePoint(1, 5, 2);
    bubble.AddBubblePoint(2, 1, 3);
    const struct {
        const char* what;
        TChartSeries& s;
        double lowX, highX, lowY, highY;
    } cases[] = {
        {"gantt", gantt, 2, 9, 1, 2},
        {"arrow", arrow, -2, 9, -3, 12},
        {"bubble", bubble, 1, 2, -2, 7},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.s.LowestX(), c.lowX) << c.what;
        EXPECT_EQ(c.s.HighestX(), c.highX) << c.what;
        EXPECT_EQ(c.s.LowestY(), c.lowY) << c.what;
        EXPECT_EQ(c.s.HighestY(), c.highY) << c.what;
    }
}

TEST(GanttArrowBubble, GanttBarsAndTheirConnectors) {
    // Task 0 from 1 to 3 on row 2 (x 40..120, y 160); task 1 from 6 to 8 on
    // row 5 (x 240, y 100).
    const struct {
        const char* what;
        double next;
        Calls connector;
    } cases[] = {
        {"to task 1", 1, {"Polyline((120,160),(180,160),(180,100),(240,100))"}},
        {"rounded to task 1", 0.6, {"Polyline((120,160),(180,160),(180,100),(240,100))"}},
        {"none", -1, {}},
        {"negative", -3, {}},
        {"past the count", 2, {}},
        {"NaN", std::numeric_limits<double>::quiet_NaN(), {}},
    };
    for (const auto& c : cases) {
        TypesChart chart;
        auto* gantt = chart.Add<TGanttSeries>();
        gantt->XValues().SetDateTime(false);
        gantt->AddTask(1, 3, 2);
        gantt->AddTask(6, 8, 5);
        gantt->NextTask().SetValue(0, c.next);
        chart.Draw();
        EXPECT_EQ(chart.Calls("Polyline"), c.connector) << c.what;
        // Each bar: centred between start and end, half of it wide.
        EXPECT_EQ(chart.Calls("Rectangle"), (Calls{"Rectangle(40,156,121,165)", "Rectangle(240,96,321,105)"}))
            << c.what;
    }
}

TEST(GanttArrowBubble, AGanttEndBeforeItsStartReachesLeft) {
    TypesChart chart;
    auto* gantt = chart.Add<TGanttSeries>();
    gantt->AddTask(5, 3, 2);
    chart.Draw();
    // Start at x 200, end at 120: the half width is -40 around x 160.
    EXPECT_EQ(chart.Calls("Rectangle"), (Calls{"Rectangle(200,156,121,165)"}));
}

TEST(GanttArrowBubble, GanttHitTestCoversTheBar) {
    TypesChart chart;
    auto* gantt = chart.Add<TGanttSeries>();
    gantt->AddTask(1, 3, 2);
    chart.Draw();
    const struct {
        int x, y, index;
    } cases[] = {{40, 160, 0}, {120, 160, 0}, {80, 163, 0}, {80, 164, -1}, {39, 160, -1}, {121, 160, -1}};
    for (const auto& c : cases) EXPECT_EQ(gantt->PointAtPixel(c.x, c.y), c.index) << c.x << "," << c.y;
}

TEST(GanttArrowBubble, BubbleSizesFollowTheAxes) {
    // 40 pixels per unit across, 20 up.
    const struct {
        bool squared;
        double radius;
        TSize size;
        const char* ellipse;
    } cases[] = {
        {true, 1, {20, 20}, "Ellipse(180,80,220,120)"},
        {false, 1, {40, 20}, "Ellipse(160,80,240,120)"},
        {true, 0, {0, 0}, "Ellipse(200,100,200,100)"},
    };
    for (const auto& c : cases) {
        TypesChart chart;
        auto* bubble = chart.Add<TBubbleSeries>();
        bubble->SetSquared(c.squared);
        bubble->AddBubblePoint(5, 5, c.radius);
        EXPECT_NO_THROW(chart.Draw());
        EXPECT_EQ(bubble->BubbleSize(0), c.size);
        EXPECT_EQ(chart.Calls("Ellipse"), (Calls{c.ellipse}));
    }
}

TEST(GanttArrowBubble, ValuesOfAnySizeDrawAtClampedPixels) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    TypesChart chart;
    chart.Add<TBubbleSeries>()->AddBubblePoint(nan, 1e300, nan);
    chart.Add<TArrowSeries>()->AddArrowPoint(-1e300, nan, 1e300, 5);
    chart.Add<TGanttSeries>()->AddTask(nan, 1e300, -1e300);
    EXPECT_NO_THROW(chart.Draw());
    // Values in the subnormals once hung the axes' step search; the whole
    // chart draws, flat and in 3D, as it does for the largest values, whose
    // range is infinite, and for values that are no number.
    const double tiny = std::numeric_limits<double>::denorm_min();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        bool view3D;
        double y, radius;
    } subnormals[] = {{false, 1e-322, 1e-323}, {true, 1e-322, 1e-323}, {true, tiny, tiny}, {true, 1e-310, 1},
                      {false, 1e308, 1e308},    {true, -1.7e308, 1},       {false, inf, 1},   {true, nan, 1}};
    for (const auto& c : subnormals) {
        test::TTraceChart whole;
        whole.SetView3D(c.view3D);
        auto* bubble = new TBubbleSeries;
        bubble->SetParentChart(&whole);
        bubble->AddBubblePoint(0, 0, c.radius);
        bubble->AddBubblePoint(1, c.y, c.radius);
        auto* line = new TLineSeries;
        line->SetParentChart(&whole);
        line->AddXYPoint(0, 0);
        line->AddXYPoint(1, c.y);
        EXPECT_NO_THROW(whole.Draw()) << c.y;
        EXPECT_FALSE(whole.Trace.Calls("Ellipse").empty()) << c.y;
    }
}

TEST(GanttArrowBubble, ArrowsDrawFromStartToEnd) {
    TypesChart chart;
    auto* arrow = chart.Add<TArrowSeries>();
    arrow->XValues().SetDateTime(false);
    arrow->AddArrowPoint(1, 1, 5, 5);
    arrow->SetArrowWidth(6);
    chart.Draw();
    const Calls lines = chart.Calls("LineTo");
    const Calls polygons = chart.Calls("Polygon");
    ASSERT_FALSE(lines.empty() && polygons.empty());
    // The head ends at (200, 100).
    bool tip = false;
    for (const std::string& s : polygons) tip = tip || s.find("(200,100)") != std::string::npos;
    for (const std::string& s : lines) tip = tip || s == "LineTo(200,100)";
    EXPECT_TRUE(tip);
}

TEST(GanttArrowBubble, SampleValues) {
    // N + 1 tasks named from the ten texts, 9 to 24 days long.
    TypesChart chart(false);
    auto* gantt = chart.Add<TGanttSeries>();
    gantt->FillWithSamples(25);
    const int count = gantt->ValuesCount();
    EXPECT_GE(count, 11);
    EXPECT_LE(count, 26);
    const char* names[] = {"Design",    "Prototyping", "Development", "Sales",       "Marketing",
                           "Testing",   "Manufac.",    "Debugging",   "New Version", "Banking"};
    // In the order added: each task's row and name from its number, each
    // next task starting after its predecessor's end.
    for (int b = 0; b < count; ++b) {
        EXPECT_EQ(gantt->Labels().GetLabel(b), names[b % 10]);
        EXPECT_EQ(gantt->YValues().Value(b), b % 10);
        const double length = gantt->EndValues().Value(b) - gantt->XValues().Value(b);
        EXPECT_GE(length, 9);
        EXPECT_LE(length, 24);
        const int next = int(gantt->NextTask().Value(b));
        if (next != -1) {
            EXPECT_GT(next, b);
            EXPECT_LT(gantt->EndValues().Value(b), gantt->XValues().Value(next));
        }
    }
    auto* bubble = chart.Add<TBubbleSeries>();
    bubble->FillWithSamples(0);
    EXPECT_EQ(bubble->ValuesCount(), 8);
    for (int i = 0; i < 8; ++i) EXPECT_GT(bubble->RadiusValues().Value(i), 0);
    auto* arrow = chart.Add<TArrowSeries>();
    arrow->FillWithSamples(5);
    EXPECT_EQ(arrow->ValuesCount(), 5);
    for (int i = 0; i < 5; ++i) EXPECT_GE(arrow->EndXValues().Value(i), arrow->XValues().Value(i));
}

TEST(GanttArrowBubble, GanttAndBubblePictures) {
    {
        TypesChart chart;
        auto* gantt = chart.Add<TGanttSeries>();
        gantt->SetColorEachPoint(false);
        gantt->SetSeriesColor(clBlue);
        gantt->AddTask(1, 3, 2);
        gantt->AddTask(6, 8, 5);
        gantt->NextTask().SetValue(0, 1);
        const QImage image = chart.Render("gantt.png");
        EXPECT_EQ(test::Rgb(image, 80, 160), test::Rgb(image, 280, 100));  // both bars in the series colour
        EXPECT_NE(test::Rgb(image, 80, 160), 0xFFFFFFu);
        EXPECT_EQ(test::Rgb(image, 80, 180), 0xFFFFFFu);  // below the first bar
        EXPECT_NE(test::Rgb(image, 180, 130), 0xFFFFFFu); // the connector's vertical at x 180
    }
    {
        TypesChart chart;
        auto* bubbles = chart.Add<TBubbleSeries>();
        bubbles->SetColorEachPoint(false);
        bubbles->SetSeriesColor(clGreen);
        bubbles->AddBubblePoint(3, 5, 2);
        bubbles->AddBubblePoint(7, 5, 1);
        const QImage image = chart.Render("bubbles.png");
        EXPECT_EQ(test::Rgb(image, 120, 100), 0x008000u);  // the first centre
        EXPECT_EQ(test::Rgb(image, 120, 65), 0x008000u);   // radius 2 is 40 pixels up
        EXPECT_EQ(test::Rgb(image, 120, 55), 0xFFFFFFu);
        EXPECT_EQ(test::Rgb(image, 280, 85), 0x008000u);   // radius 1: 20 pixels
        EXPECT_EQ(test::Rgb(image, 280, 75), 0xFFFFFFu);
        EXPECT_EQ(test::Rgb(image, 248, 100), 0xFFFFFFu);  // round: as wide as high
    }
}

} // namespace gantt_arrow_bubble_test
