#pragma once
// Literal reference of the walks, the triangle paths and the escaping paths:
// nested loops over the step offsets with each member's tests written out as
// the filters are described, every distance computed afresh. For the
// differential tests, the path counts and the benchmark.
#include "jumpingparticle_oracle.h"

#include "noise/noisetypes.h"

#include <vector>

namespace sx::oracle {

enum class Walk {
    NormalWalk2Steps,
    NormalWalk3Steps,
    NonReturningWalk,
    NonReversingWalk,
    DPARunAway,
    TrianglePath,
    EscapingPath2Steps,
    EscapingPath3Steps,
};

// One pass over the whole copy with beta' rawBeta. Throws PathStop
// "Process stopped" at the first pixel without weight.
TRGBTripleDynamicArray WalkPass(const TRGBTripleDynamicArray& src, Walk walk, int norm, double rawBeta);

// How many paths of pixel (x, y) attach to each pixel of a w x h image
// (counts indexed like the image).
void WalkAttachCounts(int w, int h, int x, int y, Walk walk, std::vector<int>& counts);

} // namespace sx::oracle
