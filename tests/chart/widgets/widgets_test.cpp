// The colour button, its colour dialog with the shared custom colours, and
// the flat combo box.
#include "chart/canvas/plotcanvas3d.h"
#include "chart/canvas/tracedevice.h"
#include "chart/chartenv.h"
#include "chart/widgets/comboflat.h"
#include "chart/widgets/plotbutton.h"
#include "core/pxhelpers.h"
#include "qtglue/canvas.h"
#include "qtglue/dialoghooks.h"

#include <QApplication>
#include <QColorDialog>
#include <QEnterEvent>
#include <QFocusEvent>
#include <gtest/gtest.h>

namespace sx::widgets_test {
namespace {

// Just the colour dialog is replaced; the other hooks keep their defaults. The parameter takes its
// type from the member, so it follows any change there.
DialogHooks ColorHook(decltype(DialogHooks::colorDialog) dialog) {
    DialogHooks hooks;
    hooks.colorDialog = std::move(dialog);
    return hooks;
}

// Draws the symbol alone onto a private canvas, so no window or paint event is needed. The trace
// is declared before the canvas that points to it and so outlives it. The log is returned as a
// copy because the trace ends with the function.
std::vector<std::string> Symbol(TButtonColor& button) {
    TTraceDevice trace;
    TPlotCanvas3D canvas;
    canvas.AttachDevice(&trace);
    button.DrawSymbol(canvas);
    return trace.Log();
}

// The swatch is 13 wide and ends 6 pixels before the button's right edge at each size: 75 - 69,
// 100 - 94 and 40 - 34. Its height follows the button's, 12, 14 and 10 for heights of 25, 30 and
// 21. It must be the last thing drawn.
TEST(ColourButton, DrawsItsSwatchInTheLinkedColour) {
    test::EnsureChartLibrary();
    struct Case {
        int w, h;
        const char* swatch;
    };
    for (const Case& c : {Case{75, 25, "Rectangle(56,7,69,19)"}, Case{100, 30, "Rectangle(81,9,94,23)"},
                          Case{40, 21, "Rectangle(21,6,34,16)"}}) {
        TButtonColor button;
        button.resize(c.w, c.h);
        TBrush brush;
        brush.SetColor(TColor(0x0000FF));
        button.LinkProperty(&brush, "Color");
        const auto log = Symbol(button);
        ASSERT_FALSE(log.empty()) << c.w;
        EXPECT_EQ(log.back(), c.swatch) << c.w << " x " << c.h;
        EXPECT_NE(std::find(log.begin(), log.end(), "SelectBrush(solid,$0000FF)"), log.end()) << c.w;
    }

    // A system colour shows as its RGB; a disabled button has no outline;
    // the query wins over the property; nothing to show draws nothing.
    TButtonColor button;
    TBrush brush;
    brush.SetColor(clBtnFace);
    button.LinkProperty(&brush, "Color");
    EXPECT_EQ(button.SymbolColor(), ColorToRGB(clBtnFace));
    // A system colour is a symbolic value, so the symbol must hold the looked-up RGB and not the
    // constant itself.
    EXPECT_NE(button.SymbolColor(), clBtnFace);
    button.setEnabled(false);
    const auto disabled = Symbol(button);
    EXPECT_TRUE(std::any_of(disabled.begin(), disabled.end(),
                            [](const std::string& s) { return s.rfind("SelectPen(null", 0) == 0; }));
    button.OnGetColor = [] { return TColor(0x123456); };
    EXPECT_EQ(button.SymbolColor(), TColor(0x123456));
    // The brush is still linked here, so an empty trace shows that a query answering clNone isn't
    // replaced by the property's colour.
    button.OnGetColor = [] { return clNone; };
    EXPECT_TRUE(Symbol(button).empty());
    TButtonColor unlinked;
    EXPECT_EQ(unlinked.SymbolColor(), clNone);
    EXPECT_EQ(unlinked.size(), QSize(75, 25));
}

// On screen the swatch shows whether the colour comes from a linked
// property or from the query alone; with neither the face stays plain.
TEST(ColourButton, PaintsItsSwatchForALinkOrAQuery) {
    test::EnsureChartLibrary();
    TBrush brush;
    brush.SetColor(TColor(0x0000FF));
    const struct {
        const char* what;
        bool link, query;
        QRgb swatch; // 0: the face's own colour
    } rows[] = {
        {"linked", true, false, qRgb(255, 0, 0)},
        {"a query only", false, true, qRgb(0, 0, 255)},
        {"both: the query wins", true, true, qRgb(0, 0, 255)},
        {"neither", false, false, 0},
    };
    // TColor keeps red in the lowest byte and QRgb in the highest, so 0x0000FF in the brush is
    // seen as red and 0xFF0000 from the query as blue.
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        TButtonColor button;
        button.resize(75, 25);
        if (r.link) button.LinkProperty(&brush, "Color");
        if (r.query) button.OnGetColor = [] { return TColor(0xFF0000); };
        // grab() paints the button into an image without showing it on screen.
        const QImage face = button.grab().toImage();
        // The middle of the swatch (56, 7)-(69, 19).
        const QRgb middle = face.pixel(62, 13) & 0xFFFFFF;
        if (r.swatch) {
            EXPECT_EQ(middle, r.swatch & 0xFFFFFF);
        } else {
            // The face colour depends on the style, so the swatch's place is compared with a plain
            // spot of the same row, left of the swatch, instead of with a fixed value.
            EXPECT_EQ(middle, face.pixel(40, 13) & 0xFFFFFF);
        }
    }
}

// The property changes and OnClick fires just when the dialog is accepted with a different colour.
// Accepting the same green does neither, and neither does a cancelled dialog, even though the hook
// has already written red into its colour.
TEST(ColourButton, AClickEditsTheLinkedColour) {
    test::EnsureChartLibrary();
    struct Case {
        const char* what;
        bool accept;
        QColor chosen;
        TColor property;
        int clicks;
    };
    const Case cases[] = {
        {"cancelled", false, QColor(255, 0, 0), TColor(0x00FF00), 0},
        {"the same colour kept", true, QColor(0, 255, 0), TColor(0x00FF00), 0},
        {"a new colour", true, QColor(255, 0, 0), TColor(0x0000FF), 1},
    };
    for (const Case& c : cases) {
        int dialogs = 0;
        ScopedDialogHooks hooks(ColorHook([&](QWidget*, QColor& colour, TCustomColors&) {
            ++dialogs;
            EXPECT_EQ(colour, QColor(0, 255, 0)) << c.what << ": the dialog starts at the property";
            colour = c.chosen;
            return c.accept;
        }));
        TBrush brush;
        brush.SetColor(TColor(0x00FF00));
        TButtonColor button;
        button.LinkProperty(&brush, "Color");
        int clicks = 0;
        button.OnClick = [&] { ++clicks; };
        button.click();
        EXPECT_EQ(dialogs, 1) << c.what;
        EXPECT_EQ(brush.Color(), c.property) << c.what;
        EXPECT_EQ(clicks, c.clicks) << c.what;
    }

    int dialogs = 0, clicks = 0;
    // The hook would accept, so a dialog opened by mistake would show in the count. With no
    // property linked, the click must go straight to OnClick.
    ScopedDialogHooks hooks(ColorHook([&](QWidget*, QColor&, TCustomColors&) { return ++dialogs, true; }));
    TButtonColor unlinked;
    unlinked.OnClick = [&] { ++clicks; };
    unlinked.click();
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(clicks, 1) << "an unlinked button only clicks";
}

// Three dialogs run in turn. The first is accepted and stores slot 3, the second is cancelled
// after changing it, and the third shows what the second left behind.
TEST(ColourDialog, CustomColoursCarryOverToTheNextDialog) {
    test::EnsureChartLibrary();
    std::vector<TCustomColors> seen;
    bool accept = true;
    QColor define;
    ScopedDialogHooks hooks(ColorHook([&](QWidget*, QColor&, TCustomColors& custom) {
        // The list is saved before the hook changes it, so each entry of seen is what that dialog
        // was opened with.
        seen.push_back(custom);
        custom[3] = define;
        return accept;
    }));
    define = QColor(10, 20, 30);
    EXPECT_EQ(RunColorDialog(nullptr, TColor(0x0000FF)), TColor(0x0000FF)) << "the colour kept";
    define = QColor(40, 50, 60);
    accept = false;
    RunColorDialog(nullptr, TColor(0x0000FF));
    RunColorDialog(nullptr, TColor(0x0000FF));
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[1][3], QColor(10, 20, 30)) << "defined in the first dialog";
    EXPECT_EQ(seen[2][3], QColor(10, 20, 30)) << "a cancelled dialog keeps the list";
    // The list is shared through Qt's own custom colours, so it reaches beyond these calls to
    // other users of QColorDialog.
    EXPECT_EQ(QColorDialog::customColor(3), QColor(10, 20, 30));

    TColor colour = TColor(0xFF0000);
    accept = true;
    // This dialog is accepted but leaves the colour alone. The result reports a change of colour,
    // not the OK button.
    EXPECT_FALSE(EditColorDialog(nullptr, colour)) << "the colour kept";
    // This hook lies over the earlier one until the test ends, and it turns whatever colour it is
    // given into red.
    ScopedDialogHooks red(ColorHook([](QWidget*, QColor& c, TCustomColors&) { return c = Qt::red, true; }));
    EXPECT_TRUE(EditColorDialog(nullptr, colour));
    EXPECT_EQ(colour, TColor(0x0000FF)) << "red is $0000FF";
    colour = clBlack;
    EXPECT_TRUE(EditColorDialog(nullptr, colour));
    EXPECT_EQ(colour, TColor(0x0000FF));
}

TEST(FlatCombo, LooksFlatUntilTheMouseIsOverIt) {
    test::EnsureChartLibrary();
    TComboFlat combo;
    combo.addItems({"one", "two"});
    combo.resize(120, 21);
    EXPECT_EQ(combo.height(), 21);
    EXPECT_FALSE(combo.isEditable());
    const QColor face = QColorOf(clBtnFace), window = QColorOf(clWindow);
    const QImage flat = combo.grab().toImage();
    EXPECT_EQ(flat.pixelColor(0, 0), face);
    EXPECT_EQ(flat.pixelColor(1, 10), face) << "two frames in the face colour";
    const QRect area = combo.ButtonArea();
    // QRect::right() is the last column inside, so 118 leaves column 119 of the 120 wide box to
    // the outer frame.
    EXPECT_EQ(area.right(), 118) << "the inner rectangle's edge";
    EXPECT_EQ(flat.pixelColor(area.left(), 10), window) << "the button outlined";

    // The events are sent straight to the widget, so the test needs neither a real mouse nor a
    // visible window.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(&combo, &enter);
    EXPECT_TRUE(combo.Inside());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&combo, &leave);
    EXPECT_FALSE(combo.Inside());
    // The mouse must be inside again first, or the focus event would have nothing to clear.
    QApplication::sendEvent(&combo, &enter);
    QFocusEvent focus(QEvent::FocusIn);
    QApplication::sendEvent(&combo, &focus);
    EXPECT_FALSE(combo.Inside()) << "the focus clears it";
}

} // namespace
} // namespace sx::widgets_test
