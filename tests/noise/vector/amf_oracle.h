#pragma once
// Literal references of the mean, vector median and crossing level median
// mean passes, for the differential test and the benchmark.
#include "noise/noisetypes.h"

namespace sx::oracle {

// One pass over the whole copy, windows of radius r clamped to it.
TRGBTripleDynamicArray AMFPass(const TRGBTripleDynamicArray& src, int r);
TRGBTripleDynamicArray VMFPass(const TRGBTripleDynamicArray& src, int r, int norm);
TRGBTripleDynamicArray CLMMFPass(const TRGBTripleDynamicArray& src, int r, int norm, double beta);

} // namespace sx::oracle
