#pragma once
// TImagingMView: a list of images shown as a grid of equal cells or one at a
// time, with scrolling, single and multiple selection, key navigation and
// timed playback. Pictures live in a memory-mapped store (full copies or
// thumbnails); the scaled thumbnails last drawn are kept in a second store
// so that scrolling draws them 1:1.
//
// The selected image's picture is lent out as a platform bitmap (GetTBitmap)
// and written back when the selection moves, the image goes or the view is
// cleared. Painting and synchronous loads hold LibraryLock, which the
// deferred loads (view/thumbnails/mviewloader.h) take as well.
#include "core/cache/virtualdiblist.h"
#include "core/pxlists.h"
#include "core/pxprogress.h"
#include "core/resample/filters.h"
#include "view/imagingview.h"
#include "view/pxview.h"
#include "view/selection.h"
#include "view/thumbnails/mviewlayout.h"
#include "view/thumbnails/mviewloader.h"
#include "view/transitions/transitionframes.h"
#include "view/viewgeometry.h"

#include <QFont>
#include <QImage>
#include <QRegion>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sx {

class TCanvas;
class TImagingIO;
class TImagingMIO;
class TImagingProc;
class TPxTransitionEffects;

enum TPxStoreType : int { pxtNormal, pxtThumb };
enum TPxMMouseInteractItem : uint8_t { mmiScroll, mmiSelect };
using TPxMMouseInteract = TPxSet<TPxMMouseInteractItem>;
enum TPxMKeyInteractItem : uint8_t { mkiMoveSelected };
using TPxMKeyInteract = TPxSet<TPxMKeyInteractItem>;
enum TPxMStyle : int { pxmsFlat, pxmsACD };
enum TPxSStyle : int { pxssAround, pxssACD };
enum TPxMultiSelectionOption : uint8_t { pxmoRegion };
using TPxMultiSelectionOptions = TPxSet<TPxMultiSelectionOption>;
enum TPxWallPaperStyle : int { pxwoNormal, pxwoStretch, pxwoTile };

// A caption of a cell: 0 top, 1 info band, 2 bottom.
struct TPxMText {
    std::string Caption;
    QFont Font;
    TColor FontColor = clWindowText;
    TColor Background = clBtnFace;
    int Position = 0;
};

// One image of the view, in display order.
struct TPxMViewEntry : TMViewCell {
    TPxVirtualDIBEntry* Picture = nullptr;      // nil while the image has none
    TPxVirtualDIBEntry* DisplayCache = nullptr; // the thumbnail last drawn
    TColor Background = clBtnFace;
    std::string SourceFileName;
    int ImageID = -1;
    int Delay = 0; // ms a frame stays during playback
    TPxMText TopText, InfoText, BottomText;
};

// The playback timer: one shot of a given length; tests install a fake.
class TPlayTimer {
public:
    virtual ~TPlayTimer() = default;
    virtual void Start(int ms) = 0;
    virtual void Stop() = 0;
    virtual bool Active() const = 0;
    std::function<void()> OnTimer;
};

// The handler keeps the bitmap it hands over; the view stores a copy.
using TPxImageIDRequestEvent = std::function<void(void* sender, int id, TBitmap*& bitmap)>;
using TPxImageDrawEvent = std::function<void(void* sender, int idx, int left, int top, TCanvas* canvas)>;
using TPxImageSelectEvent = std::function<void(void* sender, int idx)>;
using TPxMProgressEvent = std::function<void(void* sender, int per, int idx)>;
using TPxWrongImageEvent = std::function<void(void* sender, TPxBitmap& outBitmap, int idx, bool& handled)>;

// The image list's members of the same names implement IPxMView.
class TImagingMView : public TPxView, public IPxMView {
    Q_OBJECT
public:
    explicit TImagingMView(QWidget* parent = nullptr);
    ~TImagingMView() override;

    // ---- The view base.
    void Update() override;
    void Paint();
    void SetBackground(TColor colour) override;
    TBitmap* GetTBitmap() override { return FSelectedBitmap; }
    TPxBitmap* GetAlphaChannel() override { return nullptr; }
    bool HasAlphaChannel() override { return false; }
    void RemoveAlphaChannel(bool) override {}
    void LockUpdate() override { ++FUpdateLockCount; }
    int UnlockUpdate() override;
    int UnlockUpdateNoPaint() override;
    int GetUpdateLockCount() const { return FUpdateLockCount; }
    TImagingProc* GetOwnProc();
    // The view's own multi-image file component, attached on first use.
    TImagingMIO* GetOwnMIO();
    IPxMView* GetMView() override { return this; }
    void SetOnProgress(TPxProgressEvent handler);
    const TPxProgressEvent& GetOnProgress() const { return FOnProgress; }

    // ---- Images.
    void InsertImage(int index);
    bool DeleteImageNoUpdate(int index);
    void DeleteImage(int index);
    // Stores the picture by StoreType (a negative index raises EListError).
    void SetImage(int index, TPxBitmap& bitmap);
    void SetImageFromTBitmap(int index, TBitmap& bitmap);
    void SetImageBackground(int index, TColor colour);
    void SetImageDelay(int index, int ms);
    void SetImageOriginalWidth(int index, int width);
    void SetImageOriginalHeight(int index, int height);
    // Where a picture that is missing comes from when it is needed.
    void SetImageSourceFile(int index, const std::string& fileName);
    void SetImageID(int index, int id);
    int GetImageRow(int index) const;
    int GetImageCol(int index) const;
    int GetImageCount() const { return static_cast<int>(FEntries.size()); }
    const TPxMViewEntry* GetEntry(int index) const;
    void Clear();
    void ReserveImageSpace(int width, int height, int bitCount, int count);
    // The picture lent as a platform bitmap (loaded first when missing);
    // nil when there is none. End the loan through the picture store.
    TBitmap* LockImageBitmap(int index);
    TPxVirtualDIBList& PictureStore() { return *FPictures; }
    TPxVirtualDIBList& DisplayCacheStore() { return *FDisplayCaches; }
    int TakeLastChange();
    int GetLastChangeIndex() const { return FLastChangeIndex; }

    // ---- Selection.
    int GetSelectedImage() const { return FSelectedImage; }
    void SetSelectedImage(int index);
    const std::vector<int>& GetSelectedImages() const { return FSelectedImages; }
    void SelectImageIndex(int index);
    void Deselect();
    void DeselectNoUpdate();
    void SelectAtPos(int x, int y, Qt::KeyboardModifiers shift);
    void MoveSelection(int step);

    // ---- Layout and scrolling.
    int ImageAtPos(int x, int y) const;
    int ImageAtGridPos(int row, int col) const { return FGrid.ImageAtGridPos(row, col); }
    int ImageVisibility(int index) const;
    bool IsCellVisible(int index) const;
    int GetViewX() const { return FGrid.ViewX; }
    int GetViewY() const { return FGrid.ViewY; }
    void SetViewX(int x);
    void SetViewY(int y);
    void SetViewXY(int x, int y);
    void GetMaxViewXY(int& maxX, int& maxY) const { FGrid.GetMaxViewXY(maxX, maxY); }
    const TMViewGrid& Grid() const { return FGrid; }
    int ClientWidth() const;
    int ClientHeight() const;
    // Scroll-bar actions as the toolkit reports them.
    void HandleScroll(bool horizontal, TImagingView::TScrollCode code, int position);
    double HScale() const { return FHScale; }
    double VScale() const { return FVScale; }

    // ---- Playback.
    bool GetPlaying() const { return FPlaying; }
    void SetPlaying(bool on);
    void PlayFrame();
    int PlayFrameIndex = 0;
    void SetPlayTimer(std::unique_ptr<TPlayTimer> timer);
    TPlayTimer& PlayTimer() { return *FPlayTimer; }

    // ---- Painting and storage.
    void PaintImages(TCanvas& canvas);
    virtual void ImageLoadFailed(TPxBitmap& bitmap, int index);
    // Loads a missing picture now; false when the load failed.
    bool LoadImageNow(int index);
    // ---- Deferred loads (mviewloader.cpp).
    // True when the picture of a visible image will arrive from a deferred
    // load (queued or running), false when the caller loads it now.
    bool QueueImageLoad(int index);
    // Empties the queue, aborts every load and waits for them to end, at
    // most ten times 100 ms; the destructor waits for any still running.
    virtual void StopLoaders();
    // How many of its 100 ms waits the last StopLoaders began.
    int StopLoadersWaits() const { return FStopLoadersWaits; }
    // Drops queued images whose cells are not visible.
    void PruneLoadQueue();
    // Has the loader thread free the loads whose pictures are stored, and
    // aborts those whose cells are not visible.
    void SweepLoaders();
    // The end of a load, on its worker (OnFinishWork of its component).
    void LoadFinished(TImagingIO* sender);
    // Stores what finished loads read; the call a finished load posts.
    Q_INVOKABLE void StoreFinishedLoads();
    // The image indexes queued, and the Tag of each load in the running list.
    std::vector<int> QueuedLoads() const;
    std::vector<int> RunningLoadTags() const;
    void ClearDisplayCache(int index);
    void ClearAllDisplayCaches();

    // ---- Properties.
    TScrollStyle GetScrollBars() const { return FScrollBars; }
    void SetScrollBars(TScrollStyle value);
    TPxStoreType StoreType = pxtNormal;
    int GetThumbWidth() const { return FGrid.ThumbWidth; }
    void SetThumbWidth(int value);
    int GetThumbHeight() const { return FGrid.ThumbHeight; }
    void SetThumbHeight(int value);
    int GetHorizBorder() const { return FGrid.HorizBorder; }
    void SetHorizBorder(int value);
    int GetVertBorder() const { return FGrid.VertBorder; }
    void SetVertBorder(int value);
    int GetBottomGap() const { return FBottomGap; }
    void SetBottomGap(int value) { Set(FBottomGap, value); }
    int GetUpperGap() const { return FUpperGap; }
    void SetUpperGap(int value) { Set(FUpperGap, value); }
    bool GetVisibleSelection() const { return FVisibleSelection; }
    void SetVisibleSelection(bool value) { Set(FVisibleSelection, value); }
    int GetSelectionWidth() const { return FSelectionWidth; }
    void SetSelectionWidth(int value) { Set(FSelectionWidth, value); }
    TColor GetSelectionColor() const { return FSelectionColor; }
    void SetSelectionColor(TColor value) { Set(FSelectionColor, value); }
    TPxMMouseInteract GetMouseInteract() const { return FMouseInteract; }
    void SetMouseInteract(TPxMMouseInteract value) { FMouseInteract = value; }
    TPxMKeyInteract GetKeyInteract() const { return FKeyInteract; }
    void SetKeyInteract(TPxMKeyInteract value) { FKeyInteract = value; }
    TPxMDisplayMode GetDisplayMode() const { return FGrid.DisplayMode; }
    void SetDisplayMode(TPxMDisplayMode value);
    int GetGridWidth() const { return FGrid.GridWidth; }
    void SetGridWidth(int value);
    bool GetRemoveCorrupted() const { return FRemoveCorrupted; }
    void SetRemoveCorrupted(bool value) { Set(FRemoveCorrupted, value); }
    bool GetDrawImageBackground() const { return FDrawImageBackground; }
    void SetDrawImageBackground(bool value) { Set(FDrawImageBackground, value); }
    int GetImageCacheSize() const { return FImageCacheSize; }
    void SetImageCacheSize(int value);
    // The transition chosen for the view (kept only), and the effects object
    // bound to it; its frame replaces the cells while one runs.
    TPxTransitionType TransitionEffect = pxttNone;
    int TransitionDuration = 1000;
    TPxTransitionEffects& Transition() { return *FTransition; }
    TPxMStyle GetStyle() const { return FStyle; }
    void SetStyle(TPxMStyle value) { SetOnChange(FStyle, value); }
    TPxSStyle GetSelectionStyle() const { return FSelectionStyle; }
    void SetSelectionStyle(TPxSStyle value) { SetOnChange(FSelectionStyle, value); }
    TColor ThumbnailsBackground = clBtnFace;
    bool GetEnableMultiSelect() const { return FEnableMultiSelect; }
    void SetEnableMultiSelect(bool value) { SetOnChange(FEnableMultiSelect, value); }
    TPxMultiSelectionOptions MultiSelectionOptions;
    int GetThumbnailsBorderWidth() const { return FThumbnailsBorderWidth; }
    void SetThumbnailsBorderWidth(int value) { SetOnChange(FThumbnailsBorderWidth, value); }
    TColor GetThumbnailsBorderColor() const { return FThumbnailsBorderColor; }
    void SetThumbnailsBorderColor(TColor value) { SetOnChange(FThumbnailsBorderColor, value); }
    const QImage& GetWallPaper() const { return FWallPaper; }
    void SetWallPaper(const QImage& picture);
    TPxWallPaperStyle GetWallPaperStyle() const { return FWallPaperStyle; }
    void SetWallPaperStyle(TPxWallPaperStyle value) { SetOnChange(FWallPaperStyle, value); }
    int ThreadPoolSize = 5;

    bool EnlargeSmallImages = true;
    TResampleFilter ThumbnailResampleFilter = rfFastLinear;
    bool CacheDisplayBitmaps = true;
    bool KeepScrollBarsVisible = false;
    TPxScrollBarParams HScrollBarParams;
    TPxScrollBarParams VScrollBarParams;

    // ---- Events.
    TViewChangeEvent OnViewChange;
    TPxImageIDRequestEvent OnImageIDRequest;
    TPxImageDrawEvent OnBeforeImageDraw;
    TPxImageDrawEvent OnImageDraw;
    TPxImageSelectEvent OnImageSelect;
    TPxProgressEvent OnIOProgress;
    TPxMProgressEvent OnDrawProgress;
    TPxWrongImageEvent OnWrongImage;
    void DoViewChange(int change);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void scrollContentsBy(int, int) override {}
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    template <typename T> void Set(T& field, T value) {
        field = value;
        Update();
    }
    template <typename T> void SetOnChange(T& field, T value) {
        if (field == value) return;
        field = value;
        Update();
    }
    bool HasParentWindow() const;
    void ReadClientSize();
    void Relayout();
    void UpdateScrollBar(bool horizontal, int maxOffset);
    void MoveBar(bool horizontal);
    void OnBarAction(bool horizontal, int action);
    void Repaint();
    void MouseDown(int x, int y);
    bool Contains(int index) const;
    // Ends the loan of the selected picture with write-back.
    void ReleaseSelected();
    // A copy of the picture as the store keeps it, by StoreType.
    TPxVirtualDIBEntry* StorePicture(TPxBitmap& bitmap);
    TThumbRule StoreRule() const;
    void PaintCell(TCanvas& canvas, int index, bool selected, QRegion& remaining);
    void DrawPicture(TCanvas& canvas, TPxMViewEntry& entry, int x, int y, int w, int h);
    void PaintBackground(QPainter& painter, const QRegion& remaining);
    TImagingIO& OwnIO();
    // Deferred loads; the callers hold LibraryLock.
    friend class TPxStarter;
    void StartLoads();
    // The loads whose pictures are stored, out of the running list.
    std::vector<std::unique_ptr<TMViewLoad>> TakeStoredLoads();
    bool LoaderHasWork() const;
    int RunningLoads() const;
    void StoreLoad(TMViewLoad& load);
    // Image indexes of the queue and the loads follow an insertion or a
    // deletion at index; a load of a deleted image is aborted.
    void ShiftLoads(int index, bool inserted);
    // Waits for every load and frees them (the destructor).
    void CloseLoaders();

    std::vector<std::unique_ptr<TPxMViewEntry>> FEntries;
    std::unique_ptr<TPxVirtualDIBList> FPictures;
    std::unique_ptr<TPxVirtualDIBList> FDisplayCaches;
    std::unique_ptr<TImagingIO> FIO;
    std::unique_ptr<TImagingProc> FOwnProc;
    std::unique_ptr<TImagingMIO> FOwnMIO;
    std::unique_ptr<TPlayTimer> FPlayTimer;
    std::unique_ptr<TPxTransitionEffects> FTransition;
    intptr_t FDrawDib = 0;
    TMViewGrid FGrid;
    TScrollStyle FScrollBars = ssBoth;
    double FHScale = 1, FVScale = 1;
    bool FHBarShown = false, FVBarShown = false;
    int FBottomGap = 0, FUpperGap = 0;
    bool FVisibleSelection = true;
    int FSelectionWidth = 3;
    TColor FSelectionColor = 255;
    TPxMMouseInteract FMouseInteract{mmiSelect};
    TPxMKeyInteract FKeyInteract{mkiMoveSelected};
    bool FRemoveCorrupted = false;
    bool FDrawImageBackground = false;
    int FImageCacheSize = 10;
    TPxMStyle FStyle = pxmsACD;
    TPxSStyle FSelectionStyle = pxssAround;
    bool FEnableMultiSelect = false;
    int FThumbnailsBorderWidth = 0;
    TColor FThumbnailsBorderColor = clBtnFace;
    QImage FWallPaper;
    TPxWallPaperStyle FWallPaperStyle = pxwoNormal;
    TPxProgressEvent FOnProgress;

    // Deferred loads, under LibraryLock.
    std::deque<TMViewLoadJob> FLoadQueue;
    std::vector<std::unique_ptr<TMViewLoad>> FLoads;
    std::unique_ptr<TPxStarter> FStarter; // started by the first queued load
    int FPoolSize = 0;                    // ThreadPoolSize when a load was last queued
    std::atomic<bool> FClosingLoads = false;
    // Notified when a load ends or the loader thread takes stored loads.
    std::condition_variable_any FLoadsChanged;
    int FStopLoadersWaits = 0;

    int FSelectedImage = -1;
    std::vector<int> FSelectedImages;
    TBitmap* FSelectedBitmap = nullptr; // the selected picture, lent
    bool FAdditive = false;             // Shift or Ctrl held: selections add
    bool FKeep = false;                 // a second click does not deselect

    bool FPlaying = false;
    TPxMDisplayMode FSavedDisplayMode = mdGrid;
    int FSavedSelectedImage = -1;
    bool FInPlayFrame = false;

    int FLastChange = 0; // 0 none, 1 inserted, 2 deleted
    int FLastChangeIndex = 0;
    int FUpdateLockCount = 0;
    bool FInUpdate = false;
    bool FDestroying = false;

    // Mouse state of the last press.
    int FPressX = 0, FPressY = 0, FPressViewX = 0, FPressViewY = 0;
    int FPressedImage = -1, FDragImage = -1;
    bool FDragged = false;
    bool FDoubleClicked = false;
};

} // namespace sx
