#pragma once
// Exact quarter turns of a 24-bit or 8-bit bitmap into another.
#include "core/pxbitmap.h"

namespace sx {

// dest becomes source's height by source's width in source's format (an
// 8-bit palette is copied). Right (clockwise): dest (x, y) := source (y,
// H - 1 - x); Left (counter-clockwise): dest (x, y) := source (W - 1 - y, x).
// Other formats leave dest as it is.
void Rotate90Right(TPxBitmap& source, TPxBitmap& dest);
void Rotate90Left(TPxBitmap& source, TPxBitmap& dest);

} // namespace sx
