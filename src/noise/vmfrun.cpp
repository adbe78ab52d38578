#include "noise/vmfrun.h"

#include "noise/parallelrows.h"

#include <utility>

namespace sx {

TVmfPasses::TVmfPasses(const TVmfKernel& kernel, int width, int height, bool replicateBorder)
    : FKernel(kernel), FReplicate(replicateBorder), FIn(width, height, kernel.Radius),
      FOut(width, height, kernel.Radius) {}

void TVmfPasses::RunPass(int firstRow, int reportStep, const std::function<void(int)>& report) {
    if (FReplicate) FIn.FillBorderReplicate();
    ParallelRows(
        firstRow, firstRow + FIn.Height(),
        [&](int a, int b) { VmfRows(FKernel, FIn, FOut, a - firstRow, b - firstRow); }, reportStep, report);
    std::swap(FIn, FOut);
}

} // namespace sx
