// The processor's effect operations: edge detection and the entry into the
// adjustment and effects preview dialog.
#include "core/effects/edgedetect.h"
#include "core/imagingproc.h"
#include "core/pxmask.h"

namespace sx {

void TImagingProc::EdgeDetect(int windowSize, int thinFactor, double ratio, double smoothing, bool hysteresis) {
    if (!CanOperate({Pixel24RGB})) return;
    SaveOperationUndo("EdgeDetect");
    TPxProgressRec progress = OperationProgress();
    TPxBitmap& image = *GetPxBitmap();
    EdgeDetectKernel(image, image, windowSize, ratio, smoothing, thinFactor, hysteresis, progress);
    NotifyImageChanged();
}

bool TImagingProc::OpenPreviewsDialog(TPxPreviewsPageSet pages) {
    if (!CanOperate({Pixel24RGB})) return false;
    TPxBitmap& image = *GetPxBitmap();
    if (image.GetWidth() <= 1 && image.GetHeight() <= 1) return false;
    const TPxSelectionArea area = GetSelectionArea();
    std::unique_ptr<IPxPreviewsDialog> dialog = NewPreviewsDialog(*this);
    if (!dialog) return false;
    dialog->SetLockPreview((FPreviewsParams & prppDefaultLockPreview) != 0);
    dialog->SetLanguage(MsgLanguage);
    dialog->SetPreviewFont(FPreviewFont);
    dialog->SetProgress(OnProgress, this);
    dialog->SetBackground(GetBackground());
    dialog->SetFilterDirectory(FFilterDirectory);
    TPxBitmap box;
    CopyImageArea(image, area.X1, area.Y1, area.Width(), area.Height(), box);
    dialog->SetSourcePicture(box);
    dialog->SetPageSet(pages);
    if (OnPreview) OnPreview(this, *dialog);
    if (!dialog->RunModal()) return false;

    SaveOperationUndo("Previews");
    TPxBitmap& result = dialog->ResultPicture();
    result.SetPixelFormat(Pixel24RGB);
    // A mask counts only with a selection, as in every operation.
    TPxMask* mask = area.Selected ? area.Mask : nullptr;
    if (mask == nullptr || mask->IsEmpty()) {
        if (result.GetWidth() != image.GetWidth()) image.SetWidth(result.GetWidth());
        if (result.GetHeight() != image.GetHeight()) image.SetHeight(result.GetHeight());
        result.CopyRectTo(image, 0, 0, area.X1, area.Y1, result.GetWidth(), result.GetHeight());
    } else {
        // The result is read from the box's origin and only where it reaches
        // (a rotated result may be smaller or larger than the box).
        mask->CopyPxBitmapMasked(image, result, false, true);
    }
    NotifyImageChanged();
    return true;
}

} // namespace sx
