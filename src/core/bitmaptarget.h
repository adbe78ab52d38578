#pragma once
// TBitmapTarget: the image a component works on, and how it got there. The
// processor and the file component each hold one; printing, scanning and
// thumbnails take the same.
//
// What a holder may rely on:
// - Bitmap() is the target: an attached view's TPxBitmap used in place, a
//   caller's TPxBitmap used in place, or a TPxBitmap of its own (at
//   construction, after detaching, and wrapping a platform bitmap). It is
//   nullptr only after AttachPxBitmap(nullptr) with nothing attached.
// - Only an own bitmap is ever wrapped or emptied: a view's or a caller's
//   bitmap is never freed, re-wrapped or kept past its owner's notice.
// - A platform bitmap (a view's, an image control's or one handed over) is
//   wrapped at once and again by Rewrap(), so a change of its size behind the
//   holder's back is seen before each operation.
// - The view is followed through its change listener: a new image behind the
//   view is taken up, the view's going away leaves an empty own bitmap.
#include "core/imagingintf.h"

#include <memory>

namespace sx {

class TBitmap;
class TPxBitmap;

class TBitmapTarget {
public:
    TBitmapTarget();
    ~TBitmapTarget();
    TBitmapTarget(const TBitmapTarget&) = delete;
    TBitmapTarget& operator=(const TBitmapTarget&) = delete;

    TPxBitmap* Bitmap() const { return FPxBitmap; }
    // The platform bitmap the target wraps, or nullptr.
    TBitmap* PlatformBitmap() const { return FBitmap; }
    bool OwnsBitmap() const { return FOwnsBitmap; }
    IPxView* View() const { return FView; }
    IPxImageControl* ImageControl() const { return FImageControl; }

    // The view's TPxBitmap, or its platform bitmap wrapped; nullptr detaches
    // and leaves an empty own bitmap.
    void AttachView(IPxView* view);
    // The control's picture bitmap, wrapped; nullptr detaches.
    void AttachImageControl(IPxImageControl* control);
    // A platform bitmap, wrapped. nullptr while a view or control is attached
    // is ignored; otherwise it detaches.
    void AttachTBitmap(TBitmap* bitmap);
    // A caller's bitmap, used in place. nullptr while a view or control is
    // attached is ignored; otherwise it leaves no target at all.
    void AttachPxBitmap(TPxBitmap* bitmap);
    // The view or image control is going away (no change listener is removed).
    void Forget(const void* component);
    // Re-wraps the platform bitmap so that its current size and rows are seen.
    void Rewrap();

private:
    void LeaveView();
    void UseOwnBitmap();
    // No platform bitmap any more: an own bitmap is emptied, any other dropped.
    void EmptyOwnBitmap();
    void TakeViewBitmaps();
    void ViewChanged(bool destroying);

    TPxBitmap* FPxBitmap = nullptr;
    std::unique_ptr<TPxBitmap> FOwnBitmap; // FPxBitmap when FOwnsBitmap
    bool FOwnsBitmap = true;
    TBitmap* FBitmap = nullptr;
    IPxView* FView = nullptr;
    TPxChangeListenerHandle FChangeListener = -1;
    IPxImageControl* FImageControl = nullptr;
};

} // namespace sx
