// The escaping-path sharpening members of the noise processor and their
// step dispatchers.
#include "noise/imagingprocnoise.h"
#include "noise/memberaliases.h"
#include "noise/paths/shark.h"

namespace sx {

namespace {

constexpr TParamDesc kParamUseMean{"UseMean", TParamKind::Bool, 0, 1, 0,
                                   "1: the channel mean of the centre and the path's pixels; 0: their vector median"};
// The positions in these three lists are the indices the callers below read. The norm is value 1
// for the fixed-length bodies, but value 2 for the dispatchers, where the step count comes before
// it.
constexpr TParamDesc kSharkBodyParams[] = {kParamPasses, kParamNorm};
constexpr TParamDesc kVmfParams[] = {kParamPasses, kParamNorm, kParamUseMean};
constexpr TParamDesc kSharkDispatchParams[] = {kParamPasses, kParamSteps, kParamNorm};
constexpr TNamePartDesc kSharkParts[] = {kPartIter};

// Taking the member as a template argument makes each instantiation a plain function that a
// descriptor can hold. The norm passes through unchecked; the engine throws for an unknown one,
// and only if some pixel has a counted path.
template <void (P::*Body)(int, bool, const std::string&, TDistanceNorm)>
void CallSharkBody(P& p, const C& c) {
    (p.*Body)(c.Int(0), c.ToFile, c.OutFileName, c.Int(1));
}
template <void (P::*Body)(int, bool, const std::string&, TDistanceNorm, bool)>
void CallVmf(P& p, const C& c) {
    (p.*Body)(c.Int(0), c.ToFile, c.OutFileName, c.Int(1), c.Bool(2));
}

// Away from the borders the path (1,0), (2,0) counts, its second step being 2 away; (1,0), (1,1)
// does not, because the larger coordinate of its end is only 1.
constexpr TMemberDesc kSHARK2_2Steps{"SHARK2_2Steps", "SHARK2 2 steps",
                                     "escaping-path sharpening (SHARK): each pixel takes the colour of the first step of its least costly escaping path of two steps (step i ends at least i pixels away; the cost is the sum of the step distances, unweighted); it sharpens rather than smooths",
                                     kSharkBodyParams, kSharkParts, CallSharkBody<&P::SHARK2_2Steps>};
constexpr TMemberDesc kSHARK2_3Steps{"SHARK2_3Steps", "SHARK2 3steps",
                                     "SHARK2_2Steps on escaping paths of three steps",
                                     kSharkBodyParams, kSharkParts, CallSharkBody<&P::SHARK2_3Steps>};
constexpr TMemberDesc kSHARKVMF_2Steps{"SHARKVMF_2Steps", "SHARK VMF 2 steps",
                                       "SHARK2_2Steps merging instead of picking: each pixel becomes the vector median (USEMEAN 1: the channel mean) of itself and the pixels of its least costly escaping path of two steps",
                                       kVmfParams, kSharkParts, CallVmf<&P::SHARKVMF_2Steps>};
constexpr TMemberDesc kSHARKVMF_3Steps{"SHARKVMF_3Steps", "SHARK VMF 3 steps",
                                       "SHARKVMF_2Steps on escaping paths of three steps",
                                       kVmfParams, kSharkParts, CallVmf<&P::SHARKVMF_3Steps>};
// The path (1,0), (1,1), (2,1) counts, its squared distances 1, 2, 5 rising strictly, though
// SHARK2_3Steps would reject it at the second step. Going from (1,1) back to (1,0) falls from 2 to
// 1 and is dropped.
constexpr TMemberDesc kSHARK1{"SHARK1", "SHARK1 3",
                              "SHARK2_3Steps on run-away paths: each of the three steps ends strictly farther from the pixel than the one before, instead of on the next ring",
                              kSharkBodyParams, kSharkParts, CallSharkBody<&P::SHARK1>};
// The dispatchers carry the caption of their default step count's body.
constexpr TMemberDesc kSHARK2{"SHARK2", "SHARK2 2 steps", "SHARK2 with the path length as a parameter: STEPS 2 or 3 runs SHARK2_2Steps or SHARK2_3Steps",
                              kSharkDispatchParams, kSharkParts, [](P& p, const C& c) {
                                  p.SHARK2(c.Int(0), c.Byte(1), c.ToFile, c.OutFileName, c.Int(2));
                              }};
constexpr TMemberDesc kSHARKVMF{"SHARKVMF", "SHARK VMF 2 steps",
                                "SHARK-VMF with the path length as a parameter: STEPS 2 or 3 runs SHARKVMF_2Steps or SHARKVMF_3Steps", kSharkDispatchParams,
                                kSharkParts, [](P& p, const C& c) {
                                    p.SHARKVMF(c.Int(0), c.Byte(1), c.ToFile, c.OutFileName, c.Int(2));
                                }};

// The hooks capture filter by reference. The callers pass a temporary, which lives until this call
// returns, so the run must be over by then.
void RunShark(P& proc, const TMemberDesc& member, std::vector<double> values, const TSharkFilter& filter, bool toFile,
              const std::string& outFileName) {
    TRGBTripleDynamicArray in, out;
    TSharkEngine engine;
    // Why two columns are the least: at x = 0 a step to -1 reflects to 1, the second column. With
    // a single column the same rule sends 1 on to -1, outside the image. Rows behave alike.
    TFilterRun run(member, std::move(values), TFilterArea::Whole(), toFile, outFileName);
    // Reflection needs a second column and row.
    run.Setup = [](const TFilterArea& a) { CheckPathImageSize(a, 2); };
    // Prepare needs the size of in, so it waits for the first pass instead of running before the
    // filter starts. Its tables depend on the filter and the image size, not on colours, and serve
    // the later passes too.
    run.BeginPass = [&](int pass) {
        if (pass == 1) engine.Prepare(filter, in.Cols(), in.Rows());
        engine.BeginPass();
    };
    // The engine may fill rows beyond y1 as well, so in must not change until the pass is over.
    run.Rows = [&](int, int y0, int y1) { engine.Rows(in, out, y0, y1); };
    proc.RunFilterOnCopies(run, in, out);
}

} // namespace

void TImagingProcNoise::SHARK2_2Steps(int Passes, bool ToFile, const std::string& OutFileName, TDistanceNorm Norm) {
    RunShark(*this, kSHARK2_2Steps, ParamValues(Passes, Norm), {TSharkBody::Shark2, 2, Norm}, ToFile, OutFileName);
}

void TImagingProcNoise::SHARK2_3Steps(int Passes, bool ToFile, const std::string& OutFileName, TDistanceNorm Norm) {
    RunShark(*this, kSHARK2_3Steps, ParamValues(Passes, Norm), {TSharkBody::Shark2, 3, Norm}, ToFile, OutFileName);
}

// UseMean goes in twice: into the parameter values, in the order of kVmfParams, and into the
// filter, which is what the engine reads. The two must agree.
void TImagingProcNoise::SHARKVMF_2Steps(int Passes, bool ToFile, const std::string& OutFileName, TDistanceNorm Norm,
                                        bool UseMean) {
    RunShark(*this, kSHARKVMF_2Steps, ParamValues(Passes, Norm, UseMean), {TSharkBody::SharkVmf, 2, Norm, UseMean},
             ToFile, OutFileName);
}

void TImagingProcNoise::SHARKVMF_3Steps(int Passes, bool ToFile, const std::string& OutFileName, TDistanceNorm Norm,
                                        bool UseMean) {
    RunShark(*this, kSHARKVMF_3Steps, ParamValues(Passes, Norm, UseMean), {TSharkBody::SharkVmf, 3, Norm, UseMean},
             ToFile, OutFileName);
}

// The 3 matches what Prepare sets for this body whatever the filter says.
void TImagingProcNoise::SHARK1(int Passes, bool ToFile, const std::string& OutFileName, TDistanceNorm Norm) {
    RunShark(*this, kSHARK1, ParamValues(Passes, Norm), {TSharkBody::Shark1, 3, Norm}, ToFile, OutFileName);
}

void TImagingProcNoise::SHARK2(int Passes, uint8_t Steps, bool ToFile, const std::string& OutFileName,
                               TDistanceNorm Norm) {
    // Slot i stands for i + 1 steps. Unlike DPALastRealData, one step has no body here, so the
    // first slot is empty as well as the fourth.
    DispatchSteps(Steps,
                  {nullptr, [&] { SHARK2_2Steps(Passes, ToFile, OutFileName, Norm); },
                   [&] { SHARK2_3Steps(Passes, ToFile, OutFileName, Norm); }, nullptr},
                  kNotImplemented);
}

void TImagingProcNoise::SHARKVMF(int Passes, uint8_t Steps, bool ToFile, const std::string& OutFileName,
                                 TDistanceNorm Norm) {
    // UseMean is fixed to false because kSharkDispatchParams has no such parameter: through the
    // dispatcher the merge is the vector median, and the channel mean needs a direct call of a
    // fixed-length body.
    DispatchSteps(Steps,
                  {nullptr, [&] { SHARKVMF_2Steps(Passes, ToFile, OutFileName, Norm, false); },
                   [&] { SHARKVMF_3Steps(Passes, ToFile, OutFileName, Norm, false); }, nullptr},
                  kNotImplemented);
}

namespace memberrows {

std::span<const TMemberDesc* const> Shark() {
    // Static, as the span handed out refers to this array and does not copy it.
    static constexpr const TMemberDesc* rows[] = {&kSHARK2_2Steps,   &kSHARK2_3Steps, &kSHARKVMF_2Steps,
                                                  &kSHARKVMF_3Steps, &kSHARK1,        &kSHARK2,
                                                  &kSHARKVMF};
    return rows;
}

} // namespace memberrows

} // namespace sx
