#pragma once
// Reference rotations written step by step as the operations are described,
// one pixel at a time, for the differential tests of the production kernels.
#include "core/pxbitmap.h"

#include <cstdint>
#include <vector>

namespace sx::oracle {

// A picture of w x h pixels of b bytes (blue, green, red for 24-bit).
struct TImg {
    int W = 0, H = 0, B = 0;
    std::vector<uint8_t> D;
    uint8_t* At(int x, int y) { return D.data() + (static_cast<size_t>(y) * W + x) * B; }
};
TImg FromBitmap(TPxBitmap& bitmap); // 24-bit and 8-bit
// 1-bit pictures: one byte (0 or 1) a pixel.
TImg FromBits(TPxBitmap& bitmap);

// The shear rotation with its quarter turns.
TImg RotateShear(TImg src, bool antialias, double angle, const uint8_t* background);
// The nearest-neighbour rotation of 1-bit and 8-bit pictures.
TImg RotateNearest(TImg src, int outside, double angle);
// The resampling rotation (mode 1 bilinear, 2 bicubic).
TImg RotateResampling(TImg src, int mode, double angle, const uint8_t* background);

} // namespace sx::oracle
