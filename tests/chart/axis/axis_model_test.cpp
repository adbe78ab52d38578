// The axis as a chart object: what its stored form keeps, copying one axis
// into another, and clicks on it.
#include "chart/axis/axis.h"
#include "chart/base/chartmessages.h"
#include "chart/testpanel.h"

#include <gtest/gtest.h>

namespace sx {
namespace {

// Lists the properties of o that would be written to a stream, in the order of its class. Nested
// objects are skipped, so a title or font has to be asked for separately.
std::vector<std::string> StoredNames(const TObject& o) {
    std::vector<std::string> names;
    for (const TPropInfo* p : o.ClassType().Properties())
        if (p->Kind != TPropKind::Object && IsStoredProp(o, *p)) names.push_back(p->Name);
    return names;
}

TEST(AxisModel, TheStoredFormKeepsWhatDiffersFromEachAxisDefaults) {
    test::TTestPanel panel;
    // The text after << is evaluated only when the check fails, so front() is not reached for an
    // empty list.
    for (TChartAxis* a : panel.Axes()) EXPECT_TRUE(StoredNames(*a).empty()) << StoredNames(*a).front();
    EXPECT_TRUE(StoredNames(panel.LeftAxis().Title()).empty());
    EXPECT_TRUE(StoredNames(panel.RightAxis().Title()).empty());

    // One call makes five names appear below: the two limits, and the three automatic switches
    // that it turns off.
    panel.BottomAxis().SetMinMax(0, 255);
    panel.BottomAxis().SetLogarithmicBase(2);
    panel.TopAxis().SetOtherSide(false);
    panel.DepthAxis().SetVisible(true);
    // Angles are brought into one turn: 450 - 360 = 90.
    panel.LeftAxis().Title().SetAngle(450);
    EXPECT_EQ(StoredNames(panel.BottomAxis()),
              (std::vector<std::string>{"Automatic", "AutomaticMaximum", "AutomaticMinimum", "LogarithmicBase", "Maximum",
                                        "Minimum"}));
    EXPECT_EQ(StoredNames(panel.TopAxis()), (std::vector<std::string>{"OtherSide"}));
    EXPECT_EQ(StoredNames(panel.DepthAxis()), (std::vector<std::string>{"Visible"}));
    EXPECT_EQ(panel.LeftAxis().Title().Angle(), 90);
    panel.LeftAxis().Title().SetAngle(-30);
    EXPECT_EQ(StoredNames(panel.LeftAxis().Title()), (std::vector<std::string>{"Angle"}));
    // A custom axis stores its orientation.
    EXPECT_EQ(StoredNames(*panel.AddCustomAxis()), (std::vector<std::string>{"Horizontal"}));
    // Properties by name reach the same writes and their checks.
    EXPECT_THROW(SetPropValue(panel.BottomAxis(), "LabelsSeparation", int64_t(-5)), AxisException);
    SetPropValue(panel.BottomAxis(), "LabelStyle", int64_t(talMark));
    EXPECT_EQ(panel.BottomAxis().LabelStyle(), talMark);
}

TEST(AxisModel, AssignCopiesSettingsAndLimitsWithoutChecks) {
    test::TTestPanel panel;
    TChartAxis& from = panel.BottomAxis();
    // The limits are written before the scale is made logarithmic, which is refused over negative
    // limits.
    from.SetMinMax(10, 20);
    from.SetInverted(true);
    from.SetLogarithmic(true);
    from.Grid().SetCentered(true);
    from.Title().SetCaption("Level");
    from.LabelsFont().SetSize(12);
    // The target starts out vertical, so the Horizontal() check below shows that even the
    // orientation is taken over from the source.
    TChartAxis& to = panel.LeftAxis();
    to.Assign(from);
    EXPECT_EQ(to.Minimum(), 10);
    EXPECT_EQ(to.Maximum(), 20);
    EXPECT_FALSE(to.Automatic());
    EXPECT_TRUE(to.Inverted());
    EXPECT_TRUE(to.Horizontal());
    EXPECT_TRUE(to.GridCentered());
    EXPECT_EQ(to.Title().Caption(), "Level");
    EXPECT_EQ(to.LabelsFont().Size(), 12);
    // The copy took the scale type: its positions run logarithmically.
    to.RecalcLimits();
    to.SetPositions(0, 100);
    // A horizontal inverted axis has its minimum at the end position, which is 100.
    EXPECT_EQ(to.CalcPosValue(to.MinimumValue()), 100);
}

TEST(AxisModel, ClicksHitTheBandBetweenLabelsAndLine) {
    test::TTestPanel panel;
    panel.SetChartRect({50, 20, 550, 220});
    auto* s = new TChartSeries;
    s->SetParentChart(&panel);
    s->AddXYPoint(0, 0);
    s->AddXYPoint(10, 10);
    panel.LayOut();
    TChartAxis& axis = panel.BottomAxis();
    TRect r = panel.ChartRect;
    // Gives the axis the label position that IsClicked measures against; the shrunken r itself is
    // not used.
    axis.ReserveSpace(r, false);
    // Line at 220, labels from 227: the band runs 217 (3 inside) .. 226.
    const struct {
        int x, y;
        bool hit;
    } cases[] = {{300, 217, true}, {300, 226, true}, {300, 216, false}, {300, 227, false}, {49, 220, false}, {549, 220, true}};
    // The last two rows test the sides: x = 49 is one pixel left of the chart, 549 still inside
    // it.
    for (const auto& c : cases) EXPECT_EQ(axis.IsClicked(c.x, c.y), c.hit) << c.x << "," << c.y;
    // The point lies on the chart's top edge, yet the top axis, which no series was told to use,
    // reports no hit.
    EXPECT_FALSE(panel.TopAxis().IsClicked(300, 20));
}

} // namespace
} // namespace sx
