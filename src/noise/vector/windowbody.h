#pragma once
// The packed body of the clamped-window engine for windows of radius 1 and 2
// that need no clamping, for the norms whose terms come exactly from integer
// channel arithmetic (L1, L2, Lmax, squared L2). Neighbouring pixels share
// the lanes of every double operation, so each lane's sums are formed term by
// term in the defined order; the terms of each pixel pair are computed once
// per row. The header also includes what the body uses, so that its builds
// (one per instruction set, see seltrix_isa_builds) compile these headers
// before their target options.
#include "noise/vector/clampedwindow.h"
#include "noise/distances.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

namespace sx {

// Whether the body covers this norm for this rule at radius 1 and 2.
constexpr bool WindowBodyCoversNorm(TWindowRule rule, TDistanceNorm norm) {
    // The normalised squared L2 is not the double quotient for every value.
    return norm == NormL1 || norm == NormL2 || norm == NormLmax ||
           (norm == NormSquaredL2 && rule != TWindowRule::FastCentre);
}

// Whether the body covers this radius and norm for this rule.
bool WindowBodyCovers(TWindowRule rule, int radius, TDistanceNorm norm);

// Pixels x0..x1 of the row whose window rows are rows[0 .. 2 * radius]
// (x0 >= radius, and column x1 + radius exists). beta: the weights; thr: the
// threshold (Thresholded, Fast).
void WindowBodyRow(TWindowRule rule, int radius, TDistanceNorm norm, const TRGBTriple* const* rows,
                   TRGBTriple* dst, int x0, int x1, double beta, double thr);

namespace windowdetail {
// The builds of the body: windowbody.inc in namespaces baseline and avx2.
using RowFn = void(TWindowRule, int, TDistanceNorm, const TRGBTriple* const*, TRGBTriple*, int, int, double, double);
namespace baseline {
RowFn Row;
}
namespace avx2 {
RowFn Row;
}
// The roots of all squared distances 0..195075, exactly as DistL2 gives them.
const double* L2RootTable();
} // namespace windowdetail

} // namespace sx
