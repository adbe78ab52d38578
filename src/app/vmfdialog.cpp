/*
 * Runs the vector median dialog: mirrors the mask size between slider and number box, lists the
 * distance norms, and keeps the picked output name in OutFileName.
 */
#include "app/vmfdialog.h"

#include "app/normnames.h"

#include <QFileDialog>

namespace sx {

TFVMF::TFVMF(QWidget* parent) : QDialog(parent) {
    setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    SetNormItems();

    connect(TBMaskSize, &QSlider::valueChanged, this, [this](int v) {
        if (EIMAskSize->Value() != v) EIMAskSize->SetValue(v);
    });
    // Numbers beyond the slider's range are not passed on: setValue would clamp them, and the
    // handler above would write the clamped number into the box.
    connect(EIMAskSize, &TEditInt::valueChanged, this, [this](int v) {
        if (v >= TBMaskSize->minimum() && v <= TBMaskSize->maximum()) TBMaskSize->setValue(v);
    });
    connect(CBToFile2, &QCheckBox::toggled, FileNameBB, &QPushButton::setEnabled);
    connect(FileNameBB, &QPushButton::clicked, this, [this] { FileNameBBClick(); });
}

void TFVMF::SetNormItems() {
    CBNorm->clear();
    for (const QString& n : DistanceNormTexts()) CBNorm->addItem(n);
    CBNorm->setCurrentIndex(1);
}

void TFVMF::FileNameBBClick() {
    QString name;
    // A set ChooseFile takes the place of Qt's dialog, which opens at the current OutFileName.
    if (ChooseFile) {
        name = ChooseFile();
    } else {
        name = QFileDialog::getSaveFileName(this, QString(), OutFileName,
                                            "Windows Bitmap (*.bmp);;PNG (*.png);;Tiff (*.tif);;JPEG (*.jpg);;TARGA (*.tga)");
    }
    if (!name.isEmpty()) OutFileName = name; // a cancelled chooser keeps the previous name
}

} // namespace sx
