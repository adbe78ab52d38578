#pragma once
// Rotation by any angle in three shears (horizontal, vertical, horizontal),
// the canvas enlarged to hold the turned picture, new area in the background.
#include "core/pxbitmap.h"
#include "core/pxprogress.h"

namespace sx {

// The sizes of a shear rotation of a w x h picture by c degrees (|c| <= 45,
// not 0), each rounded to nearest with halves to even: the first shear's
// width W1, the second's offsets t and k and its height H2, the final width W3.
struct TShearSizes {
    int W1, T, U, K, H2, W3;
};
TShearSizes ShearSizes(int w, int h, double c);

// The angle in thousandths of a degree, reduced to -360..360 degrees: the
// remainder is taken before truncating, so any finite angle is safe.
double ReduceAngle(double angle);

// Turns a Pixel24RGB bitmap counter-clockwise by angle degrees (quarter turns
// exactly, the rest in three shears; antialias blends neighbours in 12-bit
// weights). Pixel1Bit bitmaps go to Rotate1BitKernel (fill bit set when all
// three background components are non-zero), 8-bit ones to Rotate8BitKernel
// (palette indices never blended); other formats, NaN and infinite angles
// leave the bitmap as it is. Progress 0..100 through onProgress.
void RotateKernel(TPxBitmap& bitmap, bool antialias, void* sender, double angle, TRGBTriple background,
                  const TPxProgressEvent& onProgress);
// The same on Pixel8Gray / Pixel8Palette bytes with a background byte; the
// sizes match a 24-bit image's, so an alpha channel stays in step.
void Rotate8BitKernel(TPxBitmap& bitmap, bool antialias, uint8_t background, double angle,
                      const TPxProgressEvent& onProgress, void* sender);

} // namespace sx
