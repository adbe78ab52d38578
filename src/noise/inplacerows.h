#pragma once
// Window filters run on the image's own rows, without working copies of the
// image: output row y is made of the input rows y - reach .. y + reach
// (clamped to the area) and written over input row y. Fresh memory for a
// copy of a large image costs more than a fast filter's whole pass, and a
// copy written and read back does not stay in the cache.
//
// The rows go to the filter threads in bands. A band keeps the input rows it
// still needs once they are overwritten: its neighbours' edge rows, copied
// before any band writes, and its own last rows in a small ring.
#include "core/pxtypes.h"

#include <functional>

namespace sx {

// The bands of in-place rows of an area of `height` rows: one per filter
// thread, up to four for tall areas to even out busy threads; a band costs
// only the copies of its edge rows.
int InPlaceBandCount(int height);

// rows[y]: row y of the area (width pixels, y = 0..height - 1), reachable
// from all threads. row(window, out, y): window[k] is input row
// clamp(y - reach + k) for k = 0..2 reach, out is row y of the area, which
// none of the window's rows is. Once any row is written nothing restores the
// input, so row must not throw, and a stop request (CheckRowStop) ends none.
void InPlaceRows(TRGBTriple* const* rows, int width, int height, int reach,
                 const std::function<void(const TRGBTriple* const* window, TRGBTriple* out, int y)>& row);

} // namespace sx
