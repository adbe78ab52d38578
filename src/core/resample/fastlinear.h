#pragma once
// The fast linear resampler: 17-bit fixed-point fractions, two passes through
// an intermediate of the destination width and the source height. Along an
// axis that grows, neighbours are interpolated; along one that shrinks or
// keeps its size, each destination pixel is the integer mean of the source
// pixels from its own start to the next one's (so with an unchanged width and
// a changed height, each column is the mean of itself and its right neighbour).
#include "core/pxprogress.h"

namespace sx {

class TBitmap;
class TPxBitmap;
class TPxMask;

// 24-bit; equal sizes make dest a copy of the source.
void FastLinearResampleIE(TPxBitmap& source, TPxBitmap& dest, void* sender, const TPxProgressEvent& onProgress);
// The same on pf24bit platform bitmaps; dest is made pf24bit.
void FastLinearResample(TBitmap& source, TBitmap& dest, void* sender, const TPxProgressEvent& onProgress);
// 1-bit source into a 24-bit gray destination, interpolating along both axes
// unless both shrink (then StretchAreaAverage). Equal sizes: a 1-bit copy.
void LinearResampleIE(TPxBitmap& source, TPxBitmap& dest, void* sender, const TPxProgressEvent& onProgress);
// 8-bit masks; the dest box follows the values.
void LinearResampleMask(const TPxMask& source, TPxMask& dest, void* sender, const TPxProgressEvent& onProgress);

} // namespace sx
