/*
 * Draws points as shapes sized in axis units and keeps their radii in a value list beside X and Y.
 * AddBubblePoint hands over the radius before the point is added, BubbleSize turns it into pixels
 * through the axes, and DrawPoint passes those pixels to the pointer's shape. The Y and Z extents
 * are widened by the same radii, so axis ranges built from them leave room for the shapes.
 */
#include "chart/types/bubble.h"

#include "chart/axis/axis.h"
#include "chart/base/chartmessages.h"
#include "chart/canvas/blend.h"
#include "chart/canvas/plotcanvas3d.h"
#include "chart/control/axispanel.h"
#include "chart/series/sampledraws.h"
#include "chart/types/seriesprops.h"

#include <algorithm>

namespace sx {

namespace {
using Bubble = TBubbleSeries;
constexpr TPropInfo BubbleProps[] = {
    Prop<&Bubble::ColorEachPoint, &Bubble::SetColorEachPoint>("ColorEachPoint", TPropKind::Boolean, 1),
    seriesprops::Pointer,
    Prop<&Bubble::Squared, &Bubble::SetSquared>("Squared", TPropKind::Boolean, 1),
    seriesprops::Transparency,
};
} // namespace

SX_DEFINE_CLASS(TBubbleSeries, TPointSeries, BubbleProps)

TBubbleSeries::TBubbleSeries(TComponent* owner) : TPointSeries(owner) {
    // Created first in the body because BubbleSize and the extent methods read FRadius without a
    // null test.
    FRadius = new TChartValueList(this, ChartMessages[msgValuesRadius]);
    Pointer().SetInflateMargins(false);
    Pointer().SetStyle(psCircle);
    Pointer().SetAllowSizeChange(false);
    Marks().Frame().SetVisible(false);
    Marks().SetTransparent(true);
    SetColorEachPoint(true);
}

void TBubbleSeries::Assign(const TPersistent& source) {
    if (const auto* b = dynamic_cast<const TBubbleSeries*>(&source)) FSquared = b->FSquared;
    TPointSeries::Assign(source);
}

int TBubbleSeries::AddBubblePoint(double x, double y, double radius, const std::string& label, TColor colour) {
    // AddXYPoint has no radius parameter, so the value waits in TempValue and must be set before
    // the call.
    FRadius->TempValue = radius;
    return AddXYPoint(x, y, label, colour);
}

// A missing axis gives 0 for its direction. For radius 5 at 4 pixels a unit vertically and 10
// horizontally, the result is 20 by 20 when Squared and 50 by 20 otherwise.
TSize TBubbleSeries::BubbleSize(int i) const {
    const TChartAxis* v = GetVertAxis();
    const TChartAxis* h = GetHorizAxis();
    const double r = FRadius->Value(i);
    const int vs = v ? v->SizeOfValue(r) : 0;
    return {FSquared ? vs : (h ? h->SizeOfValue(r) : 0), vs};
}

void TBubbleSeries::DrawPoint(int i) {
    TCustomAxisPanel* chart = ParentChart();
    if (!chart) return;
    TPlotCanvas3D& canvas = chart->Canvas();
    const TColor colour = PointColor(i);
    if (colour == clNone) return;
    const TSize size = BubbleSize(i);
    const int x = XScreenPos(i), y = YScreenPos(i);
    std::unique_ptr<TPlotBlend> blend;
    if (Transparency() > 0) {
        // The sums are made in double, so a huge size cannot overflow an int before it is clamped.
        // In 3D the box is projected at StartZ to cover the shape's place on screen.
        const TRect box{ClampPixel(double(x) - size.Cx), ClampPixel(double(y) - size.Cy),
                        ClampPixel(double(x) + size.Cx), ClampPixel(double(y) + size.Cy)};
        blend = canvas.BeginBlending(chart->View3D() ? canvas.ProjectedRectBounds(box, StartZ) : box, Transparency());
    }
    // The sizes go straight to the shape: a radius 0 draws size 0 rather
    // than raising as the pointer's checked setters would.
    Pointer().PrepareCanvas(canvas, colour);
    Pointer().DrawShape(canvas, chart->View3D(), x, y, size.Cx, size.Cy, colour, PointerStyle(i));
    if (blend) canvas.EndBlending(std::move(blend));
}

void TBubbleSeries::DrawPointRect(int legendIndex, const TRect& r, const TLegendSymbolLook& look) {
    // The shorter side keeps the symbol square: a 24 by 12 rectangle gives 12. An empty rectangle
    // skips the setters, which refuse 0, and the sizes must be set before the base draws with
    // them.
    const int size = std::min(r.Right - r.Left, r.Bottom - r.Top);
    if (size > 0) {
        Pointer().SetHorizSize(size);
        Pointer().SetVertSize(size);
    }
    TPointSeries::DrawPointRect(legendIndex, r, look);
}

double TBubbleSeries::HighestY() const {
    double r = TPointSeries::HighestY();
    // A point at 10 with radius 3 raises the maximum to at least 13. With no points the base
    // result stands.
    for (int i = 0; i < FRadius->Count(); ++i) r = std::max(r, YValues().Value(i) + FRadius->Value(i));
    return r;
}

double TBubbleSeries::LowestY() const {
    double r = TPointSeries::LowestY();
    for (int i = 0; i < FRadius->Count(); ++i) r = std::min(r, YValues().Value(i) - FRadius->Value(i));
    return r;
}

double TBubbleSeries::HighestZ() const {
    // The depth extent is symmetric about 0, from minus the largest radius to plus it.
    return Pointer().Draw3D() ? FRadius->HighestValue() : TPointSeries::HighestZ();
}

double TBubbleSeries::LowestZ() const {
    return Pointer().Draw3D() ? -FRadius->HighestValue() : TPointSeries::LowestZ();
}

int TBubbleSeries::AddRandomValues(int n) {
    const TSampleBounds b = SampleBounds(n);
    double x = b.MinX;
    int last = -1;
    for (int k = 0; k < n; ++k) {
        const double y = samples::Below(Round(b.SpanY));
        // With SpanY 150 and a draw of 5 the radius is 150 / 15 + 150 / 15 = 20. The second term
        // keeps small draws from giving tiny bubbles.
        const double radius = double(Round(b.SpanY / (10 + samples::Below(15)))) + b.SpanY / 15;
        last = AddBubblePoint(x, y, radius);
        x += b.StepX;
    }
    // The index of the last point added, or -1 when n is 0 or less.
    return last;
}

bool TBubbleSeries::DiffersFrom(const TChartSeries& source) const {
    // Only a series of its own class can stand in for it (the gallery greys the others).
    return source.InheritsFrom(ClassType());
}

} // namespace sx
