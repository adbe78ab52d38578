// The axis panel's lists: series and their titles, order, free colours,
// axis visibility, automatic limits and pages.
#include "chart/base/chartmessages.h"
#include "chart/base/plotutils.h"
#include "chart/testpanel.h"

#include <gtest/gtest.h>

#include <limits>

namespace sx {
namespace {

// A series drawn without axes (as a pie is).
class TNoAxesSeries : public TChartSeries {
    SX_CLASS_INFO()
public:
    bool UsesAxes() const override { return false; }
};
// SeriesMadeByClassAndFreedByClass passes this class's StaticClass() to FreeSeriesOfClass to pick
// such series out from plain ones.
SX_DEFINE_CLASS(TNoAxesSeries, TChartSeries)

TChartSeries* AddTo(TCustomAxisPanel& panel) {
    // The series is made without an owner component, so SetParentChart is its one tie here. A test
    // that takes it off the panel with RemoveSeries has to delete it itself.
    auto* s = new TChartSeries;
    s->SetParentChart(&panel);
    return s;
}

// The three series cover the three sources of a title: a has its own, b has just a component name,
// and c has neither, so it is named by its place counted from one: index 2 gives "Series3".
TEST(AxisPanel, SeriesTitlesFallBackToNameThenPlace) {
    test::TTestPanel panel;
    TChartSeries* a = AddTo(panel);
    TChartSeries* b = AddTo(panel);
    TChartSeries* c = AddTo(panel);
    a->SetTitle("Red");
    b->SetName("Green1");
    EXPECT_EQ(GetSeriesTitle(*a), "Red");
    EXPECT_EQ(GetSeriesTitle(*b), "Green1");
    EXPECT_EQ(GetSeriesTitle(*c), "Series3");
    EXPECT_EQ(panel.LegendSeriesTitle(2, true), "Series3");
    c->SetShowInLegend(false);
    // With c out of the legend, places 0 and 1 remain, so place 2 is past the end and gives null.
    EXPECT_EQ(panel.LegendSeries(2, false), nullptr);
    std::vector<std::pair<std::string, TChartSeries*>> titles;
    AddSeriesTitles(titles, panel);
    // Hiding c from the legend does not drop it from this list. The ASSERT ends the test before
    // titles[1] could be read from too short a vector.
    ASSERT_EQ(titles.size(), 3u);
    EXPECT_EQ(titles[1].first, "Green1");
    EXPECT_EQ(titles[1].second, b);
}

TEST(AxisPanel, ExchangingAndRemovingSeriesTellTheListeners) {
    test::TTestPanel panel;
    test::TSeriesEventLog log(panel);
    TChartSeries* a = AddTo(panel);
    TChartSeries* b = AddTo(panel);
    panel.ExchangeSeriesAt(0, 1);
    EXPECT_EQ(panel.GetSeries(0), b);
    EXPECT_EQ(panel.GetSeries(1), a);
    panel.RemoveSeries(a);
    EXPECT_EQ(a->ParentChart(), nullptr);
    EXPECT_EQ(panel.SeriesCount(), 1);
    // Removing a series that is no longer on the panel is harmless and silent: the log below holds
    // a single seRemoved for the two calls.
    panel.RemoveSeries(a);
    EXPECT_EQ(log.Kinds, (std::vector<int>{seAdded, seAdded, seOrderChanged, seRemoved}));
    // Entry 2 is the change of order, which concerns no single series and so carries null.
    EXPECT_EQ(log.Series[2], nullptr);
    // After RemoveSeries the panel no longer lists a, so the test frees it.
    delete a;
    // Freeing a series takes it off its chart.
    delete b;
    EXPECT_EQ(panel.SeriesCount(), 0);
    EXPECT_EQ(log.Kinds.back(), seRemoved);
}

TEST(AxisPanel, FreeSeriesColorSkipsColoursInUse) {
    test::TTestPanel panel;
    TChartSeries* a = AddTo(panel);
    TChartSeries* b = AddTo(panel);
    EXPECT_EQ(a->SeriesColor(), PaletteColor(0));
    EXPECT_EQ(b->SeriesColor(), PaletteColor(1));
    EXPECT_EQ(panel.FreeSeriesColor(false), PaletteColor(2));
    // Taking colour 2 for a releases colour 0, while b still holds 1. The search starts from the
    // beginning of the palette, so it gives 0 again and not the next unused colour, 3.
    a->SetSeriesColor(PaletteColor(2));
    EXPECT_EQ(panel.FreeSeriesColor(false), PaletteColor(0));
}

TEST(AxisPanel, AxisVisibilityFollowsTheActiveSeries) {
    test::TTestPanel panel;
    // Without series the panel shows its axes as an empty chart does, top included, but not the
    // depth axis.
    EXPECT_TRUE(panel.IsAxisVisible(&panel.TopAxis()));
    EXPECT_FALSE(panel.IsAxisVisible(&panel.DepthAxis()));
    TChartSeries* s = AddTo(panel);
    EXPECT_TRUE(panel.IsAxisVisible(&panel.BottomAxis()));
    EXPECT_TRUE(panel.IsAxisVisible(&panel.LeftAxis()));
    // By default s uses the bottom and left axes. Now that an active series decides, the unused
    // top axis disappears until s is set to both horizontal axes.
    EXPECT_FALSE(panel.IsAxisVisible(&panel.TopAxis()));
    s->SetHorizAxis(aBothHorizAxis);
    EXPECT_TRUE(panel.IsAxisVisible(&panel.TopAxis()));
    s->SetActive(false);
    // With s inactive no active series is left to decide, and the empty-chart rule returns: even
    // the right axis, which s does not use, is visible.
    EXPECT_TRUE(panel.IsAxisVisible(&panel.RightAxis()));
    // A series drawn without axes hides them all, unless an active series
    // on the axis comes first.
    auto* pie = new TNoAxesSeries;
    pie->SetParentChart(&panel);
    EXPECT_FALSE(panel.IsAxisVisible(&panel.BottomAxis()));
    s->SetActive(true);
    // Order matters here: s was added before pie. For the bottom axis s is met first and says yes;
    // for the right axis s has no say, so pie is reached and hides it.
    EXPECT_TRUE(panel.IsAxisVisible(&panel.BottomAxis()));
    EXPECT_FALSE(panel.IsAxisVisible(&panel.RightAxis()));
    // The panel-wide switch overrules what the series ask for.
    panel.SetAxisVisible(false);
    EXPECT_FALSE(panel.IsAxisVisible(&panel.BottomAxis()));
}

TEST(AxisPanel, AutomaticLimitsComeFromTheSeriesOnTheAxis) {
    test::TTestPanel panel;
    TChartSeries* a = AddTo(panel);
    TChartSeries* b = AddTo(panel);
    a->AddXYPoint(1, 10);
    a->AddXYPoint(5, 30);
    b->AddXYPoint(-2, 20);
    b->AddXYPoint(3, 50);
    // Horizontally a covers 1 to 5 and b covers -2 to 3, so together they give -2 and 5; the
    // highest y, 50, is b's.
    EXPECT_EQ(panel.LowestXOnAxis(&panel.BottomAxis()), -2);
    EXPECT_EQ(panel.HighestXOnAxis(&panel.BottomAxis()), 5);
    EXPECT_EQ(panel.HighestYOnAxis(&panel.LeftAxis()), 50);
    b->SetVertAxis(aRightAxis);
    EXPECT_EQ(panel.HighestYOnAxis(&panel.LeftAxis()), 30);
    EXPECT_EQ(panel.LowestYOnAxis(&panel.RightAxis()), 20);
    // An inactive series counts only when no active one uses the axis.
    b->SetActive(false);
    // b is the sole series on the right axis, so it still supplies 20 though inactive. The bottom
    // axis has the active a, so b's -2 no longer counts and the lowest x becomes 1.
    EXPECT_EQ(panel.LowestYOnAxis(&panel.RightAxis()), 20);
    EXPECT_EQ(panel.LowestXOnAxis(&panel.BottomAxis()), 1);
    // No series uses the top axis, and the result is then 0.
    EXPECT_EQ(panel.HighestYOnAxis(&panel.TopAxis()), 0);
    // LayOut is what carries the computed limits into the axes; the left one takes a's 10 and 30.
    panel.LayOut();
    EXPECT_EQ(panel.LeftAxis().Minimum(), 10);
    EXPECT_EQ(panel.LeftAxis().Maximum(), 30);
}

TEST(AxisPanel, PagesShowTheirPointsAndAShortLastPageKeepsTheScaleWhenAsked) {
    test::TTestPanel panel;
    test::TSeriesEventLog log(panel);
    TChartSeries* s = AddTo(panel);
    for (int i = 0; i < 25; ++i) s->AddXYPoint(i, i * 2);
    panel.SetMaxPointsPerPage(10);
    // 25 points at 10 a page make two full pages and one of five. Asking for page 5 is clamped to
    // the last page, 3, which holds the points 20 to 24.
    EXPECT_EQ(panel.NumPages(), 3);
    panel.SetPage(5);
    EXPECT_EQ(panel.Page(), 3);
    TChartAxis* bottom = &panel.BottomAxis();
    EXPECT_EQ(panel.AxisLimit(bottom, alMinimum, true), 20);
    EXPECT_EQ(panel.AxisLimit(bottom, alMaximum, true), 24);
    // Values on the other axis are not paged.
    EXPECT_EQ(panel.AxisLimit(&panel.LeftAxis(), alMaximum, false), 48);
    panel.SetScaleLastPage(false);
    // The last page has 5 of 10 points and spans 4, so the maximum becomes 20 + 4 * 10 / 5 = 28,
    // leaving the spacing of a full page.
    EXPECT_EQ(panel.AxisLimit(bottom, alMaximum, true), 28);
    // A page past the end shows the last full page.
    s->DeletePointRange(20, 5);
    // The points 0 to 19 remain, two full pages, although page 3 was chosen. The limits come from
    // page 2, 10 to 19, so the axis does not end up empty.
    EXPECT_EQ(panel.AxisLimit(bottom, alMinimum, true), 10);
    EXPECT_EQ(panel.AxisLimit(bottom, alMaximum, true), 19);

    EXPECT_THROW(panel.SetMaxPointsPerPage(-1), ChartException);
    // The refused value must not be stored: the earlier 10 stays. Zero, by contrast, is valid and
    // turns paging off, leaving one page.
    EXPECT_EQ(panel.MaxPointsPerPage(), 10);
    panel.SetMaxPointsPerPage(0);
    EXPECT_EQ(panel.NumPages(), 1);
    EXPECT_EQ(panel.Page(), 1);
    EXPECT_EQ(log.PageChanges, 3);
}

TEST(AxisPanel, DateTimeAxesRefuseLogarithmicScales) {
    test::TTestPanel panel;
    TChartSeries* s = AddTo(panel);
    // The bottom axis becomes a date-time axis through the values of the series that uses it, not
    // by a setting of its own.
    s->XValues().SetDateTime(true);
    try {
        panel.BottomAxis().SetLogarithmic(true);
        // Reached only if SetLogarithmic does not throw. The try block is used in place of
        // EXPECT_THROW because the message is checked too.
        ADD_FAILURE() << "no exception";
    } catch (const AxisException& e) {
        EXPECT_EQ(e.Message(), "DateTime Axis cannot be Logarithmic");
    }
    EXPECT_FALSE(panel.BottomAxis().Logarithmic());
    // A date-time step must be a date: beyond the year 9999 it is none.
    EXPECT_THROW(panel.BottomAxis().SetIncrement(1e9), EConvertError);
    // A refused step leaves the increment as it was, at 0.
    EXPECT_EQ(panel.BottomAxis().Increment(), 0);
    panel.BottomAxis().SetIncrement(7);
    EXPECT_EQ(panel.BottomAxis().Increment(), 7);
    // The vertical axis shows plain values.
    panel.LeftAxis().SetLogarithmic(true);
    EXPECT_TRUE(panel.LeftAxis().Logarithmic());
}

TEST(AxisPanel, ScrollingMovesTheLimitsOnlyTowardsData) {
    test::TTestPanel panel;
    TChartSeries* s = AddTo(panel);
    s->AddXYPoint(0, 0);
    s->AddXYPoint(100, 1);
    TChartAxis& axis = panel.BottomAxis();
    axis.SetMinMax(0, 50);
    // The data starts at 0, so a move to -10..40 would show nothing new and is refused as a whole.
    // The later scroll by 10 heads for data up to 100 and gives 10..60.
    axis.ScrollBy(-10, true);
    EXPECT_EQ(axis.Minimum(), 0);
    axis.ScrollBy(0, true);
    EXPECT_EQ(axis.Minimum(), 0);
    axis.ScrollBy(10, true);
    EXPECT_EQ(axis.Minimum(), 10);
    // With false the data is not consulted: 10..60 moves by -20 to -10..40, past the lowest point.
    axis.ScrollBy(-20, false);
    EXPECT_EQ(axis.Minimum(), -10);
    EXPECT_EQ(axis.Maximum(), 40);
}

TEST(AxisPanel, CustomAxesJoinTheListAndFreeTheirSeries) {
    test::TTestPanel panel;
    ASSERT_EQ(panel.Axes().size(), 5u);
    TChartAxis* custom = panel.AddCustomAxis();
    EXPECT_EQ(panel.Axes().size(), 6u);
    TChartSeries* s = AddTo(panel);
    s->SetCustomVertAxis(custom);
    EXPECT_EQ(s->GetVertAxis(), custom);
    EXPECT_TRUE(s->UsesAxis(custom));
    // The series must let go of the axis as it is freed, or it would keep a pointer to a deleted
    // object. It falls back to the left axis.
    panel.FreeCustomAxis(custom);
    EXPECT_EQ(panel.Axes().size(), 5u);
    EXPECT_EQ(s->VertAxis(), aLeftAxis);
    EXPECT_EQ(s->GetVertAxis(), &panel.LeftAxis());
}

} // namespace
} // namespace sx

namespace sx {
namespace {

TEST(AxisPanel, SeriesMadeByClassAndFreedByClass) {
    TComponent form;
    auto* panel = new test::TTestPanel;
    form.InsertComponent(panel);
    TChartSeries* a = panel->AddSeriesOfClass(TChartSeries::StaticClass());
    ASSERT_NE(a, nullptr);
    // The new series is owned by the panel's owner, the form, and not by the panel itself.
    EXPECT_EQ(a->Owner(), &form);
    EXPECT_EQ(a->ParentChart(), panel);
    auto* b = new TNoAxesSeries;
    b->SetParentChart(panel);
    panel->FreeSeriesOfClass(&TNoAxesSeries::StaticClass());
    EXPECT_EQ(panel->SeriesCount(), 1);
    EXPECT_EQ(panel->GetSeries(0), a);
    // Null stands for every class, so a goes too. The form is then left with one component, the
    // panel, which shows that freed series also leave their owner's list.
    panel->FreeSeriesOfClass(nullptr);
    EXPECT_EQ(panel->SeriesCount(), 0);
    EXPECT_EQ(form.ComponentCount(), 1);
}

TEST(AxisPanel, AssignCopiesAxesPagesAndSwitches) {
    test::TTestPanel from, to;
    from.SetAxisBehind(false);
    from.SetMaxPointsPerPage(10);
    from.BottomAxis().SetMinMax(0, 255);
    from.AddCustomAxis()->SetHorizontal(true);
    to.Assign(from);
    EXPECT_FALSE(to.AxisBehind());
    EXPECT_EQ(to.MaxPointsPerPage(), 10);
    EXPECT_EQ(to.BottomAxis().Maximum(), 255);
    // The target starts with its five built-in axes, so Assign has to add a sixth; the ASSERT
    // guards the access to CustomAxis(0).
    ASSERT_EQ(to.CustomAxisCount(), 1);
    EXPECT_TRUE(to.CustomAxis(0)->Horizontal());
    EXPECT_EQ(to.Axes().size(), 6u);
}

TEST(AxisPanel, ASeriesWithoutDataShowsSamplesWhileTheFormIsDesigned) {
    test::TTestPanel panel;
    panel.SetDesigning(true);
    auto* s = new TChartSeries;
    s->SetParentChart(&panel);
    EXPECT_EQ(s->ValuesCount(), 25);
    auto* manual = new TChartSeries;
    // Set before the series joins the designing panel, so that no samples are filled in: the count
    // stays 0, against 25 for the series above.
    manual->SetManualData(true);
    manual->SetParentChart(&panel);
    EXPECT_EQ(manual->ValuesCount(), 0);
}

TEST(AxisPanel, NaNAndInfiniteLimitsDrawWithoutUndefinedConversions) {
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    // Each row is a pair of limits that upsets pixel arithmetic: NaN, infinities, a zero minimum
    // on a logarithmic scale, or a reversed pair such as 1e308 and -1e308, whose difference
    // overflows a double. Converting such results to int unchecked would be undefined in C++.
    const struct {
        double minimum, maximum;
        bool logarithmic;
        TAxisLabelStyle style;
    } cases[] = {
        {nan, 1, false, talValue}, {0, inf, false, talValue}, {-inf, inf, false, talValue}, {nan, nan, true, talValue},
        {1e308, -1e308, false, talValue}, {0, 1e300, true, talValue}, {nan, 5, false, talText}, {-1e300, 1e300, false, talMark},
    };
    for (const auto& c : cases) {
        test::TTestPanel panel;
        panel.SetChartRect({0, 0, 300, 200});
        auto* s = new TChartSeries;
        s->SetParentChart(&panel);
        s->AddXYPoint(nan, nan, "a");
        s->AddXYPoint(inf, -inf, "b");
        s->AddXYPoint(1, 2, "c");
        for (TChartAxis* axis : {&panel.BottomAxis(), &panel.LeftAxis(), static_cast<TChartAxis*>(&panel.DepthAxis())}) {
            axis->SetAutomatic(false);
            axis->SetLogarithmic(c.logarithmic);
            // Both limits are set between the two SetLoading calls, so the whole pair is in place
            // before the panel stops loading.
            panel.SetLoading(true);
            axis->SetMinimum(c.minimum);
            axis->SetMaximum(c.maximum);
            panel.SetLoading(false);
            axis->SetLabelStyle(c.style);
        }
        panel.LayOut();
        for (TChartAxis* axis : panel.Axes()) {
            // Each axis gets a fresh copy, so none starts from a rectangle changed for the one
            // before.
            TRect r = panel.ChartRect;
            axis->ReserveSpace(r, true);
            axis->ShrinkByMargins(3, 3);
            axis->Draw(true);
            // An axis without range must put NaN at its centre. With a range the position is
            // compared with that of a second call, so it only has to be repeatable.
            EXPECT_EQ(axis->CalcPosValue(nan), axis->ZeroRange() ? axis->ICenterPos() : axis->CalcPosValue(nan));
        }
        s->CalcVisibleRange();
        s->FillWithSamples(5);
    }
}

} // namespace
} // namespace sx

namespace sx {
namespace {

TEST(AxisPanel, CountsAndWidestTexts) {
    test::TTestPanel panel;
    TChartSeries* a = AddTo(panel);
    TChartSeries* b = AddTo(panel);
    a->AddXYPoint(0, 1, "ab\rcdef\r");
    b->AddXYPoint(0, 1);
    b->AddXYPoint(1, 1, "xyz");
    b->AddXYPoint(2, 1);
    EXPECT_EQ(panel.MaxPointCount(), 3);
    b->SetActive(false);
    EXPECT_EQ(panel.CountActiveSeries(), 1);
    EXPECT_EQ(panel.MaxPointCount(), 1);
    // Text is measured with the canvas's current font, so it is set before asking for widths.
    panel.Canvas().AssignFont(panel.BottomAxis().LabelsFont());
    int lines = 0;
    // 5 pixels a character; a trailing empty line does not count.
    EXPECT_EQ(panel.MultiLineTextWidth("ab\rcdef\r", lines), 20);
    EXPECT_EQ(lines, 2);
    // Point labels of every series, active or not.
    EXPECT_EQ(panel.MaxLabelTextWidth(), 20);
    panel.ExchangeSeries(a, b);
    EXPECT_EQ(panel.SeriesIndexOf(a), 1);
}

TEST(AxisPanel, ExchangedSeriesSwapTheirPlaceAmongTheOwnersComponents) {
    test::TTestPanel panel;
    // Declared after the panel and therefore destroyed before it, so the panel still exists while
    // its series' owner goes away.
    TComponent form;
    std::vector<TChartSeries*> s;
    for (const char* name : {"A", "B", "C"}) {
        s.push_back(new TChartSeries(&form));
        s.back()->SetName(name);
        s.back()->SetParentChart(&panel);
    }
    auto order = [&] {
        std::string names;
        for (int i = 0; i < form.ComponentCount(); ++i) names += form.Components(i)->Name();
        return names;
    };
    struct Case {
        int i, j;
        const char* owned;
    };
    // Each exchange starts from the order the last one left.
    for (const Case& c : {Case{0, 2, "CBA"}, Case{1, 2, "CAB"}, Case{1, 0, "ACB"}, Case{1, 1, "ACB"}}) {
        panel.ExchangeSeriesAt(c.i, c.j);
        EXPECT_EQ(order(), c.owned) << c.i << "," << c.j;
        std::string listed;
        for (TChartSeries* x : panel.SeriesList()) listed += x->Name();
        EXPECT_EQ(listed, c.owned) << c.i << "," << c.j;
    }
    // A series of another owner keeps the owners' lists as they are.
    auto* loose = new TChartSeries;
    loose->SetParentChart(&panel);
    // The loose series at place 3 has no owner, so there is no common list in which to swap it
    // with A. Only the panel's order changes.
    panel.ExchangeSeriesAt(0, 3);
    EXPECT_EQ(order(), "ACB");
    EXPECT_EQ(panel.GetSeries(0), loose);
    delete loose;
}

// Its points answer inside Box; entering and leaving are logged.
class TMouseOverSeries : public TChartSeries {
public:
    TRect Box{0, 0, 0, 0};
    std::vector<std::string>* Log = nullptr;
    int PointAtPixel(int x, int y) const override {
        // Logged before the hit test, so the log shows that a series was asked even when the
        // answer is -1.
        if (Log) Log->push_back("ask " + Name());
        return PointInsideRect(Box, x, y) ? 0 : -1;
    }
};

TEST(AxisPanel, TheMouseOverSeriesAsksTheLastFirstAndStopsAtAnAnswer) {
    test::TTestPanel panel;
    std::vector<std::string> log;
    std::vector<TMouseOverSeries*> s;
    for (const char* name : {"A", "B", "C"}) {
        auto* x = new TMouseOverSeries;
        x->SetName(name);
        x->Log = &log;
        x->OnMouseEnter = [&log, name](void*) { log.push_back(std::string("enter ") + name); };
        x->OnMouseLeave = [&log, name](void*) { log.push_back(std::string("leave ") + name); };
        x->SetParentChart(&panel);
        s.push_back(x);
    }
    s[0]->Box = {0, 0, 100, 100};
    s[1]->Box = {50, 50, 150, 150};
    // Its box covers (60, 60) and (120, 120), but while inactive B is passed over.
    s[1]->SetActive(false);
    s[2]->OnMouseEnter = nullptr; // without cursor or events a series is not asked
    s[2]->OnMouseLeave = nullptr;
    struct Case {
        int x, y;
        bool over;
        std::vector<std::string> log;
    };
    // The cases share the mouse-over state, so their order matters: A is entered once and not
    // again at (20, 20), left at (120, 120), and entered anew at (60, 60).
    const Case cases[] = {
        {10, 10, true, {"ask A", "enter A"}},
        {20, 20, true, {"ask A"}},
        {120, 120, false, {"ask A", "leave A"}},
        {60, 60, true, {"ask A", "enter A"}},
    };
    for (const Case& c : cases) {
        log.clear();
        EXPECT_EQ(panel.CheckMouseOverSeries(c.x, c.y), c.over) << c.x;
        EXPECT_EQ(log, c.log) << c.x;
    }
    // The later series answers first and the earlier one is not asked.
    s[1]->SetActive(true);
    log.clear();
    EXPECT_TRUE(panel.CheckMouseOverSeries(60, 60));
    EXPECT_EQ(log, (std::vector<std::string>{"ask B", "enter B"}));
    EXPECT_TRUE(s[0]->MouseOver()) << "A was not asked, so it did not hear it was left";
    // A cursor alone makes a series look; over a point it shows.
    s[2]->SetCursor(-21);
    s[2]->Box = {200, 200, 210, 210};
    log.clear();
    EXPECT_TRUE(panel.CheckMouseOverSeries(205, 205));
    // C is last in the list and answers first, so neither A nor B is asked. Its enter event is
    // still null, hence no "enter C".
    EXPECT_EQ(log, (std::vector<std::string>{"ask C"}));
    // The series cursor -21 arrives at the panel as Qt's pointing hand.
    EXPECT_EQ(panel.cursor().shape(), Qt::PointingHandCursor);
}

} // namespace
} // namespace sx
