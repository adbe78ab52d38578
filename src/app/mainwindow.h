#pragma once
#include <QMainWindow>

class QMdiArea;

namespace sx {

// The workbench frame: an MDI area holding one window per image.
class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);
    QMdiArea* MdiArea() const { return mdi_; }

private:
    QMdiArea* mdi_;
};

} // namespace sx
