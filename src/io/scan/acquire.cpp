// The I/O component's scanner entries over the SANE layer.
#include "core/pxbitmap.h"
#include "io/imagingio.h"
#include "io/scan/sane.h"

namespace sx {

// False, with the selection untouched, when there are no scanners, no chooser is installed or the
// choice is out of range.
bool TImagingIO::SelectAcquireSource() {
    std::string name;
    if (!TWainSelectSource(name, FTWainParams)) return false;
    return FTWainParams.SelectSourceByName(name);
}

bool TImagingIO::Acquire() {
    // Here true says only that the work went to a thread, not that a page was scanned.
    if (HandsOff()) {
        TPxIOThread::CreateAcquire(*this, &TImagingIO::Acquire);
        return true;
    }
    TPxBitmap* target = BeginOperation(false);
    if (!target) {
        DoFinishWork();
        return false;
    }
    TPxProgressRec progress;
    InitProgress(progress, true);
    const bool ok = TWainAcquire(*target, false, FTWainParams, progress, Params, nullptr);
    // Copied after a success too: a scan that ends short of its announced lines still returns true
    // and leaves its message here.
    FLastError = FTWainParams.FLastMessage;
    if (ok) {
        AutoAdjustAfterLoad(*target);
        if (FTarget.View()) FTarget.View()->SetDPI(Params.FDpiX, Params.FDpiY);
    }
    UpdateAttachedView();
    DoFinishWork();
    return ok;
}

void TImagingIO::AcquireBitmapArrived(TPxBitmap& bitmap, TIOParamsVals*& params) {
    FTarget.Rewrap();
    bool handled = false;
    DoAcquireBitmap(bitmap, handled);
    if (handled) return;
    // TWainAcquire writes a page's fields to the record params points at afterwards; a handled
    // page leaves it alone and its fields are dropped.
    params = &Params;
    if (TPxBitmap* target = FTarget.Bitmap()) {
        target->Assign(&bitmap);
        AutoAdjustAfterLoad(*target);
    }
    UpdateAttachedView();
}

void TImagingIO::DoAcquireBitmap(TPxBitmap& bitmap, bool& handled) {
    if (OnAcquireBitmap) OnAcquireBitmap(this, bitmap, handled);
}

} // namespace sx
