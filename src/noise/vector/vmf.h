#pragma once
// Row kernels of the vector median filters on padded working copies.
//
// They give exactly the result of the plain definition (every candidate's sum
// of distances to the whole window, added in the defined order, ties to the
// first candidate) but share the work between neighbouring windows: each
// distance between two pixels is computed once, as a "field" value of the
// pixel pair's offset, and kept in a ring of rows while windows need it; the
// window sums then run over several output pixels at once (one per vector
// lane), each lane adding in the defined order so that nothing is reassociated.
#include "core/pxtypes.h"
#include "noise/distances.h"
#include "noise/paddedimage.h"

namespace sx {

// The distance of two pixels for the norms the kernels do not compute
// themselves (all but L1, L2 and Lmax).
using TPairDistance = double (*)(TRGBTriple, TRGBTriple);

// What a kernel computes for each window.
enum class TVmfBody {
    // Sums over the window of radius M in row order; the first strictly
    // smallest sum wins.
    Window,
    // The fast 3 x 3 bodies: candidates and sums in column order, a zero
    // diagonal, Single sums for L2, and the best sum starting at the body's
    // bound with the centre as the winner.
    Fast3x3,
    // Fast3x3 with L1 for pixels of which more than Kappa window pixels lie
    // farther than Thr (L1); other pixels stay.
    NoiseDetect,
    // The test form of the fast modified median: Fast3x3 with L2, Double
    // sums, the best starting at 1E99, and Threshold taken from the centre's
    // sum.
    ModifiedTest,
};

struct TVmfKernel {
    TVmfBody Body = TVmfBody::Window;
    int Radius = 1;               // window radius M: (2M + 1)^2 positions; 1 but for Window
    TDistanceNorm Norm = NormL2;  // NoiseDetect: L1; ModifiedTest: L2
    TPairDistance Dist = nullptr; // the distance of Norm, used where the kernels have none of their own
    int Kappa = 3;                // NoiseDetect: -2..8, of the eight neighbours
    int Thr = 50;                 // NoiseDetect: -1..765
    double Threshold = 0;         // ModifiedTest
};

// The kernels of the members: the window filter of radius M, the fast 3 x 3
// bodies, the 3 x 3 L1 median with noise detection, and the test form of the
// fast modified median.
TVmfKernel VmfWindowKernel(TDistanceNorm norm, int radius);
TVmfKernel Vmf3x3Kernel(TDistanceNorm norm);
TVmfKernel VmfNdKernel(int kappa, int thr);
TVmfKernel FmvmfTestKernel(double threshold);

// Filters rows y0..y1-1 (all columns) of `in` into the same rows of `out`.
// `in` and `out` have the same size; `in` has a border of at least Radius.
// Disjoint row ranges may run on different threads at once. The kernels come
// in a baseline build and AVX2 and AVX-512 builds with identical results;
// MaxIsa() (platform/cpu.h) chooses.
void VmfRows(const TVmfKernel& kernel, const TPaddedImage& in, TPaddedImage& out, int y0, int y1);
// The same into rows of the caller's: row y (all columns) at
// dst + (y - y0) x dstStride, say a small buffer that stays in the cache.
void VmfRowsInto(const TVmfKernel& kernel, const TPaddedImage& in, int y0, int y1, uint32_t* dst, ptrdiff_t dstStride);

} // namespace sx
