/*
 * Refills the window list at each showing and keeps the group title in step with the track bar:
 * position 30 gives "Merge 70%".
 */
#include "app/dialogs/mergedialog.h"

namespace sx {

TfMergeDialog::TfMergeDialog(QWidget* parent) : QDialog(parent) {
    setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    connect(TrackBar1, &QSlider::valueChanged, this,
            [this] { GroupBox2->setTitle(" Merge " + QString::number(Percent()) + "%"); });
}

void TfMergeDialog::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    FormActivate();
}

void TfMergeDialog::FormActivate() {
    ListBox1->clear();
    // Calling an empty std::function would throw, so an unset WindowNames just leaves the list
    // empty.
    if (WindowNames) ListBox1->addItems(WindowNames());
}

} // namespace sx
