#pragma once
// The rotation preview: a small copy of the image turned live as the angle
// or the antialiasing changes. The layout is rotatedialog.ui.
#include "core/imagingproc.h"
#include "ui_rotatedialog.h"

#include <QDialog>

namespace sx {

class TfRotate : public QDialog, public Ui::fRotate {
    Q_OBJECT
public:
    explicit TfRotate(QWidget* parent = nullptr);
    ~TfRotate() override;

    // The preview's own processor; its newest undo entry is the unturned
    // copy every preview update starts from.
    TImagingProc ImagingProc1;

    // Puts a copy of image into the preview, scaled to the preview's width.
    void Prepare(TPxBitmap& image);
    // Each showing: angle 0, no antialiasing, the prepared copy as the base.
    void FormActivate();
    // The base turned by the angle and antialiasing shown.
    void Edit1Change();

protected:
    void showEvent(QShowEvent* e) override;

private:
    bool FActivating = false;
};

} // namespace sx
