#pragma once
// The row pieces of the members called as DPA's bodies and dispatchers are:
// parameters (Passes, [Steps,] Alpha, Beta, AlphaMult, Norm), names
// "_Beta=.._AlfaMult=.._Iter=", and the call of a body.
#include "noise/imagingprocnoise.h"
#include "noise/members.h"
#include "noise/paths/pathframe.h"

#include <string>

namespace sx::dparows {

inline constexpr TParamDesc kBodyParams[] = {kParamPasses, kParamAlpha, kParamBeta, kParamAlphaMult, kParamNorm};
inline constexpr TParamDesc kDispatchParams[] = {kParamPasses, kParamSteps, kParamAlpha, kParamBeta, kParamAlphaMult,
                                                 kParamNorm};
inline constexpr TNamePartDesc kParts[] = {kPartBeta, kPartAlpha, kPartIter};

// A body: (Passes, ToFile, Alpha, Beta, AlphaMult, OutFileName, Norm, CalcStat, OrgFileName).
using TBody = void (TImagingProcNoise::*)(int, bool, double, double, bool, const std::string&, TDistanceNorm, bool,
                                          const std::string&);

template <TBody Body>
void CallBody(TImagingProcNoise& p, const TMemberCall& c) {
    (p.*Body)(c.Int(0), c.ToFile, c.Real(1), c.Real(2), c.Bool(3), c.OutFileName, c.Int(4), c.CalcStat,
              c.OrgFileName);
}

} // namespace sx::dparows
