// The colour operations of the processor: each runs the operation frame
// around a kernel of this folder.
#include "core/colour/adjust.h"
#include "core/colour/histogram.h"
#include "core/colour/reduce.h"
#include "core/imagingproc.h"
#include "core/pxconvert.h"

#include <algorithm>
#include <string>
#include <vector>

namespace sx {

void TImagingProc::ConvertToGray() { RunOperation("ConvertToGray", {Pixel24RGB}, GrayKernel); }

void TImagingProc::Merge(TPxBitmap& other, int percent) {
    RunOperation("Merge " + std::to_string(percent), {Pixel24RGB},
                 [&](TPxBitmap& b, int x1, int y1, int x2, int y2, const TPxProgressEvent& ev, void* sender) {
                     MergeKernel(b, other, percent, x1, y1, x2, y2, ev, sender);
                 });
}

// Any format: the kernel changes 24-bit and 1-bit images, the step is saved for all.
void TImagingProc::Negative() { RunOperation("Negative", {}, NegativeKernel); }

void TImagingProc::GetHistogram(TPxHistogram& histogram) {
    if (!CanOperate({})) return;
    // A table left as it was would pass for this image's counts.
    histogram.fill(TPxHistogramEntry{0, 0, 0, 0});
    TPxBitmap& image = *GetPxBitmap();
    const TPxSelectionArea a = GetSelectionArea();
    if (image.GetPixelFormat() == Pixel24RGB) {
        HistogramKernel(image, histogram, a.X1, a.Y1, a.X2Exclusive, a.Y2Exclusive);
        return;
    }
    if (image.GetPixelFormat() == PixelNone) return;
    // Other formats count the colours their 24-bit copy would have.
    TPxBitmap box;
    CopyImageArea(image, a.X1, a.Y1, a.Width(), a.Height(), box);
    box.SetPixelFormat(Pixel24RGB);
    HistogramKernel(box, histogram, 0, 0, box.GetWidth(), box.GetHeight());
}

int TImagingProc::CountColors() {
    if (!CanOperate({})) return 0;
    TPxBitmap& image = *GetPxBitmap();
    if (image.GetPixelFormat() == Pixel1Bit) return 2;
    const TPxSelectionArea a = GetSelectionArea();
    return CountColorsKernel(image, a.X1, a.Y1, a.X2Exclusive, a.Y2Exclusive);
}

void TImagingProc::GetHSVChannels(TPxBitmap& hueBitmap, TPxBitmap& saturationBitmap, TPxBitmap& valueBitmap) {
    if (CanOperate({Pixel24RGB}))
        HSVChannelsKernel(*GetPxBitmap(), hueBitmap, saturationBitmap, valueBitmap, OnProgress, this);
}

void TImagingProc::GetRGBChannels(TPxBitmap& redBitmap, TPxBitmap& greenBitmap, TPxBitmap& blueBitmap) {
    if (CanOperate({Pixel24RGB})) RGBChannelsKernel(*GetPxBitmap(), redBitmap, greenBitmap, blueBitmap, OnProgress, this);
}

namespace {

// ConvertTo and ConvertToPalette; palette nullptr for ConvertTo.
void ReduceColours(TImagingProc& proc, const std::string& caption, int colours, std::span<TRGBTriple>* palette,
                   bool useThreshold) {
    if (!proc.CanOperate({Pixel24RGB})) return;
    const bool quantize = colours >= 3 && colours <= 1024;
    // Without a quantizer nothing may change, the undo list included.
    if (quantize) RequirePxQuantizer();
    proc.SaveOperationUndo(caption);
    TPxBitmap& image = *proc.GetPxBitmap();
    if (colours < 3) {
        TPxProgressRec progress = proc.OperationProgress();
        if (useThreshold) BWThresholdKernel(image, -1, progress);
        else OrderedDitherKernel(image, progress);
        const TRGBTriple blackWhite[2] = {{0, 0, 0}, {255, 255, 255}};
        if (palette) std::copy_n(blackWhite, std::min<size_t>(2, palette->size()), palette->begin());
    } else if (quantize) {
        // The quantizer fills colours entries; the caller gets what fits.
        std::vector<TRGBTriple> entries(static_cast<size_t>(colours), TRGBTriple{0, 0, 0});
        QuantizeKernel(image, colours, entries.data(), &proc, proc.OnProgress);
        if (palette) std::copy_n(entries.begin(), std::min(entries.size(), palette->size()), palette->begin());
    }
    proc.NotifyImageChanged();
}

} // namespace

void TImagingProc::ConvertTo(int colours, bool useThreshold) {
    ReduceColours(*this, "ConvertTo " + std::to_string(colours), colours, nullptr, useThreshold);
}

void TImagingProc::ConvertToPalette(int colours, std::span<TRGBTriple> palette, bool useThreshold) {
    if (colours == 0) return;
    ReduceColours(*this, "ConvertToPalette", colours, &palette, useThreshold);
}

void TImagingProc::ConvertToBWOrdered() {
    if (!CanOperate({Pixel24RGB})) return;
    SaveOperationUndo("ConvertToBWOrdered");
    TPxProgressRec progress = OperationProgress();
    OrderedDitherKernel(*GetPxBitmap(), progress);
    NotifyImageChanged();
}

void TImagingProc::ConvertToBWThreshold(int threshold) {
    if (!CanOperate({Pixel24RGB})) return;
    SaveOperationUndo("ConvertToBWThreshold " + std::to_string(threshold));
    TPxProgressRec progress = OperationProgress();
    BWThresholdKernel(*GetPxBitmap(), threshold, progress);
    NotifyImageChanged();
}

void TImagingProc::ConvertTo24Bit() {
    if (!CanOperate({Pixel1Bit})) return;
    SaveOperationUndo("ConvertTo24Bit");
    TPxProgressRec progress = OperationProgress();
    // The kernel reads a copy: it reallocates the image first.
    Convert1BitTo24Kernel(*GetPxBitmap(), *GetPxBitmap(), progress);
    NotifyImageChanged();
}

} // namespace sx
