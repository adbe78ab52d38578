#pragma once
// Literal reference of the directional DPA passes: the held centre, the
// eight costs, then the weights in direction order, every distance computed
// afresh. For the differential tests and the benchmark.
#include "jumpingparticle_oracle.h"

#include "noise/noisetypes.h"

namespace sx::oracle {

// One pass with beta' rawBeta; mode 1 averages the first pixels of the
// paths, other modes the last. Throws PathStop "Process stopped" at the
// first pixel without weight.
TRGBTripleDynamicArray DirectionalPass(const TRGBTripleDynamicArray& src, int mode, int norm, double rawBeta);
// The same with the beta of each output pixel from AdaptiveBeta and the
// normalised costs.
TRGBTripleDynamicArray DirectionalAdaptivePass(const TRGBTripleDynamicArray& src, int mode, int norm, double gamma);

} // namespace sx::oracle
