#pragma once
// Literal references of the real-valued path passes: the one-step window
// and DPA (last) on two and three steps, as nested loops over the offsets,
// every distance of every path computed afresh, the output unrounded. For
// the differential tests and the benchmark.
#include "jumpingparticle_oracle.h"

#include "noise/noisetypes.h"

namespace sx::oracle {

// One pass with beta' rawBeta. Throw PathStop "Process stopped" at the first
// pixel without weight.
TRGBDoubleTripleDynamicArray JumpingParticleRealPass(const TRGBDoubleTripleDynamicArray& src, int m, int norm,
                                                     double rawBeta);
TRGBDoubleTripleDynamicArray DpaLastRealPass(const TRGBDoubleTripleDynamicArray& src, int steps, int norm,
                                             double rawBeta);

// The bytes as Doubles, and the Doubles rounded halves to even as the bitmap gets them.
TRGBDoubleTripleDynamicArray ToReal(const TRGBTripleDynamicArray& a);
TRGBTripleDynamicArray Rounded(const TRGBDoubleTripleDynamicArray& a);

} // namespace sx::oracle
