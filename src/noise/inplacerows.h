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

// The bands of in-place rows of an area of `height` rows whose windows reach
// `reach` rows up and down, each of `minRows` rows at least: as many as
// keep the threads evenly busy (up to eight a thread, a whole number a
// thread), as long as the copies of their edge rows come to no more than half
// the area; fewer than the threads when the area has no more.
int InPlaceBandCount(int height, int reach, int minRows);
// Whether bands of the area keep every filter thread busy: else a filter
// does better with working copies and its rows spread one by one.
bool InPlaceBandsFit(int height, int reach);

// rows[y]: row y of the area (width pixels, y = 0..height - 1), reachable
// from all threads. row(window, out, y): window[k] is input row
// clamp(y - reach + k) for k = 0..2 reach, out is row y of the area, which
// none of the window's rows is. Once any row is written nothing restores the
// input, so row must not throw, and a stop request (CheckRowStop) ends none.
void InPlaceRows(TRGBTriple* const* rows, int width, int height, int reach,
                 const std::function<void(const TRGBTriple* const* window, TRGBTriple* out, int y)>& row);

} // namespace sx
