#pragma once
// Literal reference of the fuzzy-DPA test passes: the offset loops of every
// path, each cost formed afresh from its pixels and filed in the order the
// filters file and drop, then the window weighed cell by cell. For the
// differential tests and the benchmark.
#include "jumpingparticle_oracle.h"

#include "noise/noisetypes.h"

namespace sx::oracle {

// One pass of test 1..4 on paths of `steps` (2 or 3) steps with beta'
// rawBeta. Throws PathStop "Process stopped" at the first pixel without
// weight.
TRGBTripleDynamicArray FuzzyDpaPass(const TRGBTripleDynamicArray& src, int test, int steps, int norm,
                                    double rawBeta);

} // namespace sx::oracle
