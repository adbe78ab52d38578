#pragma once
// The filter parameter dialog: every input any single run needs. The runs
// decide which inputs are enabled or shown and what the caption and some
// labels say; the dialog itself only greys labels with their inputs, keeps
// the output name and couples the two diffusion settings. The layout is the
// form tempdialog.ui.
#include "app/runs/outputname.h"
#include "ui_tempdialog.h"

#include <QDialog>
#include <utility>
#include <vector>

namespace sx {

class TFTemp : public QDialog, public Ui::FTemp {
    Q_OBJECT
public:
    explicit TFTemp(QWidget* parent = nullptr);

    // The output name of "File".
    TOutputName SaveDialog1;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // Inputs whose label takes their enabled state ("Lambda:", "kappa:" and
    // "d:" stay as they are).
    std::vector<std::pair<QWidget*, QWidget*>> FLabelled;
};

} // namespace sx
