// The shape series' form: its controls, the round rectangle kept to flat
// rectangles, the corner edits that take only numbers, and the text,
// alignment and other controls writing the shape.
#include "chart/types/shape.h"
#include "chartedit/dialogs/fonteditor.h"
#include "chartedit/pages/chartshapeeditor.h"
#include "chartedit/pages/pageeditors.h"
#include "formcheck.h"
#include "typeformtest.h"

#include <QTest>

#include <functional>

namespace chartshapeeditor_test {

using namespace sx;
using ShapePage = test::TypeFormPage<TChartShape, TChartShapeEditor>;

// The page is checked as constructed, with no series behind it and without being shown, so
// captions and list entries have to be there from the constructor on.
TEST(ChartShapeEditor, EveryControlWithItsCaptionAndStartState) {
    test::EnsureChartLibrary();
    TChartShapeEditor f;
    ASSERT_EQ(f.PageControl1->count(), 3);
    EXPECT_EQ(f.PageControl1->tabText(0), "Style");
    EXPECT_EQ(f.PageControl1->tabText(1), "Position");
    EXPECT_EQ(f.PageControl1->tabText(2), "Text");
    formcheck::ExpectWidgets(f, {
                                    {"LStyle", "QLabel", "&Style:"},
                                    {"CBStyle", "QComboBox", ""},
                                    {"CBTransparent", "QCheckBox", "Tra&nsparent"},
                                    {"CBRound", "QCheckBox", "&Round Rectangle"},
                                    {"BShapePen", "sx::TButtonPen", "Bor&der..."},
                                    {"BShapeBrush", "QPushButton", "&Pattern..."},
                                    {"BGradient", "QPushButton", "&Gradient..."},
                                    {"BShapeColor", "sx::TButtonColor", "&Color..."},
                                    {"LUnits", "QLabel", "&Units:"},
                                    {"CBUnits", "QComboBox", ""},
                                    {"LLeft", "QLabel", "&Left:"},
                                    {"ELeft", "QLineEdit", ""},
                                    {"LTop", "QLabel", "&Top:"},
                                    {"ETop", "QLineEdit", ""},
                                    {"LRight", "QLabel", "&Right"},
                                    {"ERight", "QLineEdit", ""},
                                    {"LBottom", "QLabel", "&Bottom:"},
                                    {"EBottom", "QLineEdit", ""},
                                    {"LText", "QLabel", "Te&xt:"},
                                    {"MemoText", "QPlainTextEdit", ""},
                                    {"RGHorizAlign", "QGroupBox", "&Horiz. Alignment"},
                                    {"RBHorizLeft", "QRadioButton", "Left"},
                                    {"RBHorizCenter", "QRadioButton", "Center"},
                                    {"RBHorizRight", "QRadioButton", "Right"},
                                    {"RGVertAlign", "QGroupBox", "&Alignment"},
                                    {"RBVertTop", "QRadioButton", "Top"},
                                    {"RBVertCenter", "QRadioButton", "Center"},
                                    {"RBVertBottom", "QRadioButton", "Bottom"},
                                });
    // Entries are looked up by the enum value itself, so the order of the list has to match the
    // order of TChartShapeStyle. The later tests rely on the same match when they pass a style
    // straight to setCurrentIndex.
    ASSERT_EQ(f.CBStyle->count(), 14);
    EXPECT_EQ(f.CBStyle->itemText(chasHorizLine), "Horiz. Line");
    EXPECT_EQ(f.CBStyle->itemText(chasDiagCross), "Diagonal Cross");
    EXPECT_EQ(f.CBStyle->itemText(chasInvertPyramid), "Invert. Pyramid");
    EXPECT_EQ(f.CBUnits->itemText(xysAxisOrigin), "Axis Origin");
    ASSERT_NE(f.FontEditor(), nullptr);
    // The font editor is embedded in the page: it has to be a child of PanelFont and not a window
    // of its own.
    EXPECT_EQ(f.FontEditor()->parentWidget(), f.PanelFont);
}

// The box depends on two things at once, the chart's view and the style. Only the pair of a flat
// view and chasRectangle enables it; a rectangle in 3D and a cube in a flat view both leave it
// off.
TEST(ChartShapeEditor, RoundRectangleOnlyForAFlatRectangle) {
    const struct {
        bool view3D;
        TChartShapeStyle style;
        bool enabled;
    } rows[] = {
        {false, chasRectangle, true}, {false, chasCircle, false}, {false, chasCube, false},
        {true, chasRectangle, false}, {true, chasCircle, false},
    };
    for (const auto& r : rows) {
        // Each row gets a new page, because the 3D view is chosen when the page is built and the
        // style of one row must not reach the next.
        ShapePage p(r.view3D);
        ASSERT_NE(p.form, nullptr);
        // Loaded in the style, then the style chosen again from another.
        p.series->SetStyle(r.style);
        // SetStyle went to the series directly and not through the combo box. Hiding and showing
        // the form makes it load the series again; without that the box would still reflect the
        // style the page was opened with.
        p.form->hide();
        p.form->show();
        EXPECT_EQ(p.form->CBRound->isEnabled(), r.enabled) << r.view3D << " " << int(r.style);
        // The combo box has to leave the row's style first, since setCurrentIndex with the index
        // already set sends no signal and the next choice would test nothing. Neither star nor
        // circle is a rectangle, so the box must be off in between for every row.
        p.form->CBStyle->setCurrentIndex(r.style == chasStar ? chasCircle : chasStar);
        EXPECT_FALSE(p.form->CBRound->isEnabled());
        p.form->CBStyle->setCurrentIndex(r.style);
        // Coming back to the row's style has to write the series as well as set the box, so both
        // are checked after the same choice.
        EXPECT_EQ(p.series->Style(), r.style);
        EXPECT_EQ(p.form->CBRound->isEnabled(), r.enabled) << r.view3D << " " << int(r.style);
    }
}

TEST(ChartShapeEditor, CornerEditsTakeOnlyNumbers) {
    ShapePage p;
    TChartShapeEditor& f = *p.form;
    // Four different corners, so that an edit wired to the wrong corner shows up as a wrong
    // number.
    p.series->SetX0(1);
    p.series->SetY0(2);
    p.series->SetX1(3);
    p.series->SetY1(4);
    f.hide();
    f.show();
    EXPECT_EQ(f.ELeft->text(), "1");
    EXPECT_EQ(f.EBottom->text(), "4");
    // A row types into one edit and reads one corner back from the series, so the path through the
    // form's own handler is what is tested.
    struct Row {
        QLineEdit* edit;
        const char* typed;
        std::function<double(TChartShape&)> corner;
        double expected;
    };
    // "12.5" and "-7" are numbers and reach the corner, although "-" alone on the way to "-7" is
    // none. "abc" never is one, so X1 keeps 3. With "4x" the corner is 4 after the first key and
    // the "x" must not disturb it. The last row empties the edit, which must keep X1 at 3 and not
    // make it 0.
    const Row rows[] = {
        {f.ELeft, "12.5", [](auto& s) { return s.X0(); }, 12.5},
        {f.ETop, "-7", [](auto& s) { return s.Y0(); }, -7},
        {f.ERight, "abc", [](auto& s) { return s.X1(); }, 3},
        {f.EBottom, "4x", [](auto& s) { return s.Y1(); }, 4},
        {f.ERight, "", [](auto& s) { return s.X1(); }, 3},
    };
    for (const Row& r : rows) {
        // Everything is selected so that the first key replaces the old text; otherwise "12.5"
        // would be typed next to the "1" already there.
        r.edit->selectAll();
        // keyClicks with an empty string sends no key at all and would leave the old text in
        // place. Backspace on the selection really empties the edit.
        if (*r.typed) QTest::keyClicks(r.edit, r.typed);
        else QTest::keyClick(r.edit, Qt::Key_Backspace);
        EXPECT_DOUBLE_EQ(r.corner(*p.series), r.expected) << r.typed;
    }
    // The edits change the two corners in place: after five rows of typing the series still has
    // two values, with none added.
    EXPECT_EQ(p.series->ValuesCount(), 2);
}

TEST(ChartShapeEditor, ControlsWriteTheShape) {
    // The act works a control as a user would and written asks the series, so a case fails when
    // the handler between them is missing or writes the wrong property.
    struct Case {
        const char* what;
        std::function<void(TChartShapeEditor&)> act;
        std::function<bool(TChartShape&)> written;
    };
    // "transparent" is a single click that has to end in true, so it also relies on the box
    // starting unchecked. "text" holds a line break and must arrive as two separate strings.
    const Case cases[] = {
        {"style", [](auto& f) { f.CBStyle->setCurrentIndex(chasDiamond); },
         [](auto& s) { return s.Style() == chasDiamond; }},
        {"transparent", [](auto& f) { f.CBTransparent->click(); }, [](auto& s) { return s.Transparent(); }},
        {"units", [](auto& f) { f.CBUnits->setCurrentIndex(xysPixels); },
         [](auto& s) { return s.XYStyle() == xysPixels; }},
        {"text", [](auto& f) { f.MemoText->setPlainText("one\ntwo"); },
         [](auto& s) { return s.Text() == std::vector<std::string>{"one", "two"}; }},
        {"left", [](auto& f) { f.RBHorizLeft->click(); }, [](auto& s) { return s.Alignment() == taLeftJustify; }},
        {"right", [](auto& f) { f.RBHorizRight->click(); }, [](auto& s) { return s.Alignment() == taRightJustify; }},
        {"top", [](auto& f) { f.RBVertTop->click(); }, [](auto& s) { return s.VertAlign() == vaTop; }},
        {"bottom", [](auto& f) { f.RBVertBottom->click(); }, [](auto& s) { return s.VertAlign() == vaBottom; }},
    };
    for (const Case& c : cases) {
        // A new page per case keeps them independent; in one shared page "right" would start from
        // what "left" had written.
        ShapePage p(false);
        c.act(*p.form);
        EXPECT_TRUE(c.written(*p.series)) << c.what;
    }
    ShapePage p(false);
    // The rectangle has to be chosen first, in a flat view: with another style the round box is
    // disabled, and click() on a disabled button does nothing.
    p.form->CBStyle->setCurrentIndex(chasRectangle);
    p.form->CBRound->click();
    EXPECT_TRUE(p.series->RoundRectangle());
    // Addresses are compared, not values: the button and the font editor have to work on the
    // series' own pen and font, so that a change there is a change to the series.
    EXPECT_EQ(p.form->BShapePen->LinkedPen(), &p.series->Pen());
    EXPECT_EQ(p.form->FontEditor()->EditedFont, &p.series->Font());
    // Declared before the scoped editors because the fakes hold it by reference, so it outlives
    // them when the test ends.
    std::vector<const void*> edited;
    TPageEditors fake;
    // The fakes open no dialog. They note the address of the object they were handed and answer
    // true, as for an accepted edit.
    fake.brush = [&](QWidget*, TChartBrush& b) { return edited.push_back(&b), true; };
    fake.gradient = [&](QWidget*, TPlotGradient& g) { return edited.push_back(&g), true; };
    ScopedPageEditors editors(fake);
    p.form->BShapeBrush->click();
    p.form->BGradient->click();
    // The order is that of the clicks, brush and then gradient, and the addresses must be the
    // series' own objects.
    EXPECT_EQ(edited, (std::vector<const void*>{&p.series->Brush(), &p.series->Gradient()}));
}

} // namespace chartshapeeditor_test
