// The processor's geometry operations: canvas size, flips, crop, rotation.
#include "core/geometry/flip.h"
#include "core/geometry/rotateaa.h"
#include "core/geometry/rotatenearest.h"
#include "core/geometry/rotateshear.h"
#include "core/imagingproc.h"
#include "platform/numtext.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

namespace sx {

// True for 0, -270 and 450; false for 90.5, infinities and NaN, which the first test stops before
// fmod sees them.
bool IsMultipleOf90(double angle) {
    if (!std::isfinite(angle) || angle != std::trunc(angle)) return false;
    return std::fmod(angle, 90.0) == 0;
}

void TImagingProc::ImageResize(int newWidth, int newHeight, int horzAlign, int vertAlign) {
    if (newWidth <= 0 || newHeight <= 0 || !HasImage()) return;
    RunSized("ImageResize " + std::to_string(newWidth) + "," + std::to_string(newHeight), [&] {
        GetPxBitmap()->ResizeCanvas(newWidth, newHeight, GetBackground(), 255, horzAlign, vertAlign);
    });
    if (IPxView* view = GetAttachedImaging()) view->RemoveAlphaChannel(false);
    NotifyImageChanged();
}

void TImagingProc::Flip(int direction) {
    if (!HasImage()) return;
    TPxBitmap* image = GetPxBitmap();
    // FlipKernel leaves the alpha channel alone, so it is flipped separately in the same direction
    // to stay aligned with the pixels.
    FlipKernel(*image, direction);
    if (image->HasAlphaChannel()) FlipKernel(*image->GetAlphaChannel(), direction);
    NotifyImageChanged();
}

void TImagingProc::CropSel() {
    if (!HasImage()) return;
    TPxSelectionArea area = GetSelectionArea();
    // Without a usable selection the operation still goes through RunSized and notifies, but the
    // image stays unchanged.
    const bool cropped = area.Selected && area.Mask != nullptr && !area.Mask->IsEmpty();
    RunSized("CropSel", [&] {
        if (!cropped) return;
        TPxBitmap* image = GetPxBitmap();
        const TPxMask& mask = *area.Mask;
        TPxBitmap box;
        box.SetMemoryThreshold(image->GetMemoryThreshold());
        // The mask's bounds are inclusive: X1 = 10 and X2 = 19 make a box 10 pixels wide.
        box.Allocate(mask.X2 - mask.X1 + 1, mask.Y2 - mask.Y1 + 1, image->GetPixelFormat());
        // Filled before the masked copy, so whatever that copy does not write keeps the background
        // colour.
        box.Fill(GetBackground());
        if (box.GetPalette() && image->GetPalette())
            std::copy_n(image->GetPalette(), std::min(box.GetPaletteCount(), image->GetPaletteCount()),
                        box.GetPalette());
        mask.CopyPxBitmapMasked(box, *image, true, false);
        // The box's pixels become the image's without a second copy; a
        // platform bitmap is re-formatted in place.
        if (image->GetLocation() == LocationTBitmap) {
            image->Assign(box);
        } else {
            // Set before the contents are handed over, so the box already carries the image's own
            // setting.
            box.FBWConversion = image->FBWConversion;
            box.MoveContentsTo(*image);
        }
    });
    if (cropped)
        if (IPxView* view = GetAttachedImaging()) view->RemoveAlphaChannel(false);
    NotifyImageChanged();
}

void TImagingProc::Rotate(bool antialias, uint8_t antialiasMode, double angle, TColor background) {
    // A zero, infinite or NaN angle returns before RunSized, so no operation is run and no change
    // is announced.
    if (angle == 0 || !std::isfinite(angle) || !HasImage()) return;
    TPxBitmap* image = GetPxBitmap();
    const TPxBitmapPixelFormat format = image->GetPixelFormat();
    if (format != Pixel24RGB && format != Pixel1Bit && format != Pixel8Gray && format != Pixel8Palette) return;
    // A background of -1 stands for the processor's own background colour.
    if (background == -1) background = GetBackground();
    RunSized("Rotate " + FormatGeneral(angle, -5), [&] { RotateImage(antialias, antialiasMode, angle, background); });
    NotifyImageChanged();
}

void TImagingProc::RotateImage(bool antialias, uint8_t antialiasMode, double angle, TColor background) {
    TPxBitmap* image = GetPxBitmap();
    const TPxBitmapPixelFormat format = image->GetPixelFormat();
    // The alpha channel turns beside the image and is put back at the end.
    std::unique_ptr<TPxBitmap> alpha;
    if (image->HasAlphaChannel()) {
        alpha = std::make_unique<TPxBitmap>();
        alpha->Assign(*image->GetAlphaChannel());
    }
    // Another mode takes the shear path, which writes every pixel.
    const bool resampling = antialias && (antialiasMode == 1 || antialiasMode == 2) && !IsMultipleOf90(angle) &&
                            format == Pixel24RGB;
    // A 24-bit image turned by 45 degrees with antialias and mode 1 is resampled. At 90 degrees,
    // with mode 3 or in an 8-bit format it takes the other branch.
    if (resampling) {
        // The alpha copy gets the same mode and angle as the image so that the two match, but its
        // uncovered corners are filled with 0, not with the background colour.
        if (alpha) RotateAntialiasAlpha(*alpha, 0, antialiasMode, angle);
        RotateAntialiasKernel(*image, background, antialiasMode, angle, OnProgress, this);
    } else {
        // The alpha of a 1-bit image is turned by nearest pixel, whatever antialias says.
        if (alpha && format == Pixel1Bit) Rotate8BitNearestKernel(*alpha, 0, angle);
        else if (alpha) Rotate8BitKernel(*alpha, antialias, 0, angle, OnProgress, this);
        RotateKernel(*image, antialias, this, angle, ColorToTriple(background), OnProgress);
    }
    // This counts on the image still having an alpha channel after its rotation; the turned copy
    // replaces that channel's contents.
    if (alpha) image->GetAlphaChannel()->Assign(*alpha);
}

} // namespace sx
