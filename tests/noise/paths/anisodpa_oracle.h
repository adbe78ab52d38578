#pragma once
// Literal references of DPA (1st) with anisotropic weighting and of the fast
// DPA (1st), for the differential tests and the benchmark.
#include "dpa_oracle.h"

namespace sx::oracle {

// One pass of DPA (1st) on 1..4 steps blended with the centre: per channel
// (1 - lambda) x centre + lambda x sum / W, held to 0..255, rounded. Throws
// PathStop "Process stopped" at the first pixel without weight.
TRGBTripleDynamicArray AnisoDpaPass(const TRGBTripleDynamicArray& src, int steps, int norm, double rawBeta,
                                    double lambda);

// One pass of the fast DPA (1st) on 2..4 steps: nested loops, one level per
// step, each prefix cost a Double formed once and reused by every extension.
TRGBTripleDynamicArray DpaFastPass(const TRGBTripleDynamicArray& src, int steps, int norm, double rawBeta);

} // namespace sx::oracle
