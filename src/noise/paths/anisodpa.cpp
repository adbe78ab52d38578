// DPA (1st) with anisotropic weighting: each pixel moves the fraction Lambda
// of the way from itself to the weighted mean of the first pixels of its
// self-avoiding paths. The four bodies and their step dispatcher are rows of
// the path engine with the blend on; at Lambda 1 they give DPA (1st)'s bytes.
#include "noise/imagingprocnoise.h"
#include "noise/memberaliases.h"
#include "noise/numformat.h"
#include "noise/paths/pathengine.h"

namespace sx {

namespace {

// The range is open, so 0 and 1 are landmarks and not limits set by this row.
constexpr TParamDesc kParamAnisoLambda{"Lambda", TParamKind::Real, -kAnyReal, kAnyReal, 1,
                                       "blend of the centre and the path-weighted mean: 1 the whole mean, 0 leaves "
                                       "the image unchanged"};
// CallAnisoBody reads these by position, from Passes at 0 to Norm at 5, and RunAniso lists its
// values in the same order. A parameter moved here must move in both places.
constexpr TParamDesc kAnisoBodyParams[] = {kParamPasses, kParamAlpha,     kParamBeta,
                                           kParamAnisoLambda, kParamAlphaMult, kParamNorm};
// Steps at index 1 moves everything after it up by one, so Lambda is 4 here but 3 in the bodies'
// list. That is why the dispatcher's row needs its own call in place of CallAnisoBody.
constexpr TParamDesc kAnisoDispatchParams[] = {kParamPasses, kParamSteps,     kParamAlpha, kParamBeta,
                                               kParamAnisoLambda, kParamAlphaMult, kParamNorm};
// Beta, Lambda, Alpha, then the pass: the order of the batch prefix in RunAniso, not that of the
// parameters.
constexpr TNamePartDesc kAnisoParts[] = {kPartBeta, {"_Lambda=", "Lambda"}, kPartAlpha, kPartIter};

// A body: (Passes, ToFile, Alpha, Beta, Lambda, AlphaMult, OutFileName, Norm, CalcStat, OrgFileName).
using TAnisoBody = void (P::*)(int, bool, double, double, double, bool, const std::string&, TDistanceNorm, bool,
                               const std::string&);

// The body is a template argument, so each instance is a plain function that needs no captured
// state and can sit in a constexpr row.
template <TAnisoBody Body>
void CallAnisoBody(P& p, const C& c) {
    (p.*Body)(c.Int(0), c.ToFile, c.Real(1), c.Real(2), c.Real(3), c.Bool(4), c.OutFileName, c.Int(5), c.CalcStat,
              c.OrgFileName);
}

// Row and body refer to each other: the row calls the body, and the body hands this row back to
// RunAniso. Both sides must name the same step count, or a run would go by another member's name.
constexpr TMemberDesc kAnisoDPA1st1Step{"AnisoDPA1st1Step", "Aniso DPA first 1 step",
                                        "DPA (1st) on paths of one step blended with the pixel itself: (1 - LAMBDA) x the pixel + LAMBDA x the path-weighted mean",
                                        kAnisoBodyParams, kAnisoParts, CallAnisoBody<&P::AnisoDPA1st1Step>};
constexpr TMemberDesc kAnisoDPA1st2Steps{"AnisoDPA1st2Steps", "Aniso DPA first 2 steps",
                                         "DPA1st2Steps blended with the pixel itself: (1 - LAMBDA) x the pixel + LAMBDA x the path-weighted mean (LAMBDA 1 gives DPA1st2Steps's image)",
                                         kAnisoBodyParams, kAnisoParts, CallAnisoBody<&P::AnisoDPA1st2Steps>};
constexpr TMemberDesc kAnisoDPA1st3Steps{"AnisoDPA1st3Steps", "Aniso DPA first 3 steps",
                                         "DPA1st3Steps blended with the pixel itself: (1 - LAMBDA) x the pixel + LAMBDA x the path-weighted mean (LAMBDA 1 gives DPA1st3Steps's image)",
                                         kAnisoBodyParams, kAnisoParts, CallAnisoBody<&P::AnisoDPA1st3Steps>};
constexpr TMemberDesc kAnisoDPA1st4Steps{"AnisoDPA1st4Steps", "Aniso DPA first 4 steps",
                                         "DPA1st4Steps blended with the pixel itself: (1 - LAMBDA) x the pixel + LAMBDA x the path-weighted mean (LAMBDA 1 gives DPA1st4Steps's image)",
                                         kAnisoBodyParams, kAnisoParts, CallAnisoBody<&P::AnisoDPA1st4Steps>};
// The dispatcher carries the caption of its default step count's body.
constexpr TMemberDesc kAnisoDPA1st{
    "AnisoDPA1st", "Aniso DPA first 2 steps",
    "AnisoDPA1st with the path length as a parameter: STEPS 1 to 4 runs AnisoDPA1st1Step to AnisoDPA1st4Steps", kAnisoDispatchParams, kAnisoParts,
    [](P& p, const C& c) {
        // The dispatcher takes ToFile after Lambda, while the bodies take it right after Passes.
        // C++ converts between bool and double silently in a call, so arguments in the wrong order
        // could still compile.
        p.AnisoDPA1st(c.Int(0), c.Byte(1), c.Real(2), c.Real(3), c.Real(4), c.ToFile, c.Bool(5), c.OutFileName,
                      c.Int(6), c.CalcStat, c.OrgFileName);
    }};

// The shared path of the four bodies, which differ only in row and step count. Lambda comes
// separately because TPathParams has no place for it; it goes into the filter, the recorded values
// and the batch prefix.
void RunAniso(P& proc, const TMemberDesc& member, int steps, double lambda, const TPathParams& p) {
    // A weight sum of 0 leaves no mean to blend with; this family handles it with Stop, where the
    // adaptive members use Black.
    TPathFilter filter{TPathRule::SelfAvoiding, steps, TPathAttach::First, p.Norm, TZeroWeight::Stop};
    filter.Blend = true;
    // With Lambda 0.25, a channel of 100 and a weighted mean of 140 give 0.75 * 100 + 0.25 * 140 =
    // 110.
    filter.Lambda = lambda;
    // BetaStart; Lambda; Alpha; pass.
    auto prefix = [lambda](TFilterRun& run, TBetaSchedule& s) {
        // The schedule is held by reference, so each prefix shows BetaStart and Alpha as they
        // stand when it is built; the schedule must live as long as the prefix is in use. Lambda
        // is the same for every pass and is copied.
        run.BatchPrefix = [lambda, &s](int pass) {
            return FormatNameNumber(s.BetaStart) + "; " + FormatNameNumber(lambda) + "; " + FormatNameNumber(s.Alpha) +
                   "; " + std::to_string(pass);
        };
    };
    RunPathFilter(proc, member, ParamValues(p.Passes, p.Alpha, p.Beta, lambda, p.AlphaMult, p.Norm), filter, p,
                  prefix);
}

} // namespace

void TImagingProcNoise::AnisoDPA1st1Step(int Passes, bool ToFile, double Alpha, double Beta, double Lambda,
                                         bool AlphaMult, const std::string& OutFileName, TDistanceNorm Norm,
                                         bool CalcStat, const std::string& OrgFileName) {
    // The braces follow the field order of TPathParams, where Alpha and Beta come before ToFile,
    // unlike the arguments above. They reject a bool variable in a double's place, but Alpha and
    // Beta swapped would compile.
    RunAniso(*this, kAnisoDPA1st1Step, 1, Lambda,
             {Passes, Alpha, Beta, ToFile, AlphaMult, OutFileName, Norm, CalcStat, OrgFileName});
}

void TImagingProcNoise::AnisoDPA1st2Steps(int Passes, bool ToFile, double Alpha, double Beta, double Lambda,
                                          bool AlphaMult, const std::string& OutFileName, TDistanceNorm Norm,
                                          bool CalcStat, const std::string& OrgFileName) {
    // The step count given here sets the path length; the 2 in the row's name has no effect on it.
    RunAniso(*this, kAnisoDPA1st2Steps, 2, Lambda,
             {Passes, Alpha, Beta, ToFile, AlphaMult, OutFileName, Norm, CalcStat, OrgFileName});
}

void TImagingProcNoise::AnisoDPA1st3Steps(int Passes, bool ToFile, double Alpha, double Beta, double Lambda,
                                          bool AlphaMult, const std::string& OutFileName, TDistanceNorm Norm,
                                          bool CalcStat, const std::string& OrgFileName) {
    RunAniso(*this, kAnisoDPA1st3Steps, 3, Lambda,
             {Passes, Alpha, Beta, ToFile, AlphaMult, OutFileName, Norm, CalcStat, OrgFileName});
}

void TImagingProcNoise::AnisoDPA1st4Steps(int Passes, bool ToFile, double Alpha, double Beta, double Lambda,
                                          bool AlphaMult, const std::string& OutFileName, TDistanceNorm Norm,
                                          bool CalcStat, const std::string& OrgFileName) {
    // The longest path with a body. A further length would need a row, a body, an entry in
    // AnisoDPA1st's list and one in AnisoDpa's table.
    RunAniso(*this, kAnisoDPA1st4Steps, 4, Lambda,
             {Passes, Alpha, Beta, ToFile, AlphaMult, OutFileName, Norm, CalcStat, OrgFileName});
}

// Every count without a body, 0 and 5..255 too, gets this family's own notice.
void TImagingProcNoise::AnisoDPA1st(int Passes, uint8_t Steps, double Alpha, double Beta, double Lambda, bool ToFile,
                                    bool AlphaMult, const std::string& OutFileName, TDistanceNorm Norm, bool CalcStat,
                                    const std::string& OrgFileName) {
    // Wraps a body as a call without arguments. b is copied because it is gone once this lambda
    // returns; the rest are AnisoDPA1st's own parameters, still alive while DispatchSteps runs.
    auto body = [&](TAnisoBody b) {
        return [&, b] {
            (this->*b)(Passes, ToFile, Alpha, Beta, Lambda, AlphaMult, OutFileName, Norm, CalcStat, OrgFileName);
        };
    };
    // The entries stand in order of step count from 1, so Steps 3 runs the third. The chosen body
    // starts the run with its own row, so the run goes by the body's name and not the
    // dispatcher's.
    DispatchSteps(Steps,
                  {body(&P::AnisoDPA1st1Step), body(&P::AnisoDPA1st2Steps), body(&P::AnisoDPA1st3Steps),
                   body(&P::AnisoDPA1st4Steps)},
                  "Sorry Not implemented yet", true);
}

namespace memberrows {

// The bodies by step count, then their dispatcher. The span does not own the rows; it stays valid
// because the array and the rows are static.
std::span<const TMemberDesc* const> AnisoDpa() {
    static constexpr const TMemberDesc* rows[] = {&kAnisoDPA1st1Step, &kAnisoDPA1st2Steps, &kAnisoDPA1st3Steps,
                                                  &kAnisoDPA1st4Steps, &kAnisoDPA1st};
    return rows;
}

} // namespace memberrows

} // namespace sx
