// The line page: its controls, the tabs each type page adds to the series
// page, what the controls write, and the border pen that colours a flat
// line.
#include "chart/types/area.h"
#include "chart/types/arrow.h"
#include "chart/types/fastline.h"
#include "chart/types/gantt.h"
#include "chart/types/line.h"
#include "chart/types/point.h"
#include "chartedit/dialogs/dialogscript.h"
#include "chartedit/dialogs/pendialog.h"
#include "chartedit/pages/lineeditor.h"
#include "chartedit/pages/pointereditor.h"
#include "chartedit/pages/typeformtag.h"
#include "formcheck.h"
#include "typepagetest.h"

#include <gtest/gtest.h>

namespace sx::lineeditor_test {

// Checks the line format page on its own and then inside the series page that hosts it. The first
// test builds the editor without a series; the others use TypePageFixture, which supplies a chart,
// a series of the wanted class and the series page around it. There, In<T> goes to a tab by its
// caption and returns the page on it as T, and the test moves that page's controls and reads the
// series.
TEST(LineEditor, EveryControlWithItsCaptionAndStartState) {
    test::EnsureChartLibrary();
    TCustomSeriesEditor e;
    // The editor is never shown, so the SEHeight row expects an empty text and not a number.
    formcheck::ExpectWidgets(e, {
                                    {"CBColorEach", "QCheckBox", "Color &Each"},
                                    {"BLinePen", "sx::TButtonPen", "&Border..."},
                                    {"BColor", "sx::TButtonColor", "&Color..."},
                                    {"LStack", "QLabel", "S&tack:"},
                                    {"CBStack", "QComboBox", ""},
                                    {"CBClickable", "QCheckBox", "Clic&kable"},
                                    {"CBColorEachLine", "QCheckBox", "Color Each line"},
                                    {"GBLineMode", "QGroupBox", "Line Mode:"},
                                    {"CBStairs", "QCheckBox", "&Stairs"},
                                    {"CBInvStairs", "QCheckBox", "&Inverted"},
                                    {"CBDark3D", "QCheckBox", "&Dark 3D"},
                                    {"LHeight", "QLabel", "&Height 3D:"},
                                    {"SEHeight", "QSpinBox", ""},
                                    {"BOutline", "sx::TButtonPen", "&Outline..."},
                                    {"BPattern", "QPushButton", "&Pattern..."},
                                });
    // The index stands for the stacking mode, so the order counts: index 2 is later expected to
    // give cssStack.
    EXPECT_EQ(e.CBStack->count(), 4);
    EXPECT_EQ(e.CBStack->itemText(3), "Stack 100%");
    EXPECT_EQ(e.SEHeight->minimum(), 0);
    EXPECT_EQ(e.SEHeight->maximum(), 100);
}

TEST(LineEditor, TabsEachTypePageAdds) {
    struct Case {
        const TClassInfo* type;
        // Captions in tab order, each followed by a bar, so one string comparison covers the
        // names, the count and the order.
        const char* tabs;
    };
    // Line, horizontal line and area series add a Point tab, and area also a Gradient tab. Gantt
    // adds its own tab, while fast line and arrow add nothing to the common four.
    const Case cases[] = {
        {&TLineSeries::StaticClass(), "Format|Point|General|Marks|Data Source|"},
        {&THorizLineSeries::StaticClass(), "Format|Point|General|Marks|Data Source|"},
        {&TFastLineSeries::StaticClass(), "Format|General|Marks|Data Source|"},
        {&TAreaSeries::StaticClass(), "Format|Point|Gradient|General|Marks|Data Source|"},
        {&TGanttSeries::StaticClass(), "Format|Gantt|General|Marks|Data Source|"},
        {&TArrowSeries::StaticClass(), "Format|General|Marks|Data Source|"},
    };
    for (const Case& c : cases) {
        test::TypePageFixture f(*c.type);
        EXPECT_EQ(f.Tabs(), c.tabs) << c.type->Name;
        // Going round the tabs shows the page again: no tab is added twice.
        f.In<QWidget>("General");
        f.In<QWidget>("Format");
        EXPECT_EQ(f.Tabs(), c.tabs) << c.type->Name;
    }
    // The added tabs go with the series.
    test::TypePageFixture f(TLineSeries::StaticClass());
    // The second series lives in the same chart, so only the edited series changes and not the
    // page.
    auto* other = CreateNewSeries(&f.owner, &f.chart, TFastLineSeries::StaticClass());
    // The new series must be set before the call below, which switches the page over to it; the
    // Point tab of the line series has to disappear.
    f.page.EditedSeries = other;
    f.page.SelectEditedSeries();
    EXPECT_EQ(f.Tabs(), "Format|General|Marks|Data Source|");
}

TEST(LineEditor, ControlsWriteTheSeries) {
    test::TypePageFixture f(TLineSeries::StaticClass());
    auto& s = static_cast<TLineSeries&>(*f.series);
    auto* e = f.In<TCustomSeriesEditor>("Format");
    // The pointer is null if the tab doesn't hold this editor, and every step below dereferences
    // it.
    ASSERT_NE(e, nullptr);
    // Inverted stairs depend on stairs. The order of clicks matters, because click() on a disabled
    // box does nothing.
    EXPECT_FALSE(e->CBInvStairs->isEnabled());
    e->CBStairs->click();
    EXPECT_TRUE(s.Stairs());
    EXPECT_TRUE(e->CBInvStairs->isEnabled());
    e->CBInvStairs->click();
    EXPECT_TRUE(s.InvertedStairs());
    e->CBStack->setCurrentIndex(2);
    // Qt emits activated only when a user picks an item, not for setCurrentIndex, so the test
    // sends the signal by hand.
    emit e->CBStack->activated(2);
    EXPECT_EQ(s.Stacked(), cssStack);
    e->SEHeight->setValue(12);
    EXPECT_EQ(s.LineHeight(), 12);
    // Remembers the start values so the checks can ask for a flip without fixing the defaults.
    // ColorEachPoint is different: it is expected to be true, so it must start off.
    const bool clickable = s.ClickableLine(), eachLine = s.ColorEachLine(), dark = s.Dark3D();
    e->CBClickable->click();
    e->CBColorEachLine->click();
    e->CBDark3D->click();
    e->CBColorEach->click();
    EXPECT_EQ(s.ClickableLine(), !clickable);
    EXPECT_EQ(s.ColorEachLine(), !eachLine);
    EXPECT_EQ(s.Dark3D(), !dark);
    EXPECT_TRUE(s.ColorEachPoint());
    // The pointer page is tied to the series through its tag, which must be the address of this
    // series' own pointer.
    EXPECT_EQ(typeform::TagOf(e->PointerPage()), &s.Pointer());
}

TEST(LineEditor, BorderColourBecomesTheSeriesColourOfAFlatChart) {
    // Both views run the same steps, so the view is the only cause of a different result.
    for (const bool view3D : {false, true}) {
        test::TypePageFixture f(TLineSeries::StaticClass(), view3D);
        const TColor before = f.series->SeriesColor();
        auto* e = f.In<TCustomSeriesEditor>("Format");
        ASSERT_NE(e, nullptr);
        // Plays the user in the pen dialog: sets the colour on the pen being edited and presses
        // OK. The hooks must be in place before the click that opens the dialog.
        const ScopedDialogHooks hooks(test::ScriptedDialogs([](QDialog* d) {
            auto* pen = dynamic_cast<TPenDialog*>(d);
            ASSERT_NE(pen, nullptr);
            pen->EditedPen->SetColor(TColor(0x0000C0));
            pen->BOK->click();
        }));
        e->BLinePen->click();
        // In the flat chart the series takes the pen's colour, 0x0000C0, a red of 192 since red is
        // the low byte. In 3D it keeps the colour read before the dialog.
        EXPECT_EQ(f.series->SeriesColor(), view3D ? before : TColor(0x0000C0)) << view3D;
    }
}

} // namespace sx::lineeditor_test
