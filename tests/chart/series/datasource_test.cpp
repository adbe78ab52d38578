// Series fed by other series: what a dependent follows, the refusals of a
// data source, sources and dependents that go away, and Assign.
#include "chart/base/chartmessages.h"
#include "chart/functions/basicfunctions.h"
#include "chart/testpanel.h"
#include "chart/types/line.h"

#include <gtest/gtest.h>

namespace datasource_test {
using namespace sx;

// Values are read one by one in index order, so a comparison also checks where a point was
// inserted.
std::vector<double> YOf(const TChartSeries& s) {
    std::vector<double> y;
    for (int i = 0; i < s.ValuesCount(); ++i) y.push_back(s.GetYValue(i));
    return y;
}

// The series joins its chart before the points are added, and x is the index. Without a chart the
// caller has to delete the series, as RefusalsChangeNothing does.
TChartSeries* NewSeries(TCustomAxisPanel* chart, const std::vector<double>& y = {}, const char* name = nullptr) {
    auto* s = new TChartSeries;
    if (name) s->SetName(name);
    if (chart) s->SetParentChart(chart);
    for (size_t i = 0; i < y.size(); ++i) s->AddXYPoint(double(i), y[i]);
    return s;
}

// Each change runs twice, once followed and once with its kind excluded, when the dependent must
// keep {1, 2, 3}. The added point has x = 1.5, so it lands between x = 1 and x = 2 and the
// dependent must take it at the same place: {1, 2, 9, 3}.
TEST(DataSource, DependentFollowsTheChangesItIsToldToFollow) {
    using Change = void (*)(TChartSeries&);
    const struct {
        const char* what;
        Change change;
        TSourceChange followed;
        std::vector<double> following, notFollowing;
    } cases[] = {
        {"a point added", [](TChartSeries& s) { s.AddXYPoint(1.5, 9, "new", clRed); }, scAdditions, {1, 2, 9, 3},
         {1, 2, 3}},
        {"a point deleted", [](TChartSeries& s) { s.DeletePoint(1); }, scDeletions, {1, 3}, {1, 2, 3}},
        {"a run deleted", [](TChartSeries& s) { s.DeletePointRange(0, 2); }, scDeletions, {3}, {1, 2, 3}},
        {"cleared", [](TChartSeries& s) { s.ClearPoints(); }, scClearing, {}, {1, 2, 3}},
        {"values exchanged", [](TChartSeries& s) { s.YValues().ExchangeValues(0, 2); }, scModifications, {3, 2, 1},
         {1, 2, 3}},
    };
    for (const auto& c : cases) {
        for (bool follows : {true, false}) {
            test::TTestPanel panel;
            TChartSeries* source = NewSeries(&panel, {1, 2, 3});
            TChartSeries* dependent = NewSeries(&panel);
            // A new series already follows all the kinds tested here; the second round takes out
            // the one under test.
            TSourceChanges followed = dependent->FollowedChanges();
            if (!follows) followed.Exclude(c.followed);
            dependent->SetFollowedChanges(followed);
            dependent->SetDataSource(source);
            // Setting the source copies its points whatever is excluded; the set governs later
            // changes.
            EXPECT_EQ(YOf(*dependent), (std::vector<double>{1, 2, 3})) << c.what;
            c.change(*source);
            EXPECT_EQ(YOf(*dependent), follows ? c.following : c.notFollowing) << c.what << " " << follows;
        }
    }
}

// The three series form a chain, source to dependent to second, so each check on the last one
// shows that changes are passed on by a series that is itself fed.
TEST(DataSource, DependentMirrorsAdditionsAndRefillsAfterAnUpdate) {
    test::TTestPanel panel;
    TChartSeries* source = NewSeries(&panel);
    TChartSeries* dependent = NewSeries(&panel);
    TChartSeries* second = NewSeries(&panel);
    dependent->SetDataSource(source);
    second->SetDataSource(dependent);
    EXPECT_EQ(source->Dependents(), TChartSeriesList{dependent});
    source->AddXYPoint(0, 5, "five", clRed);
    // The colour and label come along, down the chain.
    EXPECT_EQ(dependent->StoredColor(0), clRed);
    EXPECT_EQ(second->Labels().GetLabel(0), "five");
    source->BeginUpdate();
    for (int i = 1; i < 100; ++i) source->AddXYPoint(i, i);
    // Between BeginUpdate and EndUpdate the dependent hears nothing and keeps its single point;
    // EndUpdate then brings it to 1 + 99 = 100 at once.
    EXPECT_EQ(dependent->ValuesCount(), 1);
    source->EndUpdate();
    EXPECT_EQ(dependent->ValuesCount(), 100);
    EXPECT_EQ(second->ValuesCount(), 100);
    // A dependent that moves to another chart goes on following.
    test::TTestPanel other;
    dependent->SetParentChart(&other);
    source->AddXYPoint(100, 1);
    EXPECT_EQ(dependent->ValuesCount(), 101);
    EXPECT_EQ(second->ValuesCount(), 101);
}

// Before the cases, a feeds b, and both feed c. A refusal must leave the sources, the points and
// the list of dependents as they were.
TEST(DataSource, RefusalsChangeNothing) {
    test::TTestPanel panel;
    TChartSeries* a = NewSeries(&panel, {1}, "SeriesA");
    TChartSeries* b = NewSeries(&panel, {2}, "SeriesB");
    TChartSeries* c = NewSeries(&panel, {3}, "SeriesC");
    TChartSeries* d = NewSeries(&panel, {4}, "SeriesD");
    b->SetDataSource(a);
    // The second source gives the last case its circle: b may not take c, because c already feeds
    // on b through the second entry of its list.
    c->SetDataSources({a, b});
    TChartSeries* offChart = NewSeries(nullptr, {5});
    TComponent plain;
    plain.SetName("Plain");
    d->AssignFunction(new TAddPlotFunction);
    d->SetManualData(true);
    const struct {
        const char* what;
        TChartSeries* series;
        TComponent* source;
        const char* message;
    } cases[] = {
        {"no chart", offChart, a, "No ParentChart to validate DataSource"},
        {"itself", a, a, "No valid DataSource: SeriesA"},
        {"not a series", a, &plain, "No valid DataSource: Plain"},
        {"through its dependent", a, b, "Circular Series dependences are not allowed"},
        {"through a second source", b, c, "Circular Series dependences are not allowed"},
    };
    for (const auto& k : cases) {
        const std::vector<TComponent*> before = k.series->DataSources();
        const std::vector<double> points = YOf(*k.series);
        for (bool many : {false, true}) {
            try {
                // The acceptable d comes first in the list, so a series that took sources one at a
                // time would already have changed when the bad one is refused.
                if (many) k.series->SetDataSources({d, k.source});
                else k.series->SetDataSource(k.source);
                ADD_FAILURE() << k.what;
            } catch (const ChartException& e) {
                EXPECT_STREQ(e.what(), k.message) << k.what;
            }
            EXPECT_EQ(k.series->DataSources(), before) << k.what;
            EXPECT_EQ(YOf(*k.series), points) << k.what;
        }
    }
    EXPECT_EQ(a->Dependents(), (TChartSeriesList{b, c}));
    // This series never got a chart, so the test deletes it itself.
    delete offChart;
}

TEST(DataSource, DroppedAndDestroyedSourcesLeaveNoReference) {
    test::TTestPanel panel;
    TChartSeries* a = NewSeries(&panel, {1, 2});
    TChartSeries* b = NewSeries(&panel, {10, 20, 30});
    TChartSeries* sum = NewSeries(&panel);
    sum->AssignFunction(new TAddPlotFunction);
    sum->SetDataSources({a, b});
    // The sum goes index by index, 1 + 10 and 2 + 20. The shorter source adds nothing at index 2,
    // which leaves 30.
    EXPECT_EQ(YOf(*sum), (std::vector<double>{11, 22, 30}));
    TChartSeries* copy = NewSeries(&panel);
    copy->SetDataSource(b);
    // Off its chart a dependent leaves the source's list, yet hears of its end.
    copy->SetParentChart(nullptr);
    EXPECT_EQ(b->Dependents(), TChartSeriesList{sum});
    delete b;
    EXPECT_EQ(sum->DataSources(), std::vector<TComponent*>{a});
    // With one source left the function totals that source into a single point, 1 + 2 = 3, and no
    // longer adds index by index.
    EXPECT_EQ(YOf(*sum), (std::vector<double>{3}));
    // The copy was off its chart and out of the list of dependents, but its pointer to the deleted
    // series must still be cleared.
    EXPECT_EQ(copy->DataSource(), nullptr);
    // Writing nothing clears points that are not the series' own.
    sum->SetDataSource(nullptr);
    EXPECT_TRUE(a->Dependents().empty());
    EXPECT_EQ(sum->ValuesCount(), 0);
    copy->SetParentChart(&panel);
    copy->SetManualData(true);
    copy->SetDataSource(a);
    // Taking a source makes the points the source's again, so the manual flag is dropped.
    EXPECT_FALSE(copy->ManualData());
    copy->SetManualData(true);
    copy->SetDataSource(nullptr);
    // Marked as manual, the points taken from the source count as the series' own, and removing
    // the source leaves them. Without the mark they would be cleared, as they were for sum above.
    EXPECT_EQ(YOf(*copy), (std::vector<double>{1, 2}));
    // A dependent that goes leaves its source's list.
    copy->SetDataSource(a);
    delete copy;
    EXPECT_TRUE(a->Dependents().empty());
    // A function freed elsewhere leaves its series.
    auto* f = new THighPlotFunction;
    sum->AssignFunction(f);
    // The series held this pointer, so deleting the function must reset it, or the series would go
    // on using freed memory.
    delete f;
    EXPECT_EQ(sum->Function(), nullptr);
    EXPECT_TRUE(DataSourceStyleList().empty());
}

TEST(DataSource, AssignTakesSettingsSourcesAndTheFunction) {
    test::TTestPanel panel;
    TChartSeries* source = NewSeries(&panel, {1, 2, 3});
    auto* from = new TLineSeries;
    from->SetParentChart(&panel);
    from->SetTitle("Sum");
    from->SetSeriesColor(clBlue);
    auto* f = new TAddPlotFunction;
    from->AssignFunction(f);
    from->SetDataSource(source);
    auto* to = new TLineSeries;
    to->SetParentChart(&panel);
    to->Assign(*from);
    EXPECT_EQ(to->Title(), "Sum");
    EXPECT_EQ(to->SeriesColor(), clBlue);
    // The function is moved and not copied: the same object now has the new series as its parent
    // and the old series is left without one.
    EXPECT_EQ(to->Function(), f);
    EXPECT_EQ(f->ParentSeries(), to);
    EXPECT_EQ(from->Function(), nullptr);
    EXPECT_EQ(to->DataSource(), source);
    // On a line series the total 1 + 2 + 3 = 6 is drawn as two points of equal height, where a
    // plain TChartSeries gets one point.
    EXPECT_EQ(YOf(*to), (std::vector<double>{6, 6}));
    source->AddXYPoint(3, 4);
    source->NotifyDataChanged();
    // The new series is fed by the source directly: the added 4 brings the total to 10 at both
    // points.
    EXPECT_EQ(YOf(*to), (std::vector<double>{10, 10}));

    // Without sources the points, colours and labels are copied.
    TChartSeries* plain = NewSeries(&panel, {7});
    plain->AddXYPoint(1, 8, "eight", clRed);
    TChartSeries* copy = NewSeries(&panel, {0, 0, 0});
    copy->Assign(*plain);
    // The three zeros that the series held are replaced, not added to.
    EXPECT_EQ(YOf(*copy), (std::vector<double>{7, 8}));
    EXPECT_EQ(copy->Labels().GetLabel(1), "eight");
    EXPECT_EQ(copy->StoredColor(1), clRed);
    // A series may not take the sources of one that feeds on it.
    TChartSeries* fed = NewSeries(&panel);
    fed->SetDataSource(copy);
    // The sources of fed consist of copy itself, so taking them over would make copy its own
    // source. The refusal leaves its points alone.
    EXPECT_THROW(copy->Assign(*fed), ChartException);
    EXPECT_EQ(YOf(*copy), (std::vector<double>{7, 8}));
}

} // namespace datasource_test
