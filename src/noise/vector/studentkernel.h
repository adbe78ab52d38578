#pragma once
// Heavy-tailed kernel test filters: every window pixel is a candidate, its
// cost the summed Student kernel to all window pixels; the least cost wins.
#include "noise/noisetypes.h"

#include <vector>

namespace sx {

// ((nu + 3) / 2) * Log10(1 + DistSquaredL2(a, b) / s); 0 for equal pixels.
double StudentKernel(TRGBTriple a, TRGBTriple b, double s, double nu);

// Scratch of one worker.
struct TStudentScratch {
    std::vector<double> Cache; // kernel of the pairs of a band of columns
    std::vector<double> Pair;  // kernel of every pair of window offsets
    std::vector<double> Cost;
    std::vector<int> Idx;
    std::vector<const TRGBTriple*> RowPtr;
};

// Row y of the copy, windows of radius r clamped to it, kernel shape beta.
void StudentKernelRow(const TRGBTripleDynamicArray& in, TRGBTripleDynamicArray& out, int y, int r, double beta,
                      TStudentScratch& scratch);

} // namespace sx
