#pragma once
// Minimal nearest-neighbour drawing of 1-bit and 24-bit images into the
// view's buffer, used until the full renderer is in place.
#include "core/pxrender.h"

namespace sx {

void ViewRenderFallback(TPxBitmap& bitmap, const TPxRenderTarget& dest, const int* columnMap, const int* rowMap,
                        const TPxClipRect* clip, int xDst, int yDst, int dxDst, int dyDst, int xSrc, int ySrc,
                        int dxSrc, int dySrc, bool useAlpha, bool reuseEqualRows, int opacity,
                        TResampleFilter filter);

} // namespace sx
