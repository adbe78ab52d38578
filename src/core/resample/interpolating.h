#pragma once
// The area-integrating resampler: every destination pixel is the integral of
// an interpolated source over the area it covers, cut into pieces at source
// and destination pixel boundaries. Mode 0 interpolates bilinearly, mode 1
// bicubically, along the axes that grow.
#include "core/pxprogress.h"

#include <vector>

namespace sx {

class TPxBitmap;

// Pixel24RGB to Pixel24RGB, dest allocated by the caller.
void InterpolatingResample(TPxBitmap& source, TPxBitmap& dest, int mode, void* sender,
                           const TPxProgressEvent& onProgress);

// Cubic convolution (a = -1) of samples at -1, 0, 1, 2 at fraction x, limited to 0..255.
double CubicInterpolate4(double a, double b, double c, double d, double x);

namespace resample {

// One piece of an axis: source pixel, destination pixel, length, and the
// fraction of the source pixel where the piece ends (1 at a source boundary).
struct TPiece {
    int Source;
    int Dest;
    double Length;
    double Fraction;
};

// The pieces of an axis of src source pixels cut into dst destination pixels.
// Walking both sets of boundaries, the next destination boundary is taken when
// it lies no more than 1e-4 beyond the next source boundary; one that close
// to the source boundary takes it along.
std::vector<TPiece> AxisPieces(int src, int dst);

} // namespace resample

} // namespace sx
