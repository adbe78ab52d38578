/*
 * Carries one row of the run table from its dialog to the finished filter. ExecuteRun lets SetUp
 * shape the dialog through a TDialogSetup, shows it, and has ReadValues copy the inputs into a
 * TRunValues, so the filter member works from plain values and not from widgets. The order
 * matters: a text that fails to convert raises before the undo step is pushed. Restoring hangs on
 * the local setup and guard objects, so early returns and exceptions need no clean-up code of
 * their own.
 */
#include "app/runs/runexecutor.h"

#include "app/childwin.h"
#include "app/mainform.h"
#include "app/radiogroup.h"
#include "app/runs/tempdialog.h"
#include "app/runs/vmfdialog.h"
#include "core/imagingproc.h"
#include "noise/imagingprocnoise.h"
#include "platform/messages.h"
#include "platform/numtext.h"
#include "platform/rowpool.h"
#include "platform/system.h"
#include "view/imagingview.h"

#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QSpinBox>
#include <stdexcept>

namespace sx {

namespace {

QComboBox* NormList(TDialogSetup& s, TRunDialog which) {
    return s.Child<QComboBox>(which == TRunDialog::Temp ? "CB_Norm" : "CBNorm");
}

// Sets the dialog up for a row; the setup puts back what the row changes.
void SetUp(TDialogSetup& s, const TRunRow& row) {
    if (!row.Caption.empty()) s.Caption(row.Caption, row.CaptionBack);
    // New items go in before an index is set, by NormItem below or by the remembered index in
    // ExecuteRun, because the index counts within the list this run shows.
    if (!row.NormItems.empty()) s.Items(NormList(s, row.Dialog), row.NormItems);
    for (std::string_view n : row.On) s.Enable(n, true);
    // Off is applied after On, so a name in both lists ends up disabled.
    for (std::string_view n : row.Off) s.Enable(n, false);
    for (const TRunText& l : row.Labels) s.SetText(l);
    for (const TRunText& h : row.Hints) s.SetHint(h);
    for (const TRunLimits& l : row.Limits) s.Limits(l);
    for (std::string_view n : row.Show) s.Visible(n, true);
    for (std::string_view n : row.Hide) s.Visible(n, false);
    if (row.Widen != 0) s.Widen(row.Widen);
    if (row.NormItem >= 0) NormList(s, row.Dialog)->setCurrentIndex(row.NormItem);
    for (std::string_view n : row.OnAfter) s.EnableAfter(n, true);
    for (std::string_view n : row.OffAfter) s.EnableAfter(n, false);
}

double Real(QLineEdit* e) { return StrToFloat(e->text().toStdString()); }

// Converts only the flagged reals: with rrAlpha | rrBeta, which is 3, Lambda and Beta2 stay 0 and
// the text in their fields cannot stop the run.
TRunValues ReadValues(TFTemp& d, unsigned reals) {
    TRunValues v;
    // Reals first, in the order Alpha, Beta, Lambda, Beta2: a text that is no
    // number ends the run before anything changed.
    if (reals & rrAlpha) v.Alpha = Real(d.EAlpha);
    if (reals & rrBeta) v.Beta = Real(d.EBeta1);
    if (reals & rrLambda) v.Lambda = Real(d.ELambda);
    if (reals & rrBeta2) v.Beta2 = Real(d.EBeta2);
    v.Passes = d.SENPass->value();
    v.Steps = d.SESteps->value();
    v.MaskSize = d.SEMask_Size->value();
    v.AlphaMult = d.AlphaModeRG->ItemIndex() == 0;
    v.Norm = d.CB_Norm->currentIndex();
    v.ToFile = d.CBToFile1->isChecked();
    v.OutFileName = d.SaveDialog1.FileName.toStdString();
    v.Kappa = d.SEkappa->value();
    v.Thr = d.SEthr->value();
    v.DiffFunction = d.CB_DiffCoef->currentIndex();
    v.DiffDirection = d.RGDiffDirection->ItemIndex();
    return v;
}

// Of the flags only rrBeta counts here; values not read below, such as Steps and Alpha, keep the
// defaults of TRunValues.
TRunValues ReadValues(TFVMF& d, unsigned reals) {
    TRunValues v;
    if (reals & rrBeta) v.Beta = Real(d.EBeta1);
    v.Passes = d.SENumberOfPasses->value();
    v.MaskSize = d.TBMaskSize->value();
    v.Norm = d.CBNorm->currentIndex();
    v.ToFile = d.CBToFile2->isChecked();
    v.OutFileName = d.SaveDialog1.FileName.toStdString();
    return v;
}

void ShowRunTime(TMainForm& f, uint32_t ms, bool box) {
    f.SetStatusText(1, QString(" time:%1 ms").arg(ms));
    if (box) ShowMessage(std::to_string(ms) + " ms");
}

} // namespace

void ExecuteRun(TMainForm& form, const TRunRow& row) {
    TMDIChild* c = form.ActiveChild();
    if (!c) return; // the runs need an image window
    TFTemp* temp = row.Dialog == TRunDialog::Temp ? form.FTemp() : nullptr;
    TFVMF* vmf = row.Dialog == TRunDialog::VMF ? form.FVMF() : nullptr;
    QDialog& d = temp ? static_cast<QDialog&>(*temp) : *vmf;
    auto timeBox = [&] { return (temp ? temp->CBTime : vmf->CBTime)->isChecked(); };

    // Declared before the guard, so it is destroyed after it: the busy state ends first, then the
    // dialog is put back.
    TDialogSetup setup(d);
    SetUp(setup, row);
    int* memory = row.Memory == TRunMemory::Norm      ? &form.LastNormIndex
                  : row.Memory == TRunMemory::VDFType ? &form.LastVDFType
                                                      : nullptr;
    QComboBox* norms = NormList(setup, row.Dialog);
    if (memory) norms->setCurrentIndex(*memory);
    const int result = form.RunDialog(&d);
    // Stored before the result is tested, so a choice survives Cancel; -1, no item selected, is
    // not remembered.
    if (memory && norms->currentIndex() >= 0) *memory = norms->currentIndex();
    if (result != QDialog::Accepted) {
        if (row.TimeOnCancel) ShowRunTime(form, 0, timeBox());
        return;
    }
    // The window may have gone while the dialog was up.
    c = form.ActiveChild();
    if (!c) return;
    // The filter threads wake while the undo copy is made: after the user's
    // pause they would start the run late, on cold cores.
    KeepFilterThreadsAwake(20);
    TRunGuard guard(form);
    const TRunValues v = temp ? ReadValues(*temp, row.Reals) : ReadValues(*vmf, row.Reals);
    TImagingProcNoise& p = *c->ImagingProc1;
    p.PushUndo(UndoBitmap);
    // Esc during a run sets this flag in every image window, so one may be left over from a run in
    // another window.
    p.EscPressed = false;
    const uint32_t t0 = GetTickCount();
    TRunBox box{};
    // An empty Rect is tested first; such a row works on the whole image without asking for the
    // selection.
    if (row.Rect && c->SelectionBox(box.X1, box.Y1, box.X2, box.Y2)) row.Rect(p, v, box);
    else row.Whole(p, v);
    // Unsigned subtraction stays right when the tick count wraps: from 4294967290 to 10 gives 16
    // ms.
    const uint32_t ms = GetTickCount() - t0;
    if (!row.NoViewRefresh) c->ImagingView1->Update();
    p.ClearAllRedo();
    if (!row.NoTime) ShowRunTime(form, ms, timeBox());
}

} // namespace sx
