#include "noise/vmfrun.h"

namespace sx {

TVmfPasses::TVmfPasses(const TVmfKernel& kernel, int width, int height, bool replicateBorder)
    : FKernel(kernel), FReplicate(replicateBorder), FIn(width, height, kernel.Radius),
      FOut(width, height, kernel.Radius) {}

void TVmfPasses::BeginPass() {
    if (FReplicate) FIn.FillBorderReplicate();
}

void TVmfPasses::EndPass() { FIn.Swap(FOut); }

void TVmfPasses::RunPass() {
    BeginPass();
    Rows(0, Height());
    EndPass();
}

} // namespace sx
