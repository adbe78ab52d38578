// A series on a chart: joining and leaving, colours and events, the axes in
// use, the visible range, positions and sample values from the chart.
#include "chart/base/plotutils.h"
#include "chart/testpanel.h"
#include "platform/random.h"

#include <gtest/gtest.h>

namespace sx {
namespace {

// The log listens before the first series joins, so its exact list at the end covers the whole
// first part. It holds three seAdded and nothing else, so giving b other axes must send no event,
// and c's colour is set before c has a chart to tell.
TEST(SeriesOnChart, JoiningTakesFreeColoursAndTheAxes) {
    test::TTestPanel panel;
    test::TSeriesEventLog log(panel);
    auto* a = new TChartSeries;
    auto* b = new TChartSeries;
    // Axes are found through the chart, so a series without one has none. The same null comes back
    // after c is detached further down.
    EXPECT_EQ(a->GetHorizAxis(), nullptr);
    a->SetParentChart(&panel);
    b->SetParentChart(&panel);
    EXPECT_EQ(a->SeriesColor(), clRed);
    EXPECT_EQ(b->SeriesColor(), clGreen);
    EXPECT_EQ(a->GetHorizAxis(), &panel.BottomAxis());
    EXPECT_EQ(a->GetVertAxis(), &panel.LeftAxis());
    b->SetHorizAxis(aTopAxis);
    b->SetVertAxis(aRightAxis);
    EXPECT_EQ(b->GetHorizAxis(), &panel.TopAxis());
    EXPECT_EQ(b->GetVertAxis(), &panel.RightAxis());
    // A chosen colour stays.
    auto* c = new TChartSeries;
    // Set before joining, because joining is the step that hands out free colours, as it did for a
    // and b.
    c->SetSeriesColor(clBlue);
    c->SetParentChart(&panel);
    EXPECT_EQ(c->SeriesColor(), clBlue);
    EXPECT_EQ(log.Kinds, (std::vector<int>{seAdded, seAdded, seAdded}));

    // Moving to another chart leaves the first one.
    test::TTestPanel other;
    // One call does both halves of the move: the old chart reports seRemoved and is down to two
    // series, and c's axes are now those of the new chart.
    c->SetParentChart(&other);
    EXPECT_EQ(panel.SeriesCount(), 2);
    EXPECT_EQ(other.GetSeries(0), c);
    EXPECT_EQ(c->GetHorizAxis(), &other.BottomAxis());
    EXPECT_EQ(log.Kinds.back(), seRemoved);
    // Once detached, c belongs to no chart and the test deletes it itself. The series still on a
    // panel are not deleted here.
    c->SetParentChart(nullptr);
    EXPECT_EQ(c->GetHorizAxis(), nullptr);
    delete c;
}

TEST(SeriesOnChart, SeriesEventsReachTheChartsListeners) {
    test::TTestPanel panel;
    auto* s = new TChartSeries;
    s->SetParentChart(&panel);
    // Created after the join, so the log starts without an seAdded.
    test::TSeriesEventLog log(panel);
    // The update bracket folds 256 additions into a single seDataChanged. Listeners would
    // otherwise have to expect events while the points are still coming in.
    s->BeginUpdate();
    for (int i = 0; i < 256; ++i) s->AddXYPoint(i, i % 7);
    s->EndUpdate();
    EXPECT_EQ(log.Kinds, (std::vector<int>{seDataChanged}));
    s->SetTitle("Counts");
    s->SetSeriesColor(clBlue);
    s->SetActive(false);
    EXPECT_EQ(log.Kinds, (std::vector<int>{seDataChanged, seTitleChanged, seColorChanged, seActiveChanged}));
    EXPECT_EQ(log.Series.back(), s);
}

TEST(SeriesOnChart, VisibleRangeFollowsTheHorizontalAxis) {
    // X 0, 3, ..., 99 with the bottom axis showing 20..40.
    const struct {
        // The points lie at 3 * index, so the first one inside 20..40 is 21 at index 7 and the
        // last is 39 at index 13. Keeping a point beyond the end adds 42 at index 14. Inverting
        // the axis leaves the indexes alone and only turns the drawing direction.
        bool keepBeyond, inverted;
        int first, last;
    } cases[] = {
        {false, false, 7, 13},
        {true, false, 7, 14},
        {false, true, 7, 13},
    };
    for (const auto& c : cases) {
        test::TTestPanel panel;
        panel.SetChartRect({0, 0, 400, 200});
        auto* s = new TChartSeries;
        s->SetParentChart(&panel);
        for (int x = 0; x <= 99; x += 3) s->AddXYPoint(x, 1);
        s->KeepPointBeyondEnd = c.keepBeyond;
        panel.BottomAxis().SetInverted(c.inverted);
        panel.BottomAxis().SetMinMax(20, 40);
        // The axis limits and the layout come before the range is calculated, since the range is
        // read from the axis.
        panel.LayOut();
        s->CalcVisibleRange();
        EXPECT_EQ(s->FirstVisibleIndex(), c.first) << c.keepBeyond << c.inverted;
        EXPECT_EQ(s->LastVisibleIndex(), c.last) << c.keepBeyond << c.inverted;
        EXPECT_EQ(s->DrawValuesForward(), !c.inverted);
    }
    // Without ordered positions every point counts.
    test::TTestPanel panel;
    auto* s = new TChartSeries;
    s->SetParentChart(&panel);
    // Both points, 5 and 1, lie outside 20..40, yet the range is 0..1: without an order the
    // visible points need not be neighbours, so no index can be ruled out.
    s->XValues().SetOrder(loNone);
    s->AddXYPoint(5, 1);
    s->AddXYPoint(1, 1);
    panel.BottomAxis().SetMinMax(20, 40);
    panel.LayOut();
    s->CalcVisibleRange();
    EXPECT_EQ(s->FirstVisibleIndex(), 0);
    EXPECT_EQ(s->LastVisibleIndex(), 1);
}

TEST(SeriesOnChart, ScreenPositionsAndTextsGoThroughTheAxesInUse) {
    test::TTestPanel panel;
    // The rectangle is 100 wide and 200 high. X 0..50 runs from 10 to 110 and Y 0..100 runs
    // upwards from 220 to 20, so point 1 is at (110, 20) and the value 50 falls halfway, at 120.
    panel.SetChartRect({10, 20, 110, 220});
    auto* s = new TChartSeries;
    s->SetParentChart(&panel);
    s->AddXYPoint(0, 0);
    s->AddXYPoint(50, 100);
    panel.LayOut();
    EXPECT_EQ(s->XScreenPos(1), 110);
    EXPECT_EQ(s->YScreenPos(1), 20);
    EXPECT_EQ(s->CalcPos(50), 120);
    // The X text in a mark takes its format from the horizontal axis in use, not from the series.
    panel.BottomAxis().SetAxisValuesFormat("0.00");
    s->Marks().SetStyle(smsXValue);
    EXPECT_EQ(s->MarkText(1), "50.00");
}

TEST(SeriesOnChart, DepthSlotsCountUpIn3D) {
    test::TTestPanel panel;
    panel.SetView3D(true);
    auto* a = new TChartSeries;
    auto* b = new TChartSeries;
    a->SetParentChart(&panel);
    b->SetParentChart(&panel);
    // Each CalcZOrder takes the next slot from this shared counter. From -1, a gets 0 and b gets
    // 1, so the order of the calls decides the slots.
    panel.SeriesDepthCounter = -1;
    a->CalcZOrder();
    b->CalcZOrder();
    EXPECT_EQ(a->DepthSlot(), 0);
    EXPECT_EQ(b->DepthSlot(), 1);
    EXPECT_FALSE(a->SharesDepthWithOthers());
    // Both series are now in slot 0, and only the earlier one may count as its first.
    b->SetZOrder(0);
    EXPECT_TRUE(a->SharesDepthWithOthers());
    EXPECT_TRUE(a->FirstOfDepthSlot());
    EXPECT_FALSE(b->FirstOfDepthSlot());
}

TEST(SeriesOnChart, SampleValuesTakeTheirRangesFromTheOtherSeries) {
    test::TTestPanel panel;
    auto* data = new TChartSeries;
    data->SetParentChart(&panel);
    // These two points set the ranges for the samples: X 100..200 and Y 5000..6000. Eleven samples
    // cover the X range in ten steps.
    data->AddXYPoint(100, 5000);
    data->AddXYPoint(200, 6000);
    auto* samples = new TChartSeries;
    samples->SetParentChart(&panel);
    // A fixed seed makes the walk the same on every run.
    RandSeed = 86;
    samples->FillWithSamples(11);
    ASSERT_EQ(samples->ValuesCount(), 11);
    EXPECT_EQ(samples->XValues().Value(0), 100);
    EXPECT_NEAR(samples->XValues().Value(10), 200, 1e-9);
    // The walk starts inside 5000..6000 and steps at most 125.
    EXPECT_GE(samples->YValues().Value(0), 5000 - 125);
    EXPECT_LE(samples->YValues().Value(0), 6000 + 125);
    // The first series of a gallery preview takes the palette's first colour.
    data->PrepareForGallery(true);
    samples->PrepareForGallery(true);
    EXPECT_EQ(data->SeriesColor(), PaletteColor(0));
    EXPECT_EQ(samples->SeriesColor(), PaletteColor(3));
}

} // namespace
} // namespace sx
