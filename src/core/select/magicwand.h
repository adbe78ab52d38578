#pragma once
// Magic-wand selections: from a clicked pixel of a 24-bit image, the
// 4-connected region of similar colour (the largest channel difference at
// most the tolerance) as an outline polygon or as mask pixels, or every
// similar pixel of the image. A bitmap that is not 24-bit, a point outside
// it or a negative tolerance gives nothing.
#include "core/pxbitmap.h"
#include "core/pxmask.h"

#include <vector>

namespace sx {

// The region's outline on pixel corners (x is the left edge of column x);
// maxFilter grows the region by one pixel inside its bounding box first.
std::vector<TPxPoint> MagicWandPolygon(TPxBitmap& bitmap, int x, int y, bool maxFilter, int tolerance);

// Sets the region's pixels in the mask, which is not cleared first;
// maxFilter also sets their neighbours, up to the image border.
void MagicWandFill(TPxBitmap& bitmap, int x, int y, bool maxFilter, int tolerance, TPxMask& mask);

// Sets every pixel similar to (x, y)'s colour, connected or not.
void MagicWandGlobal(TPxBitmap& bitmap, int x, int y, int tolerance, TPxMask& mask);

} // namespace sx
