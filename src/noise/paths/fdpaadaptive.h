#pragma once
// The adaptive FDPA kernel: the window paths of the path engine's tables,
// each weighed Exp(-LocalBeta x normalised cost), LocalBeta from the colour
// spread of the 3 x 3 window around the pixel (AdaptiveBetaFDPA) and the
// cost divided by the norm's scale, the weight on the path's last pixel.
//
// A row computes the four distance planes of the rows its paths reach (as
// the engine's bands do) and walks each pixel's table from the centre
// outward, summing every cost in path order; integer costs (L1, Lmax) keep
// the weights of the pixel's beta by cost, so that a cost met again takes no
// second exponential. Rows are independent.
#include "noise/paths/normcost.h"
#include "noise/paths/pathengine.h"

namespace sx {

class TAdaptiveWindowPaths {
public:
    // The tables of a cols x rows image (both at least 2).
    void Prepare(const TPathFilter& filter, int cols, int rows);
    // Row y of `in` into `out`. Throws as the engine's rows do: "Sorry :(,
    // not implemented yet" for a norm outside the list at the first path,
    // the zero-weight policy, EFloatError for an overflowing weight.
    void Row(const TRGBTripleDynamicArray& in, TRGBTripleDynamicArray& out, int y, double gamma) const;

private:
    template <int N>
    void RowOf(const TRGBTripleDynamicArray& in, TRGBTripleDynamicArray& out, int y, double gamma) const;

    TPathFilter FFilter;
    TPathEngine FEngine; // its tables
    TNormalisedCosts FCosts; // integer costs
};

} // namespace sx
