// The two statistics commands: each shows its window modally with the active
// image window as the original of every comparison.
#include "app/childwin.h"
#include "app/mainform.h"
#include "app/windows/statistics.h"
#include "app/windows/statistics2.h"


namespace sx {

namespace {

template <class TWindow> void ShowStatisticsWindow(TMainForm& form) {
    TMDIChild* c = form.ActiveChild();
    if (!c) return;
    TWindow w(&form, c);
    form.RunDialog(&w);
    form.SetProgress(0);
}

} // namespace

void TMainForm::BindStatisticsCommands() {
    SetHandler("ImageStatistics", [this] { ShowStatisticsWindow<TFStatistics>(*this); });
    SetHandler("ImageStatistics2", [this] { ShowStatisticsWindow<TFStatistics2>(*this); });
}

} // namespace sx
