/*
 * Paints one series' symbol on its chart's canvas with the series' pen, brush and colour, letting
 * a TLegendSymbolShape adjust them first, and puts the brush style and the repaint flag back
 * afterwards.
 */
#include "chart/series/legendsymbol.h"

#include "chart/canvas/plotcanvas3d.h"
#include "chart/control/axispanel.h"
#include "chart/series/series.h"

namespace sx {

void DrawLegendSymbol(TChartSeries& series, const TRect& r) {
    TCustomAxisPanel* chart = series.ParentChart();
    if (!chart || series.ColorEachPoint()) return;
    TPlotCanvas3D& canvas = chart->Canvas();
    const TColor colour = series.SeriesColor();
    if (colour == clNone) return;
    // Drawing the symbol must not repaint the chart.
    const bool repaint = chart->RepaintEnabled;
    chart->RepaintEnabled = false;
    TColor back = chart->Color();
    TChartBrush& brush = series.Brush();
    const TBrushStyle oldStyle = brush.Style();
    TBrushStyle style = oldStyle;
    canvas.SelectPen(series.Pen());
    auto* shape = dynamic_cast<TLegendSymbolShape*>(&series);
    if (shape) shape->PrepareLegendSymbol(back, style);
    // PrepareLegendSymbol may leave clPlotColor in back; here it stands for the chart's own
    // colour.
    if (back == clPlotColor) back = chart->Color();
    const bool pattern = brush.ImageIfAny() && brush.ImageIfAny()->HasGraphic();
    // A brush with an image keeps its style, so a prepared style only reaches plain brushes.
    if (style != oldStyle && !pattern) brush.SetStyle(style);
    canvas.AssignBrushColor(brush, colour, back);
    if (shape) shape->DrawPointRect(r);
    else canvas.Rectangle(r);
    if (brush.Style() != oldStyle) brush.SetStyle(oldStyle);
    chart->RepaintEnabled = repaint;
}

} // namespace sx
