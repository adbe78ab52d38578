#pragma once
// Arithmetic mean filter and the crossing level median mean filter: row
// kernels over a working copy of the area (windows clamped to the copy).
#include "noise/distances.h"
#include "noise/noisetypes.h"

#include <vector>

namespace sx {

// Row y of the copy: every channel the rounded mean over the
// (2r+1) x (2r+1) window.
void AMFRow(const TRGBTripleDynamicArray& in, TRGBTripleDynamicArray& out, int y, int r);
// The same into a row of the caller's (in.Cols() pixels).
void AMFRow(const TRGBTripleDynamicArray& in, TRGBTriple* out, int y, int r);
// The same from the window's rows: window[k] is input row y - r + k, clamped
// to the image (k = 0..2r), each of cols pixels.
void AMFRowOf(const TRGBTriple* const* window, int cols, TRGBTriple* out, int r);

// Weights of the vector median (C1) and of every other window offset (C2)
// for N = (2r+1)^2 and Beta; EFloatError when they are not real numbers.
struct TCLMMFWeights {
    double C1 = 1, C2 = 0;
};
TCLMMFWeights CLMMFWeights(int r, double beta);

// Scratch of one worker, sized by the window clamped to the copy.
struct TCLMMFScratch {
    std::vector<TRGBTriple> Colour; // the window's distinct positions
    std::vector<int> Pos;           // position of every window offset
    std::vector<double> Dist;       // distances between positions
    std::vector<double> Sum;        // aggregated distance of every position
};

// Row y of the copy: the window's vector median (by the raw distance of
// Norm, 0..7) weighted C1 blended with every other offset weighted C2.
// EFloatError when a blended channel is not finite or out of any integer
// range.
void CLMMFRow(const TRGBTripleDynamicArray& in, TRGBTripleDynamicArray& out, int y, int r, TDistanceNorm norm,
              const TCLMMFWeights& w, TCLMMFScratch& scratch);

} // namespace sx
