// The test bar: its tool bar shown and hidden, the buttons' places and
// enabling, the dialog buttons against direct calls of their members, the
// ten fast medians, the FMVMF beta sweep, the correlated impulses and the
// two timing tests.
#include "../batch/sweepfixture.h"
#include "runfixture.h"

#include "app/batch/filtertestpar.h"
#include "app/runs/addnoisedialog.h"
#include "core/imagingintf.h"
#include "noise/imagingprocnoise.h"
#include "noise/members.h"
#include "platform/messages.h"

#include <QAction>
#include <QCoreApplication>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>

// Helpers keep to this file when test files are compiled together.
namespace testbar_test {

using namespace sx;
using namespace sx::imagetest;

namespace {

QToolButton* Button(TMainForm* f, const char* name) {
    auto* b = f->findChild<QToolButton*>(name);
    EXPECT_NE(b, nullptr) << name;
    return b;
}

// The names of a tool bar's widgets, "-" for a separator.
std::vector<std::string> BarNames(TMainForm* f, const char* bar) {
    std::vector<std::string> names;
    QToolBar* tb = f->ToolBar(bar);
    for (QAction* a : tb->actions()) {
        if (a->isSeparator()) names.push_back("-");
        else if (QWidget* w = tb->widgetForAction(a)) names.push_back(w->objectName().toStdString());
    }
    return names;
}

// Beta2 is left out: it follows the diffusion direction that FillPath sets.
const std::vector<const char*> kInputs = {"EBeta1", "EAlpha",  "ELambda", "SENPass", "SEMask_Size",
                                          "SESteps", "SEkappa", "SEthr",   "CB_Norm", "AlphaModeRG"};

std::vector<std::string> EnabledInputs(QDialog* d) {
    std::vector<std::string> on;
    for (const char* n : kInputs)
        if (d->findChild<QWidget*>(n)->isEnabled()) on.push_back(n);
    return on;
}

// What a button puts back: everything but the enabled states.
std::string Shape(QDialog& d) {
    return QString::fromStdString(Snapshot(d)).remove(QRegularExpression(" (on|off)(?= )")).toStdString();
}

// The member of that name through its descriptor, values in declared order.
void CallByName(TImagingProcNoise& p, const char* name, std::vector<double> values) {
    const TMemberDesc* m = FindMember(name);
    ASSERT_NE(m, nullptr) << name;
    ASSERT_EQ(m->Params.size(), values.size()) << name;
    TMemberCall call;
    call.Values = std::move(values);
    call.OutFileName = "Output.bmp";
    m->Entry(p, call);
}

} // namespace

TEST_F(RunTest, TestBarButtonsTheirPlacesAndTheToggle) {
    EXPECT_EQ(BarNames(form, "TBTest"),
              (std::vector<std::string>{"TB_Test1", "TB_Test2", "ToolButton7", "ToolButton11", "ToolButton13",
                                        "ToolButton14", "ToolButton43", "ToolButton45", "ToolButton46",
                                        "ToolButton44"}));
    std::vector<std::string> rank = BarNames(form, "TB_Rank_Order_Filters");
    ASSERT_GE(rank.size(), 9u);
    EXPECT_EQ(std::vector<std::string>(rank.end() - 9, rank.end()),
              (std::vector<std::string>{"-", "-", "ToolButton51", "ToolButton52", "ToolButton53", "ToolButton55",
                                        "ToolButton56", "ToolButton50", "ToolButton49"}));
    EXPECT_EQ(Button(form, "ToolButton52")->toolTip(), "FDPA_2STEPS_TEST");
    EXPECT_EQ(Button(form, "ToolButton53")->toolTip(), "FDPA_2STEPS_TEST2");
    EXPECT_TRUE(Button(form, "ToolButton51")->text().isEmpty());

    // The standard bar ends with the toggle and a button without a command.
    QToolBar* standard = form->ToolBar("TBStandard");
    const QList<QAction*> ends = standard->actions().mid(standard->actions().size() - 2);
    ASSERT_EQ(ends.size(), 2);
    EXPECT_EQ(ends[0]->objectName(), "TBShowTestBar");
    EXPECT_EQ(standard->widgetForAction(ends[1])->objectName(), "TBStandardSpare");

    // Hidden at start, in a band of its own; the check button shows it
    // exactly while it is down.
    QToolBar* test = form->ToolBar("TBTest");
    EXPECT_TRUE(form->toolBarBreak(test));
    auto* toggle = form->findChild<QAction*>("TBShowTestBar");
    EXPECT_FALSE(test->isVisible());
    EXPECT_EQ(toggle->toolTip(), "Show/Hide Test Toolbar");
    toggle->trigger();
    EXPECT_TRUE(test->isVisible());
    toggle->trigger();
    EXPECT_FALSE(test->isVisible());

    // Enabled with an image window, disabled without one.
    for (const char* n : {"TB_Test1", "ToolButton7", "ToolButton43", "ToolButton49", "ToolButton56"})
        EXPECT_TRUE(Button(form, n)->isEnabled()) << n;
    child->Modified = false;
    form->MdiArea()->closeAllSubWindows();
    QCoreApplication::processEvents();
    for (const char* n : {"TB_Test1", "ToolButton7", "ToolButton43", "ToolButton49", "ToolButton56"})
        EXPECT_FALSE(Button(form, n)->isEnabled()) << n;
    child = form->OpenImageWindow("again.bmp", true);
}

// Each dialog button: its caption and inputs, the pixels of its member
// called directly, where the time shows, and the dialog put back after OK,
// Cancel and a text that is no number.
TEST_F(RunTest, TestBarDialogButtons) {
    // FillPath's values.
    constexpr double P = 3, S = 2, A = 0.6, B = 1.4, L = 0.3, AM = 0, N = 2;
    using On = std::vector<std::string>;
    const On path = {"EBeta1", "EAlpha", "SENPass", "SESteps", "CB_Norm", "AlphaModeRG"};
    struct Case {
        const char* button;
        const char* caption;
        On on;
        const char* member;
        std::vector<double> values;
        bool timeOnCancel;
        const char* badReal;
    };
    const Case cases[] = {
        {"TB_Test1", "FDPA, Adaptive Beta", {"EBeta1", "SENPass", "SESteps", "CB_Norm"}, "FDPAAdaptive",
         {P, S, B, N, 1}, false, "EBeta1"},
        {"TB_Test2", "Filter Parameters", {"EBeta1", "EAlpha", "SENPass", "SEMask_Size", "SESteps", "CB_Norm", "AlphaModeRG"},
         "DPARunAway", {P, A, B, AM, N}, false, "EAlpha"},
        {"ToolButton44", "DPA Filter", {"EBeta1", "EAlpha", "ELambda", "SENPass", "SESteps", "CB_Norm", "AlphaModeRG"},
         "AnisoDPA1st", {P, S, A, B, L, AM, N}, true, "ELambda"},
        {"ToolButton45", "FDPA Filter", path, "StudentKernelTestR1", {P, B}, true, "EBeta1"},
        {"ToolButton46", "FPDA Filter", path, "StudentKernelTestR2", {P, B}, true, "EBeta1"},
        {"ToolButton50", "FMVMF Parameters", {"EBeta1", "SENPass", "SEMask_Size", "CB_Norm"}, "FMVMFTestNoStat",
         {P, B, N}, false, "EBeta1"},
        {"ToolButton52", "FDPA Filter", path, "FDPA2StepsTest", {P, A, B, AM, 0}, false, "EAlpha"},
        // Kappa read from its disabled box, Thr 50 whatever the box says.
        {"ToolButton53", "FDPA Filter", path, "FDPA_ND", {4, 50, A, B, P, AM, 0}, false, "EBeta1"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.button);
        NewForm(32, 24);
        TFTemp& d = *form->FTemp();
        FillPath(&d);
        // FillPath's mask size 1: the test FMVMF passes 1 whatever it says.
        if (k.button == std::string("ToolButton50")) d.SEMask_Size->setValue(2);
        d.CBTime->setChecked(false);
        const std::string shape = Shape(d);
        QString caption;
        std::vector<std::string> on;
        Answer([&](QDialog* q) {
            caption = q->windowTitle();
            on = EnabledInputs(q);
        });
        const auto input = Pixels(child->Bitmap());
        Button(form, k.button)->click();
        EXPECT_EQ(caption.toStdString(), k.caption);
        EXPECT_EQ(on, k.on);
        EXPECT_TRUE(form->StatusText(1).contains(QRegularExpression("^ time:\\d+ ms$"))) << form->StatusText(1).toStdString();
        EXPECT_EQ(child->UndoCount(), 1);
        EXPECT_EQ(Shape(d), shape);
        const auto viaButton = Pixels(child->Bitmap());
        EXPECT_NE(viaButton, input);
        form->Action("EditUndo")->trigger();
        ASSERT_EQ(Pixels(child->Bitmap()), input);
        CallByName(*child->ImagingProc1, k.member, k.values);
        EXPECT_EQ(Difference(Pixels(child->Bitmap()), viaButton), "");
        form->Action("EditUndo")->trigger();

        // Cancel: the time (0) only where the button shows it then, the box too.
        d.CBTime->setChecked(true);
        const std::string ticked = Shape(d);
        {
            Shown shown;
            form->SetStatusText(1, "");
            Answer(nullptr, QDialog::Rejected);
            Button(form, k.button)->click();
            EXPECT_EQ(form->StatusText(1).toStdString(), k.timeOnCancel ? " time:0 ms" : "");
            EXPECT_EQ(shown.texts, k.timeOnCancel ? std::vector<std::string>{"0 ms"} : std::vector<std::string>{});
            EXPECT_EQ(Shape(d), ticked);
        }
        // A real that is no number: the message, nothing filtered.
        {
            Shown shown;
            const int undo = child->UndoCount();
            Answer([&](QDialog* q) { q->findChild<QLineEdit*>(k.badReal)->setText("x"); });
            const auto before = Pixels(child->Bitmap());
            Button(form, k.button)->click();
            EXPECT_EQ(shown.texts, std::vector<std::string>{"'x' is not a valid floating point value"});
            EXPECT_EQ(Pixels(child->Bitmap()), before);
            EXPECT_EQ(child->UndoCount(), undo);
            d.findChild<QLineEdit*>(k.badReal)->setText(k.badReal == std::string("EAlpha")    ? "0.6"
                                                        : k.badReal == std::string("ELambda") ? "0.3"
                                                                                              : "1.4");
            EXPECT_EQ(Shape(d), ticked);
        }
    }
}

// With a selection the test FMVMF runs the rectangle member on the box,
// with the mask size chosen.
TEST_F(RunTest, TestBarFmvmfOnASelection) {
    NewForm(32, 24);
    Select(child, 10, 5, 19, 14);
    Answer([](QDialog* q) {
        FillPath(q);
        static_cast<TFTemp*>(q)->SEMask_Size->setValue(2);
    });
    const auto input = Pixels(child->Bitmap());
    Button(form, "ToolButton50")->click();
    const auto viaButton = Pixels(child->Bitmap());
    form->Action("EditUndo")->trigger();
    ASSERT_EQ(Pixels(child->Bitmap()), input);
    child->ImagingProc1->FMVMFRect(10, 5, 19, 14, 3, 1.4, 2, false, "Output.bmp", 2);
    EXPECT_EQ(Difference(Pixels(child->Bitmap()), viaButton), "");
}

// Ten passes of the fast L2 median; only a box with the time.
TEST_F(RunTest, TestBarTenFastMedians) {
    Shown shown;
    form->SetStatusText(1, "kept");
    const auto input = Pixels(child->Bitmap());
    Button(form, "ToolButton51")->click();
    ASSERT_EQ(shown.texts.size(), 1u);
    EXPECT_TRUE(QString::fromStdString(shown.texts[0]).contains(QRegularExpression("^\\d+ ms$"))) << shown.texts[0];
    EXPECT_EQ(form->StatusText(1), "kept");
    EXPECT_EQ(child->UndoCount(), 1);
    const auto viaButton = Pixels(child->Bitmap());
    form->Action("EditUndo")->trigger();
    ASSERT_EQ(Pixels(child->Bitmap()), input);
    child->ImagingProc1->VMF3x3(10, NormL2, false, "non");
    EXPECT_EQ(Difference(Pixels(child->Bitmap()), viaButton), "");
}

// The timing tests give the image of VMF3x3 with L1 and their passes, for a
// 24-bit and an 8-bit gray image, and show only a box; an empty image
// gives nothing at all.
TEST_F(RunTest, TestBarTimingTests) {
    struct Case {
        const char* button;
        int passes;
        TPxBitmapPixelFormat format;
    };
    for (const Case& k : {Case{"ToolButton55", 10, Pixel24RGB}, Case{"ToolButton56", 100, Pixel24RGB},
                          Case{"ToolButton55", 10, Pixel8Gray}, Case{"ToolButton56", 100, Pixel8Gray}}) {
        SCOPED_TRACE(std::string(k.button) + " format " + std::to_string(k.format));
        NewForm(19, 13);
        if (k.format != Pixel24RGB) child->Bitmap().SetPixelFormat(k.format);
        TImagingProcNoise want;
        want.GetPxBitmap()->Assign(child->Bitmap());
        Shown shown;
        form->SetStatusText(1, "kept");
        Button(form, k.button)->click();
        ASSERT_EQ(shown.texts.size(), 1u);
        EXPECT_TRUE(QString::fromStdString(shown.texts[0]).contains(QRegularExpression("^\\d+ ms$")));
        EXPECT_EQ(form->StatusText(1), "kept");
        EXPECT_EQ(child->UndoCount(), 1);
        EXPECT_EQ(child->RedoCount(), 0);
        want.VMF3x3(k.passes, NormL1, false, "non");
        EXPECT_EQ(Difference(Pixels(child->Bitmap()), Pixels(*want.GetPxBitmap())), "");
    }
    for (const char* button : {"ToolButton55", "ToolButton56"}) {
        child->Bitmap().FreeImage();
        Shown shown;
        const int undo = child->UndoCount();
        Button(form, button)->click();
        EXPECT_TRUE(shown.texts.empty()) << button;
        EXPECT_EQ(child->UndoCount(), undo) << button;
    }
}

// Cancelled, the correlated impulses leave the image but an undo entry;
// accepted, they change it.
TEST_F(RunTest, TestBarCorrelatedImpulses) {
    const auto input = Pixels(child->Bitmap());
    Answer(nullptr, QDialog::Rejected);
    Button(form, "ToolButton43")->click();
    EXPECT_EQ(Pixels(child->Bitmap()), input);
    EXPECT_EQ(child->UndoCount(), 1);
    EXPECT_TRUE(form->Action("EditUndo")->isEnabled());
    Answer([](QDialog* q) { static_cast<TFAddNoiseDLG*>(q)->TBP->setValue(30); });
    Button(form, "ToolButton43")->click();
    EXPECT_NE(Pixels(child->Bitmap()), input);
    EXPECT_EQ(child->UndoCount(), 2);
}

// The FMVMF beta sweep: 0.1 to 0.3 by 0.1 runs three steps and ends on the
// input; with "Statistic" the memo holds the title, the header and a row per
// pass and step; a step of 0 is refused before anything is pushed.
TEST_F(SweepTest, TestBarFmvmfSweep) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string ref = dir.filePath("ref.bmp").toStdString();
    {
        TPxBitmap b;
        FillRandom(b, kW, kH, 8);
        std::unique_ptr<IPxImageIO> io = NewImageIO();
        io->AttachPxBitmap(&b);
        io->SaveToFile(ref);
    }
    const QString caption = d->windowTitle();
    QString shownCaption;
    const auto input = Pixels(child->Bitmap());
    d->Memo1->clear();
    Answer([&](TFFilterTestPar& t) {
        shownCaption = t.windowTitle();
        EXPECT_FALSE(t.SESteps->isEnabled());
        EXPECT_FALSE(t.GBAlpha->isEnabled());
        EXPECT_TRUE(t.SEMask_Size->isEnabled());
        EXPECT_TRUE(t.CBCalcStat->isEnabled());
        SetBeta(t, {"0.1", "0.3", "0.1", true});
        t.SENPass->setValue(2);
        t.CBCalcStat->setChecked(true);
        t.OrgFileName = QString::fromStdString(ref);
    });
    form->findChild<QToolButton*>("ToolButton49")->click();
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(shownCaption, "FMVMF Batch Parameters");
    EXPECT_EQ(d->windowTitle(), caption);
    EXPECT_EQ(Pixels(child->Bitmap()), input);
    EXPECT_EQ(form->StatusText(1), "Beta=0.3");
    const QStringList lines = d->Memo1->toPlainText().split('\n');
    ASSERT_EQ(lines.size(), 8);
    EXPECT_EQ(lines.mid(0, 2), (QStringList{"FMVMF_TEST", "Beta;iter;NMSE;RMSE;SNR;PSNR;NCD"}));
    const char* prefixes[] = {"0.1; 1;", "0.1; 2;", "0.2; 1;", "0.2; 2;", "0.3; 1;", "0.3; 2;"};
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(lines[2 + i].startsWith(prefixes[i])) << lines[2 + i].toStdString();

    d->hide();
    d->CBCalcStat->setChecked(false);
    const int undo = child->UndoCount();
    Answer([](TFFilterTestPar& t) {
        SetBeta(t, {"0.1", "0.3", "0", true});
        t.CBCalcStat->setChecked(true);
    });
    d->Memo1->clear();
    form->findChild<QToolButton*>("ToolButton49")->click();
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_EQ(child->UndoCount(), undo);
    EXPECT_TRUE(d->Memo1->toPlainText().isEmpty());
}

} // namespace testbar_test
