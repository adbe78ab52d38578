/*
 * Ties a form's controls to one Gantt series: each show takes the series from the widget's tag and
 * loads the controls from it, the pointer tab is added once, and edits go straight to the series.
 */
#include "chartedit/pages/gantteditor.h"

#include "chart/types/gantt.h"
#include "chartedit/pages/pointereditor.h"
#include "chartedit/pages/typeformtag.h"

namespace sx {

SX_DEFINE_CLASS(TGanttSeriesEditor, TObject)

TGanttSeriesEditor::TGanttSeriesEditor(QWidget* parent) : QWidget(parent) {
    setupUi(this);
    connect(SEPointVertSize, &QSpinBox::valueChanged, this, [this](int v) {
        if (!FFilling && FSeries) WriteOrTell([&] { FSeries->Pointer().SetVertSize(v); });
    });
    // setChecked does not emit clicked, so loading cannot trigger this handler and FFilling need
    // not be tested.
    connect(CBColorEach, &QCheckBox::clicked, this, [this](bool on) {
        if (FSeries) FSeries->SetColorEachPoint(on);
        BColor->setEnabled(!on);
    });
}

void TGanttSeriesEditor::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    FSeries = dynamic_cast<TGanttSeries*>(typeform::TagOf(this));
    if (!FSeries) return;
    FFilling = true;
    SEPointVertSize->setValue(FSeries->Pointer().VertSize());
    CBColorEach->setChecked(FSeries->ColorEachPoint());
    BColor->setEnabled(!FSeries->ColorEachPoint());
    BColor->LinkProperty(FSeries, "SeriesColor");
    BConnLines->LinkPen(&FSeries->ConnectingPen());
    FFilling = false;
    // Later shows reuse the tab; if it has been destroyed, the QPointer reads as null and it is
    // added again.
    if (parentWidget() && !FPointerPage) {
        FPointerPage = AddPointerPage(this, &FSeries->Pointer(), "Gantt");
        if (FPointerPage) FPointerPage->HideSizeControls();
    }
}

} // namespace sx
