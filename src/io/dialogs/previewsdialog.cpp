/*
 * Runs the save-parameters dialog for an image through an installed factory, so that this code
 * needs no display library. DoPreviews lets an event handler take over first, then builds the
 * dialog, hands it its settings and the picture, and runs it if SetPages finds a page.
 */
#include "io/dialogs/previewsdialog.h"

#include "core/pxbitmap.h"
#include "io/imagingio.h"

namespace sx {

namespace {

TIOPreviewsDialogFactory& Factory() {
    static TIOPreviewsDialogFactory factory;
    return factory;
}

} // namespace

void SetIOPreviewsDialogFactory(TIOPreviewsDialogFactory factory) { Factory() = std::move(factory); }

std::unique_ptr<IIOPreviewsDialog> NewIOPreviewsDialog(void* owner) {
    // An empty factory tests false; DoPreviews then returns false.
    return Factory() ? Factory()(owner) : nullptr;
}

bool TImagingIO::DoPreviews(TIOPreviewsPageSet pages) {
    bool handled = false;
    if (OnDoPreviews) OnDoPreviews(this, handled);
    if (handled) return true;
    FTarget.Rewrap();
    TPxBitmap* target = FTarget.Bitmap();
    if (!target) return false;
    std::unique_ptr<IIOPreviewsDialog> dialog = NewIOPreviewsDialog(this);
    if (!dialog) return false;
    // The writers see 24-bit or 1-bit pictures only; the image keeps the conversion.
    if (target->GetPixelFormat() != Pixel24RGB && target->GetPixelFormat() != Pixel1Bit &&
        target->GetPixelFormat() != PixelNone)
        target->SetPixelFormat(Pixel24RGB);
    dialog->SetLockPreview((PreviewsParams & ioppDefaultLockPreview) != 0);
    dialog->SetApplyVisible((PreviewsParams & ioppApplyButton) != 0);
    dialog->SetParams(Params);
    dialog->SetSimplified(SimplifiedParamsDialogs);
    dialog->SetBWConversion(FBWConversion);
    dialog->SetLanguage(MsgLanguage);
    dialog->SetPreviewFont(PreviewFont);
    dialog->SetSourcePicture(*target);
    bool result = false;
    if (dialog->SetPages(pages)) {
        if (OnIOPreview) OnIOPreview(this, *dialog);
        result = dialog->RunModal();
    }
    // The dialog goes before the view is refreshed; the refresh also follows a cancel, since the
    // conversion to 24 bits may already have changed the image.
    dialog.reset();
    UpdateAttachedView();
    return result;
}

} // namespace sx
