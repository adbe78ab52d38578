// The pointer page: its controls, the 3D and visibility rules, the default
// colours, the bubble page, the callout dialog and the pages of the series
// page that hold it.
#include "chart/series/marks.h"
#include "chart/types/bubble.h"
#include "chart/types/fastline.h"
#include "chart/types/point.h"
#include "chartedit/dialogs/dialogscript.h"
#include "chartedit/pages/pointereditor.h"
#include "chartedit/pages/typeformtag.h"
#include "formcheck.h"
#include "typepagetest.h"

#include <QPushButton>
#include <gtest/gtest.h>

namespace sx::pointereditor_test {

// A stand-alone page on a point series of a chart, shown.
struct PointerFixture {
    // The editor loads the pointer when it is shown, so the chart's 3D state, the series' chart
    // and the tag all have to be in place before show. Tests that change the series directly
    // afterwards have to hide and show the editor again.
    explicit PointerFixture(bool view3D = false) {
        test::EnsureChartLibrary();
        chart.SetView3D(view3D);
        series.SetParentChart(&chart);
        typeform::SetTag(&editor, &series);
        editor.show();
    }
    // The order of the members matters. They are destroyed from the last to the first, so the
    // editor goes before the series it is tagged with, and the series before its chart.
    TChart chart;
    TPointSeries series;
    TSeriesPointerEditor editor;
};

// No series is tagged, so this is the state of the bare form. The sizes read 1 because that is the
// least their spin boxes allow.
TEST(PointerEditor, EveryControlWithItsCaptionAndStartState) {
    test::EnsureChartLibrary();
    TSeriesPointerEditor e;
    formcheck::ExpectWidgets(e, {
                                    {"CBDrawPoint", "QCheckBox", "&Visible"},
                                    {"CB3DPoint", "QCheckBox", "&3D"},
                                    {"CBInflate", "QCheckBox", "Inflate &Margins"},
                                    {"LHorizSize", "QLabel", "&Width:"},
                                    {"SEPointHorizSize", "QSpinBox", "1"},
                                    {"LVertSize", "QLabel", "&Height:"},
                                    {"SEPointVertSize", "QSpinBox", "1"},
                                    {"LStyle", "QLabel", "&Style:"},
                                    {"CBStyle", "QComboBox", ""},
                                    {"CBDark3D", "QCheckBox", "Dar&k 3D"},
                                    {"BPattern", "QPushButton", "&Pattern..."},
                                    {"CBDefBrushColor", "QCheckBox", "&Default"},
                                    {"BPointerPen", "sx::TButtonPen", "B&order..."},
                                    {"CBColorEach", "QCheckBox", "&Color Each "},
                                    {"BGradient", "QPushButton", "&Gradient..."},
                                    {"LTransparency", "QLabel", "&Transparency:"},
                                    {"SETransparency", "QSpinBox", ""},
                                });
    // The buddy is what makes the "&Width:" shortcut move the focus to the spin box; a label
    // without one has no working shortcut.
    EXPECT_EQ(e.LHorizSize->buddy(), e.SEPointHorizSize);
    EXPECT_EQ(e.SEPointHorizSize->minimum(), 1);
    EXPECT_EQ(e.SEPointVertSize->maximum(), 1000);
    EXPECT_EQ(e.SETransparency->maximum(), 100);
    EXPECT_EQ(e.CBStyle->maxVisibleItems(), 12);
    // Joining the items lets one comparison check their number, their texts and their order. The
    // order counts because the tests below use a style's enum value as its row in this combo.
    QStringList styles;
    for (int i = 0; i < e.CBStyle->count(); ++i) styles << e.CBStyle->itemText(i);
    EXPECT_EQ(styles.join("|").toStdString(), "Square|Circle|Triangle|Down Triangle|Cross|Diagonal Cross|Star|"
                                              "Diamond|Small Dot|Nothing|Left Triangle|Right Triangle");
    // Only the bubble page shows a transparency.
    EXPECT_TRUE(e.SETransparency->isHidden());
}

// The two 3D boxes depend on both the chart and the style. A rectangle is refused on a flat chart
// and accepted on a 3D one, while a circle, a star and a diamond are refused even there.
TEST(PointerEditor, ThreeDOnlyForSolidStylesOfA3DChart) {
    struct Case {
        bool view3D;
        TSeriesPointerStyle style;
        bool enabled;
    };
    const Case cases[] = {
        {false, psRectangle, false}, {false, psTriangle, false}, {true, psRectangle, true},
        {true, psTriangle, true},    {true, psDownTriangle, true}, {true, psCircle, false}, // no solid 3D here
        {true, psStar, false},       {true, psDiamond, false},
    };
    for (const Case& c : cases) {
        PointerFixture f(c.view3D);
        // Selecting a row from code does not emit activated, which Qt keeps for a choice by the
        // user, so the test sends it itself. The row is moved first, so that a handler reading the
        // combo finds the new style.
        f.editor.CBStyle->setCurrentIndex(int(c.style));
        emit f.editor.CBStyle->activated(int(c.style));
        EXPECT_EQ(f.series.Pointer().Style(), c.style);
        EXPECT_EQ(f.editor.CB3DPoint->isEnabled(), c.enabled) << int(c.style) << " 3D " << c.view3D;
        EXPECT_EQ(f.editor.CBDark3D->isEnabled(), c.enabled) << int(c.style);
    }
    // Dark 3D goes with the box.
    PointerFixture f(true);
    // "Dark 3D" has a third condition. Chart and style still allow 3D here, yet clearing the "3D"
    // box has to disable it as well.
    f.editor.CB3DPoint->click();
    EXPECT_FALSE(f.series.Pointer().Draw3D());
    EXPECT_FALSE(f.editor.CBDark3D->isEnabled());
}

// Hiding the pointer greys whatever has no effect without one. The loop goes over the children
// instead of a fixed list, so a control added to the page later is checked too.
TEST(PointerEditor, AHiddenPointerLeavesOnlyVisibleColorEachAndGradient) {
    PointerFixture f(true);
    f.editor.CBDrawPoint->click();
    EXPECT_FALSE(f.series.Pointer().Visible());
    for (QWidget* w : f.editor.findChildren<QWidget*>()) {
        // Just the named direct children count. The inner parts of a combo or spin box have that
        // control as their parent, not the editor.
        if (w->objectName().isEmpty() || w->parentWidget() != &f.editor) continue;
        // The transparency pair also stays enabled, though the test's name leaves it out: this
        // page keeps it hidden, so its state does not show.
        const bool stays = w == f.editor.CBDrawPoint || w == f.editor.CBColorEach || w == f.editor.BGradient ||
                           w == f.editor.LTransparency || w == f.editor.SETransparency;
        EXPECT_EQ(w->isEnabled(), stays) << w->objectName().toStdString();
    }
    // Showing the pointer again has to bring back the 3D box too, because the fixture was built
    // with a 3D chart.
    f.editor.CBDrawPoint->click();
    EXPECT_TRUE(f.series.Pointer().Visible());
    EXPECT_TRUE(f.editor.CBStyle->isEnabled());
    EXPECT_TRUE(f.editor.CB3DPoint->isEnabled());
}

// The chart is flat here, so none of these four controls may depend on 3D. The sizes are set
// outright, while the boxes toggle: inflated margins start on and end off, and colour each goes
// the other way.
TEST(PointerEditor, ControlsWriteThePointerAndTheSeries) {
    PointerFixture f;
    TSeriesPointer& p = f.series.Pointer();
    f.editor.SEPointHorizSize->setValue(9);
    f.editor.SEPointVertSize->setValue(7);
    f.editor.CBInflate->click();
    f.editor.CBColorEach->click();
    EXPECT_EQ(p.HorizSize(), 9);
    EXPECT_EQ(p.VertSize(), 7);
    EXPECT_FALSE(p.InflateMargins());
    EXPECT_TRUE(f.series.ColorEachPoint());
    // This is the counterpart of the callout dialog below, which hides the same box.
    EXPECT_TRUE(f.editor.CBColorEach->isVisibleTo(&f.editor));
}

// The box stands for clPlotColor, but clicking it moves the pen alone: clearing it makes the pen
// black, ticking it puts clPlotColor back. The brush keeps its colour through both clicks.
TEST(PointerEditor, DefaultColoursBox) {
    PointerFixture f;
    TSeriesPointer& p = f.series.Pointer();
    ASSERT_EQ(p.GetColor(), clPlotColor);
    ASSERT_EQ(p.Pen().Color(), clPlotColor);
    EXPECT_TRUE(f.editor.CBDefBrushColor->isChecked());
    f.editor.CBDefBrushColor->click();
    EXPECT_EQ(p.Pen().Color(), clBlack);
    EXPECT_EQ(p.GetColor(), clPlotColor);
    f.editor.CBDefBrushColor->click();
    EXPECT_EQ(p.Pen().Color(), clPlotColor);
    // A brush of its own colour: the box is clear on the next show.
    p.SetColor(TColor(0x00FF00));
    // The colour was set on the pointer directly, so the open editor has not heard of it. Hiding
    // and showing makes it load the pointer again.
    f.editor.hide();
    f.editor.show();
    EXPECT_FALSE(f.editor.CBDefBrushColor->isChecked());
}

TEST(PointerEditor, BubblePageHidesSizesAndVisibleAndWritesTransparency) {
    test::EnsureChartLibrary();
    TChart chart;
    TBubbleSeries bubble;
    bubble.SetParentChart(&chart);
    TBubbleSeriesEditor e;
    typeform::SetTag(&e, &bubble);
    e.show();
    // The page is on screen here, so isVisible being false means that the control itself is
    // hidden, not just one of its parents.
    EXPECT_FALSE(e.CBDrawPoint->isVisible());
    EXPECT_FALSE(e.SEPointHorizSize->isVisible());
    EXPECT_FALSE(e.LVertSize->isVisible());
    EXPECT_TRUE(e.SETransparency->isVisible());
    // Changing the number is enough; the value reaches the series without an Apply or OK.
    e.SETransparency->setValue(40);
    EXPECT_EQ(bubble.Transparency(), 40);
}

// The callout of the marks is edited with the same pointer form inside a dialog, without the two
// boxes that belong to a series' own points.
TEST(PointerEditor, CalloutDialogHidesMarginsAndColorEach) {
    test::TypePageFixture f(TPointSeries::StaticClass());
    TMarksCallout& callout = f.series->Marks().Callout();
    // The checks on the dialog sit in a callback. Without this flag the test would pass them all
    // if the button opened nothing.
    bool ran = false;
    const ScopedDialogHooks hooks(test::ScriptedDialogs([&](QDialog* d) {
        ran = true;
        EXPECT_EQ(d->windowTitle(), "Pointer");
        auto* e = d->findChild<TSeriesPointerEditor*>();
        // A failed ASSERT leaves just the callback, not the test, but it keeps the lines below
        // from using a null editor.
        ASSERT_NE(e, nullptr);
        EXPECT_FALSE(e->CBInflate->isVisible());
        EXPECT_FALSE(e->CBColorEach->isVisible());
        // The form has to hold the callout itself, so that the star chosen below is still there
        // once the dialog has closed.
        EXPECT_EQ(e->EditedPointer, &callout);
        e->CBStyle->setCurrentIndex(int(psStar));
        emit e->CBStyle->activated(int(psStar));
        d->findChild<QPushButton*>("BOK")->click();
    }));
    // The marks' button opens it once the page is registered.
    ASSERT_NE(f.In<QWidget>("Marks"), nullptr);
    // Clicking a disabled button does nothing, so the test stops here instead of failing later
    // with a less clear message.
    ASSERT_TRUE(f.page.BPointer->isEnabled());
    f.page.BPointer->click();
    EXPECT_TRUE(ran);
    EXPECT_EQ(callout.Style(), psStar);
}

TEST(PointerEditor, PointerPagesBelongToTheSeriesPage) {
    test::EnsureChartLibrary();
    QWidget alone;
    TSeriesPointer pointer;
    // A plain widget is not a series page, so no pointer page is made for it and the caller has to
    // expect null.
    EXPECT_EQ(AddPointerPage(&alone, &pointer, "Point"), nullptr);
    // A series without a pointer leaves the page inert.
    TFastLineSeries line;
    TSeriesPointerEditor inert;
    typeform::SetTag(&inert, &line);
    inert.show();
    // The whole form is disabled while it has no pointer, which keeps the user from reaching
    // controls that would write through the null EditedPointer.
    EXPECT_FALSE(inert.isEnabled());
    EXPECT_EQ(inert.EditedPointer, nullptr);
    // A point series' own page is the pointer page; the bubble's its own.
    test::TypePageFixture points(TPointSeries::StaticClass());
    EXPECT_EQ(points.Tabs(), "Format|General|Marks|Data Source|");
    ASSERT_NE(points.In<TSeriesPointerEditor>("Format"), nullptr);
    // The fixture holds its series by a general type, so the cast is needed to reach Pointer(). It
    // is valid because the fixture was asked for a TPointSeries.
    EXPECT_EQ(points.In<TSeriesPointerEditor>("Format")->EditedPointer, &static_cast<TPointSeries*>(points.series)->Pointer());
    test::TypePageFixture bubbles(TBubbleSeries::StaticClass());
    EXPECT_NE(bubbles.In<TBubbleSeriesEditor>("Format"), nullptr);
}

} // namespace sx::pointereditor_test
