#pragma once
// The legend symbol of a whole series (the series list, the data grid and
// the series page paint it beside a series' name). A series type that draws
// its own symbol implements TLegendSymbolShape; others get a rectangle in
// the series colour.
#include "chart/base/chartmath.h"
#include "chart/base/drawsettings.h"

namespace sx {

class TChartSeries;

class TLegendSymbolShape {
public:
    virtual ~TLegendSymbolShape() = default;
    // May change the background colour, the brush style and the pen the
    // symbol is drawn with.
    virtual void PrepareLegendSymbol(TColor& back, TBrushStyle& style) = 0;
    // Draws the symbol into r with the canvas as prepared.
    virtual void DrawPointRect(const TRect& r) = 0;
};

// Nothing for a series coloured point by point or of colour clNone; else
// pen, brush and shape of the series on its chart's canvas.
void DrawLegendSymbol(TChartSeries& series, const TRect& r);

} // namespace sx
