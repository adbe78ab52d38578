// Bar series: widths and slots, how several series share a category,
// stacking and origins, gaps, bars that fill their slot, the horizontal
// mirror, hit tests, extremes, depth order and the gallery variants.
#include "chart/testpanel.h"
#include "chart/types/bar.h"

#include <gtest/gtest.h>

namespace sx::bar_test {
namespace {

// A chart of width x 200 pixels.
struct BarChart {
    explicit BarChart(int width = 400) { panel.SetChartRect({0, 0, width, 200}); }
    // The mode goes in last and spreads to the bars of the same class already in the chart, so the
    // latest Add decides for all of them. Leaving the mode out after a stacked series puts that
    // class back to mbSide.
    template <class T = TBarSeries> T* Add(std::initializer_list<double> values, TMultiBar mode = mbSide) {
        auto* s = new T;
        s->SetParentChart(&panel);
        for (double v : values) s->AddValue(v);
        s->SetMultiBar(mode);
        return s;
    }
    // Lays out and draws every series; the rectangles drawn.
    std::vector<std::string> Draw() {
        // Layout comes before the log is cleared, so the strings returned hold what the series
        // draw and nothing from the preparation. They stand in series list order, which is why
        // tests can compare them by index.
        Prepare();
        panel.Trace.ClearLog();
        for (TChartSeries* s : panel.SeriesList()) {
            // The visible range has to be known before the draw call that walks it.
            s->CalcVisibleRange();
            s->DrawValueRange();
        }
        return panel.Trace.Calls("Rectangle");
    }
    // Enough for tests that ask for widths, positions or hits without drawing. Axis limits and
    // positions come first, because the series work out their bars from them. Call it again after
    // changing a setting that alters the bar width.
    void Prepare() {
        panel.LayOut();
        for (TChartSeries* s : panel.SeriesList()) s->BeforeChartDraw();
    }
    test::TTestPanel panel;
};

using Calls = std::vector<std::string>;

// The expected widths follow from chart pixels / slots * percent / series, with an odd result
// raised to the next even number. 400 / 11 is 36, 70 % of it 25, so 26; shared by two series it
// gives 12. The histogram has 1028 / 257 = 4 pixels a slot, 1 for each of four series, raised to
// 2; on 500 pixels nothing is left and the width is 0.
TEST(Bars, WidthComesFromTheSlotAndTheSeriesSharingIt) {
    // Side margins add one slot to the points: 10 points make 11 slots, 256 make 257. A custom
    // width of 0 leaves the width to the calculation, while 7 is taken as it is, whatever the
    // percentage.
    const struct {
        const char* what;
        int series, points, length, percent;
        bool sideMargins, autoSize;
        int custom, slotCount, width;
    } cases[] = {
        {"one series with side margins", 1, 10, 400, 70, true, false, 0, 11, 26},
        {"without side margins", 1, 10, 400, 70, false, false, 0, 10, 28},
        {"two side by side", 2, 10, 400, 70, true, false, 0, 11, 12},
        {"from the axis range", 1, 10, 400, 70, true, true, 0, 11, 26},
        {"fixed", 1, 10, 400, 70, true, false, 7, 11, 7},
        {"histogram on 500 px", 4, 256, 500, 100, true, false, 0, 257, 0},
        {"histogram on 1028 px", 4, 256, 1028, 100, true, false, 0, 257, 2},
        {"histogram on 2056 px", 4, 256, 2056, 100, true, false, 0, 257, 2},
    };
    // A new chart for each row, since settings such as the side margins spread through a class and
    // would leak into the next row.
    for (const auto& c : cases) {
        BarChart chart(c.length);
        TBarSeries* first = nullptr;
        for (int s = 0; s < c.series; ++s) {
            auto* bar = chart.Add({});
            for (int i = 0; i < c.points; ++i) bar->AddValue(i);
            bar->SetBarWidthPercent(c.percent);
            bar->SetSideMargins(c.sideMargins);
            bar->SetAutoBarSize(c.autoSize);
            bar->SetCustomBarWidth(c.custom);
            if (!first) first = bar;
        }
        chart.Prepare();
        EXPECT_EQ(first->MaxBarPoints(), c.slotCount) << c.what;
        EXPECT_EQ(first->BarWidth(), c.width) << c.what;
        EXPECT_EQ(first->NumBars(), c.series) << c.what;
    }
}

// With side margins a whole bar width (26) is kept free at either end; without them it is half a
// bar (28 / 2), just enough for the outer bars, which stand centred on their positions.
TEST(Bars, MarginsMakeRoomForBarsAndMarks) {
    BarChart chart;
    auto* bar = chart.Add({});
    for (int i = 0; i < 10; ++i) bar->AddValue(i + 1);
    chart.Prepare();
    int left = 0, right = 0;
    bar->HorizontalAxisMargins(left, right);
    EXPECT_EQ(left, 26);
    EXPECT_EQ(right, 26);
    bar->SetSideMargins(false);
    // Dropping the side margins changes the slot count from 11 to 10 and the bar from 26 to 28
    // pixels, which shows after a new preparation.
    chart.Prepare();
    // The margins are passed by reference, so they are zeroed before each call to keep an earlier
    // result from passing the check.
    left = right = 0;
    bar->HorizontalAxisMargins(left, right);
    EXPECT_EQ(left, 28 / 2);
    // Marks above positive bars only: room at the top, none at the bottom.
    int top = 0, bottom = 0;
    bar->VerticalAxisMargins(top, bottom);
    EXPECT_EQ(top, bar->MarksExtent() + 1);
    EXPECT_GT(bar->MarksExtent(), bar->Marks().Callout().Length());
    EXPECT_EQ(bottom, 0);
    // One negative value is enough to ask for room below as well, since its mark hangs under the
    // bar. The bottom then gets the same room as the top.
    bar->AddValue(-3);
    top = bottom = 0;
    bar->VerticalAxisMargins(top, bottom);
    EXPECT_EQ(bottom, top);
    bar->Marks().SetVisible(false);
    top = bottom = 0;
    bar->VerticalAxisMargins(top, bottom);
    EXPECT_EQ(top + bottom, 0);
}

// Axes 0..10 both ways on 400 x 200: x = 40 v, y = 200 - 20 v.
struct FixedAxes : BarChart {
    // Fixed limits keep the scale independent of the values and the stacking, so expected pixels
    // can be written down: position 5 is x 200 and value 5 is y 100.
    FixedAxes() {
        panel.BottomAxis().SetMinMax(0, 10);
        panel.LeftAxis().SetMinMax(0, 10);
    }
};

// Both bars stand at position 5. Stacked, 3 reaches y 200 - 60 = 140 and 4 goes on from there to
// 200 - 140 = 60. A negative value does not continue the positive stack: -2 runs from the origin
// at 200 down to 240, past the chart's edge.
TEST(Bars, SeriesShareACategoryByMultiBar) {
    const struct {
        const char* what;
        TMultiBar mode;
        double a, b;
        // The two bars' top and bottom y, as drawn.
        int aTop, aBottom, bTop, bBottom;
    } cases[] = {
        {"side by side", mbSide, 5, 5, 100, 200, 100, 200},
        {"stacked", mbStacked, 3, 4, 140, 200, 60, 140},
        {"stacked, negative starts at 0", mbStacked, 3, -2, 140, 200, 200, 240},
        {"overlapping", mbNone, 5, 2, 100, 200, 160, 200},
    };
    for (const auto& c : cases) {
        FixedAxes chart;
        auto* a = chart.Add({}, c.mode);
        auto* b = chart.Add({}, c.mode);
        a->AddXYPoint(5, c.a);
        b->AddXYPoint(5, c.b);
        const Calls drawn = chart.Draw();
        ASSERT_EQ(drawn.size(), 2u) << c.what;
        const int w = a->BarWidth();
        // mbSide: [x - W, x] and [x, x + W]; otherwise one column centred.
        const int aLeft = c.mode == mbSide ? 200 - w : 200 - w / 2;
        const int bLeft = c.mode == mbSide ? 200 : aLeft;
        const auto rect = [](int l, int t, int r, int b) {
            return "Rectangle(" + std::to_string(l) + "," + std::to_string(t) + "," + std::to_string(r) + "," +
                   std::to_string(b) + ")";
        };
        // The right edge is drawn one pixel beyond the bar's width, while the bottom stays exactly
        // on the origin or on the bar below.
        EXPECT_EQ(drawn[0], rect(aLeft, c.aTop, aLeft + w + 1, c.aBottom)) << c.what;
        EXPECT_EQ(drawn[1], rect(bLeft, c.bTop, bLeft + w + 1, c.bBottom)) << c.what;
    }
}

// Each self-stacked series is one column at its place in the series list,
// its points stacked from the origin in their order, wherever their own
// positions lie (the axes take the columns: 0..1 on the category axis, 0..6
// on the value axis).
TEST(Bars, SelfStackedSeriesDrawEveryPointInTheirOwnColumn) {
    // The value axis spans 0..6, the larger total (1 + 2 + 3 or 4 + 2). On 200 pixels the first
    // series' tops are 167, 100 and 0; the second's are 67 and 0. The columns are centred at the
    // chart's edges, x 0 and 400, so half of each lies outside. Horizontally the first series is
    // at the bottom, y 200, and the second at the top.
    const struct {
        const char* what;
        bool horizontal;
        std::vector<double> firstAt; // the first series' positions
        Calls drawn;
    } cases[] = {
        {"vertical", false, {0, 1, 2},
         {"Rectangle(-35,167,36,200)", "Rectangle(-35,100,36,167)", "Rectangle(-35,0,36,100)",
          "Rectangle(365,67,436,200)", "Rectangle(365,0,436,67)"}},
        {"vertical, positions far from the column", false, {10, 20, 30},
         {"Rectangle(-35,167,36,200)", "Rectangle(-35,100,36,167)", "Rectangle(-35,0,36,100)",
          "Rectangle(365,67,436,200)", "Rectangle(365,0,436,67)"}},
        {"horizontal", true, {0, 1, 2},
         {"Rectangle(0,182,67,219)", "Rectangle(67,182,200,219)", "Rectangle(200,182,400,219)",
          "Rectangle(0,-18,267,19)", "Rectangle(267,-18,400,19)"}},
    };
    for (const auto& c : cases) {
        BarChart chart;
        // The cast gives both branches a common type; the two series classes would not convert to
        // each other.
        TCustomBarSeries* first = c.horizontal ? static_cast<TCustomBarSeries*>(chart.Add<THorizBarSeries>({}))
                                               : chart.Add({});
        const double values[] = {1, 2, 3};
        for (size_t i = 0; i < 3; ++i) {
            // Horizontal bars carry their value in x and their position in y, so the arguments
            // change places.
            if (c.horizontal) {
                first->AddXYPoint(values[i], c.firstAt[i]);
            } else {
                first->AddXYPoint(c.firstAt[i], values[i]);
            }
        }
        first->SetMultiBar(mbSelfStack);
        // The second series must be of the same class as the first, because the grouping is not
        // shared between vertical and horizontal bars.
        if (c.horizontal) {
            chart.Add<THorizBarSeries>({4, 2}, mbSelfStack);
        } else {
            chart.Add({4, 2}, mbSelfStack);
        }
        EXPECT_EQ(chart.Draw(), c.drawn) << c.what;
    }
}

// The first category totals 1 + 3 = 4, so a takes 1 / 4 and b the remaining 3 / 4. The second
// totals 0 + 0, where a share cannot be worked out by division.
TEST(Bars, StackedToHundredPercent) {
    BarChart chart;
    chart.panel.BottomAxis().SetMinMax(0, 10);
    chart.panel.LeftAxis().SetMinMax(0, 100);
    auto* a = chart.Add({1, 0}, mbStacked100);
    auto* b = chart.Add({3, 0}, mbStacked100);
    chart.Prepare();
    // y = 200 - 2 v: a fills 0..25 %, b 25..100 %.
    EXPECT_EQ(a->YScreenPos(0), 150);
    EXPECT_EQ(a->BarEndPosition(0, 0), 200);
    EXPECT_EQ(b->YScreenPos(0), 0);
    EXPECT_EQ(b->BarEndPosition(0, 0), 150);
    // A category totalling nothing lies flat on the axis' end, not at the
    // chart's top edge.
    const int end = chart.panel.LeftAxis().IEndPos();
    EXPECT_EQ(end, 200);
    for (TBarSeries* s : {a, b}) {
        EXPECT_EQ(s->YScreenPos(1), end);
        EXPECT_EQ(s->BarEndPosition(1, end), end);
    }
}

// A null point keeps its place in the series but draws nothing: three points, two rectangles.
TEST(Bars, NullPointsLeaveGapsAndFullSlotsTouch) {
    FixedAxes chart;
    auto* bar = chart.Add({});
    bar->AddXYPoint(2, 5);
    bar->AddNullXYPoint(4, 5);
    bar->AddXYPoint(6, 5);
    EXPECT_EQ(chart.Draw().size(), 2u);

    FixedAxes full;
    auto* hist = full.Add({});
    for (int x = 2; x <= 4; ++x) hist->AddXYPoint(x, 5);
    hist->SetBarWidthPercent(100);
    hist->BarPen().SetVisible(false);
    const Calls drawn = full.Draw();
    ASSERT_EQ(drawn.size(), 3u);
    // Without a pen the right and bottom edges grow by one; each bar ends
    // where the next one starts, the last one W + 1 on.
    const int w = hist->BarWidth(), l0 = hist->XScreenPos(0), l1 = hist->XScreenPos(1), l2 = hist->XScreenPos(2);
    // Top 100 is value 5; bottom 201 is the origin's 200 plus the pixel gained without a pen. The
    // right edge comes from the next bar's left, not from this bar's own width.
    EXPECT_EQ(drawn[0], "Rectangle(" + std::to_string(l0) + ",100," + std::to_string(l1 + 1) + ",201)");
    EXPECT_EQ(drawn[1], "Rectangle(" + std::to_string(l1) + ",100," + std::to_string(l2 + 1) + ",201)");
    EXPECT_EQ(drawn[2], "Rectangle(" + std::to_string(l2) + ",100," + std::to_string(l2 + w + 2) + ",201)");
}

// The slot is 200 / 2 = 100 pixels, 70 % of it 70, halved for two series 35, raised to 36. The
// first series takes the 36 rows above the category's middle at y 100, the second those below.
TEST(Bars, HorizontalBarsMirrorTheVerticalOnes) {
    FixedAxes chart;
    auto* a = chart.Add<THorizBarSeries>({});
    auto* b = chart.Add<THorizBarSeries>({});
    // Value 5 at position 5; value 3 at position 5.
    a->AddXYPoint(5, 5);
    b->AddXYPoint(3, 5);
    const Calls drawn = chart.Draw();
    // The vertical axis holds the categories: 200 px over 2 slots.
    const int w = a->BarWidth();
    EXPECT_EQ(w, 36);
    ASSERT_EQ(drawn.size(), 2u);
    // a: from the origin (x 0) to 5 (x 200), rows 100 - W .. 100 (+1).
    EXPECT_EQ(drawn[0], "Rectangle(0,64,200,101)");
    EXPECT_EQ(drawn[1], "Rectangle(0,100,120,137)");
    EXPECT_EQ(a->MandatoryValueList().Name(), "Bar");
    EXPECT_FALSE(a->YMandatory());
}

// The points are picked to tell the shapes apart. (140,110) lies near the top left corner, where
// the inverted pyramid is wide and the upright one is close to its tip. (265,195) near the bottom
// right is the opposite case. Both corners fall outside the ellipse, and the last two points miss
// the bar's box altogether.
TEST(Bars, InBarFollowsTheBarsShape) {
    // One bar at x 200, value 5: columns 130..270, rows 100..200.
    const struct {
        int x, y;
        bool rectangle, pyramid, inverted, ellipse;
    } cases[] = {
        {200, 150, true, true, true, true},
        {140, 110, true, false, true, false},
        {200, 105, true, true, true, true},
        {265, 195, true, true, false, false},
        {100, 150, false, false, false, false},
        {200, 205, false, false, false, false},
    };
    for (const auto& c : cases) {
        const std::pair<TBarStyle, bool> styles[] = {
            {bsRectangle, c.rectangle}, {bsPyramid, c.pyramid}, {bsInvPyramid, c.inverted}, {bsEllipse, c.ellipse}};
        for (const auto& [style, inside] : styles) {
            FixedAxes chart;
            auto* bar = chart.Add({});
            bar->AddXYPoint(5, 5);
            bar->SetBarStyle(style);
            chart.Prepare();
            ASSERT_EQ(bar->XScreenPos(0), 130);
            // The visible range is set up by hand here because nothing is drawn, and PointAtPixel
            // is asked right after.
            bar->CalcVisibleRange();
            EXPECT_EQ(bar->InBar(0, {c.x, c.y}), inside) << c.x << "," << c.y << " style " << int(style);
            EXPECT_EQ(bar->PointAtPixel(c.x, c.y), inside ? 0 : -1);
        }
    }
}

// The second series is asked. Stacked, it adds the first: 3 + 4 = 7 and -1 - 2 = -3, each sign by
// itself. Self-stacked, its total is 4 - 2 = 2 and both x extremes are 1, its place in the series
// list. Side by side over all, the four points take the places 0..3, so the highest x is 3.
TEST(Bars, ExtremesIncludeStacksAndOrigins) {
    const struct {
        TMultiBar mode;
        double highY, lowY, highX, lowX;
    } cases[] = {
        {mbSide, 4, -2, 1, 0},
        {mbStacked, 7, -3, 1, 0},
        {mbStacked100, 100, 0, 1, 0},
        {mbSelfStack, 2, -2, 1, 1},
        {mbSideAll, 4, -2, 3, 0},
    };
    for (const auto& c : cases) {
        BarChart chart;
        chart.Add({3, -1}, c.mode);
        auto* b = chart.Add({4, -2}, c.mode);
        chart.Prepare();
        EXPECT_EQ(b->HighestY(), c.highY) << int(c.mode);
        EXPECT_EQ(b->LowestY(), c.lowY) << int(c.mode);
        EXPECT_EQ(b->HighestX(), c.highX) << int(c.mode);
        EXPECT_EQ(b->LowestX(), c.lowX) << int(c.mode);
    }
    // The origin is always inside.
    BarChart chart;
    // The origin widens the range on whichever side it lies: 0 pulls the minimum below 5, and 10
    // lifts the maximum above 7. With the origin unused, the values alone count.
    auto* high = chart.Add({5, 7});
    EXPECT_EQ(high->LowestY(), 0);
    high->SetYOrigin(10);
    EXPECT_EQ(high->HighestY(), 10);
    high->SetUseYOrigin(false);
    EXPECT_EQ(high->LowestY(), 5);
    EXPECT_EQ(high->HighestY(), 7);
}

TEST(Bars, GroupingIsSharedWithinTheClassAndDepth) {
    BarChart chart;
    // The test panel starts flat, and the depth slots compared below need the 3D view.
    chart.panel.SetView3D(true);
    auto* a = chart.Add({1});
    auto* b = chart.Add({2});
    auto* h = chart.Add<THorizBarSeries>({3});
    a->SetMultiBar(mbStacked);
    a->SetSideMargins(false);
    EXPECT_EQ(b->MultiBar(), mbStacked);
    EXPECT_FALSE(b->SideMargins());
    EXPECT_EQ(h->MultiBar(), mbSide);
    // A newcomer takes the grouping of its class.
    auto* c = chart.Add({4}, mbStacked);
    EXPECT_FALSE(c->SideMargins());
    // Grouped bars share one depth; SideAll bars share it with nobody.
    chart.panel.SeriesDepthCounter = -1;
    for (TChartSeries* s : chart.panel.SeriesList()) s->CalcZOrder();
    EXPECT_EQ(b->DepthSlot(), a->DepthSlot());
    EXPECT_NE(h->DepthSlot(), a->DepthSlot());
    EXPECT_TRUE(a->SharesDepthWithOthers());
    a->SetMultiBar(mbSideAll);
    EXPECT_FALSE(a->SharesDepthWithOthers());
    a->SetMultiBar(mbNone);
    chart.panel.SeriesDepthCounter = -1;
    for (TChartSeries* s : chart.panel.SeriesList()) s->CalcZOrder();
    EXPECT_NE(b->DepthSlot(), a->DepthSlot());
}

TEST(Bars, PointsOfOneCategoryDrawInTheStackingOrder) {
    // For a point of value 3 and one of -3, with the value axis plain and
    // inverted: list order (true) or reverse.
    // An index past the series' points (a shorter series of a stack)
    // answers as a missing point, of value 0: plain, then inverted.
    const struct {
        // Columns 0 and 1 are the values 3 and -3 on a plain axis, 2 and 3 the same on an inverted
        // one. In stacks a negative value and an inverted axis each turn the order round, and
        // together they cancel out. For stacks to 100 % the sign does not matter, only the
        // inversion.
        TMultiBar mode;
        bool vertical[4], horizontal[4];
        bool beyond[2], horizontalBeyond[2];
    } cases[] = {
        {mbStacked, {true, false, false, true}, {true, false, false, true}, {true, false}, {true, false}},
        {mbSelfStack, {true, false, false, true}, {true, false, false, true}, {true, false}, {true, false}},
        {mbStacked100, {true, true, false, false}, {true, true, false, false}, {true, false}, {true, false}},
        {mbSide, {true, true, true, true}, {false, false, false, false}, {true, true}, {false, false}},
        {mbSideAll, {true, true, true, true}, {false, false, false, false}, {true, true}, {false, false}},
        {mbNone, {true, true, true, true}, {true, true, true, true}, {true, true}, {true, true}},
    };
    for (const auto& c : cases) {
        BarChart chart;
        auto* bar = chart.Add({3, -3}, c.mode);
        auto* horiz = chart.Add<THorizBarSeries>({3, -3}, c.mode);
        for (int k = 0; k < 4; ++k) {
            const bool inverted = k >= 2;
            // Both axes are inverted together because the value axis is the left one for vertical
            // bars and the bottom one for horizontal bars.
            chart.panel.LeftAxis().SetInverted(inverted);
            chart.panel.BottomAxis().SetInverted(inverted);
            EXPECT_EQ(bar->DrawSeriesForward(k % 2), c.vertical[k]) << int(c.mode) << " " << k;
            EXPECT_EQ(horiz->DrawSeriesForward(k % 2), c.horizontal[k]) << int(c.mode) << " " << k;
            // The series has two points, so indexes 2 and 3 are both past its end; k / 2 picks the
            // plain or the inverted answer.
            EXPECT_EQ(bar->DrawSeriesForward(2 + k % 2), c.beyond[k / 2]) << int(c.mode) << " beyond " << k;
            EXPECT_EQ(horiz->DrawSeriesForward(2 + k % 2), c.horizontalBeyond[k / 2]) << int(c.mode) << " beyond " << k;
        }
    }
}

TEST(Bars, GalleryVariantsAndSampleCounts) {
    std::vector<std::string> names;
    TBarSeries().FillSubGallery([&](const std::string& n) { names.push_back(n); });
    EXPECT_EQ(names, (std::vector<std::string>{"Normal", "Colors", "Pyramid", "Ellipse", "Inv. Pyramid", "Gradient",
                                               "Stack", "Stack 100%", "Self Stacked", "Sides", "Side All"}));
    // The variant number is the index into the names above: 1 is Colors, 6 is Stack. From 6 on a
    // second series joins the chart.
    const struct {
        int variant;
        TBarStyle style;
        TMultiBar mode;
        int series;
    } cases[] = {
        {1, bsRectangle, mbSide, 1},     {2, bsPyramid, mbSide, 1},       {3, bsEllipse, mbSide, 1},
        {4, bsInvPyramid, mbSide, 1},    {5, bsRectGradient, mbSide, 1},  {6, bsRectangle, mbStacked, 2},
        {7, bsRectangle, mbStacked100, 2}, {8, bsRectangle, mbSelfStack, 2}, {9, bsRectangle, mbSide, 2},
        {10, bsRectangle, mbSideAll, 2},
    };
    for (const auto& c : cases) {
        BarChart chart;
        auto* bar = chart.Add({});
        // A width other than the 70 % used elsewhere, set before the variant is applied, shows
        // that the added series takes it over.
        bar->SetBarWidthPercent(85);
        bar->ApplySubGalleryVariant(c.variant);
        EXPECT_EQ(bar->ColorEachPoint(), c.variant == 1);
        EXPECT_EQ(bar->BarStyle(), c.style) << c.variant;
        EXPECT_EQ(chart.panel.SeriesCount(), c.series) << c.variant;
        if (c.series == 2) {
            auto* second = static_cast<TBarSeries*>(chart.panel.GetSeries(1));
            EXPECT_EQ(second->MultiBar(), c.mode) << c.variant;
            EXPECT_EQ(bar->MultiBar(), c.mode) << c.variant;
            EXPECT_EQ(second->BarWidthPercent(), 85);
            EXPECT_EQ(second->ValuesCount(), 2);
            EXPECT_EQ(bar->ValuesCount(), 2);
            EXPECT_FALSE(second->Marks().Visible());
            EXPECT_FALSE(bar->Marks().Visible());
            EXPECT_EQ(second->Name(), "Series1");
        }
    }
    // Sample counts follow the other bar series.
    BarChart chart;
    // With no points of its own and no other bars the count is 6. Nine points in another bar
    // series raise it to 9, even though that one is horizontal; a series without a chart stays at
    // 6.
    auto* lone = chart.Add({});
    EXPECT_EQ(lone->DefaultSampleCount(), 6);
    chart.Add<THorizBarSeries>({1, 2, 3, 4, 5, 6, 7, 8, 9});
    EXPECT_EQ(lone->DefaultSampleCount(), 9);
    EXPECT_EQ(TBarSeries().DefaultSampleCount(), 6);
    lone->PrepareForGallery(true);
    EXPECT_EQ(lone->BarWidthPercent(), 85);
    EXPECT_EQ(lone->MultiBar(), mbNone);
}

} // namespace
} // namespace sx::bar_test
