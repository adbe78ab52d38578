#pragma once
// The resampling filter of the resample operation, the view's zoomed painting
// and scaled loads. rfNone means a plain nearest-neighbour stretch.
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

} // namespace sx
