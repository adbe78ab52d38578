// What the chart decides about a series' sources: which components it
// accepts, circles of sources, and how it refills a series.
#include "chart/base/chartmessages.h"
#include "chart/functions/basicfunctions.h"
#include "chart/testpanel.h"

#include <gtest/gtest.h>

namespace sources_test {
using namespace sx;

// A function that takes no source.
class TRefusingFunction : public TAddPlotFunction {
public:
    bool AcceptsSource(const TChartSeries&) const override { return false; }
};

TChartSeries* NewSeries(TCustomAxisPanel& chart, int points = 0) {
    auto* s = new TChartSeries;
    s->SetParentChart(&chart);
    for (int i = 0; i < points; ++i) s->AddXYPoint(i, i + 1);
    return s;
}

TEST(ChartSources, ValidSourcesAndCircles) {
    test::TTestPanel panel;
    TChartSeries* a = NewSeries(panel);
    TChartSeries* b = NewSeries(panel);
    TChartSeries* c = NewSeries(panel);
    TChartSeries* refusing = NewSeries(panel);
    refusing->AssignFunction(new TRefusingFunction);
    TComponent plain;
    EXPECT_TRUE(panel.IsValidDataSource(a, b));
    EXPECT_FALSE(panel.IsValidDataSource(a, a));
    EXPECT_FALSE(panel.IsValidDataSource(a, &plain));
    EXPECT_FALSE(panel.IsValidDataSource(a, nullptr));
    EXPECT_FALSE(panel.IsValidDataSource(refusing, a));
    EXPECT_TRUE(panel.IsValidDataSource(a, refusing));

    // c <- b <- a: a may not take c, nor b, and through any source.
    b->SetDataSource(a);
    c->SetDataSources({refusing, b});
    const struct {
        TChartSeries* series;
        TChartSeries* source;
        bool circular;
    } cases[] = {{a, b, true}, {a, c, true}, {b, c, true}, {c, a, false}, {refusing, c, true}, {a, refusing, false}};
    for (const auto& k : cases) {
        if (k.circular) EXPECT_THROW(TCustomAxisPanel::CheckCircularSource(k.series, k.source), ChartException);
        else EXPECT_NO_THROW(TCustomAxisPanel::CheckCircularSource(k.series, k.source));
    }
}

TEST(ChartSources, ReloadRefillsFromSourceOrFunctionOnly) {
    test::TTestPanel panel;
    TChartSeries* source = NewSeries(panel, 3);
    TChartSeries* copy = NewSeries(panel, 1);
    copy->SetDataSource(source);
    copy->AddXYPoint(7, 7);
    panel.ReloadSeriesData(copy);
    EXPECT_EQ(copy->ValuesCount(), 3);
    // Loading: nothing yet.
    copy->SetLoading(true);
    copy->AddXYPoint(7, 7);
    panel.ReloadSeriesData(copy);
    EXPECT_EQ(copy->ValuesCount(), 4);
    copy->SetLoading(false);

    // A function with no source computes its points.
    TChartSeries* curve = NewSeries(panel);
    auto* f = new TCustomPlotFunction;
    f->SetNumPoints(5);
    f->OnCalculate = [](TCustomPlotFunction*, double x, double& y) { y = 2 * x; };
    curve->AssignFunction(f);
    EXPECT_EQ(curve->ValuesCount(), 5);
    EXPECT_EQ(curve->GetYValue(4), 8);

    // Nothing to refill from: points stay at run time, samples while
    // designing unless they are the series' own.
    TChartSeries* own = NewSeries(panel, 2);
    panel.ReloadSeriesData(own);
    EXPECT_EQ(own->ValuesCount(), 2);
    panel.SetDesigning(true);
    own->SetManualData(true);
    panel.ReloadSeriesData(own);
    EXPECT_EQ(own->ValuesCount(), 2);
    own->SetManualData(false);
    panel.ReloadSeriesData(own);
    EXPECT_EQ(own->ValuesCount(), 25);
    panel.SetDesigning(false);
}

} // namespace sources_test
