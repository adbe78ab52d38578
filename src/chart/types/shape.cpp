/*
 * Draws one geometric shape, with optional text, in the rectangle spanned by two data points.
 * ShapeBounds turns the points into pixels according to the XY style; DrawPoint sorts those
 * bounds, sets pen and brush, and hands over to DrawShape and then DrawText, so the text lies on
 * top. PointAtPixel starts from the same ShapeBounds to find hits. The series needs exactly two
 * points to draw, which is why the constructor adds a default pair. Changes to the font, gradient
 * or text repaint through a callback shared by those objects.
 */
#include "chart/types/shape.h"

#include "chart/base/chartmessages.h"
#include "chart/base/plotutils.h"
#include "chart/canvas/plotcanvas3d.h"
#include "chart/control/axispanel.h"
#include "chart/series/sampledraws.h"

#include <algorithm>
#include <array>

namespace sx {

namespace {
// Keeps the order of TChartShapeStyle, from chasRectangle at 0 to chasInvertPyramid at 13; a new
// style belongs at the same place in both.
constexpr const char* ShapeStyleNames[] = {
    "chasRectangle", "chasCircle", "chasVertLine",  "chasHorizLine", "chasTriangle",
    "chasInvertTriangle", "chasLine", "chasDiamond", "chasCube", "chasCross",
    "chasDiagCross", "chasStar", "chasPyramid", "chasInvertPyramid",
};
constexpr const char* XYStyleNames[] = {"xysPixels", "xysAxis", "xysAxisOrigin"};
constexpr const char* VertAlignNames[] = {"vaTop", "vaCenter", "vaBottom"};

using ChartShape = TChartShape;
// Font and Gradient are reached through casts that fix the non-const signature, the form the
// property rows take.
constexpr auto ShapeFontOf = static_cast<TPlotFont& (ChartShape::*)()>(&ChartShape::Font);
constexpr auto ShapeGradientOf = static_cast<TPlotGradient& (ChartShape::*)()>(&ChartShape::Gradient);
// The closing values agree with the field initialisers in the class, such as chasCircle for Style
// and xysAxis for XYStyle, so a changed initialiser needs its row changed too. The corners X0 to
// Y1 name no such value.
constexpr TPropInfo ChartShapeProps[] = {
    NamedProp<&ChartShape::Alignment, &ChartShape::SetAlignment>("Alignment", TPropKind::Enumeration, AlignmentNames, taCenter),
    OwnedObjectProp<&TCustomChartElement::Brush>("Brush"),
    ObjectProp<ShapeFontOf, &ChartShape::SetFont, &ChartShape::FontIfAny>("Font"),
    ObjectProp<ShapeGradientOf, &ChartShape::SetGradient, &ChartShape::GradientIfAny>("Gradient"),
    OwnedObjectProp<&TCustomChartElement::Pen>("Pen"),
    Prop<&ChartShape::RoundRectangle, &ChartShape::SetRoundRectangle>("RoundRectangle", TPropKind::Boolean, 0),
    NamedProp<&ChartShape::Style, &ChartShape::SetStyle>("Style", TPropKind::Enumeration, ShapeStyleNames, chasCircle),
    OwnedObjectProp<&ChartShape::TextStrings>("Text"),
    Prop<&ChartShape::Transparent, &ChartShape::SetTransparent>("Transparent", TPropKind::Boolean, 0),
    NamedProp<&ChartShape::VertAlign, &ChartShape::SetVertAlign>("VertAlign", TPropKind::Enumeration, VertAlignNames, vaCenter),
    NamedProp<&ChartShape::XYStyle, &ChartShape::SetXYStyle>("XYStyle", TPropKind::Enumeration, XYStyleNames, xysAxis),
    Prop<&ChartShape::X0, &ChartShape::SetX0>("X0", TPropKind::Float),
    Prop<&ChartShape::X1, &ChartShape::SetX1>("X1", TPropKind::Float),
    Prop<&ChartShape::Y0, &ChartShape::SetY0>("Y0", TPropKind::Float),
    Prop<&ChartShape::Y1, &ChartShape::SetY1>("Y1", TPropKind::Float),
};

// Gallery variants 1..13: the style each one shows.
constexpr TChartShapeStyle VariantStyles[] = {
    chasRectangle, chasVertLine, chasHorizLine, chasCircle, chasInvertTriangle, chasLine,    chasDiamond,
    chasCube,      chasCross,    chasDiagCross, chasStar,   chasPyramid,        chasInvertPyramid,
};
// The first 13 captions run parallel to VariantStyles. The 14th, msgSubHollow, has no style: it
// stands for the switch of Transparent. The plain triangle has no variant of its own.
constexpr TChartMessage VariantCaptions[] = {
    msgSubRectangle, msgSubVertLine,  msgSubHorizLine, msgSubEllipse, msgSubDownTriangle,
    msgSubLine,      msgSubDiamond,   msgSubCube,      msgSubCross,   msgSubDiagCross,
    msgSubStar,      msgSubPyramid,   msgSubInvPyramid, msgSubHollow,
};
} // namespace

SX_DEFINE_CLASS(TChartShape, TChartSeries, ChartShapeProps)

TChartShape::TChartShape(TComponent* owner) : TChartSeries(owner) {
    // The callback holds this, which is sound because the objects given it are owned by the shape
    // and die with it.
    const auto repaint = [this](void*) { Repaint(); };
    FFont = std::make_unique<TPlotFont>(repaint);
    FGradient = std::make_unique<TPlotGradient>(repaint);
    // No repaint callback here: DrawText rewrites this font during painting, and a callback would
    // ask for another paint each time.
    FTextFont = std::make_unique<TPlotFont>();
    FText = std::make_unique<TStrings>(repaint);
    Brush().SetColor(clWhite);
    TChartSeries::SetSeriesColor(clWhite);
    // Two corners, wherever they lie: both are always looked at.
    VisibleRangeByX = false;
    AddDefaultCorners();
}

TChartShape::~TChartShape() = default;

void TChartShape::AddDefaultCorners() {
    AddXYPoint(0, 0);
    AddXYPoint(100, 100);
}

void TChartShape::SetFont(const TPlotFont* font) {
    if (font) FFont->Assign(*font);
}
void TChartShape::SetGradient(const TPlotGradient* gradient) {
    if (gradient) FGradient->Assign(*gradient);
}

// A corner whose point is missing can't be set: with one point in the list, SetX1 leaves without a
// change or a repaint. Setting a corner never adds a point.
void TChartShape::SetCorner(TChartValueList& list, int i, double v) {
    if (i >= list.Count()) return;
    list.SetValue(i, v);
    Repaint();
}

// The link runs one way: a colour set directly on the brush does not come back to the series
// colour.
void TChartShape::SetSeriesColor(TColor v) {
    TChartSeries::SetSeriesColor(v);
    Brush().SetColor(v);
}

// A source of another type leaves the shape's own settings as they are, and only the base copy
// runs. FTextFont is left out because DrawText refills it from FFont before use.
void TChartShape::Assign(const TPersistent& source) {
    if (const auto* s = dynamic_cast<const TChartShape*>(&source)) {
        FAlignment = s->FAlignment;
        FFont->Assign(*s->FFont);
        FGradient->Assign(*s->FGradient);
        FRoundRectangle = s->FRoundRectangle;
        FStyle = s->FStyle;
        FText->Assign(*s->FText);
        FTransparent = s->FTransparent;
        FVertAlign = s->FVertAlign;
        FXYStyle = s->FXYStyle;
    }
    TChartSeries::Assign(source);
}

// A shape placed in pixels is drawn flat, so it takes no part in the depth order.
void TChartShape::CalcZOrder() {
    if (UsesAxes()) TChartSeries::CalcZOrder();
}

TRect TChartShape::ShapeBounds() const {
    switch (FXYStyle) {
    case xysPixels: return {ClampPixel(X0()), ClampPixel(Y0()), ClampPixel(X1()), ClampPixel(Y1())};
    case xysAxis: return {XScreenPos(0), YScreenPos(0), XScreenPos(1), YScreenPos(1)};
    // Corner 1 holds a size here, not a position. With corner 0 at pixel (120, 200) and X1 = 50,
    // Y1 = 30, the rectangle ends at (170, 230), so a positive Y1 grows downwards. The sum is made
    // in double, so it can't overflow an int before it is clamped.
    case xysAxisOrigin: {
        const int left = XScreenPos(0), top = YScreenPos(0);
        return {left, top, ClampPixel(left + double(ClampPixel(X1()))), ClampPixel(top + double(ClampPixel(Y1())))};
    }
    }
    return {};
}

void TChartShape::DrawPoint(int index) {
    TCustomAxisPanel* chart = ParentChart();
    // Both points make one shape, so it is drawn at index 0 and skipped at index 1. Any count
    // other than two draws nothing.
    if (!chart || index != 0 || XValues().Count() != 2) return;
    const TRect bounds = ShapeBounds();
    // The corners may lie either way round. Bounds of (200, 50) to (100, 80) give r the left 100
    // and right 200, while bounds itself stays unsorted for the line style.
    TRect r{std::min(bounds.Left, bounds.Right), std::min(bounds.Top, bounds.Bottom),
            std::max(bounds.Left, bounds.Right), std::max(bounds.Top, bounds.Bottom)};
    // Corners on the same pixel column or row would leave an empty rectangle, so it is made one
    // pixel wide or high.
    if (r.Right == r.Left) r.Right = r.Left + 1;
    if (r.Bottom == r.Top) r.Bottom = r.Top + 1;
    const TRect& plot = chart->ChartRect;
    // A shape wholly outside the plot is skipped before the canvas is touched. One that just meets
    // the edge is still drawn.
    if (r.Right < plot.Left || r.Left > plot.Right || r.Bottom < plot.Top || r.Top > plot.Bottom) return;
    // Pixel shapes stay flat even on a 3D chart.
    const bool is3D = FXYStyle != xysPixels && chart->View3D();

    TPlotCanvas3D& canvas = chart->Canvas();
    // Texts drawn after the shape (axis labels) keep the mode they had.
    const int bkMode = canvas.GetBkMode();
    canvas.SelectPen(Pen());
    if (FTransparent) canvas.ClearBrush();
    else canvas.AssignBrush(Brush(), SeriesColor());
    // The background mode decides whether the gaps in a hatched brush are filled; with clNone they
    // let what lies behind show through.
    canvas.SetBkMode(Brush().Color() == clNone ? gdi::TRANSPARENT : gdi::OPAQUE);
    DrawShape(r, bounds, is3D);
    DrawText(r, is3D);
    // DrawText switches the mode as well, so it is put back only after both calls.
    canvas.SetBkMode(bkMode);
}

// Takes the sorted rectangle for the closed shapes and crosses, and the unsorted bounds for the
// line. Most styles lie on the plane at StartZ in 3D; the cube and the pyramids reach from StartZ
// to EndZ.
void TChartShape::DrawShape(const TRect& r, const TRect& bounds, bool is3D) {
    TPlotCanvas3D& canvas = ParentChart()->Canvas();
    const int z = StartZ, z1 = EndZ;
    const int xc = (r.Left + r.Right) / 2, yc = (r.Top + r.Bottom) / 2;
    // Has to run before the outline: it paints the fill and then clears the brush, or the shape
    // drawn next would cover the gradient. An ellipse clips the fill to its own form, and the clip
    // is removed before the outline is drawn.
    const auto gradient = [&](bool ellipse) {
        if (FTransparent || !FGradient->Visible()) return;
        // In 3D the fill needs the rectangle's place on the screen, not its place on the plane.
        const TRect g = is3D ? canvas.ProjectRect(r, z) : r;
        if (ellipse) canvas.ClipEllipse(g);
        FGradient->Draw(canvas, g);
        if (ellipse) canvas.RemoveClip();
        // The outline goes over the gradient.
        canvas.ClearBrush();
    };
    const auto line = [&](int x0, int y0, int x1, int y1) {
        if (is3D) canvas.LineAtDepth(x0, y0, x1, y1, z);
        else canvas.DrawLine(x0, y0, x1, y1);
    };
    const auto polygon = [&](std::span<const TPoint> points) {
        if (is3D) canvas.PolygonAtDepth(points, z);
        else canvas.Polygon(points);
    };
    // The far ends go one pixel beyond the rectangle, since a GDI line leaves out its last pixel.
    const auto cross = [&] {
        line(xc, r.Top, xc, r.Bottom + 1);
        line(r.Left, yc, r.Right + 1, yc);
    };
    // The second stroke runs upwards, so its extra pixel is taken off the top instead of added.
    const auto diagonalCross = [&] {
        line(r.Left, r.Top, r.Right + 1, r.Bottom + 1);
        line(r.Left, r.Bottom, r.Right + 1, r.Top - 1);
    };
    const std::array<TPoint, 3> up{TPoint{r.Left, r.Bottom}, TPoint{xc, r.Top}, TPoint{r.Right, r.Bottom}};
    const std::array<TPoint, 3> down{TPoint{r.Left, r.Top}, TPoint{xc, r.Bottom}, TPoint{r.Right, r.Top}};
    switch (FStyle) {
    // Round corners exist only in the flat view: in 3D FRoundRectangle is not looked at. The flat
    // rounded form is drawn without the gradient.
    case chasRectangle:
        if (is3D) {
            gradient(false);
            canvas.RectangleAtDepth(r, z);
        } else if (FRoundRectangle) {
            canvas.RoundRect(r.Left, r.Top, r.Right, r.Bottom, 12, 12);
        } else {
            gradient(false);
            canvas.Rectangle(r.Left, r.Top, r.Right + 1, r.Bottom + 1);
        }
        break;
    case chasCircle:
        gradient(true);
        if (is3D) canvas.EllipseAtDepth(r.Left, r.Top, r.Right, r.Bottom, z);
        else canvas.Ellipse(r);
        break;
    case chasVertLine:
        if (is3D) canvas.VertLineAtDepth(xc, r.Top, r.Bottom, z);
        else canvas.DrawLine(xc, r.Top, xc, r.Bottom);
        break;
    case chasHorizLine:
        if (is3D) canvas.HorizLineAtDepth(r.Left, r.Right + 1, yc, z);
        else canvas.DrawLine(r.Left, yc, r.Right + 1, yc);
        break;
    case chasTriangle:
        if (is3D) canvas.TriangleAtDepth(up[0], up[1], up[2], z);
        else canvas.Polygon(up);
        break;
    case chasInvertTriangle:
        if (is3D) canvas.TriangleAtDepth(down[0], down[1], down[2], z);
        else canvas.Polygon(down);
        break;
    case chasPyramid:
        if (is3D) canvas.Pyramid(true, r.Left, r.Top, r.Right, r.Bottom, z, z1, true);
        else canvas.Polygon(up);
        break;
    case chasInvertPyramid:
        // The apex's side first: the top below the base turns it down.
        if (is3D) canvas.Pyramid(true, r.Left, r.Bottom, r.Right, r.Top, z, z1, true);
        else canvas.Polygon(down);
        break;
    // With corners (200, 50) and (100, 80) the line falls from right to left; the sorted rectangle
    // would mirror it, running from (100, 50) to (200, 80).
    case chasLine:
        // Corner 0 to corner 1: the line keeps its direction.
        line(bounds.Left, bounds.Top, bounds.Right, bounds.Bottom);
        break;
    case chasDiamond: {
        // The middles of the four sides, in order round the outline: a rectangle from (0, 0) to
        // (100, 60) gives (0, 30), (50, 0), (100, 30), (50, 60). Another order would make the
        // edges cross.
        const std::array<TPoint, 4> d{TPoint{r.Left, yc}, TPoint{xc, r.Top}, TPoint{r.Right, yc}, TPoint{xc, r.Bottom}};
        if (is3D) canvas.PlaneFourPoints(d[0], d[1], d[2], d[3], z);
        else polygon(d);
        break;
    }
    case chasCube:
        if (is3D) canvas.CubeFromRect(r, z, z1, true);
        else canvas.Rectangle(r);
        break;
    case chasCross: cross(); break;
    case chasDiagCross: diagonalCross(); break;
    case chasStar:
        cross();
        diagonalCross();
        break;
    }
}

// Writes the lines one below the other, each aligned on its own width. Nothing here clips or wraps
// them, so long or numerous lines run past the shape.
void TChartShape::DrawText(const TRect& r, bool atDepth) {
    const std::vector<std::string>& lines = FText->Lines();
    if (lines.empty()) return;
    TPlotCanvas3D& canvas = ParentChart()->Canvas();
    // Text in the brush's colour would vanish: it turns white or black.
    FTextFont->Assign(*FFont);
    // Black on black turns white, and any other match turns black. The change is made on the copy,
    // so the font the user set keeps its colour.
    if (FFont->Color() == Brush().Color()) FTextFont->SetColor(FFont->Color() == clBlack ? clWhite : clBlack);
    canvas.AssignFont(*FTextFont);
    const int h = canvas.FontHeight();
    const int lineCount = int(lines.size());
    const int xc = (r.Left + r.Right) / 2, yc = (r.Top + r.Bottom) / 2;
    int y = r.Top;
    // The whole block is centred, not the first line: three lines of height 14 about yc = 100
    // start at 100 - 21 = 79. At the bottom, with r.Bottom = 200, they start at 200 - 42 = 158.
    if (FVertAlign == vaCenter) y = yc - int(Round(lineCount * h / 2.0));
    else if (FVertAlign == vaBottom) y = r.Bottom - lineCount * h;
    // A hidden pen takes no room, so the text then keeps just its margin of 4 from the side.
    const int penWidth = Pen().Visible() ? Pen().Width() : 0;
    // DrawPoint may have left the mode opaque, which would paint a box behind each line of text.
    canvas.SetBkMode(gdi::TRANSPARENT);
    canvas.SetTextAlign(gdi::TA_LEFT);
    for (const std::string& text : lines) {
        const int w = canvas.TextWidth(text);
        int x = xc - w / 2;
        // With a pen of 2 and a rectangle from 100 to 200, left-aligned text starts at 106, and
        // right-aligned text 40 wide starts at 200 - 2 - 40 - 4 = 154.
        if (FAlignment == taLeftJustify) x = r.Left + penWidth + 4;
        else if (FAlignment == taRightJustify) x = r.Right - penWidth - w - 4;
        if (atDepth) canvas.TextOutAtDepth(x, y, StartZ, text);
        else canvas.TextOut(x, y, text);
        y += h;
    }
}

// Returns 0 for a hit, whichever corner is nearer, and -1 for a miss, since the two points form
// one shape.
int TChartShape::PointAtPixel(int x, int y) const {
    TCustomAxisPanel* chart = ParentChart();
    if (chart && chart->View3D()) chart->Canvas().ScreenTo3D(x, y, StartZ);
    const TRect b = ShapeBounds();
    const TPoint p{x, y};
    const int xc = (b.Left + b.Right) / 2, yc = (b.Top + b.Bottom) / 2;
    bool hit = false;
    switch (FStyle) {
    case chasCircle: hit = IsPointInEllipse(p, b.Left, b.Top, b.Right, b.Bottom); break;
    case chasVertLine: hit = IsPointOnLine(p, xc, b.Top, xc, b.Bottom); break;
    case chasHorizLine: hit = IsPointOnLine(p, b.Left, yc, b.Right, yc); break;
    case chasLine: hit = IsPointOnLine(p, b.Left, b.Top, b.Right, b.Bottom); break;
    case chasDiamond: {
        const std::array<TPoint, 4> d{TPoint{b.Left, yc}, TPoint{xc, b.Top}, TPoint{b.Right, yc}, TPoint{xc, b.Bottom}};
        hit = IsPointInPolygon(p, d);
        break;
    }
    case chasTriangle:
    case chasPyramid: {
        const std::array<TPoint, 3> t{TPoint{b.Left, b.Bottom}, TPoint{xc, b.Top}, TPoint{b.Right, b.Bottom}};
        hit = IsPointInPolygon(p, t);
        break;
    }
    case chasInvertTriangle:
    case chasInvertPyramid: {
        const std::array<TPoint, 3> t{TPoint{b.Left, b.Top}, TPoint{xc, b.Bottom}, TPoint{b.Right, b.Top}};
        hit = IsPointInPolygon(p, t);
        break;
    }
    // Rectangle, cube, crosses and star are hit anywhere in their box, so a click between the arms
    // of a star counts. The bounds are unsorted, hence the min and max: with Left 200 and Right
    // 100, a plain range test would never match.
    default:
        hit = x >= std::min(b.Left, b.Right) && x <= std::max(b.Left, b.Right) && y >= std::min(b.Top, b.Bottom) &&
              y <= std::max(b.Top, b.Bottom);
        break;
    }
    return hit ? 0 : -1;
}

// The requested count is ignored, as a shape has exactly two corners.
int TChartShape::AddRandomValues(int) {
    const TSampleBounds b = SampleBounds(1);
    const double y = b.MinY + samples::Below(Round(b.SpanY));
    // Without a step both corners would get the same x, so the default square of 0 to 100 is used
    // instead.
    if (b.StepX == 0) {
        AddDefaultCorners();
        return 1;
    }
    // The corners keep an eighth of the step free on either side: MinX = 0 and StepX = 80 give x
    // values of 10 and 70. The first y is halved to set it apart from the second.
    AddXYPoint(b.MinX + b.StepX / 8, y / 2);
    return AddXYPoint(b.MinX + b.StepX - b.StepX / 8, y + samples::Below(Round(b.SpanY)));
}

void TChartShape::FillSubGallery(const std::function<void(const std::string&)>& add) const {
    TChartSeries::FillSubGallery(add);
    for (TChartMessage m : VariantCaptions) add(ChartMessages[m]);
}

// Variants 1 to 13 set a style: 1 is the rectangle and 13 the inverted pyramid. Number 14 flips
// Transparent, so applying it twice brings the fill back; other numbers do nothing.
void TChartShape::ApplySubGalleryVariant(int variant) {
    if (variant >= 1 && variant <= int(std::size(VariantStyles))) SetStyle(VariantStyles[variant - 1]);
    else if (variant == int(std::size(VariantStyles)) + 1) SetTransparent(!FTransparent);
}

void TChartShape::PrepareForGallery(bool colours) {
    TChartSeries::PrepareForGallery(colours);
    // White differs from the brush colours set below, so DrawText keeps it and doesn't turn the
    // sample text black.
    FFont->SetColor(clWhite);
    FFont->SetSize(12);
    TCustomAxisPanel* chart = ParentChart();
    // The second series gets another form, colour and text, so that two shapes in one preview can
    // be told apart. The count is checked first, as GetSeries(1) needs a second series.
    if (chart && chart->SeriesCount() > 1 && chart->GetSeries(1) == this) {
        SetStyle(chasCircle);
        SetSeriesColor(colours ? TColor(0xFF0000) : TColor(0xC0C0C0));
        SetText({ChartMessages[msgShapeSampleText]});
    } else {
        SetStyle(chasTriangle);
        SetSeriesColor(colours ? TColor(0x0000FF) : TColor(0xC0C0C0));
        SetText({ChartMessages[msgShapeSampleNumber]});
    }
}

// Only another shape can stand in for a shape (the gallery greys the others).
bool TChartShape::DiffersFrom(const TChartSeries& source) const { return source.InheritsFrom(StaticClass()); }

} // namespace sx
