// Custom axis labels: only the items inside the stored limits are drawn, an
// empty text shows the value's label, ticks, the label band measured from
// the items' own fonts, the labels' frame when it is not transparent, and
// the list's own operations.
#include "chart/axis/axis.h"
#include "chart/axis/axisitems.h"
#include "chart/testpanel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace axis_items_test {

using namespace sx;

// Picks the text calls out of a trace log, each as the whole call with its coordinates, in the
// order drawn.
std::vector<std::string> TextOuts(const std::vector<std::string>& log) {
    std::vector<std::string> out;
    for (const std::string& l : log)
        if (l.starts_with("TextOut(")) out.push_back(l);
    return out;
}

// A bottom axis along (50, 20)-(550, 220) from 0 to 100: pixel 50 + 5 v.
struct ItemsAxis {
    ItemsAxis() {
        panel.SetChartRect({50, 20, 550, 220});
        axis.SetMinMax(0, 100);
        axis.SetLabelStyle(talValue);
        axis.SetIncrement(20);
    }
    // Must stay declared before axis: members are initialised in this order, and axis is bound to
    // an object obtained from panel.
    test::TTestPanel panel;
    TChartAxis& axis = panel.BottomAxis();
};

// By the pixel rule of ItemsAxis the values 10, 50 and 100 give ticks at 100, 300 and 550. Hiding
// the item at 50 always removes its text, but its tick goes only when ticks are tied to the
// labels; the third case still has 300.
TEST(AxisItems, OnlyItemsWithinTheLimitsAreDrawnAndAnEmptyTextShowsTheValue) {
    const struct {
        const char* what;
        bool tickOnLabelsOnly, secondVisible;
        std::vector<std::string> texts;
        std::vector<int> ticks;
    } cases[] = {
        {"ticks at the labels", true, true, {"ten", "50", "100"}, {100, 300, 550}},
        {"a hidden item keeps no tick of its own", true, false, {"ten", "100"}, {100, 550}},
        {"every item inside ticks", false, false, {"ten", "100"}, {100, 300, 550}},
    };
    for (const auto& c : cases) {
        ItemsAxis a;
        TAxisItems& items = a.axis.Items();
        items.Add(10, "ten");
        // Added without a text, so the label drawn is the value, "50".
        items.Add(50).SetVisible(c.secondVisible);
        items.Add(-1, "below");
        items.Add(100, "100");    // the limit itself counts
        items.Add(100.5, "above");
        a.axis.SetTickOnLabelsOnly(c.tickOnLabelsOnly);
        a.panel.DrawAxis(a.axis);
        std::vector<std::string> texts;
        // Cuts the text out of a call ending in ,"ten"): it starts 2 past the comma, and the 4
        // taken off the length are the comma, the two quotes and the closing bracket.
        for (const std::string& l : TextOuts(a.panel.Trace.Log())) texts.push_back(l.substr(l.find(",\"") + 2, l.size() - l.find(",\"") - 4));
        EXPECT_EQ(texts, c.texts) << c.what;
        EXPECT_EQ(a.axis.Tick(), c.ticks) << c.what;
    }
}

// Measures each item by hand in its own font and expects the axis to find the same maximum. The
// large font on the short "20" makes sure that one common font for the band would not do.
TEST(AxisItems, TheLabelBandFitsTheWidestItemInItsOwnFont) {
    ItemsAxis a;
    TChartAxis& left = a.panel.LeftAxis();
    left.SetMinMax(0, 100);
    TAxisItems& items = left.Items();
    items.Add(10, "short");
    items.Add(20, "").Font().SetSize(30); // shows "20", large
    items.Add(30, "the longest");
    TPlotCanvas3D& canvas = a.panel.Canvas();
    int widest = 0;
    for (int i = 0; i < items.Count(); ++i) {
        // TextWidth measures in the canvas's current font, so each item's font has to be assigned
        // first.
        canvas.AssignFont(items.Item(i).Font());
        // Item 1 has an empty text, so the value it shows is measured instead.
        widest = std::max(widest, canvas.TextWidth(i == 1 ? "20" : items.Item(i).Text()));
    }
    EXPECT_EQ(left.MaxLabelsWidth(), widest);
    EXPECT_GT(widest, 0);
    items.Clear();
    EXPECT_EQ(items.Count(), 0);
    canvas.AssignFont(left.LabelsFont());
    EXPECT_NE(left.MaxLabelsWidth(), widest); // computed labels again
}

TEST(AxisItems, AFrameIsDrawnAroundALabelWhenItsShapeIsNotTransparent) {
    // An item draws in its own frame; computed labels in the labels' format.
    const struct {
        const char* what;
        bool item, transparent;
    } cases[] = {
        {"transparent item", true, true},
        {"framed item", true, false},
        {"transparent format", false, true},
        {"framed format", false, false},
    };
    for (const auto& c : cases) {
        ItemsAxis a;
        // Starts at the shared format used for computed labels. Adding an item moves the pointer
        // to that item and also makes the axis draw items instead of computed labels.
        TPlotCustomShape* shape = &a.axis.Items().Format();
        if (c.item) shape = &a.axis.Items().Add(40, "label");
        shape->SetTransparent(c.transparent);
        // No shadow, so that the rectangles counted below are the frames alone.
        shape->Shadow().SetSize(0);
        a.panel.DrawAxis(a.axis);
        const auto rects = a.panel.Trace.Calls("Rectangle");
        const size_t labels = TextOuts(a.panel.Trace.Log()).size();
        // Without any label the framed cases would pass by comparing 0 with 0.
        ASSERT_GT(labels, 0u) << c.what;
        EXPECT_EQ(rects.size(), c.transparent ? 0u : labels) << c.what;
        if (!c.item || c.transparent) continue;
        // Centred under the label's pixel, half a "W" wider on each side.
        TPlotCanvas3D& canvas = a.panel.Canvas();
        canvas.AssignFont(shape->Font());
        const int w = canvas.TextWidth("label"), half = canvas.TextWidth("W") / 2, fh = canvas.FontHeight();
        // The value 40 lies at pixel 250. With w = 31 and half = 5 the frame runs from 250 - 15 -
        // 5 = 230 to 250 - 15 + 31 + 5 = 271; adding the full w, not w / 2 twice, keeps the odd
        // pixel.
        const int x = 50 + 5 * 40, top = a.axis.PosLabels();
        EXPECT_EQ(rects[0], "Rectangle(" + std::to_string(x - w / 2 - half) + "," + std::to_string(top) + "," +
                                std::to_string(x - w / 2 + w + half) + "," + std::to_string(top + fh) + ")");
    }
}

TEST(AxisItems, ItemsAreTransparentAndWhiteAndAssignRemakesThem) {
    ItemsAxis a;
    TAxisItems& items = a.axis.Items();
    TAxisItem& item = items.Add(3, "three");
    EXPECT_TRUE(item.Transparent());
    EXPECT_EQ(item.Color(), clWhite);
    EXPECT_TRUE(items.Format().Transparent());
    // With one item only index 0 is valid; both the index just past the end and a negative one
    // throw.
    EXPECT_THROW(items.Item(1), EListError);
    EXPECT_THROW(items.Item(-1), EListError);
    item.SetValue(4);
    item.SetText("four");

    test::TTestPanel other;
    TChartAxis& copy = other.BottomAxis();
    // Gives the target an item of its own, so the count of 1 after Assign shows that the list was
    // replaced and not added to.
    copy.Items().Add(99);
    // Moves the format away from its transparent default; otherwise the last check couldn't tell a
    // copied format from an untouched one.
    items.Format().SetTransparent(false);
    copy.Assign(a.axis);
    ASSERT_EQ(copy.Items().Count(), 1);
    EXPECT_EQ(copy.Items().Item(0).Value(), 4);
    EXPECT_EQ(copy.Items().Item(0).Text(), "four");
    EXPECT_FALSE(copy.Items().Format().Transparent());
}

} // namespace axis_items_test
