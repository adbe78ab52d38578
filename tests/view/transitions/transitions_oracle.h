#pragma once
// The literal reference of the transition frames: every effect written pixel
// by pixel from its rule, with no toolkit, so that the benchmarks link it
// without the view.
#include "view/transitions/transitionframes.h"

namespace sx::oracle {

// Same contract as DrawTransitionFrame.
void TransitionFrame(TPxTransitionType effect, const TTransitionRows& rows, int step, int& drawn);

} // namespace sx::oracle
