#include "app/batch/sweep.h"

#include "app/batch/filtertestpar.h"
#include "app/childwin.h"
#include "app/mainform.h"
#include "app/radiogroup.h"
#include "core/imagingintf.h"
#include "noise/imagingprocnoise.h"
#include "noise/numformat.h"
#include "platform/exceptions.h"
#include "platform/numtext.h"
#include "view/imagingview.h"

namespace sx {

namespace {

// One swept parameter: its boxes and, once read, its range.
struct TRange {
    QLineEdit *Start, *End, *Step;
    QCheckBox* Increment;
    double From = 0, To = 0, By = 0;
    bool Ticked = false;

    // An unticked range is its start alone; its end and step are not read.
    void Read() {
        Ticked = Increment->isChecked();
        From = StrToFloat(Start->text().toStdString());
        To = From;
        By = 0;
        if (!Ticked) return;
        To = StrToFloat(End->text().toStdString());
        By = StrToFloat(Step->text().toStdString());
        // A step that cannot move the value from the start or up to the end
        // would never end the loop.
        if (!(By > 0) || From + By == From || To + By == To)
            throw Exception("The " + Increment->text().toStdString() +
                            " step must be greater than 0 and large enough to change the value");
    }

    // The next value; false when the loop ends. The end itself runs although
    // the sum of the steps may round past it.
    bool Advance(double& value) const {
        value += By;
        return Ticked && Increment->isChecked() && value <= To + By * 1e-6;
    }
};

// The end and step boxes of an increment are open while it is ticked.
void FollowTick(QCheckBox* increment, std::initializer_list<QWidget*> boxes) {
    for (QWidget* w : boxes) w->setEnabled(increment->isChecked());
}

void SetUpSweep(TDialogSetup& s, TFFilterTestPar& d, const TSweepRow& row) {
    if (!row.Caption.empty()) s.Caption(row.Caption);
    for (QWidget* w : std::initializer_list<QWidget*>{d.GBBeta, d.EBetaStart, d.CBBetaIncrement, d.SENPass, d.CB_Norm})
        w->setEnabled(true);
    const bool alpha = row.Swept != TSwept::Beta;
    for (QWidget* w : std::initializer_list<QWidget*>{d.GBAlpha, d.EAlphaStart, d.CBAlphaIncrement, d.RGAlphaMode})
        w->setEnabled(alpha);
    if (alpha) {
        FollowTick(d.CBAlphaIncrement, {d.EAlphaEnd, d.EAlphaIncr, d.Label9});
        FollowTick(d.CBBetaIncrement, {d.EBetaEnd, d.EBetaIncr, d.Label7});
    } else {
        d.EAlphaEnd->setEnabled(false);
        d.EAlphaIncr->setEnabled(false);
        // The boxes' own handlers open and close the end and step boxes.
        d.CBAlphaIncrement->setChecked(false);
        d.CBBetaIncrement->setChecked(true);
        FollowTick(d.CBBetaIncrement, {d.EBetaEnd, d.EBetaIncr, d.Label7});
    }
    const bool lambda = row.Swept == TSwept::LambdaAlphaBeta;
    d.CBLambdaIncrement->setEnabled(lambda);
    if (lambda) {
        for (QWidget* w : std::initializer_list<QWidget*>{d.GBLambda, d.ELambdaStart}) w->setEnabled(true);
        FollowTick(d.CBLambdaIncrement, {d.ELambdaEnd, d.ELambdaIncr, d.Label11});
    }
    // A sweep that sets limits puts back the value too, also one the limits
    // raised (registered first, it comes back after the range).
    const TRunLimits& steps = row.StepLimits;
    if (steps.Min || steps.Max || steps.Value) {
        s.Remember([spin = d.SESteps, value = d.SESteps->value()] { spin->setValue(value); });
        s.Limits(steps);
    }
    if (row.Steps != TSweepSteps::Keep) d.SESteps->setEnabled(row.Steps == TSweepSteps::On);
    d.SEMask_Size->setEnabled(row.Mask);
    d.CBCalcStat->setEnabled(row.Statistic);
    if (!row.Statistic) d.CBCalcStat->setChecked(false);
    for (const TRunText& t : row.Texts) s.SetText(t);
    for (const TRunText& h : row.Hints) s.SetHint(h);
    for (std::string_view n : row.Show) s.Visible(n, true);
    for (std::string_view n : row.Hide) s.Visible(n, false);
    for (std::string_view n : row.On) s.Enable(n, true);
    for (std::string_view n : row.OffAfter) s.EnableAfter(n, false);
}

TSweepValues ReadSweepValues(TFFilterTestPar& d, const TSweepRow& row) {
    TSweepValues v;
    v.Passes = d.SENPass->value();
    v.Steps = d.SESteps->value();
    v.MaskSize = d.SEMask_Size->value();
    v.Norm = d.CB_Norm->currentIndex();
    v.AlphaMult = d.RGAlphaMode->ItemIndex() == 0;
    v.ToFile = d.CBToFile1->isChecked();
    v.OutFileName = d.SaveDialog1.FileName.toStdString();
    v.CalcStat = row.Statistic && d.CBCalcStat->isChecked();
    v.OrgFileName = d.OrgFileName.toStdString();
    if (row.ReadsBeta2) v.Beta2 = StrToFloat(d.EBeta2->text().toStdString());
    v.DiffFunction = d.CB_DiffCoef->currentIndex();
    v.DiffDirection = d.RGDiffDirection->ItemIndex();
    return v;
}

// The reference loads as the filters will load it, and has the image's size.
void CheckReference(TImagingProcNoise& p, const std::string& name) {
    // "non" is the dialog's name until a file is chosen.
    if (name.empty() || name == "non")
        throw Exception("The original image for the statistic is missing: choose it with \"Org File\"");
    TPxBitmap ref;
    IPxImageIO& io = p.NoiseIO();
    struct TDetach {
        IPxImageIO& IO;
        ~TDetach() {
            IO.SetAttachedImaging(nullptr);
            IO.AttachPxBitmap(nullptr);
        }
    } detach{io};
    io.AttachPxBitmap(&ref);
    io.LoadFromFile(name);
    if (ref.GetWidth() != p.GetPxBitmap()->GetWidth() || ref.GetHeight() != p.GetPxBitmap()->GetHeight())
        throw Exception("Wrong Image Sizes");
}

QString Number(double v) { return QString::fromStdString(FormatNameNumber(v)); }

} // namespace

void ExecuteSweep(TMainForm& form, const TSweepRow& row) {
    if (!form.ActiveChild()) return; // the sweeps need an image window
    TFFilterTestPar& d = *form.FFilterTestPar();
    TDialogSetup setup(d);
    SetUpSweep(setup, d, row);
    AbortRequested = false;
    // Open without modality after a sweep with statistics: shown modally now.
    d.hide();
    if (form.RunDialog(&d) != QDialog::Accepted) return;
    TMDIChild* c = form.ActiveChild();
    if (!c) return; // the window went while the dialog was up
    TRunGuard guard(form);

    TRange beta{d.EBetaStart, d.EBetaEnd, d.EBetaIncr, d.CBBetaIncrement};
    TRange alpha{d.EAlphaStart, d.EAlphaEnd, d.EAlphaIncr, d.CBAlphaIncrement};
    TRange lambda{d.ELambdaStart, d.ELambdaEnd, d.ELambdaIncr, d.CBLambdaIncrement};
    // Everything is read and checked before the undo step and the title.
    if (row.Swept == TSwept::LambdaAlphaBeta) lambda.Read();
    if (row.Swept != TSwept::Beta) alpha.Read();
    beta.Read();
    if (row.ReadsBeta2) StrToFloat(d.EBeta2->text().toStdString());
    TImagingProcNoise& p = *c->ImagingProc1;
    const bool stat = row.Statistic && d.CBCalcStat->isChecked();
    if (stat) CheckReference(p, d.OrgFileName.toStdString());

    p.PushUndo(UndoBitmap);
    if (stat) {
        d.AppendRow(Text(row.Title));
        const bool beta2 = !row.HeaderBeta2.empty() && d.CB_DiffCoef->currentIndex() >= 2;
        d.AppendRow(Text(beta2 ? row.HeaderBeta2 : row.Header));
        d.show();
    }
    // Esc in the open dialog stops the sweep as in the image window.
    d.OnEscape = [&p] {
        AbortRequested = true;
        p.EscPressed = true;
    };
    struct TEscapeBack {
        TFFilterTestPar& D;
        ~TEscapeBack() { D.OnEscape = nullptr; }
    } escapeBack{d};

    TSweepValues v;
    auto step = [&] {
        if (AbortRequested) {
            AbortRequested = false;
            return false;
        }
        QString status = "Beta=" + Number(v.Beta);
        if (row.Swept != TSwept::Beta) status = "Alpha=" + Number(v.Alpha) + "  " + status;
        if (row.Swept == TSwept::LambdaAlphaBeta) status += "  Lambda=" + Number(v.Lambda);
        form.SetStatusText(1, status);
        TSweepValues now = ReadSweepValues(d, row);
        now.Alpha = v.Alpha;
        now.Beta = v.Beta;
        now.Lambda = v.Lambda;
        TRunBox box{};
        if (row.Rect && c->SelectionBox(box.X1, box.Y1, box.X2, box.Y2)) row.Rect(p, now, box);
        else row.Whole(p, now);
        p.Undo();
        c->ImagingView1->Update();
        return true;
    };
    v.Lambda = lambda.From;
    do {
        v.Alpha = alpha.From;
        do {
            v.Beta = beta.From;
            do {
                if (!step()) return;
            } while (beta.Advance(v.Beta));
        } while (alpha.Advance(v.Alpha));
    } while (lambda.Advance(v.Lambda));
    p.ClearAllRedo();
}

} // namespace sx
