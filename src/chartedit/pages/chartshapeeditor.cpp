/*
 * Edits a shape series in place, from its outline and corners to its text and font. When shown,
 * the form casts its tag to a shape and Load copies the properties into the controls while
 * FFilling is true. Each later edit becomes a small function that Write hands, with the flag and a
 * reload callback, to a shared helper. The brush, gradient, pen and font editors are given the
 * shape's own objects instead. The shape is not owned, and without one the form stays idle.
 */
#include "chartedit/pages/chartshapeeditor.h"

#include "chart/control/axispanel.h"
#include "chart/types/shape.h"
#include "chartedit/dialogs/editorutils.h"
#include "chartedit/dialogs/fonteditor.h"
#include "chartedit/pages/pageeditors.h"
#include "chartedit/pages/typeformtag.h"
#include "platform/formatfloat.h"
#include "platform/messages.h"
#include "platform/numtext.h"

#include <QFont>

#include <exception>
#include <utility>

namespace sx {

SX_DEFINE_CLASS(TChartShapeEditor, TObject)

TChartShapeEditor::TChartShapeEditor(QWidget* parent) : QWidget(parent) {
    setupUi(this);
    // The page around it grows to the form rather than cutting it.
    setMinimumSize(size());
    // Rows are cast to TChartShapeStyle, and those of the units combo below to TChartShapeXYStyle,
    // so both lists must keep the order of their enumerations.
    CBStyle->addItems({"Rectangle", "Circle", "Vertical Line", "Horiz. Line", "Triangle", "Invert. Triangle", "Line",
                       "Diamond", "Cube", "Cross", "Diagonal Cross", "Star", "Pyramid", "Invert. Pyramid"});
    CBUnits->addItems({"Pixels", "Axis", "Axis Origin"});
    PageControl1->setCurrentWidget(TabStyle);
    // The font editor is made once and kept; Load points it at the font of the current shape.
    FFontEditor = CreateFontEditor(PanelFont);

    connect(CBStyle, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i < 0) return;
        Write([i](TChartShape& s) { s.SetStyle(TChartShapeStyle(i)); });
        // Rounding depends on the style, so the rule is applied again after each change.
        RoundRule();
    });
    connect(CBUnits, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i >= 0) Write([i](TChartShape& s) { s.SetXYStyle(TChartShapeXYStyle(i)); });
    });
    connect(CBTransparent, &QCheckBox::toggled, this,
            [this](bool on) { Write([on](TChartShape& s) { s.SetTransparent(on); }); });
    connect(CBRound, &QCheckBox::toggled, this,
            [this](bool on) { Write([on](TChartShape& s) { s.SetRoundRectangle(on); }); });
    // A corner takes only a number; anything else leaves the shape alone.
    const std::pair<QLineEdit*, void (TChartShape::*)(double)> corners[] = {
        {ELeft, &TChartShape::SetX0}, {ETop, &TChartShape::SetY0},
        {ERight, &TChartShape::SetX1}, {EBottom, &TChartShape::SetY1}};
    // Init-captures: clang 14 (the fuzz build) cannot capture a structured binding.
    for (auto [edit, set] : corners)
        connect(edit, &QLineEdit::textEdited, this, [this, set = set](const QString& text) {
            double v = 0;
            // Clearing the box and typing 12 gives three signals: the empty text is skipped, "1"
            // writes 1 and "12" writes 12.
            if (!text.isEmpty() && TryStrToFloat(text.toStdString(), v))
                Write([v, set](TChartShape& s) { (s.*set)(v); });
        });
    connect(MemoText, &QPlainTextEdit::textChanged, this, [this] {
        std::vector<std::string> lines;
        for (const QString& line : MemoText->toPlainText().split('\n')) lines.push_back(line.toStdString());
        // Splitting an empty text still gives one empty string, which would be stored as one blank
        // line; it becomes an empty list here. A text of "a" and a line break stays two lines.
        if (lines.size() == 1 && lines[0].empty()) lines.clear();
        Write([&lines](TChartShape& s) { s.SetText(lines); });
    });
    const std::pair<QRadioButton*, TAlignment> horiz[] = {
        {RBHorizLeft, taLeftJustify}, {RBHorizCenter, taCenter}, {RBHorizRight, taRightJustify}};
    for (auto [button, align] : horiz)
        connect(button, &QRadioButton::toggled, this, [this, align = align](bool on) {
            // Picking another button toggles two of them, one off and one on. Only the one
            // switched on writes, so a choice is stored once. The vertical buttons work the same
            // way.
            if (on) Write([align](TChartShape& s) { s.SetAlignment(align); });
        });
    const std::pair<QRadioButton*, TPlotVertAlign> vert[] = {
        {RBVertTop, vaTop}, {RBVertCenter, vaCenter}, {RBVertBottom, vaBottom}};
    for (auto [button, align] : vert)
        connect(button, &QRadioButton::toggled, this, [this, align = align](bool on) {
            if (on) Write([align](TChartShape& s) { s.SetVertAlign(align); });
        });
    connect(BShapeBrush, &QPushButton::clicked, this, [this] {
        if (!FShape) return;
        EditPageBrush(this, FShape->Brush());
        BShapeColor->update();
    });
    connect(BGradient, &QPushButton::clicked, this, [this] {
        if (FShape) EditPageGradient(this, FShape->Gradient());
    });
}

void TChartShapeEditor::Write(const std::function<void(TChartShape&)>& write) {
    typeform::GuardedWrite(FFilling, FShape, write, [this] { Load(); });
}

void TChartShapeEditor::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A tag that is not a shape series gives null, and Load then returns at once.
    FShape = dynamic_cast<TChartShape*>(typeform::TagOf(this));
    Load();
}

void TChartShapeEditor::Load() {
    if (!FShape) return;
    // Filling the combos, boxes, memo and radio buttons emits their change signals, so the flag
    // has to be up before the first of them and down only after the last.
    FFilling = true;
    TChartShape& s = *FShape;
    CBStyle->setCurrentIndex(int(s.Style()));
    CBTransparent->setChecked(s.Transparent());
    // The corners are shown only for a series with exactly two values; with another count the four
    // boxes keep the text they have.
    if (s.ValuesCount() == 2) {
        ELeft->setText(QString::fromStdString(FloatToStr(s.X0())));
        ETop->setText(QString::fromStdString(FloatToStr(s.Y0())));
        ERight->setText(QString::fromStdString(FloatToStr(s.X1())));
        EBottom->setText(QString::fromStdString(FloatToStr(s.Y1())));
    }
    // The memo shows its text in the shape's font family and size. An empty name or a size of zero
    // or less keeps the memo's own.
    QFont font = MemoText->font();
    if (!s.Font().Name().empty()) font.setFamily(QString::fromStdString(s.Font().Name()));
    if (s.Font().Size() > 0) font.setPointSize(s.Font().Size());
    MemoText->setFont(font);
    QStringList lines;
    for (const std::string& line : s.Text()) lines << QString::fromStdString(line);
    MemoText->setPlainText(lines.join('\n'));
    (s.Alignment() == taLeftJustify ? RBHorizLeft : s.Alignment() == taRightJustify ? RBHorizRight : RBHorizCenter)
        ->setChecked(true);
    (s.VertAlign() == vaTop ? RBVertTop : s.VertAlign() == vaBottom ? RBVertBottom : RBVertCenter)->setChecked(true);
    CBRound->setChecked(s.RoundRectangle());
    CBUnits->setCurrentIndex(int(s.XYStyle()));
    BShapePen->LinkPen(&s.Pen());
    // The embedded editor gets the font twice: as the object it works on and as the source for its
    // controls.
    FFontEditor->Tag = &s.Font();
    FFontEditor->RefreshControls(&s.Font());
    BShapeColor->LinkProperty(&s, "SeriesColor");
    // Called even if the style row did not change, because the chart may have switched between
    // flat and 3D since the last show.
    RoundRule();
    FFilling = false;
}

void TChartShapeEditor::RoundRule() {
    // A shape without a chart, or no shape at all, counts as flat, so only the style decides then.
    const bool flat = !FShape || !FShape->ParentChart() || !FShape->ParentChart()->View3D();
    CBRound->setEnabled(CBStyle->currentIndex() == chasRectangle && flat);
}

} // namespace sx
