#pragma once
// The modal dialog of the vector median family of single runs. The layout
// is the form vmfdialog.ui; this class adds its rules.
#include "ui_vmfdialog.h"

#include <QDialog>
#include <QString>
#include <functional>

namespace sx {

class TFVMF : public QDialog, public Ui::FVMF {
    Q_OBJECT
public:
    explicit TFVMF(QWidget* parent = nullptr);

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
