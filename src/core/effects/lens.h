#pragma once
// An elliptical refracting lens over a box of the image.
#include "core/pxprogress.h"

namespace sx {

class TPxBitmap;

// The lens of width x height centred at (x, y) (the box clipped to the
// image) on a Pixel24RGB bitmap; refraction at most 1 leaves the image as it
// is, larger values magnify the centre. Other formats, and a box narrower or
// lower than 2 pixels, are left untouched. Reports the share of the box's
// columns done after each column.
void LensKernel(TPxBitmap& bitmap, int x, int y, int width, int height, double refraction, TPxProgressRec& progress);

// The sampling offset (projX, projY) that the lens surface over the offset
// (dx, dy) from the centre refracts the view to; halfWidth and halfHeight
// are the half axes.
void LensRefraction(double& projX, double& projY, double refraction, double halfWidth, double halfHeight, double dx,
                    double dy);

} // namespace sx
