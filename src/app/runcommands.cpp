// Single filter runs, the add-noise command and the statistics window.
#include "app/addnoisedialog.h"
#include "app/childwin.h"
#include "app/editint.h"
#include "app/mainform.h"
#include "app/statistics.h"
#include "app/vmfdialog.h"
#include "noise/imagingprocnoise.h"
#include "noise/noisemodels.h"
#include "platform/exceptions.h"
#include "platform/messages.h"
#include "platform/numtext.h"
#include "platform/system.h"
#include "view/imagingview.h"

#include <QCheckBox>
#include <QComboBox>
#include <QProgressBar>
#include <QSlider>
#include <QSpinBox>

namespace sx {

int TMainForm::RunDialog(QDialog* dialog) {
    return ExecDialog ? ExecDialog(dialog) : dialog->exec();
}

namespace {

// While a run works: image commands refused, closing the window refused;
// Undo and Redo are refreshed on every way out.
class TRunGuard {
public:
    explicit TRunGuard(TMainForm& f) : FForm(f) { FForm.SetBusy(true); }
    // Runs also when a filter throws, so an exception cannot leave the frame busy or the progress
    // bar part filled.
    ~TRunGuard() {
        FForm.SetBusy(false);
        FForm.updateUndo();
        FForm.ProgressBar1()->setValue(0);
    }

private:
    TMainForm& FForm;
};

void ShowRunTime(TMainForm& f, uint32_t ms, bool box) {
    f.SetStatusText(1, QString(" time:%1 ms").arg(ms));
    if (box) ShowMessage(std::to_string(ms) + " ms");
}

} // namespace

// The two dialogs are made once and owned by the frame, so what the user set in them is still
// there at the next run. They have to exist before a handler runs, since the handlers dereference
// these pointers unchecked.
void TMainForm::BindRunCommands() {
    FVmfDialog = new TFVMF(this);
    FAddNoiseDialog = new TFAddNoiseDLG(this);

    SetHandler("NoiseVMF", [this] {
        TFVMF& d = *FVmfDialog;
        d.setWindowTitle("Vector Median Filter");
        d.CBNorm->setCurrentIndex(LastNormIndex);
        int result = RunDialog(&d);
        // The norm is remembered after OK and after Cancel alike.
        LastNormIndex = d.CBNorm->currentIndex() < 0 ? 1 : d.CBNorm->currentIndex();
        if (result != QDialog::Accepted) return;
        TMDIChild* c = ActiveChild();
        if (!c) return;
        int passes = d.SENumberOfPasses->value();
        int norm = d.CBNorm->currentIndex();
        int mask = d.TBMaskSize->value();
        bool toFile = d.CBToFile2->isChecked();
        std::string out = d.OutFileName.toStdString();
        TImagingProcNoise& p = *c->ImagingProc1;
        // Made only after the dialog is accepted and a window found, so the early returns above
        // never touch the busy state or the progress bar.
        TRunGuard guard(*this);
        // The undo step must be pushed before the filter changes the image.
        p.PushUndo(UndoBitmap);
        // Cleared for each run, or an Esc left over from an earlier one would still be set.
        p.EscPressed = false;
        uint32_t t0 = GetTickCount();
        int x1, y1, x2, y2;
        // A selection takes precedence over the mask size: mask 1 goes to VMF3x3 only when the
        // whole image is filtered, while a selection passes any mask to VMFRect.
        if (c->SelectionBox(x1, y1, x2, y2))
            p.VMFRect(x1, y1, x2, y2, passes, norm, static_cast<uint8_t>(mask), toFile, out);
        else if (mask == 1)
            p.VMF3x3(passes, norm, toFile, out);
        else
            p.VMF(passes, norm, static_cast<uint8_t>(mask), toFile, out);
        // The unsigned difference stays right when the tick counter wraps: from 4294967290 to 10
        // it gives 16 ms.
        uint32_t ms = GetTickCount() - t0;
        c->ImagingView1->Update();
        // Comes before the guard ends, so its updateUndo call sees the list already emptied. A
        // filter that throws skips this line.
        p.ClearAllRedo();
        // The guard is still alive here, so the frame stays busy until ShowMessage returns.
        ShowRunTime(*this, ms, d.CBTime->isChecked());
    });

    SetHandler("NoiseAddNoise1", [this] {
        TMDIChild* c = ActiveChild();
        if (!c) return;
        TFAddNoiseDLG& d = *FAddNoiseDialog;
        TImagingProcNoise& p = *c->ImagingProc1;
        if (RunDialog(&d) != QDialog::Accepted) {
            // Cancel changes nothing: the redo list stays.
            return;
        }
        // Covers the reading of the inputs too: if Sigma throws, the guard frees the frame and no
        // undo step has been pushed.
        TRunGuard guard(*this);
        auto channel = static_cast<TNoiseChannel>(d.Channel());
        // The slider counts in hundredths, so 25 becomes 0.25; the other sliders below are scaled
        // alike.
        double tbp = d.TBP->value() / 100.0;
        // Inputs are read (and checked) before the undo step is pushed.
        double sigma = d.Model() == nmGaussian ? d.Sigma() : 0;
        p.PushUndo(UndoBitmap);
        p.EscPressed = false;
        int x1, y1, x2, y2;
        bool rect = c->SelectionBox(x1, y1, x2, y2);
        // Each model has a whole-image call and a Rect call limited to the selection.
        switch (d.Model()) {
        case nmUniform:
            if (rect) p.AddUniformNoiseRect(x1, y1, x2, y2, tbp, channel);
            else p.AddUniformNoise(channel, tbp);
            break;
        // The one model that takes sigma; the slider fraction is not used here.
        case nmGaussian:
            if (rect) p.AddGaussianNoiseRect(x1, y1, x2, y2, sigma, channel);
            else p.AddGaussianNoise(channel, sigma);
            break;
        case nmImpulsive:
            if (rect) p.AddImpulsiveNoiseRect(x1, y1, x2, y2, tbp, d.TBP1->value() / 100.0, channel);
            else p.AddImpulsiveNoise(channel, tbp, d.TBP1->value() / 100.0);
            break;
        // Takes four slider fractions and no channel, so the channel chosen in the dialog has no
        // effect on this model.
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

    SetHandler("ImageStatistics", [this] {
        TMDIChild* c = ActiveChild();
        if (!c) return;
        // Lives on the stack, so it is destroyed when the handler returns, before its parent frame
        // could delete it.
        TFStatistics w(this, c);
        RunDialog(&w);
        // No guard is used here, so the progress bar is reset by hand.
        FProgress->setValue(0);
    });
}

} // namespace sx
