#pragma once
// The fast line: a polyline through the points with one pen and no per-point
// work beyond the two axis positions. Points on the pixel of the previous
// one are skipped (with DrawAllPoints false, any point on the same column),
// null points can break the line, stairs step horizontally or vertically
// first, and with AutoRepaint false a new point draws its one segment on the
// chart's canvas instead of repainting the chart.
#include "chart/series/series.h"

#include <vector>

namespace sx {

// A series drawn with one line pen: LinePen is the series' pen.
class TCustomLineSeries : public TChartSeries {
    SX_CLASS_INFO()
public:
    explicit TCustomLineSeries(TComponent* owner = nullptr) : TChartSeries(owner) {}

    TChartPen& LinePen() { return Pen(); }
    const TChartPen* LinePenIfAny() const { return PenIfAny(); }
    void SetLinePen(const TChartPen* pen) { SetPen(pen); }
};

class TFastLineSeries : public TCustomLineSeries {
    SX_CLASS_INFO()
public:
    explicit TFastLineSeries(TComponent* owner = nullptr);

    bool AutoRepaint() const { return FAutoRepaint; }
    void SetAutoRepaint(bool v) { FAutoRepaint = v; }
    bool DrawAllPoints() const { return FDrawAllPoints; }
    void SetDrawAllPoints(bool v) { UpdateField(FDrawAllPoints, v); }
    bool IgnoreNulls() const { return FIgnoreNulls; }
    void SetIgnoreNulls(bool v) { UpdateField(FIgnoreNulls, v); }
    bool InvertedStairs() const { return FInvertedStairs; }
    void SetInvertedStairs(bool v) { UpdateField(FInvertedStairs, v); }
    bool Stairs() const { return FStairs; }
    void SetStairs(bool v) { UpdateField(FStairs, v); }

    // The line pen's colour follows the series colour and the other way round.
    void SetSeriesColor(TColor v) override;
    void SetPen(const TChartPen* pen) override;
    void JoinedChart() override;

    std::string EditorClassName() const override { return "TFastLineSeriesEditor"; }
    void HorizontalAxisMargins(int& left, int& right) const override;
    void VerticalAxisMargins(int& top, int& bottom) const override;

    void DrawValueRange() override;
    void DrawPoint(int index) override;
    // With AutoRepaint off: the new segment only, no OnAfterAdd, no repaint.
    void PointAdded(int index) override;
    // The point at the pixel, or the start of the segment through it; -1.
    int PointAtPixel(int x, int y) const;

    // The legend symbol: the drawing pen, a horizontal line through the
    // middle of the rectangle.
    void PrepareLegendSymbol(int legendIndex, TColor& back, TBrushStyle& style) override;
    void DrawPointRect(int legendIndex, const TRect& r, const TLegendSymbolLook& look) override;

    void FillSubGallery(const std::function<void(const std::string&)>& add) const override;
    void ApplySubGalleryVariant(int variant) override;

private:
    // Pen, clear brush, transparent background.
    void PrepareCanvas();
    // Moves the pen to point i's pixel and makes it the last position.
    void StartAt(int index);
    void DrawTo(TPlotCanvas3D& canvas, int x, int y, bool null);
    // The last index from index on whose pixel lies on the last column
    // (positions ascending).
    int LastOnColumn(const TChartAxis& axis, const double* xs, int index, int last) const;
    // Draws the collected run of joined points as one polyline.
    void FlushRun(TPlotCanvas3D& canvas);

    bool FAutoRepaint = true;
    bool FDrawAllPoints = true;
    bool FIgnoreNulls = true;
    bool FInvertedStairs = false;
    bool FStairs = false;
    int FLastX = 0, FLastY = 0;
    bool FLastNull = false;
    // While a flat drawing collects its runs (kept between drawings, so
    // that a redraw allocates nothing).
    bool FBatching = false;
    std::vector<TPoint> FRun;
};

} // namespace sx
