// The shared editor routines: Cancel in the pen, gradient and brush dialogs
// gives back the object, the value formats, confirmations and cursor names.
#include "chart/base/chartmessages.h"
#include "chart/base/drawsettings.h"
#include "chartedit/chartedittest.h"
#include "chartedit/dialogs/brushdialog.h"
#include "chartedit/dialogs/editorutils.h"
#include "chartedit/dialogs/gradienteditor.h"
#include "chartedit/dialogs/pendialog.h"
#include "chartedit/dialogs/dialogscript.h"
#include "platform/messages.h"

#include <QComboBox>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace sx::editorutils_test {

// What a stored object looks like, to compare before and after.
std::string PenState(const TChartPen& p) {
    return std::to_string(p.Color()) + "," + std::to_string(p.Style()) + "," + std::to_string(p.Width()) + "," +
           std::to_string(p.Visible()) + "," + std::to_string(p.SmallDots()) + "," + std::to_string(p.EndStyle());
}
std::string GradientState(const TCustomPlotGradient& g) {
    return std::to_string(g.Visible()) + "," + std::to_string(g.Direction()) + "," + std::to_string(g.StartColor()) +
           "," + std::to_string(g.MidColor()) + "," + std::to_string(g.EndColor()) + "," +
           std::to_string(g.Balance()) + "," + std::to_string(g.RadialX());
}
std::string BrushState(const TChartBrush& b) {
    return std::to_string(b.Color()) + "," + std::to_string(b.Style()) + "," +
           std::to_string(b.ImageIfAny() && b.ImageIfAny()->HasGraphic());
}

struct CancelCase {
    const char* name;
    // Runs the dialog (changes, then Cancel); gives the state before, after
    // and the change handler's count after the run.
    std::function<void(std::string& before, std::string& after, int& changes)> run;
};

TEST(EditorDialogs, CancelAfterSeveralChangesGivesTheObjectBack) {
    const std::vector<CancelCase> cases = {
        {"pen",
         [](std::string& before, std::string& after, int& changes) {
             TChartPen pen([&](void*) { ++changes; });
             pen.SetWidth(2);
             before = PenState(pen);
             ScopedDialogHooks hooks(test::ScriptedDialogs([](QDialog* d) {
                 auto* pd = static_cast<TPenDialog*>(d);
                 pd->CBVisible->setChecked(false);
                 pd->SEWidth->setValue(7);
                 pd->CBStyle->setCurrentIndex(5);
                 emit pd->CBStyle->activated(5);
                 pd->BCancel->click();
             }));
             changes = 0;
             EXPECT_FALSE(ShowPenEditor(nullptr, pen));
             after = PenState(pen);
         }},
        {"gradient",
         [](std::string& before, std::string& after, int& changes) {
             TPlotGradient gradient([&](void*) { ++changes; });
             gradient.SetVisible(true);
             before = GradientState(gradient);
             ScopedDialogHooks hooks(test::ScriptedDialogs([](QDialog* d) {
                 auto* gd = static_cast<TPlotGradientEditor*>(d);
                 gd->CBDirection->setCurrentIndex(gdRadial);
                 emit gd->CBDirection->activated(gdRadial);
                 gd->BSwap->click();
                 gd->CBNoMid->setChecked(false);
                 gd->SBBalance->setValue(80);
                 gd->TBRadialX->setValue(120);
                 gd->BCancel->click();
             }));
             changes = 0;
             EXPECT_FALSE(ShowGradientEditor(nullptr, gradient));
             after = GradientState(gradient);
         }},
        {"brush",
         [](std::string& before, std::string& after, int& changes) {
             TChartBrush brush([&](void*) { ++changes; });
             brush.SetStyle(bsCross);
             before = BrushState(brush);
             ScopedDialogHooks hooks(test::ScriptedDialogs([](QDialog* d) {
                 auto* bd = static_cast<TBrushDialog*>(d);
                 bd->LStyle->setCurrentRow(bsVertical);
                 bd->LStyle->setCurrentRow(10); // "Fill 40%"
                 bd->BCancel->click();
             }));
             changes = 0;
             EXPECT_FALSE(ShowBrushEditor(nullptr, brush));
             after = BrushState(brush);
         }},
    };
    for (const CancelCase& c : cases) {
        std::string before, after;
        int changes = 0;
        c.run(before, after, changes);
        EXPECT_EQ(after, before) << c.name;
        // The last call is the restore's, so the chart repaints as it was.
        EXPECT_GT(changes, 0) << c.name;
    }
}

TEST(EditorRoutines, ValueFormatsInTheirOrder) {
    std::vector<std::string> list{"first"};
    AddValueFormats(list);
    EXPECT_EQ(list, (std::vector<std::string>{"first", "#,##0.###", "0", "0.0", "0.#", "#.#", "#,##0.00;(#,##0.00)",
                                              "00e-0", "#.0 \"x10\" E+0", "#.# x10E-#"}));
}

TEST(EditorRoutines, ConfirmDeleteAsksWithTheNameAndAnswersYesOnly) {
    for (int answer : {int(mrYes), int(mrNo)}) {
        std::string asked;
        TMsgDlgButtons buttons = 0;
        MessageHooks hooks;
        hooks.messageDlg = [&](const std::string& text, TMsgDlgType, TMsgDlgButtons b) {
            asked = text;
            buttons = b;
            return answer;
        };
        ScopedMessageHooks scoped(hooks);
        EXPECT_EQ(ConfirmDelete("Series1"), answer == mrYes);
        EXPECT_EQ(asked, "Delete Series1 ?");
        EXPECT_EQ(buttons, TMsgDlgButtons(mbYes | mbNo));
    }
}

TEST(EditorRoutines, CursorNamesBothWays) {
    struct Case {
        const char* ident;
        bool known;
        TCursor cursor;
    };
    for (const Case& c : std::vector<Case>{{"crPlotHand", true, 2020},
                                           {"crDefault", true, 0},
                                           {"crHandPoint", true, -21},
                                           {"crsizeall", true, -22},
                                           {"crNothing", false, 77}}) {
        TCursor cursor = 77;
        EXPECT_EQ(CursorFromIdent(c.ident, cursor), c.known) << c.ident;
        EXPECT_EQ(cursor, c.cursor) << c.ident;
    }
    EXPECT_EQ(CursorFromName(5, "PlotHand"), 2020);
    EXPECT_EQ(CursorFromName(5, "Nothing"), 5);
    std::string ident;
    EXPECT_TRUE(CursorToIdentEx(2020, ident));
    EXPECT_EQ(ident, "crPlotHand");
    EXPECT_FALSE(CursorToIdentEx(1234, ident));
    EXPECT_EQ(StripCursorPrefix("crArrow"), "Arrow");
    EXPECT_EQ(StripCursorPrefix("Arrow"), "Arrow");
}

TEST(EditorRoutines, CursorComboIsSortedWithoutPrefixAndSelectsTheCursor) {
    QComboBox combo;
    combo.addItem("old");
    FillCursorCombo(&combo, crPlotHand);
    EXPECT_EQ(combo.count(), 23);
    EXPECT_EQ(combo.currentText(), "PlotHand");
    EXPECT_EQ(combo.findText("old"), -1);
    for (int i = 1; i < combo.count(); ++i) EXPECT_LT(combo.itemText(i - 1), combo.itemText(i));
    FillCursorCombo(&combo, 1234);
    EXPECT_EQ(combo.currentIndex(), -1);
}

TEST(EditorRoutines, ArrowPicturesAreThere) {
    QImage up, down;
    ASSERT_TRUE(LoadArrowBitmaps(up, down));
    EXPECT_EQ(up.size(), QSize(9, 9));
    EXPECT_NE(up, down);
}

} // namespace sx::editorutils_test
