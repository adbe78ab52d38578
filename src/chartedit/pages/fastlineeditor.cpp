/*
 * Extends the pen dialog to a fast line series, adding a panel of check boxes that write to the
 * series at once. Showing the form takes the series from the tag, hands its line pen to the dialog
 * and fills the boxes, all before the dialog's own show handling.
 */
#include "chartedit/pages/fastlineeditor.h"

#include "chart/types/fastline.h"
#include "chartedit/pages/pointereditor.h"
#include "chartedit/pages/typeformtag.h"

namespace sx {

SX_DEFINE_CLASS(TFastLineSeriesEditor, TObject)

TFastLineSeriesEditor::TFastLineSeriesEditor(QWidget* parent) : TPenDialog(parent, nullptr) {
    BOK->hide();
    BCancel->hide();
    auto* panel = new QWidget(this);
    Options.setupUi(panel);
    grid->addWidget(panel, grid->rowCount(), 0, 1, grid->columnCount());
    // The clicked signal comes from the user alone, not from setChecked. Each writer captures
    // nothing, so it converts to a plain function pointer.
    const auto box = [this](QCheckBox* b, void (*write)(TFastLineSeries&, bool)) {
        connect(b, &QCheckBox::clicked, this, [this, write](bool on) {
            if (!FLoading && FSeries) write(*FSeries, on);
        });
    };
    box(Options.CBDrawAll, [](TFastLineSeries& s, bool on) { s.SetDrawAllPoints(on); });
    box(Options.CBStairs, [](TFastLineSeries& s, bool on) { s.SetStairs(on); });
    box(Options.CBInvStairs, [](TFastLineSeries& s, bool on) { s.SetInvertedStairs(on); });
    box(Options.CBIgnoreNulls, [](TFastLineSeries& s, bool on) { s.SetIgnoreNulls(on); });
    // Uses toggled, so the box also follows a state set by code.
    connect(Options.CBStairs, &QCheckBox::toggled, this,
            [this](bool on) { Options.CBInvStairs->setEnabled(on); });
    auto penClicked = BColor->OnClick;
    // The dialog's own handler runs first, so the pen already has its new colour when it is copied
    // to the series.
    BColor->OnClick = [this, penClicked] {
        if (penClicked) penClicked();
        if (FSeries) FSeries->SetSeriesColor(FSeries->LinePen().Color());
        CBStyle->update();
    };
}

void TFastLineSeriesEditor::showEvent(QShowEvent* event) {
    FSeries = dynamic_cast<TFastLineSeries*>(typeform::TagOf(this));
    if (FSeries) {
        FLoading = true;
        EditedPen = &FSeries->LinePen();
        Options.CBDrawAll->setChecked(FSeries->DrawAllPoints());
        Options.CBStairs->setChecked(FSeries->Stairs());
        Options.CBInvStairs->setChecked(FSeries->InvertedStairs());
        Options.CBInvStairs->setEnabled(FSeries->Stairs());
        Options.CBIgnoreNulls->setChecked(FSeries->IgnoreNulls());
        FLoading = false;
    }
    TPenDialog::showEvent(event);
}

} // namespace sx
