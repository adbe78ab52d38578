// The texts of a series without a chart: marks in every style, legend rows in
// every style, percentages (absolute in marks, signed in the legend), and
// the sample values that fill a series from the shared generator.
#include "chart/series/series.h"

#include "chart/base/chartmessages.h"
#include "chart/base/plotutils.h"
#include "chart/chartenv.h"
#include "platform/datetime.h"
#include "platform/formatsettings.h"
#include "platform/random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <limits>
#include <string>
#include <vector>

// Helpers keep to this file when test files are compiled together.
namespace seriestexts_test {

using namespace sx;

namespace {

using Values = std::vector<double>;

Values ValuesOf(const TChartValueList& l) { return Values(l.Data(), l.Data() + l.Count()); }

// Values 25 ("a"), -75 (no label) and 100 ("c") at 0, 1, 2: absolute total 200.
struct ThreePoints {
    ThreePoints() {
        s.AddXYPoint(0, 25, "a");
        s.AddXYPoint(1, -75);
        s.AddXYPoint(2.5, 100, "c");
    }
    ScopedFormatSettings english{TFormatSettings{}};
    TChartSeries s;
};

TEST(SeriesTexts, MarkTextInEveryStyle) {
    const struct {
        TSeriesMarksStyle style;
        bool multiLine;
        int index;
        const char* text;
    } cases[] = {
        {smsValue, false, 0, "25"},
        {smsValue, false, 1, "-75"},
        {smsPercent, false, 0, "12.5 %"},
        {smsPercent, false, 1, "37.5 %"}, // absolute
        {smsLabel, false, 0, "a"},
        {smsLabel, false, 1, "-75"}, // no label: the value
        {smsLabelPercent, false, 0, "a 12.5 %"},
        {smsLabelPercent, true, 1, "-75\r37.5 %"},
        {smsLabelValue, false, 2, "c 100"},
        {smsLabelValue, true, 0, "a\r25"},
        {smsLegend, false, 0, ""}, // no chart, no legend
        {smsPercentTotal, false, 0, "12.5 % of 200"},
        {smsPercentTotal, true, 2, "50 %\rof 200"},
        {smsLabelPercentTotal, false, 1, "-75 37.5 % of 200"},
        {smsLabelPercentTotal, true, 0, "a\r12.5 %\rof 200"},
        {smsXValue, false, 2, "2.5"},
        {smsXY, false, 1, "1 -75"},
        {smsXY, true, 2, "2.5\r100"},
    };
    ThreePoints t;
    for (const auto& k : cases) {
        SCOPED_TRACE(std::to_string(k.style) + (k.multiLine ? " multi-line" : "") + " point " + std::to_string(k.index));
        t.s.Marks().SetStyle(k.style);
        t.s.Marks().SetMultiLine(k.multiLine);
        EXPECT_EQ(t.s.MarkText(k.index), k.text);
    }

    // The series' formats, and the handler has the last word.
    t.s.Marks().SetStyle(smsLabelValue);
    t.s.Marks().SetMultiLine(false);
    t.s.SetValueFormat("0.00");
    t.s.Labels().SetLabel(0, "");
    EXPECT_EQ(t.s.MarkText(0), "25.00 25.00");
    t.s.SetValueFormat("#,##0.###");
    t.s.YValues().SetValue(1, 1234.56789);
    t.s.Marks().SetStyle(smsValue);
    EXPECT_EQ(t.s.MarkText(1), "1,234.568");
    t.s.OnGetMarkText = [](TChartSeries*, int index, std::string& text) { text += "#" + std::to_string(index); };
    EXPECT_EQ(t.s.MarkText(1), "1,234.568#1");

    // A series of zeros is 100 per cent of its total.
    TChartSeries zeros;
    zeros.AddValue(0);
    zeros.AddValue(0);
    zeros.Marks().SetStyle(smsPercentTotal);
    EXPECT_EQ(zeros.MarkText(1), "100 % of 0");
}

TEST(SeriesTexts, LegendTextInEveryStyle) {
    const struct {
        TLegendTextStyle style;
        int row;
        const char* text;
    } cases[] = {
        {ltsPlain, 0, "a"},
        {ltsPlain, 1, ""},
        {ltsLeftValue, 0, "25\x06" "a"},
        {ltsLeftValue, 1, "-75"}, // no label: no separator
        {ltsRightValue, 2, "c\x06" "100"},
        {ltsRightValue, 1, "-75"},
        {ltsLeftPercent, 0, "12.5 %\x06" "a"},
        {ltsRightPercent, 2, "c\x06" "50 %"},
        {ltsRightPercent, 1, "-37.5 %"}, // signed
        {ltsXValue, 2, "2.5"},
        {ltsValue, 1, "-75"},
        {ltsPercent, 1, "-37.5 %"},
        {ltsXAndValue, 1, "1\x06-75"},
        {ltsXAndPercent, 0, "0\x06" "12.5 %"},
    };
    ThreePoints t;
    for (const auto& k : cases) {
        SCOPED_TRACE(std::to_string(k.style) + " row " + std::to_string(k.row));
        EXPECT_EQ(t.s.LegendText(k.row, k.style), k.text);
    }

    // Date-time values: a date above one day, a time below.
    t.s.YValues().SetDateTime(true);
    t.s.YValues().SetValue(0, 0.75);
    EXPECT_EQ(t.s.LegendText(0, ltsValue), "18:00");
    EXPECT_EQ(t.s.LegendText(2, ltsValue), "4/9/1900");
}

TEST(SeriesTexts, OddValuesGiveTextsWithoutFailing) {
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    ScopedFormatSettings english{TFormatSettings{}};
    TChartSeries s;
    s.AddValue(nan, "n");
    s.AddValue(inf);
    s.AddValue(-inf);
    s.YValues().SetDateTime(false);
    for (TSeriesMarksStyle style : {smsValue, smsPercent, smsPercentTotal, smsXY}) {
        s.Marks().SetStyle(style);
        for (int i = 0; i < 3; ++i) EXPECT_FALSE(s.MarkText(i).empty()) << style << " " << i;
    }
    s.Marks().SetStyle(smsValue);
    EXPECT_EQ(s.MarkText(0), "NAN");
    EXPECT_EQ(s.MarkText(2), "-INF");
    s.YValues().SetDateTime(true); // no date: an empty text
    EXPECT_EQ(s.LegendText(1, ltsValue), "");
    EXPECT_EQ(s.LegendText(0, ltsRightValue), "n\x06");
}

TEST(SeriesTexts, SampleValuesAreARandomWalkOverThousandFromAReseededGenerator) {
    TChartSeries s;
    s.AddXYPoint(0, 1, "gone", clRed);
    // A literal walk: the seed is drawn first, then the start, then a step
    // of Random(250) - 125 per point.
    RandSeed = 12345;
    uint32_t state = 12345;
    auto draw = [&](uint32_t n) {
        state = state * 134775813u + 1u;
        return double((uint64_t(n) * state) >> 32);
    };
    state = uint32_t(draw(7774444));
    double y = draw(1000);
    Values walk;
    for (int i = 0; i < 4; ++i) {
        y = std::fabs(y + draw(250) - 125);
        walk.push_back(y);
    }
    s.SetManualData(true);
    s.FillWithSamples(4);
    EXPECT_EQ(ValuesOf(s.YValues()), walk);
    EXPECT_EQ(ValuesOf(s.XValues()), (Values{0, 1, 2, 3}));
    EXPECT_EQ(RandSeed, state);
    EXPECT_FALSE(s.ManualData());
    EXPECT_FALSE(s.HasColorList());
    EXPECT_EQ(s.Labels().Count(), 0);
    EXPECT_FALSE(s.Updating());

    // 0 asks for the sample count, 25 by default; a second fill differs.
    s.FillWithSamples(0);
    EXPECT_EQ(s.ValuesCount(), 25);
    const Values first = ValuesOf(s.YValues());
    s.FillWithSamples(0);
    EXPECT_NE(ValuesOf(s.YValues()), first);
    s.SetSampleCount(7);
    s.FillWithSamples(0);
    EXPECT_EQ(s.ValuesCount(), 7);
    s.FillWithSamples(1);
    EXPECT_EQ(ValuesOf(s.XValues()), (Values{0}));

    // A negative count raises and leaves the points.
    try {
        s.FillWithSamples(-1);
        ADD_FAILURE();
    } catch (const ChartException& e) {
        EXPECT_EQ(e.Message(), "FillSampleValues NumValues must be > 0");
    }
    EXPECT_EQ(s.ValuesCount(), 1);
}

TEST(SeriesTexts, SampleValuesOfDatesHorizontalSeriesAndSortedValues) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const double today = EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);

    TChartSeries dates;
    dates.XValues().SetDateTime(true);
    dates.FillWithSamples(3);
    EXPECT_EQ(ValuesOf(dates.XValues()), (Values{today, today + 1, today + 2}));

    // A horizontal series walks on X over positions on Y.
    TChartSeries h;
    h.MakeHorizontal();
    h.XValues().SetOrder(loNone);
    h.FillWithSamples(5);
    EXPECT_EQ(ValuesOf(h.YValues()), (Values{0, 1, 2, 3, 4}));
    for (double v : ValuesOf(h.XValues())) EXPECT_GE(v, 0);

    // Sorted by value, then renumbered.
    TChartSeries sorted;
    sorted.YValues().SetOrder(loAscending);
    sorted.FillWithSamples(30);
    const Values y = ValuesOf(sorted.YValues());
    EXPECT_TRUE(std::is_sorted(y.begin(), y.end()));
    EXPECT_EQ(sorted.XValues().LastValue(), 29);

    // A gallery preview: four samples, one colour, small sparse hidden marks.
    sorted.SetColorEachPoint(true);
    sorted.Marks().SetVisible(true);
    sorted.PrepareForGallery(true);
    EXPECT_EQ(sorted.ValuesCount(), 4);
    EXPECT_EQ(sorted.LegendItemColor(2), PaletteColor(3));
    EXPECT_FALSE(sorted.Marks().Visible());
    EXPECT_EQ(sorted.Marks().FontIfAny()->Size(), 7);
    EXPECT_EQ(sorted.Marks().ArrowLength(), 4);
    EXPECT_EQ(sorted.Marks().DrawEvery(), 2);
    sorted.PrepareForGallery(false);
    EXPECT_EQ(sorted.SeriesColor(), clSilver);

    std::vector<std::string> variants;
    sorted.FillSubGallery([&](const std::string& name) { variants.push_back(name); });
    EXPECT_EQ(variants, (std::vector<std::string>{"Normal"}));
}

} // namespace

} // namespace seriestexts_test
