// The single runs of the digital-path and diffusion filters beyond the table
// of every run: step counts without a body, the mean SHARK, the noise
// detecting FDPA, the dialog the adaptive and anisotropic runs leave, the
// runs' marks and their enabling.
#include "runfixture.h"

#include "app/runs/membercall.h"
#include "app/runs/runexecutor.h"
#include "app/runs/vmfdialog.h"
#include "noise/imagingprocnoise.h"
#include "noise/members.h"
#include "platform/messages.h"
#include "platform/numtext.h"

#include <QAction>
#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <set>

using namespace sx;
using namespace sx::imagetest;

namespace {

const TRunRow& RowOf(std::string_view action) {
    for (const TRunRow& r : RunRows())
        if (r.Action == action) return r;
    throw std::logic_error("no run " + std::string(action));
}

// Runs a row as the frame does: a raised error becomes its message.
void RunRow(TMainForm& form, const TRunRow& row) {
    try {
        ExecuteRun(form, row);
    } catch (const std::exception& e) {
        ShowMessage(e.what());
    }
}

} // namespace

// An action is bound exactly when the members of its run are built.
TEST_F(RunTest, RunsAreEnabledWhenTheirMembersAreBuilt) {
    for (const TRunRow& r : RunRows())
        EXPECT_EQ(form->Action(std::string(r.Action))->isEnabled(), MembersBuilt(r.Members)) << r.Action;
    // Without an image window the runs, the Tests menu among them, are disabled.
    child->Modified = false;
    form->MdiArea()->closeAllSubWindows();
    QCoreApplication::processEvents();
    for (const char* a : {"NoiseTestFuzzy1", "NoiseTestFuzzy4", "NoiseTestDPA_first_fast", "FDPA_ND", "NoiseGPA_1st"})
        EXPECT_FALSE(form->Action(a)->isEnabled()) << a;
    child = form->OpenImageWindow("again.bmp", true);
}

// Cancel shows " time:0 ms" (and the box with "Time" ticked) for the marked
// runs only; the image and the undo list stay.
TEST_F(RunTest, TimeOnCancel) {
    const std::set<std::string> marked = {
        "NoiseGPA_last",      "NoiseNormalWalk1",        "NoiseEscapingParticleRGBVector", "NoiseGPA_1st",
        "NoiseSHARK2",        "NoiseAniso_GPA_1st",      "NoiseAnisotropicDiffusion",      "NoiseTestFuzzy1",
        "NoiseTestFuzzy2",    "NoiseTestFuzzy3",         "NoiseTestFuzzy4",                "NoiseTestDPA_first_fast"};
    form->FTemp()->CBTime->setChecked(true);
    form->FVMF()->CBTime->setChecked(true);
    const auto input = Pixels(child->Bitmap());
    for (const TRunRow& r : RunRows()) {
        const bool mark = marked.count(std::string(r.Action)) != 0;
        Shown shown;
        form->SetStatusText(1, "");
        Answer(nullptr, QDialog::Rejected);
        ExecuteRun(*form, r);
        EXPECT_EQ(form->StatusText(1), mark ? " time:0 ms" : "") << r.Action;
        EXPECT_EQ(shown.texts, mark ? std::vector<std::string>{"0 ms"} : std::vector<std::string>{}) << r.Action;
    }
    EXPECT_EQ(Pixels(child->Bitmap()), input);
    EXPECT_EQ(child->UndoCount(), 0);
}

// "DPA (last)" and the mean SHARK filter 2 and 3 steps; other counts show
// the message, leave the image and still end as a run does.
TEST_F(RunTest, StepCountsWithoutABody) {
    struct Case {
        const char* action;
        int steps;
        bool filters;
    };
    const Case cases[] = {{"NoiseGPA_last", 1, false}, {"NoiseGPA_last", 2, true}, {"NoiseGPA_last", 3, true},
                          {"NoiseGPA_last", 4, false}, {"NoiseSHARK_AMF", 4, false}, {"NoiseSHARK_AMF", 1, false},
                          {"NoiseSHARK_AMF", 3, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.action) + " " + std::to_string(k.steps));
        const TRunRow& row = RowOf(k.action);
        // The mean SHARK calls no member for a count without a body.
        if (!MembersBuilt(row.Members) && (k.filters || k.action != std::string("NoiseSHARK_AMF"))) continue;
        NewForm(32, 24);
        const auto input = Pixels(child->Bitmap());
        Shown shown;
        Answer([&](QDialog* d) {
            FillPath(d);
            static_cast<TFTemp*>(d)->SESteps->setValue(k.steps);
        });
        RunRow(*form, row);
        EXPECT_EQ(shown.texts.empty(), k.filters);
        if (!k.filters) {
            EXPECT_EQ(shown.texts, std::vector<std::string>{"Sorry :(, not implemented yet"});
        }
        EXPECT_EQ(Pixels(child->Bitmap()) != input, k.filters);
        EXPECT_EQ(child->UndoCount(), 1);
        EXPECT_TRUE(form->StatusText(1).startsWith(" time:"));
    }
}

// Canberra chosen: the list shows L1, the filter runs on L1, the detection
// inputs are enabled for the run only.
TEST_F(RunTest, NoiseDetectingFdpaRunsOnL1) {
    TFTemp& d = *form->FTemp();
    d.CB_Norm->setCurrentIndex(NormCanberra);
    int shownNorm = -1;
    bool detection = false;
    Answer(
        [&](QDialog*) {
            shownNorm = d.CB_Norm->currentIndex();
            detection = d.SEkappa->isEnabled() && d.SEthr->isEnabled();
        },
        QDialog::Rejected);
    ExecuteRun(*form, RowOf("FDPA_ND"));
    EXPECT_EQ(shownNorm, 0);
    EXPECT_TRUE(detection);
    EXPECT_EQ(d.CB_Norm->currentIndex(), 0);
    EXPECT_FALSE(d.SEkappa->isEnabled());
    EXPECT_FALSE(d.SEthr->isEnabled());
    if (!FindMember("FDPA_ND")) GTEST_SKIP() << "FDPA_ND is not built";
    // Canberra picked in the dialog changes nothing either.
    const auto input = Pixels(child->Bitmap());
    Answer([&](QDialog* q) {
        FillPath(q);
        d.CB_Norm->setCurrentIndex(NormCanberra);
    });
    form->Action("FDPA_ND")->trigger();
    const auto viaRun = Pixels(child->Bitmap());
    form->Action("EditUndo")->trigger();
    ASSERT_EQ(Pixels(child->Bitmap()), input);
    TMemberCall call;
    call.Values = {4, 60, 0.6, 1.4, 3, 0, NormL1};
    FindMember("FDPA_ND")->Entry(*child->ImagingProc1, call);
    EXPECT_EQ(Difference(Pixels(child->Bitmap()), viaRun), "");
    EXPECT_FALSE(d.SEkappa->isEnabled());
}

// The adaptive runs show "Gamma:" and two steps, then give back the label and
// the Steps range and value; the adaptive FDPA raises 1 to 2 and keeps it.
TEST_F(RunTest, AdaptiveRunsGiveBackTheSteps) {
    TFTemp& d = *form->FTemp();
    for (const char* a : {"NoiseGPA2_last_BetaAdapt", "NoiseGPA_1st_BetaAdapt", "NoiseDIR_GPA_1st_BetaAdapt",
                          "NoiseDIR_GPA_last_BetaAdapt", "NoiseFRWA_BetaAdapt"}) {
        const bool fdpa = a == std::string("NoiseFRWA_BetaAdapt");
        d.SESteps->setRange(1, 5);
        d.SESteps->setValue(fdpa ? 1 : 3);
        QString label;
        int min = 0, max = 0, value = 0;
        Answer(
            [&](QDialog*) {
                label = d.Label1->text();
                min = d.SESteps->minimum();
                max = d.SESteps->maximum();
                value = d.SESteps->value();
            },
            QDialog::Rejected);
        ExecuteRun(*form, RowOf(a));
        EXPECT_EQ(label, "Gamma:") << a;
        EXPECT_EQ(std::vector<int>({min, max, value}), fdpa ? std::vector<int>({2, 4, 2}) : std::vector<int>({2, 2, 2}))
            << a;
        EXPECT_EQ(d.Label1->text(), "Beta:") << a;
        EXPECT_EQ(std::vector<int>({d.SESteps->minimum(), d.SESteps->maximum(), d.SESteps->value()}),
                  std::vector<int>({1, 5, fdpa ? 2 : 3}))
            << a;
    }
}

// The anisotropic run widens the dialog to show the direction, puts the
// conduction function and beta2 in the places of the norm and the steps, and
// converts the default beta2 in either locale.
TEST_F(RunTest, AnisotropicDiffusionReshapesTheDialog) {
    for (char separator : {'.', ','}) {
        ScopedDecimalSeparator locale(separator);
        NewForm(32, 24); // the default beta2 is written with the locale's separator
        TFTemp& d = *form->FTemp();
        d.CBTime->setChecked(true);
        const int width = d.width();
        const QRect direction = d.RGDiffDirection->geometry(), function = d.CB_DiffCoef->geometry(),
                    beta2 = d.EBeta2->geometry();
        TRunRow row = RowOf("NoiseAnisotropicDiffusion");
        double seenBeta2 = 0;
        row.Whole = [&](TImagingProcNoise&, const TRunValues& v) {
            seenBeta2 = v.Beta2;
            // Shown while it runs.
            EXPECT_FALSE(d.RGDiffDirection->isHidden());
            EXPECT_FALSE(d.CB_DiffCoef->isHidden());
        };
        struct Seen {
            int width;
            QStringList labels;
            bool norm, steps, function, beta2, direction, fits, still;
        } seen{};
        Answer([&](QDialog*) {
            seen = {d.width(),
                    {d.Label3->text(), d.Label6->text(), d.Label4->text()},
                    d.CB_Norm->isHidden(),
                    d.SESteps->isHidden(),
                    d.CB_DiffCoef->isHidden(),
                    d.EBeta2->isHidden(),
                    d.RGDiffDirection->isHidden(),
                    d.RGDiffDirection->geometry().right() < d.width(),
                    d.RGDiffDirection->geometry() == direction && d.CB_DiffCoef->geometry() == function &&
                        d.EBeta2->geometry() == beta2};
        });
        Shown shown;
        RunRow(*form, row);
        EXPECT_TRUE(shown.texts.size() == 1 && shown.texts[0].ends_with(" ms")) << separator;
        EXPECT_DOUBLE_EQ(seenBeta2, 1.1) << separator;
        EXPECT_EQ(seen.width, width + 90);
        EXPECT_EQ(seen.labels, (QStringList{"gamma:", "beta2:", "Cn:"}));
        EXPECT_TRUE(seen.norm && seen.steps);
        EXPECT_FALSE(seen.function || seen.beta2 || seen.direction);
        EXPECT_TRUE(seen.fits && seen.still);
        EXPECT_EQ(d.width(), width);
        EXPECT_EQ((QStringList{d.Label3->text(), d.Label6->text(), d.Label4->text()}),
                  (QStringList{"Alpha:", "Steps:", "Norm:"}));
        EXPECT_TRUE(d.RGDiffDirection->isHidden() && d.CB_DiffCoef->isHidden() && d.EBeta2->isHidden());
        EXPECT_FALSE(d.CB_Norm->isHidden() || d.SESteps->isHidden());
        EXPECT_TRUE(d.CB_Norm->isEnabled());
    }
}
