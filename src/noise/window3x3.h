#pragma once
// The 3 x 3 body of the clamped-window engine for windows that need no
// clamping, for the norms whose terms come exactly from integer channel
// arithmetic (L1, L2, Lmax, squared L2). Two neighbouring pixels share the
// lanes of every double operation, so each lane's sums are formed term by
// term in the defined order.
#include "noise/clampedwindow.h"

namespace sx {

// The forms of the 3 x 3 body: the window rules, and the test form (members
// and candidates in column order, T taken from the centre's full sum).
struct T3x3Form {
    TWindowRule Rule = TWindowRule::Median;
    bool Test = false;
};

// Whether the body covers this norm for this form.
bool Window3x3Covers(T3x3Form form, TDistanceNorm norm);

// Pixels x0..x1 of the row whose window rows are rows[0..2] (x0 >= 1, and
// column x1 + 1 exists). beta: the weights; thr: the threshold (Thresholded,
// Fast, test form).
void Window3x3Row(T3x3Form form, TDistanceNorm norm, const TRGBTriple* const* rows, TRGBTriple* dst, int x0, int x1,
                  double beta, double thr);

} // namespace sx
