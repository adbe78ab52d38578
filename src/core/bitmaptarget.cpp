/*
 * Switches one target pointer between a bitmap of its own and one lent by a view or caller. Each
 * attach first leaves the old view, then picks the bitmap; platform bitmaps are always wrapped in
 * the own one. A view and an image control are never attached together. While a view is attached,
 * its listener repeats the choice at every change.
 */
#include "core/bitmaptarget.h"

#include "core/pxbitmap.h"

namespace sx {

TBitmapTarget::TBitmapTarget() : FOwnBitmap(std::make_unique<TPxBitmap>()) { FPxBitmap = FOwnBitmap.get(); }

TBitmapTarget::~TBitmapTarget() { LeaveView(); }

// Leaves the bitmap pointers as they were, so each caller must set the next target itself. A
// handle of -1 means no listener is registered.
void TBitmapTarget::LeaveView() {
    if (FView != nullptr && FChangeListener >= 0) FView->RemoveChangeListener(FChangeListener);
    FChangeListener = -1;
    FView = nullptr;
}

// Keeps an own bitmap with its content; a new one is made only when a lent one was in use.
void TBitmapTarget::UseOwnBitmap() {
    if (FOwnsBitmap) return;
    FOwnBitmap = std::make_unique<TPxBitmap>();
    FPxBitmap = FOwnBitmap.get();
    FOwnsBitmap = true;
}

void TBitmapTarget::EmptyOwnBitmap() {
    // Cleared first, so that a later Rewrap() has nothing to wrap.
    FBitmap = nullptr;
    if (FOwnsBitmap) FPxBitmap->FreeImage();
    else UseOwnBitmap();
}

void TBitmapTarget::TakeViewBitmaps() {
    FBitmap = FView->GetTBitmap();
    if (TPxBitmap* px = FView->GetPxBitmap()) {
        FOwnBitmap.reset();
        FOwnsBitmap = false;
        FPxBitmap = px;
        // Nulled even if the view also has a platform bitmap; otherwise Rewrap() would wrap over
        // the view's own TPxBitmap.
        FBitmap = nullptr;
    } else {
        UseOwnBitmap();
        FPxBitmap->WrapTBitmap(FBitmap, true); // nullptr: just empties
    }
}

void TBitmapTarget::ViewChanged(bool destroying) {
    if (FView == nullptr) return;
    if (!destroying) {
        TakeViewBitmaps();
        return;
    }
    // The view drops its listener records itself; its bitmaps go with it.
    FChangeListener = -1;
    FView = nullptr;
    EmptyOwnBitmap();
}

void TBitmapTarget::AttachView(IPxView* view) {
    LeaveView();
    FImageControl = nullptr;
    if (view == nullptr) {
        EmptyOwnBitmap();
        return;
    }
    FView = view;
    TakeViewBitmaps();
    // The callback captures this, so the destructor must remove it through LeaveView.
    FChangeListener = view->AddChangeListener([this](void*, bool destroying) { ViewChanged(destroying); });
}

void TBitmapTarget::AttachImageControl(IPxImageControl* control) {
    LeaveView();
    FImageControl = control;
    if (control == nullptr) {
        EmptyOwnBitmap();
        return;
    }
    UseOwnBitmap(); // wrapping frees the target first: never a view's or a caller's bitmap
    FBitmap = control->GetPictureBitmap();
    FPxBitmap->WrapTBitmap(FBitmap, true);
}

void TBitmapTarget::AttachTBitmap(TBitmap* bitmap) {
    if (bitmap == nullptr && (FView != nullptr || FImageControl != nullptr)) return;
    LeaveView();
    FImageControl = nullptr;
    if (bitmap == nullptr) {
        EmptyOwnBitmap();
        return;
    }
    UseOwnBitmap(); // wrapping frees the target first
    FBitmap = bitmap;
    FPxBitmap->WrapTBitmap(bitmap, true);
}

void TBitmapTarget::AttachPxBitmap(TPxBitmap* bitmap) {
    if (bitmap == nullptr && (FView != nullptr || FImageControl != nullptr)) return;
    LeaveView();
    FImageControl = nullptr;
    FBitmap = nullptr;
    FOwnBitmap.reset();
    FOwnsBitmap = false;
    FPxBitmap = bitmap;
}

// Compares addresses only; a component that is not attached changes nothing.
void TBitmapTarget::Forget(const void* component) {
    if (component == nullptr) return;
    if (component == FImageControl) {
        FImageControl = nullptr;
        EmptyOwnBitmap();
    }
    if (component == FView) ViewChanged(true);
}

// Does nothing for bitmaps used in place, because FBitmap is null for them.
void TBitmapTarget::Rewrap() {
    if (FBitmap != nullptr && FPxBitmap != nullptr) FPxBitmap->WrapTBitmap(FBitmap, false);
}

} // namespace sx
