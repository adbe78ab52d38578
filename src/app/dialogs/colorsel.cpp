/*
 * Keeps a colour picker, six number edits and a swatch on one colour. The picker holds that
 * colour: a typed number goes into it first, then HSVBox1Change reads all six values and the
 * swatch back out of it. Updating is up during that refill, so the edit handlers it sets off
 * return at once.
 */
#include "app/dialogs/colorsel.h"

#include "platform/numtext.h"

#include <QPalette>

namespace sx {

namespace {
// The edit's text as an integer; a text that is none counts 0.
int EditValue(const QSpinBox* edit) {
    int v = 0;
    return TryStrToInt(edit->text().toStdString(), v) ? v : 0;
}
} // namespace

TfColorSel::TfColorSel(QWidget* parent) : QDialog(parent) {
    setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    HSVBox1->OnChange = [this](void*) { HSVBox1Change(); };
    for (QSpinBox* e : {Edit1, Edit2, Edit3})
        connect(e, &QSpinBox::valueChanged, this, [this] { Edit1Change(); });
    connect(Edit4, &QSpinBox::valueChanged, this, [this] { Edit4Change(); });
    for (QSpinBox* e : {Edit5, Edit6})
        connect(e, &QSpinBox::valueChanged, this, [this] { Edit5Change(); });
    HSVBox1Change();
}

void TfColorSel::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // The picker's colour may have been set since construction, so the numbers are read again at
    // each show.
    HSVBox1Change();
}

void TfColorSel::HSVBox1Change() {
    // setValue signals at once; unguarded, a new red would go back to the picker with the old
    // green and blue.
    Updating = true;
    const int values[] = {HSVBox1->Red(), HSVBox1->Green(), HSVBox1->Blue(), HSVBox1->Hue(), HSVBox1->Sat(),
                          HSVBox1->Val()};
    QSpinBox* edits[] = {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6};
    for (int i = 0; i < 6; ++i) edits[i]->setValue(values[i]);
    Updating = false;
    QPalette pal = Panel2->palette();
    pal.setColor(QPalette::Window, QColor(HSVBox1->Red(), HSVBox1->Green(), HSVBox1->Blue()));
    Panel2->setPalette(pal);
}

void TfColorSel::Edit1Change() {
    if (Updating) return;
    // The cast keeps the low eight bits: 300 would arrive as 44.
    HSVBox1->SetRGB(uint8_t(EditValue(Edit1)), uint8_t(EditValue(Edit2)), uint8_t(EditValue(Edit3)));
    HSVBox1Change();
}

void TfColorSel::Edit4Change() {
    if (Updating) return;
    HSVBox1->SetHue(EditValue(Edit4));
    HSVBox1Change();
}

void TfColorSel::Edit5Change() {
    if (Updating) return;
    HSVBox1->SetSat(EditValue(Edit5));
    HSVBox1->SetVal(EditValue(Edit6));
    HSVBox1Change();
}

} // namespace sx
