// The axis page: the axis list, custom axes added and removed, the rules of
// the scales, labels and position tabs, and its picture.
#include "chart/axis/axis.h"
#include "chart/control/chart.h"
#include "chart/types/line.h"
#include "chartedit/chartedittest.h"
#include "chartedit/pages/axispage.h"
#include "platform/messages.h"
#include "messagecheck.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace axispage_test {

using namespace sx;

// Shows the axis page over a small line chart, works its controls, and checks both what the page
// displays and what reaches the chart's axes. Page builds the chart, the series and the form for
// each test and collects error messages instead of showing them. The row chosen in LBAxes decides
// which axis the other controls read and write, so tests pick the row before they touch a tab. A
// standard axis keeps its row number throughout, while custom axes follow from row 5 on.
struct Page {
    TChart chart;
    TLineSeries* series = new TLineSeries;
    // Declared after chart and so destroyed before it; the form is given the address of one of the
    // chart's axes.
    std::unique_ptr<TFormPlotAxis> page;
    std::vector<std::string> messages;
    ScopedMessageHooks boxes{messagecheck::ErrorBoxes(messages)};
    explicit Page(bool dateTime = false, double days = 10) {
        test::EnsureChartLibrary();
        chart.resize(400, 300);
        // Five points spread evenly over the given number of days: 10 days puts them 2.5 apart,
        // half a day 0.125. The y values run from 10 to 14.
        for (int i = 0; i <= 4; ++i) series->AddXYPoint(40000 + i * days / 4, 10 + i);
        series->XValues().SetDateTime(dateTime);
        series->SetParentChart(&chart);
        // Fixes the bottom axis to exactly that span, because the format test depends on how long
        // the range is.
        chart.BottomAxis().SetMinMax(40000, 40000 + days);
        page = std::make_unique<TFormPlotAxis>(nullptr, &chart.LeftAxis());
        page->resize(520, 270);
        page->show();
    }
};

TEST(AxisPage, ListsTheAxesAndAddsAndRemovesCustomOnes) {
    Page p;
    TFormPlotAxis& g = *p.page;
    ASSERT_EQ(g.LBAxes->count(), 5);
    EXPECT_EQ(g.LBAxes->item(0)->text(), "Left Axis");
    EXPECT_EQ(g.LBAxes->item(4)->text(), "Depth Axis");
    EXPECT_EQ(g.LBAxes->currentRow(), 0);
    EXPECT_FALSE(g.BDelete->isEnabled()) << "standard axes stay";
    g.BAdd->click();
    g.BAdd->click();
    ASSERT_EQ(g.LBAxes->count(), 7);
    // Captions count custom axes from 0, as CustomAxis does, so the second one added, in row 6, is
    // "Custom 1". Adding an axis also selects it.
    EXPECT_EQ(g.LBAxes->item(6)->text(), "Custom 1");
    EXPECT_EQ(g.Axis(), p.chart.CustomAxis(1));
    EXPECT_EQ(g.LBAxes->currentRow(), 6);
    EXPECT_TRUE(g.BDelete->isEnabled());
    // Deleting moves the selection up one row: from 6 to 5, the custom axis that is left, and next
    // from 5 to 4, the depth axis. That is a standard axis, so the delete button must go off
    // again.
    g.BDelete->click();
    EXPECT_EQ(p.chart.CustomAxisCount(), 1);
    EXPECT_EQ(g.LBAxes->currentRow(), 5);
    EXPECT_EQ(g.Axis(), p.chart.CustomAxis(0));
    g.BDelete->click();
    EXPECT_EQ(g.LBAxes->currentRow(), 4);
    EXPECT_EQ(g.Axis(), &p.chart.DepthAxis());
    EXPECT_FALSE(g.BDelete->isEnabled());
}

TEST(AxisPage, RulesFollowTheChosenAxis) {
    struct Case {
        int row;
        bool defaultAlign, logarithmic, otherSide;
    };
    // The default alignment is offered for the left and the custom axis, not for horizontal ones
    // or depth. Depth is also the one row here without a logarithmic scale. Other side and
    // horizontal are choices for the custom axis alone.
    const Case cases[] = {
        {0, true, true, false},   // left
        {2, false, true, false},  // top: horizontal
        {3, false, true, false},  // bottom
        {4, false, false, false}, // depth
        {5, true, true, true},    // a custom axis
    };
    for (const Case& c : cases) {
        Page p;
        TFormPlotAxis& g = *p.page;
        // Creates the custom axis that row 5 needs; without it the list ends at row 4.
        g.BAdd->click();
        g.LBAxes->setCurrentRow(c.row);
        EXPECT_EQ(g.CBDefAlign->isEnabled(), c.defaultAlign) << c.row;
        EXPECT_EQ(g.CBLogarithmic->isEnabled(), c.logarithmic) << c.row;
        g.PageControl->setCurrentWidget(g.TabPosition);
        EXPECT_EQ(g.CBOtherSide->isEnabled(), c.otherSide) << c.row;
        EXPECT_EQ(g.CBHorizontal->isEnabled(), c.otherSide) << c.row;
    }
}

TEST(AxisPage, LogarithmicRefusedKeepsTheAxisLinear) {
    struct Case {
        bool dateTime;
        double minimum;
        std::vector<std::string> messages;
        bool logarithmic;
    };
    // The date-time row has a valid minimum of 5, so its refusal comes from the kind of axis and
    // not from the range. The last row is the reverse: plain values, but a minimum below zero.
    const Case cases[] = {
        {false, 5, {}, true},
        {true, 5, {"DateTime Axis cannot be Logarithmic"}, false},
        {false, -5, {"Logarithmic Axis Min and Max values should be >= 0"}, false},
    };
    for (const Case& c : cases) {
        Page p(c.dateTime);
        TFormPlotAxis& g = *p.page;
        TChartAxis& bottom = p.chart.BottomAxis();
        bottom.SetMinMax(c.minimum, 50000);
        g.LBAxes->setCurrentRow(3);
        g.CBLogarithmic->click();
        EXPECT_EQ(bottom.Logarithmic(), c.logarithmic) << c.minimum;
        // After a refusal the box must spring back, and the base edit stays disabled with it.
        EXPECT_EQ(g.CBLogarithmic->isChecked(), c.logarithmic);
        EXPECT_EQ(g.ELogBase->isEnabled(), c.logarithmic);
        EXPECT_EQ(p.messages, c.messages);
    }
    // A base below 2 is refused and the old one stays.
    Page p;
    // A range above zero is needed first, or the click on the logarithmic box would be refused as
    // in the rows above.
    p.chart.LeftAxis().SetMinMax(1, 100);
    p.page->CBLogarithmic->click();
    p.page->ELogBase->setText("1.5");
    EXPECT_EQ(p.chart.LeftAxis().LogarithmicBase(), 10);
    p.page->ELogBase->setText("2");
    EXPECT_EQ(p.chart.LeftAxis().LogarithmicBase(), 2);
    // Sets the base to e, and the button is then disabled because the base is already that value.
    p.page->CBE->click();
    EXPECT_NEAR(p.chart.LeftAxis().LogarithmicBase(), 2.718281828459045, 1e-12);
    EXPECT_FALSE(p.page->CBE->isEnabled());
}

TEST(AxisPage, FormatListFollowsTheRange) {
    struct Case {
        bool dateTime;
        double days;
        const char *label, *first, *current;
        int count;
    };
    // On a date-time axis the length of the range picks the list: 10 days offers dates and starts
    // with "m/d/yyyy", half a day offers times and starts with "h:nn". Plain values get number
    // formats. In each row the first entry is also the current one.
    const Case cases[] = {
        {true, 10, "DateTime For&mat:", "m/d/yyyy", "m/d/yyyy", 9},
        {true, 0.5, "DateTime For&mat:", "h:nn", "h:nn", 5},
        {false, 10, "Values For&mat:", "#,##0.###", "#,##0.###", 9},
    };
    for (const Case& c : cases) {
        Page p(c.dateTime, c.days);
        TFormPlotAxis& g = *p.page;
        g.LBAxes->setCurrentRow(3);
        g.PageControl->setCurrentWidget(g.TabLabels);
        EXPECT_EQ(g.LFormat->text(), c.label) << c.days;
        EXPECT_EQ(g.CBFormat->itemText(0), c.first) << c.days;
        EXPECT_EQ(g.CBFormat->currentText(), c.current) << c.days;
        EXPECT_EQ(g.CBFormat->count(), c.count) << c.days;
    }
    Page p;
    p.page->LBAxes->setCurrentRow(3);
    p.page->PageControl->setCurrentWidget(p.page->TabLabels);
    p.page->CBFormat->setCurrentText("0.00");
    EXPECT_EQ(p.chart.BottomAxis().AxisValuesFormat(), "0.00");
}

TEST(AxisPage, StartAndEndDoNotCross) {
    Page p;
    TFormPlotAxis& g = *p.page;
    TChartAxis& left = p.chart.LeftAxis();
    g.PageControl->setCurrentWidget(g.TabPosition);
    struct Step {
        QSpinBox* box;
        int value;
        double start, end;
        int shown;
    };
    // The steps run in order on one axis, and each builds on the last. Equal positions are refused
    // too: with the end at 60, a start of 60 goes back to 30. With the start at 30, an end of 31
    // is the closest whole number that is accepted.
    const Step steps[] = {
        {g.SEStart, 30, 30, 100, 30},
        {g.SEEnd, 60, 30, 60, 60},
        {g.SEStart, 60, 30, 60, 30}, // not below the end: springs back
        {g.SEEnd, 20, 30, 60, 60},   // not above the start: springs back
        {g.SEEnd, 31, 30, 31, 31},
    };
    for (const Step& s : steps) {
        s.box->setValue(s.value);
        EXPECT_EQ(left.StartPosition(), s.start) << s.value;
        EXPECT_EQ(left.EndPosition(), s.end) << s.value;
        EXPECT_EQ(s.box->value(), s.shown) << s.value;
    }
}

TEST(AxisPage, IncrementOnTheScalesTab) {
    Page p(true);
    p.chart.BottomAxis().SetIncrement(1);
    struct Case {
        bool exact;
        const char* text;
    };
    for (const Case c : {Case{true, "One Day"}, Case{false, "1"}}) {
        p.chart.BottomAxis().SetExactDateTime(c.exact);
        // The axis is changed directly, so the page has to read it again. In the second round row
        // 3 is already current and choosing it does nothing, hence the detour through row 2.
        p.page->LBAxes->setCurrentRow(3);
        p.page->LBAxes->setCurrentRow(3 - 1);
        p.page->LBAxes->setCurrentRow(3);
        EXPECT_EQ(p.page->LIncrement->text(), c.text);
    }
    // The picture is for looking at; the test checks only that it was taken and could be saved.
    const QImage image = p.page->grab().toImage();
    ASSERT_FALSE(image.isNull());
    ASSERT_TRUE(image.save(QString::fromStdString(test::OutputPath("axis_page.png"))));
}

} // namespace axispage_test
