#pragma once
// Vector directional filters and the impulsive-noise vector angle filter:
// colours compared by the angle between their vectors.
//
// Both row kernels keep the measure of every pixel pair of the window band
// in a table that slides along the row (a step right computes only the pairs
// of the entering column); the per-candidate sums still read the table in the
// plain window order, so the results are those of computing every term.
#include "noise/distances.h"
#include "noise/noisetypes.h"

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace sx {

// The filter-type index of the "Filter type:" list; any value above 1 acts
// as OtherDDF.
enum TVDFType : uint8_t {
    BVDF = 0,     // sum of vector angles
    DDF = 1,      // sum of angles times sum of L2 distances
    OtherDDF = 2, // sum of angle-times-magnitude distances
};

// The similarity of two colours under the impulse filter's Beta:
// Exp(-Beta * VectorAngleMagnitude / Pi / 255), in extended precision.
inline double VectorDirectionWeight(TRGBTriple a, TRGBTriple b, double beta) {
    const long double t = static_cast<long double>(VectorAngleMagnitude(a, b)) / std::numbers::pi_v<long double> / 255;
    return static_cast<double>(std::exp(-static_cast<long double>(beta) * t));
}

// Scratch of one worker (rows may run on several threads, each with its own).
struct TVDFScratch {
    std::vector<double> Pairs, Pairs2; // measure table; L2 table of DDF
    std::vector<double> Sums;
    std::vector<int> ColAt, Slots, Cols, Rows;
    std::vector<const TRGBTriple*> RowPtr;
    // Beyond this many pixel slots in the window band (huge windows) the
    // table would not fit the caches: the terms are then computed where
    // they are summed.
    int TableSlots = 1024;
};

// Row y of the copy, windows clamped to it.
void VDFRow(const TRGBTripleDynamicArray& in, TRGBTripleDynamicArray& out, int y, int m, TVDFType type,
            TVDFScratch& scratch);
// Raises EFloatError when a weight leaves the range of a double (a negative
// Beta makes the terms grow with the distance).
void VectorDirectionImpulseRow(const TRGBTripleDynamicArray& in, TRGBTripleDynamicArray& out, int y, int m,
                               double beta, TVDFScratch& scratch);

} // namespace sx
