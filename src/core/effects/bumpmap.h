#pragma once
// Bump mapping: the gray levels of an area read as a height field, lit by a
// round light of the given colour.
#include "core/pxprogress.h"
#include "core/pxtypes.h"

namespace sx {

class TPxBitmap;

// Columns x1..x2 - 1 and rows y1..y2 - 1 of a Pixel24RGB bitmap (other
// formats, and a light of zero width or height, leave it untouched). The
// light sits at (lightX, lightY) with the size lightWidth x lightHeight;
// percent is the share of the image's own colour (100 keeps it).
void BumpMapKernel(TPxBitmap& bitmap, int lightX, int lightY, int lightWidth, int lightHeight, int percent,
                   TRGBTriple colour, int x1, int y1, int x2, int y2, TPxProgressRec& progress);

} // namespace sx
