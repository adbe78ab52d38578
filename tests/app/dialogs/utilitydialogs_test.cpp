// The utility dialogs on their own: widgets and start states, the rules
// between their controls, and what each showing resets.
#include "app/dialogs/aboutbox.h"
#include "platform/buildversion.h"
#include "app/dialogs/colorsel.h"
#include "app/dialogs/convbw.h"
#include "app/dialogs/customize.h"
#include "app/dialogs/mergedialog.h"
#include "app/dialogs/resizedialog.h"
#include "app/dialogs/rotatedialog.h"
#include "app/dialogs/zprop.h"
#include "app/mainform.h"
#include "formcheck.h"
#include "app/frametest.h"
#include "app/imagetest.h"
#include "view/imagingview.h"

#include <QAction>
#include <QCoreApplication>
#include <QListWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

// Helpers keep to this file when test files are compiled together.
namespace utilitydialogs_test {

using namespace sx;
using namespace sx::imagetest;
using namespace formcheck;

// Works each dialog without a user: a test builds it, checks its fixed texts with ExpectWidgets,
// changes one control and reads the others. Several tests then show it again, because the start
// values are set at each showing and leftovers from the last run must not survive. The final test
// goes through the main frame instead, with the ExecDialog callback taking the place of the modal
// run, and then looks at the frame's real toolbars to see what the dialog did.
TEST(UtilityDialogs, ColorSelectKeepsBothSidesConsistent) {
    TfColorSel d;
    EXPECT_EQ(d.windowTitle(), "Color select");
    ExpectWidgets(d, {{"GroupBox1", "QGroupBox", " RGB "}, {"GroupBox2", "QGroupBox", " HSV "},
                      {"Label1", "QLabel", "R"}, {"Label4", "QLabel", "H"}, {"BitBtn1", "QPushButton", "OK"},
                      {"BitBtn2", "QPushButton", "Cancel"}});
    // Hue ends at 359 because 360 would be 0 again. Saturation and value run from 0 to 99, so
    // "full" is 99 here, not 100.
    const std::pair<QSpinBox*, int> ranges[] = {{d.Edit1, 255}, {d.Edit2, 255}, {d.Edit3, 255},
                                                {d.Edit4, 359}, {d.Edit5, 99},  {d.Edit6, 99}};
    for (auto [e, max] : ranges) {
        EXPECT_EQ(e->minimum(), 0);
        EXPECT_EQ(e->maximum(), max);
    }
    // The edits are set one at a time and the colour is converted after each, so only the third
    // call gives pure red: hue 0, with 99 for saturation and value.
    d.Edit1->setValue(255);
    d.Edit2->setValue(0);
    d.Edit3->setValue(0);
    EXPECT_EQ(d.Edit4->value(), 0);
    EXPECT_EQ(d.Edit5->value(), 99);
    EXPECT_EQ(d.Edit6->value(), 99);
    EXPECT_EQ(d.Panel2->palette().color(QPalette::Window), QColor(255, 0, 0));
    // The flag has to be down again after a refresh, or the next edit would be ignored, as the
    // Edit6 step further on shows.
    EXPECT_FALSE(d.Updating);
    // Hue 120 at full saturation and value is green.
    d.Edit4->setValue(120);
    EXPECT_EQ(d.Edit1->value(), 0);
    EXPECT_EQ(d.Edit2->value(), 255);
    EXPECT_EQ(d.HSVBox1->Hue(), 120);
    // While the edits are refreshed from the picker, an edit moves nothing.
    d.Updating = true;
    // The edit now reads 10 while the picker still holds the 99 it had for green.
    d.Edit6->setValue(10);
    EXPECT_EQ(d.HSVBox1->Val(), 99);
    d.Updating = false;
    // A showing takes the picker's colour.
    d.HSVBox1->SetColor(0x00FFFF); // yellow: red and green
    d.show();
    EXPECT_EQ(d.Edit1->value(), 255);
    EXPECT_EQ(d.Edit2->value(), 255);
    EXPECT_EQ(d.Edit3->value(), 0);
}

TEST(UtilityDialogs, ConvertToBlackWhiteEnabling) {
    TfConvBW d;
    EXPECT_EQ(d.windowTitle(), "Convert to Black/White");
    ExpectWidgets(d, {{"RadioGroup1", "sx::TRadioGroup", " Dithering "},
                      {"GroupBox1", "QGroupBox", " Threshold parameters "},
                      {"Label1", "QLabel", "Threshold value"},
                      {"Edit1", "QLineEdit", ""},
                      {"SpeedButton1", "QToolButton", "Auto"}});
    EXPECT_EQ(d.RadioGroup1->Items(), (QStringList{"Threshold", "Ordered"}));
    EXPECT_EQ(d.RadioGroup1->ItemIndex(), 0);
    EXPECT_FALSE(d.SpeedButton1->isChecked());
    // Ordered dithering takes no threshold, so the whole parameter group follows the chosen item.
    d.RadioGroup1->SetItemIndex(1);
    EXPECT_FALSE(d.GroupBox1->isEnabled());
    d.RadioGroup1->SetItemIndex(0);
    EXPECT_TRUE(d.GroupBox1->isEnabled());
    // click() takes the same path as the mouse, which setChecked() would not: it emits clicked as
    // well as toggling the button.
    d.SpeedButton1->click();
    EXPECT_FALSE(d.Edit1->isEnabled());
    EXPECT_FALSE(d.Label1->isEnabled());
    d.SpeedButton1->click(); // pressing again releases it
    EXPECT_TRUE(d.Edit1->isEnabled());
    EXPECT_TRUE(d.Label1->isEnabled());
}

TEST(UtilityDialogs, ResizeCouplesTheSidesByTheAspectRatio) {
    TfResize d;
    EXPECT_EQ(d.windowTitle(), "Resize/resample");
    ExpectWidgets(d, {{"Label1", "QLabel", "Width (pixels)"}, {"Label2", "QLabel", "Height (pixels)"},
                      {"CheckBox1", "QCheckBox", "Aspect ratio"}, {"Label3", "QLabel", "Filter"}});
    QStringList filters;
    for (int i = 0; i < d.ComboBox1->count(); ++i) filters << d.ComboBox1->itemText(i);
    EXPECT_EQ(filters, (QStringList{"None", "Triangle", "Hermite", "Bell", "BSpline", "Lanczos3", "Mitchell"}));
    EXPECT_TRUE(d.CheckBox1->isChecked());
    struct Case {
        int w, h;
        bool aspect, width;  // which edit is typed into
        const char* typed;
        const char* other;   // the other edit afterwards
    };
    // The other side is the typed number times the ratio: 320 * 480 / 640 = 240, and 100 * 640 /
    // 480 = 133.3 gives 133. With 2 x 1, typing 1, 3 and 5 gives 0.5, 1.5 and 2.5, which round to
    // 0, 2 and 2. Text that is no number counts as 0.
    const Case cases[] = {
        {640, 480, true, true, "320", "240"}, {640, 480, true, false, "100", "133"},
        {2, 1, true, true, "1", "0"},         {2, 1, true, true, "3", "2"}, // halves to even
        {2, 1, true, true, "5", "2"},         {640, 480, true, true, "abc", "0"},
        {640, 480, false, true, "320", "480"}, {640, 480, false, false, "100", "640"},
        {0, 0, true, true, "50", "0"},        {7, 0, true, true, "50", "0"}, // no ratio to keep
    };
    for (const Case& k : cases) {
        d.OrigWidth = k.w;
        d.OrigHeight = k.h;
        // A leftover filter, so that finding index 0 after show() proves a reset and not just an
        // untouched box.
        d.ComboBox1->setCurrentIndex(4);
        d.CheckBox1->setChecked(true);
        d.show(); // each showing starts from the image's size and "None"
        EXPECT_EQ(d.Edit1->text(), QString::number(k.w));
        EXPECT_EQ(d.Edit2->text(), QString::number(k.h));
        EXPECT_EQ(d.ComboBox1->currentIndex(), 0);
        // Set after the showing has filled both edits and before the typing, so the typed text is
        // what meets the case's setting.
        d.CheckBox1->setChecked(k.aspect);
        (k.width ? d.Edit1 : d.Edit2)->setText(k.typed);
        EXPECT_EQ((k.width ? d.Edit2 : d.Edit1)->text(), k.other) << k.w << "x" << k.h << " " << k.typed;
        // show() does nothing on a visible widget, so without this the next case would keep the
        // old sizes.
        d.hide();
    }
}

TEST(UtilityDialogs, RotatePreviewTurnsTheBase) {
    TfRotate d;
    EXPECT_EQ(d.windowTitle(), "Rotate preview");
    ExpectWidgets(d, {{"Label1", "QLabel", "Angle:"}, {"CheckBox1", "QCheckBox", "Antialiasing"}});
    EXPECT_EQ(d.Edit1->minimum(), -359);
    EXPECT_EQ(d.Edit1->maximum(), 359);
    TPxBitmap image;
    FillRandom(image, 40, 30, 5);
    d.Prepare(image);
    // A reference into the view, so later comparisons read what the dialog drew last. The unturned
    // pixels therefore need a copy of their own, taken in base before the first turn.
    TPxBitmap& preview = *d.ImagingView1->GetPxBitmap();
    EXPECT_EQ(preview.GetWidth(), d.ImagingView1->GetUsableClientWidth());
    d.show();
    TPxBitmap base;
    base.Assign(preview);
    // Two steps, to tell turning the base from turning the last preview: the result must equal one
    // turn by 20 degrees, not 10 and 20 added up to 30.
    d.Edit1->setValue(10);
    d.Edit1->setValue(20);
    TImagingProc p;
    p.GetPxBitmap()->Assign(base);
    // The corners uncovered by the turn are filled with the background, so the reference must use
    // the dialog's own colour to match in each pixel.
    p.Rotate(false, 0, 20, d.ImagingProc1.GetBackground());
    EXPECT_EQ(Difference(Pixels(preview), Pixels(*p.GetPxBitmap())), "");
    d.CheckBox1->click();
    // The reference was turned in place, so it starts from the base again before the antialiased
    // turn.
    p.GetPxBitmap()->Assign(base);
    p.Rotate(true, 0, 20, d.ImagingProc1.GetBackground());
    EXPECT_EQ(Difference(Pixels(preview), Pixels(*p.GetPxBitmap())), "");
    d.hide();

    // The next showing starts at 0 without antialiasing, from the new image only.
    TPxBitmap other;
    FillRandom(other, 20, 20, 9);
    d.Prepare(other);
    // Taken before show(), while the controls still hold 20 degrees and antialiasing from the last
    // run. Resetting them must not turn the newly prepared picture.
    const auto prepared = Pixels(preview);
    d.show();
    EXPECT_EQ(d.Edit1->value(), 0);
    EXPECT_FALSE(d.CheckBox1->isChecked());
    EXPECT_EQ(Difference(Pixels(preview), prepared), "");
    d.Edit1->setValue(90);
    // Going back to 0 must give the exact pixels, which works only from a kept base; turning the
    // 90 degree preview back could lose some.
    d.Edit1->setValue(0);
    EXPECT_EQ(Difference(Pixels(preview), prepared), "");
}

TEST(UtilityDialogs, MergeZoomPropertiesAndAbout) {
    TfMergeDialog m;
    EXPECT_EQ(m.windowTitle(), "Merge...");
    ExpectWidgets(m, {{"GroupBox1", "QGroupBox", " Source image "}, {"GroupBox2", "QGroupBox", " Merge 50% "},
                      {"BitBtn1", "QPushButton", "Merge"}, {"BitBtn2", "QPushButton", "Cancel"}});
    EXPECT_EQ(m.TrackBar1->orientation(), Qt::Vertical);
    EXPECT_EQ(m.TrackBar1->tickInterval(), 5);
    EXPECT_EQ(m.TrackBar1->tickPosition(), QSlider::TicksBothSides);
    // The percentage runs against the slider: 20 gives 100 - 20 = 80, in the caption and in
    // Percent() alike.
    m.TrackBar1->setValue(20);
    EXPECT_EQ(m.GroupBox2->title(), " Merge 80%");
    EXPECT_EQ(m.Percent(), 80);
    QStringList names{"a.bmp"};
    // The list is captured by reference, so each call returns the names of that moment. The second
    // showing must ask again and replace its rows: 1 row would be stale, 3 would mean it appended.
    m.WindowNames = [&] { return names; };
    m.show();
    names << "b.bmp";
    m.hide();
    m.show();
    EXPECT_EQ(m.ListBox1->count(), 2);

    TfZProp z;
    EXPECT_EQ(z.windowTitle(), "Zoom properties");
    ExpectWidgets(z, {{"Label1", "QLabel", "Zoom filter"}, {"CheckBox1", "QCheckBox", "Delayed filtering"}});
    EXPECT_EQ(z.ComboBox1->count(), 7);

    TAboutBox a;
    EXPECT_EQ(a.windowTitle(), "About");
    // The build's version (the tools' tests compare it with git's).
    const std::string shown = std::string("Version ") + sx::BuildVersion();
    ExpectWidgets(a, {{"ProductName", "QLabel", "Seltrix 3.7"}, {"Version", "QLabel", shown.c_str()},
                      {"OKButton", "QPushButton", "OK"}});
    EXPECT_TRUE(a.OKButton->isDefault());
    EXPECT_TRUE(a.windowFlags() & Qt::FramelessWindowHint);
    a.show();
    QTest::keyClick(&a, Qt::Key_Escape); // also OK
    // A plain QDialog answers Esc with Rejected, so Accepted shows that the box handles the key
    // itself.
    EXPECT_EQ(a.result(), QDialog::Accepted);
}

namespace {
class CustomizeTest : public FrameTest {};
} // namespace

TEST_F(CustomizeTest, AddsAndRemovesButtonsAndHidesBars) {
    int ran = 0;
    // A counter replaces the command's handler, so a click on the new button can be counted
    // without running the filter.
    form->SetHandler("NoiseRemoveGaussianNoiseRGBVector_RealData", [&] { ++ran; });
    form->OpenImageWindow("New1.jpg", true);
    QToolBar* rank = form->ToolBar("TB_Rank_Order_Filters");
    QToolBar* colours = form->ToolBar("TBar_Colors");
    QAction* hidden = form->Action("NoiseRemoveGaussianNoiseRGBVector_RealData");
    form->ExecDialog = [&](QDialog* d) {
        auto* c = static_cast<TCustomizeDlg*>(d);
        QStringList bars;
        for (int i = 0; i < c->ToolBarList->count(); ++i) bars << c->ToolBarList->item(i)->text();
        EXPECT_EQ(bars, (QStringList{"Standard Toolbar", "Image Toolbar", "Colors Toolbar", "Rank Order Filters",
                                     "Test Toolbar"}));
        EXPECT_EQ(c->ToolBarList->item(4)->checkState(), Qt::Unchecked);
        c->ToolBarList->setCurrentRow(3);
        c->CategoryList->setCurrentText("Noise");
        // The row is matched by the QAction pointer kept under Qt::UserRole as well as by its
        // text, so the button added is surely for this action.
        for (int i = 0; i < c->ActionList->count(); ++i)
            if (c->ActionList->item(i)->text() == "Gaussian Noise (RGB Vector - jumping particle)" &&
                c->ActionList->item(i)->data(Qt::UserRole).value<QAction*>() == hidden)
                c->ActionList->setCurrentRow(i);
        EXPECT_EQ(c->ChosenAction(), hidden);
        // Row 3, the rank filter bar, does not hold the action yet, so there is nothing to remove.
        // After Add the two swap roles, and a second button for the same action cannot be added.
        EXPECT_FALSE(c->RemoveButton->isEnabled());
        c->AddButton->click();
        EXPECT_FALSE(c->AddButton->isEnabled());
        // Row 2 is the colours bar while row 3 stays current: a check mark acts on its own row,
        // not on the selected one.
        c->ToolBarList->item(2)->setCheckState(Qt::Unchecked);
        // Rejected on purpose: the changes are applied as they are made, so closing the dialog
        // this way must not take them back.
        return int(QDialog::Rejected);
    };
    form->Action("CustomizeActionBars1")->trigger();
    // widgetForAction() gives null when the action is not on the bar, hence the assertion before
    // the click. The same null later proves the removal.
    auto* button = qobject_cast<QToolButton*>(rank->widgetForAction(hidden));
    ASSERT_NE(button, nullptr);
    button->click();
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(colours->isHidden());

    form->ExecDialog = [&](QDialog* d) {
        auto* c = static_cast<TCustomizeDlg*>(d);
        // The hidden bar must show up unchecked, so the list is read from the frame's present
        // state at each run.
        EXPECT_EQ(c->ToolBarList->item(2)->checkState(), Qt::Unchecked);
        c->ToolBarList->setCurrentRow(3);
        c->CategoryList->setCurrentText("Noise");
        for (int i = 0; i < c->ActionList->count(); ++i)
            if (c->ActionList->item(i)->data(Qt::UserRole).value<QAction*>() == hidden) c->ActionList->setCurrentRow(i);
        c->RemoveButton->click();
        c->ToolBarList->item(2)->setCheckState(Qt::Checked);
        return int(QDialog::Rejected);
    };
    form->Action("CustomizeActionBars1")->trigger();
    EXPECT_EQ(rank->widgetForAction(hidden), nullptr);
    EXPECT_FALSE(colours->isHidden());
}

} // namespace utilitydialogs_test
