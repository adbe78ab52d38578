#pragma once
// Heavy-tailed kernel test filters: every window pixel is a candidate, its
// cost the summed Student kernel to all window pixels; the least cost wins.
#include "noise/noisetypes.h"

#include <vector>

namespace sx {

// Scratch of one worker. The kernel depends only on the squared distance
// (0..195075), so its values are kept by that distance for the run.
struct TStudentScratch {
    double Beta = 0;
    std::vector<double> Kernel; // by squared distance; NaN until needed
    std::vector<double> Pair;   // kernel of every pair of window positions
    std::vector<double> Cost;
    std::vector<TRGBTriple> Win;
    std::vector<const TRGBTriple*> RowPtr;
};

// Row y of the copy, windows of radius r clamped to it, kernel shape beta.
void StudentKernelRow(const TRGBTripleDynamicArray& in, TRGBTripleDynamicArray& out, int y, int r, double beta,
                      TStudentScratch& scratch);

} // namespace sx
