// Label texts of values and date-times, calendar labels, the label event
// and the grid pen's stored depth.
#include "chart/axis/axis.h"
#include "chart/base/plotutils.h"
#include "chart/testpanel.h"
#include "platform/datetime.h"
#include "platform/formatsettings.h"

#include <gtest/gtest.h>

namespace sx {
namespace {

using Texts = std::vector<std::string>;

// Cuts the quoted text out of each traced call, in the order drawn. The text starts two characters
// past the first comma that is followed by a quote, and two closing characters are dropped: for a
// tail of ,"50") size() - q is 6, so 2 characters remain. Each line has to hold such a comma and
// quote.
Texts TextOuts(const test::TTestPanel& panel) {
    Texts texts;
    for (const std::string& line : panel.Trace.Calls("TextOut")) {
        const size_t q = line.find(",\"");
        texts.push_back(line.substr(q + 2, line.size() - q - 4));
    }
    return texts;
}

// A chart whose bottom axis shows the dates of a series.
struct DateAxis {
    DateAxis(double first, double last) {
        panel.SetChartRect({0, 0, 500, 200});
        auto* s = new TChartSeries;
        s->SetParentChart(&panel);
        // The axis learns that it shows dates from this flag on the series; the two points then
        // set its range from first to last.
        s->XValues().SetDateTime(true);
        s->AddXYPoint(first, 1);
        s->AddXYPoint(last, 2);
    }
    Texts Draw() {
        panel.DrawAxis(axis);
        return TextOuts(panel);
    }
    test::TTestPanel panel;
    // Refers into panel above it, so panel has to stay declared first: members are built in that
    // order.
    TChartAxis& axis = panel.BottomAxis();
};

TEST(AxisTexts, ValuesAndDateTimesByFormat) {
    // Pins the default settings, so the expected date order and thousands separator don't depend
    // on the machine's locale.
    ScopedFormatSettings english{TFormatSettings{}};
    DateAxis week(EncodeDate(2020, 3, 1), EncodeDate(2020, 3, 8));
    week.panel.LayOut();
    week.axis.ReserveSpace(week.panel.ChartRect, false);
    EXPECT_TRUE(week.axis.IsDateTime());
    const struct {
        const char* what;
        std::string format;
        double value;
        std::string text;
    } cases[] = {
        {"a range above a day: the short date", "", EncodeDate(2020, 3, 4) + 0.75, "3/4/2020"},
        {"a format of its own", "yyyy-mm-dd hh:nn", EncodeDate(2020, 3, 4) + 0.75, "2020-03-04 18:00"},
        {"before 1899-12-30: nothing", "", -1, ""},
    };
    // Each row sets its format anew, so the empty one in the last row also puts back the default
    // after the second row. The fraction 0.75 of a day is 18:00.
    for (const auto& c : cases) {
        week.axis.SetDateTimeFormat(c.format);
        EXPECT_EQ(week.axis.LabelText(c.value), c.text) << c.what;
    }
    DateAxis day(EncodeDate(2020, 3, 1), EncodeDate(2020, 3, 1) + 0.5);
    day.panel.LayOut();
    day.axis.ReserveSpace(day.panel.ChartRect, false);
    // This axis spans only half a day, so the default format shows the time instead of the date:
    // 0.25 of a day is 6:00.
    EXPECT_EQ(day.axis.LabelText(EncodeDate(2020, 3, 1) + 0.25), "6:00");

    TChartAxis plain;
    EXPECT_EQ(plain.LabelText(1234.5678), "1,234.568");
    // In multi-line mode each space of the formatted text becomes a carriage return: "3 kg net"
    // turns into three lines.
    plain.SetLabelsMultiLine(true);
    plain.SetAxisValuesFormat("0 'kg' 'net'");
    EXPECT_EQ(plain.LabelText(3), "3\rkg\rnet");
}

TEST(AxisTexts, MonthlyLabelsStartOnTheFirstOfEachMonth) {
    ScopedFormatSettings english{TFormatSettings{}};
    DateAxis d(EncodeDate(2020, 1, 10), EncodeDate(2020, 5, 20));
    d.axis.SetIncrement(DateTimeStep[dtOneMonth]);
    d.axis.SetDateTimeFormat("yyyy-mm-dd");
    // Labels are drawn from the high end down. 1 January is missing because the range starts on
    // the 10th.
    EXPECT_EQ(d.Draw(), (Texts{"2020-05-01", "2020-04-01", "2020-03-01", "2020-02-01"}));
    // Each word of a date on a line of its own.
    d.axis.SetDateTimeFormat("d mmmm yyyy");
    d.axis.SetLabelsMultiLine(true);
    const Texts lines = d.Draw();
    // Stops the test here if there are fewer than three texts, since begin() + 3 below would run
    // past the end.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(Texts(lines.begin(), lines.begin() + 3), (Texts{"1", "May", "2020"}));
}

TEST(AxisTexts, TheChartsLabelEventsRewriteAndChooseLabels) {
    test::TTestPanel panel;
    panel.SetChartRect({0, 0, 500, 200});
    TChartAxis& axis = panel.BottomAxis();
    // No series is added to this panel, so label style and range are given by hand.
    axis.SetLabelStyle(talValue);
    axis.SetMinMax(0, 100);
    panel.OnGetAxisLabel = [](TChartAxis*, TChartSeries*, int, std::string& text) { text = "<" + text + ">"; };
    EXPECT_EQ(axis.LabelText(5), "<5>");
    // The next-label event picks the values, until it stops.
    panel.OnGetNextAxisLabel = [](TChartAxis*, int index, double& value, bool& stop) {
        // Indexes 0 to 3 give 0, 33, 66 and 99. Index 4 sets stop, so its value 132 gets no label.
        // The label event is still set and adds the brackets.
        value = index * 33.0;
        stop = index == 4;
    };
    panel.DrawAxis(axis);
    EXPECT_EQ(TextOuts(panel), (Texts{"<0>", "<33>", "<66>", "<99>"}));
    // Stopping at once leaves the labels to the axis.
    panel.OnGetNextAxisLabel = [](TChartAxis*, int, double&, bool& stop) { stop = true; };
    panel.OnGetAxisLabel = nullptr;
    axis.SetIncrement(50);
    // The axis is drawn directly this time, so the texts logged by the earlier drawing are cleared
    // first.
    panel.Trace.ClearLog();
    axis.Draw(true);
    EXPECT_EQ(TextOuts(panel), (Texts{"100", "50", "0"}));
}

TEST(AxisTexts, GridDepthIsStoredOnlyAwayFromTheAxisDefault) {
    test::TTestPanel panel;
    const TPropInfo* z = TAxisGridPen::StaticClass().FindProperty("ZPosition");
    // The pointer is dereferenced in the checks below, so a missing property has to end the test
    // here.
    ASSERT_NE(z, nullptr);
    EXPECT_FALSE(IsStoredProp(panel.TopAxis().Grid(), *z));
    EXPECT_FALSE(IsStoredProp(panel.BottomAxis().Grid(), *z));
    panel.TopAxis().Grid().SetZPosition(50);
    EXPECT_TRUE(IsStoredProp(panel.TopAxis().Grid(), *z));
    panel.BottomAxis().Grid().SetZPosition(100);
    EXPECT_TRUE(IsStoredProp(panel.BottomAxis().Grid(), *z));
}

} // namespace
} // namespace sx
