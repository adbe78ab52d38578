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
#include "noise/paddedimage.h"

namespace sx {

// The distance of two pixels for the norms the kernels do not compute
// themselves (all but L1, L2 and Lmax).
using TPairDistance = double (*)(TRGBTriple, TRGBTriple);

struct TVmfKernel {
    int Radius = 1;      // window radius M: the window has (2M + 1)^2 positions
    int Norm = 1;        // colour distance index 0..7
    TPairDistance Dist = nullptr; // required for Norm 3..7

    // The fast 3 x 3 bodies: candidates and sums in column order, a zero
    // diagonal, Single sums for L2, and the best sum starting at the body's
    // bound with the centre as the winner. Requires Radius 1.
    bool Fast3x3 = false;

    // Noise detection (with Fast3x3 and L1): a pixel is replaced only when more
    // than Kappa of its window pixels lie farther than Thr (L1) from it.
    bool NoiseDetect = false;
    int Kappa = 3;
    int Thr = 50;

    // The test form of the fast modified median (with Fast3x3 and L2): Double
    // sums of the L2 distances, the best starting at 1E99, and Threshold
    // taken from the centre's sum.
    bool ModifiedTest = false;
    double Threshold = 0;
};

// The kernels of the members: the window filter of radius M, the fast 3 x 3
// bodies, the 3 x 3 L1 median with noise detection, and the test form of the
// fast modified median.
TVmfKernel VmfWindowKernel(int norm, int radius);
TVmfKernel Vmf3x3Kernel(int norm);
TVmfKernel VmfNdKernel(int kappa, int thr);
TVmfKernel FmvmfTestKernel(double threshold);

// The kernels come in a baseline build and, where the processor has them,
// AVX2 and AVX-512 builds, with identical results; false forces the baseline
// (for tests), also for packing the working copies' rows.
void VmfUseWideKernels(bool use);
// false: the AVX2 build even where AVX-512 is there (for tests).
void VmfUseWidestKernels(bool use);

// Filters rows y0..y1-1 (all columns) of `in` into the same rows of `out`.
// `in` and `out` have the same size; `in` has a border of at least Radius.
// Disjoint row ranges may run on different threads at once.
void VmfRows(const TVmfKernel& kernel, const TPaddedImage& in, TPaddedImage& out, int y0, int y1);

} // namespace sx
