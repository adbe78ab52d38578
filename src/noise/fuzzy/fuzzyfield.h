#pragma once
// The field body of the fuzzy vector median: the windows of radius 1 to 3
// that need no clamping.
//
// Each pair of pixels within 2R of each other in both directions has one
// membership, the field value of the pair's offset, computed once for the
// rows of a call and kept in a ring of field rows. A window's scores are then
// sums of field values read at fixed offsets, and the same sums of the next
// pixels are the next values of the same field rows: the body adds them for
// a vector of pixels at once, each pixel's lane in the voter order the
// literal definition uses, so every score is the defined Double sum bit for
// bit, and the first highest score wins as there. Memberships come from the
// call's key table (L1, L2, Lmax, squared L2), else from the thread's memo of
// the last distances; each is the defined extended-precision exponential.
#include "noise/fuzzy/fuzzymedian.h"
#include "noise/noisetypes.h"
#include "noise/rowpool.h"
#include "platform/exceptions.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

namespace sx {

struct TFuzzyFieldCall {
    const TRGBTripleDynamicArray* In = nullptr;
    TRGBTripleDynamicArray* Out = nullptr;
    int Radius = 1;
    TDistanceNorm Norm = NormL1;
    double Temp = 0;
    const TFuzzyKeyTable* Table = nullptr; // the keyed norms'
};

// Whether the body takes the inner windows of a copy of that size: radius 1
// to 3 and a row of inner windows at least as wide as a vector.
bool FuzzyFieldCovers(int cols, int rows, int radius);

// Of rows y0..y1 - 1, those with inner windows (R <= y < rows - R), their
// columns R .. cols - 1 - R; other pixels are left as they are.
void FuzzyFieldRows(const TFuzzyFieldCall& call, int y0, int y1);

namespace fuzzydetail {
// The builds of the body: fuzzyfield.inc in namespaces baseline, avx2 and avx512.
using FieldRowsFn = void(const TFuzzyFieldCall&, int, int);
namespace baseline {
FieldRowsFn FieldRows;
}
namespace avx2 {
FieldRowsFn FieldRows;
}
namespace avx512 {
FieldRowsFn FieldRows;
}
} // namespace fuzzydetail

} // namespace sx
