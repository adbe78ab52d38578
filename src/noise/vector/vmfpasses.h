#pragma once
// The working copies of a vector median run on an image or a rectangle and
// its passes. The processor's members run it inside the filter frame, which
// adds the run protocol (progress, stop, files, undo caption).
#include "noise/paddedimage.h"
#include "noise/vector/vmf.h"

#include <functional>

namespace sx {

class TVmfPasses {
public:
    // replicateBorder: windows are clamped into the area (rectangle members);
    // otherwise the area sits inside a border that stays black.
    TVmfPasses(const TVmfKernel& kernel, int width, int height, bool replicateBorder);

    int Width() const { return FIn.Width(); }
    int Height() const { return FIn.Height(); }

    // Row y of the area: before the first pass, and the result after a pass.
    void LoadRow(int y, const TRGBTriple* src) { FIn.SetRow(y, src); }
    void StoreRow(int y, TRGBTriple* dst) const { FIn.GetRow(y, 0, FIn.Width() - 1, dst); }
    // All rows at once, spread over the filter threads: row(y) gives the
    // pixels of row y of the area and is called from several threads.
    void LoadRows(const std::function<const TRGBTriple*(int y)>& row);
    void StoreRows(const std::function<TRGBTriple*(int y)>& row) const;

    // A pass: BeginPass, then Rows over all rows of the area in order, then
    // EndPass, after which the result is the input of the next pass.
    void BeginPass();
    // Makes rows y0..y1 - 1 of the area ready, spread over the filter
    // threads. Rows come in order: a call may filter rows past y1 ahead
    // (as many as take a short while), which later calls then find done.
    void Rows(int y0, int y1);
    void EndPass();
    // The three in one.
    void RunPass();

private:
    void Filter(int y0, int y1);

    TVmfKernel FKernel;
    bool FReplicate;
    TPaddedImage FIn, FOut;
    bool FBorderReady = false;      // black borders around both copies
    int FDoneFrom = 0, FDoneTo = 0; // rows of this pass filtered already
    double FRowSeconds = 0;         // time per row of the last call, 0 before any
};

} // namespace sx
