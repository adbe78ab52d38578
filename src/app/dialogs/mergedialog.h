#pragma once
// The merge dialog: the image windows to merge from and the share of the
// active image that stays. The layout is mergedialog.ui.
#include "ui_mergedialog.h"

#include <QDialog>
#include <QStringList>
#include <functional>

namespace sx {

class TfMergeDialog : public QDialog, public Ui::fMergeDialog {
    Q_OBJECT
public:
    explicit TfMergeDialog(QWidget* parent = nullptr);

    // The names the list shows, in the frame's window order; the frame sets it.
    std::function<QStringList()> WindowNames;
    // The percentage of the other image: 100 - the track bar's position.
    int Percent() const { return 100 - TrackBar1->value(); }

    // Each showing: the list refilled from WindowNames.
    void FormActivate();

protected:
    void showEvent(QShowEvent* e) override;
};

} // namespace sx
