#pragma once
// Literal reference of the heavy-tailed kernel test filter pass, for the
// differential test and the benchmark.
#include "noise/noisetypes.h"

namespace sx::oracle {

// One pass over the whole copy, windows of radius r clamped to it.
TRGBTripleDynamicArray StudentKernelTestPass(const TRGBTripleDynamicArray& src, int r, double beta);

} // namespace sx::oracle
