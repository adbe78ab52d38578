/*
 * Builds the main window: an MDI area as its central widget, two empty menus, a status bar and a
 * starting size.
 */
#include "app/mainwindow.h"

#include <QMdiArea>
#include <QMenuBar>
#include <QStatusBar>

namespace sx {

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent), mdi_(new QMdiArea(this)) {
    setObjectName("MainForm");
    setWindowTitle("Seltrix 4.5");
    setCentralWidget(mdi_);
    menuBar()->addMenu("&File");
    menuBar()->addMenu("&Help");
    statusBar();
    resize(1024, 768);
}

} // namespace sx
