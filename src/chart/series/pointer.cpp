/*
 * Holds the look of a point symbol and paints it on a 2D or 3D canvas. Draw finds the canvas
 * through the owning series' chart and passes the stored half sizes to DrawShape, which draws the
 * style's figure and then lets FillGradient cover it when a gradient is visible. Neither Draw nor
 * DrawShape selects a pen or brush, so PrepareCanvas has to run first for the point's colours to
 * apply. The margin methods tell the axis layout how much room the symbol needs at the edges.
 */
#include "chart/series/pointer.h"

#include "chart/base/chartmessages.h"
#include "chart/canvas/plotcanvas3d.h"
#include "chart/control/axispanel.h"
#include "chart/series/series.h"

#include <algorithm>

namespace sx {

namespace {
// In the order of TSeriesPointerStyle, because a name is found by the enumeration's value:
// psDownTriangle is 3 in both. A new style goes to the same position in each.
constexpr const char* PointerStyleNames[] = {
    "psRectangle", "psCircle",   "psTriangle", "psDownTriangle", "psCross",        "psDiagCross",
    "psStar",      "psDiamond",  "psSmallDot", "psNothing",      "psLeftTriangle", "psRightTriangle",
};

using Pointer = TSeriesPointer;
// The trailing values repeat the member initialisers in the class (sizes 4, flags on,
// psRectangle), so a changed initial value has to be changed here too.
constexpr TPropInfo PointerProps[] = {
    ObjectProp<&Pointer::Brush, &Pointer::SetBrush, &Pointer::BrushIfAny>("Brush"),
    Prop<&Pointer::Dark3D, &Pointer::SetDark3D>("Dark3D", TPropKind::Boolean, 1),
    Prop<&Pointer::Draw3D, &Pointer::SetDraw3D>("Draw3D", TPropKind::Boolean, 1),
    ObjectProp<&Pointer::Gradient, &Pointer::SetGradient, &Pointer::GradientIfAny>("Gradient"),
    Prop<&Pointer::HorizSize, &Pointer::SetHorizSize>("HorizSize", TPropKind::Integer, 4),
    Prop<&Pointer::InflateMargins, &Pointer::SetInflateMargins>("InflateMargins", TPropKind::Boolean, 1),
    ObjectProp<&Pointer::Pen, &Pointer::SetPen, &Pointer::PenIfAny>("Pen"),
    NamedProp<&Pointer::Style, &Pointer::SetStyle>("Style", TPropKind::Enumeration, PointerStyleNames, psRectangle),
    Prop<&Pointer::VertSize, &Pointer::SetVertSize>("VertSize", TPropKind::Integer, 4),
    Prop<&Pointer::Visible, &Pointer::SetVisible>("Visible", TPropKind::Boolean),
};
} // namespace

SX_DEFINE_CLASS(TSeriesPointer, TPlotCustomShapeBrushPen, PointerProps)

TSeriesPointer::TSeriesPointer(TChartSeries* series) : FSeries(series) {
    // clPlotColor is a marker rather than a colour to paint with: PrepareCanvas swaps in the
    // colour of the point being drawn.
    Brush().SetColor(clPlotColor);
    Pen().SetColor(clPlotColor);
    // Set after the two colours, so that they do not call Repaint on a series that may still be
    // under construction. The handler keeps the bare pointer, so the series must outlive every
    // change made to this object.
    if (series) SetOnChange([series](void*) { series->Repaint(); });
}

TSeriesPointer::~TSeriesPointer() = default;

// The drawing code reads FGradient directly instead of calling this, so painting never makes a
// gradient.
TPlotGradient& TSeriesPointer::Gradient() { return MadeSubObject(*this, FGradient); }
void TSeriesPointer::SetGradient(const TPlotGradient* gradient) { WriteSubObject(*this, FGradient, gradient); }

// Both size setters call this before Store, so a refused value leaves the field untouched. The
// smallest size accepted is 1.
void TSeriesPointer::CheckSize(int v) const {
    if (v <= 0) throw ChartException(ChartMessage(msgPointerSize));
}

void TSeriesPointer::SetHorizSize(int v) {
    CheckSize(v);
    Store(FHorizSize, v);
}

void TSeriesPointer::SetVertSize(int v) {
    CheckSize(v);
    Store(FVertSize, v);
}

// Copies the fields directly, not through the setters, and leaves brush, pen and visibility to the
// base at the end. The owning series, FAllowSizeChange and FFullGradient stay as they are. A
// source that is no pointer only reaches the base's part.
void TSeriesPointer::Assign(const TPersistent& source) {
    if (auto* p = dynamic_cast<const TSeriesPointer*>(&source)) {
        FDark3D = p->FDark3D;
        FDraw3D = p->FDraw3D;
        if (p->FGradient) Gradient().Assign(*p->FGradient);
        else FGradient.reset();
        FHorizSize = p->FHorizSize;
        FInflateMargins = p->FInflateMargins;
        FStyle = p->FStyle;
        FVertSize = p->FVertSize;
    }
    TPlotCustomShapeBrushPen::Assign(source);
}

// ---------------------------------------------------------------- drawing


void TSeriesPointer::PrepareCanvas(TPlotCanvas3D& canvas, TColor colour) const {
    // A missing pen or brush is skipped, which leaves the canvas with the one it had.
    const TChartPen* pen = PenIfAny();
    if (pen) canvas.SelectPenColor(*pen, pen->Color() == clPlotColor ? colour : pen->Color());
    const TChartBrush* brush = BrushIfAny();
    if (!brush) return;
    TColor fill = brush->Color();
    // Only the marker colour is replaced. The point's colour goes along as the last argument in
    // either case, so a patterned brush with a colour of its own also gets it.
    if (fill == clPlotColor) fill = brush->Style() == bsSolid ? colour : clBlack;
    canvas.AssignBrushColor(*brush, fill, colour);
}

// The style is the caller's, not FStyle, so single points can differ from the setting. Visible is
// not looked at here. Without a series or a chart nothing is drawn.
void TSeriesPointer::Draw(int x, int y, TColor colour, TSeriesPointerStyle style) const {
    TCustomAxisPanel* chart = FSeries ? FSeries->ParentChart() : nullptr;
    if (!chart) return;
    DrawShape(chart->Canvas(), chart->View3D(), x, y, FHorizSize, FVertSize, colour, style);
}

void TSeriesPointer::DrawShape(TPlotCanvas3D& canvas, bool is3D, int x, int y, int hw, int hh, TColor colour,
                               TSeriesPointerStyle style) const {
    // Pixel positions and sizes: a symbol of any size ends at the device's
    // edge, and its corners stay in range.
    x = ClampPixelInt(x), y = ClampPixelInt(y), hw = ClampPixelInt(hw), hh = ClampPixelInt(hh);
    // With x 100 and hw 4, left is 96 and right 104: nine pixels with x in the middle.
    const int left = x - hw, right = x + hw, top = y - hh, bottom = y + hh;
    // Flat shapes lie at the start depth, the solid circle and the small dot at the middle one,
    // and boxes and pyramids reach from start to end. Without a series all three are 0.
    const int z = FSeries ? FSeries->StartZ : 0;
    const int zm = FSeries ? FSeries->MiddleZ : 0;
    const int ze = FSeries ? FSeries->EndZ : 0;
    const auto line = [&](int x0, int y0, int x1, int y1) {
        if (is3D) canvas.LineAtDepth(x0, y0, x1, y1, z);
        else canvas.DrawLine(x0, y0, x1, y1);
    };
    // The span only borrows the list's points, which live until the call is over, so the canvas
    // must not keep it.
    const auto polygon = [&](std::initializer_list<TPoint> points) {
        if (is3D) canvas.PolygonAtDepth(std::span(points.begin(), points.size()), z);
        else canvas.Polygon(std::span(points.begin(), points.size()));
    };
    const auto cross = [&] {
        line(x, top, x, bottom + 1);
        line(left, y, right + 1, y);
    };
    const auto diagonalCross = [&] {
        line(left, top, right + 1, bottom + 1);
        // This stroke runs leftwards, so its extra pixel is at left - 1: with x 100 and hw 4 it
        // goes from 104 to 95.
        line(right, top, left - 1, bottom + 1);
    };
    switch (style) {
    case psRectangle:
        // The solid box takes the plain edges, while both flat rectangles take right and bottom
        // one further.
        if (!is3D) canvas.Rectangle(left, top, right + 1, bottom + 1);
        else if (FDraw3D) canvas.BoxAtDepth(left, right, top, bottom, z, ze, FDark3D);
        else canvas.RectangleAtDepth({left, top, right + 1, bottom + 1}, z);
        break;
    case psCircle:
        // The solid circle has a single radius, hw, so hh has no effect on it. A canvas that
        // cannot draw solids gets the flat ellipse.
        if (is3D && FDraw3D && canvas.SupportsSolid3D()) canvas.SolidCircle(x, y, zm, hw);
        else if (is3D) canvas.EllipseAtDepth(left, top, right, bottom, z);
        else canvas.Ellipse(left, top, right, bottom);
        break;
    case psTriangle:
    // With y 50 and hh 4 the upward triangle has its base at 54 and its apex at 46. The downward
    // one uses h = -4, which swaps the two.
    case psDownTriangle: {
        // The apex up (half height negated for the downward one).
        const int h = style == psTriangle ? hh : -hh;
        // The apex's side first: a pyramid pointing down has its top below.
        if (is3D && FDraw3D) canvas.Pyramid(true, left, y - h, right, y + h, z, ze, FDark3D);
        else polygon({{left, y + h}, {right, y + h}, {x, y - h}});
        break;
    }
    case psCross: cross(); break;
    case psDiagCross: diagonalCross(); break;
    case psStar:
        cross();
        diagonalCross();
        break;
    case psDiamond: polygon({{left, y}, {x, top}, {right, y}, {x, bottom}}); break;
    case psSmallDot:
        // The dot ignores both half sizes and takes its colour from the canvas brush, not from the
        // colour argument.
        if (is3D) canvas.PixelAtDepth(x, y, zm, canvas.Brush().Color);
        else canvas.SetPixel(x, y, canvas.Brush().Color);
        break;
    case psNothing: break;
    case psLeftTriangle: polygon({{left, y}, {right, bottom}, {right, top}}); break;
    case psRightTriangle: polygon({{right, y}, {left, bottom}, {left, top}}); break;
    }
    if (FGradient && FGradient->Visible()) FillGradient(canvas, is3D, x, y, hw, hh, colour, style);
}

// Sets a clip in the symbol's form, paints the gradient over the bounding rectangle and removes
// the clip. The early returns come before a clip is set, so none is left behind.
void TSeriesPointer::FillGradient(TPlotCanvas3D& canvas, bool is3D, int x, int y, int hw, int hh, TColor colour,
                                  TSeriesPointerStyle style) const {
    // Clamped by DrawShape.
    const int left = x - hw, right = x + hw, top = y - hh, bottom = y + hh;
    const int z = FSeries ? FSeries->StartZ : 0;
    const auto at = [&](TPoint p) { return is3D ? canvas.ProjectPoint(p.X, p.Y, z) : p; };
    std::vector<TPoint> outline;
    switch (style) {
    case psRectangle:
    case psCircle: {
        const TPoint a = at({left, top}), b = at({right, bottom});
        const TRect r{a.X, a.Y, b.X, b.Y};
        if (style == psCircle) canvas.ClipEllipse(r);
        else canvas.ClipToRect(r);
        break;
    }
    case psTriangle:
    case psDownTriangle: {
        // Solid pyramids keep their faces' own shading.
        if (is3D && FDraw3D) return;
        const int h = style == psTriangle ? hh : -hh;
        outline = {at({left, y + h}), at({right, y + h}), at({x, y - h})};
        break;
    }
    case psLeftTriangle: outline = {at({left, y}), at({right, bottom}), at({right, top})}; break;
    case psRightTriangle: outline = {at({right, y}), at({left, bottom}), at({left, top})}; break;
    case psDiamond: outline = {at({left, y}), at({x, top}), at({right, y}), at({x, bottom})}; break;
    default: return; // lines and dots take no fill
    }
    // Empty for the rectangle and the circle, which have set their clip above.
    if (!outline.empty()) canvas.ClipPolygon(outline);
    // Works on a copy, because the end colour can differ from point to point and must not alter
    // the stored gradient.
    TPlotGradient gradient;
    gradient.Assign(*FGradient);
    if (!FFullGradient) gradient.SetEndColor(colour);
    int l = left, t = top, r = right, b = bottom;
    if (is3D) {
        const TPoint a = at({left, top}), c = at({right, bottom});
        l = a.X, t = a.Y, r = c.X, b = c.Y;
    }
    gradient.Draw(canvas, {l, t, r + 1, b + 1});
    canvas.RemoveClip();
}

// Only ever raises a margin: with size 4, margins of 2 and 10 become 5 and 10. The sum is made in
// 64 bits, so the largest int does not overflow before it is clamped.
void TSeriesPointer::HorizontalMargins(int& left, int& right) const {
    if (!Visible() || !FInflateMargins) return;
    const int margin = ClampPixelInt(int64_t(FHorizSize) + 1);
    left = std::max(left, margin);
    right = std::max(right, margin);
}

void TSeriesPointer::VerticalMargins(int& top, int& bottom) const {
    if (!Visible() || !FInflateMargins) return;
    const int margin = ClampPixelInt(int64_t(FVertSize) + 1);
    top = std::max(top, margin);
    bottom = std::max(bottom, margin);
}

} // namespace sx
