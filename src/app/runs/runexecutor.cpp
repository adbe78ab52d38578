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
#include "platform/system.h"
#include "view/imagingview.h"

#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QSpinBox>
#include <stdexcept>

namespace sx {

TRunGuard::TRunGuard(TMainForm& form) : FForm(form) { FForm.SetBusy(true); }

TRunGuard::~TRunGuard() {
    FForm.SetBusy(false);
    FForm.updateUndo();
    FForm.ProgressBar1()->setValue(0);
}

namespace {

template <class W> W* Child(QDialog& d, std::string_view name) {
    auto* w = d.findChild<W*>(QString::fromUtf8(name.data(), static_cast<int>(name.size())));
    // A row naming a widget the dialog lacks is a fault of the table.
    if (!w) throw std::logic_error("No widget " + std::string(name) + " in " + d.objectName().toStdString());
    return w;
}

QString Text(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }

QComboBox* NormList(QDialog& d, TRunDialog which) {
    return Child<QComboBox>(d, which == TRunDialog::Temp ? "CB_Norm" : "CBNorm");
}

// Sets the dialog up for a row and puts back what the row changes when it
// goes, whichever way the run ends.
class TDialogSetup {
public:
    TDialogSetup(QDialog& d, const TRunRow& row) {
        if (!row.Caption.empty()) {
            if (row.CaptionBack) Remember([&d, t = d.windowTitle()] { d.setWindowTitle(t); });
            d.setWindowTitle(Text(row.Caption));
        }
        if (!row.NormItems.empty()) {
            QComboBox* list = NormList(d, row.Dialog);
            QStringList items;
            for (int i = 0; i < list->count(); ++i) items << list->itemText(i);
            Remember([list, items, index = list->currentIndex()] {
                list->clear();
                list->addItems(items);
                list->setCurrentIndex(index);
            });
            list->clear();
            for (std::string_view s : row.NormItems) list->addItem(Text(s));
        }
        for (std::string_view n : row.On) Child<QWidget>(d, n)->setEnabled(true);
        for (std::string_view n : row.Off) Child<QWidget>(d, n)->setEnabled(false);
        for (const TRunText& l : row.Labels) {
            auto* label = Child<QLabel>(d, l.Widget);
            Remember([label, t = label->text()] { label->setText(t); });
            label->setText(Text(l.Text));
        }
        for (const TRunText& h : row.Hints) {
            auto* w = Child<QWidget>(d, h.Widget);
            Remember([w, t = w->toolTip()] { w->setToolTip(t); });
            w->setToolTip(Text(h.Text));
        }
        for (const TRunLimits& l : row.Limits) {
            auto* spin = Child<QSpinBox>(d, l.Spin);
            // The value comes back only where the run forces one; a value
            // that new limits moved stays moved.
            Remember([spin, min = spin->minimum(), max = spin->maximum(), value = spin->value(),
                      back = l.Value.has_value()] {
                spin->setRange(min, max);
                if (back) spin->setValue(value);
            });
            if (l.Min) spin->setMinimum(*l.Min);
            if (l.Max) spin->setMaximum(*l.Max);
            if (l.Value) spin->setValue(*l.Value);
        }
        for (bool show : {true, false})
            for (std::string_view n : show ? row.Show : row.Hide) {
                auto* w = Child<QWidget>(d, n);
                Remember([w, hidden = w->isHidden()] { w->setHidden(hidden); });
                w->setVisible(show);
            }
        if (row.Widen != 0) {
            Remember([&d, w = d.width()] { d.setFixedWidth(w); });
            d.setFixedWidth(d.width() + row.Widen);
        }
        if (row.NormItem >= 0) NormList(d, row.Dialog)->setCurrentIndex(row.NormItem);
        for (bool on : {true, false})
            for (std::string_view n : on ? row.OnAfter : row.OffAfter)
                FAfter.push_back({Child<QWidget>(d, n), on});
    }

    ~TDialogSetup() {
        for (auto it = FRestore.rbegin(); it != FRestore.rend(); ++it) (*it)();
        for (auto [w, on] : FAfter) w->setEnabled(on);
    }

    TDialogSetup(const TDialogSetup&) = delete;
    TDialogSetup& operator=(const TDialogSetup&) = delete;

private:
    void Remember(std::function<void()> restore) { FRestore.push_back(std::move(restore)); }
    std::vector<std::function<void()>> FRestore;
    std::vector<std::pair<QWidget*, bool>> FAfter;
};

double Real(QLineEdit* e) { return StrToFloat(e->text().toStdString()); }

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

    TDialogSetup setup(d, row);
    int* memory = row.Memory == TRunMemory::Norm      ? &form.LastNormIndex
                  : row.Memory == TRunMemory::VDFType ? &form.LastVDFType
                                                      : nullptr;
    QComboBox* norms = NormList(d, row.Dialog);
    if (memory) norms->setCurrentIndex(*memory);
    const int result = form.RunDialog(&d);
    if (memory && norms->currentIndex() >= 0) *memory = norms->currentIndex();
    if (result != QDialog::Accepted) {
        if (row.TimeOnCancel) ShowRunTime(form, 0, timeBox());
        return;
    }
    // The window may have gone while the dialog was up.
    c = form.ActiveChild();
    if (!c) return;
    TRunGuard guard(form);
    const TRunValues v = temp ? ReadValues(*temp, row.Reals) : ReadValues(*vmf, row.Reals);
    TImagingProcNoise& p = *c->ImagingProc1;
    p.PushUndo(UndoBitmap);
    p.EscPressed = false;
    const uint32_t t0 = GetTickCount();
    TRunBox box{};
    if (row.Rect && c->SelectionBox(box.X1, box.Y1, box.X2, box.Y2)) row.Rect(p, v, box);
    else row.Whole(p, v);
    const uint32_t ms = GetTickCount() - t0;
    if (!row.NoViewRefresh) c->ImagingView1->Update();
    p.ClearAllRedo();
    if (!row.NoTime) ShowRunTime(form, ms, timeBox());
}

} // namespace sx
