// FDPA and GFDPA: DPA (last) restricted to a window around the centre, rows
// of the path engine, with their step dispatcher.
#include "noise/imagingprocnoise.h"
#include "noise/paths/pathengine.h"

#include <array>

namespace sx {

namespace {

using P = TImagingProcNoise;
using C = TMemberCall;

constexpr TParamDesc kBodyParams[] = {kParamPasses, kParamAlpha, kParamBeta, kParamAlphaMult, kParamNorm,
                                      kParamMaskSize};
constexpr TParamDesc kDispatchParams[] = {kParamPasses, kParamSteps, kParamAlpha, kParamBeta, kParamAlphaMult,
                                          kParamNorm,   kParamMaskSize};
// No "_A=": runs that differ only in MaskSize write the same names.
constexpr TNamePartDesc kParts[] = {kPartBeta, kPartAlpha, kPartIter};

// A body: (Passes, ToFile, Alpha, Beta, AlphaMult, OutFileName, Norm, MaskSize, CalcStat, OrgFileName).
using TBody = void (P::*)(int, bool, double, double, bool, const std::string&, TDistanceNorm, uint8_t, bool,
                          const std::string&);

template <TBody Body>
void CallBody(P& p, const C& c) {
    (p.*Body)(c.Int(0), c.ToFile, c.Real(1), c.Real(2), c.Bool(3), c.OutFileName, c.Int(4), c.Byte(5), c.CalcStat,
              c.OrgFileName);
}

constexpr TMemberDesc kFDPA2Steps{"FDPA2Steps", "FDPA 2 steps", "DPA (last) on two-step paths within the window",
                                  kBodyParams, kParts, CallBody<&P::FDPA2Steps>};
constexpr TMemberDesc kFDPA3Steps{"FDPA3Steps", "FDPA 3 steps", "DPA (last) on three-step paths within the window",
                                  kBodyParams, kParts, CallBody<&P::FDPA3Steps>};
constexpr TMemberDesc kFDPA4Steps{"FDPA4Steps", "FDPA 4 steps", "DPA (last) on four-step paths within the window",
                                  kBodyParams, kParts, CallBody<&P::FDPA4Steps>};
// Steps 1 names its files and caption as JumpingParticle does.
constexpr TMemberDesc kFDPA{"FDPA", "FDPA 2 steps",
                            "DPA (last) on paths of STEPS steps within the window (1 is JumpingParticle, 2..4)",
                            kDispatchParams, kParts, [](P& p, const C& c) {
                                p.FDPA(c.Int(0), c.Byte(1), c.Real(2), c.Real(3), c.ToFile, c.Bool(4), c.OutFileName,
                                       c.Int(5), c.Byte(6), c.CalcStat, c.OrgFileName);
                            }};

void RunFdpa(P& proc, const TMemberDesc& member, int steps, uint8_t maskSize, const TPathParams& p) {
    TPathFilter filter{TPathRule::Window, steps, TPathAttach::Last, p.Norm, TZeroWeight::Stop};
    filter.MaskSize = maskSize;
    RunPathFilter(proc, member, ParamValues(p.Passes, p.Alpha, p.Beta, p.AlphaMult, p.Norm, maskSize), filter, p);
}

} // namespace

void TImagingProcNoise::FDPA2Steps(int Passes, bool ToFile, double Alpha, double Beta, bool AlphaMult,
                                   const std::string& OutFileName, TDistanceNorm Norm, uint8_t MaskSize,
                                   bool CalcStat, const std::string& OrgFileName) {
    RunFdpa(*this, kFDPA2Steps, 2, MaskSize,
            {Passes, Alpha, Beta, ToFile, AlphaMult, OutFileName, Norm, CalcStat, OrgFileName});
}

void TImagingProcNoise::FDPA3Steps(int Passes, bool ToFile, double Alpha, double Beta, bool AlphaMult,
                                   const std::string& OutFileName, TDistanceNorm Norm, uint8_t MaskSize,
                                   bool CalcStat, const std::string& OrgFileName) {
    RunFdpa(*this, kFDPA3Steps, 3, MaskSize,
            {Passes, Alpha, Beta, ToFile, AlphaMult, OutFileName, Norm, CalcStat, OrgFileName});
}

void TImagingProcNoise::FDPA4Steps(int Passes, bool ToFile, double Alpha, double Beta, bool AlphaMult,
                                   const std::string& OutFileName, TDistanceNorm Norm, uint8_t MaskSize,
                                   bool CalcStat, const std::string& OrgFileName) {
    RunFdpa(*this, kFDPA4Steps, 4, MaskSize,
            {Passes, Alpha, Beta, ToFile, AlphaMult, OutFileName, Norm, CalcStat, OrgFileName});
}

void TImagingProcNoise::FDPA(int Passes, uint8_t Steps, double Alpha, double Beta, bool ToFile, bool AlphaMult,
                             const std::string& OutFileName, TDistanceNorm Norm, uint8_t MaskSize, bool CalcStat,
                             const std::string& OrgFileName) {
    auto body = [&](TBody b) {
        return [&, b] {
            (this->*b)(Passes, ToFile, Alpha, Beta, AlphaMult, OutFileName, Norm, MaskSize, CalcStat, OrgFileName);
        };
    };
    DispatchSteps(Steps,
                  {[&] { JumpingParticleNoStat(Passes, 1, Alpha, Beta, ToFile, AlphaMult, OutFileName, Norm); },
                   body(&P::FDPA2Steps), body(&P::FDPA3Steps), body(&P::FDPA4Steps)},
                  nullptr);
}

namespace memberrows {

std::span<const TMemberDesc* const> Fdpa() {
    static constexpr const TMemberDesc* rows[] = {&kFDPA2Steps, &kFDPA3Steps, &kFDPA4Steps, &kFDPA};
    return rows;
}

} // namespace memberrows

} // namespace sx
