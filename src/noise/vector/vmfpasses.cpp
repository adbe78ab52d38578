#include "noise/vector/vmfpasses.h"

#include "noise/rowpool.h"

#include <algorithm>
#include <chrono>

namespace sx {

namespace {

// Work done ahead of the rows asked for: some tens of milliseconds, so that
// progress reports and the stop test still come often.
constexpr double kAheadSeconds = 0.025;

// Rows y0..y1 - 1 in bands. A band computes the field rows at its edges
// again, so bands are few and tall: one per thread, up to four per thread
// for tall blocks (at least 128 rows each) to even out busy threads. Loads,
// passes and stores of a whole area use the same bands, so that a band's
// rows stay with one thread from load to store.
struct TBands {
    TBands(int y0, int y1) : First(y0), Rows(y1 - y0) {
        const int threads = FilterThreadCount();
        const int perThread = std::clamp(Rows / (128 * threads), 1, 4);
        Count = std::max(0, std::min(Rows, threads * perThread));
    }
    int Begin(int b) const { return First + static_cast<int>(static_cast<long long>(Rows) * b / Count); }
    int End(int b) const { return Begin(b + 1); }
    template <class F> void Run(F&& rows) const {
        ParallelBands(Count, [&](int b) { rows(Begin(b), End(b)); });
    }
    int First, Rows, Count;
};

} // namespace

// The borders are filled by the threads that load the rows beside them (or
// by the first pass after single-row loads), so that the border words do not
// pull the lines of every row to one thread.
TVmfPasses::TVmfPasses(const TVmfKernel& kernel, int width, int height, bool replicateBorder)
    : FKernel(kernel), FReplicate(replicateBorder), FIn(width, height, kernel.Radius, false),
      FOut(width, height, kernel.Radius, false) {}

void TVmfPasses::LoadRows(const std::function<const TRGBTriple*(int y)>& row) {
    if (Height() == 0) return;
    TBands(0, Height()).Run([&](int y0, int y1) {
        if (!FBorderReady) {
            FIn.FillBorderBlack(y0, y1);
            FOut.FillBorderBlack(y0, y1);
        }
        for (int y = y0; y < y1; ++y) FIn.SetRow(y, row(y));
    });
    FBorderReady = true;
}

void TVmfPasses::StoreRows(const std::function<TRGBTriple*(int y)>& row) const {
    TBands(0, Height()).Run([&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) FIn.GetRow(y, 0, FIn.Width() - 1, row(y));
    });
}

void TVmfPasses::BeginPass() {
    if (!FBorderReady) {
        FIn.FillBorderBlack();
        FOut.FillBorderBlack();
        FBorderReady = true;
    }
    if (FReplicate) FIn.FillBorderReplicate();
    FDoneFrom = FDoneTo = 0;
}

void TVmfPasses::Filter(int y0, int y1) {
    TBands(y0, y1).Run([&](int a, int e) { VmfRows(FKernel, FIn, FOut, a, e); });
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
