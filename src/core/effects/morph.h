#pragma once
// Luminance-driven morphology: each pixel takes the full colour of the
// brightest (or darkest) pixel of its square window, the first in scan order
// among equals.
#include "core/pxprogress.h"

namespace sx {

class TPxBitmap;

// Morphology types: maximum (dilation), minimum (erosion), opening (minimum,
// then maximum), closing (maximum, then minimum).
enum TPxMorphType : int { MorphMaximum = 0, MorphMinimum = 1, MorphOpening = 2, MorphClosing = 3 };

// Columns x1..x2 - 1 and rows y1..y2 - 1 of a Pixel24RGB bitmap (other
// formats and unknown types: untouched), windows of -radius..radius clipped
// to the area. A maximum pass takes the greatest gray level above 0, a
// minimum pass the least below 255; a window without one keeps the pixel.
// A negative radius keeps the area. After each row of pass i (0 or 1):
// onProgress(sender, Trunc((row - y1 + 1 + i x areaHeight) x f)) with
// f = 100 / (areaHeight - 0.5), halved for two passes.
void MorphKernel(TPxBitmap& bitmap, int radius, int filterType, int x1, int y1, int x2, int y2,
                 const TPxProgressEvent& onProgress, void* sender);

} // namespace sx
