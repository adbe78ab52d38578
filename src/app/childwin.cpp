#include "app/childwin.h"

#include "app/mainform.h"

#include <QCloseEvent>

namespace sx {

TMDIChild::TMDIChild(TMainForm* frame) : frame_(frame) {
    setWindowTitle("MDI Child");
    setAttribute(Qt::WA_DeleteOnClose);
}

TMDIChild::~TMDIChild() = default;

QSize TMDIChild::ViewExtent() const { return QSize(300, 300); }
void TMDIChild::MakeBlank(int, int) {}
void TMDIChild::LoadFile(const QString&) {}
double TMDIChild::Zoom() const { return 100; }
int TMDIChild::UndoCount() const { return 0; }
int TMDIChild::RedoCount() const { return 0; }
QString TMDIChild::UndoCaption(int) const { return {}; }
QString TMDIChild::RedoCaption(int) const { return {}; }
void TMDIChild::ResetUndo(int) {}
void TMDIChild::closeEvent(QCloseEvent* e) { e->accept(); }

} // namespace sx
