#pragma once
// Literal references of the fuzzy median passes (vector and per channel), for the differential
// test and the benchmark.
#include "noise/noisetypes.h"

namespace sx::oracle {

// One pass over the whole copy, windows clamped to it.
TRGBTripleDynamicArray FuzzyVectorMedianPass(const TRGBTripleDynamicArray& src, int m, int norm, double temp);

// One per-channel pass over the whole copy, windows clamped to it.
TRGBTripleDynamicArray FuzzyMedianRGBPass(const TRGBTripleDynamicArray& src, int m, double temp);

} // namespace sx::oracle
