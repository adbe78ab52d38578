#pragma once
// The resampling filter of the resample operation, the view's zoomed painting
// and scaled loads, and the table of the eight kernels behind values 1..8.
// rfNone means a plain nearest-neighbour stretch; rfFastLinear, rfBilinear and
// rfBicubic take dedicated paths (fastlinear.h, interpolating.h).
#include <cstdint>

namespace sx {

enum TResampleFilter : uint8_t {
    rfNone = 0,
    rfTriangle = 1,
    rfHermite = 2,
    rfBell = 3,
    rfBSpline = 4,
    rfLanczos3 = 5,
    rfMitchell = 6,
    rfNearest = 7,
    rfLinear = 8,
    rfFastLinear = 9,
    rfBilinear = 10,
    rfBicubic = 11,
};

double TriangleFilter(double x);
double HermiteFilter(double x);
double BellFilter(double x);
double BSplineFilter(double x);
double Lanczos3Filter(double x);
double MitchellFilter(double x);
// 1 on (-0.5, 0.5]: at exactly half way the lower-index pixel wins.
double BoxFilter(double x);
// 1 - |x| on [-1, 1): the same weights as TriangleFilter wherever they are used.
double LinearFilter(double x);

struct TResampleKernel {
    double (*Filter)(double x);
    double Support;
};

// Indexed by the filter value; entries 0 and 9..11 are empty (null routine).
extern const TResampleKernel ResampleFilterTable[12];

// True for the filters with a table kernel (1..8).
inline bool IsKernelFilter(TResampleFilter filter) { return filter >= rfTriangle && filter <= rfLinear; }

} // namespace sx
