// The batch parameter dialog lives as long as the frame; the rows of every
// run with statistics go into its memo. Each sweep is a row of the sweep
// table.
#include "app/batch/filtertestpar.h"
#include "app/batch/sweep.h"
#include "app/mainform.h"
#include "app/runs/membercall.h"
#include "noise/measures.h"

#include <QPointer>

namespace sx {

void TMainForm::BindBatchCommands() {
    FFilterTestParDialog = new TFFilterTestPar(this);
    FFilterTestParDialog->RunDialog = [this](QDialog* d) { return RunDialog(d); };
    // Rows that arrive after the frame is gone are dropped.
    SetBatchRowSink([dialog = QPointer<TFFilterTestPar>(FFilterTestParDialog)](const std::string& row) {
        if (dialog) dialog->AppendRow(QString::fromStdString(row));
    });
    // A sweep whose member is not built stays disabled.
    for (const TSweepRow& row : SweepRows())
        if (MembersBuilt(row.Members)) SetHandler(std::string(row.Action), [this, &row] { ExecuteSweep(*this, row); });
}

} // namespace sx
