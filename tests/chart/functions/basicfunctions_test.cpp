// The basic calculated functions on their period driver: one table of
// sources and the points the parent gets, then y = f(x), the refusals and
// the registration.
#include "chart/base/chartmessages.h"
#include "chart/base/plotutils.h"
#include "chart/functions/basicfunctions.h"
#include "chart/series/registry.h"
#include "chart/testpanel.h"
#include "chart/types/area.h"
#include "chart/types/bar.h"
#include "chart/types/line.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <new>

namespace basicfunctions_test {
using namespace sx;

// A source: values at positions (0, 1, 2 ... when none are given), some
// of them null points.
struct Source {
    // Sets the number of points. MakeSource reads x with the same index, so x, when given, needs
    // at least as many entries as y.
    std::vector<double> y;
    std::vector<double> x = {};
    // Indexes into y, not positions: {1} marks the second point as null.
    std::vector<int> nulls = {};
};

using Points = std::vector<std::pair<double, double>>;

// One row of the table below. It is an aggregate filled in order, so a row that sets a late field
// such as includeNulls has to spell out the ones before it, while a plain row stops after the
// expected points.
struct Case {
    const char* what;
    // A pointer to a class's StaticClass, so that the loop can create a fresh function for each
    // row.
    const TClassInfo& (*function)();
    std::vector<Source> sources;
    Points expected;
    // 0 takes the whole source as one block. Otherwise it is a number of points or a width in
    // positions, as the style says.
    double period = 0;
    TFunctionPeriodStyle style = psNumPoints;
    TFunctionPeriodAlign align = paCenter;
    // Picks a line parent instead of a bar. With period 0 over one source the line gets two
    // points, at the first and last position, where the bar gets one at the centre.
    bool lineParent = false;
    bool includeNulls = true;
};

// A null point keeps its position and its value; only the colour clNone marks it. That is why a
// function that includes nulls still counts the value.
TChartSeries* MakeSource(test::TTestPanel& panel, const Source& s) {
    auto* series = new TChartSeries;
    series->SetParentChart(&panel);
    for (size_t i = 0; i < s.y.size(); ++i) {
        const bool null = std::find(s.nulls.begin(), s.nulls.end(), int(i)) != s.nulls.end();
        series->AddXYPoint(s.x.empty() ? double(i) : s.x[i], s.y[i], {}, null ? clNone : clPlotColor);
    }
    return series;
}

// Returns a copy, so that points taken before a change can be compared with those after a refill.
Points PointsOf(const TChartSeries& s) {
    Points p;
    for (int i = 0; i < s.ValuesCount(); ++i) p.emplace_back(s.GetXValue(i), s.GetYValue(i));
    return p;
}

// The size is asserted first because the loop indexes both lists by the same i; a mismatch ends
// this helper only, and the calling test goes on. The tolerance of a position grows with its size
// (1000 at 1e12), while that of a value is a fixed 1e-9.
void ExpectPoints(const Points& got, const Points& want, const char* what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].first, want[i].first, 1e-9 * std::max(1.0, std::fabs(want[i].first))) << what << " #" << i;
        EXPECT_NEAR(got[i].second, want[i].second, 1e-9) << what << " #" << i;
    }
}

TEST(BasicFunctions, FillTheParentFromTheirSources) {
    const auto add = &TAddPlotFunction::StaticClass;
    const auto average = &TAveragePlotFunction::StaticClass;
    const std::vector<double> tenPoints{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    // Worked rows. Subtract: 10 - 1 - 3 = 6, 10 - 2 - 4 = 4, then 7 alone, as the other sources
    // have ended. Divide: 100 / 5 / 2 = 10, then 100 / 4 = 25 with the zero left out, then 8 / 2 =
    // 4. Average by blocks without nulls: the first block has only the 2 left, the second has
    // nothing and gives 0. Range 5 over 0, 1, 12: 1 + 2 = 3, an empty block, then 3. At 1e12 a
    // step of 1e-12 is lost in a double's rounding, so the position would never advance; all six
    // values land in one block, 21.
    const Case cases[] = {
        // Several sources: one point per index of the longest.
        {"add 5, 3 and 4 points", add, {{{1, 2, 3, 4, 5}}, {{10, 20, 30}}, {{100, 200, 300, 400}}},
         {{0, 111}, {1, 222}, {2, 333}, {3, 404}, {4, 5}}},
        {"subtract A - B - C", &TSubtractPlotFunction::StaticClass, {{{10, 10, 7}}, {{1, 2}}, {{3, 4}}},
         {{0, 6}, {1, 4}, {2, 7}}},
        {"multiply", &TMultiplyPlotFunction::StaticClass, {{{2, 3}}, {{4, 5}}}, {{0, 8}, {1, 15}}},
        {"divide skips zero divisors", &TDividePlotFunction::StaticClass, {{{100, 100, 8}}, {{5, 0, 2}}, {{2, 4, 0}}},
         {{0, 10}, {1, 25}, {2, 4}}},
        {"high past a shorter first source", &THighPlotFunction::StaticClass, {{{1}}, {{-5, -7}}, {{-6, -3}}},
         {{0, 1}, {1, -3}}},
        {"low past a shorter first source", &TLowPlotFunction::StaticClass, {{{3}}, {{5, 7}}, {{6, -2}}},
         {{0, 3}, {1, -2}}},
        {"average across sources", average, {{{1, 2}}, {{3}}}, {{0, 2}, {1, 2}}},
        {"average across sources without nulls", average, {{{1, 2}}, {{3, 9}, {}, {1}}}, {{0, 2}, {1, 2}}, 0,
         psNumPoints, paCenter, false, false},
        // One source, period 0: one point at the centre, or two spanning
        // the positions for a line parent.
        {"average of all into a bar", average, {{tenPoints}}, {{4.5, 4.5}}},
        {"average of all into a line", average, {{tenPoints}}, {{0, 4.5}, {9, 4.5}}, 0, psNumPoints, paCenter, true},
        {"average of null points only", average, {{{5, 7}, {}, {0, 1}}}, {{0.5, 0}}, 0, psNumPoints, paCenter, false,
         false},
        {"average without the null point", average, {{{2, 100, 4}, {}, {1}}}, {{1, 3}}, 0, psNumPoints, paCenter,
         false, false},
        {"high of all", &THighPlotFunction::StaticClass, {{{-4, -1, -9}}}, {{1, -1}}},
        {"low of all", &TLowPlotFunction::StaticClass, {{{-4, -1, -9}}}, {{1, -9}}},
        // Blocks of points: the trailing short block is dropped.
        {"3 points a block", add, {{tenPoints}}, {{1, 3}, {4, 12}, {7, 21}}, 3},
        {"3 points a block, first", add, {{tenPoints}}, {{0, 3}, {3, 12}, {6, 21}}, 3, psNumPoints, paFirst},
        {"3 points a block, last", add, {{tenPoints}}, {{2, 3}, {5, 12}, {8, 21}}, 3, psNumPoints, paLast},
        {"high by blocks keeps the first of equals", &THighPlotFunction::StaticClass, {{{1, 5, 3, 3}}},
         {{0.5, 5}, {2.5, 3}}, 2},
        {"low by blocks", &TLowPlotFunction::StaticClass, {{{1, 5, 3, -3}}}, {{0.5, 1}, {2.5, -3}}, 2},
        {"average by blocks without nulls", average, {{{2, 9, 4, 5}, {}, {1, 2, 3}}}, {{0.5, 2}, {2.5, 0}}, 2,
         psNumPoints, paCenter, false, false},
        {"period 0.3 takes one point a block", add, {{tenPoints}},
         {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}, {8, 8}, {9, 9}}, 0.3},
        {"a period longer than the source", add, {{tenPoints}}, {}, 11},
        // Blocks of positions: an empty range still gives a zero point.
        {"range 5 over 0, 1, 12", add, {{{1, 2, 3}, {0, 1, 12}}}, {{2.4975, 3}, {7.4975, 0}, {12.4975, 3}}, 5,
         psRange},
        {"range 5 over 0, 1, 12, first", add, {{{1, 2, 3}, {0, 1, 12}}}, {{0, 3}, {5, 0}, {10, 3}}, 5, psRange,
         paFirst},
        {"range 5 with points on the block ends", add, {{{1, 2, 3, 4}, {0, 5, 10, 15}}},
         {{0, 1}, {5, 2}, {10, 3}, {15, 4}}, 5, psRange, paFirst},
        {"a range too small to step ends in one block", add,
         {{{1, 2, 3, 4, 5, 6}, {1e12, 1e12 + 1, 1e12 + 2, 1e12 + 3, 1e12 + 4, 1e12 + 5}}}, {{1e12, 21}}, 1e-12,
         psRange},
        {"a source without points", add, {{{}}}, {}},
    };
    // Every row gets its own panel, so no series or function is carried over from the row before.
    for (const Case& c : cases) {
        test::TTestPanel panel;
        std::vector<TComponent*> sources;
        for (const Source& s : c.sources) sources.push_back(MakeSource(panel, s));
        // The cast gives both branches of the conditional the same type; TLineSeries* and
        // TBarSeries* have none in common by themselves.
        TChartSeries* parent = c.lineParent ? static_cast<TChartSeries*>(new TLineSeries) : new TBarSeries;
        parent->SetParentChart(&panel);
        auto* f = static_cast<TPlotFunction*>(c.function().Create());
        // The settings are written before the function has a parent or a source, so the points
        // compared below come from a fill that had all of them.
        f->SetPeriod(c.period);
        f->SetPeriodStyle(c.style);
        f->SetPeriodAlign(c.align);
        // Only the average has this setting; for the other functions the cast gives null and the
        // row's flag is ignored.
        if (auto* a = dynamic_cast<TAveragePlotFunction*>(f)) a->SetIncludeNulls(c.includeNulls);
        parent->AssignFunction(f);
        // Linking the sources fills the parent at once; the test asks for no refill of its own.
        parent->SetDataSources(sources);
        ExpectPoints(PointsOf(*parent), c.expected, c.what);
        EXPECT_EQ(f->ParentSeries(), parent);
    }
}

TEST(BasicFunctions, FollowTheirSourceAndTheirSettings) {
    test::TTestPanel panel;
    auto* source = new TChartSeries;
    source->SetParentChart(&panel);
    auto* parent = new TBarSeries;
    parent->SetParentChart(&panel);
    auto* f = new TAveragePlotFunction;
    parent->AssignFunction(f);
    parent->SetDataSource(source);
    source->BeginUpdate();
    // Values 0, 2, 4 and a null point holding 100. With nulls the average is 106 / 4 = 26.5,
    // without them 6 / 3 = 2. The position stays 1.5 in both cases, so the null point still counts
    // towards the block's centre.
    for (int i = 0; i < 4; ++i) source->AddXYPoint(i, i == 3 ? 100 : 2 * i, {}, i == 3 ? clNone : clPlotColor);
    source->EndUpdate();
    ExpectPoints(PointsOf(*parent), {{1.5, 26.5}}, "after the source's update");
    f->SetIncludeNulls(false);
    ExpectPoints(PointsOf(*parent), {{1.5, 2}}, "without nulls");
    // Suspended: the settings wait for EndUpdate.
    f->BeginUpdate();
    // Blocks of two without nulls: (0 + 2) / 2 = 1 at 0.5, and 4 alone at 2.5. Until EndUpdate the
    // parent keeps the single point of the former period.
    f->SetPeriod(2);
    EXPECT_EQ(parent->ValuesCount(), 1);
    f->EndUpdate();
    ExpectPoints(PointsOf(*parent), {{0.5, 1}, {2.5, 4}}, "by two");
    // Copying flags and clearing reach a function's parent too.
    source->ClearPoints();
    // Emptying the source empties the parent too, with no update around the call.
    EXPECT_EQ(parent->ValuesCount(), 0);
    // Given to another series, the function leaves the first one.
    auto* other = new TBarSeries;
    other->SetParentChart(&panel);
    // One call has to change both ends of the link: the old parent loses the function, the new one
    // gains it, and the function names the new one.
    f->SetParentSeries(other);
    EXPECT_EQ(parent->Function(), nullptr);
    EXPECT_EQ(other->Function(), f);
    EXPECT_EQ(f->ParentSeries(), other);
}

// The seven functions that take a period.
const TClassInfo& (*const PeriodFunctions[])() = {
    &TAddPlotFunction::StaticClass,      &TSubtractPlotFunction::StaticClass, &TMultiplyPlotFunction::StaticClass,
    &TDividePlotFunction::StaticClass,   &THighPlotFunction::StaticClass,     &TLowPlotFunction::StaticClass,
    &TAveragePlotFunction::StaticClass};

// A parent filled by range 1 from a source at X 0 .. 10: 11 points.
struct RangeParent {
    // The last call, SetDataSource, fills the parent: ranges starting at 0, 1 ... 10 make the 11
    // points that the tests start from.
    explicit RangeParent(const TClassInfo& (*function)()) {
        source = MakeSource(panel, {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}});
        parent = new TBarSeries;
        parent->SetParentChart(&panel);
        f = static_cast<TPlotFunction*>(function().Create());
        f->SetPeriodStyle(psRange);
        f->SetPeriod(1);
        parent->AssignFunction(f);
        parent->SetDataSource(source);
    }
    // Runs a write that has to throw, then checks that the parent still has the points it had
    // before. The copy is taken first, since a refill that cleared the parent before refusing
    // would otherwise go unnoticed. An exception of another type is not caught here and fails the
    // test.
    void ExpectRefused(const std::function<void()>& write, const std::string& what) {
        const Points before = PointsOf(*parent);
        try {
            write();
            // Records the failure without leaving, so the comparison of the points below still
            // runs.
            ADD_FAILURE() << what << ": no refusal";
        } catch (const ChartException& e) {
            EXPECT_STREQ(e.what(), "the period gives too many points") << what;
        }
        ExpectPoints(PointsOf(*parent), before, what.c_str());
    }
    // Built before the constructor's body runs, which needs it as the chart of both series. The
    // pointers below are plain links that this struct does not delete.
    test::TTestPanel panel;
    TChartSeries* source;
    TChartSeries* parent;
    TPlotFunction* f;
};

TEST(BasicFunctions, APeriodThatGivesTooManyPointsIsRefusedAndTheParentKept) {
    test::EnsureChartLibrary();
    for (const auto function : PeriodFunctions) {
        const std::string name = function().Name;
        // Each is too small in its own way: 10 / 1e-7 is 10^8 ranges, 10 / 1e-300 fits a double
        // but no 64-bit integer, and 10 divided by the smallest denormal overflows to infinity.
        // The count has to be judged before it is turned into an integer.
        for (double period : {1e-7, 1e-300, std::numeric_limits<double>::denorm_min()}) {
            RangeParent r(function);
            ASSERT_EQ(r.parent->ValuesCount(), 11) << name;
            r.ExpectRefused([&] { r.f->SetPeriod(period); }, name + " period " + std::to_string(period));
            // The refused period must not stay in the function, or its next fill would fail as
            // well.
            EXPECT_EQ(r.f->Period(), 1) << name;
        }
    }
    // The style: a period of 1e-7 points is one point a block; as a range
    // over 0 .. 10 it is 10^8 blocks.
    RangeParent r(&TAddPlotFunction::StaticClass);
    // The style goes first: with ranges still in force the period of 1e-7 would be refused.
    r.f->SetPeriodStyle(psNumPoints);
    r.f->SetPeriod(1e-7);
    EXPECT_EQ(r.parent->ValuesCount(), 11);
    r.ExpectRefused([&] { r.f->SetPeriodStyle(psRange); }, "the style");
    EXPECT_EQ(r.f->PeriodStyle(), psNumPoints);
    // Within an update only the pair it ends with counts, and is refused
    // when it ends.
    r.f->BeginUpdate();
    // For a moment the pair is ranges of 1e-7, which would be refused outside an update. It ends
    // as ranges of 2, starting at 0, 2, 4, 6, 8 and 10: six points.
    r.f->SetPeriodStyle(psRange);
    r.f->SetPeriod(2);
    r.f->EndUpdate();
    EXPECT_EQ(r.parent->ValuesCount(), 6);
    r.ExpectRefused(
        [&] {
            r.f->BeginUpdate();
            r.f->SetPeriod(1e-7);
            r.f->EndUpdate();
        },
        "at the end of an update");
    // A source that grows past what the period allows: seconds over a year.
    RangeParent grown(&TAddPlotFunction::StaticClass);
    // Positions count days here, so the source's 0 .. 10 holds about 864,000 seconds, still below
    // the limit, and the write is accepted.
    grown.f->SetPeriod(DateTimeStep[dtOneSecond]);
    // (A source's update ends in a refresh of its dependents.)
    grown.source->BeginUpdate();
    grown.source->ClearPoints();
    grown.source->AddXYPoint(0, 1);
    grown.source->AddXYPoint(0.01, 2);
    grown.source->EndUpdate();
    // 0.01 of a day is 864 seconds, hence a little over 800 points.
    ASSERT_GT(grown.parent->ValuesCount(), 800);
    grown.ExpectRefused(
        [&] {
            grown.source->BeginUpdate();
            // 365 days are 31,536,000 seconds, more than the 10^7 points allowed. This time the
            // refusal comes out of the source's update, not out of a setter of the function.
            grown.source->AddXYPoint(365, 3);
            grown.source->EndUpdate();
        },
        "a year of seconds");
    // Counted exactly at the limit: ranges 0 .. 10^7 - 1 by 1 give 10^7
    // points, one more is past it.
    TChartSeries* edge = grown.source;
    edge->ClearPoints();
    edge->AddXYPoint(0, 1);
    edge->AddXYPoint(1e7 - 1, 1);
    // The count is worked out from the period and style passed in, not from the function's own,
    // which is still one second. Both ends count: positions 0 and 10^7 - 1 give 10^7 ranges.
    EXPECT_EQ(grown.f->PointCountFor(*edge, 1, psRange), kMaxFunctionPoints);
    edge->AddXYPoint(1e7, 1);
    EXPECT_EQ(grown.f->PointCountFor(*edge, 1, psRange), kMaxFunctionPoints + 1);
    // Counted by points the spread of the positions does not matter: three points in blocks of one
    // give 3.
    EXPECT_EQ(grown.f->PointCountFor(*edge, 1, psNumPoints), 3);
}

// Pairs set in one update, in turn: the pair the update ends with is kept
// when the fill takes it and given back when the fill refuses it, so that
// the next fill does not stumble on it.
TEST(BasicFunctions, APairRefusedWhenAnUpdateEndsIsGivenBack) {
    test::EnsureChartLibrary();
    RangeParent r(&TAddPlotFunction::StaticClass);
    // The order of the steps matters, as each starts from the pair the one before left. The second
    // changes only the style, so it combines with the 1e-7 kept by the first: 10^8 ranges,
    // refused, and the function goes back to 1e-7 points a block. The fourth falls back to the
    // ranges of 2 set by the third.
    const struct {
        const char* what;
        // As 0 stands for "leave it", a step cannot set the period 0, which is itself a valid one.
        double period; // 0: left as it is
        TFunctionPeriodStyle style;
        bool refused;
        double periodAfter;
        TFunctionPeriodStyle styleAfter;
    } steps[] = {
        {"1e-7 points a block", 1e-7, psNumPoints, false, 1e-7, psNumPoints},
        {"the style alone: ranges of 1e-7", 0, psRange, true, 1e-7, psNumPoints},
        {"ranges of 2", 2, psRange, false, 2, psRange},
        {"ranges of 1e-300", 1e-300, psRange, true, 2, psRange},
        {"1e-300 points a block", 1e-300, psNumPoints, false, 1e-300, psNumPoints},
    };
    for (const auto& step : steps) {
        // Both writes lie inside one update, so their order has no effect; only EndUpdate judges
        // the pair.
        const auto set = [&] {
            r.f->BeginUpdate();
            if (step.period != 0) r.f->SetPeriod(step.period);
            r.f->SetPeriodStyle(step.style);
            r.f->EndUpdate();
        };
        if (step.refused) r.ExpectRefused(set, step.what);
        else EXPECT_NO_THROW(set()) << step.what;
        EXPECT_EQ(r.f->Period(), step.periodAfter) << step.what;
        EXPECT_EQ(int(r.f->PeriodStyle()), int(step.styleAfter)) << step.what;
        // EndUpdate has to close the update even when it throws, or later settings would wait for
        // an end that never comes.
        EXPECT_FALSE(r.f->Updating()) << step.what;
        // The source changes: the parent refills with the pair kept.
        const Points before = PointsOf(*r.parent);
        // The source's points are the same, so the refill must give the same result. A refused
        // pair left in the function would throw here.
        EXPECT_NO_THROW(r.source->NotifyDataChanged()) << step.what;
        ExpectPoints(PointsOf(*r.parent), before, step.what);
    }
}

// The limit itself is allowed: through SetPeriod and SetPeriodStyle, ranges
// of 1 over a source whose two points lie count - 1 apart give count points.
// The parent is held in an update, so it is not filled with them (the check
// does not depend on it): three source points, whatever the count.
TEST(BasicFunctions, ThePointLimitItselfIsAllowed) {
    test::EnsureChartLibrary();
    const struct {
        int64_t count;
        bool refused;
    } cases[] = {{kMaxFunctionPoints - 1, false}, {kMaxFunctionPoints, false}, {kMaxFunctionPoints + 1, true}};
    for (const auto& c : cases)
        for (bool byStyle : {false, true}) {
            const std::string what = std::to_string(c.count) + (byStyle ? " points, the style" : " points, the period");
            test::TTestPanel panel;
            // Two points are enough for any count: with positions 0 and count - 1, ranges of 1
            // start at 0, 1 ... count - 1.
            TChartSeries* source = MakeSource(panel, {{1, 2}, {0, double(c.count - 1)}});
            auto* parent = new TBarSeries;
            parent->SetParentChart(&panel);
            auto* f = new TAddPlotFunction;
            // Sets up everything except the one value under test. By style the period is already 1
            // and the style comes last; otherwise the style is already psRange and the period
            // comes last.
            f->SetPeriodStyle(byStyle ? psNumPoints : psRange);
            if (byStyle) f->SetPeriod(1);
            parent->AssignFunction(f);
            parent->SetDataSource(source);
            ASSERT_EQ(f->PointCountFor(*source, 1, psRange), c.count) << what;
            // Begun only after the source is linked and just before the write under test, so that
            // a count the limit allows does not put some 10^7 points into the parent.
            parent->BeginUpdate();
            bool refused = false;
            try {
                if (byStyle) f->SetPeriodStyle(psRange);
                else f->SetPeriod(1);
            } catch (const ChartException& e) {
                refused = true;
                EXPECT_STREQ(e.what(), "the period gives too many points") << what;
            }
            EXPECT_EQ(refused, c.refused) << what;
            // Compared with the whole pair, so it covers both ways in: after a refusal the style
            // is still psNumPoints in one and the period is still not 1 in the other.
            EXPECT_EQ(f->Period() == 1 && f->PeriodStyle() == psRange, !c.refused) << what;
            EXPECT_LE(parent->ValuesCount(), 2) << what << ": the parent was filled";
        }
}

// A value list that runs out of memory after a number of values.
class TStarvedList : public TChartValueList {
public:
    // The list is named "Z" and is handed the series as its owner, so it is filled next to the X
    // and Y lists. The room is the number of insertions that succeed.
    TStarvedList(TChartSeries* owner, int room) : TChartValueList(owner, "Z"), FRoom(room) {}
    void InsertValue(int index, double value) override {
        // Throws before the base class stores anything, so a failed insertion leaves this list's
        // length as it was. With room 3 the first three insertions pass and the fourth fails.
        if (FRoom-- <= 0) throw std::bad_alloc();
        TChartValueList::InsertValue(index, value);
    }

private:
    int FRoom;
};

// A point is several insertions, one in each list. When one of them throws halfway, the lists that
// already took their value must not stay longer than the rest, because an index stands for the
// same point in all of them.
TEST(BasicFunctions, AFillCutShortLeavesTheListsOfEqualLength) {
    test::EnsureChartLibrary();
    for (const TFunctionPeriodStyle style : {psNumPoints, psRange}) {
        test::TTestPanel panel;
        // Ten points in twos give five blocks under either style, more than the starved list has
        // room for, so the fill breaks off at its fourth point.
        TChartSeries* source = MakeSource(panel, {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}});
        auto* parent = new TChartSeries;
        parent->SetParentChart(&panel);
        new TStarvedList(parent, 3);
        auto* f = new TAddPlotFunction;
        f->SetPeriodStyle(style);
        f->SetPeriod(2);
        parent->AssignFunction(f);
        // The fill runs inside SetDataSource, and the exception has to reach the caller instead of
        // being swallowed.
        EXPECT_THROW(parent->SetDataSource(source), std::bad_alloc);
        for (int l = 0; l < parent->ValuesList().Count(); ++l)
            EXPECT_EQ(parent->ValuesList()[l].Count(), parent->XValues().Count()) << l;
    }
}

TEST(BasicFunctions, CustomFunctionAsksForEachX) {
    const struct {
        double period;
        bool horizontal;
        double lastX;
    } cases[] = {{1, false, 99}, {0.5, false, 49.5}, {1, true, 99}};
    // The last x is 99 periods after the start at 0, as the function gives 100 points by default:
    // 99 * 0.5 = 49.5.
    for (const auto& c : cases) {
        test::TTestPanel panel;
        TChartSeries* parent = c.horizontal ? static_cast<TChartSeries*>(new THorizLineSeries) : new TLineSeries;
        parent->SetParentChart(&panel);
        auto* f = new TCustomPlotFunction;
        EXPECT_EQ(f->Period(), 1);
        EXPECT_TRUE(f->NoSourceRequired());
        f->SetPeriod(c.period);
        std::vector<double> asked;
        // The x passed in and the sender's X() must agree, so a handler may read either. The
        // result goes back through the reference y.
        f->OnCalculate = [&](TCustomPlotFunction* sender, double x, double& y) {
            EXPECT_EQ(sender->X(), x);
            asked.push_back(x);
            y = x * x;
        };
        // Fills the parent at once, with no source needed, so the handler and the period have to
        // be set before it.
        parent->AssignFunction(f);
        ASSERT_EQ(parent->ValuesCount(), 100);
        EXPECT_EQ(asked.front(), 0);
        EXPECT_EQ(asked.back(), c.lastX);
        // x goes to the position list, y = f(x) to the value list.
        const TChartValueList& positions = parent->NotMandatoryValueList();
        const TChartValueList& values = parent->MandatoryValueList();
        EXPECT_EQ(positions.Value(99), c.lastX);
        EXPECT_EQ(values.Value(99), c.lastX * c.lastX);
        // Compares addresses, not contents: in a horizontal series the values are the X list
        // itself and the positions lie in the other one.
        EXPECT_EQ(&values == &parent->XValues(), c.horizontal);
        // Each of these two setters refills the parent by itself. With period 1 the points end up
        // at -1, 0 and 1. The two list references taken above are still read after the refill.
        f->SetNumPoints(3);
        f->SetStartX(-1);
        EXPECT_EQ(parent->ValuesCount(), 3);
        EXPECT_EQ(positions.LowestValue(), -1);
    }
    // Without a handler nothing is added.
    test::TTestPanel panel;
    auto* parent = new TLineSeries;
    parent->SetParentChart(&panel);
    parent->AssignFunction(new TCustomPlotFunction);
    EXPECT_EQ(parent->ValuesCount(), 0);
}

TEST(BasicFunctions, NegativePeriodIsRefused) {
    test::EnsureChartLibrary();
    // Has neither parent nor source, so the refusal comes from the value alone and not from a
    // count of points.
    TAddPlotFunction f;
    f.SetPeriod(2);
    // NaN compares false with everything, so a bare test for "less than 0" would let it through.
    // -1e-300 shows that no tolerance is allowed around zero.
    for (double bad : {-1.0, -1e-300, std::nan("")}) {
        try {
            f.SetPeriod(bad);
            ADD_FAILURE() << bad;
        } catch (const ChartException& e) {
            EXPECT_STREQ(e.what(), "Function Period should be >= 0");
        }
        // The value is checked before it is stored, so the earlier period survives each refusal.
        EXPECT_EQ(f.Period(), 2);
    }
}

TEST(BasicFunctions, RegisterAmongTheSeriesTypesWithTheirEditors) {
    test::EnsureChartLibrary();
    RegisterStandardSeries();
    // Taken after the first registration, so that the repeated calls below can be seen to add
    // nothing.
    const int count = SeriesTypeRegistry->Count();
    // Once only, however often they are asked for.
    RegisterBasicFunctions();
    RegisterStandardSeries();
    EXPECT_EQ(SeriesTypeRegistry->Count(), count);
    // Moves on to the first entry that has a function class, which skips the plain series types.
    // The bound on count ends the search if there is none.
    int series = 0;
    while (series < count && !SeriesTypeRegistry->GetSeriesType(series)->FunctionClass) ++series;
    // Listed in the order of registration: row i is compared with the registry entry i places
    // after the first function.
    const struct {
        // A reference, so that its address can be compared with the registered class; a copy would
        // never match.
        const TClassInfo& type;
        const char* description;
        const char* editor;
    } rows[] = {
        {TAddPlotFunction::StaticClass(), "Add", "TPlotFunctionEditor"},
        {TSubtractPlotFunction::StaticClass(), "Subtract", "TPlotFunctionEditor"},
        {TMultiplyPlotFunction::StaticClass(), "Multiply", "TPlotFunctionEditor"},
        {TDividePlotFunction::StaticClass(), "Divide", "TPlotFunctionEditor"},
        {THighPlotFunction::StaticClass(), "High", "TPlotFunctionEditor"},
        {TLowPlotFunction::StaticClass(), "Low", "TPlotFunctionEditor"},
        {TAveragePlotFunction::StaticClass(), "Average", "TAverageFuncEditor"},
        {TCustomPlotFunction::StaticClass(), "y = f(x)", "TCustomFunctionEditor"},
    };
    // Keeps the loop below from asking for entries past the registry's end, also when no function
    // was found.
    ASSERT_LE(series + 8, count);
    // Between the standard types and the bubble.
    ASSERT_GT(series, 0);
    EXPECT_EQ(SeriesTypeRegistry->GetSeriesType(series - 1)->SeriesClass, &THorizAreaSeries::StaticClass());
    for (int i = 0; i < 8; ++i) {
        const TPlotSeriesType* t = SeriesTypeRegistry->GetSeriesType(series + i);
        EXPECT_EQ(t->FunctionClass, &rows[i].type);
        EXPECT_EQ(t->SeriesClass, nullptr);
        EXPECT_EQ(*t->Description, rows[i].description);
        EXPECT_EQ(*t->GalleryPage, "Standard");
        EXPECT_EQ(t->NumGallerySeries, 2);
        // The class must also be found by its name, and as the same object, not an equal one.
        EXPECT_EQ(GetClass(rows[i].type.Name), &rows[i].type);
        // The function has no parent series, so the test owns it and deletes it through TObject.
        std::unique_ptr<TObject> made(rows[i].type.Create());
        EXPECT_EQ(static_cast<TPlotFunction*>(made.get())->EditorClassName(), rows[i].editor);
    }
}

} // namespace basicfunctions_test
