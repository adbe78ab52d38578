// FDPA and GFDPA: DPA (last) restricted to a window around the centre, rows
// of the path engine, and the adaptive FDPA, whose beta belongs to each
// pixel; with their step dispatchers.
#include "noise/imagingprocnoise.h"
#include "noise/memberaliases.h"
#include "noise/numformat.h"
#include "noise/paths/fdpaadaptive.h"
#include "noise/paths/pathengine.h"

#include <array>
#include <string>

namespace sx {

namespace {

// A four-step path needs a window of radius 2: in a 3 x 3 window a corner
// pixel, the first one filtered, has none, and the run stops at once.
constexpr TParamDesc kFourStepMaskSize = WithHelp(
    {"MaskSize", TParamKind::Byte, 0, 255, 2},
    "window radius r: the paths stay in the (2r+1) x (2r+1) window around the pixel; 2 (5 x 5) is the smallest "
    "that runs, since in a 3 x 3 window a corner pixel has no four-step path and the run stops at once with "
    "\"Process stopped\" (0 leaves no path at all)");
// Same range and default as kFourStepMaskSize; the help differs because the dispatcher serves
// several path lengths. The default 2 suits them all, so changing STEPS alone does not lead to a
// window too small for its paths.
constexpr TParamDesc kStepsMaskSize = WithHelp(
    {"MaskSize", TParamKind::Byte, 0, 255, 2},
    "window radius r: the paths stay in the (2r+1) x (2r+1) window around the pixel; 1 (3 x 3) runs two and three "
    "steps, four need 2 (5 x 5), since in a 3 x 3 window a corner pixel has no four-step path and the run stops "
    "at once with \"Process stopped\" (0 leaves no path at all)");
// The order is a contract: CallFdpaBody reads these by index (Passes 0 to MaskSize 5), and RunFdpa
// lists its values in the same order. Inserting an entry means changing both.
constexpr TParamDesc kFdpaBodyParams[] = {kParamPasses, kParamAlpha, kParamBeta, kParamAlphaMult, kParamNorm,
                                          kParamMaskSize};
// Differs from kFdpaBodyParams in the last entry alone, so both share CallFdpaBody. The larger
// radius is needed at the corners: a corner pixel's 3 x 3 window holds 4 image pixels, enough for
// the centre and three steps, but a four-step path needs 5.
constexpr TParamDesc kFdpa4BodyParams[] = {kParamPasses, kParamAlpha, kParamBeta, kParamAlphaMult, kParamNorm,
                                           kFourStepMaskSize};
// Steps at index 1 moves everything behind it up by one, so MaskSize is value 6 here and 5 in the
// bodies' lists. The dispatcher therefore has its own call instead of CallFdpaBody.
constexpr TParamDesc kFdpaDispatchParams[] = {kParamPasses, kParamSteps, kParamAlpha, kParamBeta, kParamAlphaMult,
                                              kParamNorm,   kStepsMaskSize};
// No "_A=": runs that differ only in MaskSize write the same names.
constexpr TNamePartDesc kFdpaParts[] = {kPartBeta, kPartAlpha, kPartIter};

// A body: (Passes, ToFile, Alpha, Beta, AlphaMult, OutFileName, Norm, MaskSize, CalcStat, OrgFileName).
using TFdpaBody = void (P::*)(int, bool, double, double, bool, const std::string&, TDistanceNorm, uint8_t, bool,
                              const std::string&);

// One plain function per body, with the member pointer fixed at compile time. The numbered values
// come from the parameter list; ToFile, OutFileName, CalcStat and OrgFileName are fields of the
// call.
template <TFdpaBody Body>
void CallFdpaBody(P& p, const C& c) {
    (p.*Body)(c.Int(0), c.ToFile, c.Real(1), c.Real(2), c.Bool(3), c.OutFileName, c.Int(4), c.Byte(5), c.CalcStat,
              c.OrgFileName);
}

// Two steps get at most two columns or rows away, which is why radius 2 cuts nothing. With radius
// 1 the path (0, 0), (1, 0), (2, 0) is dropped, while (0, 0), (1, 0), (1, 1) stays.
constexpr TMemberDesc kFDPA2Steps{"FDPA2Steps", "FDPA 2 steps", "DPA (last) with its paths kept in the window: from the second step on a two-step path may not leave the MASKSIZE window around the pixel (with MASKSIZE 2 or more nothing is cut and the image is DPALast2Steps's)",
                                  kFdpaBodyParams, kFdpaParts, CallFdpaBody<&P::FDPA2Steps>};
// Three steps still fit a 3 x 3 window at an image corner, so the general MaskSize entry does
// here.
constexpr TMemberDesc kFDPA3Steps{"FDPA3Steps", "FDPA 3 steps", "DPA (last) with its paths kept in the window: from the second step on a three-step path may not leave the MASKSIZE window around the pixel (with MASKSIZE 3 or more the image is DPALast3Steps's)",
                                  kFdpaBodyParams, kFdpaParts, CallFdpaBody<&P::FDPA3Steps>};
// Takes the four-step parameter list, whose help warns about radius 1; the call itself is the same
// as for the shorter paths.
constexpr TMemberDesc kFDPA4Steps{"FDPA4Steps", "FDPA 4 steps", "DPA (last) with its paths kept in the window: from the second step on a four-step path may not leave the MASKSIZE window around the pixel (with MASKSIZE 4 or more the image is DPALast4Steps's)",
                                  kFdpa4BodyParams, kFdpaParts, CallFdpaBody<&P::FDPA4Steps>};
// Steps 1 names its files and caption as JumpingParticle does.
constexpr TMemberDesc kFDPA{"FDPA", "FDPA 2 steps",
                            "FDPA with the path length as a parameter: STEPS 2, 3 or 4 runs FDPA2Steps, FDPA3Steps or FDPA4Steps, and 1 runs JumpingParticle",
                            kFdpaDispatchParams, kFdpaParts, [](P& p, const C& c) {
                                // Indexes follow kFdpaDispatchParams. ToFile stands after Beta
                                // here, where the bodies have it second.
                                p.FDPA(c.Int(0), c.Byte(1), c.Real(2), c.Real(3), c.ToFile, c.Bool(4), c.OutFileName,
                                       c.Int(5), c.Byte(6), c.CalcStat, c.OrgFileName);
                            }};

// The adaptive members: Gamma, fixed over the passes, in place of Alpha and Beta.
constexpr TParamDesc kGamma{"Gamma", TParamKind::Real, -kAnyReal, kAnyReal, 2};
// Gamma takes the single place of Alpha, Beta and AlphaMult, so Norm is value 2 and MaskSize value
// 3. CallAdaptiveBody and the ParamValues call in RunFdpaAdaptive rely on this order.
constexpr TParamDesc kAdaptiveBodyParams[] = {kParamPasses, kGamma, kParamNorm, kParamMaskSize};
// The same positions as kAdaptiveBodyParams, with the MaskSize help for four steps.
constexpr TParamDesc kAdaptive4BodyParams[] = {kParamPasses, kGamma, kParamNorm, kFourStepMaskSize};
// Steps shifts the rest by one: Gamma is value 2, Norm 3 and MaskSize 4.
constexpr TParamDesc kAdaptiveDispatchParams[] = {kParamPasses, kParamSteps, kGamma, kParamNorm, kStepsMaskSize};
// The second string repeats the name of kGamma and must follow it if that is renamed. Norm and
// MaskSize are not among the parts, so runs that differ only in them share their names.
constexpr TNamePartDesc kAdaptiveParts[] = {{"_Gamma=", "Gamma"}, kPartIter};

// An adaptive body: (Passes, ToFile, Gamma, OutFileName, Norm, MaskSize, CalcStat, OrgFileName).
using TAdaptiveBody = void (P::*)(int, bool, double, const std::string&, TDistanceNorm, uint8_t, bool,
                                  const std::string&);

// The counterpart of CallFdpaBody for the shorter adaptive list; the two signatures differ, so one
// template cannot serve both.
template <TAdaptiveBody Body>
void CallAdaptiveBody(P& p, const C& c) {
    (p.*Body)(c.Int(0), c.ToFile, c.Real(1), c.OutFileName, c.Int(2), c.Byte(3), c.CalcStat, c.OrgFileName);
}

// The captions differ in case as the workbench has them.
constexpr TMemberDesc kFDPAAdaptive2Steps{"FDPAAdaptive2Steps", "FDPA adapt 2 steps",
                                          "FDPA2Steps with a beta of each pixel's own in place of ALPHA and BETA: GAMMA times a measure that grows as the colours of the pixel's 3 x 3 window spread less, on path costs normalised to 0..1",
                                          kAdaptiveBodyParams, kAdaptiveParts,
                                          CallAdaptiveBody<&P::FDPAAdaptive2Steps>};
// Differs from the two-step descriptor in texts and body; the parameter positions are the same.
constexpr TMemberDesc kFDPAAdaptive3Steps{"FDPAAdaptive3Steps", "FDPA Adapt 3 steps",
                                          "FDPA3Steps with a beta of each pixel's own in place of ALPHA and BETA: GAMMA times a measure that grows as the colours of the pixel's 3 x 3 window spread less, on path costs normalised to 0..1",
                                          kAdaptiveBodyParams, kAdaptiveParts,
                                          CallAdaptiveBody<&P::FDPAAdaptive3Steps>};
// Needs the four-step list for the same corner reason as FDPA4Steps: a pixel without paths has no
// weight, and the filter is set to stop on that.
constexpr TMemberDesc kFDPAAdaptive4Steps{"FDPAAdaptive4Steps", "FDPA Adapt 4 steps",
                                          "FDPA4Steps with a beta of each pixel's own in place of ALPHA and BETA: GAMMA times a measure that grows as the colours of the pixel's 3 x 3 window spread less, on path costs normalised to 0..1",
                                          kAdaptive4BodyParams, kAdaptiveParts,
                                          CallAdaptiveBody<&P::FDPAAdaptive4Steps>};
// The caption is that of the two-step body, while a run started through the dispatcher uses the
// descriptor of the body it picks.
constexpr TMemberDesc kFDPAAdaptive{
    "FDPAAdaptive", "FDPA adapt 2 steps", "FDPAAdaptive with the path length as a parameter: STEPS 2, 3 or 4 runs FDPAAdaptive2Steps, 3Steps or 4Steps",
    kAdaptiveDispatchParams, kAdaptiveParts, [](P& p, const C& c) {
        // MaskSize is value 4 here against 3 in the bodies, because of Steps. ToFile again comes
        // later than in the bodies.
        p.FDPAAdaptive(c.Int(0), c.Byte(1), c.Real(2), c.ToFile, c.OutFileName, c.Int(3), c.Byte(4), c.CalcStat,
                       c.OrgFileName);
    }};

// Sets up its run by hand instead of through RunPathFilter, because beta is worked out for each
// pixel and no beta schedule over the passes exists. The callbacks hold references to the locals,
// so filter, paths, in and out must outlive the run; they do, as RunFilterOnCopies is the last
// call.
void RunFdpaAdaptive(P& proc, const TMemberDesc& member, int steps, int Passes, bool ToFile, double Gamma,
                     const std::string& OutFileName, TDistanceNorm Norm, uint8_t MaskSize, bool CalcStat,
                     const std::string& OrgFileName) {
    // Paths bounded by the window, the weight on the last pixel, and a stop when a pixel's weights
    // add up to zero. MaskSize is not in the braces and has to be set before Prepare copies the
    // filter.
    TPathFilter filter{TPathRule::Window, steps, TPathAttach::Last, Norm, TZeroWeight::Stop};
    filter.MaskSize = MaskSize;
    TRGBTripleDynamicArray in, out;
    TAdaptiveWindowPaths paths;
    // The values must stand in the order of the member's parameter list: Passes, Gamma, Norm,
    // MaskSize.
    TFilterRun run(member, ParamValues(Passes, Gamma, Norm, MaskSize), TFilterArea::Whole(), ToFile, OutFileName);
    run.CalcStat = CalcStat;
    run.OrgFileName = OrgFileName;
    // Prepare requires at least 2 columns and 2 rows, so the size is checked before any table is
    // built.
    run.Setup = [](const TFilterArea& a) { CheckPathImageSize(a, 2); };
    // Passes count from 1, and the tables are built on the first alone: they depend on the filter
    // and the image size, and neither changes during the run. Gamma is not part of them. The size
    // is read from the working copy, so in must be filled by then.
    run.BeginPass = [&](int pass) {
        if (pass == 1) paths.Prepare(filter, in.Cols(), in.Rows());
    };
    // Rows can run side by side because Row is const, only reads in, writes only row y of out and
    // keeps its scratch rows per thread. Any state added to TAdaptiveWindowPaths::Row must keep to
    // this.
    run.ParallelRows = true;
    // Gamma stays the same in each pass, but the beta derived from it follows the colours found in
    // the input at that time.
    run.Row = [&](int, int y, int) { paths.Row(in, out, y, Gamma); };
    // Gives Gamma and the pass number, so pass 3 ends in "; 3". Gamma is captured by value and
    // does not depend on this frame.
    run.BatchPrefix = [Gamma](int pass) { return FormatNameNumber(Gamma) + "; " + std::to_string(pass); };
    // The copies are handed over still empty; the callbacks above see the same two objects by
    // reference.
    proc.RunFilterOnCopies(run, in, out);
}

// The common way of the three fixed-length bodies, which differ in steps and descriptor alone.
// TPathParams has no place for the radius, so it travels separately.
void RunFdpa(P& proc, const TMemberDesc& member, int steps, uint8_t maskSize, const TPathParams& p) {
    // The same filter settings as the adaptive run; what differs is where beta comes from.
    TPathFilter filter{TPathRule::Window, steps, TPathAttach::Last, p.Norm, TZeroWeight::Stop};
    filter.MaskSize = maskSize;
    // maskSize is needed twice: in filter, where it limits the paths, and among the values, where
    // it fills the last place of the parameter list. The order fits both kFdpaBodyParams and
    // kFdpa4BodyParams.
    RunPathFilter(proc, member, ParamValues(p.Passes, p.Alpha, p.Beta, p.AlphaMult, p.Norm, maskSize), filter, p);
}

} // namespace

// Descriptor and step count are passed separately and must agree, or a run would be described as
// one length and filtered with another. The braces reorder the arguments: ToFile moves behind
// Beta.
void TImagingProcNoise::FDPA2Steps(int Passes, bool ToFile, double Alpha, double Beta, bool AlphaMult,
                                   const std::string& OutFileName, TDistanceNorm Norm, uint8_t MaskSize,
                                   bool CalcStat, const std::string& OrgFileName) {
    RunFdpa(*this, kFDPA2Steps, 2, MaskSize,
            {Passes, Alpha, Beta, ToFile, AlphaMult, OutFileName, Norm, CalcStat, OrgFileName});
}

// Runs from radius 1 upwards, and from radius 3 the window no longer cuts any path.
void TImagingProcNoise::FDPA3Steps(int Passes, bool ToFile, double Alpha, double Beta, bool AlphaMult,
                                   const std::string& OutFileName, TDistanceNorm Norm, uint8_t MaskSize,
                                   bool CalcStat, const std::string& OrgFileName) {
    RunFdpa(*this, kFDPA3Steps, 3, MaskSize,
            {Passes, Alpha, Beta, ToFile, AlphaMult, OutFileName, Norm, CalcStat, OrgFileName});
}

// The radius is not checked here. With MaskSize 1 the run starts and then stops at the first
// corner pixel, which has no path to weigh.
void TImagingProcNoise::FDPA4Steps(int Passes, bool ToFile, double Alpha, double Beta, bool AlphaMult,
                                   const std::string& OutFileName, TDistanceNorm Norm, uint8_t MaskSize,
                                   bool CalcStat, const std::string& OrgFileName) {
    RunFdpa(*this, kFDPA4Steps, 4, MaskSize,
            {Passes, Alpha, Beta, ToFile, AlphaMult, OutFileName, Norm, CalcStat, OrgFileName});
}

// Each length runs under its own body's descriptor; kFDPA only describes the dispatcher.
void TImagingProcNoise::FDPA(int Passes, uint8_t Steps, double Alpha, double Beta, bool ToFile, bool AlphaMult,
                             const std::string& OutFileName, TDistanceNorm Norm, uint8_t MaskSize, bool CalcStat,
                             const std::string& OrgFileName) {
    // Turns a member pointer into a call without arguments. b is copied because it is a parameter
    // of the outer lambda and gone once that returns; the rest may be held by reference, since
    // FDPA's own arguments live until the dispatch ends.
    auto body = [&](TFdpaBody b) {
        return [&, b] {
            (this->*b)(Passes, ToFile, Alpha, Beta, AlphaMult, OutFileName, Norm, MaskSize, CalcStat, OrgFileName);
        };
    };
    // The first entry is Steps 1, so Steps 3 picks body(&P::FDPA3Steps). Steps 1 passes on neither
    // MaskSize nor CalcStat and OrgFileName. All four entries are filled, so no notice is given
    // for an empty one.
    DispatchSteps(Steps,
                  {[&] { JumpingParticleNoStat(Passes, 1, Alpha, Beta, ToFile, AlphaMult, OutFileName, Norm); },
                   body(&P::FDPA2Steps), body(&P::FDPA3Steps), body(&P::FDPA4Steps)},
                  nullptr);
}

// Passes the plain arguments on, as there is no Alpha, Beta or AlphaMult to bundle in a
// TPathParams.
void TImagingProcNoise::FDPAAdaptive2Steps(int Passes, bool ToFile, double Gamma, const std::string& OutFileName,
                                           TDistanceNorm Norm, uint8_t MaskSize, bool CalcStat,
                                           const std::string& OrgFileName) {
    RunFdpaAdaptive(*this, kFDPAAdaptive2Steps, 2, Passes, ToFile, Gamma, OutFileName, Norm, MaskSize, CalcStat,
                    OrgFileName);
}

// Steps also sizes the cost table for integer norms: under L1 a step costs at most 765, so three
// steps need costs up to 2295.
void TImagingProcNoise::FDPAAdaptive3Steps(int Passes, bool ToFile, double Gamma, const std::string& OutFileName,
                                           TDistanceNorm Norm, uint8_t MaskSize, bool CalcStat,
                                           const std::string& OrgFileName) {
    RunFdpaAdaptive(*this, kFDPAAdaptive3Steps, 3, Passes, ToFile, Gamma, OutFileName, Norm, MaskSize, CalcStat,
                    OrgFileName);
}

// The longest adaptive form, with L1 costs up to 4 x 765 = 3060. As in FDPA4Steps, radius 1 ends
// the run at a corner pixel.
void TImagingProcNoise::FDPAAdaptive4Steps(int Passes, bool ToFile, double Gamma, const std::string& OutFileName,
                                           TDistanceNorm Norm, uint8_t MaskSize, bool CalcStat,
                                           const std::string& OrgFileName) {
    RunFdpaAdaptive(*this, kFDPAAdaptive4Steps, 4, Passes, ToFile, Gamma, OutFileName, Norm, MaskSize, CalcStat,
                    OrgFileName);
}

// Takes ToFile after Gamma, while the bodies take it second; a swap would compile, since bool and
// double convert into each other.
void TImagingProcNoise::FDPAAdaptive(int Passes, uint8_t Steps, double Gamma, bool ToFile,
                                     const std::string& OutFileName, TDistanceNorm Norm, uint8_t MaskSize,
                                     bool CalcStat, const std::string& OrgFileName) {
    // Built like the helper in FDPA, with b copied for the same reason.
    auto body = [&](TAdaptiveBody b) {
        return [&, b] { (this->*b)(Passes, ToFile, Gamma, OutFileName, Norm, MaskSize, CalcStat, OrgFileName); };
    };
    // The empty first entry keeps Steps 2, 3 and 4 in their places; without it Steps 2 would run
    // the three-step body. Steps 1 has no adaptive body, hence the kNotImplemented notice.
    DispatchSteps(Steps,
                  {nullptr, body(&P::FDPAAdaptive2Steps), body(&P::FDPAAdaptive3Steps), body(&P::FDPAAdaptive4Steps)},
                  kNotImplemented);
}

namespace memberrows {

// Static storage keeps the array alive behind the returned span. A descriptor added above is not
// listed until its address is entered here.
std::span<const TMemberDesc* const> Fdpa() {
    static constexpr const TMemberDesc* rows[] = {&kFDPA2Steps,         &kFDPA3Steps,         &kFDPA4Steps,
                                                  &kFDPA,               &kFDPAAdaptive2Steps, &kFDPAAdaptive3Steps,
                                                  &kFDPAAdaptive4Steps, &kFDPAAdaptive};
    return rows;
}

} // namespace memberrows

} // namespace sx
