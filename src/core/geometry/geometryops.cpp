// The processor's geometry operations: canvas size, flips, crop, rotation.
#include "core/geometry/flip.h"
#include "core/imagingproc.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace sx {

bool IsMultipleOf90(double angle) {
    if (!std::isfinite(angle) || angle != std::trunc(angle)) return false;
    return std::fmod(angle, 90.0) == 0;
}

void TImagingProc::ImageResize(int newWidth, int newHeight, int horzAlign, int vertAlign) {
    if (newWidth <= 0 || newHeight <= 0 || !HasImage()) return;
    if (FAutoUndo)
        PushUndoCaptioned("ImageResize " + std::to_string(newWidth) + "," + std::to_string(newHeight), UndoBitmap);
    GetPxBitmap()->ResizeCanvas(newWidth, newHeight, GetBackground(), 255, horzAlign, vertAlign);
    if (IPxView* view = GetAttachedImaging()) view->RemoveAlphaChannel(false);
    NotifyImageChanged();
}

void TImagingProc::Flip(int direction) {
    if (!HasImage()) return;
    TPxBitmap* image = GetPxBitmap();
    FlipKernel(*image, direction);
    if (image->HasAlphaChannel()) FlipKernel(*image->GetAlphaChannel(), direction);
    NotifyImageChanged();
}

void TImagingProc::CropSel() {
    if (!HasImage()) return;
    if (FAutoUndo) PushUndoCaptioned("CropSel", UndoBitmap);
    TPxSelectionArea area = GetSelectionArea();
    if (area.Selected && area.Mask != nullptr && !area.Mask->IsEmpty()) {
        TPxBitmap* image = GetPxBitmap();
        const TPxMask& mask = *area.Mask;
        TPxBitmap box;
        box.Allocate(mask.X2 - mask.X1 + 1, mask.Y2 - mask.Y1 + 1, image->GetPixelFormat());
        box.Fill(GetBackground());
        if (box.GetPalette() && image->GetPalette())
            std::copy_n(image->GetPalette(), std::min(box.GetPaletteCount(), image->GetPaletteCount()),
                        box.GetPalette());
        mask.CopyPxBitmapMasked(box, *image, true, false);
        image->Assign(box);
        if (IPxView* view = GetAttachedImaging()) view->RemoveAlphaChannel(false);
    }
    NotifyImageChanged();
}

} // namespace sx
