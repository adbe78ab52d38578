#pragma once
// The per-pixel body of the path engine, built once per instruction set
// (pathkernel.inc through seltrix_isa_builds): the pixels of one class in one
// row, four side by side in the lanes of a vector, each adding its paths in
// table order with the operations it would do alone, so that every build
// gives the same bytes. The header also includes what the body uses, so that
// its builds compile these headers before their target options.
#include "noise/paths/pathengine.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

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
namespace baseline {
RunFn IntegerRun, RealRun;
}
namespace avx2 {
RunFn IntegerRun, RealRun;
}

} // namespace sx::pathdetail
