#pragma once
// The modal dialog of the vector median family of single runs.
#include <QDialog>
#include <QString>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QSpinBox;

namespace sx {

class TEditInt;

class TFVMF : public QDialog {
    Q_OBJECT
public:
    explicit TFVMF(QWidget* parent = nullptr);

    QSlider* TBMaskSize;
    TEditInt* EIMAskSize;
    QSpinBox* SENumberOfPasses;
    QComboBox* CBNorm;
    QLabel* Label3; // "Norm:"
    QLabel* Label4; // "Weight:"
    QLineEdit* EBeta1;
    QCheckBox* CBToFile2;
    QPushButton* FileNameBB;
    QCheckBox* CBTime;
    QPushButton* BitBtn1; // OK
    QPushButton* BitBtn2; // Cancel

    // The output name chosen with "File" ("Output" until one is picked).
    QString OutFileName = "Output";
    // Fills CBNorm with the eight colour distances.
    void SetNormItems();

    // Tests replace the file chooser.
    std::function<QString()> ChooseFile;

private:
    void FileNameBBClick();
};

} // namespace sx
