#pragma once
// The walks, the triangle paths and the escaping paths: each member is only
// its rule for the path engine (TPathRule::Walk), given here as one row of
// data: where step 1 goes at the border, what each step may not land on,
// which pixel takes the weight and whether the path closes on the centre.
// The engine's tables, planes, weights, threads and order of accumulation do
// the rest.
#include "noise/paths/pathengine.h"

#include <string>

namespace sx {

struct TWalkRow {
    int Steps; // the legs costed, a closing one included
    TPathAttach Attach;
    TWalkRule Rule;
};

namespace walkrows {
constexpr uint8_t S = kRefuseStill, C = kRefuseCentre, P1 = kRefuseFirst, N = kRefuseNotFarther;
// Plain walks: a step must move; p2 may be the centre, p3 the centre or p1.
constexpr TWalkRow kNormalWalk2Steps{2, TPathAttach::Last, {false, {0, S, S}}};
constexpr TWalkRow kNormalWalk3Steps{3, TPathAttach::Last, {false, {0, S, S, S}}};
constexpr TWalkRow kNonReturningWalk{3, TPathAttach::Last, {false, {0, S, S, S | C}}};
// Clamped at the border from the first step on, so a side of one pixel will do.
constexpr TWalkRow kNonReversingWalk{3, TPathAttach::Last, {true, {0, S, S | C, S | P1}}};
// Every step farther from the centre; the distance test alone decides.
constexpr TWalkRow kDPARunAway{3, TPathAttach::Last, {false, {0, S, S | C | N, S | C | P1 | N}}};
// c, p1, p2 in the centre's 3 x 3 window, and the leg from p2 back to c.
constexpr TWalkRow kTrianglePath{3, TPathAttach::First, {false, {0, S, S | C | kRefuseOutside3}, true}};
// Out of the centre's 3 x 3 window by step 2, out of its 5 x 5 window by step 3.
constexpr TWalkRow kEscapingPath2Steps{2, TPathAttach::Last, {false, {0, S, kRefuseInside3}}};
constexpr TWalkRow kEscapingPath3Steps{3, TPathAttach::Last, {false, {0, S, kRefuseInside3, kRefuseInside5}}};
} // namespace walkrows

constexpr TPathFilter WalkFilter(const TWalkRow& row, TDistanceNorm norm) {
    return TPathFilter{.Rule = TPathRule::Walk, .Steps = row.Steps, .Attach = row.Attach, .Norm = norm,
                       .Walk = row.Rule};
}

// A whole-image run of a walk body: (Passes, ToFile, Alpha, Beta, AlphaMult,
// OutFileName, Norm) as the bodies declare them.
void RunWalk(TImagingProcNoise& proc, const TMemberDesc& member, const TWalkRow& row, const TPathParams& params);

// A body's entry from its row: (Passes, ToFile, Alpha, Beta, AlphaMult, OutFileName, Norm).
using TWalkBody = void (TImagingProcNoise::*)(int, bool, double, double, bool, const std::string&, TDistanceNorm);
template <TWalkBody Body>
void CallWalkBody(TImagingProcNoise& p, const TMemberCall& c) {
    (p.*Body)(c.Int(0), c.ToFile, c.Real(1), c.Real(2), c.Bool(3), c.OutFileName, c.Int(4));
}

// The bodies' parameters, name parts and the dispatchers' parameters.
constexpr TParamDesc kWalkBodyParams[] = {kParamPasses, kParamAlpha, kParamBeta, kParamAlphaMult, kParamNorm};
constexpr TParamDesc kWalkDispatchParams[] = {kParamPasses, kParamSteps, kParamAlpha, kParamBeta, kParamAlphaMult,
                                              kParamNorm};
constexpr TNamePartDesc kWalkParts[] = {kPartBeta, kPartAlpha, kPartIter};

} // namespace sx
