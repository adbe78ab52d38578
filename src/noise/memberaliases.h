#pragma once
// The files that list the members' rows name the processor and a call's
// arguments briefly, all with the same two names.
#include "noise/imagingprocnoise.h"
#include "noise/members.h"

namespace sx {

using P = TImagingProcNoise;
using C = TMemberCall;

} // namespace sx
