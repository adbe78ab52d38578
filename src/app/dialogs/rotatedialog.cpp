#include "app/dialogs/rotatedialog.h"

#include "platform/numtext.h"
#include "view/imagingview.h"

#include <QLayout>
#include <algorithm>

namespace sx {

TfRotate::TfRotate(QWidget* parent) : QDialog(parent) {
    setupUi(this);
    ImagingProc1.SetAttachedImaging(ImagingView1);
    const QColor face = palette().color(QPalette::Window);
    ImagingProc1.SetBackground(face.red() | face.green() << 8 | face.blue() << 16);
    ImagingProc1.SetAutoUndo(true);
    ImagingProc1.SetUndoLimit(1);
    connect(Edit1, &QSpinBox::valueChanged, this, [this] { Edit1Change(); });
    connect(CheckBox1, &QCheckBox::clicked, this, [this] { Edit1Change(); });
}

TfRotate::~TfRotate() {
    // The processor leaves the view before the view goes with the form.
    ImagingProc1.SetAttachedImaging(nullptr);
}

void TfRotate::Prepare(TPxBitmap& image) {
    ImagingView1->GetPxBitmap()->Assign(image);
    ImagingView1->Update();
    // Before the first showing the layout has not placed the preview yet.
    if (!isVisible()) layout()->activate();
    const int width = std::max(1, ImagingView1->GetUsableClientWidth());
    // No undo entry: the preview's list holds only the base.
    ImagingProc1.SetAutoUndo(false);
    ImagingProc1.Resample(width, -1, rfNone);
    ImagingProc1.SetAutoUndo(true);
    ImagingView1->Fit();
}

void TfRotate::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    FormActivate();
}

void TfRotate::FormActivate() {
    // Resetting the controls must not restore the base of an earlier
    // showing over the image just prepared.
    FActivating = true;
    Edit1->setValue(0);
    CheckBox1->setChecked(false);
    FActivating = false;
    ImagingProc1.ClearAllUndo();
    ImagingProc1.PushUndo(UndoBitmap);
}

void TfRotate::Edit1Change() {
    if (FActivating) return;
    ImagingProc1.Undo();
    int angle = 0;
    if (!TryStrToInt(Edit1->cleanText().toStdString(), angle)) angle = 0;
    ImagingProc1.Rotate(CheckBox1->isChecked(), 0, angle, ImagingProc1.GetBackground());
    // Rotating pushed a copy of the base; with limit 1 it is the only entry.
    ImagingView1->Fit();
}

} // namespace sx
