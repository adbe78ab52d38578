/*
 * Edits an arrow series: showEvent finds the series in the page's tag and fills the controls, and
 * the constructor's handlers write changes back. FFilling mutes the two size boxes during the
 * fill, because a spin box reports values set by code as well; the check box needs no such test,
 * as clicked comes only from the user.
 */
#include "chartedit/pages/arroweditor.h"

#include "chart/types/arrow.h"
#include "chartedit/pages/pageeditors.h"
#include "chartedit/pages/pointereditor.h"
#include "chartedit/pages/typeformtag.h"

namespace sx {

SX_DEFINE_CLASS(TArrowSeriesEditor, TObject)

TArrowSeriesEditor::TArrowSeriesEditor(QWidget* parent) : QWidget(parent) {
    setupUi(this);
    connect(SEArrowWidth, &QSpinBox::valueChanged, this, [this](int v) {
        if (!FFilling && FSeries) WriteOrTell([&] { FSeries->SetArrowWidth(v); });
    });
    connect(SEArrowHeight, &QSpinBox::valueChanged, this, [this](int v) {
        if (!FFilling && FSeries) WriteOrTell([&] { FSeries->SetArrowHeight(v); });
    });
    connect(CBColorEach, &QCheckBox::clicked, this, [this](bool on) {
        if (!FSeries) return;
        FSeries->SetColorEachPoint(on);
        // Each arrow in its own colour: the pointer's colour must not cover it.
        if (on) FSeries->Pointer().SetColor(clPlotColor);
        // One colour for the series has no use while each arrow has its own; showEvent applies the
        // same rule when it fills the page.
        BColor->setEnabled(!on);
    });
    connect(BPattern, &QPushButton::clicked, this, [this] {
        if (FSeries) EditPageBrush(this, FSeries->Pointer().Brush());
    });
}

void TArrowSeriesEditor::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Null when the tag holds another kind of object; the handlers test for this and do nothing.
    FSeries = dynamic_cast<TArrowSeries*>(typeform::TagOf(this));
    if (!FSeries) return;
    FFilling = true;
    SEArrowWidth->setValue(FSeries->ArrowWidth());
    SEArrowHeight->setValue(FSeries->ArrowHeight());
    CBColorEach->setChecked(FSeries->ColorEachPoint());
    BColor->setEnabled(!FSeries->ColorEachPoint());
    BColor->LinkProperty(FSeries, "SeriesColor");
    BPen->LinkPen(&FSeries->Pointer().Pen());
    FFilling = false;
}

} // namespace sx
