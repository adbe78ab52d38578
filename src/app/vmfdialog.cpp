#include "app/vmfdialog.h"

#include "app/editint.h"
#include "app/normnames.h"
#include "app/okcancel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

namespace sx {

TFVMF::TFVMF(QWidget* parent) : QDialog(parent) {
    setObjectName("FVMF");
    setWindowTitle("Vector Median Filter");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* grid = new QGridLayout;
    int row = 0;

    TBMaskSize = new QSlider(Qt::Horizontal);
    TBMaskSize->setObjectName("TBMaskSize");
    TBMaskSize->setRange(1, 10);
    TBMaskSize->setPageStep(1);
    TBMaskSize->setTickPosition(QSlider::TicksBelow);
    TBMaskSize->setTickInterval(1);
    TBMaskSize->setValue(1);
    EIMAskSize = new TEditInt;
    EIMAskSize->setObjectName("EIMAskSize");
    EIMAskSize->MinInt = 1;
    EIMAskSize->MaxInt = 10;
    EIMAskSize->SetValue(1);
    EIMAskSize->setMaximumWidth(50);
    grid->addWidget(new QLabel("Mask Size"), row, 0);
    grid->addWidget(TBMaskSize, row, 1);
    grid->addWidget(EIMAskSize, row++, 2);

    SENumberOfPasses = new QSpinBox;
    SENumberOfPasses->setObjectName("SENumberOfPasses");
    SENumberOfPasses->setRange(1, 100);
    SENumberOfPasses->setValue(1);
    grid->addWidget(new QLabel("Number of passes:"), row, 0);
    grid->addWidget(SENumberOfPasses, row++, 1);

    CBNorm = new QComboBox;
    CBNorm->setObjectName("CBNorm");
    Label3 = new QLabel("Norm:");
    grid->addWidget(Label3, row, 0);
    grid->addWidget(CBNorm, row++, 1, 1, 2);
    SetNormItems();

    EBeta1 = new QLineEdit("2");
    EBeta1->setObjectName("EBeta1");
    EBeta1->setEnabled(false);
    Label4 = new QLabel("Weight:");
    Label4->setEnabled(false);
    grid->addWidget(Label4, row, 0);
    grid->addWidget(EBeta1, row++, 1);

    CBToFile2 = new QCheckBox("To File");
    CBToFile2->setObjectName("CBToFile2");
    FileNameBB = new QPushButton("File");
    FileNameBB->setObjectName("FileNameBB");
    FileNameBB->setEnabled(false);
    CBTime = new QCheckBox("Time");
    CBTime->setObjectName("CBTime");
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(CBToFile2);
    fileRow->addWidget(FileNameBB);
    fileRow->addWidget(CBTime);
    fileRow->addStretch();

    QHBoxLayout* buttons = OkCancelRow(BitBtn1, BitBtn2);

    auto* top = new QVBoxLayout(this);
    top->addLayout(grid);
    top->addLayout(fileRow);
    top->addLayout(buttons);

    connect(TBMaskSize, &QSlider::valueChanged, this, [this](int v) {
        if (EIMAskSize->Value() != v) EIMAskSize->SetValue(v);
    });
    connect(EIMAskSize, &TEditInt::valueChanged, this, [this](int v) {
        if (v >= TBMaskSize->minimum() && v <= TBMaskSize->maximum()) TBMaskSize->setValue(v);
    });
    connect(CBToFile2, &QCheckBox::toggled, FileNameBB, &QPushButton::setEnabled);
    connect(FileNameBB, &QPushButton::clicked, this, [this] { FileNameBBClick(); });
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

void TFVMF::SetNormItems() {
    CBNorm->clear();
    for (const QString& n : DistanceNormTexts()) CBNorm->addItem(n);
    CBNorm->setCurrentIndex(1);
}

void TFVMF::FileNameBBClick() {
    QString name;
    if (ChooseFile) {
        name = ChooseFile();
    } else {
        name = QFileDialog::getSaveFileName(this, QString(), OutFileName,
                                            "Windows Bitmap (*.bmp);;PNG (*.png);;Tiff (*.tif);;JPEG (*.jpg);;TARGA (*.tga)");
    }
    if (!name.isEmpty()) OutFileName = name; // a cancelled chooser keeps the previous name
}

} // namespace sx
