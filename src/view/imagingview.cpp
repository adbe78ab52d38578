/*
 * Shows a stack of bitmap layers in a scroll area, with zoom, scroll bars, wheel handling,
 * background patterns and an animated selection border. A change of image or layout goes through
 * Update, which recomputes the geometry, fits the bars and marks the buffer dirty; scrolling
 * changes just the origin and skips that work. Drawing goes through PaintBuffer, which renders the
 * layers into an off-screen image that paintEvent copies to the viewport. Update, Paint and
 * paintEvent share the geometry, the dirty flags and the lock count, and a lock holds back
 * painting but not the computation. A timer runs while delayed work or the border animation needs
 * it.
 */
#include "view/imagingview.h"

#include "core/imagingproc.h"
#include "core/pxbitmap.h"
#include "core/pxhelpers.h"
#include "core/pxrender.h"
#include "core/tbitmap.h"
#include "io/formats.h"
#include "io/imagingio.h"
#include "platform/exceptions.h"
#include "platform/messages.h"
#include "platform/streams.h"
#include "qtglue/canvas.h"
#include "view/cursors.h"
#include "view/transitions/transitioneffects.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <exception>

namespace sx {

// Fallback values that stay in force when there is no primary screen or style to ask.
int ScreenBitsPerPixel = 24;
int ScreenHScrollHeight = 17;
int ScreenVScrollWidth = 17;

// Has to run after the application object exists and before views are built, because the view
// constructor copies ScreenDpiX and ScreenDpiY.
void ReadScreenMetrics() {
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        ScreenBitsPerPixel = screen->depth();
        ScreenDpiX = RoundEven(screen->logicalDotsPerInchX());
        ScreenDpiY = RoundEven(screen->logicalDotsPerInchY());
    }
    ScreenEdgeWidth = 2;
    ScreenEdgeHeight = 2;
    if (QApplication::style()) {
        const int extent = QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        ScreenHScrollHeight = ScreenVScrollWidth = extent;
    }
}

namespace {

QColor ToQColor(const TRGBTriple& t) { return QColor(t.rgbtRed, t.rgbtGreen, t.rgbtBlue); }

// The second colour of the chessboard and the diagonals: the bitwise
// complement of the background as a 32-bit colour value. For a white
// background that value names system colour 0 (the scroll-bar colour); the
// view uses a fixed light gray, RGB(200, 200, 200), for it so that the
// chessboard looks the same on every desktop.
TRGBTriple ComplementColour(TColor background) {
    // Only the low byte decides about the gray, so a plain colour with a low byte of 0xFF gets it
    // as well as white: 0x000000FF inverts to 0xFFFFFF00.
    const uint32_t c = ~static_cast<uint32_t>(background);
    if ((c & 0xFF000000u) == 0xFF000000u) {
        if ((c & 0xFFu) == 0) return CreateRGB(200, 200, 200);
        return ColorToTriple(static_cast<TColor>(c));
    }
    // Reached when the background has a non-zero top byte, as a system colour does. Masking leaves
    // a plain colour: 0xFF00000F inverts to 0x00FFFFF0.
    return ColorToTriple(static_cast<TColor>(c & 0x00FFFFFFu));
}

// Fills x0 up to but not including x1, in the blue, green, red byte order of Format_BGR888.
// Nothing is clipped here; the caller passes a range that lies within the row.
void FillRowRun(uint8_t* row, int x0, int x1, const TRGBTriple& t) {
    uint8_t* p = row + static_cast<ptrdiff_t>(x0) * 3;
    for (int x = x0; x < x1; ++x, p += 3) {
        p[0] = t.rgbtBlue;
        p[1] = t.rgbtGreen;
        p[2] = t.rgbtRed;
    }
}

// Points outside the image are ignored, so PaintGrid can pass line positions without clipping
// them. Inverting the same pixel twice restores it.
void InvertPixel(QImage& img, int x, int y) {
    if (x < 0 || y < 0 || x >= img.width() || y >= img.height()) return;
    uint8_t* p = img.scanLine(y) + static_cast<ptrdiff_t>(x) * 3;
    p[0] = static_cast<uint8_t>(~p[0]);
    p[1] = static_cast<uint8_t>(~p[1]);
    p[2] = static_cast<uint8_t>(~p[2]);
}

// Gray-ramp shadow strip, dark next to the image and brighter outward.
void ShadowGray(QPainter& p, int k, int n) {
    // The gray rises exponentially with k. For n = 5, k = 0 gives 255 / e = 93 and k = 4 gives
    // 208.
    const int v = TruncInt(std::exp(static_cast<double>(k) / n) / std::exp(1.0) * 255);
    p.setPen(QColor(v, v, v));
}

} // namespace

// A shared layer borrows the caller's bitmap and never deletes it. Otherwise the layer makes and
// owns a new bitmap with the size and pixel format of the given one; the pixels are not copied.
TPxLayer::TPxLayer(TPxBitmap* bitmap, bool share) {
    if (share) {
        Bitmap = bitmap;
        Owned = false;
    } else {
        auto* b = new TPxBitmap();
        // The storage kind is chosen before Allocate, so that the memory is requested in the place
        // where it is to stay.
        if (bitmap->GetTBitmap()) b->SetLocation(LocationTBitmap);
        b->Allocate(bitmap->GetWidth(), bitmap->GetHeight(), bitmap->GetPixelFormat());
        Bitmap = b;
        Owned = true;
    }
}

TPxLayer::~TPxLayer() {
    if (Owned) delete Bitmap;
}

TImagingView::TImagingView(QWidget* parent) : TPxView(parent) {
    FLegacyOwned = NewTBitmap();
    FLegacyOwned->SetPixelFormat(pf24bit);
    // FLegacy is a plain pointer to the bitmap that FLegacyOwned keeps alive. FImage wraps that
    // same bitmap, so both must be replaced or cleared together.
    FLegacy = FLegacyOwned.get();
    FImage = new TPxBitmap();
    FImage->WrapTBitmap(FLegacy, true);
    // The first layer borrows FImage; the destructor of the view deletes the image itself.
    FLayers.push_back(std::make_unique<TPxLayer>(FImage, true));
    FTransition = std::make_unique<TPxTransitionEffects>(this);
    FGeometry.ViewImageWidth = FImage->GetWidth();
    FGeometry.ViewImageHeight = FImage->GetHeight();
    FGeometry.SetZoomValue(100);

    // The view fills its own pixels from the buffer, so Qt need not erase the viewport before a
    // paint, which would flicker.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    // Both bars start hidden at the Qt level. UpdateScrollBars and SetScrollBars switch the
    // policies later, and FHBarShown and FVBarShown record the result.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // actionTriggered reports user actions and is not emitted by setValue, so the view can move
    // the bars from code without being called back here.
    connect(horizontalScrollBar(), &QScrollBar::actionTriggered, this, [this](int a) { OnBarAction(true, a); });
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, [this](int a) { OnBarAction(false, a); });
    // On release the final slider position is applied even if the Tracking setting made
    // HandleScroll ignore the drag itself.
    connect(horizontalScrollBar(), &QScrollBar::sliderReleased, this,
            [this] { HandleScroll(true, scThumbPosition, horizontalScrollBar()->sliderPosition()); });
    connect(verticalScrollBar(), &QScrollBar::sliderReleased, this,
            [this] { HandleScroll(false, scThumbPosition, verticalScrollBar()->sliderPosition()); });
    // The bars' own wheel step is one unit of 65536 of the scroll range.
    horizontalScrollBar()->installEventFilter(this);
    verticalScrollBar()->installEventFilter(this);

    SetCursor(1785);
    resize(105, 105);
    SetDPI(ScreenDpiX, ScreenDpiY);
    SetTimer(NewViewTimer(210));
    // Recording the size here keeps the first Update from taking an unchanged image for a resized
    // one. The selection mask has the size of the image from now on, and Update keeps it so.
    FLastWidth = FImage->GetWidth();
    FLastHeight = FImage->GetHeight();
    FSelectionMask.Allocate(FLastWidth, FLastHeight, 1);
}

TImagingView::~TImagingView() {
    // From here on Update returns at once, so callbacks set off by the teardown below cannot lay
    // out or repaint a half-destroyed view.
    FDestroying = true;
    FTransition->StopTransition();
    FTransition.reset();
    // The own companions go first; they unregister as listeners themselves.
    FOwnIO.reset();
    FOwnProc.reset();
    NotifyDestroying();
    // The timer's callback captures this, so it is stopped before the members it uses go away.
    if (FTimer) FTimer->SetEnabled(false);
    FTimer.reset();
    // If the current layer owns its bitmap, FImage points to that same object. Clearing Owned
    // leaves the single delete below instead of two.
    for (auto& layer : FLayers)
        if (layer->Bitmap == FImage) layer->Owned = false;
    FLayers.clear();
    delete FImage;
    FImage = nullptr;
    FLegacy = nullptr;
    // The platform bitmap is freed after the image that may still wrap it.
    FLegacyOwned.reset();
}

// ---------------------------------------------------------------- image

TBitmap* TImagingView::GetTBitmap() { return FLegacyBitmapOn ? FLegacy : nullptr; }

TPxBitmap* TImagingView::GetAlphaChannel() { return FImage->GetAlphaChannel(); }

bool TImagingView::HasAlphaChannel() { return FImage->HasAlphaChannel(); }

// With merge, the image is first blended over the background colour, so that it looks the same
// without its alpha channel. This is done for 24-bit images only; in other formats the channel is
// dropped without blending.
void TImagingView::RemoveAlphaChannel(bool merge) {
    if (merge && FImage->GetPixelFormat() == Pixel24RGB && FImage->HasAlphaChannel()) {
        TPxBitmap* alpha = FImage->GetAlphaChannel();
        const TRGBTriple bg = ColorToTriple(GetBackground());
        const int w = FImage->GetWidth();
        std::vector<uint8_t> arow(static_cast<size_t>(std::max(w, 1)));
        for (int y = 0; y < FImage->GetHeight(); ++y) {
            // Copy the alpha row first: mapped rows stay valid only until the next row access.
            std::copy_n(static_cast<const uint8_t*>(alpha->GetScanline(y)), w, arow.begin());
            auto* row = static_cast<TRGBTriple*>(FImage->GetScanline(y));
            for (int x = 0; x < w; ++x) {
                // The factor 1024 and the shift by 18 together divide by 256 in integers. A value
                // of 200 over a background of 0 with alpha 128 becomes 200 * 131072 >> 18 = 100.
                const int a = arow[static_cast<size_t>(x)] * 1024;
                auto blend = [a](uint8_t& c, int b) { c = static_cast<uint8_t>(b + (((c - b) * a) >> 18)); };
                blend(row[x].rgbtBlue, bg.rgbtBlue);
                blend(row[x].rgbtGreen, bg.rgbtGreen);
                blend(row[x].rgbtRed, bg.rgbtRed);
            }
        }
    }
    FImage->RemoveAlphaChannel();
}

// Raises the image change event too, although the stored pixels are untouched, because the view
// looks different afterwards.
void TImagingView::SetBackground(TColor colour) {
    TPxView::SetBackground(colour);
    Update();
    ImageChange();
}

void TImagingView::ImageChange() {
    if (OnImageChange) OnImageChange(this);
}

// A null source clears the picture to the background colour at its present size and returns
// without raising the image change event.
void TImagingView::Assign(TImagingView* source) {
    if (!source) {
        FillWithBackground();
        return;
    }
    // The cast selects the overload that takes the base bitmap type.
    FImage->Assign(static_cast<TPxBaseBitmap*>(source->FImage));
    // The base setter is called directly; the view's own SetBackground would run Update and raise
    // the event a first time before the DPI is set.
    TPxView::SetBackground(source->GetBackground());
    SetDPI(source->GetDpiX(), source->GetDpiY());
    Update();
    ImageChange();
}

void TImagingView::Assign(TBitmap* source) {
    if (!source) {
        FillWithBackground();
        return;
    }
    FImage->CopyFromTBitmap(*source);
    // One-bit images keep their format; the others are brought to 24-bit RGB.
    if (FImage->GetPixelFormat() != Pixel1Bit) FImage->SetPixelFormat(Pixel24RGB);
    Update();
    ImageChange();
}

// Keeps the size of the image and drops its alpha channel, since old transparency would make no
// sense over a plain fill.
void TImagingView::FillWithBackground() {
    FImage->Fill(GetBackground());
    FImage->RemoveAlphaChannel();
    Update();
}

// Shrinks the image to a single background pixel, the state that IsEmptyImage reports as empty. A
// running transition is stopped before the bitmap changes size.
void TImagingView::Blank() {
    FTransition->StopTransition();
    const TPxBitmapPixelFormat f = FImage->GetPixelFormat();
    // The pixel format survives blanking; an image without a format gets 24-bit RGB.
    FImage->Allocate(1, 1, f == PixelNone ? Pixel24RGB : f);
    FillWithBackground();
}

// Both sides have to be at most 1, so an image of 1 by 50 pixels is not empty.
bool TImagingView::IsEmptyImage() { return FImage->GetWidth() <= 1 && FImage->GetHeight() <= 1; }

// Switches between platform bitmap storage and the library's own. FLegacy must follow each move,
// and the listeners are told because the bitmap they may hold has changed.
void TImagingView::SetLegacyBitmap(bool value) {
    if (value == FLegacyBitmapOn) return;
    FLegacyBitmapOn = value;
    if (!value) {
        // The image moves into the library's own storage; the platform bitmap goes.
        FImage->SetLocation(LocationMappedFile);
        // Cleared only after SetLocation has moved the pixels out, as the reset below frees the
        // bitmap.
        FLegacy = nullptr;
        FLegacyOwned.reset();
    } else {
        FImage->SetLocation(LocationTBitmap);
        // FLegacyOwned stays empty after this switch, so the test in SyncLayers no longer matches
        // and the bitmap is not wrapped again.
        FLegacy = FImage->GetTBitmap();
    }
    NotifyChangeListeners();
    Update();
}

void TImagingView::SetEnableAlphaChannel(bool value) {
    FEnableAlphaChannel = value;
    Update();
}

// FCursor is the lasting choice, FShownCursor what is on screen. ShowCursor changes just the
// second, which lets RestoreCursor go back after a temporary cursor.
void TImagingView::SetCursor(int cursor) {
    FCursor = cursor;
    ShowCursor(cursor);
}

void TImagingView::ShowCursor(int cursor) {
    FShownCursor = cursor;
    viewport()->setCursor(LibraryCursor(cursor));
}

void TImagingView::RestoreCursor() { ShowCursor(FCursor); }

// Created on first use, attached to this view and given the current progress handler. The view
// keeps ownership, so the returned pointer must not be deleted and is valid as long as the view
// lives.
TImagingIO* TImagingView::GetOwnIO() {
    if (!FOwnIO) {
        FOwnIO = std::make_unique<TImagingIO>(this);
        FOwnIO->SetAttachedImaging(static_cast<IPxView*>(this));
        FOwnIO->OnProgress = FOnProgress;
    }
    return FOwnIO.get();
}

TImagingProc* TImagingView::GetOwnProc() {
    if (!FOwnProc) {
        FOwnProc = std::make_unique<TImagingProc>();
        FOwnProc->SetAttachedImaging(static_cast<IPxView*>(this));
        FOwnProc->OnProgress = FOnProgress;
    }
    return FOwnProc.get();
}

// The handler is kept as well as passed on, so a component created later by GetOwnIO or GetOwnProc
// still receives it.
void TImagingView::SetOnProgress(TPxProgressEvent handler) {
    FOnProgress = std::move(handler);
    if (FOwnIO) FOwnIO->OnProgress = FOnProgress;
    if (FOwnProc) FOwnProc->OnProgress = FOnProgress;
}

// ---------------------------------------------------------------- layers

void TImagingView::SyncLayers() {
    // The legacy bitmap may have been resized behind the image's back.
    if (FLegacyBitmapOn && FLegacyOwned && FLegacy == FLegacyOwned.get() && FImage->GetTBitmap() == FLegacy)
        FImage->WrapTBitmap(FLegacy, false);
    // The current layer follows FImage, while the view takes the largest width and the largest
    // height over the layers. Layers of 100 by 50 and 60 by 80 give a view image of 100 by 80.
    FLayers[static_cast<size_t>(FCurrentLayer)]->Bitmap = FImage;
    int w = 0, h = 0;
    for (const auto& layer : FLayers) {
        w = std::max(w, layer->Bitmap->GetWidth());
        h = std::max(h, layer->Bitmap->GetHeight());
    }
    FGeometry.ViewImageWidth = w;
    FGeometry.ViewImageHeight = h;
}

// An index out of range is ignored. FImage is written back to the old layer first, then taken from
// the new one, so that FImage and the current layer keep naming the same bitmap.
void TImagingView::SetCurrentLayer(int index) {
    if (index < 0 || index >= LayerCount()) return;
    FLayers[static_cast<size_t>(FCurrentLayer)]->Bitmap = FImage;
    FCurrentLayer = index;
    FImage = FLayers[static_cast<size_t>(index)]->Bitmap;
    if (FLegacyBitmapOn) FLegacy = FImage->GetTBitmap();
    NotifyChangeListeners();
    Update();
}

// ---------------------------------------------------------------- geometry

bool TImagingView::HasParentWindow() const { return parentWidget() != nullptr || isVisible(); }

void TImagingView::LayoutClient() const {
    // A hidden widget gets no resize events: lay the viewport out now so that
    // its size follows the control and the scroll bars at once.
    auto* self = const_cast<TImagingView*>(this);
    // Setting the margins makes Qt lay out the viewport, even though the values stay zero. The
    // resize event that may follow arrives in resizeEvent, which is why that method checks
    // FUpdateDepth.
    self->setViewportMargins(0, 0, 0, 0);
}

// Lays out first, so the value already allows for bars that were just shown or hidden. A view with
// no parent that is not visible reports a fixed 50.
int TImagingView::GetUsableClientWidth() const {
    if (!HasParentWindow()) return 50;
    LayoutClient();
    return viewport()->width();
}

int TImagingView::GetUsableClientHeight() const {
    if (!HasParentWindow()) return 50;
    LayoutClient();
    return viewport()->height();
}

void TImagingView::RecomputeFactors(double zoom) { FGeometry.SetZoomValue(zoom); }

void TImagingView::GetMaxViewXY(int& maxX, int& maxY) const { FGeometry.GetMaxViewXY(maxX, maxY); }

bool TImagingView::CanScroll() const {
    int mx, my;
    GetMaxViewXY(mx, my);
    return mx > 0 || my > 0;
}

// The control width at which the zoomed image fits: an image 200 wide at 150 percent gives 301. If
// a horizontal bar is allowed, the part of the control outside the viewport is added.
int TImagingView::GetExtentWidth() const {
    int w = TruncInt(FGeometry.ViewImageWidth / 100.0 * FGeometry.Zoom) + 1;
    if (FScrollBars == ssHorizontal || FScrollBars == ssBoth) w += width() - GetUsableClientWidth();
    return w;
}

int TImagingView::GetExtentHeight() const {
    int h = TruncInt(FGeometry.ViewImageHeight / 100.0 * FGeometry.Zoom) + 1;
    if (FScrollBars == ssVertical || FScrollBars == ssBoth) h += height() - GetUsableClientHeight();
    return h;
}

double TImagingView::GetOptimalZoom() const {
    int mx, my;
    AutoZoomMargins(FBackgroundStyle, mx, my);
    return FGeometry.GetOptimalZoom(mx, my);
}

void TImagingView::Fit() {
    // An image without width or height has no fitting zoom, so the present one is kept.
    if (FGeometry.ViewImageWidth != 0 && FGeometry.ViewImageHeight != 0) SetZoom(GetOptimalZoom());
}

// Brings geometry, selection mask, origin and bars in line with the image and the control, then
// requests a repaint. The order matters: automatic zoom sets the drawn size, that size limits the
// origin, and the origin positions the bars. The lock count is not consulted, so a locked view
// still has current geometry.
void TImagingView::Update() {
    if (FDestroying) return;
    // Counts nested calls. The guard lowers the count on each way out, exceptions included; a
    // count left raised would make resizeEvent ignore later resizes.
    ++FUpdateDepth;
    struct DepthGuard {
        int& d;
        ~DepthGuard() { --d; }
    } guard{FUpdateDepth};

    SyncLayers();
    ++FSelectionGeneration;  // the mask or the geometry may have changed
    FGeometry.ClientWidth = GetUsableClientWidth();
    FGeometry.ClientHeight = GetUsableClientHeight();
    FGeometry.ControlWidth = width();
    FGeometry.ControlHeight = height();

    if ((AutoFit || AutoStretch || AutoShrink) && FGeometry.ViewImageWidth != 0 && FGeometry.ViewImageHeight != 0) {
        int mx, my;
        AutoZoomMargins(FBackgroundStyle, mx, my);
        double z;
        // An image below 2 by 2 is what Blank leaves behind; stretching one pixel over the window
        // is avoided by using 100 percent.
        if (FGeometry.ViewImageWidth < 2 && FGeometry.ViewImageHeight < 2) z = 100;
        else
            z = FGeometry.ComputeAutoZoom(FGeometry.ViewImageWidth, FGeometry.ViewImageHeight,
                                          FGeometry.ClientWidth - 2 * mx, FGeometry.ClientHeight - 2 * my,
                                          AutoStretch || AutoFit, AutoShrink || AutoFit, mx, my);
        z = std::clamp(z, 1.0, MaxZoom);
        RecomputeFactors(z);
        // Raised on each Update that runs an automatic mode, even if the zoom comes out the same,
        // so a handler must not call Update without a guard of its own.
        DoViewChange(1);
    }

    if (FImage->GetWidth() != FLastWidth || FImage->GetHeight() != FLastHeight) {
        FLastWidth = FImage->GetWidth();
        FLastHeight = FImage->GetHeight();
        // The selection belongs to the old image size, so it is dropped before the mask is
        // allocated anew.
        if (SelectionPresent) DeselectAll();
        FSelectionMask.Allocate(FLastWidth, FLastHeight, 1);
        if (FImage->HasAlphaChannel()) {
            TPxBitmap* alpha = FImage->GetAlphaChannel();
            // An alpha channel that no longer fits the image is replaced by an opaque one of the
            // right size; RenderLayers would otherwise show nothing but background.
            if (alpha->GetWidth() != FLastWidth || alpha->GetHeight() != FLastHeight) {
                alpha->Allocate(FLastWidth, FLastHeight, Pixel8Gray);
                alpha->Fill(255);
            }
        }
    }

    // The origin is clamped with the drawn area of the new state.
    FGeometry.ComputeDrawArea();
    int maxX, maxY;
    FGeometry.GetMaxViewXY(maxX, maxY);
    bool lowered = false;
    // Zooming out or a smaller image can leave the old origin beyond the new limit. It is pulled
    // back, and the event with code 0 is raised once for both axes.
    if (FGeometry.ViewX > maxX) FGeometry.ViewX = maxX, lowered = true;
    if (FGeometry.ViewY > maxY) FGeometry.ViewY = maxY, lowered = true;
    if (lowered) DoViewChange(0);
    // Showing one bar shrinks the client area, which may call for the other bar, so Update runs
    // again until the size holds. The depth limit ends this when bars would keep appearing and
    // vanishing in turn.
    if (HasParentWindow() && FUpdateDepth < 4) {
        const int cw = FGeometry.ClientWidth, ch = FGeometry.ClientHeight;
        UpdateScrollBars();
        if (GetUsableClientWidth() != cw || GetUsableClientHeight() != ch) {
            Update();
            return;
        }
    }

    FGeometry.ComputeDrawArea();
    FGeometry.ComputeVisibleArea();
    // The buffer is only marked here. The rendering happens in the next Paint or paintEvent.
    FBufferDirty = true;
    FFullRepaint = true;
    if (HasParentWindow()) viewport()->update();
}

// Each bar covers a fixed scale of 65536 units, and the factor says how many pixels one unit is
// worth. With a client of 400 and a largest origin of 1200 the factor is 1600 / 65536, the page
// 16384 and the range 0 to 49152; origin 600 then sits at 24576, the middle.
bool TImagingView::UpdateScrollBars() {
    int maxX, maxY;
    FGeometry.GetMaxViewXY(maxX, maxY);
    FSyncingBars = true;
    auto apply = [&](QScrollBar* bar, bool allowed, int maximum, int client, int origin, double& factor, bool& shown,
                     bool horizontal, const TPxScrollBarParams& params) {
        bool show = allowed;
        // Nothing to scroll: the bar is disabled, and it stays on screen only with
        // KeepScrollBarsVisible. Its factor keeps the old value, so SetBarPositions leaves
        // disabled bars alone.
        if (allowed && maximum < 1) {
            show = KeepScrollBarsVisible;
            bar->setEnabled(false);
        } else if (allowed) {
            factor = (client + maximum) / 65536.0;
            const int page = std::clamp(TruncInt(client / factor), 1, 65536);
            bar->setRange(0, 65536 - page);
            bar->setPageStep(page);
            bar->setValue(TruncInt(origin / factor));
            bar->setEnabled(true);
            bar->setTracking(params.Tracking);
        }
        // A change of policy makes Qt lay out the scroll area again, so it is made only when the
        // visibility really changes.
        if (show != shown) {
            shown = show;
            const Qt::ScrollBarPolicy policy = show ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
            if (horizontal) setHorizontalScrollBarPolicy(policy);
            else setVerticalScrollBarPolicy(policy);
        }
    };
    apply(horizontalScrollBar(), FScrollBars == ssHorizontal || FScrollBars == ssBoth, maxX, FGeometry.ClientWidth,
          FGeometry.ViewX, FHScrollFactor, FHBarShown, true, HScrollBarParams);
    apply(verticalScrollBar(), FScrollBars == ssVertical || FScrollBars == ssBoth, maxY, FGeometry.ClientHeight,
          FGeometry.ViewY, FVScrollFactor, FVBarShown, false, VScrollBarParams);
    FSyncingBars = false;
    return true;
}

// Moves the sliders to the present origin without touching range or page, which is enough after
// scrolling, when zoom and client size are unchanged.
void TImagingView::SetBarPositions() {
    FSyncingBars = true;
    if (FHBarShown && horizontalScrollBar()->isEnabled())
        horizontalScrollBar()->setValue(TruncInt(FGeometry.ViewX / FHScrollFactor));
    if (FVBarShown && verticalScrollBar()->isEnabled())
        verticalScrollBar()->setValue(TruncInt(FGeometry.ViewY / FVScrollFactor));
    FSyncingBars = false;
}

// Locks nest. As long as the count is above zero, Paint returns at once and paintEvent shows the
// old buffer.
void TImagingView::LockUpdate() { ++FUpdateLockCount; }

// Returns the number of locks still held. The count does not drop below zero, and a call without a
// matching lock still runs Update.
int TImagingView::UnlockUpdate() {
    if (FUpdateLockCount > 0) --FUpdateLockCount;
    if (FUpdateLockCount == 0) Update();
    return FUpdateLockCount;
}

// For callers such as SetZoom that do their own Update and Paint; the last lock is released
// without setting off another one.
int TImagingView::UnlockUpdateNoPaint() {
    if (FUpdateLockCount > 0) --FUpdateLockCount;
    return FUpdateLockCount;
}

void TImagingView::DoViewChange(int change) {
    if (OnViewChange) OnViewChange(this, change);
}

// Starts both countdowns afresh at two timer ticks, so a quick series of changes keeps pushing
// back the end. RenderLayers draws without the zoom filter until the delayed countdown has run
// out.
void TImagingView::ArmCountdowns() {
    if (DelayZoomFilter && FZoomFilter != rfNone && FGeometry.Zoom != 100) FDelayedFilterCountdown = 2;
    FViewChangeCountdown = 2;
    UpdateTimerState();
}

// Changes the zoom around the centre of the client area: the image point there is found with the
// old zoom, and the origin is chosen so that it comes back to the centre.
void TImagingView::SetZoom(double percent) {
    // Written as a negation so that NaN is refused along with zero and negative values.
    if (!(percent > 0)) return;
    percent = std::min(percent, MaxZoom);
    if (percent == FGeometry.Zoom) return;
    ArmCountdowns();
    LockUpdate();
    const int uw = GetUsableClientWidth();
    const int uh = GetUsableClientHeight();
    const double oldZoom = FGeometry.Zoom;
    // The image pixel at the centre, with the centring offset taken out. With a client of 400,
    // origin 0 and 100 percent it is 200; going to 200 percent then gives an origin of 400 - 200 =
    // 200.
    const int bx = RoundEven(((uw >> 1) + FGeometry.ViewX - FGeometry.ImageOffsetX) * 100.0 / oldZoom);
    const int by = RoundEven(((uh >> 1) + FGeometry.ViewY - FGeometry.ImageOffsetY) * 100.0 / oldZoom);
    RecomputeFactors(percent);
    // Clamped with the limits of the new zoom, so that zooming in keeps the
    // centre point even when the old origin was at its old limit.
    TViewGeometry next = FGeometry;
    next.ClientWidth = uw;
    next.ClientHeight = uh;
    // The limits are computed for a trial copy with a zero origin, so the old origin has no
    // influence on them.
    next.ViewX = next.ViewY = 0;
    next.ComputeDrawArea();
    next.ComputeVisibleArea();
    int maxX, maxY;
    next.GetMaxViewXY(maxX, maxY);
    FGeometry.ViewX = std::clamp(TruncInt(bx * percent / 100 - (uw >> 1)), 0, std::max(maxX, 0));
    FGeometry.ViewY = std::clamp(TruncInt(by * percent / 100 - (uh >> 1)), 0, std::max(maxY, 0));
    Update();
    // Releases just the lock taken above. If a caller such as ZoomAtPoint holds its own, the Paint
    // below returns without drawing.
    UnlockUpdateNoPaint();
    Paint();
    LockUpdate();
    Update();
    UnlockUpdateNoPaint();
    DoViewChange(1);
}

// Brings the image point under (x, y) to the centre of the client area, as far as the scroll
// limits allow. The point is read before SetZoom, since the conversion depends on the old zoom.
void TImagingView::ZoomAtPoint(int x, int y, double percent) {
    LockUpdate();
    const int bx = ScreenToBitmapX(x);
    const int by = ScreenToBitmapY(y);
    SetZoom(percent);
    // Uses the zoom actually in force, because SetZoom may have capped or refused the requested
    // value.
    ScrollTo(TruncInt(bx * FGeometry.Zoom / 100 - GetUsableClientWidth() / 2),
             TruncInt(by * FGeometry.Zoom / 100 - GetUsableClientHeight() / 2));
    UnlockUpdate();
}

void TImagingView::ScrollTo(int x, int y) {
    if (x == FGeometry.ViewX && y == FGeometry.ViewY) return;
    int maxX, maxY;
    GetMaxViewXY(maxX, maxY);
    x = std::clamp(x, 0, std::max(maxX, 0));
    y = std::clamp(y, 0, std::max(maxY, 0));
    // Tested again after clamping, so pushing against a limit causes no repaint and no event.
    if (x == FGeometry.ViewX && y == FGeometry.ViewY) return;
    ArmCountdowns();
    FGeometry.ViewX = x;
    FGeometry.ViewY = y;
    // Zoom and client size are unchanged, so the visible part is all that has to be computed
    // again, without a full Update.
    FGeometry.ComputeVisibleArea();
    FBufferDirty = true;
    FFullRepaint = true;
    Paint();
    DoViewChange(0);
    SetBarPositions();
}

// The comparison comes before the clamp: a request beyond the limit repaints and raises the event
// even if the origin ends up where it was.
void TImagingView::SetViewX(int x) {
    if (x == FGeometry.ViewX) return;
    int maxX, maxY;
    GetMaxViewXY(maxX, maxY);
    ArmCountdowns();
    FGeometry.ViewX = std::clamp(x, 0, std::max(maxX, 0));
    FGeometry.ComputeVisibleArea();
    FBufferDirty = true;
    FFullRepaint = true;
    Paint();
    DoViewChange(0);
    SetBarPositions();
}

void TImagingView::SetViewY(int y) {
    if (y == FGeometry.ViewY) return;
    int maxX, maxY;
    GetMaxViewXY(maxX, maxY);
    ArmCountdowns();
    FGeometry.ViewY = std::clamp(y, 0, std::max(maxY, 0));
    FGeometry.ComputeVisibleArea();
    FBufferDirty = true;
    FFullRepaint = true;
    Paint();
    DoViewChange(0);
    SetBarPositions();
}

// Update reaches UpdateScrollBars only if the view has a parent window or is visible, so bars that
// are no longer allowed are hidden here directly.
void TImagingView::SetScrollBars(TScrollStyle value) {
    FScrollBars = value;
    if (value != ssVertical && value != ssBoth && FVBarShown) {
        FVBarShown = false;
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    if (value != ssHorizontal && value != ssBoth && FHBarShown) {
        FHBarShown = false;
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    Update();
}

void TImagingView::SetCenter(bool value) {
    if (value == FGeometry.Center) return;
    FGeometry.Center = value;
    Update();
}

void TImagingView::SetZoomFilter(TResampleFilter value) {
    // Also what a mouse interaction restores at its release.
    FSavedZoomFilter = value;
    if (value == FZoomFilter) return;
    FZoomFilter = value;
    Update();
}

// Turns a scroll command into a new origin and leaves the clamping to SetViewX and SetViewY. For
// the thumb codes, position is in bar units; the other codes ignore it.
void TImagingView::HandleScroll(bool horizontal, TScrollCode code, int position) {
    const int origin = horizontal ? FGeometry.ViewX : FGeometry.ViewY;
    const TPxScrollBarParams& params = horizontal ? HScrollBarParams : VScrollBarParams;
    const double factor = horizontal ? FHScrollFactor : FVScrollFactor;
    const int client = horizontal ? GetUsableClientWidth() : GetUsableClientHeight();
    // The screen size of one image pixel, at least 1: 3 at 350 percent, 1 at 50 percent. A
    // LineStep of 10 at 300 percent moves by 30 pixels, while -1 means a single such step.
    const int s = std::max(TruncInt(FGeometry.Zoom / 100), 1);
    int v = origin;
    switch (code) {
    case scLineUp: v = origin - (params.LineStep == -1 ? s : s * params.LineStep); break;
    case scLineDown: v = origin + (params.LineStep == -1 ? s : s * params.LineStep); break;
    // A PageStep of -1 scrolls by a whole client area.
    case scPageUp: v = origin - (params.PageStep == -1 ? client : s * params.PageStep); break;
    case scPageDown: v = origin + (params.PageStep == -1 ? client : s * params.PageStep); break;
    case scThumbPosition: v = TruncInt(position * factor); break;
    case scThumbTrack:
        // Without tracking v stays at the origin, and the setter returns without doing anything
        // until the release arrives as scThumbPosition.
        if (params.Tracking) v = TruncInt(position * factor);
        break;
    case scTop: v = 0; break;
    case scBottom: {
        int mx, my;
        GetMaxViewXY(mx, my);
        v = horizontal ? mx : my;
        break;
    }
    case scEndScroll: break;
    }
    if (horizontal) SetViewX(v);
    else SetViewY(v);
}

void TImagingView::OnBarAction(bool horizontal, int action) {
    QScrollBar* bar = horizontal ? horizontalScrollBar() : verticalScrollBar();
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub: HandleScroll(horizontal, scLineUp, 0); break;
    case QAbstractSlider::SliderSingleStepAdd: HandleScroll(horizontal, scLineDown, 0); break;
    case QAbstractSlider::SliderPageStepSub: HandleScroll(horizontal, scPageUp, 0); break;
    case QAbstractSlider::SliderPageStepAdd: HandleScroll(horizontal, scPageDown, 0); break;
    case QAbstractSlider::SliderToMinimum: HandleScroll(horizontal, scTop, 0); break;
    case QAbstractSlider::SliderToMaximum: HandleScroll(horizontal, scBottom, 0); break;
    case QAbstractSlider::SliderMove:
        // A move while the slider is held is a drag and respects Tracking; a move from any other
        // source is taken as final.
        if (bar->isSliderDown()) HandleScroll(horizontal, scThumbTrack, bar->sliderPosition());
        else HandleScroll(horizontal, scThumbPosition, bar->sliderPosition());
        // After a move the slider keeps the position the user gave it, so the correction below is
        // skipped.
        return;
    default: return;
    }
    // The bar shows the view's origin, not the toolkit's own step.
    const int pos =
        TruncInt((horizontal ? FGeometry.ViewX : FGeometry.ViewY) / (horizontal ? FHScrollFactor : FVScrollFactor));
    const QSignalBlocker block(bar);
    // Qt emits actionTriggered after moving the slider but before taking over its value, so the
    // position set here is the one that counts. The blocker keeps this correction from being
    // reported as another move.
    bar->setSliderPosition(pos);
}

// Returns false only when the wheel action is switched off. Action 1 scrolls vertically and action
// 2 zooms.
bool TImagingView::HandleWheel(int delta, int x, int y) {
    const TPxMouseWheelParams& w = MouseWheelParams;
    if (w.Action == 0) return false;
    // Only the sign of delta matters, not its size. A positive delta scrolls towards the top or
    // lowers the zoom, unless InvertDirection is set.
    int d = delta > 0 ? -1 : 1;
    if (w.InvertDirection) d = -d;
    if (w.Action == 1) {
        // Variation 0 counts Amount in image pixels: 20 at 300 percent moves by 60. Otherwise
        // Amount is a percentage of the client height: 10 at a height of 400 moves by 40, with at
        // least one pixel.
        if (w.Variation == 0) SetViewY(FGeometry.ViewY + d * std::max(TruncInt(FGeometry.Zoom / 100), 1) * w.Amount);
        else SetViewY(FGeometry.ViewY + d * std::max(RoundEven(GetUsableClientHeight() * w.Amount / 100.0), 1));
    } else if (w.Action == 2) {
        // With Variation 0 Amount is added in percentage points, so 25 takes 200 to 225. Otherwise
        // it is relative to the present zoom, and 25 takes 200 to 250. A result of zero or less is
        // refused by SetZoom.
        const double z = w.Variation == 0 ? FGeometry.Zoom + d * w.Amount
                                          : FGeometry.Zoom + d * std::max(RoundEven(w.Amount * FGeometry.Zoom / 100), 1);
        if (w.ZoomAtMouse) ZoomAtPoint(x, y, z);
        else SetZoom(z);
    }
    return true;
}

// Scrolls by a percentage of the client size whatever Action and Variation say, because it also
// serves the bars and the sideways wheel.
void TImagingView::WheelScroll(bool horizontal, int delta) {
    if (delta == 0) return;
    int d = delta > 0 ? -1 : 1;
    if (MouseWheelParams.InvertDirection) d = -d;
    const int client = horizontal ? GetUsableClientWidth() : GetUsableClientHeight();
    const int step = d * std::max(RoundEven(client * MouseWheelParams.Amount / 100.0), 1);
    if (horizontal) SetViewX(FGeometry.ViewX + step);
    else SetViewY(FGeometry.ViewY + step);
}

void TImagingView::KeepStateOnFailure(const std::function<void()>& interaction) {
    // An exception in the middle of SetZoom or ZoomAtPoint would leave the lock count raised and
    // the view frozen, so the count is restored together with the geometry.
    const TViewGeometry kept = FGeometry;
    const int locks = FUpdateLockCount;
    try {
        interaction();
    } catch (const std::exception&) {
        FGeometry = kept;
        FUpdateLockCount = locks;
        FBufferDirty = FFullRepaint = true;
        // The restoring Update can fail for the same reason as the interaction. That is swallowed
        // too, since Qt does not support exceptions leaving an event handler.
        try {
            Update();
            DoViewChange(1);
        } catch (const std::exception&) {
        }
    }
}

void TImagingView::wheelEvent(QWheelEvent* event) {
    const QPoint pos = event->position().toPoint();
    const QPoint delta = event->angleDelta();
    // Accepted in each case, so a parent scroll area does not scroll along with the view.
    event->accept();
    if (MouseWheelParams.Action == 0) {
        QAbstractScrollArea::wheelEvent(event); // to the bars, whose wheel comes back through eventFilter
        return;
    }
    // Only the vertical wheel zooms; a horizontal one (tilt wheel, sideways
    // swipe) scrolls sideways, as in other views.
    if (delta.y() == 0) KeepStateOnFailure([&] { WheelScroll(true, delta.x()); });
    else KeepStateOnFailure([&] { HandleWheel(delta.y(), pos.x(), pos.y()); });
}

bool TImagingView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Wheel && (watched == horizontalScrollBar() || watched == verticalScrollBar())) {
        const QPoint delta = static_cast<QWheelEvent*>(event)->angleDelta();
        const bool horizontal = watched == horizontalScrollBar();
        // An ordinary wheel reports vertical movement even over the horizontal bar, so y is
        // preferred and x used when y is zero. Returning true keeps the bar from adding its own
        // step.
        KeepStateOnFailure([&] { WheelScroll(horizontal, delta.y() != 0 ? delta.y() : delta.x()); });
        return true;
    }
    return TPxView::eventFilter(watched, event);
}

void TImagingView::scrollContentsBy(int, int) {
    // Scrolling goes through HandleScroll; the bar positions only follow.
}

void TImagingView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // The pointer is empty once the destructor has released the transition, hence the test.
    if (FTransition) FTransition->StopTransition();
    // Layout and bar changes made by Update send resize events themselves; running Update again
    // from here would recurse.
    if (FUpdateDepth == 0) Update();
}

void TImagingView::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    // The buffer is not marked dirty, so a focus change costs just a copy and a new selection
    // border.
    viewport()->update();
}

void TImagingView::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

// ---------------------------------------------------------------- timer

void TImagingView::SetTimer(std::unique_ptr<TViewTimer> timer) {
    if (FTimer) FTimer->SetEnabled(false);
    FTimer = std::move(timer);
    // The timer must not be null. The callback is set before UpdateTimerState may enable it.
    FTimer->OnTimer = [this] { TimerTick(); };
    UpdateTimerState();
}

// The timer runs only during a countdown or while a visible selection is animated, so an idle view
// gets no ticks. Code that changes one of these conditions has to call this afterwards.
void TImagingView::UpdateTimerState() {
    if (FTimer)
        FTimer->SetEnabled(FDelayedFilterCountdown > 0 || FViewChangeCountdown > 0 ||
                           (FRecord.Visible && FRecord.Animated));
}

void TImagingView::TimerTick() {
    bool borderChanged = false;
    if (FDelayedFilterCountdown > 0) {
        --FDelayedFilterCountdown;
        // The countdown has reached zero, so this Update leads to a rendering with the real zoom
        // filter.
        if (FDelayedFilterCountdown == 0) Update();
    }
    if (FViewChangeCountdown > 0) {
        --FViewChangeCountdown;
        borderChanged = FViewChangeCountdown == 0 && HideBorderWhileChanging;
    }
    // The animation pauses while a selection is being drawn, resized by a grip or moved.
    if (FRecord.Visible && FRecord.Animated && !FDrag.Drawing() && FDrag.GripDrag < 0 && FDrag.MoveDrag < 0) {
        FRecord.AdvancePhase();
        ++FAnimationCounter;
        borderChanged = true;
    }
    // Only the border is painted again; the buffer stays as it is.
    if (borderChanged && FRecord.Visible && HasParentWindow() && FUpdateLockCount == 0 && !FAutoScrolling) {
        // Remembered so that paintEvent can recognise a paint that covers nothing but the border
        // and skip copying the buffer.
        FTickRegion = BorderRegion();
        viewport()->update(FTickRegion);
    }
    UpdateTimerState();
}

// ---------------------------------------------------------------- painting

void TImagingView::SetBackgroundStyle(TPxBackgroundStyle value) {
    FBackgroundStyle = value;
    viewport()->update();
    // The style also determines the margins of the automatic zoom, so the geometry has to be
    // computed again.
    Update();
}

// Renders into the buffer at once instead of waiting for the paint event, then asks Qt to show the
// result. It does nothing while locked, without a parent window or with an empty client area.
void TImagingView::Paint() {
    if (!HasParentWindow()) return;
    const int cw = GetUsableClientWidth(), ch = GetUsableClientHeight();
    if (cw <= 0 || ch <= 0 || FUpdateLockCount > 0) return;
    try {
        PaintBuffer(QRect(0, 0, cw, ch));
    } catch (...) {
        // Painting never raises.
    }
    viewport()->update();
}

// Unlike Paint, this ignores locks, works without a parent window and lets exceptions through to
// the caller.
void TImagingView::RenderNow() {
    FBufferDirty = true;
    PaintBuffer(QRect(0, 0, GetUsableClientWidth(), GetUsableClientHeight()));
}

void TImagingView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    // While a transition supplies the frame, the normal picture, the selection and OnPaint are all
    // skipped.
    if (FTransition && FTransition->PaintFrame(painter)) return;
    const int cw = GetUsableClientWidth(), ch = GetUsableClientHeight();
    if (!HasParentWindow() || cw <= 0 || ch <= 0) return;
    try {
        const QRect client(0, 0, cw, ch);
        if (FUpdateLockCount > 0) {
            // Locked: show what the buffer already holds.
            if (!FBuffer.isNull()) painter.drawImage(event->rect(), FBuffer, event->rect());
            return;
        }
        QRect rect = FFullRepaint ? client : event->rect();
        if (rect.width() == 0 || rect.height() == 0) rect = client;
        PaintBuffer(rect);
        // Cleared only after a successful rendering, so a failed one is tried again over the whole
        // client area.
        FFullRepaint = false;
        // A paint that a border tick alone asked for covers border pixels
        // only, and the border paints every one of them.
        const bool borderOnly = !FTickRegion.isEmpty() && event->region().subtracted(FTickRegion).isEmpty();
        FTickRegion = QRegion();
        if (!borderOnly) {
            const QRect shown = rect.united(event->rect()).intersected(client);
            painter.drawImage(shown, FBuffer, shown);
        }
        // Drawn on the viewport and not into the buffer, which is why the border can move without
        // the layers being rendered again.
        PaintSelection(painter);
        if (OnPaint) OnPaint(this);
    } catch (...) {
        // Painting never raises.
    }
}

void TImagingView::PaintBuffer(const QRect& rect) {
    const int cw = GetUsableClientWidth(), ch = GetUsableClientHeight();
    if (FBuffer.width() != cw || FBuffer.height() != ch) {
        FBuffer = QImage(cw, ch, QImage::Format_BGR888);
        // FRows holds raw pointers into FBuffer, so it is rebuilt with each new buffer. Replacing
        // or detaching the image elsewhere would leave the pointers dangling.
        FRows.resize(static_cast<size_t>(ch));
        for (int y = 0; y < ch; ++y) FRows[static_cast<size_t>(y)] = FBuffer.scanLine(y);
        FBufferDirty = true;
    }
    if (FBufferDirty) {
        RenderLayers(FBuffer, rect);
        // Reset after the rendering, so that an exception leaves the buffer marked dirty.
        FBufferDirty = false;
    }
}

void TImagingView::RenderLayers(QImage& buffer, const QRect& clip) {
    SyncLayers();
    FGeometry.ComputeVisibleArea();
    const TViewGeometry& g = FGeometry;
    FBackgroundPainted = false;
    const QRect whole(0, 0, buffer.width(), buffer.height());
    // The channel is read at the image's own coordinates, so a size that differs stops the drawing
    // until Update has replaced the channel.
    const bool alphaMismatch =
        FImage->HasAlphaChannel() && (FImage->GetAlphaChannel()->GetWidth() != FImage->GetWidth() ||
                                      FImage->GetAlphaChannel()->GetHeight() != FImage->GetHeight());
    if (g.ViewImageWidth == 0 || g.ViewImageHeight == 0 || alphaMismatch) {
        // Nothing to draw: show the background rather than stale pixels.
        PaintBackground(buffer, whole);
        return;
    }
    // At 100 percent there is nothing to resample, and during the countdown speed goes before
    // quality.
    FLastRenderFilter = (FDelayedFilterCountdown > 0 || g.Zoom == 100) ? rfNone : FZoomFilter;
    // The row pointers come from FRows and not from the argument, so buffer has to be FBuffer.
    const TPxRenderTarget target{buffer.width(), buffer.height(), FRows.data()};
    const TPxClipRect clipRect{clip.left(), clip.top(), clip.right(), clip.bottom()};
    bool drawn = false;
    for (const auto& layer : FLayers) {
        if (!layer->Visible || g.DestWidth == 0 || g.DestHeight == 0) continue;
        if (!drawn) {
            TPxBitmap* bmp = layer->Bitmap;
            const bool visibleAlpha =
                FEnableAlphaChannel && bmp->HasAlphaChannel() && !bmp->GetAlphaChannel()->GetFull();
            // The background is skipped when the first drawn layer hides it completely: it fills
            // the buffer, has no visible alpha channel and is fully opaque.
            const bool covered = g.ImageOffsetX < 1 && g.ImageOffsetY < 1 && g.DestWidth >= buffer.width() &&
                                 g.DestHeight >= buffer.height() && !visibleAlpha && layer->Transparency == 255;
            if (!covered) PaintBackground(buffer, clip);
        }
        RenderToTBitmap(*layer->Bitmap, target, g.ScreenToBitmapXTable.data(), g.ScreenToBitmapYTable.data(),
                        &clipRect, g.ImageOffsetX, g.ImageOffsetY, g.DestWidth, g.DestHeight, g.SourceX, g.SourceY,
                        g.SourceWidth, g.SourceHeight, FEnableAlphaChannel,
                        !drawn && FBackgroundStyle == pxbsSolid, layer->Transparency, FLastRenderFilter);
        drawn = true;
    }
    if (!drawn) PaintBackground(buffer, whole);
    // Selection and grid come after the layers, so they lie on top, the grid last.
    RenderSelection(buffer);
    PaintGrid(buffer);
}

void TImagingView::PaintBackground(QImage& buffer, const QRect& clipRect) {
    FBackgroundPainted = true;
    // The clip is widened by one pixel to the right and below, then cut to the buffer.
    const QRect clip = clipRect.adjusted(0, 0, 1, 1).intersected(QRect(0, 0, buffer.width(), buffer.height()));
    if (clip.isEmpty()) return;
    const TRGBTriple bg = ColorToTriple(GetBackground());
    const TRGBTriple comp = ComplementColour(GetBackground());
    const QRect image(FGeometry.ImageOffsetX, FGeometry.ImageOffsetY, FGeometry.DestWidth, FGeometry.DestHeight);
    switch (FBackgroundStyle) {
    case pxbsSolid:
        for (int y = clip.top(); y <= clip.bottom(); ++y) FillRowRun(buffer.scanLine(y), clip.left(), clip.right() + 1, bg);
        return;
    case pxbsChessboard: {
        constexpr int kSquare = 16;
        for (int y = clip.top(); y <= clip.bottom(); ++y) {
            uint8_t* row = buffer.scanLine(y);
            for (int x = clip.left(); x <= clip.right();) {
                // The run ends at the next multiple of 16 or at the clip edge: from x = 20 it
                // reaches 32. Squares are counted from the corner of the client area, so the
                // pattern stands still while the image scrolls.
                const int end = std::min((x / kSquare + 1) * kSquare, clip.right() + 1);
                // The top-left square has the complement; rows of squares alternate.
                const bool first = ((x / kSquare) + (y / kSquare)) % 2 == 0;
                FillRowRun(row, x, end, first ? comp : bg);
                x = end;
            }
        }
        return;
    }
    default: break;
    }
    QPainter p(&buffer);
    // The patterns below are drawn at full size and merely clipped, so a partial repaint joins the
    // rest without a seam.
    p.setClipRect(clip);
    const QRect all(0, 0, buffer.width(), buffer.height());
    switch (FBackgroundStyle) {
    case pxbsHorizontal:
    case pxbsVertical:
    case pxbsFDiagonal:
    case pxbsBDiagonal:
    case pxbsCross:
    case pxbsDiagCross: {
        static constexpr Qt::BrushStyle kStyles[] = {Qt::HorPattern, Qt::VerPattern, Qt::BDiagPattern,
                                                     Qt::FDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
        // Hatch lines in the background colour over its complement.
        p.fillRect(all, ToQColor(comp));
        // The table is indexed by the distance from pxbsHorizontal, so its order must follow that
        // of the enumerators.
        p.fillRect(all, QBrush(ToQColor(bg), kStyles[FBackgroundStyle - pxbsHorizontal]));
        break;
    }
    case pxbsDiagonals:
        p.fillRect(all, ToQColor(bg));
        p.setPen(ToQColor(comp));
        p.drawLine(0, 0, all.width() - 1, all.height() - 1);
        p.drawLine(all.width() - 1, 0, 0, all.height() - 1);
        break;
    case pxbsCropped: {
        p.fillRect(all, ToQColor(ColorToTriple(clBtnFace)));
        if (image.width() >= 2 && image.height() >= 2) {
            const QRect e = image.adjusted(-ScreenEdgeWidth, -ScreenEdgeHeight, ScreenEdgeWidth - 1,
                                           ScreenEdgeHeight - 1);
            // Sunken edge: shadow outside top-left, highlight outside bottom-right.
            const QColor outerTL = ToQColor(ColorToTriple(clBtnShadow));
            const QColor outerBR = ToQColor(ColorToTriple(clBtnHighlight));
            const QColor innerTL(105, 105, 105), innerBR(227, 227, 227);
            auto frame = [&](const QRect& r, const QColor& tl, const QColor& br) {
                p.setPen(tl);
                p.drawLine(r.left(), r.bottom(), r.left(), r.top());
                p.drawLine(r.left(), r.top(), r.right(), r.top());
                // Drawn second, so the two corners shared with the left and top lines take this
                // colour.
                p.setPen(br);
                p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
                p.drawLine(r.right(), r.bottom(), r.right(), r.top());
            };
            frame(e, outerTL, outerBR);
            if (ScreenEdgeWidth > 1) frame(e.adjusted(1, 1, -1, -1), innerTL, innerBR);
        }
        break;
    }
    case pxbsCropShadow: {
        p.fillRect(all, ToQColor(ColorToTriple(clBtnFace)));
        if (image.width() >= 2 && image.height() >= 2) {
            constexpr int n = 5;
            const int x1 = image.left() + image.width(), y1 = image.top();
            const int y2 = image.top() + image.height() + 3 - 1;
            // Five one-pixel columns to the right of the image, starting five pixels below its
            // top. Each reaches one pixel lower than the one before, so they meet the rows of the
            // bottom shadow along a diagonal without overlapping.
            for (int k = 0; k < n; ++k) {
                ShadowGray(p, k, n);
                p.drawLine(x1 + k, y1 + n, x1 + k, y2 - n + k + 2);
            }
            const int bx1 = image.left(), by1 = image.top() + image.height();
            const int bx2 = image.left() + image.width() + 4 - 1;
            for (int k = 0; k < n; ++k) {
                ShadowGray(p, k, n);
                p.drawLine(bx1 + n, by1 + k, bx2 - n + k + 2, by1 + k);
            }
        }
        break;
    }
    default: break;
    }
}

void TImagingView::PaintGrid(QImage& buffer) {
    // Below 400 percent the lines would cover too much of the picture.
    if (!DisplayGrid || FGeometry.Zoom < 400 || FGeometry.SourceWidth <= 0 || FGeometry.SourceHeight <= 0) return;
    const int x0 = BitmapToScreenX(FGeometry.SourceX), x1 = BitmapToScreenX(FGeometry.SourceX + FGeometry.SourceWidth);
    const int y0 = BitmapToScreenY(FGeometry.SourceY), y1 = BitmapToScreenY(FGeometry.SourceY + FGeometry.SourceHeight);
    // Inverting lines: where a row and a column line cross the pixel flips twice.
    for (int c = FGeometry.SourceX; c <= FGeometry.SourceX + FGeometry.SourceWidth; ++c) {
        const int x = BitmapToScreenX(c);
        for (int y = y0; y < y1; ++y) InvertPixel(buffer, x, y);
    }
    for (int r = FGeometry.SourceY; r <= FGeometry.SourceY + FGeometry.SourceHeight; ++r) {
        // The last row equals the end of the source area and draws the closing line; if it lies
        // outside the buffer, InvertPixel ignores it.
        const int y = BitmapToScreenY(r);
        for (int x = x0; x < x1; ++x) InvertPixel(buffer, x, y);
    }
}

// Draws the visible part of the current image alone onto another canvas, without other layers,
// background, selection or alpha. An image kept in a mapped file is not drawn.
void TImagingView::DrawTo(TCanvas& canvas) {
    const TViewGeometry& g = FGeometry;
    try {
        if (FImage->GetLocation() == LocationMappedFile || FImage->GetHeight() == 0) return;
        if (g.DrawWidth <= 0 || g.DrawHeight <= 0 || g.ZoomedWidth <= 0 || g.ZoomedHeight <= 0) return;
        const int w = FImage->GetWidth(), h = FImage->GetHeight();
        // Converts the visible part from screen to image pixels. A 200-pixel image zoomed to 400
        // with origin 100 and a drawn width of 300 starts at 50 and takes 150 pixels; the minimum
        // keeps rounding from reading past the edge.
        const int sx = RoundEven(static_cast<double>(g.ViewX) * w / g.ZoomedWidth);
        const int sy = RoundEven(static_cast<double>(g.ViewY) * h / g.ZoomedHeight);
        const int sw = std::min(RoundEven(static_cast<double>(w) / g.ZoomedWidth * g.DrawWidth), w - sx);
        const int sh = std::min(RoundEven(static_cast<double>(h) / g.ZoomedHeight * g.DrawHeight), h - sy);
        if (sw <= 0 || sh <= 0) return;
        QImage out(g.DrawWidth, g.DrawHeight, QImage::Format_BGR888);
        out.fill(Qt::black);
        std::vector<uint8_t*> rows(static_cast<size_t>(out.height()));
        for (int y = 0; y < out.height(); ++y) rows[static_cast<size_t>(y)] = out.scanLine(y);
        const TPxRenderTarget target{out.width(), out.height(), rows.data()};
        // The zoom filter applies at once here, without regard to the delay countdown used on
        // screen.
        const TResampleFilter filter = (FZoomFilter != rfNone && g.Zoom != 100) ? FZoomFilter : rfNone;
        RenderToTBitmap(*FImage, target, nullptr, nullptr, nullptr, 0, 0, out.width(), out.height(), sx, sy, sw, sh,
                        false, false, 255, filter);
        canvas.Painter().drawImage(QPoint(0, 0), out);
    } catch (const std::exception& e) {
        // The caller gets no sign of a failure; the message goes to the debug output only.
        OutputDebugString(std::string("[DrawTo] ") + e.what());
    }
}

} // namespace sx
