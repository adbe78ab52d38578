#pragma once
// The field body of the fuzzy vector median: windows of radius 1 to 3.
//
// Each pair of pixels within 2R of each other in both directions has one
// near membership, the field value of the pair's offset, computed in Single
// once for the rows of a call and kept in a ring of field rows. A window's
// near scores are sums of field values read at fixed offsets, and the same
// sums of the next pixels are the next values of the same field rows: the
// body adds them for a vector of pixels at once. The near scores bound the
// defined ones (the bound is argued in fuzzyfield.inc): where a candidate of
// another colour comes close to the first highest, the defined sums of the
// close candidates are formed from the defined memberships (the call's key
// table for L1, L2, Lmax and squared L2, else the thread's memo of the last
// distances) in the defined order, and the first highest wins, as in the
// definition. The result is byte for byte the definition's on every build.
#include "noise/fuzzy/fuzzymedian.h"
#include "noise/imagingprocnoise.h"
#include "noise/noisetypes.h"
#include "noise/rowpool.h"
#include "platform/exceptions.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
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
    // The per-channel fuzzy median: the byte of the pixel (0 blue, 1 green,
    // 2 red) whose values are compared with Norm L1, the defined memberships
    // by their difference, and the byte of the output written; -1: the
    // colours.
    int Channel = -1;
    const double* ChannelTable = nullptr;
};

// Whether the body takes the windows of a copy of that width: radius 1 to
// 3, a row of inner windows at least as wide as a vector of the widest
// build, a valid norm and |Temp| <= 64 (the range its bound holds for).
bool FuzzyFieldCovers(int cols, int radius, TDistanceNorm norm, double temp);

// Rows y0..y1 - 1 of the output (the inner windows by vectors of pixels,
// the clamped ones pixel by pixel from the same field). Rows of one call
// share the field: a call of many rows costs less than many calls.
void FuzzyFieldRows(const TFuzzyFieldCall& call, int y0, int y1);

// Sets the run's rows (and BeginPass) so that they go in tall bands, one
// thread each, band(y0, y1) taking rows y0..y1 - 1 of the working copy: a
// band shares its field between its rows and computes that of the rows
// above it again. Between reporting rows the pass runs ahead by some rows a
// thread, so that bands stay tall; rows land in the working copy.
void SetFuzzyBands(TFilterRun& run, std::function<void(int y0, int y1)> band);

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
