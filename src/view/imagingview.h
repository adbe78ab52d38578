#pragma once
// The display control of an image: owns the image, shows it at a real-valued
// zoom with scroll bars, centring and a background style, maps between client
// and bitmap coordinates and paints through an off-screen 24-bit buffer.
#include "core/imagingintf.h"
#include "core/pxlists.h"
#include "core/pxmask.h"
#include "core/pxprogress.h"
#include "core/resample/filters.h"
#include "platform/streams.h"
#include "view/mousetool.h"
#include "view/pxview.h"
#include "view/selection.h"
#include "view/viewgeometry.h"
#include "view/viewtimer.h"

#include <QImage>
#include <QPoint>
#include <QRegion>

#include <functional>
#include <memory>
#include <vector>

class QTimer;
class QKeyEvent;
class QMouseEvent;

namespace sx {
class TImagingIO;
class TImagingProc;
class TPxTransitionEffects;
}

namespace sx {

// Screen metrics, read once by ReadScreenMetrics (which also sets the
// screen resolution the codecs fall back on).
extern int ScreenBitsPerPixel;
extern int ScreenHScrollHeight;
extern int ScreenVScrollWidth;
void ReadScreenMetrics();

using TViewChangeEvent = std::function<void(void* sender, int change)>;

// One entry of the layer list. Only layer 0, sharing the view's image, exists.
struct TPxLayer {
    TPxBitmap* Bitmap = nullptr;
    bool Owned = false;
    bool Visible = true;
    int Transparency = 255;
    TPxLayer(TPxBitmap* bitmap, bool share);
    ~TPxLayer();
    TPxLayer(const TPxLayer&) = delete;
    TPxLayer& operator=(const TPxLayer&) = delete;
};

using TPxMouseInResizingGripEvent = std::function<void(void* sender, int grip)>;
// A zoom about to be applied by a click; the handler may change it.
using TPxZoomEvent = std::function<void(void* sender, double& newZoom)>;

class TImagingView : public TPxView, public IPxImagingView, private TMouseToolHost {
    Q_OBJECT
public:
    explicit TImagingView(QWidget* parent = nullptr);
    ~TImagingView() override;

    // ---- Image.
    TBitmap* GetTBitmap() override;
    TPxBitmap* GetPxBitmap() override { return FImage; }
    TPxBitmap* GetAlphaChannel() override;
    bool HasAlphaChannel() override;
    void RemoveAlphaChannel(bool merge) override;
    void SetBackground(TColor colour) override;
    void ImageChange() override;
    virtual void Assign(TImagingView* source);
    void Assign(TBitmap* source);
    void FillWithBackground();
    void Blank();
    virtual bool IsEmptyImage();
    bool GetLegacyBitmap() const { return FLegacyBitmapOn; }
    virtual void SetLegacyBitmap(bool value);
    bool GetEnableAlphaChannel() const { return FEnableAlphaChannel; }
    void SetEnableAlphaChannel(bool value);

    // ---- Zoom and scrolling.
    // The largest zoom: one image pixel 256 screen pixels wide. Beyond it the
    // zoomed picture, the scroll origin and the coordinate tables grow
    // without bound while nothing more can be seen.
    static constexpr double MaxZoom = 25600;
    double GetZoom() const override { return FGeometry.Zoom; }
    void SetZoom(double percent);
    void ZoomAtPoint(int x, int y, double percent) override;
    double GetOptimalZoom() const;
    void Fit();
    void ScrollTo(int x, int y) override;
    void SetViewX(int x);
    void SetViewY(int y);
    int GetViewX() const { return FGeometry.ViewX; }
    int GetViewY() const { return FGeometry.ViewY; }
    void GetMaxViewXY(int& maxX, int& maxY) const;
    bool CanScroll() const override;
    int GetExtentWidth() const;
    int GetExtentHeight() const;
    TScrollStyle GetScrollBars() const { return FScrollBars; }
    virtual void SetScrollBars(TScrollStyle value);
    bool GetCenter() const { return FGeometry.Center; }
    void SetCenter(bool value);
    TResampleFilter GetZoomFilter() const { return FZoomFilter; }
    void SetZoomFilter(TResampleFilter value);
    bool DelayZoomFilter = false;
    bool AutoFit = false;
    bool AutoStretch = false;
    bool AutoShrink = false;
    bool DoubleBuffer = true;
    bool KeepScrollBarsVisible = false;
    TPxScrollBarParams HScrollBarParams;
    TPxScrollBarParams VScrollBarParams;
    TPxMouseWheelParams MouseWheelParams;

    // ---- Coordinates (client coordinates of the drawing area).
    int ScreenToBitmapX(int x) const override { return FGeometry.ScreenToBitmapX(x); }
    int ScreenToBitmapY(int y) const override { return FGeometry.ScreenToBitmapY(y); }
    int BitmapToScreenX(int x) const override { return FGeometry.BitmapToScreenX(x); }
    int BitmapToScreenY(int y) const override { return FGeometry.BitmapToScreenY(y); }
    virtual int GetUsableClientWidth() const;
    virtual int GetUsableClientHeight() const;
    virtual bool HasParentWindow() const;
    // The view geometry as of the last update or render (read only).
    const TViewGeometry& Geometry() const { return FGeometry; }

    // ---- Update and lock.
    void Update() override;
    void LockUpdate() override;
    int UnlockUpdate() override;
    int UnlockUpdateNoPaint() override;
    int GetUpdateLockCount() const { return FUpdateLockCount; }

    // ---- Painting.
    TPxBackgroundStyle GetBackgroundStyle() const { return FBackgroundStyle; }
    void SetBackgroundStyle(TPxBackgroundStyle value);
    bool DisplayGrid = false;
    // Renders the buffer when dirty and has the window show it.
    virtual void Paint();
    void DrawTo(TCanvas& canvas);
    virtual void SetCurrentLayer(int index);
    int GetCurrentLayer() const { return FCurrentLayer; }
    int LayerCount() const { return static_cast<int>(FLayers.size()); }
    TPxLayer& Layer(int index) { return *FLayers.at(static_cast<size_t>(index)); }
    // The off-screen buffer as last rendered (tests and benchmarks).
    const QImage& Buffer() const { return FBuffer; }
    // Marks the buffer dirty and renders the whole client area into it.
    void RenderNow();
    bool BackgroundWasPainted() const { return FBackgroundPainted; }

    // ---- Timer (delayed zoom filter, selection border).
    void SetTimer(std::unique_ptr<TViewTimer> timer);
    TViewTimer& Timer() { return *FTimer; }
    void TimerTick();
    int DelayedFilterCountdown() const { return FDelayedFilterCountdown; }
    // The filter the last render used.
    TResampleFilter LastRenderFilter() const { return FLastRenderFilter; }

    // ---- Selections (imagingview_selection.cpp). The polygons the user drew
    // are kept in the record, in bitmap coordinates; the mask, filled from
    // them when a drawing ends, is what the processor works on.
    bool SelectionPresent = false;  // a selection exists
    TPxSelectionBase SelectionBase = pxsbClientArea;
    bool ConstrainSelection = false;  // as if Alt were held: squares, aspect-keeping grips
    int GripSize = 5;                 // half the side of a grip square, screen pixels
    bool ExtendedGrips = true;        // grips at the middle of each edge too
    TColor GripPenColor = clBlack;
    TColor GripBrushColor = clWhite;
    TColor SelectionColor1 = clBlack;
    TColor SelectionColor2 = clWhite;
    bool HideBorderWhileChanging = true;  // no mask border for a moment after a scroll or zoom
    int MagicWandTolerance = 15;          // largest channel difference still similar
    int MagicWandMode = 0;                // 0 outline polygon, 1 connected region, 2 every similar pixel
    bool MagicWandMaxFilter = false;      // grows the region by one pixel

    TPxMouseInteract GetMouseInteract() const override { return FMouseInteract; }
    virtual void SetMouseInteract(TPxMouseInteract value);
    TPxSelectionOptions GetSelectionOptions() const override { return FSelectionOptions; }
    void SetSelectionOptions(TPxSelectionOptions value);

    // The inclusive box: the polygon's while one is drawn, resized or a
    // rectangle moved, else the mask's (2147483647 and 0 when it is empty).
    int GetSelectionLeft() const;
    int GetSelectionTop() const;
    int GetSelectionRight() const;
    int GetSelectionBottom() const;

    // Coordinates by SelectionBase. op 0 replaces the selection, 1 adds.
    virtual void SelectRect(int x1, int y1, int x2, int y2, int op);
    virtual void AddSelectionPoint(int x, int y);
    // Fills the mask from the polygons; an empty result ends the selection.
    void EndSelect() override;
    void DeselectAll() override;
    void ShowSelection();
    void HideSelection();
    void SetSelectionVisible(bool show);
    // A grip dragged to a client point; returns the grip the drag goes on with.
    int ResizeSelectionByGrip(int grip, int x, int y, bool proportional) override;
    void MoveSelection(int dx, int dy) override;
    virtual void ShiftSelectionAnchors(int dx, int dy);

    // The selected pixels of the mask's box (the rest black), 1-bit for a
    // 1-bit image, else 24-bit; nothing without a selected pixel.
    void CopySelectionTo(TPxBitmap& bitmap);
    void CopySelectionTo(TBitmap& bitmap);
    // The selected part, or the whole image without one, with background and
    // resolution for a view.
    void CopyImageTo(TImagingView* destination);
    void CopyImageTo(TBitmap& destination);
    void PushSelection() override;
    bool PopSelection() override;
    // The region of similar colour at (x, y) (coordinates by SelectionBase)
    // by MagicWandMode; add keeps the selection there is. Nothing outside
    // the image or on an image that is not 24-bit.
    void MagicWandSelect(int x, int y, bool add) override;
    // Zooms so that the selection's box fills the view, removing the selection.
    void ZoomSelection() override;

    IPxImagingView* GetImagingView() override { return this; }
    bool GetSelected() override { return SelectionPresent; }
    TPxMask* GetSelectionMask() override { return &FSelectionMask; }
    const TPxPoint* GetSelectionPolygon() override { return FRecord.Points.data(); }
    int GetSelectionPolygonCount() override { return FRecord.Count(); }
    TSelectionRecord& SelectionRecord() override { return FRecord; }
    TMouseDragState& DragState() override { return FDrag; }
    void SaveSelectionToStream(TStream& stream) override;
    bool LoadSelectionFromStream(TStream& stream) override;
    // Advanced by the timer; the phase of the mask border's dashes.
    int AnimationCounter() const { return FAnimationCounter; }

    TNotifyEvent OnSelectionChanging;
    TNotifyEvent OnSelectionChange;
    TNotifyEvent OnBeforeSelectionChange;
    TNotifyEvent OnMouseInSel;
    TPxMouseInResizingGripEvent OnMouseInResizingGrip;
    TPxZoomEvent OnZoomIn;
    TPxZoomEvent OnZoomOut;

    // ---- Events.
    TViewChangeEvent OnViewChange;
    TNotifyEvent OnImageChange;
    TNotifyEvent OnPaint;
    // Also handed to the view's own file component and processor.
    virtual void SetOnProgress(TPxProgressEvent handler);
    virtual const TPxProgressEvent& GetOnProgress() const { return FOnProgress; }

    // ---- The transition effects bound to the view; stopped before every
    // resize and Blank.
    TPxTransitionEffects& Transition() { return *FTransition; }

    // ---- Companions owned by the view, created on first use and attached to it.
    TImagingIO* GetOwnIO();
    TImagingProc* GetOwnProc();
    virtual void DoViewChange(int change);

    // Scroll-bar actions as the toolkit reports them (line, page, thumb...).
    enum TScrollCode { scLineUp, scLineDown, scPageUp, scPageDown, scThumbPosition, scThumbTrack, scTop, scBottom,
                       scEndScroll };
    void HandleScroll(bool horizontal, TScrollCode code, int position);
    // Wheel turn: returns false when left to the toolkit (Action 0).
    bool HandleWheel(int delta, int x, int y);
    // A wheel turn that scrolls (a horizontal wheel, or the wheel over a
    // scroll bar): the origin moves by a part of the client size a notch.
    void WheelScroll(bool horizontal, int delta);
    double HScrollFactor() const { return FHScrollFactor; }
    // The view cursor (a number of the library's cursor table or a toolkit shape).
    int GetCursor() const { return FCursor; }
    void SetCursor(int cursor);
    // The cursor on screen (a number as for SetCursor); the view cursor
    // unless an interaction shows another.
    int ShownCursor() const { return FShownCursor; }
    double VScrollFactor() const { return FVScrollFactor; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

    // Fill and veil go into the buffer; border and grips are drawn over it,
    // so that a timer tick repaints the border alone.
    virtual void RenderSelection(QImage& buffer);
    virtual void PaintSelection(QPainter& painter);

    void PaintBuffer(const QRect& rect);
    virtual void RenderLayers(QImage& buffer, const QRect& clip);

private:
    // The mouse tools' view of the selection (imagingview_mouse.cpp).
    int GripUnder(int x, int y, bool shift) override;
    int MoveUnder(int x, int y, bool shift) override;
    void AutoScroll(int rawX, int rawY) override;
    void BuildSelectionRect(int x1, int y1, int x2, int y2, int op, bool square) override;
    void AddPolygonPoint(int x, int y) override;
    void PolygonChanged() override;
    void MoveRubberEnd(int x, int y) override;
    void ClearSelectionMask() override;
    void ZoomRequested(bool zoomIn, double& zoom) override;
    void BeforeSelectionChange() override;
    void SelectionChanging() override;
    void SelectionChange() override;
    void MouseInResizingGrip(int grip) override;
    void ShowCursor(int cursor) override;
    void RestoreCursor() override;
    TMouseToolEvent ToolEvent(const QMouseEvent& event, bool left) const;
    // Shift held or let go: the selection cursors swap to their adding forms and back.
    void ShiftCursor(bool shift);

    // The selection changed: the border is drawn anew, the buffer rendered
    // again when it shows the selection.
    void SelectionChanged();
    int SelectionWidth() const override;
    int SelectionHeight() const override;
    void PaintGrips(QPainter& painter);
    // The rubber line's pixels: from its client end to the last polygon point.
    std::vector<QPoint> RubberLine() const;
    // The mask border's pixels at the current geometry, cached.
    const std::vector<QPoint>& MaskOutline();
    // The border's pixels, each with whether it takes the second colour.
    void BorderPixels(std::vector<QPoint>& first, std::vector<QPoint>& second);
    bool MaskBorderShown() const;
    // The pixels of the border: what a tick of the dashes repaints.
    QRegion BorderRegion();

    void SyncLayers();
    void LayoutClient() const;
    void RecomputeFactors(double zoom);
    bool UpdateScrollBars();
    void SetBarPositions();
    void PaintBackground(QImage& buffer, const QRect& clip);
    void PaintGrid(QImage& buffer);
    void UpdateTimerState();
    void OnBarAction(bool horizontal, int action);
    void OnBarValue(bool horizontal, int value);
    void ArmCountdowns();
    // Runs an interaction of an event handler; when it throws (memory), the
    // view goes back to its geometry from before and the program goes on.
    void KeepStateOnFailure(const std::function<void()>& interaction);

    TViewGeometry FGeometry;
    std::unique_ptr<TBitmap> FLegacyOwned;  // the platform bitmap the view created
    TBitmap* FLegacy = nullptr;             // the legacy bitmap, or null
    bool FLegacyBitmapOn = true;
    TPxBitmap* FImage = nullptr;  // owned (the current layer's bitmap)
    std::vector<std::unique_ptr<TPxLayer>> FLayers;
    int FCurrentLayer = 0;
    int FLastWidth = -1, FLastHeight = -1;
    int FUpdateLockCount = 0;
    double FHScrollFactor = 1, FVScrollFactor = 1;
    TScrollStyle FScrollBars = ssBoth;
    TResampleFilter FZoomFilter = rfNone;
    bool FEnableAlphaChannel = false;
    TPxBackgroundStyle FBackgroundStyle = pxbsSolid;
    TPxProgressEvent FOnProgress;
    bool FHBarShown = false, FVBarShown = false;
    bool FSyncingBars = false;
    int FUpdateDepth = 0;
    bool FDestroying = false;
    int FCursor = 1785;
    int FShownCursor = 1785;
    TPxMask FSelectionMask;
    std::unique_ptr<TImagingIO> FOwnIO;
    std::unique_ptr<TImagingProc> FOwnProc;

    TSelectionRecord FRecord;
    TMouseDragState FDrag;
    TPxMouseInteract FMouseInteract;
    TPxSelectionOptions FSelectionOptions = kDefaultSelectionOptions;
    std::vector<std::unique_ptr<TMouseTool>> FTools;
    std::vector<std::unique_ptr<TMemoryStream>> FSavedSelections;
    int FAnimationCounter = 0;
    bool FPressed = false;         // a press the interaction took, until its release
    TResampleFilter FSavedZoomFilter = rfNone;
    bool FAutoScrolling = false;
    bool FBufferHasSelection = false;  // the buffer holds fill or veil
    uint64_t FSelectionGeneration = 0;
    struct TOutlineCache {
        uint64_t Generation = ~0ull;
        std::vector<int> Key;
        std::vector<QPoint> Points;
        QRegion Region;
    } FOutline;
    QRegion FTickRegion;  // asked to be painted by the last tick, until a paint

    QImage FBuffer;
    std::vector<uint8_t*> FRows;
    bool FBufferDirty = true;
    bool FFullRepaint = true;
    bool FBackgroundPainted = false;
    int FDelayedFilterCountdown = 0;
    int FViewChangeCountdown = 0;
    TResampleFilter FLastRenderFilter = rfNone;
    std::unique_ptr<TViewTimer> FTimer;
    std::unique_ptr<TPxTransitionEffects> FTransition;
};

} // namespace sx
