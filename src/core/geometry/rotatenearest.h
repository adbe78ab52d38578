#pragma once
// Nearest-neighbour rotation of 1-bit and 8-bit bitmaps.
#include "core/pxbitmap.h"
#include "core/pxprogress.h"

namespace sx {

// Turns a Pixel1Bit bitmap counter-clockwise by angle degrees: 90, -90 / 270
// and 180 / -180 exactly, any other angle by nearest neighbour with sine and
// cosine cut to four decimals (360 is not the identity). Area outside the
// source takes fillBit. Progress per row through the record's handler.
void Rotate1BitKernel(TPxBitmap& bitmap, bool fillBit, TPxProgressRec& progress, double angle);
// The same geometry on Pixel8Gray / Pixel8Palette bytes with a background
// byte; no progress.
void Rotate8BitNearestKernel(TPxBitmap& bitmap, uint8_t background, double angle);

} // namespace sx
