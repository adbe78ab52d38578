#pragma once
// Literal references of the one-step path passes (vector and per channel),
// for the differential tests and the benchmark.
#include "noise/noisetypes.h"

#include <stdexcept>

namespace sx::oracle {

// The text of the message box that ends the run.
struct PathStop : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One pass of the vector filter over the whole copy with beta' rawBeta.
// Throws PathStop "Process stopped" at the first pixel without weight.
TRGBTripleDynamicArray JumpingParticlePass(const TRGBTripleDynamicArray& src, int m, int norm, double rawBeta);

// One pass of the per-channel filter with Beta beta.
TRGBTripleDynamicArray JumpingParticleRGBPass(const TRGBTripleDynamicArray& src, int m, double beta);

} // namespace sx::oracle
