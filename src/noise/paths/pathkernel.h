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
};

using RunFn = void(const TPathTable& table, const TClassRun& run);
namespace baseline {
RunFn IntegerRun, RealRun;
}
namespace avx2 {
RunFn IntegerRun, RealRun;
}

} // namespace sx::pathdetail
