#pragma once
// The passes of a vector median run on an image or rectangle: the two working
// copies, their borders, and the row-parallel pass. The processor's members
// add the run protocol (progress, stop, files, undo caption) around it.
#include "noise/paddedimage.h"
#include "noise/vmfkernels.h"

#include <functional>

namespace sx {

class TVmfPasses {
public:
    // replicateBorder: windows clamped into the area (rectangle members);
    // otherwise the area sits inside a border that stays black.
    TVmfPasses(const TVmfKernel& kernel, int width, int height, bool replicateBorder);

    int Width() const { return FIn.Width(); }
    int Height() const { return FIn.Height(); }

    // Row y of the area, before the first pass and after each pass.
    void LoadRow(int y, const TRGBTriple* src) { FIn.SetRow(y, src); }
    void StoreRow(int y, TRGBTriple* dst) const { FIn.GetRow(y, 0, FIn.Width() - 1, dst); }

    // One pass: the result becomes the input of the next one. firstRow is the
    // area's top row in the image; report(y) runs on the calling thread for
    // the image rows y with y % reportStep == 0, in order (see ParallelRows).
    void RunPass(int firstRow = 0, int reportStep = 0, const std::function<void(int)>& report = {});

private:
    TVmfKernel FKernel;
    bool FReplicate;
    TPaddedImage FIn, FOut;
};

} // namespace sx
