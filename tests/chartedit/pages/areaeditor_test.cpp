// The area page: its controls, the "Point" and "Gradient" tabs, the rules
// between its controls and what they write.
#include "chart/types/area.h"
#include "chartedit/dialogs/gradienteditor.h"
#include "chartedit/pages/areaeditor.h"
#include "core/pxhelpers.h"
#include "chartedit/pages/pointereditor.h"
#include "formcheck.h"
#include "typepagetest.h"

#include <gtest/gtest.h>

namespace sx::areaeditor_test {

// Checks the editor page of an area series in three steps: the controls of a bare editor, the tabs
// added beside it, and the rules between controls and series. The last two use a fixture that
// makes a page for a series and finds an editor by its tab's title. A change in a control is
// expected on the series at once, with no apply step, and a colour set on the series shows on the
// page's button.
TEST(AreaEditor, EveryControlWithItsCaptionAndStartState) {
    // This editor is made without the page fixture, so the library is set up here first.
    test::EnsureChartLibrary();
    TAreaSeriesEditor e;
    formcheck::ExpectWidgets(e, {
                                    {"LMultiArea", "QLabel", "&Multiple Areas:"},
                                    {"CBMultiArea", "QComboBox", ""},
                                    {"CBColorEach", "QCheckBox", "Color &Each"},
                                    {"CBStairs", "QCheckBox", "&Stairs"},
                                    {"CBInvStairs", "QCheckBox", "Inverted"},
                                    {"BColor", "sx::TButtonColor", "&Color..."},
                                    {"CBUseOrigin", "QCheckBox", "&Use Origin"},
                                    {"LOrigin", "QLabel", "&Origin:"},
                                    {"SEOrigin", "QSpinBox", ""},
                                    {"BAreaLinesPen", "sx::TButtonPen", "Area &Lines..."},
                                    {"BAreaLinePen", "sx::TButtonPen", "&Border..."},
                                    {"BPattern", "QPushButton", "&Pattern..."},
                                    {"LTransparency", "QLabel", "Tra&nsparency:"},
                                    {"SETransparency", "QSpinBox", ""},
                                    {"BTop", "QPushButton", "&Top..."},
                                });
    EXPECT_EQ(e.CBMultiArea->itemText(2), "Stacked 100%");
    // A spin box clamps what it is given and starts at 0 to 99, so the -250 set in RulesAndWrites
    // depends on this wider range.
    EXPECT_EQ(e.SEOrigin->minimum(), -30000);
    EXPECT_EQ(e.SEOrigin->maximum(), 30000);
}

TEST(AreaEditor, PointAtOneGradientAtTwo) {
    test::TypePageFixture f(TAreaSeries::StaticClass());
    auto& s = static_cast<TAreaSeries&>(*f.series);
    EXPECT_EQ(f.page.PageSeries->tabText(1), "Point");
    EXPECT_EQ(f.page.PageSeries->tabText(2), "Gradient");
    auto* gradient = f.In<TPlotGradientEditor>("Gradient");
    ASSERT_NE(gradient, nullptr);
    // Addresses are compared: the tab must edit the series' own gradient, not a copy.
    EXPECT_EQ(gradient->Gradient(), &s.Gradient());
    // The button may be missing or merely hidden. The first test keeps a null result from being
    // used.
    EXPECT_FALSE(gradient->findChild<QWidget*>("BOK") && gradient->findChild<QWidget*>("BOK")->isVisible());
    EXPECT_EQ(f.In<TSeriesPointerEditor>("Point")->EditedPointer, &s.Pointer());
}

// The steps share one series and are not undone, so colour each is still on when the colour button
// is read at the end.
TEST(AreaEditor, RulesAndWrites) {
    test::TypePageFixture f(TAreaSeries::StaticClass());
    auto& s = static_cast<TAreaSeries&>(*f.series);
    auto* e = f.In<TAreaSeriesEditor>("Format");
    ASSERT_NE(e, nullptr);
    EXPECT_FALSE(e->SEOrigin->isEnabled());
    // click() acts as the user does, toggling the box and sending its clicked signal.
    e->CBUseOrigin->click();
    EXPECT_TRUE(s.UseYOrigin());
    EXPECT_TRUE(e->SEOrigin->isEnabled());
    e->SEOrigin->setValue(-250);
    EXPECT_EQ(s.YOrigin(), -250);
    EXPECT_TRUE(e->BColor->isEnabled());
    e->CBColorEach->click();
    EXPECT_TRUE(s.ColorEachPoint());
    EXPECT_FALSE(e->BColor->isEnabled());
    e->CBStairs->click();
    EXPECT_TRUE(e->CBInvStairs->isEnabled());
    e->CBMultiArea->setCurrentIndex(1);
    // setCurrentIndex does not send activated, which Qt keeps for a choice by the user, so it is
    // sent by hand.
    emit e->CBMultiArea->activated(1);
    EXPECT_EQ(s.MultiArea(), maStacked);
    e->SETransparency->setValue(30);
    EXPECT_EQ(s.Transparency(), 30);
    // The colour button shows the area's own colour while it has one.
    s.SetAreaColor(TColor(0x00A000));
    EXPECT_EQ(e->BColor->SymbolColor(), TColor(0x00A000));
    // clPlotColor means the area has no colour of its own, and the button falls back to the series
    // colour, resolved to RGB.
    s.SetAreaColor(clPlotColor);
    EXPECT_EQ(e->BColor->SymbolColor(), ColorToRGB(s.SeriesColor()));
}

} // namespace sx::areaeditor_test
