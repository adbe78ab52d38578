#pragma once
// Literal reference of the adaptive-beta DPA passes on two steps: the four
// offset loops as the filter is described, every distance computed afresh,
// the beta of each pixel from AdaptiveBeta itself. For the differential
// tests and the benchmark.
#include "noise/noisetypes.h"

namespace sx::oracle {

// One pass over the whole copy: the weight attached to the path's last
// pixel (last) or to its first. A pixel without weight becomes black.
TRGBTripleDynamicArray AdaptiveDpaPass(const TRGBTripleDynamicArray& src, bool last, int norm, double gamma);

} // namespace sx::oracle
