#pragma once
// Mirror flips of a bitmap in place.
#include "core/pxbitmap.h"

namespace sx {

// Direction 0 mirrors left-right, 1 top-bottom. Pixel24RGB, Pixel1Bit and the
// 8-bit formats (an alpha channel flips with its image) are flipped; other
// formats and directions leave the bitmap as it is. Palette and alpha
// channel are not touched.
void FlipKernel(TPxBitmap& bitmap, int direction);

} // namespace sx
