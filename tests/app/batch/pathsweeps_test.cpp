// Batch sweeps of the digital-path and diffusion filters: every member's
// set-up and calls (the members reached by name, each case waiting until its
// member is built), their statistics rows, and what the anisotropic sweep
// reads and puts back.
#include "sweepfixture.h"

#include "app/runs/membercall.h"
#include "core/imagingintf.h"
#include "noise/members.h"

#include <QAction>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <sstream>

using namespace sx;
using namespace sx::imagetest;

namespace {

void SetLambda(TFFilterTestPar& t, const TRangeText& r) {
    SetRange(t.ELambdaStart, t.ELambdaEnd, t.ELambdaIncr, t.CBLambdaIncrement, r);
}

// The values of FillPath: passes apart from steps, the norm apart from the
// alpha mode; alpha and beta of two values each (the dialog sweeps lambda
// and alpha never together).
void FillPath(TFFilterTestPar& t) {
    SetLambda(t, {"0.5", "1", "0.5", false});
    SetAlpha(t, {"1", "2", "1", true});
    SetBeta(t, {"0.5", "1", "0.5", true});
    t.SENPass->setValue(3);
    t.SESteps->setValue(2);
    t.SEMask_Size->setValue(2);
    t.CB_Norm->setCurrentIndex(3);
    t.RGAlphaMode->SetItemIndex(1);
    t.EBeta2->setText("1.3");
    t.CB_DiffCoef->setCurrentIndex(3);
    t.RGDiffDirection->SetItemIndex(2);
    t.CBCalcStat->setChecked(false);
}

// One step's values.
struct Step {
    double l, a, b;
};

// A member's parameters in declared order, as the names of FillPath's values
// ("1" is the constant one).
double ValueOf(const std::string& name, const Step& s) {
    const std::map<std::string, double> values = {{"P", 3},   {"S", 2},    {"M", 2},  {"N", 3}, {"AM", 0},
                                                  {"b2", 1.3}, {"DF", 3},  {"DD", 2}, {"1", 1}, {"a", s.a},
                                                  {"b", s.b},  {"l", s.l}};
    return values.at(name);
}

std::vector<double> Values(const char* params, const Step& s) {
    std::vector<double> v;
    std::istringstream in(params);
    for (std::string n; in >> n;) v.push_back(ValueOf(n, s));
    return v;
}

enum Swept { B, AB, LAB };

struct Case {
    const char* action;
    const char* caption;
    bool gamma;              // "Gamma setings" and "Gamma" in place of the Beta captions
    Swept swept;
    std::vector<int> steps;  // at show: enabled, minimum, maximum, value (from 1..5 = 3)
    bool mask, statistic;
    const char* member;
    const char* params;
};

const char* const kForm = "FFilterTestPar";

const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        {"NoiseBatchGPA_1st", kForm, false, AB, {1, 1, 4, 3}, false, true, "DPA1st", "P S a b AM N"},
        {"NoiseBatchGPA_1st_BetaAdapt", "DPA 1st Adaptive Beta, Batch Parameters", true, B, {0, 1, 5, 2}, false,
         false, "DPA1stAdaptive", "P S b N"},
        {"NoiseBatchAniso_GPA_1st", kForm, false, LAB, {1, 1, 4, 3}, false, true, "AnisoDPA1st", "P S a b l AM N"},
        {"NoiseBatchTrianglePath", kForm, false, AB, {0, 1, 5, 3}, false, false, "TrianglePath", "P a b AM N"},
        {"NoiseBatchDIR_GPA_1st", "Directional GPA Algorithm", false, AB, {1, 1, 4, 3}, false, true, "DirDPA1st",
         "P S a b AM N"},
        {"NoiseBatchDIR_GPA_1st_BetaAdapt", "Directional GPA_1st - Adaptive Beta, Batch Parameters", true, B,
         {0, 1, 5, 2}, false, false, "DirDPA1stAdaptive", "P S b N"},
        {"NoiseBatchGPA_last", kForm, false, AB, {1, 1, 4, 3}, false, true, "DPALast", "P S a b AM N"},
        {"NoiseBatchGPA2_last_AdaptiveBeta", "SAW2 Adaptive Beta, Batch Parameters", false, B, {0, 1, 5, 3}, false,
         true, "DPALast2StepsAdaptive", "P b N"},
        {"NoiseBatchEscapingParticleRGBVector", kForm, false, AB, {1, 1, 4, 3}, false, false, "EscapingPath",
         "P S a b AM N"},
        {"NoiseBatchDIR_GPA_last", "Directional SAW Algorithm", false, AB, {1, 1, 4, 3}, false, true, "DirDPALast",
         "P S a b AM N"},
        {"NoiseBatchDIR_GPA_last_BetaAdapt", "Directional GPA -last - Adaptive Beta, Batch Parameters", true, B,
         {0, 1, 5, 2}, false, false, "DirDPALastAdaptive", "P S b N"},
        {"NoiseBatchNonReturningRGBVector", kForm, false, AB, {0, 1, 5, 3}, false, false, "NonReturningWalk",
         "P a b AM N"},
        {"NoiseBatchNonReversingRGBVector", kForm, false, AB, {1, 1, 5, 3}, false, false, "NonReversingWalk",
         "P a b AM N"},
        {"NoiseBatchNormalWalkRGBVector", kForm, false, AB, {1, 1, 3, 3}, false, false, "NormalWalk", "P S a b AM N"},
        {"NoiseBatchFRWA", kForm, false, AB, {1, 1, 4, 3}, false, true, "FDPA", "P S a b AM N 1"},
        {"NoiseBatchFRWA_BetaAdapt", "FDPA last - Adaptive Beta, Batch Parameters", true, B, {1, 2, 4, 3}, false,
         true, "FDPAAdaptive", "P S b N 1"},
        {"NoiseBatchGRWA", kForm, false, AB, {1, 1, 4, 3}, true, true, "FDPA", "P S a b AM N M"},
        {"NoiseBatchAnisotropicDiffusion", kForm, false, LAB, {0, 1, 5, 3}, false, true, "AnisotropicDiffusion",
         "P a b b2 l AM DF DD"},
    };
    return cases;
}

// The steps of FillPath's ranges in loop order.
std::vector<Step> StepsOf(Swept swept) {
    std::vector<Step> steps;
    for (double a : swept == B ? std::vector<double>{1} : std::vector<double>{1, 2})
        for (double b : {0.5, 1.0}) steps.push_back({0.5, a, b});
    return steps;
}

// Empty when two folders hold the same files, else the first that differs.
std::string FilesDifference(const std::map<QString, QByteArray>& a, const std::map<QString, QByteArray>& b) {
    QStringList names;
    for (const auto& [n, bytes] : a)
        if (!b.count(n) || b.at(n) != bytes) names << n;
    for (const auto& [n, bytes] : b)
        if (!a.count(n)) names << n;
    return names.join(", ").toStdString();
}

// A reference image for the statistics, the size of the test image.
std::string WriteReference(const QTemporaryDir& dir, int w, int h) {
    const std::string name = dir.filePath("ref.bmp").toStdString();
    TPxBitmap b;
    FillRandom(b, w, h, 8);
    std::unique_ptr<IPxImageIO> io = NewImageIO();
    io->AttachPxBitmap(&b);
    io->SaveToFile(name);
    return name;
}

} // namespace

TEST_F(SweepTest, PathMembersSetUpAndCallTheirEntriesWithEachStepsValues) {
    ASSERT_EQ(Cases().size(), PathSweepRows().size());
    std::vector<std::string> waiting;
    for (const Case& k : Cases()) {
        SCOPED_TRACE(k.action);
        ASSERT_EQ(RowOf(k.action).Members, std::vector<std::string_view>{k.member});
        if (!FindMember(k.member)) {
            EXPECT_FALSE(form->Action(k.action)->isEnabled());
            waiting.push_back(k.action);
            continue;
        }
        ASSERT_TRUE(form->Action(k.action)->isEnabled());
        FillRandom(child->Bitmap(), kW, kH, 7);
        const auto input = Pixels(child->Bitmap());
        d->SESteps->setRange(1, 5);
        d->SESteps->setValue(3);
        d->SESteps->setEnabled(true);

        // The set-up the dialog shows.
        struct Seen {
            std::string caption, group, increment;
            std::vector<int> steps;
            bool alpha, lambda, mask, statistic, norm, function, direction;
            std::string label;
        } seen;
        QTemporaryDir swept, direct;
        Answer([&](TFFilterTestPar& t) {
            seen = {t.windowTitle().toStdString(),
                    t.GBBeta->title().toStdString(),
                    t.CBBetaIncrement->text().toStdString(),
                    {t.SESteps->isEnabled(), t.SESteps->minimum(), t.SESteps->maximum(), t.SESteps->value()},
                    t.GBAlpha->isEnabled() && t.RGAlphaMode->isEnabled(),
                    t.GBLambda->isEnabled() && t.CBLambdaIncrement->isEnabled(),
                    t.SEMask_Size->isEnabled(),
                    t.CBCalcStat->isEnabled(),
                    !t.CB_Norm->isHidden(),
                    !t.CB_DiffCoef->isHidden(),
                    t.RGDiffDirection->isEnabled(),
                    t.Label4->text().toStdString()};
            FillPath(t);
            t.CBToFile1->setChecked(true);
            t.SaveDialog1.FileName = swept.filePath("out.png");
        });
        d->RGDiffDirection->setEnabled(false);
        form->Action(k.action)->trigger();
        EXPECT_TRUE(shown.empty());
        const bool aniso = k.action == std::string("NoiseBatchAnisotropicDiffusion");
        EXPECT_EQ(seen.caption, k.caption);
        EXPECT_EQ(seen.group, k.gamma ? "Gamma setings" : "Beta settings: ");
        EXPECT_EQ(seen.increment, k.gamma ? "Gamma" : "Beta");
        EXPECT_EQ(seen.steps, k.steps);
        EXPECT_EQ(seen.alpha, k.swept != B);
        EXPECT_EQ(seen.lambda, k.swept == LAB);
        EXPECT_EQ(seen.mask, k.mask);
        EXPECT_EQ(seen.statistic, k.statistic);
        EXPECT_EQ(seen.norm, !aniso);
        EXPECT_EQ(seen.function, aniso);
        EXPECT_EQ(seen.direction, aniso);
        EXPECT_EQ(seen.label, aniso ? "Cn:" : "Norm:");
        EXPECT_EQ(Difference(Pixels(child->Bitmap()), input), "");

        // Each step's files are those of a direct call with its values.
        const TMemberDesc& m = *FindMember(k.member);
        for (const Step& s : StepsOf(k.swept)) {
            FillRandom(child->Bitmap(), kW, kH, 7);
            TMemberCall call;
            call.Values = Values(k.params, s);
            ASSERT_EQ(call.Values.size(), m.Params.size());
            call.ToFile = true;
            call.OutFileName = direct.filePath("out.png").toStdString();
            m.Entry(*child->ImagingProc1, call);
        }
        const auto files = Files(swept.path());
        EXPECT_FALSE(files.empty());
        EXPECT_EQ(FilesDifference(files, Files(direct.path())), "");

        FillRandom(child->Bitmap(), kW, kH, 7);
        ExpectDialogPutBack(k.action, FillPath);
    }
    for (const std::string& a : waiting) std::printf("disabled until its member is built: %s\n", a.c_str());
}

// The Steps a sweep shows, and their range and value back afterwards: the
// adaptive FDPA raises 1 to 2 for its run, the adaptive DPA forces 2.
TEST_F(SweepTest, StepsOfAPathSweep) {
    struct Case {
        const char* action;
        int value, shown;
    };
    for (const Case& k : {Case{"NoiseBatchNormalWalkRGBVector", 3, 3}, Case{"NoiseBatchFRWA_BetaAdapt", 1, 2},
                          Case{"NoiseBatchGPA_1st_BetaAdapt", 4, 2}}) {
        d->SESteps->setRange(1, 5);
        d->SESteps->setValue(k.value);
        int shownValue = 0;
        Answer([&](TFFilterTestPar& t) { shownValue = t.SESteps->value(); }, QDialog::Rejected);
        Run(RowOf(k.action));
        EXPECT_EQ(shownValue, k.shown) << k.action;
        EXPECT_EQ(std::vector<int>({d->SESteps->minimum(), d->SESteps->maximum(), d->SESteps->value()}),
                  std::vector<int>({1, 5, k.value}))
            << k.action;
    }
}

// "DPA (1st) Batch" with statistics: the title, the header and a row per
// pass and step whose prefix is the step's beta, alpha and the pass.
TEST_F(SweepTest, DpaSweepWritesARowPerPassAndStep) {
    QTemporaryDir dir;
    const std::string ref = WriteReference(dir, kW, kH);
    Answer([&](TFFilterTestPar& t) {
        SetAlpha(t, {"1", "2", "1", true});
        SetBeta(t, {"1", "2", "1", true});
        t.SENPass->setValue(2);
        t.SESteps->setValue(2);
        t.CBCalcStat->setChecked(true);
        t.OrgFileName = QString::fromStdString(ref);
    });
    d->Memo1->clear();
    form->Action("NoiseBatchGPA_1st")->trigger();
    EXPECT_TRUE(shown.empty());
    const QStringList lines = d->Memo1->toPlainText().split('\n');
    ASSERT_EQ(lines.size(), 10);
    EXPECT_EQ(lines[0], "DPA_1st");
    EXPECT_EQ(lines[1], "Beta;Alpha;iter;NMSE;RMSE;SNR;PSNR;NCD");
    const char* prefixes[] = {"1; 1; 1;", "1; 1; 2;", "2; 1; 1;", "2; 1; 2;",
                              "1; 2; 1;", "1; 2; 2;", "2; 2; 1;", "2; 2; 2;"};
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(lines[2 + i].startsWith(prefixes[i])) << lines[2 + i].toStdString();
}

// Step counts the filters have no body for: FDPA's one step writes no rows,
// the directional DPA shows the message once per step and writes no file.
TEST_F(SweepTest, PathSweepsOnStepCountsWithoutRows) {
    QTemporaryDir dir;
    const std::string ref = WriteReference(dir, kW, kH);
    if (FindMember("FDPA")) {
        Answer([&](TFFilterTestPar& t) {
            SetAlpha(t, {"1", "2", "1", true});
            SetBeta(t, {"1", "2", "1", true});
            t.SESteps->setValue(1);
            t.CBCalcStat->setChecked(true);
            t.OrgFileName = QString::fromStdString(ref);
        });
        d->Memo1->clear();
        form->Action("NoiseBatchFRWA")->trigger();
        EXPECT_EQ(d->Memo1->toPlainText(), "FDPA\nBeta;Alpha;iter;NMSE;RMSE;SNR;PSNR;NCD");
    }
    if (FindMember("DirDPA1st")) {
        Answer([&](TFFilterTestPar& t) {
            SetAlpha(t, {"1", "1", "1", false});
            SetBeta(t, {"1", "3", "1", true});
            t.SESteps->setValue(3);
            t.CBCalcStat->setChecked(false);
            t.CBToFile1->setChecked(true);
            t.SaveDialog1.FileName = dir.filePath("dir.png");
        });
        shown.clear();
        form->Action("NoiseBatchDIR_GPA_1st")->trigger();
        EXPECT_EQ(shown, std::vector<std::string>(3, "Sorry :(, not implemented yet"));
        EXPECT_EQ(Files(dir.path()).size(), 1u) << "the reference alone";
    }
}

// The anisotropic sweep: the header by the conduction function, beta2 read
// before every step, the norm list and its label back afterwards, the
// direction and beta2 disabled; a beta2 that is no number ends the sweep.
TEST_F(SweepTest, AnisotropicDiffusionSweep) {
    QTemporaryDir dir;
    const std::string ref = WriteReference(dir, kW, kH);
    TSweepRow row = RowOf("NoiseBatchAnisotropicDiffusion");
    std::vector<double> beta2, lambda;
    const char* typed = "2.5";
    row.Whole = [&](TImagingProcNoise& p, const TSweepValues& v) {
        beta2.push_back(v.Beta2);
        lambda.push_back(v.Lambda);
        p.GetPxBitmap()->Scanline(0)[0] ^= 0xff;
        d->EBeta2->setText(typed); // typed in the open dialog during the sweep
    };
    struct Case {
        int function;
        const char* header;
    };
    for (const Case& k : {Case{3, "Beta;Beta2(Beta2/Beta);Lambda;Alpha;iter;NMSE;RMSE;SNR;PSNR;NCD"},
                          Case{1, "Beta;Lambda;Alpha;iter;NMSE;RMSE;SNR;PSNR;NCD"}}) {
        beta2.clear();
        lambda.clear();
        Answer([&](TFFilterTestPar& t) {
            SetAlpha(t, {"1", "1", "1", false});
            SetBeta(t, {"1", "2", "1", true});
            SetLambda(t, {"1", "2", "1", true});
            t.CB_DiffCoef->setCurrentIndex(k.function);
            t.EBeta2->setText("1.3");
            t.CBCalcStat->setChecked(true);
            t.OrgFileName = QString::fromStdString(ref);
        });
        d->Memo1->clear();
        Run(row);
        EXPECT_TRUE(shown.empty());
        EXPECT_EQ(d->Memo1->toPlainText(), QString("Anisotropic Diffussion\n") + k.header);
        EXPECT_EQ(beta2, (std::vector<double>{1.3, 2.5, 2.5, 2.5}));
        EXPECT_EQ(lambda, (std::vector<double>{1, 1, 2, 2})) << "lambda outside beta";
        EXPECT_FALSE(d->CB_Norm->isHidden());
        EXPECT_TRUE(d->CB_DiffCoef->isHidden());
        EXPECT_EQ(d->Label4->text(), "Norm:");
        EXPECT_FALSE(d->RGDiffDirection->isEnabled());
        EXPECT_FALSE(d->EBeta2->isEnabled());
    }
    // A beta2 that is no number: the message before the next step, the image
    // the input again and its undo entry kept.
    const auto input = Pixels(child->Bitmap());
    const int undo = child->UndoCount();
    typed = "x";
    beta2.clear();
    Answer([&](TFFilterTestPar& t) {
        SetLambda(t, {"1", "1", "1", false});
        SetBeta(t, {"1", "3", "1", true});
        t.EBeta2->setText("1.3");
        t.CBCalcStat->setChecked(false);
    });
    Run(row);
    EXPECT_EQ(beta2.size(), 1u);
    EXPECT_EQ(shown, std::vector<std::string>{"'x' is not a valid floating point value"});
    EXPECT_EQ(Difference(Pixels(child->Bitmap()), input), "");
    EXPECT_EQ(child->UndoCount(), undo + 1);
    EXPECT_FALSE(form->Busy());
}
