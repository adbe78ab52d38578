/*
 * Scales raw path costs by norm, singly or as a table; an L1 cost of 765 gives 765 / 255 / 3 = 1.
 */
#include "noise/paths/normcost.h"

namespace sx {

double NormalisedCost(TDistanceNorm norm, double raw) {
    const long double v = raw;
    switch (norm) {
    case NormL1: case NormL2: case NormChiSquare: case NormSquaredChord: return static_cast<double>(v / 255 / 3);
    case NormLmax: return static_cast<double>(v / 255);
    case NormCanberra: return static_cast<double>(v / 3);
    case NormSquaredL2: return static_cast<double>(v / 255 / 255 / 3);
    default: return raw; // Czekanowski is on the 0..1 scale already
    }
}

void TNormalisedCosts::Fill(TDistanceNorm norm, int maxCost) {
    // One entry more than maxCost, since cost 0 and maxCost itself are both valid indices.
    FCosts.resize(static_cast<size_t>(maxCost) + 1);
    for (int c = 0; c <= maxCost; ++c) FCosts[static_cast<size_t>(c)] = NormalisedCost(norm, c);
}

} // namespace sx
