#pragma once
// The field body of the clamped-window engine: the rows of windows of radius
// 1 to 3 that need no clamping, for every norm, for the medians whose
// candidates are compared by (weighted) sums: the plain, thresholded,
// centre-weighted and weighted rules.
//
// As the plain vector median's kernels (vmf.h) do, it computes the distance
// of each pixel pair once, as a field value of the pair's offset kept in a
// ring of rows, and shares the column sums between the windows of a row: the
// candidates' sums come from (2R + 1)^2 (4R + 1) additions a pixel instead of
// (2R + 1)^4. These sums are Single: for L1, Lmax and squared L2 they are
// whole numbers below 2^24 and so exact; for the other norms the field holds
// Single approximations of the distances, and the sums only bound the
// defined ones (the bound is argued in windowfield.inc). Where the bounds
// leave more than one candidate that could win, and those candidates are not
// all of one colour, the defined sums of those candidates are formed from the
// exact distances in the defined order (the hook Resolve), and the first
// least wins, as the definition has it. The result is thus byte for byte that
// of the definition on every build.
#include "noise/rowpool.h"
#include "noise/vector/clampedwindow.h"
#include "noise/distances.h"
#include "platform/forksafe.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>
#include <vector>

namespace sx {

// Whether the field body takes the interior windows of this filter: radius 1
// to 3, a rule of the four above, and a finite weight of at most 1E30.
bool WindowFieldCovers(const TWindowFilter& f);

// What the body asks of the exact code (clampedwindow.cpp).
struct TFieldHooks {
    // The index (row order) of the winner among the candidates whose bits are
    // set in `close`, by the defined sums, of the window centred on column x
    // of the window rows rows[0 .. 2R].
    int (*Resolve)(const TWindowFilter& f, const TRGBTriple* const* rows, int x, uint64_t close) = nullptr;
    // The exact distance of the norm (the thresholded rule).
    double (*Dist)(TRGBTriple a, TRGBTriple b) = nullptr;
};

// Rows y0..y1 - 1 of `out`: of each, the columns whose windows need no
// clamping (R .. w - 1 - R), for the rows whose windows need none
// (R <= y < h - R); other rows and columns are left as they are. Needs
// w > 2R. Rows of one call share their field rows: a call of many rows costs
// less than many calls.
void WindowFieldRows(const TWindowFilter& f, const TRGBTripleDynamicArray& in, TRGBTripleDynamicArray& out, int y0,
                     int y1, const TFieldHooks& hooks);

namespace windowdetail {
// The builds of the field body: windowfield.inc in namespaces baseline, avx2
// and avx512.
using FieldRowsFn = void(const TWindowFilter&, const TRGBTripleDynamicArray&, TRGBTripleDynamicArray&, int, int,
                         const TFieldHooks&);
namespace baseline {
FieldRowsFn FieldRows;
}
namespace avx2 {
FieldRowsFn FieldRows;
}
namespace avx512 {
FieldRowsFn FieldRows;
}
} // namespace windowdetail

} // namespace sx
