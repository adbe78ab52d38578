#pragma once
// Anisotropic diffusion: each pass moves every pixel towards (backward: away
// from) its eight reflected neighbours by Lambda times the sum of the
// neighbour differences, each weighed by a conduction function of the
// gradient magnitude, so that noise is smoothed and edges survive.
//
// The conduction of a neighbour depends only on n = dR^2 + dG^2 + dB^2 and
// on the pass's K and Beta2, so a pass reads it from a table over n filled
// once (TConductionTable): the kernel is integer differences, a look-up and
// three products per neighbour, with the same bytes as computing each value
// where it is used.
#include "noise/noisetypes.h"

#include <memory>
#include <vector>

namespace sx {

// The conduction g(d, K): 0 exp(-(d/K)^2), 1 1 / (1 + (d/K)^2), 2 and 3 their
// forward-and-backward forms with the second threshold K x Beta2, 4
// 0.5 Sqrt(1 - (d/K)^2) up to K and 0 above, 5 1 / max(d, K); any other value
// weighs every neighbour 0. Integers, so that values outside reach the filter.
using TDiffusionFunction = int;
// 0 forward, 1 backward; 2 and any other value diffuse forward.
using TDiffusionDirection = int;

// The largest n = dR^2 + dG^2 + dB^2.
constexpr int kMaxGradientSquared = 3 * 255 * 255;

// g(d, K). A division by zero (K = 0, K x Beta2 = 0 in functions 2 and 3,
// d = 0 in function 5 with K < 0) raises EFloatError "Floating point
// division by zero", an infinite value "Floating point overflow".
double Conduction(TDiffusionFunction f, double d, double k, double beta2);

// +1, or -1 for the backward direction.
int DiffusionSign(TDiffusionDirection direction);

// g of every n of one pass; NaN where Conduction raises.
class TConductionTable {
public:
    // Values for n below `entries` (capped at every n) are tabled, the rest
    // computed when asked: a small image does not pay for a full table.
    void Fill(TDiffusionFunction f, double k, double beta2, int entries);
    double operator()(int n) const { return n < FSize ? FValues[static_cast<size_t>(n)] : Compute(n); }

    TDiffusionFunction Function = 0;
    double K = 0, Beta2 = 0;

private:
    double Compute(int n) const;
    std::unique_ptr<double[]> FValues;
    int FSize = 0, FCapacity = 0;
};

// Row y of one pass from `in` into `out`: v = lambda x sum x sign + centre
// per channel, above 255 made 255, anything not >= 0 made 0, rounded halves
// to even. Raises Conduction's error at a pixel whose neighbour has none.
void DiffusionRow(const TRGBTripleDynamicArray& in, TRGBTripleDynamicArray& out, int y, const TConductionTable& g,
                  double lambda, int sign);

} // namespace sx
