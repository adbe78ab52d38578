/*
 * Connects a series' line settings to a form that edits them in place. Each time the page is
 * shown, the series is taken from the form's tag and Load copies its values into the controls;
 * from then on the control handlers write straight to the series. FFilling is true from
 * construction and during Load, so signals raised by filling the controls are not taken for edits.
 * The pen and colour buttons work on the series through their own links.
 */
#include "chartedit/pages/lineeditor.h"

#include "chart/control/axispanel.h"
#include "chart/types/line.h"
#include "chartedit/pages/pageeditors.h"
#include "chartedit/pages/pointereditor.h"
#include "chartedit/pages/typeformtag.h"

namespace sx {

SX_DEFINE_CLASS(TCustomSeriesEditor, TObject)

TCustomSeriesEditor::TCustomSeriesEditor(QWidget* parent) : QWidget(parent) {
    setupUi(this);
    const auto box = [this](QCheckBox* b, void (*write)(TCustomSeries&, bool)) {
        connect(b, &QCheckBox::clicked, this, [this, write](bool on) {
            if (!FFilling && FSeries) WriteOrTell([&] { write(*FSeries, on); });
        });
    };
    box(CBColorEach, [](TCustomSeries& s, bool on) { s.SetColorEachPoint(on); });
    box(CBClickable, [](TCustomSeries& s, bool on) { s.SetClickableLine(on); });
    box(CBColorEachLine, [](TCustomSeries& s, bool on) { s.SetColorEachLine(on); });
    box(CBStairs, [](TCustomSeries& s, bool on) { s.SetStairs(on); });
    box(CBInvStairs, [](TCustomSeries& s, bool on) { s.SetInvertedStairs(on); });
    box(CBDark3D, [](TCustomSeries& s, bool on) { s.SetDark3D(on); });
    // Listens to toggled, not clicked, so the inverted box also follows when Load sets the check.
    connect(CBStairs, &QCheckBox::toggled, this, [this] { StairsRule(); });
    // Only a choice by the user raises activated, so no FFilling test is needed. If the write
    // fails, Load puts the combo back to the stacking the series really has.
    connect(CBStack, &QComboBox::activated, this, [this](int i) {
        if (FSeries && !WriteOrTell([&] { FSeries->SetStacked(TCustomSeriesStack(i)); })) Load();
    });
    // Unlike clicked, valueChanged also fires for the setValue in Load; without FFilling the fill
    // would write back.
    connect(SEHeight, &QSpinBox::valueChanged, this, [this](int v) {
        if (!FFilling && FSeries) FSeries->SetLineHeight(v);
    });
    connect(BPattern, &QPushButton::clicked, this, [this] {
        if (FSeries) EditPageBrush(this, FSeries->Brush());
    });
    BLinePen->OnClick = [this] { BorderChanged(); };
    BColor->OnClick = [this] { BLinePen->update(); };
}

void TCustomSeriesEditor::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Null when the tag is no TCustomSeries; the handlers then find no series and write nothing.
    FSeries = dynamic_cast<TCustomSeries*>(typeform::TagOf(this));
    if (!FSeries) return;
    Load();
    // Tab switches show the page again: the pointer tab is added once.
    if (parentWidget() && !FPointerPage) FPointerPage = AddPointerPage(this, &FSeries->Pointer(), "Point");
}

void TCustomSeriesEditor::Load() {
    FFilling = true;
    TCustomSeries& s = *FSeries;
    CBColorEach->setChecked(s.ColorEachPoint());
    BLinePen->LinkPen(&s.LinePen());
    CBStack->setCurrentIndex(int(s.Stacked()));
    CBClickable->setChecked(s.ClickableLine());
    CBColorEachLine->setChecked(s.ColorEachLine());
    CBStairs->setChecked(s.Stairs());
    CBInvStairs->setChecked(s.InvertedStairs());
    StairsRule();
    CBDark3D->setChecked(s.Dark3D());
    SEHeight->setValue(s.LineHeight());
    BOutline->LinkPen(&s.OutLine());
    BColor->LinkProperty(&s, "SeriesColor");
    // The outline, pattern, stairs group, dark 3D and height apply to a TLineSeries alone; other
    // series types get these controls hidden.
    const bool line = dynamic_cast<TLineSeries*>(&s) != nullptr;
    for (QWidget* w : std::initializer_list<QWidget*>{BPattern, BOutline, GBLineMode, CBDark3D, LHeight, SEHeight})
        w->setVisible(line);
    FFilling = false;
}

void TCustomSeriesEditor::StairsRule() { CBInvStairs->setEnabled(CBStairs->isChecked()); }

void TCustomSeriesEditor::BorderChanged() {
    // A flat line is drawn with its pen: the series colour follows it.
    if (FSeries && FSeries->ParentChart() && !FSeries->ParentChart()->View3D())
        FSeries->SetSeriesColor(FSeries->LinePen().Color());
    BColor->update();
}

} // namespace sx
