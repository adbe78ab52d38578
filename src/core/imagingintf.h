#pragma once
// What the processing components need of their neighbours, as small abstract
// interfaces: the view they are attached to (implemented by the views in
// src/view), a platform image control, and the image file component
// (implemented in src/io). Core stays free of the widget toolkit; the real
// classes derive from these.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/pxprogress.h"
#include "core/pxtypes.h"
#include "core/util/dialogwords.h"

namespace sx {

class TBitmap;
class TPxBitmap;
class TPxMask;
class TStream;
struct TPxPoint;
class IPxImagingView;
class IPxMView;
class TImagingProc;

// Called with destroying = false whenever the bitmaps behind GetPxBitmap /
// GetTBitmap may have been replaced, and once with true before the view goes.
using TPxChangeListenerProc = std::function<void(void* sender, bool destroying)>;
// The registration of one listener; negative: none.
using TPxChangeListenerHandle = intptr_t;

// A view that processors and the file component attach to.
class IPxView {
public:
    virtual ~IPxView() = default;

    // The view's platform bitmap, or nullptr.
    virtual TBitmap* GetTBitmap() = 0;
    // The view's TPxBitmap, or nullptr (then the platform bitmap is wrapped).
    virtual TPxBitmap* GetPxBitmap() = 0;
    // The colour around the image.
    virtual TColor GetBackground() const = 0;
    virtual void SetBackground(TColor colour) = 0;
    // Merge: blend over the background first (24-bit only); then drop the alpha channel.
    virtual void RemoveAlphaChannel(bool merge) = 0;
    virtual TPxChangeListenerHandle AddChangeListener(TPxChangeListenerProc handler) = 0;
    // Negative or unknown handles are ignored.
    virtual void RemoveChangeListener(TPxChangeListenerHandle handle) = 0;
    // Refresh after the pixels changed (zoom fit, selection, scroll bars, repaint).
    virtual void Update() = 0;
    // The image-changed notice, after Update.
    virtual void ImageChange() = 0;
    // For the file component: the loaded image's resolution (0 keeps a value).
    virtual void SetDPI(int /*dpiX*/, int /*dpiY*/) {}
    // The image's resolution as the view keeps it (0: not known).
    virtual int GetDpiX() const { return 0; }
    virtual int GetDpiY() const { return 0; }
    // The one call another thread may make: `call` runs later on the view's
    // own thread, and not at all when the view goes first. A view without a
    // thread of its own runs it at once.
    virtual void Post(std::function<void()> call) { call(); }
    // Update, requested from a worker thread.
    void PostUpdate() {
        Post([this] { Update(); });
    }
    // The single-image view's selection side; nullptr for other views.
    virtual IPxImagingView* GetImagingView() { return nullptr; }
    // The thumbnail view's image list; nullptr for other views.
    virtual IPxMView* GetMView() { return nullptr; }
};

// The image list of the thumbnail view, as the multi-image file component
// keeps its parameter records in step with it and fills it. Every
// structural change notifies the view's change listeners.
class IPxMView {
public:
    virtual ~IPxMView() = default;
    virtual int GetImageCount() const = 0;
    // The current image, -1 for none.
    virtual int GetSelectedImage() const = 0;
    // Makes index the current image (its picture is then lent out).
    virtual void SetSelectedImage(int index) = 0;
    // The last structural change (0 none, 1 inserted, 2 deleted), reset to 0
    // by the call; the index it happened at.
    virtual int TakeLastChange() = 0;
    virtual int GetLastChangeIndex() const = 0;
    // An empty image at index (appended at or beyond the count).
    virtual void InsertImage(int index) = 0;
    virtual void DeleteImage(int index) = 0;
    // Stores a copy of the picture.
    virtual void SetImage(int index, TPxBitmap& bitmap) = 0;
    virtual void SetImageBackground(int index, TColor colour) = 0;
    // Milliseconds the image stays during playback.
    virtual void SetImageDelay(int index, int ms) = 0;
    // Room for count more pictures of this size and depth, made at once.
    virtual void ReserveImageSpace(int width, int height, int bitCount, int count) = 0;
};

// The selection of the single-image view.
class IPxImagingView {
public:
    virtual ~IPxImagingView() = default;
    // A selection exists.
    virtual bool GetSelected() = 0;
    // The selection mask (1 bit, the image's size), owned by the view; never nullptr.
    virtual TPxMask* GetSelectionMask() = 0;
    // The polygon points (separators included) and their count.
    virtual const TPxPoint* GetSelectionPolygon() = 0;
    virtual int GetSelectionPolygonCount() = 0;
    // Mask size, polygon, boxes, flags; loading answers false, changing
    // nothing, when the stored mask size differs from the image's.
    virtual void SaveSelectionToStream(TStream& stream) = 0;
    virtual bool LoadSelectionFromStream(TStream& stream) = 0;
};

// A platform image control whose picture is a bitmap.
class IPxImageControl {
public:
    virtual ~IPxImageControl() = default;
    virtual TBitmap* GetPictureBitmap() = 0;
    // The picture's pixels were changed behind the control's back: repaint.
    virtual void PictureChanged() {}
};

// The image file component as the processors use it: a target (a view's
// image or a bare bitmap), loads and saves chosen by the file name.
class IPxImageIO {
public:
    virtual ~IPxImageIO() = default;
    // The view's image becomes the target; nullptr detaches.
    virtual void SetAttachedImaging(IPxView* view) = 0;
    // The bitmap becomes the target and any view is forgotten; nullptr drops
    // the target, but only while no view is attached.
    virtual void AttachPxBitmap(TPxBitmap* bitmap) = 0;
    // An error that these raise ends the caller's run.
    virtual void LoadFromFile(const std::string& fileName) = 0;
    virtual void SaveToFile(const std::string& fileName) = 0;
};

// The file component is installed at start-up by the application (src/io
// provides it). Without one, NewImageIO returns a component whose loads and
// saves raise EInOutError.
using TPxImageIOFactory = std::function<std::unique_ptr<IPxImageIO>()>;
void SetImageIOFactory(TPxImageIOFactory factory);
std::unique_ptr<IPxImageIO> NewImageIO();


// A dialog font as the processor keeps it; the widget side makes its own of it.
struct TPxFont {
    std::string Name;  // empty: the toolkit's default family
    int Size = 0;      // points; 0: the toolkit's default size
    bool Bold = false;
    bool Italic = false;
    bool operator==(const TPxFont&) const = default;
};

// The pages of the adjustment and effects preview dialog, one bit each
// (the workbench passes 4190 and 4000).
using TPxPreviewsPageSet = uint16_t;
enum TPxPreviewsPage : int {
    ppgAll = 0,
    ppgContrast = 1,
    ppgHSV = 2,
    ppgHSL = 3,
    ppgRGB = 4,
    ppgUserFilter = 5,
    ppgEqualization = 6,
    ppgBumpMap = 7,
    ppgLens = 8,
    ppgWave = 9,
    ppgMorphFilters = 10,
    ppgRotate = 11,
    ppgFFT = 12,
};
constexpr TPxPreviewsPageSet PreviewsPage(TPxPreviewsPage page) { return TPxPreviewsPageSet(1u << page); }

// The processor's previews settings (one byte): bit 0 opens the dialog with
// its preview locked.
using TPRPreviewsParams = uint8_t;
constexpr TPRPreviewsParams prppDefaultLockPreview = 1;

// The adjustment and effects preview dialog as the processor drives it
// (OpenPreviewsDialog): it is prepared, run modally, and on OK its result
// picture goes back into the image.
class IPxPreviewsDialog {
public:
    virtual ~IPxPreviewsDialog() = default;
    virtual void SetLockPreview(bool locked) = 0;
    virtual void SetLanguage(TMsgLanguage language) = 0;
    virtual void SetPreviewFont(const TPxFont& font) = 0;
    // The dialog's kernels report through onProgress with sender.
    virtual void SetProgress(TPxProgressEvent onProgress, void* sender) = 0;
    // The colour around the pictures of both image views.
    virtual void SetBackground(TColor colour) = 0;
    // Where the "Load filter" and "Save filter" boxes start.
    virtual void SetFilterDirectory(const std::string& directory) = 0;
    // The picture to work on (a copy of the selection box); the first image
    // view takes it and is updated.
    virtual void SetSourcePicture(TPxBitmap& picture) = 0;
    // The pages to show; no page is current yet.
    virtual void SetPageSet(TPxPreviewsPageSet pages) = 0;
    // True when the user accepted.
    virtual bool RunModal() = 0;
    // The picture the pages made (24-bit; its size may differ from the source's).
    virtual TPxBitmap& ResultPicture() = 0;
};

// Called with the processor as sender before the dialog is shown.
using TPxPreviewEvent = std::function<void(void* sender, IPxPreviewsDialog& dialog)>;

// The dialog is installed by the view library, owned by processor; without
// one, NewPreviewsDialog returns nullptr and no dialog is shown.
using TPxPreviewsDialogFactory = std::function<std::unique_ptr<IPxPreviewsDialog>(TImagingProc& owner)>;
void SetPreviewsDialogFactory(TPxPreviewsDialogFactory factory);
std::unique_ptr<IPxPreviewsDialog> NewPreviewsDialog(TImagingProc& owner);

} // namespace sx
