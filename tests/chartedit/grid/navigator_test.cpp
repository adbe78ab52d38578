// The navigator: layout, keys, auto-repeat and the grid navigator's buttons.
#include "chart/control/chart.h"
#include "chart/series/registry.h"
#include "chart/series/series.h"
#include "chart/types/line.h"
#include "chartedit/chartedittest.h"
#include "chartedit/grid/chartgrid.h"
#include "chartedit/grid/navigator.h"

#include <QTest>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sx::navigator_test {

// Checks the navigator from its layout to its effect on a grid. Button widths are tested as a
// plain function, the bare navigator for its start state, and the rest through a fixture that ties
// a chart, a grid and a navigator together. Buttons are pressed by mouse, by key or by a direct
// ButtonClicked call, and the result is read from the grid's current row, the series' points or
// the buttons' enabled state. Repeat ticks are called by hand, so no test waits for a timer.
TEST(NavigatorLayout, WidthsOfTheButtons) {
    struct Case {
        int width, visible;
        bool aligned;
        std::vector<int> widths;
        int navigatorWidth;
    };
    // Each button gets the whole quotient, at least 20. Aligned, the remainder is handed out a
    // pixel at a time: 241 over 9 is 26 each, 234 in all, and the 7 left go to all but the third
    // and seventh. Unaligned, the navigator shrinks instead, as from 83 to 80. With no visible
    // button the width is worked out as for one.
    const std::vector<Case> cases = {
        // Three leftover pixels: the accumulator gives them to 1, 3 and 4.
        {83, 4, true, {21, 20, 21, 21}, 83},
        {83, 4, false, {20, 20, 20, 20}, 80},
        {241, 9, true, {27, 27, 26, 27, 27, 27, 26, 27, 27}, 241},
        {241, 4, true, {60, 60, 61, 60}, 241},
        // Too narrow: raised to 20 per button.
        {50, 4, true, {20, 20, 20, 20}, 80},
        {10, 0, false, {20}, 20},
    };
    for (const Case& c : cases) {
        // Starts at a value no case expects, so a width that was never written shows up.
        int navigatorWidth = -1;
        EXPECT_EQ(NavigatorButtonWidths(c.width, c.visible, c.aligned, navigatorWidth), c.widths) << c.width;
        EXPECT_EQ(navigatorWidth, c.navigatorWidth) << c.width;
    }
}

TEST(Navigator, StartsWithFourButtonsDisabledWithTheirHints) {
    TCustomPlotNavigator n;
    EXPECT_EQ(n.size(), QSize(240, 25)); // unaligned: shrunk to four buttons of 241 div 4
    std::vector<std::string> hints;
    for (int i = 0; i < kNavButtonCount; ++i) {
        EXPECT_FALSE(n.Button(i)->isEnabled());
        // All nine buttons exist from the start with their hints, but those from nbInsert on are
        // hidden.
        EXPECT_EQ(n.Button(i)->isHidden(), i >= nbInsert) << i;
        hints.push_back(n.Button(i)->toolTip().toStdString());
    }
    EXPECT_EQ(hints, (std::vector<std::string>{"First", "Prior", "Next", "Last", "Insert", "Delete", "Edit", "Post",
                                               "Cancel"}));
    // The list may be shorter than the number of buttons; this one reaches only the first two.
    n.SetButtonHints({"", "Back"});
    EXPECT_EQ(n.Button(0)->toolTip(), "First");
    EXPECT_EQ(n.Button(1)->toolTip(), "Back");
    EXPECT_FALSE(n.Button(0)->icon().isNull());
}

// A chart with one line series of n points, a grid on it and its navigator.
struct GridFixture {
    // Members are destroyed in reverse order, so the navigator goes before the grid it is set on,
    // and the grid before its chart.
    TChart chart;
    TChartSeries* series;
    TChartGrid grid;
    TChartGridNavigator navigator;
    // Point i gets the value i * 10 and row i + 2. The points are added before the grid is bound,
    // and the navigator gets the grid last, when it already has its rows.
    explicit GridFixture(int n, bool bindSeries = false) {
        series = CreateNewSeries(&chart, &chart, TLineSeries::StaticClass());
        for (int i = 0; i < n; ++i) series->AddValue(i * 10);
        if (bindSeries) grid.SetSeries(series);
        else grid.SetChart(&chart);
        navigator.SetGrid(&grid);
    }
};

// The step happens on the press itself, from row 2 to 3, and each tick then moves one row more.
// The first tick also shortens the interval from 400 to 100.
TEST(Navigator, HoldingNextMovesAtOnceAfter400AndThenEvery100) {
    GridFixture f(10);
    f.navigator.show();
    ASSERT_EQ(f.grid.Row(), kGridFirstDataRow);
    TPlotNavButton* next = f.navigator.Button(nbNext);
    QTest::mousePress(next, Qt::LeftButton);
    EXPECT_EQ(f.grid.Row(), 3);
    EXPECT_TRUE(f.navigator.Repeating());
    EXPECT_EQ(f.navigator.RepeatInterval(), 400);
    f.navigator.RepeatTick();
    EXPECT_EQ(f.grid.Row(), 4);
    EXPECT_EQ(f.navigator.RepeatInterval(), 100);
    f.navigator.RepeatTick();
    EXPECT_EQ(f.grid.Row(), 5);
    QTest::mouseRelease(next, Qt::LeftButton);
    EXPECT_FALSE(f.navigator.Repeating());
    // A tick that arrives after the release must not move the row.
    f.navigator.RepeatTick();
    EXPECT_EQ(f.grid.Row(), 5);
}

// Left and Right move only the focus among the buttons, and Space presses the focused one. The
// focus stays on Last even when that button becomes disabled, so two Lefts from there reach Prior.
TEST(Navigator, SpaceLeftAndRightMoveAndPressTheFocusedButton) {
    GridFixture f(10);
    f.navigator.show();
    f.navigator.setFocus();
    f.navigator.SetFocusedButton(nbNext);
    QTest::keyClick(&f.navigator, Qt::Key_Space);
    EXPECT_EQ(f.grid.Row(), 3);
    QTest::keyClick(&f.navigator, Qt::Key_Right);
    EXPECT_EQ(f.navigator.FocusedButton(), nbLast);
    QTest::keyClick(&f.navigator, Qt::Key_Space);
    EXPECT_EQ(f.grid.Row(), f.grid.RowCount() - 1);
    // Last is disabled now: Space does nothing.
    QTest::keyClick(&f.navigator, Qt::Key_Space);
    QTest::keyClick(&f.navigator, Qt::Key_Left);
    QTest::keyClick(&f.navigator, Qt::Key_Left);
    EXPECT_EQ(f.navigator.FocusedButton(), nbPrior);
    QTest::keyClick(&f.navigator, Qt::Key_Space);
    EXPECT_EQ(f.grid.Row(), f.grid.RowCount() - 2);
    f.navigator.SetFocusedButton(nbFirst);
    // On the first button Left stays put and does not wrap round to the end.
    QTest::keyClick(&f.navigator, Qt::Key_Left);
    EXPECT_EQ(f.navigator.FocusedButton(), nbFirst);
}

TEST(GridNavigator, EnablingFollowsRowEditingAndBinding) {
    struct Case {
        const char* name;
        bool bindSeries;
        int row; // -1: the last
        bool editing;
        std::string enabled; // First Prior Next Last Insert Delete Edit Post Cancel
    };
    // One digit per button, 1 for enabled. Five points fill rows 2 to 6, so row 4 has neighbours
    // on both sides. Editing swaps Insert, Delete and Edit for Post and Cancel, and a grid bound
    // to a series offers only the four moves.
    const Case cases[] = {
        {"first row", false, 2, false, "001111100"},
        {"middle row", false, 4, false, "111111100"},
        {"last row", false, -1, false, "110011100"},
        {"editing", false, 4, true, "111100011"},
        {"bound to a series", true, 4, false, "111100000"},
    };
    for (const Case& c : cases) {
        GridFixture f(5, c.bindSeries);
        f.grid.show();
        f.grid.SetRow(c.row < 0 ? f.grid.RowCount() - 1 : c.row);
        // Editing is started through the navigator's own button, which opens the grid's editor.
        if (c.editing) f.navigator.ButtonClicked(nbEdit);
        std::string enabled;
        for (int i = 0; i < kNavButtonCount; ++i) enabled += f.navigator.Button(i)->isEnabled() ? '1' : '0';
        EXPECT_EQ(enabled, c.enabled) << c.name;
        if (c.editing) {
            f.navigator.ButtonClicked(nbCancel);
            EXPECT_FALSE(f.grid.Editing());
        }
    }
}

// Rows run from 2 to 6. Next on the last row and Prior on the first leave the row alone. Insert
// moves to the new row 7, so the Delete after it removes that same point.
TEST(GridNavigator, ButtonsActOnTheGrid) {
    GridFixture f(5);
    f.grid.show();
    f.navigator.ButtonClicked(nbLast);
    EXPECT_EQ(f.grid.Row(), 6);
    f.navigator.ButtonClicked(nbNext);
    EXPECT_EQ(f.grid.Row(), 6);
    f.navigator.ButtonClicked(nbFirst);
    EXPECT_EQ(f.grid.Row(), 2);
    f.navigator.ButtonClicked(nbPrior);
    EXPECT_EQ(f.grid.Row(), 2);
    f.navigator.ButtonClicked(nbInsert);
    EXPECT_EQ(f.series->GetPointCount(), 6);
    EXPECT_EQ(f.grid.Row(), 7);
    f.navigator.ButtonClicked(nbDelete);
    EXPECT_EQ(f.series->GetPointCount(), 5);
    int clicked = -1;
    // Set only now, so the number it stores comes from the click that follows.
    f.navigator.OnButtonClicked = [&](int i) { clicked = i; };
    f.navigator.ButtonClicked(nbPrior);
    EXPECT_EQ(clicked, nbPrior);
}

} // namespace sx::navigator_test
