#pragma once
// Fuzzy vector median: each window pixel scored by the summed memberships
// Exp(-Temp * d) of the other window pixels; the highest score wins.
#include "noise/distances.h"
#include "noise/noisetypes.h"

#include <cmath>
#include <vector>

namespace sx {

// Membership of two colours under the normalised distance of norm N.
template <int N>
inline double FuzzyMembership(TRGBTriple a, TRGBTriple b, double temp) {
    if constexpr (N <= NormCanberra) {
        long double p = static_cast<long double>(Dist<N>(a, b)) * -temp;
        if constexpr (N == NormL1 || N == NormL2) p = p / 255 / 3;
        else if constexpr (N == NormLmax) p = p / 255;
        else p = p / 3;
        return static_cast<double>(std::exp(p));
    } else {
        return static_cast<double>(std::exp(static_cast<long double>(DistNorm<N>(a, b) * -temp)));
    }
}

// Scratch of one worker, sized by the window clamped to the copy: the
// membership cache of a row sweep, the window's distinct positions, and for
// L1, L2 and Lmax, whose distance is a function of a small integer (L2: of
// the squared distance), the memberships by that integer as they are met.
struct TFuzzyScratch {
    std::vector<double> Cache;
    std::vector<TRGBTriple> Colour; // by position
    std::vector<size_t> Idx;        // cache index by position
    std::vector<double> Score;      // by position
    std::vector<int> Pos;           // position of every window offset
    std::vector<int> Voter;         // position of every voter
    std::vector<size_t> VoterIdx;   // cache index of every voter
    std::vector<double> Known;      // -1 where not computed yet
    int KnownNorm = -1;
    double KnownTemp = 0;
};

// Row y of the copy (windows clamped to it). Raises EFloatError when a
// score is not finite (memberships beyond the range of a double).
void FuzzyVectorMedianRow(const TRGBTripleDynamicArray& in, TRGBTripleDynamicArray& out, int y, int m,
                          TDistanceNorm norm, double temp, TFuzzyScratch& scratch);

} // namespace sx
