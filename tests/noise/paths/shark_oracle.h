#pragma once
// Literal reference of the escaping-path sharpening passes: nested loops
// over the step offsets with each step's border rule and tests, every
// distance of every counted path computed afresh. For the differential
// tests, the path counts and the benchmark.
#include "noise/noisetypes.h"
#include "noise/paths/shark.h"

namespace sx::oracle {

// One pass of a body (steps 2 or 3; Shark1 always 3). SHARK-VMF's candidate
// list lives for the whole run: `list` carries it from pass to pass (null: a
// run of one pass), made black at the run's start and never cleared.
TRGBTripleDynamicArray SharkPass(const TRGBTripleDynamicArray& src, TSharkBody body, int steps, int norm,
                                 bool useMean = false, TRGBTripleVector* list = nullptr);

// The counted paths of pixel (x, y) of a w x h image.
int SharkPathCount(int w, int h, int x, int y, TSharkBody body, int steps);

} // namespace sx::oracle
