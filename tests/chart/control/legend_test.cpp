// The legend: which style it takes, how many rows and columns fit, paging,
// column texts, the row under a point, check boxes and the room it takes.
#include "chart/base/chartmessages.h"
#include "chart/control/charttest.h"
#include "chart/types/bar.h"

#include <QImage>

#include <gtest/gtest.h>

namespace sx::legend_test {
namespace {

using test::TTraceChart;

// The automatic style counts active series only: one, or none at all, lists values and two list
// series, so three inactive ones beside one active change nothing. Check boxes bring the series
// list even for a single series, since the boxes switch series. A style set by hand is taken as it
// stands.
TEST(Legend, StyleInEffectFollowsTheActiveSeriesAndCheckBoxes) {
    struct TCase {
        int Active, Inactive;
        bool CheckBoxes;
        TLegendStyle Style, Expected;
    };
    const TCase cases[] = {
        {1, 0, false, lsAuto, lsValues},     {1, 3, false, lsAuto, lsValues},
        {2, 0, false, lsAuto, lsSeries},     {0, 0, false, lsAuto, lsValues},
        {1, 0, true, lsAuto, lsSeries},      {2, 0, false, lsValues, lsValues},
        {1, 0, false, lsLastValues, lsLastValues},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.Active) + " active, " + std::to_string(c.Style));
        TTraceChart chart;
        for (int i = 0; i < c.Active; ++i) chart.NewSeries("a");
        for (int i = 0; i < c.Inactive; ++i) chart.NewSeries("i")->SetActive(false);
        chart.Legend().SetCheckBoxes(c.CheckBoxes);
        chart.Legend().SetLegendStyle(c.Style);
        EXPECT_EQ(chart.Legend().CalcLegendStyle(), c.Expected);
    }
}

TEST(Legend, FirstValueRefusesNegatives) {
    TTraceChart chart;
    // A value to fall back on: after the refused -1 the legend must still hold this 3.
    chart.Legend().SetFirstValue(3);
    try {
        chart.Legend().SetFirstValue(-1);
        // FAIL returns from the test, so the checks below run only after an exception was thrown.
        FAIL() << "no exception";
    } catch (const LegendException& e) {
        EXPECT_STREQ(e.what(), "First Legend Value must be > 0");
    }
    EXPECT_EQ(chart.Legend().FirstValue(), 3);
    chart.Legend().SetFirstValue(0);
    EXPECT_EQ(chart.Legend().FirstValue(), 0);
}

// Twelve one-letter series in a top legend over a 150-pixel wide chart
// rectangle: items are 25 pixels wide, so 5 fit in a row.
TEST(Legend, TopLegendRowsStopAtMaxNumRows) {
    // Twelve items at 5 to a row need 5 + 5 + 2, three rows. A limit of 2 stops after 10 items and
    // the last two are left out; a limit of 10 isn't reached, and the legend takes the three rows
    // it needs.
    struct TCase {
        int MaxNumRows;
        int Rows, Shown;
    };
    for (const TCase c : {TCase{2, 2, 10}, TCase{10, 3, 12}}) {
        SCOPED_TRACE(c.MaxNumRows);
        TTraceChart chart;
        for (char t = 'A'; t < 'A' + 12; ++t) chart.NewSeries(std::string(1, t));
        TChartLegend& legend = chart.Legend();
        legend.SetAlignment(laTop);
        legend.SetMaxNumRows(c.MaxNumRows);
        chart.Draw([&] {
            // Set inside the drawing callback, right before DrawLegend, so that the legend
            // measures itself against this width of 170 - 20.
            chart.ChartRect = {20, 20, 170, 230};
            chart.NormalizePlotRect();
            legend.DrawLegend();
        });
        EXPECT_EQ(legend.NumCols(), 5);
        EXPECT_EQ(legend.NumRows(), c.Rows);
        // LastValue is an index from 0, so the count of items shown is one more.
        EXPECT_EQ(legend.LastValue() + 1, c.Shown);
        EXPECT_EQ(int(chart.Trace.Calls("TextOut").size()), c.Shown);
        // Font height 11: two pixels more than the rows.
        EXPECT_EQ(legend.ShapeBounds.Bottom - legend.ShapeBounds.Top, 11 * c.Rows + 2);
    }
}

TEST(Legend, AtOrBelowTheChartBottomDrawsNothing) {
    TTraceChart chart;
    chart.NewSeries("A");
    chart.NewSeries("B");
    chart.Legend().SetTopPos(100);
    TRect before, after;
    chart.Draw([&] {
        // Both copies are taken around the one call, so a difference could come from the legend
        // alone. A legend that isn't drawn must not take width from the chart either.
        before = chart.ChartRect;
        chart.Legend().DrawLegend();
        after = chart.ChartRect;
    });
    EXPECT_EQ(chart.Legend().NumRows(), 0);
    EXPECT_TRUE(chart.Trace.Calls("Rectangle").empty());
    EXPECT_TRUE(chart.Trace.Calls("TextOut").empty());
    EXPECT_EQ(after.Right, before.Right);
    EXPECT_EQ(after.Left, before.Left);
}

TEST(Legend, ValuesLegendFollowsThePage) {
    TTraceChart chart;
    TChartSeries* s = chart.NewSeries("values");
    for (int i = 0; i < 250; ++i) s->AddValue(i, "p" + std::to_string(i));
    chart.SetMaxPointsPerPage(100);
    // 250 values at 100 to a page make three pages; the third starts at index 200 and holds 50,
    // the numbers checked below.
    chart.SetPage(3);
    ASSERT_EQ(chart.Page(), 3);
    // In the plain style the item is the label alone, so its text can be compared with "p200".
    chart.Legend().SetTextStyle(ltsPlain);
    chart.Draw([&] { chart.Legend().DrawLegend(); });
    EXPECT_EQ(chart.Legend().FirstValue(), 200);
    EXPECT_EQ(chart.Legend().TotalItems(), 50);
    // front on an empty list is undefined, so the test ends here if there are no items.
    ASSERT_FALSE(chart.Legend().Items().empty());
    EXPECT_EQ(chart.Legend().Items().front()[0], "p200");
}

TEST(Legend, ItemTextsFillTwoColumnsAndDropTheRest) {
    struct TCase {
        // The character 6 separates the columns: the text before it goes to column 0, the next
        // part to column 1, and a third part is dropped. An absent part leaves its column empty.
        // The literals in the table are split after the escape because B and C are hex digits and
        // would be read as part of it.
        std::string Text, Column0, Column1;
    };
    const TCase cases[] = {
        {"A\x06" "B\x06" "C", "A", "B"},
        {"A\x06" "B", "A", "B"},
        {"A", "A", ""},
        {"\x06" "B", "", "B"},
        {"", "", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        TTraceChart chart;
        chart.NewSeries("A");
        chart.NewSeries("B");
        // Only the first item gets the case's text; for the second the handler leaves the text it
        // was given.
        chart.OnGetLegendText = [&](TCustomAxisPanel*, TLegendStyle style, int index, std::string& text) {
            // Two active series make the automatic style lsSeries, as the style test above shows.
            EXPECT_EQ(style, lsSeries);
            if (index == 0) text = c.Text;
        };
        chart.Draw([&] { chart.Legend().DrawLegend(); });
        ASSERT_EQ(chart.Legend().Items().size(), 2u);
        EXPECT_EQ(chart.Legend().Items()[0][0], c.Column0);
        EXPECT_EQ(chart.Legend().Items()[0][1], c.Column1);
    }
}

// Three series in a right legend, font height 11 rows.
TEST(Legend, ClickedItemCountsRowsFromTheEndWhenInverted) {
    struct TCase {
        bool Inverted;
        int Row;       // the row clicked, from the top
        int Expected;
    };
    const TCase cases[] = {{false, 0, 0}, {false, 2, 2}, {true, 0, 2}, {true, 2, 0}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.Inverted) + " row " + std::to_string(c.Row));
        TTraceChart chart;
        for (const char* t : {"A", "B", "C"}) chart.NewSeries(t);
        TChartLegend& legend = chart.Legend();
        legend.SetInverted(c.Inverted);
        chart.Draw([&] { legend.DrawLegend(); });
        // The box is known only once the legend has been drawn, so it is read after Draw.
        const TRect r = legend.ShapeBounds;
        ASSERT_EQ(legend.NumRows(), 3);
        // Inside the frame of 1 pixel, row n begins at Top + 1 + 11 * n, and 5 more is about its
        // middle: row 2 is clicked at Top + 28. Inverted, the item is 2 - row, so that same click
        // gives 0.
        EXPECT_EQ(legend.ClickedItem(r.Left + 5, r.Top + 1 + 11 * c.Row + 5), c.Expected);
        // Outside the box nothing is hit.
        EXPECT_EQ(legend.ClickedItem(r.Left - 1, r.Top + 5), -1);
        // Bottom is the first line below the box, so it no longer belongs to the last row.
        EXPECT_EQ(legend.ClickedItem(r.Left + 5, r.Bottom), -1);
    }
}

// Four series side by side in one row of a top legend.
TEST(Legend, ClickedItemInARowCountsColumns) {
    struct TCase {
        bool Inverted;
        int Column;
        int Expected;
    };
    const TCase cases[] = {{false, 0, 0}, {false, 3, 3}, {true, 0, 3}, {true, 3, 0}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.Inverted) + " column " + std::to_string(c.Column));
        TTraceChart chart;
        for (const char* t : {"A", "B", "C", "D"}) chart.NewSeries(t);
        TChartLegend& legend = chart.Legend();
        legend.SetAlignment(laTop);
        legend.SetInverted(c.Inverted);
        chart.Draw([&] { legend.DrawLegend(); });
        ASSERT_EQ(legend.NumCols(), 4);
        ASSERT_EQ(legend.NumRows(), 1);
        const TRect r = legend.ShapeBounds;
        // A quarter of the box for each column; the click goes to the middle of it, away from the
        // borders where rounding could pick a neighbour. Inverted, the item is 3 - column.
        const int width = (r.Right - r.Left) / 4;
        EXPECT_EQ(legend.ClickedItem(r.Left + width * c.Column + width / 2, r.Top + 5), c.Expected);
    }
}

TEST(Legend, CheckBoxClickSwitchesEvenAnInactiveSeries) {
    TTraceChart chart;
    chart.NewSeries("A");
    TChartSeries* b = chart.NewSeries("B");
    b->SetActive(false);
    TChartLegend& legend = chart.Legend();
    legend.SetCheckBoxes(true);
    chart.Draw([&] { legend.DrawLegend(); });
    // Both series are listed, each with its 13 x 13 check box, and rows
    // are at least 17 high.
    EXPECT_EQ(legend.NumRows(), 2);
    EXPECT_EQ(chart.Trace.Calls("StretchImage").size(), 2u);
    const TRect r = legend.ShapeBounds;
    // Two rows of 17 and two pixels more make 36, where rows of the font's height of 11 would give
    // 24.
    EXPECT_EQ(r.Bottom - r.Top, 17 * 2 + 2);
    // Clicks 8 pixels into the second row, past the frame and the first 17. That row is B's, and
    // one click turns it on.
    EXPECT_TRUE(legend.ToggleCheckBox(r.Left + 6, r.Top + 1 + 17 + 8));
    EXPECT_TRUE(b->Active());
    EXPECT_TRUE(legend.ToggleCheckBox(r.Left + 6, r.Top + 5));
    EXPECT_FALSE(chart.GetSeries(0)->Active());
    EXPECT_FALSE(legend.ToggleCheckBox(r.Left - 3, r.Top + 5));
    // Without check boxes a click switches nothing.
    legend.SetCheckBoxes(false);
    // The same point switched A a moment ago, so the refusal comes from the setting and not from
    // the place.
    EXPECT_FALSE(legend.ToggleCheckBox(r.Left + 6, r.Top + 5));
}

TEST(Legend, RightLegendTakesItsWidthAndAMarginFromTheChart) {
    TTraceChart chart;
    chart.NewSeries("Red", clRed);
    chart.NewSeries("Blue", clBlue);
    TRect before, after;
    int width = 0;
    chart.Draw([&] {
        // The legend shrinks the chart rectangle as it draws, so the starting values have to be
        // read first.
        before = chart.ChartRect;
        width = chart.ChartWidth;
        chart.Legend().DrawLegend();
        after = chart.ChartRect;
    });
    const TRect& r = chart.Legend().ShapeBounds;
    // 10 % down the panel; right of it the shadow (3) and the frame (1 + 1).
    EXPECT_EQ(r.Top, 25);
    EXPECT_EQ(r.Right, before.Right - 3 - 2);
    // The margin is 3 % of the chart's width in whole pixels, multiplied before it is divided so
    // that the fraction is lost only once.
    EXPECT_EQ(after.Right, r.Left - 3 * width / 100);
    EXPECT_EQ(after.Left, before.Left);
    EXPECT_EQ(after.Top, before.Top);
    // Shadow, frame, then one symbol per row in its series' colour.
    const std::vector<std::string> rects = chart.Trace.Calls("Rectangle");
    // Two rectangles for the box and two for the symbols. An ASSERT, since the next check reads
    // entry 1, the frame.
    ASSERT_EQ(rects.size(), 4u);
    EXPECT_EQ(rects[1], "Rectangle(" + std::to_string(r.Left) + "," + std::to_string(r.Top) + "," +
                            std::to_string(r.Right) + "," + std::to_string(r.Bottom) + ")");
    const std::vector<std::string> brushes = chart.Trace.Calls("SelectBrush");
    const auto brushed = [&](const char* colour) {
        return std::any_of(brushes.begin(), brushes.end(), [&](auto& b) { return b.find(colour) != std::string::npos; });
    };
    // Colours are written blue, green, red, so $0000FF is clRed and $FF0000 is clBlue.
    EXPECT_TRUE(brushed("$0000FF"));
    EXPECT_TRUE(brushed("$FF0000"));
    const std::vector<std::string> texts = chart.Trace.Calls("TextOut");
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_NE(texts[0].find("\"Red\""), std::string::npos);
    EXPECT_NE(texts[1].find("\"Blue\""), std::string::npos);
}

TEST(Legend, DividingLinesBetweenRowsAndTextsInTheSeriesColours) {
    TTraceChart chart;
    chart.NewSeries("R", clRed);
    chart.NewSeries("G", clGreen);
    chart.NewSeries("B", clBlue);
    TChartLegend& legend = chart.Legend();
    legend.DividingLines().SetVisible(true);
    legend.SetFontSeriesColor(true);
    chart.Draw([&] { legend.DrawLegend(); });
    const TRect r = legend.ShapeBounds;
    // Rows grow by the line's width: 11 + 1.
    EXPECT_EQ(r.Bottom - r.Top, 12 * 3 + 2);
    const std::vector<std::string> moves = chart.Trace.Calls("MoveTo"), lines = chart.Trace.Calls("LineTo");
    // Three rows have two gaps and so two lines; none is drawn above the first row or below the
    // last.
    ASSERT_EQ(moves.size(), 2u);
    ASSERT_EQ(lines.size(), 2u);
    for (int row = 1; row <= 2; ++row) {
        // The line lies where the next row begins: Top + 13 for the first gap, Top + 25 for the
        // second.
        const std::string y = std::to_string(r.Top + 1 + 12 * row);
        EXPECT_EQ(moves[size_t(row - 1)], "MoveTo(" + std::to_string(r.Left) + "," + y + ")");
        EXPECT_EQ(lines[size_t(row - 1)], "LineTo(" + std::to_string(r.Right) + "," + y + ")");
    }
    // Each title is written in its series' colour.
    std::vector<std::string> colours;
    // Takes the colour entry directly before each text, so a text written without setting its own
    // colour would be absent from the list and fail the comparison. The loop starts at 1 because
    // it looks one entry back.
    const std::vector<std::string>& log = chart.Trace.Log();
    for (size_t i = 1; i < log.size(); ++i)
        if (log[i].rfind("TextOut(", 0) == 0 && log[i - 1].rfind("SetTextColor(", 0) == 0) colours.push_back(log[i - 1]);
    EXPECT_EQ(colours, (std::vector<std::string>{"SetTextColor($0000FF)", "SetTextColor($008000)",
                                                 "SetTextColor($FF0000)"}));
}

TEST(Legend, SymbolInTheLegendsColourGetsAnOutline) {
    struct TCase {
        TColor Series, Legend;
        size_t Rectangles;
        bool WhitePen;
    };
    // A symbol that differs from the legend's colour needs one rectangle. In the same colour it
    // would vanish, so a second rectangle outlines it, and on black the pen turns white, as a dark
    // line wouldn't show there either.
    const TCase cases[] = {{clRed, clWhite, 1, false}, {clWhite, clWhite, 2, false}, {clBlack, clBlack, 2, true}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Series);
        TTraceChart chart;
        TChartSeries* s = chart.NewSeries("s", c.Series);
        chart.Draw([&] { s->DrawLegendSymbol(-1, {10, 10, 30, 20}, {nullptr, c.Legend}); });
        EXPECT_EQ(chart.Trace.Calls("Rectangle").size(), c.Rectangles);
        EXPECT_EQ(chart.Trace.Calls("SelectPen").back().find("$FFFFFF") != std::string::npos, c.WhitePen)
            << chart.Trace.Calls("SelectPen").back();
    }
}

// A bar's symbol stands on the panel's colour; the texts after it stand on
// the legend's own colour, as the first one does, not on a box of the
// panel's.
TEST(Legend, TextsAfterASymbolStandOnTheLegendsColour) {
    TTraceChart chart;
    chart.SetColor(clRed);
    chart.Legend().SetColor(clYellow);
    chart.Legend().SetLegendStyle(lsSeries);
    // None of the bars is red or yellow, so a red pixel inside the legend points to the panel's
    // colour and a yellow one to the legend's.
    for (const TColor colour : {clBlue, clGreen, clNavy}) {
        auto* bar = new TBarSeries;
        bar->SetParentChart(&chart);
        bar->SetSeriesColor(colour);
        bar->SetTitle("Series");
        bar->AddXYPoint(0, 1);
    }
    const QImage image = chart.RenderToBitmap(clWhite, chart.PanelRect());
    const TRect r = chart.Legend().ShapeBounds;
    // Without a real box the loops below would scan nothing and find no red.
    ASSERT_LT(r.Left + 4, r.Right);
    int red = 0, yellow = 0;
    // Inside the frame: the symbols, the texts and the legend's colour.
    for (int y = r.Top + 2; y < r.Bottom - 2; ++y)
        for (int x = r.Left + 2; x < r.Right - 2; ++x) {
            // Drops the alpha byte, leaving red, green and blue to compare.
            const QRgb c = image.pixel(x, y) & 0xFFFFFF;
            red += c == 0xFF0000;
            yellow += c == 0xFFFF00;
        }
    EXPECT_EQ(red, 0);
    // Yellow has to turn up as well, because a scan of the wrong area could also find no red.
    EXPECT_GT(yellow, 0);
    image.save(test::OutputFile("legend_texts_on_its_colour.png"));
}

TEST(Legend, ValuesOfItsOwnSeriesOnlyWhileThatIsOnTheChart) {
    TTraceChart chart;
    TChartSeries* first = chart.NewSeries("first");
    TChartSeries* own = chart.NewSeries("own");
    chart.Legend().SetLegendSeries(own);
    EXPECT_EQ(chart.Legend().LegendSeries(), own);
    // Deleting a series takes it off the chart, and the legend then answers with the first series
    // and not with a pointer to freed memory.
    delete own;
    EXPECT_EQ(chart.Legend().LegendSeries(), first);
}

TEST(Legend, ItemTextOfAValueHasNoLineBreaks) {
    TTraceChart chart;
    TChartSeries* s = chart.NewSeries("s");
    s->AddValue(5, "two\rlines");
    chart.Legend().SetTextStyle(ltsPlain);
    // The carriage return in the label becomes a blank, which keeps the item on one line.
    EXPECT_EQ(chart.GetLegendItemText(s, 0), "two lines");
    // A negative index, like a null series below, gives an empty text and no exception.
    EXPECT_EQ(chart.GetLegendItemText(s, -1), "");
    EXPECT_EQ(chart.GetLegendItemText(nullptr, 0), "");
}

} // namespace
} // namespace sx::legend_test
