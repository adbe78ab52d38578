// Single filter runs and the add-noise command.
#include "app/childwin.h"
#include "app/mainform.h"
#include "app/runs/addnoisedialog.h"
#include "app/runs/membercall.h"
#include "app/runs/runexecutor.h"
#include "app/runs/tempdialog.h"
#include "app/runs/vmfdialog.h"
#include "noise/imagingprocnoise.h"
#include "noise/noisemodels.h"
#include "qtglue/dialoghooks.h"
#include "view/imagingview.h"

namespace sx {

int TMainForm::RunDialog(QDialog* dialog) {
    return ExecDialog ? ExecDialog(dialog) : RunModalDialog(dialog);
}

void TMainForm::BindRunCommands() {
    FTempDialog = new TFTemp(this);
    FVmfDialog = new TFVMF(this);
    FAddNoiseDialog = new TFAddNoiseDLG(this);

    // Each single run is a row of the run table; an action without a row, or
    // whose row calls a member not built, stays disabled.
    for (const TRunRow& row : RunRows())
        if (MembersBuilt(row.Members)) SetHandler(std::string(row.Action), [this, &row] { ExecuteRun(*this, row); });

    SetHandler("NoiseAddNoise1", [this] {
        TMDIChild* c = ActiveChild();
        if (!c) return;
        TFAddNoiseDLG& d = *FAddNoiseDialog;
        TImagingProcNoise& p = *c->ImagingProc1;
        if (RunDialog(&d) != QDialog::Accepted) {
            // Cancel changes nothing: the redo list stays.
            return;
        }
        TRunGuard guard(*this);
        auto channel = static_cast<TNoiseChannel>(d.Channel());
        double tbp = d.TBP->value() / 100.0;
        // Inputs are read (and checked) before the undo step is pushed.
        double sigma = d.Model() == nmGaussian ? d.Sigma() : 0;
        p.PushUndo(UndoBitmap);
        p.EscPressed = false;
        int x1, y1, x2, y2;
        bool rect = c->SelectionBox(x1, y1, x2, y2);
        switch (d.Model()) {
        case nmUniform:
            if (rect) p.AddUniformNoiseRect(x1, y1, x2, y2, tbp, channel);
            else p.AddUniformNoise(channel, tbp);
            break;
        case nmGaussian:
            if (rect) p.AddGaussianNoiseRect(x1, y1, x2, y2, sigma, channel);
            else p.AddGaussianNoise(channel, sigma);
            break;
        case nmImpulsive:
            if (rect) p.AddImpulsiveNoiseRect(x1, y1, x2, y2, tbp, d.TBP1->value() / 100.0, channel);
            else p.AddImpulsiveNoise(channel, tbp, d.TBP1->value() / 100.0);
            break;
        case nmImpulsive2:
            if (rect)
                p.AddImpulsiveNoise2Rect(x1, y1, x2, y2, tbp, d.TBP1->value() / 100.0, d.TBP2->value() / 100.0,
                                         d.TBP3->value() / 100.0);
            else
                p.AddImpulsiveNoise2(tbp, d.TBP1->value() / 100.0, d.TBP2->value() / 100.0, d.TBP3->value() / 100.0);
            break;
        default: break;
        }
        c->ImagingView1->Update();
        p.ClearAllRedo();
    });
}

} // namespace sx
