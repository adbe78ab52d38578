// A series' symbol in the legend: a rectangle in the series' brush and the
// row's colour.
#include "chart/control/axispanel.h"
#include "chart/series/series.h"
#include "core/pxhelpers.h"

namespace sx {

void TChartSeries::DrawLegendSymbol(int legendIndex, const TRect& r, const TLegendSymbolLook& look) {
    // A series of many colours has no one colour to show for itself.
    if (legendIndex == -1 && ColorEachPoint()) return;
    TCustomAxisPanel* chart = ParentChart();
    if (!chart || !chart->Canvas().Device()) return;
    TPlotCanvas3D& canvas = chart->Canvas();
    // Touching the brush below must not queue a repaint.
    const bool repaintWas = chart->RepaintEnabled;
    chart->RepaintEnabled = false;
    const TColor colour = legendIndex == -1 ? SeriesColor() : LegendItemColor(legendIndex);
    // The symbol's brush makes the background opaque in its back colour
    // (the panel's, for some types): the legend's next text must still
    // stand on the legend's own background, as the first one did.
    const int bkMode = canvas.GetBkMode();
    const TColor bkColour = canvas.GetBkColor();
    TDeviceBrush b = canvas.Brush();
    b.Color = colour;
    canvas.SetDeviceBrush(b);
    if (colour != clNone) {
        TColor back = look.BackColor;
        TBrushStyle style = Brush().Style();
        // The series pen, which the type may replace, and the legend's
        // symbol pen over both.
        canvas.SelectPen(Pen());
        PrepareLegendSymbol(legendIndex, back, style);
        if (look.Pen) canvas.SelectPen(*look.Pen);
        if (back == clPlotColor) back = look.BackColor != clPlotColor ? look.BackColor : chart->Color();
        const TBrushStyle oldStyle = Brush().Style();
        const TPicture* pattern = Brush().ImageIfAny();
        const bool swapStyle = style != oldStyle && !(pattern && pattern->HasGraphic());
        if (swapStyle) Brush().SetStyle(style);
        canvas.AssignBrushColor(Brush(), colour, back);
        DrawPointRect(legendIndex, r, look);
        if (swapStyle) Brush().SetStyle(oldStyle);
    }
    canvas.SetBkColor(bkColour);
    canvas.SetBkMode(bkMode);
    chart->RepaintEnabled = repaintWas;
}

void TChartSeries::DrawPointRect(int, const TRect& r, const TLegendSymbolLook& look) {
    TPlotCanvas3D& canvas = ParentChart()->Canvas();
    canvas.Rectangle(r);
    const TColor brushColour = canvas.Brush().Color;
    if (brushColour != (ColorToRGB(look.BackColor) & 0xFFFFFF)) return;
    // Same colour as the legend: an outline keeps the symbol visible.
    canvas.ClearBrush();
    if (brushColour == clBlack) {
        TDevicePen pen = canvas.Pen();
        pen.Color = clWhite;
        canvas.SetDevicePen(pen);
    }
    canvas.Rectangle(r);
}

} // namespace sx
