#pragma once
// Reference magic-wand selections: literal transcriptions, slow on purpose.
// The region fill keeps its segments in a record list and its region bits in
// 1-bit rows; the outline is traced on a byte grid of 4 x 4 cells per pixel.
// Used to check the production routines point for point and bit for bit, and
// by the benchmark as the baseline.
#include "core/pxbitmap.h"
#include "core/pxmask.h"

#include <vector>

namespace sx::oracle {

std::vector<TPxPoint> MagicWandPolygon(TPxBitmap& bitmap, int x, int y, bool maxFilter, int tolerance);
void MagicWandFill(TPxBitmap& bitmap, int x, int y, bool maxFilter, int tolerance, TPxMask& mask);
void MagicWandGlobal(TPxBitmap& bitmap, int x, int y, int tolerance, TPxMask& mask);

} // namespace sx::oracle
