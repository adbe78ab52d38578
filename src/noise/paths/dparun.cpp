// DPA (last) and DPA (1st) on two to four steps, their step dispatchers and
// the single-run wrappers: rows of the path engine. The fast DPA (1st) is
// DPA (1st) under its own captions: the engine forms every prefix cost once
// anyway.
#include "noise/imagingprocnoise.h"
#include "noise/memberaliases.h"
#include "noise/paths/dparows.h"
#include "noise/paths/pathengine.h"

#include <array>

namespace sx {

namespace {

using dparows::TBody;
using dparows::CallBody;
using dparows::kBodyParams;
using dparows::kDispatchParams;
using dparows::kParts;

// CallBody takes the body as a template argument and reads its parameters by their index in
// kBodyParams, so a row can use it only with that list and with a body of exactly the TBody
// signature.
constexpr TMemberDesc kDPALast2Steps{"DPALast2Steps", "DPA Last 2", "digital-path filter DPA (last): each pixel becomes the mean of the last pixels of all two-step paths from it, each weighted by exp(-beta * the path's colour cost), so paths across edges and impulses count little",
                                     kBodyParams, kParts, CallBody<&P::DPALast2Steps>};
constexpr TMemberDesc kDPALast3Steps{"DPALast3Steps", "DPA Last 3", "digital-path filter DPA (last): each pixel becomes the mean of the last pixels of all three-step paths from it, each weighted by exp(-beta * the path's colour cost), so paths across edges and impulses count little",
                                     kBodyParams, kParts, CallBody<&P::DPALast3Steps>};
constexpr TMemberDesc kDPALast4Steps{"DPALast4Steps", "DPA last 4", "digital-path filter DPA (last): each pixel becomes the mean of the last pixels of all four-step paths from it, each weighted by exp(-beta * the path's colour cost), so paths across edges and impulses count little",
                                     kBodyParams, kParts, CallBody<&P::DPALast4Steps>};
// The three rows of DPA (1st) differ from those of DPA (last) in the pixel that is averaged;
// paths, costs and weights are formed the same way.
constexpr TMemberDesc kDPA1st2Steps{"DPA1st2Steps", "DPA 1st 2", "digital-path filter DPA (1st): each pixel becomes the mean of the first pixels of all two-step paths from it, each weighted by exp(-beta * the path's colour cost), so paths across edges and impulses count little", kBodyParams,
                                    kParts, CallBody<&P::DPA1st2Steps>};
constexpr TMemberDesc kDPA1st3Steps{"DPA1st3Steps", "DPA 1st 3", "digital-path filter DPA (1st): each pixel becomes the mean of the first pixels of all three-step paths from it, each weighted by exp(-beta * the path's colour cost), so paths across edges and impulses count little", kBodyParams,
                                    kParts, CallBody<&P::DPA1st3Steps>};
constexpr TMemberDesc kDPA1st4Steps{"DPA1st4Steps", "DPA 1st 4", "digital-path filter DPA (1st): each pixel becomes the mean of the first pixels of all four-step paths from it, each weighted by exp(-beta * the path's colour cost), so paths across edges and impulses count little", kBodyParams,
                                    kParts, CallBody<&P::DPA1st4Steps>};

// The dispatchers carry the caption and names of their default step count's
// body; Steps 1 names its files as JumpingParticle does.
constexpr TMemberDesc kDPALast{
    "DPALast", "DPA Last 2", "DPA (last) with the path length as a parameter: STEPS 2, 3 or 4 runs DPALast2Steps, DPALast3Steps or DPALast4Steps, and 1 runs JumpingParticle", kDispatchParams,
    kParts, [](P& p, const C& c) {
        // Steps takes index 1 in kDispatchParams and moves the rest up by one: Alpha goes from 1
        // to 2, Norm from 4 to 5. The dispatchers also take ToFile after Beta, whereas the bodies
        // take it second, so CallBody cannot serve them.
        p.DPALast(c.Int(0), c.Byte(1), c.Real(2), c.Real(3), c.ToFile, c.Bool(4), c.OutFileName, c.Int(5),
                  c.CalcStat, c.OrgFileName);
    }};
constexpr TMemberDesc kDPA1st{
    "DPA1st", "DPA 1st 2", "DPA (1st) with the path length as a parameter: STEPS 2, 3 or 4 runs DPA1st2Steps, DPA1st3Steps or DPA1st4Steps, and 1 runs JumpingParticle", kDispatchParams, kParts,
    [](P& p, const C& c) {
        // The indices are those of kDispatchParams, as for DPALast; a change to that list has to
        // be followed in the call of every dispatcher row.
        p.DPA1st(c.Int(0), c.Byte(1), c.Real(2), c.Real(3), c.ToFile, c.Bool(4), c.OutFileName, c.Int(5),
                 c.CalcStat, c.OrgFileName);
    }};
constexpr TMemberDesc kDPA1stNoStat{
    "DPA1stNoStat", "DPA 1st 2", "DPA1st without its statistics rows in the workbench's batch sweeps; the same image", kDispatchParams, kParts,
    [](P& p, const C& c) {
        // Neither CalcStat nor OrgFileName is passed on, as the member has no such parameters and
        // sets both itself.
        p.DPA1stNoStat(c.Int(0), c.Byte(1), c.Real(2), c.Real(3), c.ToFile, c.Bool(4), c.OutFileName, c.Int(5));
    }};

// A row of its own, and not a second name for kDPA1st2Steps, because the run takes its captions
// from the row that the body hands to RunDpa.
constexpr TMemberDesc kDPA1stFast2Steps{"DPA1stFast2Steps", "GPA_SAW_2STEPS_Fast",
                                        "DPA1st2Steps under the captions of its fast form: the same sums and the same image (the path engine forms every prefix cost once for every DPA member)", kBodyParams, kParts,
                                        CallBody<&P::DPA1stFast2Steps>};
// "last" in the caption although the weight goes to the first pixel.
constexpr TMemberDesc kDPA1stFast3Steps{"DPA1stFast3Steps", "DPA last 3", "DPA1st3Steps under the captions of its fast form: the same sums and the same image",
                                        kBodyParams, kParts, CallBody<&P::DPA1stFast3Steps>};
constexpr TMemberDesc kDPA1stFast4Steps{"DPA1stFast4Steps", "DPA first 4", "DPA1st4Steps under the captions of its fast form: the same sums and the same image",
                                        kBodyParams, kParts, CallBody<&P::DPA1stFast4Steps>};
// The caption is that of the two-step body, whatever Steps says; the body that is chosen then runs
// under its own row.
constexpr TMemberDesc kDPA1stFast{
    "DPA1stFast", "GPA_SAW_2STEPS_Fast", "DPA1st under the captions of its fast form: STEPS 2, 3 or 4 runs DPA1stFast2Steps, 3Steps or 4Steps, 1 JumpingParticle; the same images as DPA1st",
    kDispatchParams, kParts, [](P& p, const C& c) {
        p.DPA1stFast(c.Int(0), c.Byte(1), c.Real(2), c.Real(3), c.ToFile, c.Bool(4), c.OutFileName, c.Int(5),
                     c.CalcStat, c.OrgFileName);
    }};
constexpr TMemberDesc kDPA1stFastNoStat{
    "DPA1stFastNoStat", "GPA_SAW_2STEPS_Fast", "DPA1stFast without its statistics rows in the workbench's batch sweeps; the same image",
    kDispatchParams, kParts, [](P& p, const C& c) {
        p.DPA1stFastNoStat(c.Int(0), c.Byte(1), c.Real(2), c.Real(3), c.ToFile, c.Bool(4), c.OutFileName, c.Int(5));
    }};

// The common end of all the DPA bodies: they differ only in the row, the step count, the averaged
// pixel and what happens to a pixel without weight. The row must be one with kBodyParams, since
// five values are formed here in that order; a dispatcher's row, with Steps as a sixth parameter,
// would not match.
void RunDpa(P& proc, const TMemberDesc& member, int steps, TPathAttach attach, TZeroWeight zero,
            const TPathParams& p) {
    // Self-avoiding paths visit no pixel twice, so a path cannot step back to its start and
    // collect a low cost for standing still. The norm goes both into the filter, where it sets the
    // step costs, and into the parameter values.
    const TPathFilter filter{TPathRule::SelfAvoiding, steps, attach, p.Norm, zero};
    RunPathFilter(proc, member, ParamValues(p.Passes, p.Alpha, p.Beta, p.AlphaMult, p.Norm), filter, p);
}

} // namespace

void TImagingProcNoise::DPALast2Steps(int Passes, bool ToFile, double Alpha, double Beta, bool AlphaMult,
                                      const std::string& OutFileName, TDistanceNorm Norm, bool CalcStat,
                                      const std::string& OrgFileName) {
    // The braces follow the order of TPathParams, with Alpha and Beta before ToFile, and not that
    // of the signature. A double put in the place of the bool would be refused as narrowing, but
    // Alpha and Beta exchanged would compile.
    RunDpa(*this, kDPALast2Steps, 2, TPathAttach::Last, TZeroWeight::Stop,
           {Passes, Alpha, Beta, ToFile, AlphaMult, OutFileName, Norm, CalcStat, OrgFileName});
}

// The one body whose pixel without weight ends the run normally after the notice.
void TImagingProcNoise::DPALast3Steps(int Passes, bool ToFile, double Alpha, double Beta, bool AlphaMult,
                                      const std::string& OutFileName, TDistanceNorm Norm, bool CalcStat,
                                      const std::string& OrgFileName) {
    // DPALast with Steps 3 comes through here too and so ends in the same way. The other bodies
    // pass Stop, so this one cannot be folded into them without changing how such a run ends.
    RunDpa(*this, kDPALast3Steps, 3, TPathAttach::Last, TZeroWeight::StopReturn,
           {Passes, Alpha, Beta, ToFile, AlphaMult, OutFileName, Norm, CalcStat, OrgFileName});
}

void TImagingProcNoise::DPALast4Steps(int Passes, bool ToFile, double Alpha, double Beta, bool AlphaMult,
                                      const std::string& OutFileName, TDistanceNorm Norm, bool CalcStat,
                                      const std::string& OrgFileName) {
    // The step count is given apart from the row, and nothing here ties the two together: the 4
    // has to agree with the row's caption and description.
    RunDpa(*this, kDPALast4Steps, 4, TPathAttach::Last, TZeroWeight::Stop,
           {Passes, Alpha, Beta, ToFile, AlphaMult, OutFileName, Norm, CalcStat, OrgFileName});
}

void TImagingProcNoise::DPA1st2Steps(int Passes, bool ToFile, double Alpha, double Beta, bool AlphaMult,
                                     const std::string& OutFileName, TDistanceNorm Norm, bool CalcStat,
                                     const std::string& OrgFileName) {
    // First credits each path's weight to the pixel after its first step. The second step still
    // counts through the cost: a path that goes on across an edge lowers the share of its first
    // pixel.
    RunDpa(*this, kDPA1st2Steps, 2, TPathAttach::First, TZeroWeight::Stop,
           {Passes, Alpha, Beta, ToFile, AlphaMult, OutFileName, Norm, CalcStat, OrgFileName});
}

void TImagingProcNoise::DPA1st3Steps(int Passes, bool ToFile, double Alpha, double Beta, bool AlphaMult,
                                     const std::string& OutFileName, TDistanceNorm Norm, bool CalcStat,
                                     const std::string& OrgFileName) {
    // Unlike the three-step body of DPA (last), this one passes Stop, so the two are not mirror
    // images in how a pixel without weight ends the run.
    RunDpa(*this, kDPA1st3Steps, 3, TPathAttach::First, TZeroWeight::Stop,
           {Passes, Alpha, Beta, ToFile, AlphaMult, OutFileName, Norm, CalcStat, OrgFileName});
}

void TImagingProcNoise::DPA1st4Steps(int Passes, bool ToFile, double Alpha, double Beta, bool AlphaMult,
                                     const std::string& OutFileName, TDistanceNorm Norm, bool CalcStat,
                                     const std::string& OrgFileName) {
    RunDpa(*this, kDPA1st4Steps, 4, TPathAttach::First, TZeroWeight::Stop,
           {Passes, Alpha, Beta, ToFile, AlphaMult, OutFileName, Norm, CalcStat, OrgFileName});
}

namespace {

// Steps 1 is the one-step filter with MaskSize 1, 2..4 the bodies.
void DispatchDpa(P& p, uint8_t Steps, const std::array<TBody, 3>& bodies, int Passes, double Alpha, double Beta,
                 bool ToFile, bool AlphaMult, const std::string& OutFileName, TDistanceNorm Norm, bool CalcStat,
                 const std::string& OrgFileName) {
    // Turns a body into a call without arguments for DispatchSteps. The pointer b is copied,
    // because it is a parameter of this lambda and is gone once the lambda returns; the rest can
    // be held by reference, as it belongs to DispatchDpa and lives until the dispatch is over.
    auto body = [&](TBody b) {
        return [&, b] { (p.*b)(Passes, ToFile, Alpha, Beta, AlphaMult, OutFileName, Norm, CalcStat, OrgFileName); };
    };
    // The place in the list is the step count less one: Steps 3 takes the third entry, which is
    // bodies[1]. All four places are filled, so no notice is needed for an empty one, unlike in
    // the directional dispatch, where only Steps 2 has a body.
    DispatchSteps(Steps,
                  {[&] {
                       // The literal 1 is the mask size, not the step count. JumpingParticle takes
                       // ToFile after Beta, as the dispatchers do and the bodies do not.
                       p.JumpingParticle(Passes, 1, Alpha, Beta, ToFile, AlphaMult, OutFileName, Norm, CalcStat,
                                         OrgFileName);
                   },
                   body(bodies[0]), body(bodies[1]), body(bodies[2])},
                  nullptr);
}

} // namespace

void TImagingProcNoise::DPALast(int Passes, uint8_t Steps, double Alpha, double Beta, bool ToFile, bool AlphaMult,
                                const std::string& OutFileName, TDistanceNorm Norm, bool CalcStat,
                                const std::string& OrgFileName) {
    // The bodies must stand in the order 2, 3, 4 steps. They all have the type TBody, so two of
    // them exchanged would compile and run the wrong path length.
    DispatchDpa(*this, Steps, {&P::DPALast2Steps, &P::DPALast3Steps, &P::DPALast4Steps}, Passes, Alpha, Beta, ToFile,
                AlphaMult, OutFileName, Norm, CalcStat, OrgFileName);
}

void TImagingProcNoise::DPA1st(int Passes, uint8_t Steps, double Alpha, double Beta, bool ToFile, bool AlphaMult,
                               const std::string& OutFileName, TDistanceNorm Norm, bool CalcStat,
                               const std::string& OrgFileName) {
    // The same dispatch as DPALast with the bodies of DPA (1st). Steps 1 runs the same call of
    // JumpingParticle for both, as a one-step path has the same first and last pixel.
    DispatchDpa(*this, Steps, {&P::DPA1st2Steps, &P::DPA1st3Steps, &P::DPA1st4Steps}, Passes, Alpha, Beta, ToFile,
                AlphaMult, OutFileName, Norm, CalcStat, OrgFileName);
}

void TImagingProcNoise::DPA1stNoStat(int Passes, uint8_t Steps, double Alpha, double Beta, bool ToFile,
                                     bool AlphaMult, const std::string& OutFileName, TDistanceNorm Norm) {
    // Goes through the full dispatcher, so Steps means the same as in DPA1st; only CalcStat is
    // fixed at false and OrgFileName at a constant.
    DPA1st(Passes, Steps, Alpha, Beta, ToFile, AlphaMult, OutFileName, Norm, false, "non");
}

void TImagingProcNoise::DPA1stFast2Steps(int Passes, bool ToFile, double Alpha, double Beta, bool AlphaMult,
                                         const std::string& OutFileName, TDistanceNorm Norm, bool CalcStat,
                                         const std::string& OrgFileName) {
    // The filter values are those of DPA1st2Steps, and only the row differs. A change to the step
    // count, the averaged pixel or the zero-weight rule there has to be made here as well, or the
    // two images will part.
    RunDpa(*this, kDPA1stFast2Steps, 2, TPathAttach::First, TZeroWeight::Stop,
           {Passes, Alpha, Beta, ToFile, AlphaMult, OutFileName, Norm, CalcStat, OrgFileName});
}

void TImagingProcNoise::DPA1stFast3Steps(int Passes, bool ToFile, double Alpha, double Beta, bool AlphaMult,
                                         const std::string& OutFileName, TDistanceNorm Norm, bool CalcStat,
                                         const std::string& OrgFileName) {
    // Must stay equal to DPA1st3Steps in everything but the row, with First in spite of the
    // caption.
    RunDpa(*this, kDPA1stFast3Steps, 3, TPathAttach::First, TZeroWeight::Stop,
           {Passes, Alpha, Beta, ToFile, AlphaMult, OutFileName, Norm, CalcStat, OrgFileName});
}

void TImagingProcNoise::DPA1stFast4Steps(int Passes, bool ToFile, double Alpha, double Beta, bool AlphaMult,
                                         const std::string& OutFileName, TDistanceNorm Norm, bool CalcStat,
                                         const std::string& OrgFileName) {
    // Pairs with DPA1st4Steps in the same way; neither calls the other, so nothing but these equal
    // arguments keeps their results the same.
    RunDpa(*this, kDPA1stFast4Steps, 4, TPathAttach::First, TZeroWeight::Stop,
           {Passes, Alpha, Beta, ToFile, AlphaMult, OutFileName, Norm, CalcStat, OrgFileName});
}

void TImagingProcNoise::DPA1stFast(int Passes, uint8_t Steps, double Alpha, double Beta, bool ToFile, bool AlphaMult,
                                   const std::string& OutFileName, TDistanceNorm Norm, bool CalcStat,
                                   const std::string& OrgFileName) {
    // Dispatches to the fast bodies and not to those of DPA1st, so that Steps 2 to 4 run under the
    // fast captions. Steps 1 has no fast form and is the same JumpingParticle call as in DPA1st.
    DispatchDpa(*this, Steps, {&P::DPA1stFast2Steps, &P::DPA1stFast3Steps, &P::DPA1stFast4Steps}, Passes, Alpha, Beta,
                ToFile, AlphaMult, OutFileName, Norm, CalcStat, OrgFileName);
}

void TImagingProcNoise::DPA1stFastNoStat(int Passes, uint8_t Steps, double Alpha, double Beta, bool ToFile,
                                         bool AlphaMult, const std::string& OutFileName, TDistanceNorm Norm) {
    // Calls DPA1stFast and not DPA1stNoStat, which would give the same image under the other
    // captions.
    DPA1stFast(Passes, Steps, Alpha, Beta, ToFile, AlphaMult, OutFileName, Norm, false, "non");
}

namespace memberrows {

// The pointers refer to constants at namespace scope and the array is static, so the span can be
// kept by the caller. Bodies, dispatchers and the forms without statistics are all entered;
// JumpingParticle is not, although Steps 1 leads to it.
std::span<const TMemberDesc* const> Dpa() {
    static constexpr const TMemberDesc* rows[] = {&kDPALast2Steps,    &kDPALast3Steps,    &kDPALast4Steps,
                                                  &kDPA1st2Steps,     &kDPA1st3Steps,     &kDPA1st4Steps,
                                                  &kDPALast,          &kDPA1st,           &kDPA1stNoStat,
                                                  &kDPA1stFast2Steps, &kDPA1stFast3Steps, &kDPA1stFast4Steps,
                                                  &kDPA1stFast,       &kDPA1stFastNoStat};
    return rows;
}

} // namespace memberrows

} // namespace sx
