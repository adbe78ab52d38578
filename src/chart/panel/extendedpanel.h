#pragma once
// The chart panel with what a chart's background and interaction need: a
// back image (stretched, tiled or centred), a background gradient, the
// panel's drop shadow and frame, the mouse zoom settings, the panning mode,
// the rubber band of a zoom, and the zoom, scroll and undo-zoom events.
// The chart zooms and scrolls its axes; here are the settings and state.
#include "chart/panel/plotpanel.h"

namespace sx {

enum TPanningMode : uint8_t { pmNone, pmHorizontal, pmVertical, pmBoth };
enum TPlotBackImageMode : uint8_t { pbmStretch, pbmTile, pbmCenter };
enum TPlotZoomDirection : uint8_t { tzdHorizontal, tzdVertical, tzdBoth };

// The rubber band's fill: white, clear.
class TPlotZoomBrush : public TChartBrush {
    SX_CLASS_INFO()
public:
    explicit TPlotZoomBrush(TNotifyEvent onChange = {});
};

// The rubber band's outline: white, which is also its stored default.
class TPlotZoomPen : public TChartPen {
    SX_CLASS_INFO()
public:
    explicit TPlotZoomPen(TNotifyEvent onChange = {});
};

class TPlotZoom : public TZoomPanning {
    SX_CLASS_INFO()
public:
    explicit TPlotZoom(TNotifyEvent onChange = {}) : TZoomPanning(std::move(onChange)) {}
    ~TPlotZoom() override;

    bool Allow() const { return FAllow; }
    void SetAllow(bool v) { Store(FAllow, v); }
    bool Animated() const { return FAnimated; }
    void SetAnimated(bool v) { Store(FAnimated, v); }
    int AnimatedSteps() const { return FAnimatedSteps; }
    void SetAnimatedSteps(int v) { Store(FAnimatedSteps, v); }
    // Made on first read; writing nothing frees it.
    TPlotZoomBrush& Brush();
    const TPlotZoomBrush* BrushIfAny() const { return FBrush.get(); }
    void SetBrush(const TPlotZoomBrush* v) { WriteSubObject(*this, FBrush, v); }
    TPlotZoomDirection Direction() const { return FDirection; }
    void SetDirection(TPlotZoomDirection v) { Store(FDirection, v); }
    TShiftState KeyShift() const { return FKeyShift; }
    void SetKeyShift(TShiftState v) { Store(FKeyShift, v); }
    // Smaller rectangles do not zoom.
    int MinimumPixels() const { return FMinimumPixels; }
    void SetMinimumPixels(int v) { Store(FMinimumPixels, v); }
    TMouseButton MouseButton() const { return FMouseButton; }
    void SetMouseButton(TMouseButton v) { Store(FMouseButton, v); }
    TPlotZoomPen& Pen();
    const TPlotZoomPen* PenIfAny() const { return FPen.get(); }
    void SetPen(const TPlotZoomPen* v) { WriteSubObject(*this, FPen, v); }

    // Everything but MinimumPixels.
    void Assign(const TPersistent& source) override;

private:
    bool FAllow = true;
    bool FAnimated = false;
    int FAnimatedSteps = 8;
    std::unique_ptr<TPlotZoomBrush> FBrush;
    TPlotZoomDirection FDirection = tzdBoth;
    TShiftState FKeyShift;
    int FMinimumPixels = 16;
    TMouseButton FMouseButton = mbLeft;
    std::unique_ptr<TPlotZoomPen> FPen;
};

class TCustomPlotPanelExtended : public TCustomPlotPanel {
    SX_CLASS_INFO()
public:
    explicit TCustomPlotPanelExtended(TComponent* owner = nullptr, QWidget* parent = nullptr);
    ~TCustomPlotPanelExtended() override;

    TPanningMode AllowPanning() const { return FAllowPanning; }
    void SetAllowPanning(TPanningMode v) { FAllowPanning = v; }
    // Made on first read, repainting when it changes; writing nothing frees it.
    TPicture& BackImage();
    const TPicture* BackImageIfAny() const { return FBackImage.get(); }
    void SetBackImage(const TPicture* picture);
    // Inside the chart rectangle (the walls draw it) instead of over the panel.
    bool BackImageInside() const { return FBackImageInside; }
    void SetBackImageInside(bool v) { UpdateBooleanField(FBackImageInside, v); }
    TPlotBackImageMode BackImageMode() const { return FBackImageMode; }
    void SetBackImageMode(TPlotBackImageMode v);
    // The back image's transparency: false, and nothing written, while no
    // graphic is loaded.
    bool BackImageTransp() const;
    void SetBackImageTransp(bool v);
    // Made on first read, repainting when it changes.
    TPlotGradient& Gradient();
    const TPlotGradient* GradientIfAny() const { return FGradient.get(); }
    void SetGradient(const TPlotGradient& gradient) { Gradient().Assign(gradient), Invalidate(); }
    TPlotZoom& Zoom() { return *FZoom; }
    void SetZoom(const TPlotZoom& zoom) { FZoom->Assign(zoom); }

    TNotifyEvent OnAfterDraw, OnScroll, OnUndoZoom, OnZoom;
    // Set by the chart when it zooms, cleared by UndoZoom.
    bool Zoomed = false;

    // Fires OnUndoZoom, repaints, clears Zoomed.
    virtual void UndoZoom();
    // The shadow, the background, the back image and the bevels of rect, at
    // the start of each drawing.
    virtual void DrawPanelFrame(TRect rect);
    // The gradient, or the panel's colour (not while printing).
    virtual void FillBackground(const TRect& rect);
    // The back image into rect at depth z (0 flat).
    void DrawBackImage(TRect rect, int z);
    // The rubber band of the zoom rectangle, in the zoom's pen and brush
    // mixed with the background: drawn twice it is gone. It goes into the
    // buffer, which the window then shows.
    void DrawZoomRectangle();

    // Back image, BackImageInside, BackImageMode, gradient, AllowPanning and
    // zoom of another extended panel, then the panel's own.
    void Assign(const TPersistent& source) override;
    // "AllowZoom", "AnimatedZoom" and "AnimatedZoomSteps" (read only) and
    // "PrintMargins", four percents, stored unless all are 15.
    void DefineProperties(std::vector<TDefinedProperty>& properties) override;

private:
    TPanningMode FAllowPanning = pmBoth;
    std::unique_ptr<TPicture> FBackImage;
    bool FBackImageInside = false;
    TPlotBackImageMode FBackImageMode = pbmStretch;
    std::unique_ptr<TPlotGradient> FGradient;
    std::unique_ptr<TPlotZoom> FZoom;
};

} // namespace sx
