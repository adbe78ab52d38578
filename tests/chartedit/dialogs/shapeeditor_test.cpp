// The framed-shape editor, the font editor inside it and the data-source
// editor base.
#include "chart/base/chartmessages.h"
#include "chart/panel/plotshape.h"
#include "chartedit/chartedittest.h"
#include "chartedit/dialogs/basesourceeditor.h"
#include "chartedit/dialogs/editorutils.h"
#include "chartedit/dialogs/fonteditor.h"
#include "chartedit/dialogs/gradienteditor.h"
#include "chartedit/dialogs/shadoweditor.h"
#include "chartedit/dialogs/shapeeditor.h"
#include "formcheck.h"
#include "platform/messages.h"
#include "qtglue/dialoghooks.h"

#include <QCloseEvent>
#include <QPainter>
#include <QTabWidget>
#include <gtest/gtest.h>

namespace sx::shapeeditor_test {

// The shape goes in through Tag before show(), and the form passes its parts on to the editors on
// its tabs. The checks cover the tab order, the controls of the first two tabs, those links and a
// picture of the four tabs.
TEST(ShapeEditor, TabsControlsAndPicture) {
    TPlotCustomShape shape;
    TFormPlotShape d;
    d.Tag = &shape;
    d.show();
    QStringList tabs;
    for (int i = 0; i < d.PageControl1->count(); ++i) tabs << d.PageControl1->tabText(i);
    EXPECT_EQ(tabs, QStringList({"Format", "Text", "Gradient", "Shadow"}));
    formcheck::ExpectWidgets(d, {
                                    {"BColor", "sx::TButtonColor", "&Color..."},
                                    {"BFrame", "sx::TButtonPen", "&Frame..."},
                                    {"BPattern", "QPushButton", "&Pattern..."},
                                    {"CBRound", "QCheckBox", "&Round Frame"},
                                    {"CBTransparent", "QCheckBox", "&Transparent"},
                                    {"LBevel", "QLabel", "&Bevel:"},
                                    {"CBBevel", "sx::TComboFlat", ""},
                                    {"LBevelSize", "QLabel", "Siz&e:", "", false},
                                    {"SEBevelSize", "QSpinBox", "2", "", false},
                                    {"LTransparency", "QLabel", "&Transparency:"},
                                    {"SETransparency", "QSpinBox", "0"},
                                });
    formcheck::ExpectWidgets(*d.FontEditor, {
                                                {"BFont", "QPushButton", "&Font..."},
                                                {"LInterChar", "QLabel", "&Inter-char spacing:"},
                                                {"BOutline", "sx::TButtonPen", "&Outline..."},
                                                {"BShadow", "QPushButton", "&Shadow..."},
                                                {"BGradient", "QPushButton", "&Gradient..."},
                                                {"CBOutlineGradient", "QCheckBox", "O&utline gradient"},
                                            });
    EXPECT_EQ(d.FontEditor->windowTitle(), "PlotFont Editor");
    // The inner editors are compared by address: they must work on the gradient, shadow, font and
    // pen inside this shape. With copies an edit would not reach the shape.
    EXPECT_EQ(d.GradientEditor->Gradient(), &shape.Gradient());
    EXPECT_TRUE(d.GradientEditor->BOK->isHidden());
    EXPECT_EQ(d.ShadowEditor->Shadow(), &shape.Shadow());
    EXPECT_EQ(d.FontEditor->EditedFont, &shape.Font());
    EXPECT_EQ(d.BFrame->LinkedPen(), &shape.Pen());
    // The picture puts the four tabs side by side, with tab i drawn at x = i times the form's
    // width. The temporary painter in the loop ends with its statement, which leaves the image
    // free for the next one.
    QImage pictures(4 * d.width(), d.height(), QImage::Format_RGB32);
    pictures.fill(Qt::white);
    for (int i = 0; i < 4; ++i) {
        d.PageControl1->setCurrentIndex(i);
        QApplication::processEvents();
        QPainter(&pictures).drawImage(i * d.width(), 0, d.grab().toImage());
    }
    ASSERT_TRUE(pictures.save(QString::fromStdString(test::OutputPath("shape_editor.png"))));
}

// The bevel size has a meaning only with a bevel, so bvNone disables its box and label and the
// other two kinds enable them. The second half checks the values written by controls on two of the
// tabs.
TEST(ShapeEditor, BevelDecidesTheSizeControlsAndControlsWrite) {
    struct Case {
        int bevel;
        bool sizeEnabled;
    };
    for (const Case& c : {Case{bvNone, false}, Case{bvLowered, true}, Case{bvRaised, true}}) {
        TPlotCustomShape shape;
        TFormPlotShape d;
        d.Tag = &shape;
        d.show();
        d.CBBevel->setCurrentIndex(c.bevel);
        // The enum value doubles as the list index. The signal is sent by hand, since Qt does not
        // send activated() for an index set from code.
        emit d.CBBevel->activated(c.bevel);
        EXPECT_EQ(shape.Bevel(), c.bevel);
        EXPECT_EQ(d.SEBevelSize->isEnabled(), c.sizeEnabled) << c.bevel;
        EXPECT_EQ(d.LBevelSize->isEnabled(), c.sizeEnabled) << c.bevel;
    }
    // Here the shape has its bevel before the form opens, so the size box must be enabled from the
    // shape's state, without a choice in the list.
    TPlotCustomShape shape;
    shape.SetBevel(bvRaised);
    TFormPlotShape d;
    d.Tag = &shape;
    d.show();
    EXPECT_TRUE(d.SEBevelSize->isEnabled());
    d.CBRound->setChecked(true);
    d.SEBevelSize->setValue(7);
    d.SETransparency->setValue(40);
    // The font editor sits on the Text tab, which is brought to the front before its controls are
    // used, as a user would reach them.
    d.PageControl1->setCurrentWidget(d.TabText);
    d.FontEditor->SEInterChar->setValue(3);
    d.FontEditor->CBOutlineGradient->setChecked(true);
    EXPECT_EQ(shape.ShapeStyle(), fosRoundRectangle);
    EXPECT_EQ(shape.BevelWidth(), 7);
    EXPECT_EQ(shape.Transparency(), 40);
    EXPECT_EQ(shape.Font().InterCharSize(), 3);
    EXPECT_TRUE(shape.Font().Gradient().Outline());
}

// The host has one tab of its own and gains four, which makes five: Format lands at index 1 and
// Shadow at index 4. The host's current tab must stay at 0, and the returned form still edits the
// shape.
TEST(ShapeEditor, EmbeddedTabsMoveIntoTheHost) {
    TPlotCustomShape shape;
    QTabWidget host;
    host.addTab(new QWidget, "Style");
    host.setCurrentIndex(0);
    TFormPlotShape* form = EmbedShapeEditor(&host, &shape);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(host.count(), 5);
    EXPECT_EQ(host.tabText(1), "Format");
    EXPECT_EQ(host.tabText(4), "Shadow");
    EXPECT_EQ(host.currentIndex(), 0);
    EXPECT_EQ(form->EditedShape, &shape);
}

// The dialogs are replaced by functions that fill in a result and return true for OK. The font
// dialog delivers font and colour together, while the swatch changes the colour alone.
TEST(FontEditor, FontDialogAndSwatchWriteTheFont) {
    TPlotFont font;
    TPlotFontEditor editor;
    editor.RefreshControls(&font);
    editor.show();
    // Starts from the hooks in force, so that the dialogs not replaced here keep their handling.
    DialogHooks hooks = GetDialogHooks();
    hooks.fontDialog = [](QWidget*, QFont& f, QColor& colour) {
        f.setFamily("DejaVu Serif");
        f.setPointSize(14);
        f.setBold(true);
        colour = QColor(0, 0, 255);
        return true;
    };
    hooks.colorDialog = [](QWidget*, QColor& colour, TCustomColors&) {
        colour = QColor(255, 0, 0);
        return true;
    };
    ScopedDialogHooks scoped(hooks);
    editor.BFont->click();
    EXPECT_EQ(font.Name(), "DejaVu Serif");
    EXPECT_EQ(font.Size(), 14);
    EXPECT_TRUE(font.Style().Contains(fsBold));
    // A TColor holds red in the low byte and blue in the third one: the dialog's blue (0, 0, 255)
    // becomes 0xFF0000, and the red chosen later becomes 0x0000FF.
    EXPECT_EQ(font.Color(), TColor(0xFF0000));
    EXPECT_EQ(editor.SColor->palette().color(QPalette::Window), QColor(0, 0, 255));
    editor.EditColor();
    EXPECT_EQ(font.Color(), TColor(0x0000FF));
}

// An editor whose Apply works (or fails) and counts its calls.
class TestSourceEditor : public TBaseSourceEditor {
public:
    // False plays an Apply that could not do its work: the call is counted, but the Apply button
    // stays enabled.
    bool ApplyWorks = true;
    int Applied = 0;

protected:
    // The button's enabled state is how the editor keeps track of unapplied changes. Disabling it
    // reports success, and leaving it enabled makes the base editor refuse to close after a Yes.
    void ApplyChanges() override {
        ++Applied;
        if (ApplyWorks) BApply->setEnabled(false);
    }
};

TEST(BaseSourceEditor, SourceChoiceAndApplyDisabledAtFirst) {
    TestSourceEditor d;
    d.show();
    formcheck::ExpectWidgets(d, {
                                    {"LLabel", "QLabel", "&Source:"},
                                    {"CBSources", "sx::TComboFlat", ""},
                                    {"BApply", "QPushButton", "&Apply", "", false},
                                });
}

// Closing with unapplied changes asks a question. Yes applies and closes if that worked, No closes
// without applying, and Cancel keeps the editor open. With nothing changed no question appears, so
// the answer in the first row goes unused.
TEST(BaseSourceEditor, ApplyChangesQuestionYesNoCancel) {
    struct Case {
        const char* name;
        bool changed;
        int answer;
        bool applyWorks;
        bool closes;
        int applied;
        bool asked;
    };
    const Case cases[] = {
        {"nothing changed", false, mrYes, true, true, 0, false},
        {"yes, applied", true, mrYes, true, true, 1, true},
        {"yes, apply failed", true, mrYes, false, false, 1, true},
        {"no", true, mrNo, true, true, 0, true},
        {"cancel", true, mrCancel, true, false, 0, true},
    };
    for (const Case& c : cases) {
        // Stays empty unless the question is asked, so comparing it at the end checks both that
        // the question came up and its exact text.
        std::string asked;
        MessageHooks hooks;
        hooks.messageDlg = [&](const std::string& text, TMsgDlgType, TMsgDlgButtons) {
            asked = text;
            return c.answer;
        };
        ScopedMessageHooks scoped(hooks);
        TestSourceEditor d;
        d.ApplyWorks = c.applyWorks;
        d.show();
        EXPECT_FALSE(d.BApply->isEnabled());
        // Picking another source after the editor was shown is the change under test. It enables
        // Apply, and the later close() goes by that.
        if (c.changed) {
            d.CBSources->addItems({"Series1", "Series2"});
            d.CBSources->setCurrentIndex(1);
        }
        EXPECT_EQ(d.BApply->isEnabled(), c.changed) << c.name;
        // QWidget::close() returns false when the close event is refused. In the row with the
        // failing Apply it is false although ApplyChanges ran once, because the Apply button was
        // still enabled afterwards.
        EXPECT_EQ(d.close(), c.closes) << c.name;
        EXPECT_EQ(d.Applied, c.applied) << c.name;
        EXPECT_EQ(asked, c.asked ? "Apply Changes ?" : "") << c.name;
        // No gives the change up, so Apply must be disabled and a further close would have nothing
        // to ask about.
        if (c.answer == mrNo) {
            EXPECT_FALSE(d.BApply->isEnabled());
        }
    }
}

} // namespace sx::shapeeditor_test
