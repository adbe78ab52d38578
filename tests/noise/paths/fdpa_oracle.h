#pragma once
// Literal references of the window-restricted path filters: FDPA (DPA (last)
// on the paths whose later steps stay in the window of the centre) and its
// adaptive-beta form with the loops written out as the filters are
// described, and the unrolled two-step
// window filter on a copy framed in black, its 9 x 9 distance table
// recomputed whole at every pixel. For the differential tests, the path
// counts and the benchmark.
#include "jumpingparticle_oracle.h"

#include "noise/noisetypes.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace sx::oracle {

// The pixel sequences P1..Pk of the paths of pixel (x, y) in loop order,
// duplicates kept.
using FdpaPath = std::vector<std::pair<int, int>>;
std::vector<FdpaPath> FdpaPaths(int w, int h, int x, int y, int steps, int mask);

// One pass with beta' rawBeta. Throws PathStop "Process stopped" at the
// first pixel without weight.
TRGBTripleDynamicArray FdpaPass(const TRGBTripleDynamicArray& src, int steps, int mask, int norm, double rawBeta);
// The same with the beta of each pixel, AdaptiveBetaFDPA of gamma, on the
// cost divided by the norm's scale.
TRGBTripleDynamicArray FdpaAdaptivePass(const TRGBTripleDynamicArray& src, int steps, int mask, int norm,
                                        double gamma);

// One pass of the unrolled filter; with detect, only pixels with more than
// kappa window pixels farther than thr (L1) are filtered.
TRGBTripleDynamicArray FdpaNdPass(const TRGBTripleDynamicArray& src, bool detect, int kappa, uint32_t thr,
                                  double rawBeta);

} // namespace sx::oracle
