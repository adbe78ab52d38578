#pragma once
// The path cost on the scale where one step runs from 0 to 1, for the
// filters whose beta belongs to a pixel rather than to the run (the
// adaptive-beta members): there is no beta' to fold the norm's scale into,
// so the cost is divided instead. The divisors are the norm's scale factors,
// divided one after another (L1: by 255, then by 3; squared L2: by 255, 255,
// then 3; Czekanowski: none) at extended precision, the result rounded to a
// Double once, as the distances and RawToNormScale do. The weight of a path
// is then PathWeight(beta, NormalisedCost(norm, raw)).
#include "noise/distances.h"

#include <vector>

namespace sx {

// raw for a norm outside the list (its run stops before any path is costed).
double NormalisedCost(TDistanceNorm norm, double raw);

// NormalisedCost of the integer costs 0..maxCost (L1 and Lmax paths), filled
// once per run so that kernels look the normalised costs up.
class TNormalisedCosts {
public:
    void Fill(TDistanceNorm norm, int maxCost);
    double operator[](int cost) const { return FCosts[static_cast<size_t>(cost)]; }
    const double* Data() const { return FCosts.data(); }

private:
    std::vector<double> FCosts;
};

} // namespace sx
