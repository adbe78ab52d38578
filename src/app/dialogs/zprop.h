#pragma once
// The zoom properties: the filter the view paints zoomed images with and
// whether it filters only after zooming has stopped. The layout is zprop.ui.
#include "ui_zprop.h"

#include <QDialog>

namespace sx {

class TfZProp : public QDialog, public Ui::fZProp {
    Q_OBJECT
public:
    explicit TfZProp(QWidget* parent = nullptr);
};

} // namespace sx
