#pragma once
// The packed body of the clamped-window engine for windows of radius 1 and 2
// that need no clamping, for the norms whose terms come exactly from integer
// channel arithmetic (L1, L2, Lmax, squared L2). Neighbouring pixels share
// the lanes of every double operation, so each lane's sums are formed term by
// term in the defined order; the terms of each pixel pair are computed once
// per row.
#include "noise/clampedwindow.h"

namespace sx {

// Whether the body covers this radius and norm for this rule.
bool WindowBodyCovers(TWindowRule rule, int radius, TDistanceNorm norm);

// Pixels x0..x1 of the row whose window rows are rows[0 .. 2 * radius]
// (x0 >= radius, and column x1 + radius exists). beta: the weights; thr: the
// threshold (Thresholded, Fast).
void WindowBodyRow(TWindowRule rule, int radius, TDistanceNorm norm, const TRGBTriple* const* rows,
                   TRGBTriple* dst, int x0, int x1, double beta, double thr);

// Tests: false runs the baseline build where the wider one would be chosen.
void WindowBodyUseWide(bool use);

namespace windowdetail {
using RowFn = void (*)(TWindowRule, int, TDistanceNorm, const TRGBTriple* const*, TRGBTriple*, int, int, double,
                       double);
// The roots of all squared distances 0..195075, exactly as DistL2 gives them.
const double* L2RootTable();
} // namespace windowdetail

} // namespace sx
