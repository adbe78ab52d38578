#pragma once
// Literal reference of one anisotropic diffusion pass: for every pixel its
// eight reflected neighbours in loop order, each with its gradient and its
// conduction computed where it is used. For the differential tests and the
// benchmark.
#include "noise/noisetypes.h"

#include <stdexcept>

namespace sx::oracle {

// The floating-point error that ends the run, by its text.
struct FloatFault : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One pass over the whole copy with the pass's K. Throws FloatFault
// "Floating point division by zero" at the first pixel whose conduction
// divides by zero.
TRGBTripleDynamicArray DiffusionPass(const TRGBTripleDynamicArray& src, int function, int direction, double k,
                                     double beta2, double lambda);

} // namespace sx::oracle
