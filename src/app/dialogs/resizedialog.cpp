#include "app/dialogs/resizedialog.h"

#include "platform/numtext.h"

#include <climits>
#include <cmath>

namespace sx {

int ScaledSide(int side, int num, int den) {
    // A side past what an int holds is held at its limit (the operation then
    // refuses it), never converted out of range.
    const double v = std::nearbyint(double(int64_t(side) * num) / double(den));
    return v >= double(INT_MAX) ? INT_MAX : v <= double(INT_MIN) ? INT_MIN : static_cast<int>(v);
}

TfResize::TfResize(QWidget* parent) : QDialog(parent) {
    setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    connect(Edit1, &QLineEdit::textChanged, this, [this] { Couple(Edit1, Edit2, OrigHeight, OrigWidth); });
    connect(Edit2, &QLineEdit::textChanged, this, [this] { Couple(Edit2, Edit1, OrigWidth, OrigHeight); });
}

void TfResize::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    FormActivate();
}

void TfResize::FormActivate() {
    Updating = true;
    Edit1->setText(QString::number(OrigWidth));
    Edit2->setText(QString::number(OrigHeight));
    Updating = false;
    ComboBox1->setCurrentIndex(0);
    Edit1->setFocus();
}

void TfResize::Couple(QLineEdit* from, QLineEdit* to, int toSide, int fromSide) {
    // An image without pixels has no ratio to keep.
    if (!CheckBox1->isChecked() || Updating || fromSide == 0 || toSide == 0) return;
    int v = 0;
    if (!TryStrToInt(from->text().toStdString(), v)) v = 0;
    Updating = true;
    to->setText(QString::number(ScaledSide(v, toSide, fromSide)));
    Updating = false;
}

} // namespace sx
