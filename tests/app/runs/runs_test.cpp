/*
 * Runs the noise filter commands through the frame's menu actions and checks the image, the undo
 * and redo lists, the status text and the dialog's state afterwards. The main pattern is to answer
 * the dialog through the ExecDialog hook, trigger the action, keep the pixels, undo, then call the
 * processing member directly on the same input and compare. A table of cases holds the expected
 * member, arguments and dialog look for every row of RunRows. Further tests pass hand-made rows to
 * ExecuteRun, or use message hooks to act while a filter is working. Two tests at the end need no
 * frame and check the noise dialog's sliders and the integer edit box.
 */
#include "../imagetest.h"
#include "runfixture.h"
#include "app/childwin.h"
#include "app/editint.h"
#include "app/mainform.h"
#include "app/radiogroup.h"
#include "app/runs/addnoisedialog.h"
#include "app/runs/runexecutor.h"
#include "app/runs/tempdialog.h"
#include "app/runs/vmfdialog.h"
#include "core/pxbitmap.h"
#include "core/pxmask.h"
#include "noise/imagingprocnoise.h"
#include "noise/members.h"
#include "noise/vector/vdf.h"
#include "platform/messages.h"
#include "platform/numtext.h"
#include "platform/random.h"
#include "qtglue/qthooks.h"
#include "view/imagingview.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRegularExpression>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <thread>

using namespace sx;
using namespace sx::imagetest;

namespace {

// Counterpart of FillTemp for the vector median dialog. Passes 2, mask size 1, norm 3 and weight 5
// all differ, so an argument passed in another's place alters the result.
void FillVmf(QDialog* d) {
    auto* v = static_cast<TFVMF*>(d);
    v->SENumberOfPasses->setValue(2);
    v->TBMaskSize->setValue(1);
    // The directional run swaps the norms for three filter types, so index 3 does not exist there:
    // a count of 3 fails the test and index 0 is taken.
    v->CBNorm->setCurrentIndex(v->CBNorm->count() > 3 ? 3 : 0); // Canberra; BVDF for VDF
    v->EBeta1->setText("5");
}

// EnabledInputs reports names in this order and the cases compare whole vectors, so the On list of
// a case must keep the same order, with EBeta1 before EAlpha and SENPass before SEMask_Size.
const std::vector<const char*> kTempInputs = {"EBeta1", "EAlpha", "ELambda", "SENPass", "SEMask_Size", "SESteps",
                                              "EBeta2", "SEkappa", "SEthr", "CB_Norm", "AlphaModeRG"};
// Label4, the caption of the weight box, is listed like an input because the weighted runs must
// enable it together with EBeta1.
const std::vector<const char*> kVmfInputs = {"EBeta1", "Label4", "CBNorm"};

// Lists which of the dialog's inputs can be used at this moment. The names must be the object
// names of child widgets, as each search result is used directly.
std::vector<std::string> EnabledInputs(QDialog* d) {
    std::vector<std::string> on;
    // The cast yields null for any dialog but the filter parameter one, which then gets the
    // shorter list.
    for (const char* n : qobject_cast<TFTemp*>(d) ? kTempInputs : kVmfInputs)
        if (d->findChild<QWidget*>(n)->isEnabled()) on.push_back(n);
    return on;
}

// One expected row of the run table: how the dialog looks when it opens, and the direct call whose
// pixels the menu command must reproduce. Fields with defaults come last, so the plain cases can
// leave them out.
struct RowCase {
    const char* action;
    const char* caption;           // at show time, on a dialog as after start-up
    std::vector<std::string> on;   // inputs enabled at show time
    const char* undo;              // caption of the whole-image run's undo entry
    // Name of the edit box that receives the text "x". Runs that convert no real number have null
    // here, and the bad text step is skipped for them.
    const char* badReal;           // an edit the run converts, or null
    std::function<void(TImagingProcNoise&)> whole;
    // Null: the run has no rectangle member and filters the whole image.
    std::function<void(TImagingProcNoise&, int x1, int y1, int x2, int y2)> rect;
    // The member a run reaches by name (its values from FillPath): the case
    // waits until the member is built; a null undo is the member's caption.
    const char* member = nullptr;
    // A Beta in place of FillPath's, for filters whose beta works on another scale.
    const char* beta = nullptr;
};

using Proc = TImagingProcNoise;

// The member of that name called through its descriptor with its values in
// declared order.
std::function<void(Proc&)> ByMember(const char* name, std::vector<double> values) {
    // The lookup happens when the case runs, not when the table is built, so a case may name a
    // member that FindMember does not know yet. The values are copied into the closure, while the
    // name is kept as a pointer and has to be a literal.
    return [name, values](Proc& p) {
        const TMemberDesc* m = FindMember(name);
        // A failed ASSERT leaves only this lambda. The member is then not called, and the pixel
        // comparison of the test goes on with an unfiltered image.
        ASSERT_NE(m, nullptr) << name;
        ASSERT_EQ(m->Params.size(), values.size()) << name;
        TMemberCall call;
        // Flags and list indexes travel as doubles beside the real values, so for {P, S, A, B, AM,
        // N} the call carries 3, 2, 0.6, 1.4, 0, 2.
        call.Values = values;
        call.OutFileName = "Output.bmp";
        m->Entry(p, call);
    };
}

// FillPath's values, and the inputs a freshly made dialog has enabled after
// each kind of set-up.
constexpr double P = 3, S = 2, M = 1, A = 0.6, B = 1.4, L = 0.3, B2 = 1.3, AM = 0, N = 2;
using On = std::vector<std::string>;
// The set-up selects item 1 of AlphaModeRG, but AM is 0: the cases expect that item to reach the
// member as 0. N is 2, the index FillPath gives CB_Norm.
const On kPathOn = {"EBeta1", "EAlpha", "SENPass", "SESteps", "CB_Norm", "AlphaModeRG"};
// Walks without a step count: SESteps stays disabled and the members take {P, A, B, AM, N}, with
// no S between passes and alpha.
const On kWalkOn = {"EBeta1", "EAlpha", "SENPass", "CB_Norm", "AlphaModeRG"};
// SESteps is disabled here, yet most of the adaptive cases pass S. FillPath writes the disabled
// box too, and its 2 is expected to reach the member.
const On kAdaptiveOn = {"EBeta1", "SENPass", "CB_Norm"};
// No real number is enabled for these runs, which is why their cases have no badReal.
const On kSharkOn = {"SENPass", "SESteps", "CB_Norm"};
const On kAnisoOn = {"EBeta1", "EAlpha", "ELambda", "SENPass", "SESteps", "CB_Norm", "AlphaModeRG"};

// The cases are built on the first call and shared afterwards. Their order is free, since the
// program's row is found by action name; only the number of cases has to match RunRows.
const std::vector<RowCase>& RowCases() {
    static const std::vector<RowCase> cases = {
        {"NoiseRemoveImpulseNoiseRGBChannels1", "Filter Parameters", {"EBeta1", "SENPass", "SEMask_Size"},
         "Fuzzy median", "EBeta1", [](Proc& p) { p.FuzzyMedianRGBChannels(2, 1, 1.4, false, "Output.bmp"); },
         [](Proc& p, int x1, int y1, int x2, int y2) {
             // The argument order differs between the two members: the whole-image one takes
             // passes, mask size, beta (2, 1, 1.4), the rectangle one passes, beta, mask size (2,
             // 1.4, 1).
             p.FuzzyMedianRGBChannelsRect(x1, y1, x2, y2, 2, 1.4, 1, false, "Output.bmp");
         }},
        {"NoiseRemoveImpulseNoiseRGBVector1", "Fuzzy Vector Median", {"EBeta1", "SENPass", "SEMask_Size", "CB_Norm"},
         "Fuzzy Vector Median ", "EBeta1", [](Proc& p) { p.FuzzyVectorMedian(2, 1, 1.4, false, "Output.bmp", 0); },
         [](Proc& p, int x1, int y1, int x2, int y2) {
             // The closing 0 is the norm, the index FillTemp gives CB_Norm. The case before has no
             // norm input and no such argument.
             p.FuzzyVectorMedianRect(x1, y1, x2, y2, 2, 1.4, 1, false, "Output.bmp", 0);
         }},
        {"NoiseVectorDirectionImpulse", "Impulsive noise Angle & Dir...",
         {"EBeta1", "EAlpha", "SENPass", "SEMask_Size", "AlphaModeRG"}, "Imp noise Vector Angle", "EAlpha",
         [](Proc& p) { p.VectorDirectionImpulse(2, 1, 0.6, 1.4, false, false, "Output.bmp"); },
         [](Proc& p, int x1, int y1, int x2, int y2) {
             // Both reals stand ahead of the mask size here, so 2, 0.6, 1.4, 1 is passes, alpha,
             // beta, mask size.
             p.VectorDirectionImpulseRect(x1, y1, x2, y2, 2, 0.6, 1.4, 1, false, false, "Output.bmp");
         }},
        {"NoiseFMVMF", "FMVMF Parameters", {"EBeta1", "SENPass", "SEMask_Size", "CB_Norm"}, "FMVMF", "EBeta1",
         [](Proc& p) { p.FMVMF(2, 1, 1.4, false, "Output.bmp", 0); },
         [](Proc& p, int x1, int y1, int x2, int y2) { p.FMVMFRect(x1, y1, x2, y2, 2, 1.4, 1, false, "Output.bmp", 0); }},
        {"NoiseCWFMVMF", "CWFMVMF Parameters", {"EBeta1", "SENPass", "SEMask_Size", "CB_Norm"}, "CWFMVMF", "EBeta1",
         [](Proc& p) { p.CWFMVMF(2, 1, 1.4, false, "Output.bmp", 0); },
         [](Proc& p, int x1, int y1, int x2, int y2) {
             p.CWFMVMFRect(x1, y1, x2, y2, 2, 1.4, 1, false, "Output.bmp", 0);
         }},
        {"NoiseCLMMF", "CLMMVF Parameters", {"EBeta1", "EAlpha", "SENPass", "SEMask_Size", "CB_Norm", "AlphaModeRG"},
         "CLMMF", "EAlpha", [](Proc& p) { p.CLMMF(false, 2, 0.6, 1.4, 0, 1, false, "Output.bmp"); },
         [](Proc& p, int x1, int y1, int x2, int y2) {
             // The reals follow the box directly and the first flag and the passes come after
             // them, whereas the whole-image member starts with the flag and the passes.
             p.CLMMFRect(x1, y1, x2, y2, 0.6, 1.4, false, 2, 0, 1, false, "Output.bmp");
         }},
        {"VMF_ND", "VMF_ND Filter", {"SENPass", "SEkappa", "SEthr"}, "VMF_ND", nullptr,
         [](Proc& p) { p.VMF_ND(2, 3, 60, false, "Output.bmp"); }, nullptr},
        {"NoiseVMF", "Vector Median Filter", {"CBNorm"}, "VMF", nullptr,
         [](Proc& p) { p.VMF3x3(2, NormCanberra, false, "Output.bmp"); },
         [](Proc& p, int x1, int y1, int x2, int y2) {
             // With mask size 1 and no selection this command is expected to use the 3 x 3 member,
             // which takes no mask size; with a selection it goes to the general rectangle member.
             p.VMFRect(x1, y1, x2, y2, 2, NormCanberra, 1, false, "Output.bmp");
         }},
        {"NoiseXVMF", "Extended Vector Median Filter", {"CBNorm"}, "VMF", nullptr,
         [](Proc& p) { p.VMF(2, NormCanberra, 1, false, "Output.bmp"); },
         [](Proc& p, int x1, int y1, int x2, int y2) {
             // Shares its undo caption and rectangle member with the plain vector median run. The
             // two differ in the whole-image member, which here is the general one even at mask
             // size 1.
             p.VMFRect(x1, y1, x2, y2, 2, NormCanberra, 1, false, "Output.bmp");
         }},
        {"NoiseCWVMF", "Central Weighted Vector Median Filter", {"EBeta1", "Label4", "CBNorm"}, "CWVMF", "EBeta1",
         [](Proc& p) { p.CWVMF(2, NormCanberra, 1, false, "Output.bmp", 5); },
         [](Proc& p, int x1, int y1, int x2, int y2) {
             // The last 5 is the weight FillVmf typed into EBeta1.
             p.CWVMFRect(x1, y1, x2, y2, 2, NormCanberra, 1, false, "Output.bmp", 5);
         }},
        {"NoiseWVMF", "Weighted Vector Median Filter", {"EBeta1", "Label4", "CBNorm"}, "WVMF", "EBeta1",
         [](Proc& p) { p.WVMF(2, NormCanberra, 1, false, "Output.bmp", 5); },
         [](Proc& p, int x1, int y1, int x2, int y2) {
             p.WVMFRect(x1, y1, x2, y2, 2, NormCanberra, 1, false, "Output.bmp", 5);
         }},
        {"NoiseTVMF", "Thresholded Vector Median Filter", {"EBeta1", "Label4", "CBNorm"}, "TVMF", "EBeta1",
         [](Proc& p) { p.TVMF(2, NormCanberra, 1, false, "Output.bmp", 5); },
         [](Proc& p, int x1, int y1, int x2, int y2) {
             // The same edit box serves as the threshold here, so the 5 lands in the same place as
             // the weight of the two runs above.
             p.TVMFRect(x1, y1, x2, y2, 2, NormCanberra, 1, false, "Output.bmp", 5);
         }},
        {"NoiseAMF", "Arithmetic Mean Filter", {}, "AMF", nullptr, [](Proc& p) { p.AMF(2, 1, false, "Output.bmp"); },
         [](Proc& p, int x1, int y1, int x2, int y2) { p.AMFRect(x1, y1, x2, y2, 2, 1, false, "Output.bmp"); }},
        {"NoiseVDF", "Vector Directional Filters", {"CBNorm"}, "VDF", nullptr,
         [](Proc& p) { p.VDF(2, 1, BVDF, false, "Output.bmp"); }, nullptr},

        // ---- Digital paths and diffusion; a kept caption is the form's.
        {"NoiseRemoveGaussianNoiseRGBChannels1", "Filter Parameters", {"EBeta1", "EAlpha", "SENPass", "SEMask_Size"},
         "Jumping Particle", "EAlpha",
         [](Proc& p) { p.JumpingParticleRGBChannels(3, 1, 0.6, 1.4, false, true, "Output.bmp"); }, nullptr,
         "JumpingParticleRGBChannels"},
        {"NoiseRemoveGaussianNoiseRGBVector1", "Jumping Particle Filter",
         {"EBeta1", "EAlpha", "SENPass", "SEMask_Size", "CB_Norm", "AlphaModeRG"}, "Jumping Particle", "EAlpha",
         [](Proc& p) { p.JumpingParticleNoStat(3, 1, 0.6, 1.4, false, false, "Output.bmp", NormLmax); }, nullptr,
         "JumpingParticleNoStat"},
        {"NoiseRemoveGaussianNoiseRGBVector_RealData", "Filter Parameters",
         {"EBeta1", "EAlpha", "SENPass", "SEMask_Size", "CB_Norm", "AlphaModeRG"}, nullptr, "EBeta1",
         ByMember("JumpingParticleRealData", {P, M, A, B, AM, N}), nullptr, "JumpingParticleRealData"},
        {"NoiseGPA_1st", "DPA_1st Filter", kPathOn, "DPA 1st 2", "EAlpha",
         [](Proc& p) { p.DPA1stNoStat(3, 2, 0.6, 1.4, false, false, "Output.bmp", NormLmax); }, nullptr,
         "DPA1stNoStat"},
        {"NoiseTestDPA_first_fast", "DPA_1st Filter Test", kPathOn, nullptr, "EAlpha",
         ByMember("DPA1stFastNoStat", {P, S, A, B, AM, N}), nullptr, "DPA1stFastNoStat"},
        {"NoiseDIR_GPA_1st", "Directional GPA", kPathOn, nullptr, "EAlpha",
         ByMember("DirDPA1stNoStat", {P, S, A, B, AM, N}), nullptr, "DirDPA1stNoStat"},
        {"NoiseDIR_GPA_last", "Directional SAW", kPathOn, nullptr, "EBeta1",
         ByMember("DirDPALastNoStat", {P, S, A, B, AM, N}), nullptr, "DirDPALastNoStat"},
        {"NoiseGPA_last", "SAW Filter", kPathOn, nullptr, "EAlpha", ByMember("FuzzyTest1NoStat", {P, S, A, B, AM, N}),
         nullptr, "FuzzyTest1NoStat"},
        {"NoiseTestFuzzy1", "Fuzzy Test 1", kPathOn, nullptr, "EAlpha",
         ByMember("FuzzyTest1NoStat", {P, S, A, B, AM, N}), nullptr, "FuzzyTest1NoStat"},
        {"NoiseTestFuzzy2", "Fuzzy Test 2", kPathOn, nullptr, "EAlpha",
         ByMember("FuzzyTest2NoStat", {P, S, A, B, AM, N}), nullptr, "FuzzyTest2NoStat"},
        {"NoiseTestFuzzy3", "Fuzzy Test 3", kPathOn, nullptr, "EAlpha",
         ByMember("FuzzyTest3NoStat", {P, S, A, B, AM, N}), nullptr, "FuzzyTest3NoStat"},
        {"NoiseTestFuzzy4", "Fuzzy Test 4", kPathOn, nullptr, "EAlpha",
         ByMember("FuzzyTest4NoStat", {P, S, A, B, AM, N}), nullptr, "FuzzyTest4NoStat"},
        {"NoiseGPA_last_RealData", "Filter Parameters", kPathOn, nullptr, "EAlpha",
         ByMember("DPALastRealData", {P, S, A, B, AM, N}), nullptr, "DPALastRealData"},
        {"NoiseNormalWalk1", "Normal Walk", kPathOn, nullptr, "EAlpha", ByMember("NormalWalk", {P, S, A, B, AM, N}),
         nullptr, "NormalWalk"},
        {"NoiseEscapingParticleRGBVector", "EPM Algorhitm", kPathOn, nullptr, "EAlpha",
         ByMember("EscapingPath", {P, S, A, B, AM, N}), nullptr, "EscapingPath"},
        {"NoiseFRWA", "FDPA Filter", kPathOn, nullptr, "EAlpha", ByMember("FDPA", {P, S, A, B, AM, N, 1}), nullptr,
         "FDPA"},
        {"NoiseGRWA", "GFRWA parameters", {"EBeta1", "EAlpha", "SENPass", "SEMask_Size", "SESteps", "CB_Norm", "AlphaModeRG"},
         nullptr, "EAlpha", ByMember("FDPA", {P, S, A, B, AM, N, M}), nullptr, "FDPA"},
        {"NoiseNRWRGBVector", "Non-Reversing Walk", kWalkOn, nullptr, "EAlpha",
         ByMember("NonReversingWalk", {P, A, B, AM, N}), nullptr, "NonReversingWalk"},
        {"NoiseNormalWalkNonReturning1", "Non-Returning Walk", kWalkOn, nullptr, "EAlpha",
         ByMember("NonReturningWalk", {P, A, B, AM, N}), nullptr, "NonReturningWalk"},
        {"NoiseTrianglePath", "Triangles GPA Filter", kWalkOn, nullptr, "EAlpha",
         ByMember("TrianglePath", {P, A, B, AM, N}), nullptr, "TrianglePath"},
        {"NoiseGPA2_last_BetaAdapt", "SAW 2 Adaptive Filter", kAdaptiveOn, nullptr, "EBeta1",
         ByMember("DPALast2StepsAdaptive", {P, B, N}), nullptr, "DPALast2StepsAdaptive"},
        {"NoiseGPA_1st_BetaAdapt", "DPA Adaptive Filter", kAdaptiveOn, nullptr, "EBeta1",
         ByMember("DPA1stAdaptive", {P, S, B, N}), nullptr, "DPA1stAdaptive"},
        {"NoiseDIR_GPA_1st_BetaAdapt", "DIR GPA, Adaptive Beta", kAdaptiveOn, nullptr, "EBeta1",
         ByMember("DirDPA1stAdaptive", {P, S, B, N}), nullptr, "DirDPA1stAdaptive"},
        {"NoiseDIR_GPA_last_BetaAdapt", "DIR SAW, Adaptive Beta", kAdaptiveOn, nullptr, "EBeta1",
         ByMember("DirDPALastAdaptive", {P, S, B, N}), nullptr, "DirDPALastAdaptive"},
        {"NoiseFRWA_BetaAdapt", "FDPA, Adaptive Beta", {"EBeta1", "SENPass", "SESteps", "CB_Norm"}, nullptr, "EBeta1",
         ByMember("FDPAAdaptive", {P, S, B, N, 1}), nullptr, "FDPAAdaptive"},
        {"NoiseSHARK2", "SHARK Filter", kSharkOn, nullptr, nullptr, ByMember("SHARK2", {P, S, N}), nullptr, "SHARK2"},
        {"NoiseSHARK_VMF", "SHARK - VMF Filter", kSharkOn, nullptr, nullptr, ByMember("SHARKVMF", {P, S, N}), nullptr,
         "SHARKVMF"},
        {"NoiseSHARK_AMF", "SHARK - AMF Filter", kSharkOn, nullptr, nullptr, ByMember("SHARKVMF_2Steps", {P, N, 1}),
         nullptr, "SHARKVMF_2Steps"},
        {"NoiseAniso_GPA_1st", "DPA_1st Anisotrpic Diffusion", kAnisoOn, nullptr, "ELambda",
         ByMember("AnisoDPA1st", {P, S, A, B, L, AM, N}), nullptr, "AnisoDPA1st"},
        // K on the scale of the grey-level differences.
        {"NoiseAnisotropicDiffusion", "Anisotrpic Diffusion", kAnisoOn, nullptr, "EBeta2",
         ByMember("AnisotropicDiffusion", {P, A, 30, B2, L, AM, 3, 2}), nullptr, "AnisotropicDiffusion", "30"},
        // The norm is L1 whatever the list shows.
        {"FDPA_ND", "FDPA Filter", {"EBeta1", "EAlpha", "SENPass", "SEkappa", "SEthr", "CB_Norm", "AlphaModeRG"},
         nullptr, "EBeta1", ByMember("FDPA_ND", {4, 60, A, B, P, AM, 0}), nullptr, "FDPA_ND"},
    };
    return cases;
}

// Finds the dialog a command opens by asking the program's own table. The cast gives both branches
// one pointer type. An action without a row gives null, which the caller asserts against.
QDialog* DialogOf(TMainForm* f, std::string_view action) {
    for (const TRunRow& r : RunRows())
        if (r.Action == action) return r.Dialog == TRunDialog::Temp ? static_cast<QDialog*>(f->FTemp()) : f->FVMF();
    return nullptr;
}

} // namespace

// Takes each command through a run on the whole image, a run with a selection, then OK, Cancel and
// a bad number. The direct calls come from the case, so a wrong argument or a wrong member shows
// up as a pixel difference.
TEST_F(RunTest, EveryRowCallsItsMemberWithTheDialogsValues) {
    // The box has 10 columns and 10 rows and touches no edge of the 32 x 24 image, so a filter
    // that spills over on any side alters pixels that are checked.
    const int kX1 = 10, kY1 = 5, kX2 = 19, kY2 = 14;
    // A row added to the program without a case here fails at once, instead of going untested.
    ASSERT_EQ(RowCases().size(), RunRows().size());
    std::vector<std::string> waiting;
    for (const RowCase& k : RowCases()) {
        SCOPED_TRACE(k.action);
        // A new frame for every case gives newly made dialogs. Captions and enabled states left by
        // the previous run would otherwise decide what this one shows.
        NewForm(32, 24);
        QDialog* dialog = DialogOf(form, k.action);
        ASSERT_NE(dialog, nullptr);
        // A run whose member is not built yet stays disabled.
        if (k.member && !FindMember(k.member)) {
            EXPECT_FALSE(form->Action(k.action)->isEnabled());
            // Leaving here matters for the rest of the loop too, since the caption check and the
            // direct call rely on the member being found. The name is printed at the end and does
            // not count as a failure.
            waiting.push_back(k.action);
            continue;
        }
        ASSERT_TRUE(form->Action(k.action)->isEnabled());
        // Cases with a named member belong to the path and diffusion runs and need the larger
        // set-up. The others are told apart by the class of their dialog.
        std::function<void(QDialog*)> fill = k.member ? FillPath : qobject_cast<TFTemp*>(dialog) ? FillTemp : FillVmf;
        // The new beta has to be written after the normal set-up, which would overwrite it. The
        // closure holds a copy of the earlier function taken before the assignment, so calling
        // fill inside it does not recurse.
        if (k.beta)
            fill = [fill, beta = k.beta](QDialog* d) {
                fill(d);
                static_cast<TFTemp*>(d)->EBeta1->setText(beta);
            };
        QString caption;
        std::vector<std::string> on;
        // Labels of the filter parameter dialog take their input's state.
        auto labelsFollow = [](QDialog* d) {
            auto* t = qobject_cast<TFTemp*>(d);
            // The vector median dialog does not have these pairs of inputs and labels and is left
            // out of the check.
            if (!t) return;
            for (auto [input, label] : {std::pair<QWidget*, QWidget*>{t->EBeta1, t->Label1}, {t->SENPass, t->Label2},
                                        {t->EAlpha, t->Label3}, {t->CB_Norm, t->Label4},
                                        {t->SEMask_Size, t->Label5}, {t->SESteps, t->Label6}})
                EXPECT_EQ(label->isEnabled(), input->isEnabled()) << label->objectName().toStdString();
        };
        // Title and enabled inputs are read while the dialog is open, because the run may put them
        // back when it ends, and before fill, so that they are the run's own doing.
        Answer([&](QDialog* d) {
            caption = d->windowTitle();
            on = EnabledInputs(d);
            labelsFollow(d);
            fill(d);
        });
        // Kept for two uses: the state Undo must give back, and the reference for pixels outside
        // the box. The second works because the same size and seed produce the same noise again.
        const auto input = Pixels(child->Bitmap());
        form->Action(k.action)->trigger();
        EXPECT_EQ(caption.toStdString(), k.caption);
        EXPECT_EQ(on, k.on);
        labelsFollow(dialog);
        // Without an undo text the descriptor supplies the caption. Each such case names a member,
        // and cases whose member is not found have already left the loop, so the pointer is valid
        // here. A null caption skips the check.
        if (const char* caption = k.undo ? k.undo : FindMember(k.member)->Caption) {
            EXPECT_EQ(form->Action("EditUndo")->text().toStdString(), std::string("&Undo ") + caption);
        }
        // One run alone shows no time.
        EXPECT_EQ(form->StatusText(1).isEmpty(), k.action == std::string("NoiseGPA2_last_BetaAdapt"));
        EXPECT_EQ(child->UndoCount(), 1);
        const auto viaRun = Pixels(child->Bitmap());
        // A filter that did nothing would also agree with a direct call that did nothing, so a
        // change is demanded first.
        EXPECT_NE(viaRun, input);
        form->Action("EditUndo")->trigger();
        // The direct call needs the very same input, so the test stops here if Undo failed to
        // restore it.
        ASSERT_EQ(Pixels(child->Bitmap()), input);
        k.whole(*child->ImagingProc1);
        // An empty text means equal images.
        EXPECT_EQ(Difference(Pixels(child->Bitmap()), viaRun), "");

        // With a selection: the rectangle member on exactly the box, its
        // last column and row included.
        FillRandom(child->Bitmap(), 32, 24, 7);
        Select(child, kX1, kY1, kX2, kY2);
        // The answer given above is still in place, so the dialog is filled with the same values a
        // second time.
        form->Action(k.action)->trigger();
        const auto viaRect = Pixels(child->Bitmap());
        FillRandom(child->Bitmap(), 32, 24, 7);
        // Runs without a rectangle member must ignore the selection and match the whole-image
        // call.
        if (k.rect) k.rect(*child->ImagingProc1, kX1, kY1, kX2, kY2);
        else k.whole(*child->ImagingProc1);
        EXPECT_EQ(Difference(viaRect, Pixels(child->Bitmap())), "");
        if (k.rect) {
            int changedInBox = 0;
            for (int y = 0; y < 24; ++y)
                for (int x = 0; x < 32; ++x) {
                    // The pixels lie row after row with three bytes each and no padding: x 10, y 5
                    // starts at (5 * 32 + 10) * 3 = 510.
                    const size_t at = (size_t(y) * 32 + x) * 3;
                    const bool same = std::equal(&viaRect[at], &viaRect[at] + 3, &input[at]);
                    // Inside the box changes are only counted, as a filter may leave single pixels
                    // as they were. Outside it one changed pixel ends the test.
                    if (x >= kX1 && x <= kX2 && y >= kY1 && y <= kY2) changedInBox += !same;
                    else ASSERT_TRUE(same) << x << "," << y;
                }
            // Rules out a run that left the whole image alone, which the check outside the box
            // would accept.
            EXPECT_GT(changedInBox, 0);
        }
        // The remaining runs are about the dialog and work on the whole image again.
        child->ImagingView1->SelectionPresent = false;

        // OK, Cancel and a text that is no number leave the dialog as it was.
        const std::string before = Snapshot(*dialog);
        const int undo = child->UndoCount();
        for (int result : {QDialog::Accepted, QDialog::Rejected}) {
            Answer(fill, result);
            form->Action(k.action)->trigger();
            EXPECT_EQ(Snapshot(*dialog), before) << result;
        }
        // Two runs were started and one of them was cancelled, so just one undo step is added.
        EXPECT_EQ(child->UndoCount(), undo + 1);
        if (k.badReal) {
            auto* edit = dialog->findChild<QLineEdit*>(k.badReal);
            // The bad text stays in the box after the run, so the good one is kept and put back
            // before the dialog is compared.
            const QString good = edit->text();
            std::vector<std::string> shown;
            ScopedMessageHooks scoped(messagecheck::ErrorBoxes(shown));
            Answer([&](QDialog* d) {
                // The set-up goes first, because it would write a valid number over the "x".
                fill(d);
                edit->setText("x");
            });
            const auto pixels = Pixels(child->Bitmap());
            form->Action(k.action)->trigger();
            // The conversion must fail before the filter starts: one error box, no further undo
            // step, the pixels unchanged and the frame free for the next command.
            EXPECT_EQ(shown, std::vector<std::string>{"'x' is not a valid floating point value"});
            EXPECT_EQ(child->UndoCount(), undo + 1);
            EXPECT_EQ(Difference(Pixels(child->Bitmap()), pixels), "");
            EXPECT_FALSE(form->Busy());
            edit->setText(good);
            EXPECT_EQ(Snapshot(*dialog), before);
        }
    }
    for (const std::string& a : waiting) std::printf("disabled until its member is built: %s\n", a.c_str());
}

// Checks the flags of a row one by one with a hand-made row given straight to ExecuteRun, so no
// menu action or real filter is involved.
TEST_F(RunTest, MarksOfARow) {
    std::vector<std::string> shown;
    MessageHooks h;
    h.showMessage = [&](const std::string& t) { shown.push_back(t); };
    ScopedMessageHooks scoped(h);
    int calls = 0;
    // A member that changes the image's size, so that a refreshed view shows it.
    TRunRow row{.Action = "Test",
                .Whole = [&](TImagingProcNoise& p, const TRunValues&) {
                    ++calls;
                    // The image grows from 24 x 18 to 40 x 30. The view's extent follows only if
                    // it is refreshed, which makes the refresh visible to the test.
                    p.GetPxBitmap()->Allocate(40, 30, Pixel24RGB);
                }};
    // With this box checked the time is expected in a message as well as in the status field, so
    // both are watched below.
    form->FTemp()->CBTime->setChecked(true);
    // Cancel: nothing, unless the row shows the time then too.
    for (bool mark : {false, true}) {
        row.TimeOnCancel = mark;
        // Status text and messages are emptied before each round, or the previous round's time
        // would pass for this one's.
        form->SetStatusText(1, "");
        shown.clear();
        Answer(nullptr, QDialog::Rejected);
        ExecuteRun(*form, row);
        EXPECT_EQ(form->StatusText(1), mark ? " time:0 ms" : "");
        EXPECT_EQ(shown, mark ? std::vector<std::string>{"0 ms"} : std::vector<std::string>{});
    }
    // Cancel must never reach the filter, even when the row shows a time.
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(child->UndoCount(), 0);
    // OK: the view refreshed unless the row leaves it to the member; the time
    // unless the row shows none; the redo list cleared in every case.
    struct Case {
        bool noRefresh, noTime;
    };
    // One round with neither flag and one for each flag alone, so that each effect can be traced
    // to its flag.
    for (Case k : {Case{false, false}, Case{true, false}, Case{false, true}}) {
        // The previous round left the image at 40 x 30. Size and view are set back before the
        // extent is measured, otherwise a second run would show no change.
        child->Bitmap().Allocate(24, 18, Pixel24RGB);
        child->ImagingView1->Update();
        // Gives the redo list an entry, so that the count of 0 after the run shows that it was
        // cleared.
        child->ImagingProc1->PushRedoCaptioned("Negative", UndoBitmap);
        const QSize extent = child->ViewExtent();
        row.NoViewRefresh = k.noRefresh;
        row.NoTime = k.noTime;
        form->SetStatusText(1, "");
        shown.clear();
        Answer(nullptr);
        ExecuteRun(*form, row);
        // The extent stays the same exactly when the row leaves the refresh to its member.
        EXPECT_EQ(child->ViewExtent() == extent, k.noRefresh) << k.noRefresh << k.noTime;
        EXPECT_EQ(form->StatusText(1).isEmpty(), k.noTime);
        EXPECT_EQ(shown.size(), k.noTime ? 0u : 1u);
        EXPECT_EQ(child->RedoCount(), 0);
    }
    // One call for each of the three accepted rounds.
    EXPECT_EQ(calls, 3);
}

// A row may rename, hide, limit and widen things in the shared dialog. Here it leaves by Cancel,
// by a number that cannot be read and by a filter that throws, and each time the dialog must be as
// before.
TEST_F(RunTest, WhatARowChangesComesBackOnEveryWayOut) {
    TFTemp& d = *form->FTemp();
    // Shaped like the diffusion runs: wider, other inputs shown, labels renamed.
    TRunRow row{.Action = "Test",
                .Caption = "Anisotrpic Diffusion",
                .On = {"ELambda"},
                .Off = {"SEMask_Size"},
                .Labels = {{"Label3", "gamma:"}, {"Label6", "beta2:"}, {"Label4", "Cn:"}},
                .Hints = {{"EAlpha", "Alpha hint"}},
                .Limits = {{.Spin = "SESteps", .Min = 2, .Max = 2, .Value = 2}},
                .Show = {"RGDiffDirection", "CB_DiffCoef", "EBeta2"},
                .Hide = {"CB_Norm", "SESteps"},
                .Widen = 90,
                .OnAfter = {"CB_Norm"},
                .Reals = rrBeta2,
                .Whole = [](TImagingProcNoise&, const TRunValues& v) {
                    // Only the third way gets this far, since Cancel and the unreadable number end
                    // the run earlier. The value must be the one typed into EBeta2, which the row
                    // asks for through Reals.
                    EXPECT_DOUBLE_EQ(v.Beta2, 1.1);
                    throw Exception("Filter failed");
                }};
    // Disabled beforehand, so that finding it enabled after the run can only come from the row's
    // OnAfter list.
    d.CB_Norm->setEnabled(false);
    // 3 lies outside the row's limits of 2 to 2, so the box is forced to 2 while the dialog is
    // open and has to return to 3.
    d.SESteps->setValue(3);
    // The resting state includes the disabled CB_Norm and the 3 in SESteps. Every way out is
    // compared with this one snapshot.
    const std::string atRest = Snapshot(d);
    const int width = d.width();
    std::vector<std::string> shown;
    MessageHooks h;
    h.showMessage = [&](const std::string& t) { shown.push_back(t); };
    ScopedMessageHooks scoped(h);
    struct Way {
        int result;
        const char* beta2;
        const char* message;
    };
    for (Way w : {Way{QDialog::Rejected, "1.1", nullptr}, Way{QDialog::Accepted, "x", "'x' is not a valid floating point value"},
                  Way{QDialog::Accepted, "1.1", "Filter failed"}}) {
        shown.clear();
        std::string atShow;
        Answer(
            [&](QDialog*) {
                atShow = Snapshot(d);
                EXPECT_EQ(d.width(), width + 90);
                EXPECT_FALSE(d.RGDiffDirection->isHidden());
                // The extra 90 in width is there for the inputs on the right, so the direction
                // group must end within the widened dialog.
                EXPECT_LE(d.RGDiffDirection->geometry().right(), d.width());
                EXPECT_TRUE(d.CB_Norm->isHidden());
                EXPECT_EQ(d.Label3->text(), "gamma:");
                EXPECT_EQ(d.SESteps->value(), 2);
                d.EBeta2->setText(w.beta2);
            },
            w.result);
        // ExecuteRun is called directly here, so a failure may come out as an exception. Its text
        // goes into the list the message hook fills, and one check serves both routes.
        try {
            ExecuteRun(*form, row);
        } catch (const std::exception& e) {
            shown.push_back(e.what());
        }
        EXPECT_EQ(shown, w.message ? std::vector<std::string>{w.message} : std::vector<std::string>{});
        // What was typed stays in the box after the run. It is set to 1.1 again, the text the
        // resting snapshot holds.
        d.EBeta2->setText("1.1");
        // Enabled states stay as the run set them, but for those it lists for the end.
        d.ELambda->setEnabled(false);
        d.SEMask_Size->setEnabled(true);
        EXPECT_TRUE(d.CB_Norm->isEnabled());
        // Back to the state chosen before the loop, both for the comparison and for the next way
        // out.
        d.CB_Norm->setEnabled(false);
        EXPECT_EQ(Snapshot(d), atRest) << w.result << w.beta2;
        EXPECT_FALSE(form->Busy());
    }
    // Limits without a value: a value below the new minimum is raised and stays raised.
    d.SESteps->setValue(1);
    // Without a Value the new range alone acts: 1 is below the minimum of 2 and the spin box lifts
    // it to 2.
    TRunRow raise{.Action = "Test", .Limits = {{.Spin = "SESteps", .Min = 2, .Max = 4}}, .Whole = [](auto&, auto&) {}};
    Answer(nullptr);
    ExecuteRun(*form, raise);
    // The range goes back to 1 to 5. The raised 2 is valid in it and is kept; the 1 from before
    // does not return.
    EXPECT_EQ(d.SESteps->minimum(), 1);
    EXPECT_EQ(d.SESteps->maximum(), 5);
    EXPECT_EQ(d.SESteps->value(), 2);
}

// Follows the one vector median dialog through several runs that use its list, labels and weight
// box differently, and checks what is remembered and what is put back.
TEST_F(RunTest, VectorMedianDialogRows) {
    TFVMF& d = *form->FVMF();
    // A norm chosen and cancelled opens the next runs that remember the norm.
    Answer([](QDialog* q) { static_cast<TFVMF*>(q)->CBNorm->setCurrentIndex(3); }, QDialog::Rejected);
    form->Action("NoiseVMF")->trigger();
    // Every run is cancelled, so the norm chosen once has to survive five runs without an OK.
    for (const char* a : {"NoiseVMF", "NoiseCWVMF", "NoiseWVMF", "NoiseXVMF", "NoiseTVMF"}) {
        QString norm;
        Answer([&](QDialog*) { norm = d.CBNorm->currentText(); }, QDialog::Rejected);
        // Moves the list away from the remembered entry, so the name seen at show time cannot be a
        // leftover.
        d.CBNorm->setCurrentIndex(0);
        form->Action(a)->trigger();
        EXPECT_EQ(norm, "Canberra Distance") << a;
    }
    // The filter types of the first VDF run; the norms come back after it.
    d.CBNorm->setEnabled(false);
    QStringList items;
    QString label;
    bool enabled = false;
    Answer(
        [&](QDialog*) {
            for (int i = 0; i < d.CBNorm->count(); ++i) items << d.CBNorm->itemText(i);
            // The selected text is appended after the list's entries, so one comparison covers
            // both. The closing DDF means the second type is preselected.
            items << d.CBNorm->currentText();
            label = d.Label3->text();
            enabled = d.CBNorm->isEnabled();
            d.CBNorm->setCurrentIndex(2);
        },
        QDialog::Rejected);
    form->Action("NoiseVDF")->trigger();
    EXPECT_EQ(items, (QStringList{"BVDF", "DDF", "OtherDDF", "DDF"}));
    EXPECT_EQ(label, "Filter type:");
    EXPECT_TRUE(enabled);
    // The eight norms are back in the list after the three filter types.
    EXPECT_EQ(d.CBNorm->count(), 8);
    EXPECT_EQ(d.CBNorm->itemText(7), "Czekanowski Coefficient Distance");
    EXPECT_EQ(d.Label3->text(), "Norm:");
    // Filter type and norm are remembered apart: choosing type 2, though cancelled, leaves the
    // norm at 3.
    EXPECT_EQ(form->LastVDFType, 2);
    EXPECT_EQ(form->LastNormIndex, 3);
    // The thresholded run renames the weight for itself and puts back its caption.
    struct Seen {
        QString label, hint;
        bool edit, labelOn;
    } seen;
    // Read while the dialog is open, because the run puts these texts and states back when it
    // ends.
    Answer([&](QDialog*) { seen = {d.Label4->text(), d.EBeta1->toolTip(), d.EBeta1->isEnabled(), d.Label4->isEnabled()}; },
           QDialog::Rejected);
    form->Action("NoiseTVMF")->trigger();
    EXPECT_EQ(seen.label, "Threshold:");
    EXPECT_EQ(seen.hint, "Threshold Value (values from 0-100; 0-VMF; 100-Identity)");
    EXPECT_TRUE(seen.edit && seen.labelOn);
    // The title the thresholded run shows for itself is gone again, along with its label and hint.
    EXPECT_EQ(d.windowTitle(), "Vector Directional Filters");
    EXPECT_EQ(d.Label4->text(), "Weight:");
    EXPECT_EQ(d.EBeta1->toolTip(), "");
    EXPECT_FALSE(d.EBeta1->isEnabled());
    EXPECT_FALSE(d.Label4->isEnabled());
    // The mean filter has no norm.
    Answer([&](QDialog*) { enabled = d.CBNorm->isEnabled(); }, QDialog::Rejected);
    form->Action("NoiseAMF")->trigger();
    EXPECT_FALSE(enabled);
    // The mean filter turns the norm off only for its own run; the list is usable again
    // afterwards.
    EXPECT_TRUE(d.CBNorm->isEnabled());
}

// At mask size 1 the plain run uses the 3 x 3 member. The extended run must not, and this window
// is chosen so that the two members give different pixels.
TEST_F(RunTest, ExtendedVectorMedianNeverTakesTheFast3x3Member) {
    // Two pixels whose L2 sums tie: the general member keeps the first in
    // scan order; in the single-precision sums of the fast 3 x 3 body the
    // last comes out smaller.
    const TRGBTriple win[9] = {{112, 113, 115}, {115, 114, 114}, {114, 115, 114}, {114, 114, 115}, {112, 115, 114},
                               {112, 114, 113}, {112, 115, 114}, {113, 114, 112}, {114, 114, 113}};
    auto load = [&] {
        child->Bitmap().Allocate(3, 3, Pixel24RGB);
        // The nine entries go in row by row: entry 5 lands in row 5 / 3 = 1, column 5 % 3 = 2.
        for (int i = 0; i < 9; ++i) child->Bitmap().Scanline<TRGBTriple>(i / 3)[i % 3] = win[i];
    };
    load();
    Answer([](QDialog* q) {
        auto* v = static_cast<TFVMF*>(q);
        // Mask size 1 is the setting at which a choice between the two members exists at all. A
        // single pass keeps the result that of one median step.
        v->TBMaskSize->setValue(1);
        v->SENumberOfPasses->setValue(1);
        v->CBNorm->setCurrentIndex(NormL2);
    });
    form->Action("NoiseXVMF")->trigger();
    const auto viaRun = Pixels(child->Bitmap());
    load();
    child->ImagingProc1->VMF(1, NormL2, 1, false, "");
    EXPECT_EQ(Pixels(child->Bitmap()), viaRun);
    load();
    child->ImagingProc1->VMF3x3(1, NormL2, false, "");
    // Counter-check: if the fast member gave the same pixels here, the match above would not tell
    // which one had run.
    EXPECT_NE(Pixels(child->Bitmap()), viaRun);
}

// A number with the wrong decimal separator must stop the run before it touches the undo list or
// the image.
TEST_F(RunTest, ARealOfAnotherLocaleEndsTheRunBeforeItsUndoStep) {
    Answer(FillTemp);
    form->Action("NoiseFMVMF")->trigger();
    // The first run leaves a known undo entry. The later check of the same text shows that the
    // failed run neither added nor replaced one.
    ASSERT_EQ(form->Action("EditUndo")->text(), "&Undo FMVMF");
    const auto pixels = Pixels(child->Bitmap());
    // Set only after the first run, whose values are typed with a point.
    ScopedDecimalSeparator comma(',');
    std::vector<std::string> shown;
    ScopedMessageHooks scoped(messagecheck::ErrorBoxes(shown));
    Answer([](QDialog* d) {
        FillTemp(d);
        // FillTemp leaves 1.4 in EBeta1, which is just as unreadable under the comma. The message
        // names 1.5, so alpha is the value reported first.
        static_cast<TFTemp*>(d)->EAlpha->setText("1.5");
    });
    form->Action("NoiseCLMMF")->trigger();
    EXPECT_EQ(shown, std::vector<std::string>{"'1.5' is not a valid floating point value"});
    EXPECT_EQ(child->UndoCount(), 1);
    EXPECT_EQ(form->Action("EditUndo")->text(), "&Undo FMVMF");
    EXPECT_EQ(Pixels(child->Bitmap()), pixels);
    // Written with the comma, the same run goes through.
    Answer([](QDialog* d) {
        // FillTemp writes both reals with a point, so each is written over with a comma for this
        // run.
        FillTemp(d);
        static_cast<TFTemp*>(d)->EAlpha->setText("1,5");
        static_cast<TFTemp*>(d)->EBeta1->setText("1,4");
    });
    form->Action("NoiseCLMMF")->trigger();
    // Still the one message of the failed run; the second run added none.
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_EQ(form->Action("EditUndo")->text(), "&Undo CLMMF");
}

// The output name has no folder, so the test moves to a temporary directory for the run and looks
// there for the files.
TEST_F(RunTest, ToFileWithoutAChosenNameWritesABitmapPerPass) {
    QTemporaryDir dir;
    const QString cwd = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    Answer([](QDialog* d) {
        FillTemp(d);
        static_cast<TFTemp*>(d)->CBToFile1->setChecked(true);
    });
    form->Action("NoiseRemoveImpulseNoiseRGBVector1")->trigger();
    // Restored before the first check on the files. A failed ASSERT returns at once and would
    // leave the process in a directory that is about to be removed.
    QDir::setCurrent(cwd);
    const QStringList files = QDir(dir.path()).entryList(QDir::Files, QDir::Name);
    // FillTemp asks for two passes, so the names count Iter from 1 to 2; the 1.4 in them is its
    // beta.
    ASSERT_EQ(files, (QStringList{"Output_Temp=1.4_A=1_Iter=1.bmp", "Output_Temp=1.4_A=1_Iter=2.bmp"}));
    for (const QString& f : files) {
        // An independent reader takes them.
        const std::string cmd = "identify -format '%m %w %h' '" + dir.filePath(f).toStdString() + "' 2>&1";
        FILE* p = popen(cmd.c_str(), "r");
        ASSERT_NE(p, nullptr);
        char buf[256] = {};
        size_t n = fread(buf, 1, sizeof buf - 1, p);
        pclose(p);
        // 24 x 18 is the size the fixture gives its image. The format ends without a line break,
        // so the text is compared as it is.
        EXPECT_EQ(std::string(buf, n), "BMP3 24 18") << f.toStdString();
    }
}

// Filters let events in while they work, so a user could start another command or close the window
// half way. Both are tried from the first pump and must be refused.
TEST_F(RunTest, NothingElseRunsWhileAFilterWorks) {
    FillRandom(child->Bitmap(), 64, 64, 3);
    int dialogs = 0;
    // Counts the dialogs instead of using Answer: a second run would have to open its own, making
    // the count 2.
    form->ExecDialog = [&](QDialog*) {
        ++dialogs;
        return QDialog::Accepted;
    };
    // closed starts as true, so the false expected at the end can only come from a refused close.
    bool tried = false, closed = true;
    MessageHooks h;
    h.processMessages = [&] {
        if (tried) return;
        // Set before the attempts, so that any pump they cause returns at once and does not try
        // again.
        tried = true;
        form->Action("NoiseFMVMF")->trigger();
        closed = form->MdiArea()->subWindowList().at(0)->close();
    };
    ScopedMessageHooks scoped(h);
    form->Action("NoiseVMF")->trigger();
    // Shows that the hook was reached; without it the other checks would pass with nothing tried.
    EXPECT_TRUE(tried);
    EXPECT_EQ(dialogs, 1);
    EXPECT_FALSE(closed);
    EXPECT_EQ(child->UndoCount(), 1);
}

// Three cases for the three members behind one command: mask size 1 takes the 3 x 3 member, mask
// size 2 the general one, and a selection the rectangle one.
TEST_F(RunTest, VectorMedianPicksTheMemberAndReportsTheTime) {
    struct Case { int mask; bool selection; };
    for (Case k : {Case{1, false}, Case{2, false}, Case{1, true}}) {
        FillRandom(child->Bitmap(), 24, 18, 7);
        child->ImagingView1->SelectionPresent = false;
        if (k.selection) Select(child, 10, 5, 19, 14);
        auto input = Pixels(child->Bitmap());
        const int mask = k.mask;
        // Only the mask size is set. Passes and norm keep the dialog's starting values, which the
        // direct calls below give as 1 and 1.
        Answer([mask](QDialog* d) { static_cast<TFVMF*>(d)->TBMaskSize->setValue(mask); });
        form->Action("NoiseVMF")->trigger();
        auto viaCommand = Pixels(child->Bitmap());
        EXPECT_NE(viaCommand, input);
        EXPECT_TRUE(QRegularExpression("^ time:\\d+ ms$").match(form->StatusText(1)).hasMatch())
            << form->StatusText(1).toStdString();
        EXPECT_EQ(form->Action("EditUndo")->text(), "&Undo VMF");
        // The run clears the redo list (the previous case's Undo filled it).
        EXPECT_EQ(child->RedoCount(), 0);
        EXPECT_FALSE(form->Action("EditRedo")->isEnabled());
        // Undo gives the input back; the member the command must choose gives its result.
        form->Action("EditUndo")->trigger();
        ASSERT_EQ(Pixels(child->Bitmap()), input);
        TImagingProcNoise& p = *child->ImagingProc1;
        auto beforeDirect = Pixels(child->Bitmap());
        // After the box come passes, norm and mask size, all 1 here. The same test order,
        // selection first and mask size second, is expected of the command.
        if (k.selection) p.VMFRect(10, 5, 19, 14, 1, 1, 1, false, "");
        else if (k.mask == 1) p.VMF3x3(1, 1, false, "");
        else p.VMF(1, 1, static_cast<uint8_t>(k.mask), false, "");
        EXPECT_NE(Pixels(child->Bitmap()), beforeDirect) << "direct call changed nothing";
        EXPECT_EQ(Pixels(child->Bitmap()), viaCommand) << k.mask << k.selection;
    }
    // The selection's last column and row are filtered too: the box is inclusive.
    FillRandom(child->Bitmap(), 24, 18, 7);
    auto before = Pixels(child->Bitmap());
    // First and last column are both 19. Were the end left out, the box would be empty and the
    // image would stay the same.
    Select(child, 19, 5, 19, 14); // one column wide
    Answer([](QDialog* d) { static_cast<TFVMF*>(d)->TBMaskSize->setValue(1); });
    form->Action("NoiseVMF")->trigger();
    EXPECT_NE(Pixels(child->Bitmap()), before);
}

// The chosen norm belongs to the frame, not to the accepted run: it is kept on Cancel and shown by
// the next run.
TEST_F(RunTest, TheNormIsRememberedAcrossRunsAndCancel) {
    // Starting value of a new frame, different from the 3 chosen below.
    EXPECT_EQ(form->LastNormIndex, 1);
    Answer([](QDialog* d) { static_cast<TFVMF*>(d)->CBNorm->setCurrentIndex(3); }, QDialog::Rejected);
    auto before = Pixels(child->Bitmap());
    form->Action("NoiseVMF")->trigger();
    EXPECT_EQ(Pixels(child->Bitmap()), before); // Cancel filters nothing
    EXPECT_EQ(child->UndoCount(), 0);
    EXPECT_EQ(form->LastNormIndex, 3);
    int shown = -1;
    Answer([&](QDialog* d) { shown = static_cast<TFVMF*>(d)->CBNorm->currentIndex(); }, QDialog::Rejected);
    form->FVMF()->CBNorm->setCurrentIndex(0); // whatever the list shows, the run restores the remembered norm
    form->Action("NoiseVMF")->trigger();
    EXPECT_EQ(shown, 3);
}

// Stopping a run keeps the passes that were finished and drops the one in progress, and Undo takes
// the whole run back in one step.
TEST_F(RunTest, EscHalfWayStopsTheRunAndUndoRestoresTheInput) {
    FillRandom(child->Bitmap(), 64, 64, 3);
    auto input = Pixels(child->Bitmap());
    Answer([](QDialog* d) {
        auto* v = static_cast<TFVMF*>(d);
        v->TBMaskSize->setValue(1);
        v->SENumberOfPasses->setValue(3);
    });
    // A first run counts the message pumps of the three passes.
    std::vector<std::string> shown;
    // The count starts at 1, so it never equals -1 and the first run goes through undisturbed.
    int pumps = 0, escAt = -1;
    MessageHooks h;
    h.showMessage = [&](const std::string& t) { shown.push_back(t); };
    // The user presses Esc in the image window half way, during the second pass.
    h.processMessages = [&] {
        if (++pumps == escAt) child->KeyDown(Qt::Key_Escape, false);
    };
    ScopedMessageHooks scoped(h);
    form->Action("NoiseVMF")->trigger();
    // With too few pumps the half-way point need not fall inside the second pass.
    ASSERT_GT(pumps, 6);
    form->Action("EditUndo")->trigger();
    ASSERT_EQ(Pixels(child->Bitmap()), input);
    // Pumps spread evenly over three passes put this in the second one: of 30, ten per pass, the
    // key comes at 30 / 2 + 1 = 16.
    escAt = pumps / 2 + 1;
    pumps = 0;
    form->Action("NoiseVMF")->trigger();
    ASSERT_EQ(shown, std::vector<std::string>{"Esc pressed"});
    EXPECT_FALSE(form->Busy());
    EXPECT_TRUE(form->Action("EditUndo")->isEnabled());
    // The image holds the last finished pass: one pass of the 3 x 3 member.
    TMainForm other;
    TMDIChild* ref = other.OpenImageWindow("ref.bmp", true);
    FillRandom(ref->Bitmap(), 64, 64, 3);
    ref->ImagingProc1->VMF3x3(1, 1, false, "");
    ref->Modified = false;
    EXPECT_EQ(Pixels(child->Bitmap()), Pixels(ref->Bitmap()));
    form->Action("EditUndo")->trigger();
    EXPECT_EQ(Pixels(child->Bitmap()), input);
}

// The workbench's own pump: it lets events in every few tens of milliseconds
// rather than at every report, and a long run must still show its progress
// and stop at Esc.
TEST_F(RunTest, ALongRunShowsItsProgressAndStopsAtEscWithTheWorkbenchPump) {
    // Records the values the progress bar shows when it is painted.
    struct Painted : QObject {
        std::vector<int> values;
        // Returning false passes the event on, so the bar still paints itself. The cast holds
        // because the filter is installed on the progress bar alone.
        bool eventFilter(QObject* o, QEvent* e) override {
            if (e->type() == QEvent::Paint) values.push_back(static_cast<QProgressBar*>(o)->value());
            return false;
        }
    } painted;
    form->ProgressBar1()->installEventFilter(&painted);
    FillRandom(child->Bitmap(), 96, 96, 3);
    auto input = Pixels(child->Bitmap());
    Answer([](QDialog* d) {
        auto* v = static_cast<TFVMF*>(d);
        v->TBMaskSize->setValue(1);
        v->SENumberOfPasses->setValue(3);
    });
    // Declared ahead of the two calls that replace the hooks, so that the present ones come back
    // when the test ends.
    ScopedMessageHooks restore(GetMessageHooks());
    InstallQtMessageHooks(form);
    MessageHooks h = GetMessageHooks();
    std::vector<std::string> shown;
    // Collects the texts in place of the workbench's own message display, which would wait for a
    // user.
    h.showMessage = [&](const std::string& t) { shown.push_back(t); };
    // Rows that take long enough between reports make the run a long one.
    h.processMessages = [pump = h.processMessages] {
        // The delay stretches the run past the interval at which the pump lets events in. The pump
        // is copied into the closure before the assignment, so the call below reaches the
        // original.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        pump();
    };
    SetMessageHooks(h);
    // The user presses Esc as soon as the run lets events in.
    QTimer::singleShot(0, child->ImagingView1, [this] {
        // A timer of 0 ms fires only when events are processed. The dialog is answered by a hook
        // without an event loop, so that first happens inside the running filter.
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(child->ImagingView1, &esc);
    });
    form->Action("NoiseVMF")->trigger();
    EXPECT_EQ(shown, std::vector<std::string>{"Esc pressed"});
    // A painted value above 0 means the progress reached the screen during the run and was not
    // merely set.
    EXPECT_TRUE(std::any_of(painted.values.begin(), painted.values.end(), [](int v) { return v > 0; }));
    // The bar is emptied again even though the run was broken off.
    EXPECT_EQ(form->ProgressBar1()->value(), 0);
    form->Action("EditUndo")->trigger();
    EXPECT_EQ(Pixels(child->Bitmap()), input);
}

// Esc stops a run whichever widget of the frame or the image window has the
// focus: the image window's title and frame, the window area, the frame.
TEST_F(RunTest, EscAnywhereInTheFrameStopsTheRun) {
    FillRandom(child->Bitmap(), 64, 64, 3);
    const auto input = Pixels(child->Bitmap());
    Answer([](QDialog* d) {
        auto* v = static_cast<TFVMF*>(d);
        v->TBMaskSize->setValue(1);
        v->SENumberOfPasses->setValue(3);
    });
    struct Case {
        const char* name;
        // A function rather than a widget pointer, so the receiver is looked up when the key is
        // sent.
        std::function<QWidget*()> receiver;
    } cases[] = {
        {"the image window's frame", [&] { return child->parentWidget(); }},
        {"the window area", [&] { return static_cast<QWidget*>(form->MdiArea()); }},
        {"the frame", [&]() -> QWidget* { return form; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> shown;
        int pumps = 0;
        MessageHooks h;
        h.showMessage = [&](const std::string& t) { shown.push_back(t); };
        // The key comes with the run's second message pump, to a widget the
        // image window's own handlers never see.
        h.processMessages = [&] {
            // Acts on one pump only, so the key is sent once per run.
            if (++pumps != 2) return;
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            // sendEvent delivers at once, within the pump, straight to the widget and regardless
            // of the focus.
            QCoreApplication::sendEvent(c.receiver(), &esc);
        };
        ScopedMessageHooks scoped(h);
        form->Action("NoiseVMF")->trigger();
        EXPECT_EQ(shown, std::vector<std::string>{"Esc pressed"});
        EXPECT_FALSE(form->Busy());
        // Also gives the next receiver the same starting image.
        form->Action("EditUndo")->trigger();
        EXPECT_EQ(Pixels(child->Bitmap()), input);
    }
    // Outside a run the key changes nothing.
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // The runs above may have left the flag set, so it is cleared before the key is sent to an
    // idle frame.
    child->ImagingProc1->EscPressed = false;
    QCoreApplication::sendEvent(form->MdiArea(), &esc);
    EXPECT_FALSE(child->ImagingProc1->EscPressed);
}

// Drives the noise dialog's controls without a frame and checks how they limit and update each
// other.
TEST(AddNoiseDialog, SliderRules) {
    TFAddNoiseDLG d;
    // Impulsive with the lock: the black ratio follows the white one, the two stay within 100.
    d.CBNoiseType->setCurrentIndex(2);
    ASSERT_TRUE(d.CBlock->isChecked());
    EXPECT_FALSE(d.TBP1->isEnabled());
    d.TBP->setValue(30);
    EXPECT_EQ(d.TBP1->value(), 30);
    d.TBP->setValue(70);
    // Following blindly would give 70 + 70 = 140, so at least one of the two sliders has to give
    // way.
    EXPECT_LE(d.TBP->value() + d.TBP1->value(), 100);
    // Impulsive model 2 without the lock: p1 50, p2 30, p3 40 comes back to 20.
    d.CBNoiseType->setCurrentIndex(3);
    d.CBlock->setChecked(false);
    d.TBP1->setValue(50);
    d.TBP2->setValue(30);
    d.TBP3->setValue(40);
    // The first two take 50 + 30 = 80, which leaves 100 - 80 = 20 for the slider moved last. The
    // number box beside it must show the same.
    EXPECT_EQ(d.TBP3->value(), 20);
    EXPECT_EQ(d.EIP3->Value(), 20);
    // This noise type fixes the channel choice at entry 1 and locks the list.
    EXPECT_EQ(d.CBNoiseChannel->currentIndex(), 1);
    EXPECT_FALSE(d.CBNoiseChannel->isEnabled());
    // Uniform offers "Color Noise 2"; Gaussian removes it and keeps a valid choice.
    d.CBNoiseType->setCurrentIndex(0);
    ASSERT_EQ(d.CBNoiseChannel->count(), 6);
    // Picks the sixth entry, the one that is about to vanish. The list then has five, and the
    // index must not drop to -1.
    d.CBNoiseChannel->setCurrentIndex(5);
    d.CBNoiseType->setCurrentIndex(1);
    EXPECT_EQ(d.CBNoiseChannel->count(), 5);
    EXPECT_GE(d.CBNoiseChannel->currentIndex(), 0);
    // Gaussian: the slider writes the sigma box; a typed sigma moves the slider and stays as typed.
    d.TBP->setValue(25);
    EXPECT_EQ(d.ESigma->text(), "25");
    d.ESigma->setText("12.7");
    // In Qt, setText does not send textEdited, so the signal is raised by hand to stand for
    // typing.
    emit d.ESigma->textEdited("12.7");
    // The slider holds whole numbers, so 12.7 becomes 13. That move must not write 13 back into
    // the box, and Sigma() reads the exact 12.7.
    EXPECT_EQ(d.TBP->value(), 13);
    EXPECT_EQ(d.ESigma->text(), "12.7");
    EXPECT_DOUBLE_EQ(d.Sigma(), 12.7);
}

// The box corrects its own text: 25 comes down to the maximum of 10 and 0 goes up to the minimum
// of 1, whether set as text or as a value. A text that is no number gives 10 here.
TEST(EditInt, ClampsAndFallsBack) {
    TEditInt e;
    e.MinInt = 1;
    e.MaxInt = 10;
    e.setText("25");
    EXPECT_EQ(e.text(), "10");
    e.setText("x");
    EXPECT_EQ(e.text(), "10");
    e.SetValue(0);
    EXPECT_EQ(e.text(), "1");
}

TEST_F(RunTest, AddNoiseCancelKeepsRedoAndOkAddsOneUndoStep) {
    TImagingProcNoise& p = *child->ImagingProc1;
    // A redo entry must exist beforehand to tell the two endings apart: Cancel keeps it, OK clears
    // it.
    p.PushRedoCaptioned("Negative", UndoBitmap);
    auto before = Pixels(child->Bitmap());
    Answer(nullptr, QDialog::Rejected);
    form->Action("NoiseAddNoise1")->trigger();
    EXPECT_EQ(Pixels(child->Bitmap()), before);
    EXPECT_EQ(child->RedoCount(), 1);
    EXPECT_EQ(child->UndoCount(), 0);
    Answer([](QDialog* d) {
        auto* a = static_cast<TFAddNoiseDLG*>(d);
        a->CBNoiseType->setCurrentIndex(2);
        // With the lock on, the second slider follows the first and is disabled; it is released so
        // that both ratios can be set here.
        a->CBlock->setChecked(false);
        a->TBP->setValue(10);
        a->TBP1->setValue(10);
    });
    form->Action("NoiseAddNoise1")->trigger();
    EXPECT_NE(Pixels(child->Bitmap()), before);
    EXPECT_EQ(child->UndoCount(), 1);
    EXPECT_EQ(child->RedoCount(), 0);
}
