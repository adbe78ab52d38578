// The processor's Resample operation.
#include "core/imagingproc.h"
#include "core/pxhelpers.h"
#include "core/resample/separable.h"
#include "platform/exceptions.h"

#include <new>
#include <string>

namespace sx {

namespace {

// Target side: -1 follows the other side's ratio, 0 keeps the side, else |n|; at least 1.
int TargetSide(int requested, int keep, int64_t ratioNum, int64_t ratioDen) {
    int64_t side;
    if (requested == -1) side = ratioNum / ratioDen;
    else if (requested == 0) side = keep;
    else side = requested < 0 ? -int64_t(requested) : requested;
    return side <= 0 ? 1 : static_cast<int>(std::min<int64_t>(side, INT32_MAX));
}

} // namespace

void TImagingProc::Resample(int newWidth, int newHeight, TResampleFilter filter) {
    RewrapAttachedBitmap();
    TPxBitmap& image = *GetPxBitmap();
    const int w = image.GetWidth(), h = image.GetHeight();
    if (w <= 0 || h <= 0) return;
    const TPxBitmapPixelFormat format = image.GetPixelFormat();
    // A filter has no arithmetic for 16-bit gray: the image stays as it is.
    if (filter != rfNone && format == Pixel16Gray) return;
    const std::string caption = "Resample " + std::to_string(newWidth) + "," + std::to_string(newHeight);
    if (newWidth < 0 && newHeight < 0) {
        if (GetAutoUndo()) PushUndoCaptioned(caption, UndoBitmap);
        return;
    }

    const int tw = TargetSide(newWidth, w, int64_t(w) * newHeight, h);
    const int th = TargetSide(newHeight, h, int64_t(tw) * h, w);

    // The result is made whole beside the image, which it replaces at the end;
    // the undo step enters the list only then.
    RunSized(caption, [&] { ResampleInto(image, tw, th, filter); });
    NotifyImageChanged();
}

void TImagingProc::ResampleInto(TPxBitmap& image, int tw, int th, TResampleFilter filter) {
    const TPxBitmapPixelFormat format = image.GetPixelFormat();
    const bool kernel = filter != rfNone;
    // The new size is checked before any work: a 1-bit image becomes 24-bit
    // under a filter, and the alpha channel is an 8-bit image of the same size.
    TPxBitmap::CheckSize(tw, th, kernel && format == Pixel1Bit ? Pixel24RGB : format);
    if (image.HasAlphaChannel()) TPxBitmap::CheckSize(tw, th, Pixel8Gray);
    try {
        TPxBitmap result;
        result.SetMemoryThreshold(image.GetMemoryThreshold());
        if (image.GetLocation() != LocationTBitmap) result.SetLocation(image.GetLocation());
        result.FBWConversion = image.FBWConversion;
        if (!kernel || format == Pixel8Palette) {
            // Palette indices cannot be mixed: paletted images go by nearest neighbour.
            result.Allocate(tw, th, format);
            StretchBitmap(image, result);
            if (result.GetPaletteCount() > 0 && image.GetPaletteCount() > 0)
                std::copy_n(image.GetPalette(), std::min(result.GetPaletteCount(), image.GetPaletteCount()),
                            result.GetPalette());
        } else if (format == Pixel1Bit) {
            result.Allocate(tw, th, Pixel24RGB);
            Resample1Bit(image, result, filter);
        } else if (format == Pixel8Gray) {
            TPxMask from, to;
            TPxBitmap::CopyToMask(image, from);
            to.Allocate(tw, th, 8);
            ResampleMask(from, to, filter);
            result.CopyFromMask(&to);
            result.SetFull(false);
        } else {
            result.Allocate(tw, th, format);
            ResampleBitmap(image, result, filter, OnProgress, this);
        }

        TPxMask alphaFrom, alphaTo;
        const bool alpha = image.HasAlphaChannel();
        if (alpha) {
            TPxBitmap::CopyToMask(*image.GetAlphaChannel(), alphaFrom);
            alphaTo.Allocate(tw, th, 8);
            ResampleMask(alphaFrom, alphaTo, kernel ? filter : rfFastLinear);
            result.GetAlphaChannel()->CopyFromMask(&alphaTo);
        }
        // Handing the pixels over needs no second block; a platform bitmap is re-formatted in place.
        if (image.GetLocation() == LocationTBitmap) {
            image.AssignBitmap(result);
            if (alpha) image.GetAlphaChannel()->CopyFromMask(&alphaTo);
        } else {
            result.MoveContentsTo(image);
        }
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory();
    }
}

} // namespace sx
