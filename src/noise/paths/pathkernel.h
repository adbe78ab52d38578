#pragma once
// The per-pixel body of the path engine, built once per instruction set
// (pathkernel.inc through seltrix_isa_builds): the pixels of one class in one
// row, four side by side in the lanes of a vector, each adding its paths in
// table order with the operations it would do alone, so that every build
// gives the same bytes. The header also includes what the body uses, so that
// its builds compile these headers before their target options.
#include "noise/paths/exptable.h"
#include "noise/paths/pathengine.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

namespace sx::pathdetail {

// The pixels of one class in one row, all addressed at the first one.
struct TClassRun {
    const void* Planes;       // the band's distance planes: int32_t for integer costs, else double
    const double* Colours[3]; // the band's red, green and blue
    const double* Weights;    // integer costs: PathWeight of each cost
    double RawBeta;           // the others: PathWeight of beta'
    TZeroWeight Policy;
    TRGBTriple* Target;
    int Count;
    // ---- Anisotropic members: PathBlend with Lambda in place of PathMean.
    bool Blend;
    double Lambda;
};

// The result of the pixel whose centre colours are red[l], green[l], blue[l].
inline TRGBTriple PathResult(const TClassRun& r, const TPathSums& s, const double* red, const double* green,
                             const double* blue, int l) {
    if (r.Blend) return PathBlend(s, r.Policy, r.Lambda, red[l], green[l], blue[l]);
    return PathMean(s, r.Policy);
}

using RunFn = void(const TPathTable& table, const TClassRun& run);
// Whether the build's vector exponential gives std::exp's bits at every
// width RealRun takes, on a fixed set of inputs, hard cases included (never
// in the baseline build).
using ExactFn = bool();
// The answer RealRun goes by, asked once: when it is no, RealRun takes
// std::exp per path.
using InUseFn = bool();
// The widest vector of the build's exponential: 8, 4, or 0 (none).
using LanesFn = int();
// PathWeight(rawBeta, cost[i]) of n costs by the vector exponential of
// `lanes` lanes (up to the build's widest; the rest lane by lane, as RealRun
// takes them), whatever the check said.
using WeightsFn = void(int lanes, double rawBeta, const double* cost, double* out, int n);
// The same as RealRun takes them: the vector exponential in use or std::exp.
using EngineWeightsFn = void(double rawBeta, const double* cost, double* out, int n);
namespace baseline {
RunFn IntegerRun, RealRun;
ExactFn VectorExpExact;
InUseFn VectorExpInUse;
LanesFn ExpLanes;
WeightsFn ExpWeightsOf;
EngineWeightsFn EngineWeightsOf;
}
namespace avx2 {
RunFn IntegerRun, RealRun;
ExactFn VectorExpExact;
InUseFn VectorExpInUse;
LanesFn ExpLanes;
WeightsFn ExpWeightsOf;
EngineWeightsFn EngineWeightsOf;
}
namespace avx512 {
RunFn IntegerRun, RealRun;
ExactFn VectorExpExact;
InUseFn VectorExpInUse;
LanesFn ExpLanes;
WeightsFn ExpWeightsOf;
EngineWeightsFn EngineWeightsOf;
}

} // namespace sx::pathdetail
