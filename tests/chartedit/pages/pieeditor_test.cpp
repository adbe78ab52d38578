// The pie series' forms: their controls, the "Circled" tab without its
// colour controls, grouped slices enabling value and label, a bad value,
// radii and their "Auto" boxes, the circle's transparency, and the other
// slice's legend shown modally.
#include "chart/control/legend.h"
#include "chart/types/pie.h"
#include "chartedit/dialogs/dialogscript.h"
#include "chartedit/pages/legendpage.h"
#include "chartedit/pages/pieeditor.h"
#include "chartedit/pages/typeformtag.h"
#include "formcheck.h"
#include "platform/messages.h"
#include "typeformtest.h"
#include "messagecheck.h"

#include <QTest>

#include <functional>

namespace pieeditor_test {

using namespace sx;
using PiePage = test::TypeFormPage<TPieSeries, TPieSeriesEditor>;

// Neither form has a series attached here, so the rows list what the controls hold before any
// series fills them: the total angle reads 1, the radii 0. Each row gives an object name, a class
// and a text, and a spin box's text is its number.
TEST(PieEditor, EveryControlWithItsCaptionAndStartState) {
    test::EnsureChartLibrary();
    TPieSeriesEditor pie;
    pie.show(); // spin boxes write their text once shown
    formcheck::ExpectWidgets(pie, {
                                      {"LExplode", "QLabel", "&Explode biggest:"},
                                      {"SEExplode", "QSpinBox", "0"},
                                      {"LAngleSize", "QLabel", "Total angle:"},
                                      {"SEAngleSize", "QSpinBox", "1"},
                                      {"CBDark3D", "QCheckBox", "&Dark 3D"},
                                      {"CBPatterns", "QCheckBox", "Pa&tterns"},
                                      {"CBAutoMarkPosition", "QCheckBox", "&Auto Mark Position"},
                                      {"CBDarkPen", "QCheckBox", "Dark B&order"},
                                      {"BPiePen", "sx::TButtonPen", "&Border..."},
                                      {"BShadow", "QPushButton", "S&hadow..."},
                                      {"GBOther", "QGroupBox", "Group slices:"},
                                      {"LOtherStyle", "QLabel", "&Style:"},
                                      {"CBOther", "QComboBox", ""},
                                      {"LOtherValue", "QLabel", "&Value:"},
                                      {"EOtherValue", "QLineEdit", ""},
                                      {"LOtherLabel", "QLabel", "&Label:"},
                                      {"EOtherLabel", "QLineEdit", ""},
                                      {"BOtherLegend", "QPushButton", "Le&gend..."},
                                  });
    // The style values double as row numbers in this combo, so its items have to stay in the order
    // of the enum. The test of grouped slices below picks rows by the same values.
    ASSERT_EQ(pie.CBOther->count(), 3);
    EXPECT_EQ(pie.CBOther->itemText(poBelowPercent), "Below %");
    EXPECT_EQ(pie.CBOther->itemText(poBelowValue), "Below Value");
    EXPECT_EQ(pie.SEAngleSize->maximum(), 360);

    TCircledSeriesEditor circled;
    circled.show(); // spin boxes write their text once shown
    formcheck::ExpectWidgets(circled, {
                                          {"CBCircled", "QCheckBox", "&Circled"},
                                          {"CB3D", "QCheckBox", "&3 Dimensions"},
                                          {"LRotation", "QLabel", "&Rotation:"},
                                          {"SERotation", "QSpinBox", "0"},
                                          {"LXRadius", "QLabel", "&Horizontal:"},
                                          {"SEXRadius", "QSpinBox", "0"},
                                          {"CBAutoXRadius", "QCheckBox", "&Auto"},
                                          {"LYRadius", "QLabel", "&Vertical:"},
                                          {"SEYRadius", "QSpinBox", "0"},
                                          {"CBAutoYRadius", "QCheckBox", "&Auto"},
                                          {"BCircleColor", "sx::TButtonColor", "C&olor..."},
                                          {"CBTransparent", "QCheckBox", "&Transparent"},
                                          {"BCircleGradient", "QPushButton", "&Gradient..."},
                                      });
    // A spin box clamps setValue to its range, so these limits also decide which angles and radii
    // can reach a series through the form.
    EXPECT_EQ(circled.SERotation->maximum(), 360);
    EXPECT_EQ(circled.SEXRadius->maximum(), 2000);
}

TEST(PieEditor, CircledTabHasNoColourControlsAndEditsTheCircle) {
    PiePage p;
    ASSERT_NE(p.form, nullptr);
    EXPECT_EQ(p.Tabs(), "Format|Circled|General|Marks|Data Source|");
    // Index 1 is "Circled" in the tab list checked above. The tab is made current before its form
    // is fetched and its controls are driven.
    p.page.PageSeries->setCurrentIndex(1);
    auto* c = p.FormIn<TCircledSeriesEditor>(1);
    ASSERT_NE(c, nullptr);
    // isVisibleTo asks whether the control would show if the form did. Plain isVisible is also
    // false when a parent is not on screen, so it could not prove that the form itself hides these
    // three.
    for (QWidget* w : std::initializer_list<QWidget*>{c->BCircleColor, c->CBTransparent, c->BCircleGradient})
        EXPECT_FALSE(w->isVisibleTo(c)) << w->objectName().toStdString();
    EXPECT_TRUE(c->CB3D->isChecked());
    // The box starts ticked because the page's chart is 3D. One click turns 3D off, and it does so
    // on the chart, not on the series.
    c->CB3D->click();
    EXPECT_FALSE(p.chart.View3D());
    c->CBCircled->click();
    EXPECT_TRUE(p.series->Circled());
    c->SERotation->setValue(90);
    EXPECT_EQ(p.series->RotationAngle(), 90);
    // A radius unticks "Auto", 0 ticks it, ticking "Auto" puts 0.
    ASSERT_TRUE(c->CBAutoXRadius->isChecked());
    // A custom radius of 0 stands for an automatic one, so "Auto" and the number are two views of
    // one value. Writing 120 has to store it and clear the box.
    c->SEXRadius->setValue(120);
    EXPECT_EQ(p.series->CustomXRadius(), 120);
    EXPECT_FALSE(c->CBAutoXRadius->isChecked());
    // The box was cleared by the 120, so this click ticks it again. Both the series and the spin
    // box are checked, since a handler that wrote only the series would leave 120 on display.
    c->CBAutoXRadius->click();
    EXPECT_EQ(p.series->CustomXRadius(), 0);
    EXPECT_EQ(c->SEXRadius->value(), 0);
    // Now the number alone drives the box. The 80 has to come first: setting 0 on a spin box
    // already at 0 emits no signal, and the handler would not run.
    c->SEYRadius->setValue(80);
    c->SEYRadius->setValue(0);
    EXPECT_TRUE(c->CBAutoYRadius->isChecked());
    EXPECT_EQ(p.series->CustomYRadius(), 0);
}

// The circle has no colour of its own while it holds clPlotColor, and the box is ticked in that
// state. Ticking it stores clPlotColor and greys the box; picking a colour clears and enables it
// again.
TEST(PieEditor, CircleTransparencyFollowsItsColour) {
    PiePage p;
    // On its own (a circled series of another kind) the colour controls show.
    TCircledSeriesEditor c;
    // The tag tells the form which series it edits and is set before the form is shown. The page
    // that supplies the series is declared first, so it outlives the form.
    typeform::SetTag(&c, p.series);
    // Red gives the circle a colour of its own before the form loads, so that the box starts clear
    // and enabled and there is something to switch off.
    p.series->SetCircleBackColor(clRed);
    c.show();
    EXPECT_FALSE(c.CBTransparent->isChecked());
    EXPECT_TRUE(c.CBTransparent->isEnabled());
    c.CBTransparent->click();
    EXPECT_EQ(p.series->CircleBackColor(), clPlotColor);
    EXPECT_FALSE(c.CBTransparent->isEnabled());
    // The lambda runs on the spot: it copies the hooks in force, replaces the colour dialog alone
    // and returns the copy. The replacement writes blue through the reference and returns true, as
    // if the user had accepted, so no dialog has to be operated.
    ScopedDialogHooks colours([] {
        DialogHooks h = GetDialogHooks();
        h.colorDialog = [](QWidget*, QColor& colour, TCustomColors&) {
            colour = Qt::blue;
            return true;
        };
        return h;
    }());
    c.BCircleColor->click();
    EXPECT_TRUE(p.series->HasCircleBackColor());
    EXPECT_FALSE(c.CBTransparent->isChecked());
    EXPECT_TRUE(c.CBTransparent->isEnabled());
}

// The combo decides whether slices are grouped at all, and the value and label with their captions
// are enabled just for the two grouping styles. The edits then write to the series while the user
// types.
TEST(PieEditor, GroupedSlicesAndTheirValue) {
    PiePage p;
    TPieSeriesEditor& f = *p.form;
    TPieOtherSlice& other = p.series->OtherSlice();
    const struct {
        // poNone stands at both ends. The last row shows that the controls are switched off again
        // after two grouping styles, which the first row cannot show.
        int style;
        bool enabled;
    } rows[] = {{poNone, false}, {poBelowPercent, true}, {poBelowValue, true}, {poNone, false}};
    for (const auto& r : rows) {
        // setCurrentIndex emits currentIndexChanged but not activated, so the form has to listen
        // to the former for this to reach the series.
        f.CBOther->setCurrentIndex(r.style);
        EXPECT_EQ(other.Style(), r.style);
        for (QWidget* w : std::initializer_list<QWidget*>{f.EOtherValue, f.LOtherValue, f.EOtherLabel, f.LOtherLabel})
            EXPECT_EQ(w->isEnabled(), r.enabled) << r.style << " " << w->objectName().toStdString();
    }
    // The last row left poNone, where both edits are disabled, and a disabled widget ignores key
    // presses. A grouping style has to be chosen before anything can be typed.
    f.CBOther->setCurrentIndex(poBelowPercent);
    EXPECT_EQ(f.EOtherLabel->text(), "Other");
    // With all the text selected, the first key replaces it instead of adding to it. No Enter is
    // sent, so the value has to be written on text changes alone: 1 after the first key, 15 after
    // the second.
    f.EOtherValue->selectAll();
    QTest::keyClicks(f.EOtherValue, "15");
    EXPECT_DOUBLE_EQ(other.Value(), 15);
    f.EOtherLabel->selectAll();
    QTest::keyClicks(f.EOtherLabel, "Rest");
    EXPECT_EQ(other.Text(), "Rest");
    // A non-number: the message, and the edit shows the value again.
    std::vector<std::string> shown;
    ScopedMessageHooks boxes(messagecheck::ErrorBoxes(shown));
    // The key lands behind the 15, so the form sees "15x" and names that text in its message.
    // Exactly one message is expected: putting "15" back into the edit must not report a second
    // error.
    QTest::keyClicks(f.EOtherValue, "x");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("15x"), std::string::npos) << shown[0];
    EXPECT_DOUBLE_EQ(other.Value(), 15);
    EXPECT_EQ(f.EOtherValue->text(), "15");
}

// Each row pairs an action on the form with a test of the series, so a new control needs just one
// more row.
TEST(PieEditor, ControlsWriteTheSeriesAndDark3DNeeds3D) {
    struct Case {
        const char* what;
        std::function<void(TPieSeriesEditor&)> act;
        std::function<bool(TPieSeries&)> written;
    };
    // The expected results follow from the start states, as a click toggles. Dark 3D and automatic
    // mark positions start on, so their rows expect false; patterns and the dark pen start off and
    // expect true.
    const Case cases[] = {
        {"explode", [](auto& f) { f.SEExplode->setValue(20); }, [](auto& s) { return s.ExplodeBiggest() == 20; }},
        {"angle", [](auto& f) { f.SEAngleSize->setValue(180); }, [](auto& s) { return s.AngleSize() == 180; }},
        {"dark 3D", [](auto& f) { f.CBDark3D->click(); }, [](auto& s) { return !s.Dark3D(); }},
        {"patterns", [](auto& f) { f.CBPatterns->click(); }, [](auto& s) { return s.UsePatterns(); }},
        {"auto mark", [](auto& f) { f.CBAutoMarkPosition->click(); }, [](auto& s) { return !s.AutoMarkPosition(); }},
        {"dark pen", [](auto& f) { f.CBDarkPen->click(); }, [](auto& s) { return s.DarkPen(); }},
    };
    for (const Case& c : cases) {
        // A new page for each row keeps one control's change from influencing the next. The chart
        // is 3D by default here, which the "dark 3D" row needs: clicking a disabled box does
        // nothing.
        PiePage p;
        c.act(*p.form);
        EXPECT_TRUE(c.written(*p.series)) << c.what;
    }
    // The argument makes the chart flat, and "Dark 3D" is then disabled. The addresses of the pens
    // are compared because the button has to edit the series' own pen, not an equal copy.
    PiePage flat(false);
    EXPECT_EQ(flat.form->BPiePen->LinkedPen(), &flat.series->PiePen());
    EXPECT_FALSE(flat.form->CBDark3D->isEnabled());
}

// The clicks run the dialogs modally, so the callback does its work while a dialog is open, and
// the checks at the end see what is left after both have closed.
TEST(PieEditor, LegendAndShadowRunModally) {
    PiePage p;
    std::vector<std::string> seen;
    ScopedDialogHooks hooks(test::ScriptedDialogs([&](QDialog* d) {
        // The legend form sits inside a dialog and is found as its child. The shadow editor is
        // itself the dialog, so the other branch records its class name.
        if (auto* legend = d->findChild<TFormPlotLegend*>()) {
            seen.push_back("legend");
            // Sized by the page, not shrunk to the empty layout's hint.
            EXPECT_GE(d->width(), legend->width());
            EXPECT_GE(legend->height(), 200);
            // The addresses have to match: the form edits the legend of the grouped slice. An
            // equal legend elsewhere, such as the chart's, would not do.
            EXPECT_EQ(legend->Legend(), &p.series->OtherSlice().Legend());
            legend->CBInverted->click();
        } else {
            seen.push_back(d->metaObject()->className());
        }
    }));
    p.form->BOtherLegend->click();
    p.form->BShadow->click();
    // Comparing the whole list checks the order as well, and that each button opened one dialog
    // and no more.
    EXPECT_EQ(seen, (std::vector<std::string>{"legend", "sx::TPlotShadowEditor"}));
    EXPECT_TRUE(p.series->OtherSlice().Legend().Inverted());
}

} // namespace pieeditor_test
