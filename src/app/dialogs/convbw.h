#pragma once
// The black-and-white dialog: threshold (typed or "Auto", the mean gray) or
// ordered dither. The layout is convbw.ui.
#include "ui_convbw.h"

#include <QDialog>

namespace sx {

class TfConvBW : public QDialog, public Ui::fConvBW {
    Q_OBJECT
public:
    explicit TfConvBW(QWidget* parent = nullptr);
};

} // namespace sx
