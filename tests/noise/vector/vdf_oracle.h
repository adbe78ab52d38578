#pragma once
// Reference vector directional and vector angle impulse filters: slow,
// literal transcriptions of the filter definitions, used only to check the
// production rows byte for byte.
#include "noise/noisetypes.h"

namespace sx::oracle {

// Passes of VDF on the whole image (filter type 0 BVDF, 1 DDF, else OtherDDF).
void VDFRun(TRGBTripleDynamicArray& img, int passes, int maskSize, int filterType);
// Passes of the impulse filter on the rectangle x1..x2, y1..y2 (inclusive)
// of img, windows clamped into it; Beta multiplied by or increased by Alpha
// after each pass. Raises EFloatError when a weight is not finite.
void VectorDirectionImpulseRun(TRGBTripleDynamicArray& img, int x1, int y1, int x2, int y2, int passes,
                               double alpha, double beta, int maskSize, bool alphaMult);

} // namespace sx::oracle
