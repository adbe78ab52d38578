// The real-valued path members of the noise processor: the one-step filter
// and DPA (last) on two and three steps, and their step dispatcher.
#include "noise/imagingprocnoise.h"
#include "noise/memberaliases.h"
#include "noise/paths/dparows.h"
#include "noise/paths/realpaths.h"

#include <utility>

namespace sx {

namespace {

using dparows::CallBody;
using dparows::kBodyParams;
using dparows::kDispatchParams;
using dparows::kParts;

// Positions here are the indices by which the descriptor's lambda reads its values (0 passes, 1
// mask size, up to 5 norm), and JumpingParticleRealData lists its ParamValues in the same order.
// Moving an entry means changing all three.
constexpr TParamDesc kOneStepParams[] = {kParamPasses, kParamMaskSize, kParamAlpha, kParamBeta, kParamAlphaMult,
                                         kParamNorm};
constexpr TNamePartDesc kOneStepParts[] = {kPartBeta, kPartAlpha, {"_A=", "MaskSize"}, kPartIter};

// The captions as the workbench has them: the one-step member's names DPA,
// the others the jumping particle.
constexpr TMemberDesc kJumpingParticleRealData{
    "JumpingParticleRealData", "DPA Last Real Data", "JumpingParticle with the colours kept as real numbers from pass to pass, so that each pass reads the unrounded result of the one before (one pass gives JumpingParticle's image)", kOneStepParams,
    kOneStepParts, [](P& p, const C& c) {
        p.JumpingParticleRealData(c.Int(0), c.Byte(1), c.Real(2), c.Real(3), c.ToFile, c.Bool(4), c.OutFileName,
                                  c.Int(5));
    }};
// Descriptor and body refer to each other: CallBody reaches the member through its pointer, and
// the member hands this descriptor to RunRealDpa. A mix-up with the three-step pair would still
// compile, as both bodies share one signature.
constexpr TMemberDesc kDPALastRealData2Steps{"DPALastRealData2Steps", "Jumping Particle 2 real Data",
                                             "DPALast2Steps with the colours kept as real numbers from pass to pass, so that each pass reads the unrounded result of the one before (one pass gives DPALast2Steps's image)", kBodyParams,
                                             kParts, CallBody<&P::DPALastRealData2Steps>};
constexpr TMemberDesc kDPALastRealData3Steps{"DPALastRealData3Steps", "Jumping Particle 3 real Data",
                                             "DPALast3Steps with the colours kept as real numbers from pass to pass, so that each pass reads the unrounded result of the one before (one pass gives DPALast3Steps's image)", kBodyParams,
                                             kParts, CallBody<&P::DPALastRealData3Steps>};
// Carries the caption and names of its default step count's body.
constexpr TMemberDesc kDPALastRealData{
    "DPALastRealData", "Jumping Particle 2 real Data",
    "DPALastRealData with the path length as a parameter: STEPS 2 or 3 runs DPALastRealData2Steps or 3Steps, and 1 runs JumpingParticleRealData", kDispatchParams, kParts,
    [](P& p, const C& c) {
        p.DPALastRealData(c.Int(0), c.Byte(1), c.Real(2), c.Real(3), c.ToFile, c.Bool(4), c.OutFileName, c.Int(5),
                          c.CalcStat, c.OrgFileName);
    }};

// The run on real working copies: filled from the bitmap once, each pass's
// unrounded output the next one's input, the bitmap its rounded copy.
void RunOnRealCopies(P& proc, TFilterRun& run, TRGBDoubleTripleDynamicArray& in, TRGBDoubleTripleDynamicArray& out) {
    // The hook already set is moved out and called from inside its replacement, so its work still
    // happens, and before the copies are sized. Calling an empty std::function would throw, hence
    // the test.
    auto setup = std::move(run.Setup);
    run.Setup = [&, setup](const TFilterArea& a) {
        if (setup) setup(a);
        // Neither array holds defined colours yet: in gets them from FillArea below, out from the
        // rows of the first pass, which must write every pixel before EndPass stores it.
        in.SetSizeUnfilled(a.Width(), a.Height());
        out.SetSizeUnfilled(a.Width(), a.Height());
        FillArea(*proc.GetPxBitmap(), a, in);
        // Written by rows on all threads: its fresh pages faulted each by one thread first.
        TouchWorkPages(out.Data(), static_cast<size_t>(a.Width()) * static_cast<size_t>(a.Height()) * sizeof(TRGBDoubleTriple));
    };
    auto endPass = std::move(run.EndPass);
    run.EndPass = [&, endPass](int pass) {
        if (endPass) endPass(pass);
        // Must precede the swap, after which out holds the pass's old input. A channel of 100.4
        // reaches the bitmap rounded, while the next pass reads 100.4 itself.
        StoreArea(out, 0, 0, *proc.GetPxBitmap(), run.Area);
        // The row hooks hold both objects by reference, so they see the exchange without being set
        // again.
        std::swap(in, out);
    };
    // Assigned outright, unlike the two hooks above: a Release set before this call is replaced,
    // not chained.
    run.Release = [&] {
        in.Clear();
        out.Clear();
    };
    proc.RunFilter(run);
}

void RunRealDpa(P& proc, const TMemberDesc& member, int steps, const TPathParams& p) {
    TBetaSchedule beta(p.Norm, p.Beta, p.Alpha, p.AlphaMult);
    TRGBDoubleTripleDynamicArray in, out;
    TRealPathEngine engine;
    // The reflected first step needs a second column and row.
    TFilterRun run = PathRun(member, ParamValues(p.Passes, p.Alpha, p.Beta, p.AlphaMult, p.Norm), p, beta, 2);
    // The tables wait for pass 1 because in gets its size only in Setup. They hold paths, not
    // colours, and the swap exchanges arrays of equal size, so later passes reuse them. BeginPass
    // is still due in every pass, since Rows works ahead within one.
    run.BeginPass = [&](int pass) {
        if (pass == 1) engine.Prepare(steps, p.Norm, in.Cols(), in.Rows());
        engine.BeginPass();
    };
    // RawBeta is read when the rows run, not when the hook is set, so they get the schedule's
    // current value.
    run.Rows = [&](int, int y0, int y1) { engine.Rows(in, out, y0, y1, beta.RawBeta); };
    RunOnRealCopies(proc, run, in, out);
}

} // namespace

void TImagingProcNoise::JumpingParticleRealData(int Passes, uint8_t MaskSize, double Alpha, double Beta, bool ToFile,
                                                bool AlphaMult, const std::string& OutFileName, TDistanceNorm Norm) {
    const TPathParams params{Passes, Alpha, Beta, ToFile, AlphaMult, OutFileName, Norm};
    TBetaSchedule beta(Norm, Beta, Alpha, AlphaMult);
    TRGBDoubleTripleDynamicArray in, out;
    TFilterRun run = PathRun(kJumpingParticleRealData, ParamValues(Passes, MaskSize, Alpha, Beta, AlphaMult, Norm),
                             params, beta);
    run.ImageChangeNeedsHandler = true;
    // Rows can run side by side because each call writes row y of out and reads in, which stays
    // unchanged until EndPass swaps the two.
    run.ParallelRows = true;
    run.Row = [&](int, int y, int) { JumpingParticleRealRow(MaskSize, Norm, beta.RawBeta, in, out, y); };
    RunOnRealCopies(*this, run, in, out);
}

// ToFile comes second here but fifth in DPALastRealData. In a call bool and double convert into
// each other silently, so misplaced arguments would compile.
void TImagingProcNoise::DPALastRealData2Steps(int Passes, bool ToFile, double Alpha, double Beta, bool AlphaMult,
                                              const std::string& OutFileName, TDistanceNorm Norm, bool CalcStat,
                                              const std::string& OrgFileName) {
    RunRealDpa(*this, kDPALastRealData2Steps, 2,
               {Passes, Alpha, Beta, ToFile, AlphaMult, OutFileName, Norm, CalcStat, OrgFileName});
}

void TImagingProcNoise::DPALastRealData3Steps(int Passes, bool ToFile, double Alpha, double Beta, bool AlphaMult,
                                              const std::string& OutFileName, TDistanceNorm Norm, bool CalcStat,
                                              const std::string& OrgFileName) {
    RunRealDpa(*this, kDPALastRealData3Steps, 3,
               {Passes, Alpha, Beta, ToFile, AlphaMult, OutFileName, Norm, CalcStat, OrgFileName});
}

// Steps 1 drops CalcStat (the one-step member writes no rows); 4 has no body.
void TImagingProcNoise::DPALastRealData(int Passes, uint8_t Steps, double Alpha, double Beta, bool ToFile,
                                        bool AlphaMult, const std::string& OutFileName, TDistanceNorm Norm,
                                        bool CalcStat, const std::string& OrgFileName) {
    // The member pointer is captured by copy because it is a parameter of the outer lambda, gone
    // once that returns; the rest belong to the method and outlive the dispatch.
    auto body = [&](auto member) {
        return [&, member] {
            (this->*member)(Passes, ToFile, Alpha, Beta, AlphaMult, OutFileName, Norm, CalcStat, OrgFileName);
        };
    };
    // Slot i holds the body for i + 1 steps. The one-step body gets MaskSize 1, a 3 x 3 window
    // around the pixel.
    DispatchSteps(Steps,
                  {[&] { JumpingParticleRealData(Passes, 1, Alpha, Beta, ToFile, AlphaMult, OutFileName, Norm); },
                   body(&P::DPALastRealData2Steps), body(&P::DPALastRealData3Steps), nullptr},
                  kNotImplemented);
}

namespace memberrows {

std::span<const TMemberDesc* const> RealPaths() {
    // Static because the returned span only points at the array, which must outlive the call.
    static constexpr const TMemberDesc* rows[] = {&kJumpingParticleRealData, &kDPALastRealData2Steps,
                                                  &kDPALastRealData3Steps, &kDPALastRealData};
    return rows;
}

} // namespace memberrows

} // namespace sx
