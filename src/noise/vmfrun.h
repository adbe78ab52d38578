#pragma once
// The working copies of a vector median run on an image or a rectangle and
// its passes. The processor's members run it inside the filter frame, which
// adds the run protocol (progress, stop, files, undo caption).
#include "noise/paddedimage.h"
#include "noise/vmfkernels.h"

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

    // A pass: BeginPass, then Rows over all rows of the area, then EndPass,
    // after which the result is the input of the next pass.
    void BeginPass();
    // Rows y0..y1 - 1 of the area, spread over the filter threads in bands.
    void Rows(int y0, int y1);
    void EndPass();
    // The three in one.
    void RunPass();

private:
    TVmfKernel FKernel;
    bool FReplicate;
    TPaddedImage FIn, FOut;
};

} // namespace sx
