// The gradient and shadow editors, modal and embedded.
#include "chart/base/drawsettings.h"
#include "chartedit/chartedittest.h"
#include "chartedit/dialogs/dialogscript.h"
#include "chartedit/dialogs/editorutils.h"
#include "chartedit/dialogs/gradienteditor.h"
#include "chartedit/dialogs/shadoweditor.h"
#include "formcheck.h"

#include <gtest/gtest.h>

namespace sx::gradienteditor_test {

// The editor gets its gradient through Tag before show() and is then compared with a default
// gradient's state. A row of the table gives object name, class, caption and hint, and a last
// false marks a control expected to be disabled.
TEST(GradientEditor, EveryControlWithItsCaptionAndStartState) {
    TPlotGradient gradient;
    TPlotGradientEditor d;
    d.Tag = &gradient;
    d.show();
    EXPECT_EQ(d.windowTitle(), "Gradient Editor");
    // An invisible gradient leaves only the Visible box enabled.
    formcheck::ExpectWidgets(d, {
                                    {"CBVisible", "QCheckBox", "&Visible"},
                                    {"LDirection", "QLabel", "&Direction:"},
                                    {"CBDirection", "sx::TComboFlat", "", "", false},
                                    {"BStart", "sx::TButtonColor", "&Start...", "", false},
                                    {"BMid", "sx::TButtonColor", "&Middle...", "", false},
                                    {"BEnd", "sx::TButtonColor", "&End...", "", false},
                                    {"CBNoMid", "QCheckBox", "&No Middle", "", false},
                                    {"BSwap", "QPushButton", "S&wap", "", false},
                                    {"LBalanceCaption", "QLabel", "&Balance:"},
                                    {"SBBalance", "QScrollBar", ""},
                                    {"LBalance", "QLabel", "50 %"},
                                    {"GBRadial", "QGroupBox", "Radial offset:"},
                                    {"LHoriz", "QLabel", "&Horiz:", "", false},
                                    {"TBRadialX", "QSlider", "", "", false},
                                    {"LVert", "QLabel", "&Vert:", "", false},
                                    {"TBRadialY", "QSlider", "", "", false},
                                    {"BOK", "QPushButton", "OK"},
                                    {"BCancel", "QPushButton", "Cancel"},
                                });
    EXPECT_EQ(d.PageControl1->tabText(0), "Colors");
    EXPECT_EQ(d.PageControl1->tabText(1), "Options");
    // The entries stand in the order of TGradientDirection, with Radial at index 7. The direction
    // test below passes the enum value as the list index, so a reordered list breaks the link
    // between what is chosen and what is written.
    EXPECT_EQ(d.CBDirection->count(), 8);
    EXPECT_EQ(d.CBDirection->itemText(7), "Radial");
    EXPECT_EQ(d.TBRadialX->minimum(), -300);
    EXPECT_EQ(d.TBRadialY->maximum(), 300);
    // A default gradient has no middle colour, which the box shows as a tick.
    EXPECT_TRUE(d.CBNoMid->isChecked());
}

// One row for each combination the editor tells apart: plain directions allow a middle colour,
// gdFromCenter allows neither extra, and gdRadial gives up the middle colour but opens the
// offsets. The enabled states are read after the choice has been written to the gradient.
TEST(GradientEditor, DirectionDecidesMiddleColourAndRadialOffsets) {
    struct Case {
        TGradientDirection direction;
        bool middle;
        bool radial;
    };
    for (const Case& c : {Case{gdTopBottom, true, false}, Case{gdRightLeft, true, false},
                          Case{gdFromCenter, false, false}, Case{gdRadial, false, true}}) {
        TPlotGradient gradient;
        gradient.SetVisible(true);
        TPlotGradientEditor d;
        d.Tag = &gradient;
        d.show();
        d.CBDirection->setCurrentIndex(c.direction);
        // Qt sends activated() for a choice made by the user, not for setCurrentIndex(), so the
        // signal is sent by hand. Without it the editor's handler for a user's choice would not
        // run.
        emit d.CBDirection->activated(c.direction);
        EXPECT_EQ(gradient.Direction(), c.direction);
        EXPECT_EQ(d.BMid->isEnabled(), c.middle) << int(c.direction);
        EXPECT_EQ(d.CBNoMid->isEnabled(), c.middle) << int(c.direction);
        EXPECT_EQ(d.TBRadialX->isEnabled(), c.radial) << int(c.direction);
        EXPECT_EQ(d.LVert->isEnabled(), c.radial) << int(c.direction);
        EXPECT_TRUE(d.BStart->isEnabled());
    }
}

// No OK is clicked here: the gradient itself is read after each control is used, so the editor has
// to write straight through to it.
TEST(GradientEditor, ControlsWriteAtOnce) {
    TPlotGradient gradient;
    gradient.SetVisible(true);
    gradient.SetStartColor(clRed);
    gradient.SetEndColor(clBlue);
    TPlotGradientEditor d;
    d.Tag = &gradient;
    d.show();
    // Start is red and end is blue, so one click must leave blue at the start and red at the end.
    d.BSwap->click();
    EXPECT_EQ(gradient.StartColor(), clBlue);
    EXPECT_EQ(gradient.EndColor(), clRed);
    // Unticking has to produce some real middle colour. Which one is left open, and the test asks
    // just that it differs from clNone, the value that stands for no middle colour.
    d.CBNoMid->setChecked(false);
    EXPECT_NE(gradient.MidColor(), clNone);
    d.CBNoMid->setChecked(true);
    EXPECT_EQ(gradient.MidColor(), clNone);
    d.SBBalance->setValue(25);
    EXPECT_EQ(gradient.Balance(), 25);
    EXPECT_EQ(d.LBalance->text(), "25 %");
    // setValue() reaches a slider whether or not it is enabled, so the gradient needs no radial
    // direction here. The value must arrive in the gradient and in the label beside the slider.
    d.TBRadialY->setValue(-40);
    EXPECT_EQ(gradient.RadialY(), -40);
    EXPECT_EQ(d.LRadialY->text(), "-40");
    EXPECT_TRUE(d.Changed());
}

// The modal editor is built inside ShowGradientEditor, out of the test's reach. The script
// therefore reads the controls while the dialog is up, keeps the answers in locals and clicks OK,
// which makes the call return true.
TEST(GradientEditor, ModalFlagsAndEmbeddedMode) {
    TPlotGradient gradient;
    bool endHidden = false, visibleHidden = false, middleOn = false;
    ScopedDialogHooks hooks(test::ScriptedDialogs([&](QDialog* d) {
        auto* gd = static_cast<TPlotGradientEditor*>(d);
        // isHidden() asks for a control's own hidden flag and not whether it is on screen, so it
        // tells a button that was taken away from one whose parent is not shown.
        endHidden = gd->BEnd->isHidden() && gd->BSwap->isHidden();
        visibleHidden = gd->CBVisible->isHidden();
        // With no end colour the middle controls work on an invisible gradient.
        middleOn = gd->BMid->isEnabled();
        gd->BOK->click();
    }));
    EXPECT_TRUE(ShowGradientEditor(nullptr, gradient, true, true));
    EXPECT_TRUE(endHidden);
    EXPECT_TRUE(visibleHidden);
    EXPECT_TRUE(middleOn);

    // Given the gradient in the constructor and shown without ShowGradientEditor, the editor drops
    // OK and Cancel. Edits still reach the gradient at once, as the Visible box shows below.
    TPlotGradientEditor embedded(nullptr, &gradient);
    embedded.show();
    EXPECT_TRUE(embedded.BOK->isHidden());
    EXPECT_TRUE(embedded.BCancel->isHidden());
    embedded.CBVisible->setChecked(true);
    EXPECT_TRUE(gradient.Visible());
}

// The spin boxes write to the shadow once the editor has been shown. Before that a changed value
// is not passed on, so filling the controls cannot alter the shadow being edited.
TEST(ShadowEditor, WritesOnlyAfterItWasShownAndShowsOKOnlyModal) {
    TPlotShadow shadow;
    TPlotShadowEditor d;
    formcheck::ExpectWidgets(d, {
                                    {"LHorizSize", "QLabel", "&Horiz. Size:"},
                                    {"LVertSize", "QLabel", "&Vert. Size:"},
                                    {"LTransparency", "QLabel", "&Transparency:"},
                                    {"BColor", "sx::TButtonColor", "&Color..."},
                                });
    EXPECT_TRUE(d.BOK->isHidden());
    d.RefreshShadow(&shadow);
    // The box takes the 5, but the shadow keeps its 0, since show() has not run yet. The same box
    // writes -7 after show().
    d.SEHorizSize->setValue(5);
    EXPECT_EQ(shadow.HorizSize(), 0);
    d.show();
    d.SEHorizSize->setValue(-7);
    d.SEVertSize->setValue(9);
    d.SETransparency->setValue(30);
    EXPECT_EQ(shadow.HorizSize(), -7);
    EXPECT_EQ(shadow.VertSize(), 9);
    EXPECT_EQ(shadow.Transparency(), 30);
    EXPECT_EQ(d.SEHorizSize->minimum(), -100);
    EXPECT_EQ(d.SETransparency->maximum(), 100);

    // The embedded editor above hides OK. Opened through ShowShadowEditor the button has to be on
    // screen, which isVisible() confirms because it also needs the dialog itself to be shown.
    bool okShown = false;
    ScopedDialogHooks hooks(test::ScriptedDialogs([&](QDialog* dialog) {
        okShown = static_cast<TPlotShadowEditor*>(dialog)->BOK->isVisible();
        static_cast<TPlotShadowEditor*>(dialog)->BOK->click();
    }));
    EXPECT_TRUE(ShowShadowEditor(nullptr, shadow));
    EXPECT_TRUE(okShown);
}

} // namespace sx::gradienteditor_test
