#pragma once
// The colour dialog of the Background command: a picker and its numbers in
// RGB and HSV, each side following the other. The layout is colorsel.ui.
#include "ui_colorsel.h"

#include <QDialog>

namespace sx {

class TfColorSel : public QDialog, public Ui::fColorSel {
    Q_OBJECT
public:
    explicit TfColorSel(QWidget* parent = nullptr);

    // The edits and the swatch from the picker.
    void HSVBox1Change();
    // True while the edits are being refreshed from the picker.
    bool Updating = false;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void Edit1Change();
    void Edit4Change();
    void Edit5Change();
};

} // namespace sx
