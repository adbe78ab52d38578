#pragma once
// TImagingProc: the component through which every image operation runs. It is
// bound to one image (an attached view's, a platform bitmap's, or its own),
// keeps captioned undo and redo snapshots, finds the area an operation works
// on (the view's selection when there is one) and reports progress.
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/bitmaptarget.h"
#include "core/colour/histogram.h"
#include "core/imagingintf.h"
#include "core/pxbitmap.h"
#include "core/pxmask.h"
#include "core/pxprogress.h"
#include "core/resample/filters.h"
#include "platform/streams.h"

namespace sx {

class TPxFtImage;

// What an undo or redo step saves.
enum TPxUndoKind : int {
    UndoBitmap = 1,    // a copy of the whole image
    UndoSelection = 2, // the attached view's selection
};

// The area an operation works on. The box is EXCLUSIVE at X2Exclusive and
// Y2Exclusive (one past the last column and row); the filters' rectangle
// members take an inclusive box: pass X2Inclusive() / Y2Inclusive() there.
struct TPxSelectionArea {
    int X1 = 0;
    int Y1 = 0;
    int X2Exclusive = 0;
    int Y2Exclusive = 0;
    const TPxPoint* Polygon = nullptr;
    int PolygonCount = 0;
    TPxMask* Mask = nullptr; // the view's mask, also when Selected is false
    bool Selected = false;   // a selection of a single-image view
    int X2Inclusive() const { return X2Exclusive - 1; }
    int Y2Inclusive() const { return Y2Exclusive - 1; }
    int Width() const { return X2Exclusive - X1; }
    int Height() const { return Y2Exclusive - Y1; }
};

// A kernel: processes rows y1..y2 - 1 and columns x1..x2 - 1 of the bitmap
// (x2, y2 exclusive, clipped by the kernel) and reports through onProgress.
using TPxKernel = std::function<void(TPxBitmap& bitmap, int x1, int y1, int x2, int y2,
                                     const TPxProgressEvent& onProgress, void* sender)>;

// True when the angle is a whole number divisible by 90 (-90, 0, 270, 360).
bool IsMultipleOf90(double angle);

class TImagingProc {
public:
    TImagingProc();
    virtual ~TImagingProc();
    TImagingProc(const TImagingProc&) = delete;
    TImagingProc& operator=(const TImagingProc&) = delete;

    // ---- Attachment (the three ways are exclusive).
    IPxView* GetAttachedImaging() const { return FTarget.View(); }
    // The view's TPxBitmap (or a wrap of its platform bitmap) becomes the
    // image; nullptr detaches and leaves the component an empty image of its own.
    void SetAttachedImaging(IPxView* view);
    IPxImageControl* GetAttachedTImage() const { return FTarget.ImageControl(); }
    void SetAttachedTImage(IPxImageControl* image);
    // Works on the caller's platform bitmap, wrapped before every operation.
    void AttachTBitmap(TBitmap* bitmap);
    // A component that the processor refers to is going away (the attached image control).
    void Notification(const void* component);

    // The bitmap every operation works on (never nullptr).
    TPxBitmap* GetPxBitmap() const { return FTarget.Bitmap(); }
    bool OwnsBitmap() const { return FTarget.OwnsBitmap(); }

    TColor GetBackground() const;
    void SetBackground(TColor colour);

    // ---- Undo and redo. Index 0 is the newest entry at every interface.
    virtual void PushUndo(TPxUndoKind kind);
    void PushUndoCaptioned(const std::string& caption, TPxUndoKind kind);
    void Undo() { UndoAt(0); }
    // Restores entry index without removing it; index >= count does nothing.
    virtual void UndoAt(int index);
    virtual void PushRedo(TPxUndoKind kind);
    void PushRedoCaptioned(const std::string& caption, TPxUndoKind kind);
    void Redo() { RedoAt(0); }
    virtual void RedoAt(int index);
    // Frees the newest entry.
    void ClearUndo();
    virtual void ClearRedo();
    void ClearAllUndo();
    void ClearAllRedo();
    bool CanUndo() const { return !FUndoList.empty(); }
    int UndoCount() const { return static_cast<int>(FUndoList.size()); }
    int RedoCount() const { return static_cast<int>(FRedoList.size()); }
    // Out of range: ignored.
    void SetUndoCaption(int index, const std::string& text);
    // Out of range: text untouched.
    void GetUndoCaption(int index, std::string& text) const;
    void GetRedoCaption(int index, std::string& text) const;

    int GetUndoLimit() const { return FUndoLimit; }
    // Below 1 counts as 1.
    void SetUndoLimit(int limit) { FUndoLimit = limit < 1 ? 1 : limit; }
    TPxBitmapLocation GetUndoLocation() const { return FUndoLocation; }
    void SetUndoLocation(TPxBitmapLocation location) { FUndoLocation = location; }
    bool GetAutoUndo() const { return FAutoUndo; }
    void SetAutoUndo(bool value) { FAutoUndo = value; }

    // ---- The area operations work on: the whole image, or the selection
    // box of an attached single-image view (exclusive at x2, y2). True only
    // for a view selection.
    virtual bool GetSelection(int& x1, int& y1, int& x2Exclusive, int& y2Exclusive, const TPxPoint*& polygon,
                              int& polygonCount, TPxMask*& mask);
    TPxSelectionArea GetSelectionArea();

    // After every operation: the view refreshes and tells its listeners.
    void NotifyImageChanged();

    // Progress of the operations: OnProgress(sender, percent).
    TPxProgressEvent OnProgress;

    // The operation frame: wraps an attached platform bitmap, checks the
    // format (empty list: any), saves an undo step when AutoUndo is set, and
    // runs the kernel over the selection box, through a copy of the box
    // that is written back under the mask when the selection has a mask.
    // False (nothing done) for an empty image or another format.
    bool RunOperation(const std::string& caption, std::initializer_list<TPxBitmapPixelFormat> formats,
                      const TPxKernel& kernel);
    // Scales the whole image and its alpha channel (core/resample/resampleops.cpp):
    // -1 keeps the aspect ratio against the other side, 0 keeps the side.
    void Resample(int newWidth, int newHeight, TResampleFilter filter);

    // The frame's first steps: wraps an attached platform bitmap; true for a
    // non-empty image of one of the formats (empty list: any).
    bool CanOperate(std::initializer_list<TPxBitmapPixelFormat> formats);
    // The frame's undo step, when AutoUndo is set.
    void SaveOperationUndo(const std::string& caption) {
        if (FAutoUndo) PushUndoCaptioned(caption, UndoBitmap);
    }
    // The kernels' progress record: OnProgress with this component as sender.
    TPxProgressRec OperationProgress() { return TPxProgressRec{OnProgress, this}; }

    // ---- Colour operations (core/colour/colourops.cpp). Those that change
    // the image push their undo step with the caption given.
    void ConvertToGray();                  // "ConvertToGray"; the selection, 24-bit
    void Merge(TPxBitmap& other, int percent); // "Merge <percent>"; other stretched to the selection box
    void Negative();                       // "Negative"; any format (24-bit and 1-bit change)
    // The histogram of the selection box (the whole image without one); the
    // table is zeroed first; images of other formats count as their 24-bit copy.
    void GetHistogram(TPxHistogram& histogram);
    // Distinct colours of the selection box: 2 for any 1-bit image, 0 for
    // formats other than 24-bit and for no image.
    int CountColors();
    // The whole 24-bit image split into three gray images.
    void GetHSVChannels(TPxBitmap& hueBitmap, TPxBitmap& saturationBitmap, TPxBitmap& valueBitmap);
    void GetRGBChannels(TPxBitmap& redBitmap, TPxBitmap& greenBitmap, TPxBitmap& blueBitmap);
    // "ConvertTo <colours>": the whole 24-bit image to black and white below 3
    // colours (threshold at the mean gray or ordered dither), to at most
    // colours colours through the quantizer up to 1024, unchanged above.
    // Raises, before the undo step, when the quantizer is needed and missing.
    void ConvertTo(int colours, bool useThreshold);
    // "ConvertToPalette": ConvertTo that also returns the palette (black and
    // white for 1 and 2 colours), at most palette.size() entries of it.
    // Nothing at all for 0 colours.
    void ConvertToPalette(int colours, std::span<TRGBTriple> palette, bool useThreshold);
    void ConvertToBWOrdered();             // "ConvertToBWOrdered"
    // "ConvertToBWThreshold <threshold>": -1 the mean gray, -2 the maximum-entropy level.
    void ConvertToBWThreshold(int threshold);
    void ConvertTo24Bit();                 // "ConvertTo24Bit"; 1-bit images only
    // Re-wraps the attached platform bitmap so that its current size is seen.
    void RewrapAttachedBitmap();

    // ---- Geometry (core/geometry/geometryops.cpp).
    // A new canvas size keeping the pixels (alignments 0 left/top, 1 centre,
    // 2 right/bottom), new area in Background; nothing for a side below 1.
    void ImageResize(int newWidth, int newHeight, int horzAlign, int vertAlign);
    // Mirrors image and alpha channel (0 left-right, 1 top-bottom); no undo step.
    void Flip(int direction);
    // Crops to the selection's box; the box outside the mask takes Background.
    void CropSel();
    // Turns image and alpha channel counter-clockwise by angle degrees (new
    // area in background, -1 for Background; alpha 0 there). antialias with
    // mode 1 or 2 resamples a 24-bit image (bilinear, bicubic) unless the
    // angle is a multiple of 90; otherwise quarter turns and shears. 16-bit
    // images, 0 and NaN or infinite angles are left alone, without undo step.
    void Rotate(bool antialias, uint8_t antialiasMode, double angle, TColor background);

    // ---- Clipboard (core/dib/clipboardops.cpp): packed DIBs through the
    // clipboard hook (platform/clipboard.h); nothing when it cannot be opened
    // or holds no picture. A packed DIB the reader refuses throws EDibError
    // before the image or the undo list changes. Each returns true when it
    // did its work (put a picture on the clipboard, changed the image).
    bool CopyToClipboard();         // the whole image
    bool PasteFromClipboard();      // "PastFromClipboard": the clipboard's picture replaces the image
    // "SelPasteFromClipStretch": the picture stretched over the whole
    // selection box, mask or not; without a selection PasteFromClipboard.
    bool SelPasteFromClipStretch();
    // The selection box (through its mask, Background outside it); without a
    // selection CopyToClipboard.
    bool SelCopyToClip();
    // "SelCutToClip": SelCopyToClip, then the selection filled with
    // Background; nothing without a selection or when the copy failed.
    bool SelCutToClip();
    bool Clear();                   // "Clear": the whole image in Background

    // ---- Effects (core/effects/effectsops.cpp).
    // "EdgeDetect": the whole 24-bit image becomes its Shen-Castan edge
    // drawing (Pixel1Bit, edges black on white); the selection is ignored.
    // The workbench's Edges command passes 7, 0, 0.99, 0.9, true.
    void EdgeDetect(int windowSize, int thinFactor, double ratio, double smoothing, bool hysteresis);

    // "Previews": the adjustment and effects preview dialog on a copy of the
    // selection box (24-bit images larger than 1 x 1); on OK the result goes
    // back (through the selection's mask when there is one, clipped to the
    // result) and true is returned. Cancel, no image or no dialog: false,
    // nothing pushed.
    bool OpenPreviewsDialog(TPxPreviewsPageSet pages);
    TMsgLanguage MsgLanguage = msSystem;
    TPxPreviewEvent OnPreview;
    const TPxFont& GetPreviewFont() const { return FPreviewFont; }
    void SetPreviewFont(const TPxFont& font) { FPreviewFont = font; }
    TPRPreviewsParams GetPreviewsParams() const { return FPreviewsParams; }
    void SetPreviewsParams(TPRPreviewsParams params) { FPreviewsParams = params; }
    const std::string& GetFilterDirectory() const { return FFilterDirectory; }
    void SetFilterDirectory(const std::string& directory) { FFilterDirectory = directory; }

    // ---- Frequency domain (core/fft/fftops.cpp): the image becomes the
    // inverse transform or the spectrum display of ftImage. No undo step and
    // no format check: the caller pushes undo when it wants one.
    void FTConvertFrom(TPxFtImage& ftImage);
    void FTDisplayFrom(TPxFtImage& ftImage);

private:
    struct Entry {
        std::unique_ptr<TPxBitmap> Bitmap;       // UndoBitmap
        std::unique_ptr<TMemoryStream> Selection; // UndoSelection
        std::string Caption;
    };
    using EntryList = std::vector<Entry>; // oldest first

    bool HasImage();
    bool MakeEntry(TPxUndoKind kind, Entry& entry);
    // Runs an operation that gives the image a new size. Its undo step (with
    // AutoUndo) is copied first but enters the list only when the operation
    // succeeded: a size that cannot be allocated leaves the image and the
    // undo list as they were, and the error reaches the caller.
    void RunSized(const std::string& caption, const std::function<void()>& op);
    // Resample's result of tw x th replacing the image and its alpha channel.
    void ResampleInto(TPxBitmap& image, int tw, int th, TResampleFilter filter);
    // Rotate's kernels on the image and its alpha channel.
    void RotateImage(bool antialias, uint8_t antialiasMode, double angle, TColor background);
    void AddEntry(EntryList& list, Entry entry);
    void PushCaptioned(EntryList& list, const std::string& caption, TPxUndoKind kind);
    void RestoreAt(EntryList& list, int index);

    bool FAutoUndo = true;
    TBitmapTarget FTarget;
    TColor FBackground = 0;
    EntryList FUndoList;
    TPxBitmapLocation FUndoLocation = LocationMappedFile;
    int FUndoLimit = 1;
    EntryList FRedoList;
    unsigned FPushCount = 0; // entries added so far, to caption only a real push
    TPRPreviewsParams FPreviewsParams = 0;
    TPxFont FPreviewFont;
    std::string FFilterDirectory;
};

// A copy of the image's area (its format and palette) in box, allocated here.
void CopyImageArea(TPxBitmap& image, int x1, int y1, int width, int height, TPxBitmap& box);

} // namespace sx
