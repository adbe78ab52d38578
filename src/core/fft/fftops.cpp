// The processor's frequency-domain operations: the image becomes the inverse
// transform or the spectrum display of a TPxFtImage.
#include "core/fft/ftimage.h"
#include "core/imagingproc.h"

namespace sx {

void TImagingProc::FTConvertFrom(TPxFtImage& ftImage) {
    RewrapAttachedBitmap();
    ftImage.GetInverseImage(*GetPxBitmap());
    NotifyImageChanged();
}

void TImagingProc::FTDisplayFrom(TPxFtImage& ftImage) {
    RewrapAttachedBitmap();
    ftImage.GetSpectrumImage(*GetPxBitmap());
    NotifyImageChanged();
}

} // namespace sx
