// The processor's effect operations: edge detection.
#include "core/effects/edgedetect.h"
#include "core/imagingproc.h"

namespace sx {

void TImagingProc::EdgeDetect(int windowSize, int thinFactor, double ratio, double smoothing, bool hysteresis) {
    if (!CanOperate({Pixel24RGB})) return;
    SaveOperationUndo("EdgeDetect");
    TPxProgressRec progress = OperationProgress();
    TPxBitmap& image = *GetPxBitmap();
    EdgeDetectKernel(image, image, windowSize, ratio, smoothing, thinFactor, hysteresis, progress);
    NotifyImageChanged();
}

} // namespace sx
