#pragma once
// The display control of an image: owns the image, shows it at a real-valued
// zoom with scroll bars, centring and a background style, maps between client
// and bitmap coordinates and paints through an off-screen 24-bit buffer.
#include "core/imagingintf.h"
#include "core/pxmask.h"
#include "core/pxprogress.h"
#include "core/resamplefilter.h"
#include "view/pxview.h"
#include "view/viewgeometry.h"

#include <QImage>

#include <functional>
#include <memory>
#include <vector>

class QTimer;

namespace sx {
class TImagingIO;
class TImagingProc;
}

namespace sx {

// Screen metrics, read once by ReadScreenMetrics (which also sets the
// screen resolution the codecs fall back on).
extern int ScreenBitsPerPixel;
extern int ScreenHScrollHeight;
extern int ScreenVScrollWidth;
void ReadScreenMetrics();

using TViewChangeEvent = std::function<void(void* sender, int change)>;

struct TPxScrollBarParams {
    int LineStep = -1;   // pixels per line scroll, -1 = one bitmap pixel
    int PageStep = -1;   // pixels per page scroll, -1 = the client size
    bool Tracking = true;
};

struct TPxMouseWheelParams {
    bool InvertDirection = false;
    int Action = 2;     // 0 leave to the toolkit, 1 scroll vertically, 2 zoom
    int Variation = 1;  // 0 absolute amount, 1 percentage
    int Amount = 8;
    bool ZoomAtMouse = false;
};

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

// The 210 ms timer of the view; tests install a fake and fire it by hand.
class TViewTimer {
public:
    virtual ~TViewTimer() = default;
    virtual void SetEnabled(bool enabled) = 0;
    virtual bool Enabled() const = 0;
    std::function<void()> OnTimer;
};

class TImagingView : public TPxView, public IPxImagingView {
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
    double GetZoom() const { return FGeometry.Zoom; }
    void SetZoom(double percent);
    void ZoomAtPoint(int x, int y, double percent);
    double GetOptimalZoom() const;
    void Fit();
    void ScrollTo(int x, int y);
    void SetViewX(int x);
    void SetViewY(int y);
    int GetViewX() const { return FGeometry.ViewX; }
    int GetViewY() const { return FGeometry.ViewY; }
    void GetMaxViewXY(int& maxX, int& maxY) const;
    bool CanScroll() const;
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
    int ScreenToBitmapX(int x) const { return FGeometry.ScreenToBitmapX(x); }
    int ScreenToBitmapY(int y) const { return FGeometry.ScreenToBitmapY(y); }
    int BitmapToScreenX(int x) const { return FGeometry.BitmapToScreenX(x); }
    int BitmapToScreenY(int y) const { return FGeometry.BitmapToScreenY(y); }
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

    // ---- Selections: the state the processor reads; the interaction that
    // makes selections builds on it.
    bool SelectionPresent = false;
    virtual void DeselectAll();
    IPxImagingView* GetImagingView() override { return this; }
    bool GetSelected() override { return SelectionPresent; }
    TPxMask* GetSelectionMask() override { return &FSelectionMask; }
    const TPxPoint* GetSelectionPolygon() override { return FPolygon.data(); }
    int GetSelectionPolygonCount() override { return static_cast<int>(FPolygon.size()); }
    // Polygon box, x2 and y2 exclusive.
    int PolyX1 = 0, PolyY1 = 0, PolyX2 = 0, PolyY2 = 0;
    std::vector<TPxPoint>& SelectionPolygon() { return FPolygon; }
    void SaveSelectionToStream(TStream& stream) override;
    bool LoadSelectionFromStream(TStream& stream) override;

    // ---- Events.
    TViewChangeEvent OnViewChange;
    TNotifyEvent OnImageChange;
    TNotifyEvent OnPaint;
    // Also handed to the view's own file component and processor.
    virtual void SetOnProgress(TPxProgressEvent handler);
    virtual const TPxProgressEvent& GetOnProgress() const { return FOnProgress; }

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
    double HScrollFactor() const { return FHScrollFactor; }
    // Thread-safe: has the view run Update on its own thread.
    void PostUpdate() override;
    int GetCursor() const { return FCursor; }
    void SetCursor(int cursor);
    double VScrollFactor() const { return FVScrollFactor; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool event(QEvent* event) override;

    // The selection layer hooks: the image size changed; draw the selection
    // overlay into the buffer; draw the border on the window.
    virtual void ImageSizeChanged() {}
    virtual void RenderSelection(QImage& /*buffer*/) {}
    virtual void PaintSelection(QPainter& /*painter*/) {}

    void PaintBuffer(const QRect& rect);
    virtual void RenderLayers(QImage& buffer, const QRect& clip);

private:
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
    TPxMask FSelectionMask;
    std::unique_ptr<TImagingIO> FOwnIO;
    std::unique_ptr<TImagingProc> FOwnProc;
    std::vector<TPxPoint> FPolygon;

    QImage FBuffer;
    std::vector<uint8_t*> FRows;
    bool FBufferDirty = true;
    bool FFullRepaint = true;
    bool FBackgroundPainted = false;
    int FDelayedFilterCountdown = 0;
    int FViewChangeCountdown = 0;
    TResampleFilter FLastRenderFilter = rfNone;
    std::unique_ptr<TViewTimer> FTimer;
};

} // namespace sx
