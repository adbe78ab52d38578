#include "app/runs/runguard.h"

#include "app/mainform.h"


namespace sx {

TRunGuard::TRunGuard(TMainForm& form) : FForm(form) { FForm.SetBusy(true); }

TRunGuard::~TRunGuard() {
    FForm.SetBusy(false);
    FForm.updateUndo();
    FForm.SetProgress(0);
}

} // namespace sx
