/*
 * Keeps the vector median dialog's controls in step: mask slider and number box write into each
 * other, and a check box enables the file button.
 */
#include "app/runs/vmfdialog.h"

#include "app/normnames.h"

namespace sx {

TFVMF::TFVMF(QWidget* parent) : QDialog(parent) {
    setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    SetNormItems();

    connect(TBMaskSize, &QSlider::valueChanged, this, [this](int v) {
        if (EIMAskSize->Value() != v) EIMAskSize->SetValue(v);
    });
    // A number outside the slider's range stays in the box alone; the slider would clamp it and
    // overwrite the entry.
    connect(EIMAskSize, &TEditInt::valueChanged, this, [this](int v) {
        if (v >= TBMaskSize->minimum() && v <= TBMaskSize->maximum()) TBMaskSize->setValue(v);
    });
    connect(CBToFile2, &QCheckBox::toggled, FileNameBB, &QPushButton::setEnabled);
    connect(FileNameBB, &QPushButton::clicked, this, [this] { SaveDialog1.Choose(this); });
}

void TFVMF::SetNormItems() {
    CBNorm->clear();
    for (const QString& n : DistanceNormTexts()) CBNorm->addItem(n);
    CBNorm->setCurrentIndex(1);
}

} // namespace sx
