#include "noise/vmfrun.h"

#include "noise/rowpool.h"

#include <algorithm>

namespace sx {

TVmfPasses::TVmfPasses(const TVmfKernel& kernel, int width, int height, bool replicateBorder)
    : FKernel(kernel), FReplicate(replicateBorder), FIn(width, height, kernel.Radius),
      FOut(width, height, kernel.Radius) {}

void TVmfPasses::BeginPass() {
    if (FReplicate) FIn.FillBorderReplicate();
}

// A band shares its field rows between its rows, so bands are few and tall:
// one per thread, or four for tall blocks to even out busy threads.
void TVmfPasses::Rows(int y0, int y1) {
    const int count = y1 - y0;
    if (count <= 0) return;
    const int threads = FilterThreadCount();
    const int bands = std::min(count, threads * (count >= 64 * threads ? 4 : 1));
    if (bands <= 1) {
        VmfRows(FKernel, FIn, FOut, y0, y1);
        return;
    }
    ParallelRows(0, bands - 1, [&](int b, int) {
        const int a = y0 + static_cast<int>(static_cast<long long>(count) * b / bands);
        const int e = y0 + static_cast<int>(static_cast<long long>(count) * (b + 1) / bands);
        VmfRows(FKernel, FIn, FOut, a, e);
    });
}

void TVmfPasses::EndPass() { FIn.Swap(FOut); }

void TVmfPasses::RunPass() {
    BeginPass();
    Rows(0, Height());
    EndPass();
}

} // namespace sx
