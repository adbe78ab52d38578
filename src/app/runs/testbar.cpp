// The test bar: the ten buttons of the Test Toolbar and the seven at the end
// of "Rank Order Filters". Most repeat a single run with a test variant of a
// filter (rows of the run executor, set up as the runs they copy); one is a
// beta sweep of the sweep engine; two time the 3 x 3 vector median on working
// matrices of their own. They follow the frame's rule: disabled without an
// image window and while a command works.
#include "app/batch/sweep.h"
#include "app/childwin.h"
#include "app/mainform.h"
#include "app/runs/addnoisedialog.h"
#include "app/runs/membercall.h"
#include "app/runs/runexecutor.h"
#include "core/imagingproc.h"
#include "core/pxbitmap.h"
#include "noise/imagingprocnoise.h"
#include "noise/vmftiming.h"
#include "platform/messages.h"
#include "platform/system.h"
#include "view/imagingview.h"

#include <QAction>
#include <QPainter>
#include <QPixmap>
#include <QToolBar>
#include <QToolButton>
#include <functional>
#include <stdexcept>
#include <string>

namespace sx {

namespace {

using BarProc = TImagingProcNoise;
using BarValues = TRunValues;

const TRunRow& RunRowOf(std::string_view action) {
    for (const TRunRow& r : RunRows())
        if (r.Action == action) return r;
    throw std::logic_error("No run " + std::string(action));
}

// A run's row with another member in place of its own.
TRunRow CallingInstead(TRunRow r, std::string_view member, std::vector<TMemberArg> args = {}) {
    r.Members = {member};
    r.Whole = [member, args = std::move(args)](BarProc& p, const BarValues& v) { CallMember(p, member, v, args); };
    return r;
}

// The Student kernel tests: path length and weights shown, the weight read.
TRunRow StudentRow(std::string_view caption, std::string_view member) {
    return CallingInstead({.Caption = caption,
                           .On = {"CB_Norm", "SESteps", "EAlpha", "EBeta1", "SENPass", "AlphaModeRG"},
                           .Off = {"SEMask_Size", "ELambda"},
                           .Limits = {{.Spin = "SESteps", .Max = 4}},
                           .Reals = rrBeta,
                           .TimeOnCancel = true},
                          member);
}

// The dialog buttons, by button name.
const std::vector<std::pair<std::string_view, TRunRow>>& ButtonRows() {
    static const std::vector<std::pair<std::string_view, TRunRow>> rows = [] {
        std::vector<std::pair<std::string_view, TRunRow>> r;
        r.emplace_back("TB_Test1", RunRowOf("NoiseFRWA_BetaAdapt"));
        r.emplace_back("TB_Test2", CallingInstead({.On = {"CB_Norm", "SEMask_Size", "EAlpha", "EBeta1", "SENPass",
                                                          "AlphaModeRG"},
                                                   .Off = {"ELambda"},
                                                   .Reals = rrAlpha | rrBeta},
                                                  "DPARunAway"));
        TRunRow aniso = RunRowOf("NoiseAniso_GPA_1st");
        aniso.Caption = "DPA Filter";
        r.emplace_back("ToolButton44", std::move(aniso));
        r.emplace_back("ToolButton45", StudentRow("FDPA Filter", "StudentKernelTestR1"));
        r.emplace_back("ToolButton46", StudentRow("FPDA Filter", "StudentKernelTestR2"));
        // The test FMVMF has the 3 x 3 window whatever mask size is chosen;
        // the rectangle member takes the mask size.
        r.emplace_back("ToolButton50", CallingInstead(RunRowOf("NoiseFMVMF"), "FMVMFTestNoStat"));
        // Kappa is read although the button leaves it disabled; the norm is L1.
        r.emplace_back("ToolButton52", CallingInstead(RunRowOf("NoiseFRWA"), "FDPA2StepsTest", {{"Norm", {}, 0}}));
        r.emplace_back("ToolButton53",
                       CallingInstead(RunRowOf("NoiseFRWA"), "FDPA_ND", {{"Norm", {}, 0}, {"Thr", {}, 50}}));
        return r;
    }();
    return rows;
}

// The test FMVMF over beta, with its statistics rows.
const TSweepRow& FmvmfSweep() {
    static const TSweepRow row{
        .Action = "ToolButton49",
        .Caption = "FMVMF Batch Parameters",
        .Mask = true,
        .Statistic = true,
        .Title = "FMVMF_TEST",
        .Header = "Beta;iter;NMSE;RMSE;SNR;PSNR;NCD",
        .Whole = [](BarProc& p, const TSweepValues& v) { CallMember(p, "FMVMFTest", v, {}, v.CalcStat, v.OrgFileName); },
        .Rect = TSweepRectMember(RunRowOf("NoiseFMVMF").Rect),
        .Members = {"FMVMFTest"}};
    return row;
}

void ShowTime(uint32_t ms) { ShowMessage(std::to_string(ms) + " ms"); }

// Correlated impulses: the undo step goes first, so a cancelled dialog
// leaves an entry that restores the unchanged image.
void CorrelatedImpulses(TMainForm& f) {
    TMDIChild* c = f.ActiveChild();
    if (!c) return;
    TRunGuard guard(f);
    BarProc& p = *c->ImagingProc1;
    p.PushUndo(UndoBitmap);
    TFAddNoiseDLG& d = *f.FAddNoiseDLG();
    if (f.RunDialog(&d) == QDialog::Accepted) {
        const double tbp = d.TBP->value() / 100.0;
        p.EscPressed = false;
        p.AddCorrelatedImpulsiveNoise(tbp, tbp);
    }
    c->ImagingView1->Update();
    p.ClearAllRedo();
}

// Ten passes of the fast L2 vector median; only a box shows the time.
void TenFastMedians(TMainForm& f) {
    TMDIChild* c = f.ActiveChild();
    if (!c) return;
    TRunGuard guard(f);
    BarProc& p = *c->ImagingProc1;
    p.PushUndo(UndoBitmap);
    p.EscPressed = false;
    const uint32_t t0 = GetTickCount();
    p.VMF3x3(10, NormL2, false, "non");
    const uint32_t ms = GetTickCount() - t0;
    c->ImagingView1->Update();
    p.ClearAllRedo();
    ShowTime(ms);
}

// The timing tests: the image shown after each pass, the time in a box.
void TimingTest(TMainForm& f, TVmfTimingCells cells, int passes) {
    TMDIChild* c = f.ActiveChild();
    if (!c) return;
    BarProc& p = *c->ImagingProc1;
    p.RewrapAttachedBitmap();
    TPxBitmap& b = *p.GetPxBitmap();
    if (b.GetWidth() <= 0 || b.GetHeight() <= 0) return;
    TRunGuard guard(f);
    uint32_t t0 = GetTickCount();
    p.PushUndo(UndoBitmap);
    // The packed test starts its clock after the undo snapshot.
    if (cells == TVmfTimingCells::Packed) t0 = GetTickCount();
    VmfTiming(cells, b, passes, [c](int) {
        c->ImagingView1->Update();
        ProcessMessages();
    });
    const uint32_t ms = GetTickCount() - t0;
    p.NotifyImageChanged();
    ShowTime(ms);
    p.ClearAllRedo();
}

struct TTestButton {
    const char* Name;
    const char* Hint = "";
    const char* Picture = ""; // the few letters of its icon
};

// The pictures carry the buttons' numbers, so that a button is found by
// its name.
constexpr TTestButton kTestBar[] = {{"TB_Test1", "", "T1"},     {"TB_Test2", "", "T2"},     {"ToolButton7", "", "7"},
                                    {"ToolButton11", "", "11"}, {"ToolButton13", "", "13"}, {"ToolButton14", "", "14"},
                                    {"ToolButton43", "", "43"}, {"ToolButton45", "", "45"}, {"ToolButton46", "", "46"},
                                    {"ToolButton44", "", "44"}};
constexpr TTestButton kRankEnd[] = {{"ToolButton51", "", "51"},
                                    {"ToolButton52", "FDPA_2STEPS_TEST", "52"},
                                    {"ToolButton53", "FDPA_2STEPS_TEST2", "53"},
                                    {"ToolButton55", "", "55"},
                                    {"ToolButton56", "", "56"},
                                    {"ToolButton50", "", "50"},
                                    {"ToolButton49", "", "49"}};

// A 16 x 16 picture: the letters on a coloured tile.
QIcon BarPicture(const char* letters, QColor tile) {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(tile.darker(160));
    p.setBrush(tile);
    p.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);
    QFont font = p.font();
    font.setPixelSize(std::char_traits<char>::length(letters) > 1 ? 8 : 10);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, letters);
    p.end();
    return QIcon(pm);
}

} // namespace

void TMainForm::BuildTestBar() {
    QToolBar* test = ToolBar("TBTest");
    QToolBar* rank = ToolBar("TB_Rank_Order_Filters");
    // The Test Toolbar has a band of its own below the others.
    insertToolBarBreak(test);
    auto add = [this](QToolBar* bar, const TTestButton& t, QColor tile) {
        auto* button = new QToolButton(bar);
        button->setObjectName(t.Name);
        button->setIcon(BarPicture(t.Picture, tile));
        button->setToolTip(t.Hint);
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        bar->addWidget(button);
        FTestButtons.push_back(button);
        connect(button, &QToolButton::clicked, this, [this, name = std::string(t.Name)] { RunHandler(name); });
    };
    for (const TTestButton& t : kTestBar) add(test, t, QColor(190, 205, 235));
    rank->addSeparator();
    rank->addSeparator();
    for (const TTestButton& t : kRankEnd) add(rank, t, QColor(200, 230, 190));

    // The four buttons without a job do nothing when clicked.
    for (const char* n : {"ToolButton7", "ToolButton11", "ToolButton13", "ToolButton14"}) SetHandler(n, [] {});
    for (const auto& [name, row] : ButtonRows())
        if (MembersBuilt(row.Members)) SetHandler(std::string(name), [this, &row] { ExecuteRun(*this, row); });
    if (MembersBuilt(FmvmfSweep().Members)) SetHandler("ToolButton49", [this] { ExecuteSweep(*this, FmvmfSweep()); });
    SetHandler("ToolButton43", [this] { CorrelatedImpulses(*this); });
    SetHandler("ToolButton51", [this] { TenFastMedians(*this); });
    SetHandler("ToolButton55", [this] { TimingTest(*this, TVmfTimingCells::Bytes, 10); });
    SetHandler("ToolButton56", [this] { TimingTest(*this, TVmfTimingCells::Packed, 100); });

    QAction* show = findChild<QAction*>("TBShowTestBar");
    show->setIcon(BarPicture("T", QColor(245, 225, 140)));
    // The standard bar ends with a button that has no command.
    QToolBar* standard = ToolBar("TBStandard");
    auto* spare = new QToolButton(standard);
    spare->setObjectName("TBStandardSpare");
    spare->setAutoRaise(true);
    standard->addWidget(spare);
}

} // namespace sx
