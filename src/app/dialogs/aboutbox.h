#pragma once
// The about box: the program's picture, name and version (the build's,
// sx::BuildVersion), and OK, which Enter and Esc both press. The layout is
// aboutbox.ui.
#include "ui_aboutbox.h"

#include <QDialog>

namespace sx {

class TAboutBox : public QDialog, public Ui::AboutBox {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);
    // Esc presses OK too.
    void reject() override { accept(); }

protected:
    void paintEvent(QPaintEvent* e) override;
    void showEvent(QShowEvent* e) override;
};

} // namespace sx
