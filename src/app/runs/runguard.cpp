#include "app/runs/runguard.h"

#include "app/childwin.h"
#include "app/mainform.h"
#include "noise/imagingprocnoise.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace sx {

namespace {

// The image windows' key handlers see only the keys of the widget with the
// focus; a run started from the menu may leave the focus on the frame, a
// tool bar or a window's title.
class TEscFilter : public QObject {
public:
    explicit TEscFilter(TMainForm& form) : FForm(form) {}

    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(e)->key() != Qt::Key_Escape) return false;
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || w->window() != &FForm) return false;
        AbortRequested = true;
        for (QMdiSubWindow* s : FForm.MdiArea()->subWindowList())
            if (auto* c = qobject_cast<TMDIChild*>(s->widget())) c->ImagingProc1->EscPressed = true;
        return false;
    }

private:
    TMainForm& FForm;
};

} // namespace

TRunGuard::TRunGuard(TMainForm& form) : FForm(form), FEscFilter(std::make_unique<TEscFilter>(form)) {
    FForm.SetBusy(true);
    qApp->installEventFilter(FEscFilter.get());
}

TRunGuard::~TRunGuard() {
    qApp->removeEventFilter(FEscFilter.get());
    FForm.SetBusy(false);
    FForm.updateUndo();
    FForm.SetProgress(0);
}

} // namespace sx
