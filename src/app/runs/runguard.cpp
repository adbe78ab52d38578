#include "app/runs/runguard.h"

#include "app/mainform.h"

#include <QProgressBar>

namespace sx {

TRunGuard::TRunGuard(TMainForm& form) : FForm(form) { FForm.SetBusy(true); }

TRunGuard::~TRunGuard() {
    FForm.SetBusy(false);
    FForm.updateUndo();
    FForm.ProgressBar1()->setValue(0);
}

} // namespace sx
