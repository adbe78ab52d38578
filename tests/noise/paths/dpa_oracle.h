#pragma once
// Literal reference of the DPA (last) and DPA (1st) passes on two to four
// steps: recursive loops over the step offsets exactly as the filter is
// described, every distance of every path computed afresh. For the
// differential tests, the path counts and the benchmark.
#include "jumpingparticle_oracle.h"

#include "noise/noisetypes.h"

#include <vector>

namespace sx::oracle {

// One pass over the whole copy with beta' rawBeta: `steps` steps, the
// weight attached to the last pixel (last) or to the first after the
// centre. Throws PathStop "Process stopped" at the first pixel without
// weight.
TRGBTripleDynamicArray DpaPass(const TRGBTripleDynamicArray& src, int steps, bool last, int norm, double rawBeta);

// The weight sum and the weighted channel sums of pixel (x, y) in that pass,
// paths in loop order; one step too.
struct DpaSums {
    double w = 0, r = 0, g = 0, b = 0;
};
DpaSums DpaPixel(const TRGBTripleDynamicArray& src, int x, int y, int steps, bool last, int norm, double rawBeta);

// The distance of norm index 0..7.
double NormDistance(int norm, TRGBTriple a, TRGBTriple b);

// The paths of pixel (x, y), and how many of them attach to each pixel of
// the image (counts(x, y) indexed like the image).
int DpaPathCount(int w, int h, int x, int y, int steps);
void DpaAttachCounts(int w, int h, int x, int y, int steps, bool last, std::vector<int>& counts);

} // namespace sx::oracle
