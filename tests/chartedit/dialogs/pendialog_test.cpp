// The pen dialog and the pen button.
#include "chart/base/drawsettings.h"
#include "chart/canvas/plotcanvas3d.h"
#include "chart/canvas/tracedevice.h"
#include "chartedit/chartedittest.h"
#include "chartedit/dialogs/buttonpen.h"
#include "chartedit/dialogs/dialogscript.h"
#include "chartedit/dialogs/pendialog.h"
#include "formcheck.h"

#include <QAbstractItemView>
#include <QPainter>
#include <gtest/gtest.h>

namespace sx::pendialog_test {

// A TChartPen gets the full dialog: the Visible box, the end styles and the Small Dots entry. The
// plain-pen test below covers what is left out for a TPen. PenChanged must still be false, so
// opening the dialog does not count as an edit.
TEST(PenDialog, EveryControlWithItsCaptionAndStartState) {
    TChartPen pen;
    TPenDialog d(nullptr, &pen);
    d.show();
    EXPECT_EQ(d.windowTitle(), "Border Editor");
    formcheck::ExpectWidgets(d, {
                                    {"CBVisible", "QCheckBox", "&Visible"},
                                    {"LStyle", "QLabel", "&Style:"},
                                    {"CBStyle", "sx::TComboFlat", ""},
                                    {"LWidth", "QLabel", "&Width:"},
                                    {"SEWidth", "QSpinBox", "1"},
                                    {"BColor", "sx::TButtonColor", "&Color..."},
                                    {"CBEndStyle", "sx::TComboFlat", ""},
                                    {"BOK", "QPushButton", "OK"},
                                    {"BCancel", "QPushButton", "Cancel"},
                                });
    // The order matters as well as the texts, because the tests below choose a style by its index:
    // 2 is Dot, 4 is Dash Dot Dot and 5 is Small Dots.
    QStringList styles;
    for (int i = 0; i < d.CBStyle->count(); ++i) styles << d.CBStyle->itemText(i);
    EXPECT_EQ(styles, QStringList({"Solid", "Dash", "Dot", "Dash Dot", "Dash Dot Dot", "Small Dots"}));
    EXPECT_EQ(d.CBEndStyle->count(), 3);
    EXPECT_TRUE(d.CBEndStyle->isVisible());
    EXPECT_EQ(d.SEWidth->minimum(), 1);
    EXPECT_EQ(d.SEWidth->maximum(), 100);
    EXPECT_TRUE(d.CBVisible->isChecked());
    EXPECT_FALSE(d.PenChanged);
}

// Small Dots is not a pen style of its own: entry 5 leaves the style at psSolid, sets the pen's
// SmallDots flag and disables the width box. The other two rows set the style, leave the flag off
// and keep the width open.
TEST(PenDialog, StyleEntriesSetStyleOrSmallDotsAndTheWidthFollows) {
    struct Case {
        int entry;
        TPenStyle style;
        bool smallDots;
        bool widthEnabled;
    };
    for (const Case& c : {Case{5, psSolid, true, false}, Case{2, psDot, false, true}, Case{4, psDashDotDot, false, true}}) {
        // A new pen and dialog for each row, so that neither the style nor PenChanged carries over
        // from the row before.
        TChartPen pen;
        TPenDialog d(nullptr, &pen);
        d.show();
        d.CBStyle->setCurrentIndex(c.entry);
        emit d.CBStyle->activated(c.entry);
        EXPECT_EQ(pen.Style(), c.style) << c.entry;
        EXPECT_EQ(pen.SmallDots(), c.smallDots) << c.entry;
        EXPECT_EQ(d.SEWidth->isEnabled(), c.widthEnabled) << c.entry;
        EXPECT_TRUE(d.PenChanged);
    }
    // A pen with small dots opens on the last entry with the width disabled.
    TChartPen dots;
    dots.SetSmallDots(true);
    TPenDialog d(nullptr, &dots);
    d.show();
    EXPECT_EQ(d.CBStyle->currentText(), "Small Dots");
    EXPECT_FALSE(d.SEWidth->isEnabled());
}

// A TPen lacks what TChartPen adds, so the controls for it stay off the dialog, and the list has
// five styles instead of six. The width box still writes directly to the pen.
TEST(PenDialog, PlainPenHasNoVisibleBoxNoEndStyleAndNoSmallDots) {
    TPen pen;
    TPenDialog d(nullptr, &pen);
    d.show();
    EXPECT_FALSE(d.CBVisible->isVisible());
    EXPECT_FALSE(d.CBEndStyle->isVisible());
    EXPECT_EQ(d.CBStyle->count(), 5);
    d.SEWidth->setValue(4);
    EXPECT_EQ(pen.Width(), 4);
}

// Saves a picture of the dialog beside its open list, then counts pixels to show that a list entry
// carries a line drawn in the pen's colour. The low byte of a TColor is red, so 0x0000FF is pure
// red.
TEST(PenDialog, PictureOfTheStyleListWithLineSamples) {
    TChartPen pen;
    pen.SetColor(TColor(0x0000FF));
    TPenDialog d(nullptr, &pen);
    d.show();
    // The list has to be open and its paint events handled before it is grabbed. It lives in a
    // window of its own, so grabbing the dialog alone would not include it.
    d.CBStyle->showPopup();
    QApplication::processEvents();
    QWidget* popup = d.CBStyle->view()->window();
    const QImage dialog = d.grab().toImage();
    const QImage list = popup->grab().toImage();
    QImage both(dialog.width() + list.width() + 8, std::max(dialog.height(), list.height()), QImage::Format_RGB32);
    both.fill(Qt::white);
    {
        // The painter lives in its own block so that it has ended before the image is saved.
        QPainter p(&both);
        p.drawImage(0, 0, dialog);
        p.drawImage(dialog.width() + 8, 0, list);
    }
    d.CBStyle->hidePopup();
    ASSERT_TRUE(both.save(QString::fromStdString(test::OutputPath("pen_dialog.png"))));
    // The first entry's sample: red pixels from 2 to 30 at 8 below the top.
    const QRect first = d.CBStyle->view()->visualRect(d.CBStyle->model()->index(1, 0));
    const QImage view = d.CBStyle->view()->viewport()->grab().toImage();
    // The loop looks at 29 columns, from 2 to 30 right of the entry's left edge. More than 10 red
    // ones show that a line is there, and fewer than 29 show that it is broken.
    int red = 0;
    for (int x = first.left() + 2; x <= first.left() + 30; ++x)
        if (QColor(view.pixel(x, first.top() + 8)).red() > 200 && QColor(view.pixel(x, first.top() + 8)).blue() < 80)
            ++red;
    EXPECT_GT(red, 10);
    EXPECT_LT(red, 29); // "Dash" has gaps
}

// The button draws its sample with the linked pen but limits the width to 6: 3 stays 3, while 15
// is drawn as 6. Afterwards the pen must have its own width again, and its change callback must
// not have been called.
TEST(ButtonPen, DrawsThePenAtMostSixWideAndRestoresIt) {
    struct Case {
        int width;
        const char* pen; // the pen the device receives
    };
    for (const Case& c : {Case{3, "3"}, Case{6, "6"}, Case{15, "6"}}) {
        int changes = 0;
        TChartPen pen([&](void*) { ++changes; });
        pen.SetWidth(c.width);
        // Setting the width may count as a change itself, so the counter starts again here and
        // covers just the linking and the drawing.
        changes = 0;
        TButtonPen button;
        button.resize(75, 25);
        button.LinkPen(&pen);
        TTraceDevice device;
        TPlotCanvas3D canvas;
        canvas.AttachDevice(&device);
        button.DrawSymbol(canvas);
        const auto pens = device.Calls("SelectPen");
        ASSERT_FALSE(pens.empty());
        // The commas on both sides make the width match as a whole argument, so a 6 inside a
        // larger number does not pass.
        EXPECT_NE(pens.back().find(std::string(",") + c.pen + ","), std::string::npos) << pens.back();
        // The sample is a level line at y 12, half of the button's height of 25 in whole pixels,
        // and it ends at x 69, 6 short of the button's width of 75.
        EXPECT_EQ(device.Calls("MoveTo").back(), "MoveTo(58,12)");
        EXPECT_EQ(device.Calls("LineTo").back(), "LineTo(69,12)");
        EXPECT_EQ(pen.Width(), c.width);
        EXPECT_EQ(changes, 0);
    }
}

// The width box writes to the pen while the dialog is open, so Cancel has to put the old width 1
// back. OK keeps the 3 and passes the click on to OnClick, while Cancel holds the click back.
TEST(ButtonPen, ClickOpensThePenDialogAndClicksOnlyOnOK) {
    for (bool ok : {true, false}) {
        TChartPen pen;
        TButtonPen button;
        button.LinkPen(&pen);
        int clicks = 0;
        button.OnClick = [&] { ++clicks; };
        ScopedDialogHooks hooks(test::ScriptedDialogs([ok](QDialog* d) {
            static_cast<TPenDialog*>(d)->SEWidth->setValue(3);
            (ok ? static_cast<TPenDialog*>(d)->BOK : static_cast<TPenDialog*>(d)->BCancel)->click();
        }));
        button.click();
        EXPECT_EQ(clicks, ok ? 1 : 0);
        EXPECT_EQ(pen.Width(), ok ? 3 : 1);
    }
    // Without a linked pen there is nothing to edit, so the click goes straight to OnClick. No
    // dialog script is installed at this point.
    TButtonPen unlinked;
    int clicks = 0;
    unlinked.OnClick = [&] { ++clicks; };
    unlinked.click();
    EXPECT_EQ(clicks, 1);
}

} // namespace sx::pendialog_test
