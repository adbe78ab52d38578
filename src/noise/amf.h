#pragma once
// Arithmetic mean filter and the crossing level median mean filter: row
// kernels over a working copy of the area (windows clamped to the copy).
#include "noise/distances.h"
#include "noise/noisetypes.h"

namespace sx {

// Row y of the copy: every channel the rounded mean over the
// (2r+1) x (2r+1) window.
void AMFRow(const TRGBTripleDynamicArray& in, TRGBTripleDynamicArray& out, int y, int r);

// Weights of the vector median (C1) and of every other window offset (C2)
// for N = (2r+1)^2 and Beta; EFloatError when they are not real numbers.
struct TCLMMFWeights {
    double C1 = 1, C2 = 0;
};
TCLMMFWeights CLMMFWeights(int r, double beta);

// Row y of the copy: the window's vector median (by the raw distance of
// Norm, 0..7) weighted C1 blended with every other offset weighted C2.
// EFloatError when a blended channel is not finite or out of any integer
// range.
void CLMMFRow(const TRGBTripleDynamicArray& in, TRGBTripleDynamicArray& out, int y, int r, TDistanceNorm norm,
              const TCLMMFWeights& w);

} // namespace sx
