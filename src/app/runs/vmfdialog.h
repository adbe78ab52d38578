#pragma once
// The modal dialog of the vector median family of single runs. The layout
// is the form vmfdialog.ui; this class adds its rules.
#include "app/runs/outputname.h"
#include "ui_vmfdialog.h"

#include <QDialog>

namespace sx {

class TFVMF : public QDialog, public Ui::FVMF {
    Q_OBJECT
public:
    explicit TFVMF(QWidget* parent = nullptr);

    // The output name of "File".
    TOutputName SaveDialog1;
    // Fills CBNorm with the eight colour distances.
    void SetNormItems();
};

} // namespace sx
