#pragma once
// The bilinear rows of the area-integrating resampler (InterpolatingResample,
// mode 0), compiled once per instruction set (bilinearrows.inc through
// seltrix_isa_builds: the baseline and AVX2). A pixel's three channels share
// the lanes of one vector of four doubles, each lane taking the very
// operations of the scalar definition in its order, so every build gives the
// same bytes.
#include "core/resample/interpolating.h"

#include <cstdint>

namespace sx::resample {

// One vertical piece of a destination row: its source rows j and j + 1
// (padded with one edge pixel on the left and two on the right, so column l
// starts at byte 3 (l + 1), and eight bytes readable from every pixel), its
// length and its fraction.
struct TBilinearStep {
    const uint8_t* Row0;
    const uint8_t* Row1; // read by the kinds that interpolate vertically
    double Height;
    double Fy;
};

// Adds the steps' pieces to a destination row, pixel by pixel in the order
// of the definition (steps, then the pixel's horizontal pieces). acc holds
// four doubles a pixel between calls; the first call starts from zero, the
// last writes each pixel's sums divided by area, truncated and limited to
// 0..255, to out (three bytes a pixel and one byte of slack). kind: 0 both
// axes grow, 1 only the horizontal, 2 only the vertical, 3 neither.
using TBilinearRowFn = void(int kind, const TPiece* across, int count, const TBilinearStep* steps, int stepCount,
                            double* acc, bool first, bool last, double area, uint8_t* out);

namespace baseline {
TBilinearRowFn BilinearRow;
}
namespace avx2 {
TBilinearRowFn BilinearRow;
}

} // namespace sx::resample
