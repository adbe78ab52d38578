#pragma once
// Literal reference of the fuzzy vector median pass, for the differential
// test and the benchmark.
#include "noise/noisetypes.h"

namespace sx::oracle {

// One pass over the whole copy, windows clamped to it.
TRGBTripleDynamicArray FuzzyVectorMedianPass(const TRGBTripleDynamicArray& src, int m, int norm, double temp);

} // namespace sx::oracle
