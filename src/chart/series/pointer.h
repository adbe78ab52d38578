#pragma once
// The settings of the point symbol that point, line and similar series draw
// at their points: style, half sizes, margins, 3D look, gradient, brush and
// pen. Callouts are pointers too. Changes repaint the owning series.
#include "chart/panel/plotshape.h"

#include <memory>

namespace sx {

class TChartSeries;
class TPlotCanvas3D;

enum TSeriesPointerStyle : uint8_t {
    psRectangle, psCircle, psTriangle, psDownTriangle, psCross, psDiagCross, psStar, psDiamond, psSmallDot,
    psNothing, psLeftTriangle, psRightTriangle,
};

class TSeriesPointer : public TPlotCustomShapeBrushPen {
    SX_CLASS_INFO()
public:
    // Brush and pen in clPlotColor (the point's colour when drawn).
    explicit TSeriesPointer(TChartSeries* series = nullptr);
    ~TSeriesPointer() override;

    TChartSeries* Series() const { return FSeries; }

    bool Dark3D() const { return FDark3D; }
    void SetDark3D(bool v) { Store(FDark3D, v); }
    bool Draw3D() const { return FDraw3D; }
    void SetDraw3D(bool v) { Store(FDraw3D, v); }
    // Made on first read, invisible.
    TPlotGradient& Gradient();
    const TPlotGradient* GradientIfAny() const { return FGradient.get(); }
    void SetGradient(const TPlotGradient* gradient);
    // Half width and half height in pixels: a value <= 0 raises
    // ChartException and keeps the size.
    int HorizSize() const { return FHorizSize; }
    void SetHorizSize(int v);
    int VertSize() const { return FVertSize; }
    void SetVertSize(int v);
    bool InflateMargins() const { return FInflateMargins; }
    void SetInflateMargins(bool v) { Store(FInflateMargins, v); }
    TSeriesPointerStyle Style() const { return FStyle; }
    void SetStyle(TSeriesPointerStyle v) { Store(FStyle, v); }

    // The brush colour.
    TColor GetColor() const { return BrushIfAny()->Color(); }
    void SetColor(TColor colour) { Brush().SetColor(colour); }

    // Whether editors may change the sizes.
    bool AllowSizeChange() const { return FAllowSizeChange; }
    void SetAllowSizeChange(bool v) { FAllowSizeChange = v; }
    // Off: a gradient ends in the point's colour; on (callouts): in its own.
    bool FullGradient() const { return FFullGradient; }
    void SetFullGradient(bool v) { FFullGradient = v; }

    // Dark3D, Draw3D, Gradient, HorizSize, InflateMargins, Style, VertSize,
    // then brush, pen and visibility.
    void Assign(const TPersistent& source) override;

    // ---- Drawing
    // Pen and brush in the point's colour where their own is clPlotColor
    // (a patterned brush then draws black on the point's colour).
    void PrepareCanvas(TPlotCanvas3D& canvas, TColor colour) const;
    // The shape at (x, y) with HorizSize and VertSize on the series' chart,
    // in 3D when the chart shows 3D.
    void Draw(int x, int y, TColor colour, TSeriesPointerStyle style) const;
    // The shape of half sizes (hw, hh) centred at (x, y); in 3D at the
    // series' depths, solid where Draw3D asks. The gradient follows when
    // visible.
    void DrawShape(TPlotCanvas3D& canvas, bool is3D, int x, int y, int hw, int hh, TColor colour,
                   TSeriesPointerStyle style) const;
    // Visible and InflateMargins: each side at least the half size + 1.
    void HorizontalMargins(int& left, int& right) const;
    void VerticalMargins(int& top, int& bottom) const;

private:
    void CheckSize(int v) const;
    void FillGradient(TPlotCanvas3D& canvas, bool is3D, int x, int y, int hw, int hh, TColor colour,
                      TSeriesPointerStyle style) const;

    TChartSeries* FSeries;
    bool FDark3D = true;
    bool FDraw3D = true;
    std::unique_ptr<TPlotGradient> FGradient;
    int FHorizSize = 4;
    int FVertSize = 4;
    bool FInflateMargins = true;
    TSeriesPointerStyle FStyle = psRectangle;
    bool FAllowSizeChange = true;
    bool FFullGradient = false;
};

} // namespace sx
