#include "noise/vmfrun.h"

#include "noise/rowpool.h"

#include <algorithm>
#include <chrono>

namespace sx {

namespace {

// Rows of one parallel load or store job.
constexpr int kCopyRows = 16;

// Work done ahead of the rows asked for: some tens of milliseconds, so that
// progress reports and the stop test still come often.
constexpr double kAheadSeconds = 0.025;

} // namespace

TVmfPasses::TVmfPasses(const TVmfKernel& kernel, int width, int height, bool replicateBorder)
    : FKernel(kernel), FReplicate(replicateBorder), FIn(width, height, kernel.Radius),
      FOut(width, height, kernel.Radius) {}

void TVmfPasses::LoadRows(const std::function<const TRGBTriple*(int y)>& row) {
    const int h = Height();
    ParallelRows(0, (h - 1) / kCopyRows, [&](int b, int) {
        for (int y = b * kCopyRows; y < std::min(h, (b + 1) * kCopyRows); ++y) FIn.SetRow(y, row(y));
    });
}

void TVmfPasses::StoreRows(const std::function<TRGBTriple*(int y)>& row) const {
    const int h = Height();
    ParallelRows(0, (h - 1) / kCopyRows, [&](int b, int) {
        for (int y = b * kCopyRows; y < std::min(h, (b + 1) * kCopyRows); ++y)
            FIn.GetRow(y, 0, FIn.Width() - 1, row(y));
    });
}

void TVmfPasses::BeginPass() {
    if (FReplicate) FIn.FillBorderReplicate();
    FDoneFrom = FDoneTo = 0;
}

// A band shares its field rows between its rows, so bands are few and tall:
// one per thread, or four for tall blocks to even out busy threads.
void TVmfPasses::Filter(int y0, int y1) {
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

void TVmfPasses::Rows(int y0, int y1) {
    y0 = std::max(y0, 0);
    y1 = std::min(y1, Height());
    if (y0 >= y1 || (y0 >= FDoneFrom && y1 <= FDoneTo)) return;
    const bool follows = y0 >= FDoneFrom && y0 <= FDoneTo;
    if (follows) y0 = FDoneTo;
    // Rows are independent, so filtering more of them at once changes no
    // byte; it saves the field rows shared at the band edges and lets all
    // threads work even when the rows come a few at a time.
    int end = y1;
    if (FRowSeconds > 0) {
        const double ahead = std::min<double>(Height(), kAheadSeconds / FRowSeconds);
        end = std::max(y1, std::min(Height(), y0 + static_cast<int>(ahead)));
    } else {
        end = std::max(y1, std::min(Height(), y0 + 8 * FilterThreadCount()));
    }
    const auto start = std::chrono::steady_clock::now();
    Filter(y0, end);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    FRowSeconds = std::max(seconds, 1e-9) / (end - y0);
    if (!follows) FDoneFrom = y0;
    FDoneTo = end;
}

void TVmfPasses::EndPass() { FIn.Swap(FOut); }

void TVmfPasses::RunPass() {
    BeginPass();
    Filter(0, Height());
    EndPass();
}

} // namespace sx
