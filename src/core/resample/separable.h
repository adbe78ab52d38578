#pragma once
// The separable filtered resampler: a horizontal pass into an intermediate of
// the destination width and the source height, then a vertical pass, each
// destination pixel the weighted sum of its contributor list (integer weights
// times 256) divided by the sum of the weights. Filters 9..11 go to the fast
// and area-integrating paths, rfNone is the callers' (StretchBitmap).
//
// A source of a single pixel is stretched over the destination and a source
// with a zero side fills it with black, so the destination is always written.
#include "core/pxprogress.h"
#include "core/resample/filters.h"

namespace sx {

class TBitmap;
class TPxBitmap;
class TPxMask;

// Pixel24RGB to Pixel24RGB, dest allocated by the caller; other sources: nothing.
void ResampleBitmap(TPxBitmap& source, TPxBitmap& dest, TResampleFilter filter,
                    const TPxProgressEvent& onProgress = {}, void* sender = nullptr);
// pf24bit platform bitmaps; dest is made pf24bit. Other sources: nothing.
void ResampleTBitmap(TBitmap& source, TBitmap& dest, TResampleFilter filter,
                     const TPxProgressEvent& onProgress = {}, void* sender = nullptr);
// Pixel1Bit source (bits as 0 or 255) into a Pixel24RGB destination: gray.
void Resample1Bit(TPxBitmap& source, TPxBitmap& dest, TResampleFilter filter);
// 8-bit masks, dest allocated by the caller; the dest box follows the values.
void ResampleMask(const TPxMask& source, TPxMask& dest, TResampleFilter filter);
// Alpha channels (Pixel8Gray) through two 8-bit masks; dest keeps its size.
void ResampleAlpha(TPxBitmap& source, TPxBitmap& dest, TResampleFilter filter);

} // namespace sx
