/*
 * Stores the look of a framed shape and paints it on the parent panel's canvas. The pen, brush,
 * font, shadow and gradient a shape owns report edits through a callback to the shape's change
 * handler, which at first invalidates the parent panel. Painting selects a pen and brush into the
 * canvas, then traces the outline with whatever is selected, so the shadow must be finished before
 * the shape's own fill and pen are chosen. Colour identifiers met while reading properties are
 * looked up in a table here.
 */
#include "chart/panel/plotshape.h"

#include "chart/canvas/gradient.h"
#include "core/pxhelpers.h"

#include <array>
#include <cctype>
#include <cmath>
#include <numbers>

namespace sx {

namespace {

using PlotShape = TPlotCustomShape;
// The defaults repeat the field initialisers of TPlotCustomShape, such as bevel width 2 and
// clWhite, so change both together. The lower bound 1 of BevelWidth is kept by this table alone;
// SetBevelWidth stores what it is given.
constexpr TPropInfo ShapeProps[] = {
    NamedProp<&PlotShape::Bevel, &PlotShape::SetBevel>("Bevel", TPropKind::Enumeration, BevelCutNames, bvNone),
    RangeProp<&PlotShape::BevelWidth, &PlotShape::SetBevelWidth>("BevelWidth", 1, INT32_MAX, 2),
    Prop<&PlotShape::Color, &PlotShape::SetColor>("Color", TPropKind::Color, clWhite),
    ObjectProp<&PlotShape::Font, &PlotShape::SetFont, &PlotShape::FontIfAny>("Font"),
    ObjectProp<&PlotShape::Gradient, &PlotShape::SetGradient, &PlotShape::GradientIfAny>("Gradient"),
    ObjectProp<&PlotShape::Shadow, &PlotShape::SetShadow, &PlotShape::ShadowIfAny>("Shadow"),
    NamedProp<&PlotShape::ShapeStyle, &PlotShape::SetShapeStyle>("ShapeStyle", TPropKind::Enumeration, ShapeStyleNames,
                                                 fosRectangle),
    Prop<&PlotShape::Transparent, &PlotShape::SetTransparent>("Transparent", TPropKind::Boolean, 0),
};

struct TColorName {
    const char* Name;
    TColor Colour;
};
constexpr TColorName ColorNames[] = {
    {"clBlack", clBlack},
    {"clMaroon", clMaroon},
    {"clGreen", clGreen},
    {"clOlive", clOlive},
    {"clNavy", clNavy},
    {"clPurple", clPurple},
    {"clTeal", clTeal},
    {"clGray", clGray},
    {"clSilver", clSilver},
    {"clRed", clRed},
    {"clLime", clLime},
    {"clYellow", clYellow},
    {"clBlue", clBlue},
    {"clFuchsia", clFuchsia},
    {"clAqua", clAqua},
    {"clLtGray", clSilver},
    {"clDkGray", clGray},
    {"clWhite", clWhite},
    {"clMoneyGreen", 0xC0DCC0},
    {"clSkyBlue", 0xF0CAA6},
    {"clCream", 0xF0FBFF},
    {"clMedGray", 0xA4A0A0},
    {"clNone", clNone},
    {"clDefault", clDefault},
    {"clScrollBar", clScrollBar},
    {"clBackground", clBackground},
    {"clActiveCaption", clActiveCaption},
    {"clInactiveCaption", clInactiveCaption},
    {"clMenu", clMenu},
    {"clWindow", clWindow},
    {"clWindowFrame", clWindowFrame},
    {"clMenuText", clMenuText},
    {"clWindowText", clWindowText},
    {"clCaptionText", clCaptionText},
    {"clActiveBorder", clActiveBorder},
    {"clInactiveBorder", clInactiveBorder},
    {"clAppWorkSpace", clAppWorkSpace},
    {"clHighlight", clHighlight},
    {"clHighlightText", clHighlightText},
    {"clBtnFace", clBtnFace},
    {"clBtnShadow", clBtnShadow},
    {"clGrayText", clGrayText},
    {"clBtnText", clBtnText},
    {"clInactiveCaptionText", clInactiveCaptionText},
    {"clBtnHighlight", clBtnHighlight},
    {"cl3DDkShadow", clSystemColor | 21},
    {"cl3DLight", clSystemColor | 22},
    {"clInfoText", clInfoText},
    {"clInfoBk", clInfoBk},
};

// Ignores case, so "clred" finds clRed. The cast to unsigned char is needed because tolower is
// undefined for negative char values.
bool SameIdent(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

TRect Shifted(const TRect& r, int dx, int dy) {
    // Sums are formed in 64 bits, so a coordinate near the int limit can't wrap before ClampPixel
    // limits it.
    auto at = [](int64_t v) { return ClampPixel(double(v)); };
    return {at(int64_t(r.Left) + dx), at(int64_t(r.Top) + dy), at(int64_t(r.Right) + dx), at(int64_t(r.Bottom) + dy)};
}

} // namespace

SX_DEFINE_CLASS(TPlotCustomShapeBrushPen, TPersistent)
SX_DEFINE_CLASS(TPlotCustomShape, TPlotCustomShapeBrushPen)
SX_DEFINE_CLASS(TPlotShape, TPlotCustomShape, ShapeProps)

bool IdentToColor(std::string_view ident, TColor& colour) {
    // colour is written only on a match, so callers must test the result before using it.
    for (const TColorName& c : ColorNames)
        if (SameIdent(ident, c.Name)) {
            colour = c.Colour;
            return true;
        }
    return false;
}

// ---- TPlotCustomShapeBrushPen

TPlotCustomShapeBrushPen::TPlotCustomShapeBrushPen(TCustomPlotPanel* parent)
    : FParentChart(parent), FPen(std::make_unique<TChartPen>(Repainter())) {
    // Until an owner takes the changes, the parent panel repaints.
    SetOnChange([this](void*) {
        // The parent is read when the change arrives, so a later SetParentChart redirects the
        // repaint.
        if (FParentChart) FParentChart->Invalidate();
    });
}

TPlotCustomShapeBrushPen::~TPlotCustomShapeBrushPen() = default;

TNotifyEvent TPlotCustomShapeBrushPen::Repainter() const {
    // Looks up the shape's handler at call time, so replacing that handler needs no rewiring of
    // the pen, brush or font. It captures the shape's address and must not outlive it.
    return [this](void*) { Repaint(); };
}

std::unique_ptr<TChartBrush> TPlotCustomShapeBrushPen::NewBrush() const { return std::make_unique<TChartBrush>(); }

const TChartBrush* TPlotCustomShapeBrushPen::BrushIfAny() const {
    // Made here and not in the constructor because a virtual call during base construction would
    // miss an override of NewBrush. Attaching the handler last keeps the creation itself silent.
    if (!FBrush) {
        FBrush = NewBrush();
        FBrush->SetOnChange(Repainter());
    }
    return FBrush.get();
}

void TPlotCustomShapeBrushPen::SetBrush(const TChartBrush* brush) {
    if (!brush) return;
    Brush().Assign(*brush);
    Repaint();
}

void TPlotCustomShapeBrushPen::SetPen(const TChartPen* pen) {
    if (!pen) return;
    FPen->Assign(*pen);
    Repaint();
}

void TPlotCustomShapeBrushPen::Assign(const TPersistent& source) {
    auto* s = dynamic_cast<const TPlotCustomShapeBrushPen*>(&source);
    if (!s) {
        TPersistent::Assign(source);
        return;
    }
    // The peek makes the source's brush if nobody had asked for it yet, so there is one to copy.
    Brush().Assign(*s->BrushIfAny());
    FPen->Assign(*s->FPen);
    FVisible = s->FVisible;
}

// ---- TPlotCustomShape

TPlotCustomShape::TPlotCustomShape(TCustomPlotPanel* parent)
    : TPlotCustomShapeBrushPen(parent),
      FFont(std::make_unique<TPlotFont>(Repainter())),
      FShadow(std::make_unique<TPlotShadow>()) {
    // Runs before the shadow gets its handler, so building the shape doesn't repaint the parent.
    SetShadowDefaults(clBlack, 3);
    FShadow->SetOnChange(Repainter());
}

TPlotCustomShape::~TPlotCustomShape() = default;

void TPlotCustomShape::SetShadowDefaults(TColor colour, int size) {
    // The handler is taken off while the values change and put back at the end, so an element can
    // call this from its constructor without causing repaints.
    TNotifyEvent handler = FShadow->OnChange();
    FShadow->SetOnChange({});
    FShadow->SetColor(colour);
    FShadow->SetSize(size);
    FShadow->SetDefaultColor(colour);
    FShadow->SetDefaultSize(size);
    FShadow->SetOnChange(std::move(handler));
}

std::unique_ptr<TPlotGradient> TPlotCustomShape::NewGradient() const { return std::make_unique<TPlotGradient>(); }

TPlotGradient& TPlotCustomShape::Gradient() {
    if (!FGradient) {
        FGradient = NewGradient();
        FGradient->SetOnChange(Repainter());
    }
    return *FGradient;
}

void TPlotCustomShape::SetFont(const TPlotFont* font) {
    if (!font) return;
    FFont->Assign(*font);
    Repaint();
}

void TPlotCustomShape::SetShadow(const TPlotShadow* shadow) {
    if (!shadow) return;
    FShadow->Assign(*shadow);
    Repaint();
}

void TPlotCustomShape::SetGradient(const TPlotGradient* gradient) {
    if (!gradient) {
        // Without a gradient there is nothing to free and no change to report. Freeing one
        // invalidates references obtained earlier from Gradient().
        if (!FGradient) return;
        FGradient.reset();
    } else {
        Gradient().Assign(*gradient);
    }
    Repaint();
}

void TPlotCustomShape::SetTransparency(TPlotTransparency v) {
    // Both ends pass; 0 makes DrawRectRotated skip blending altogether.
    if (v < 0 || v > 100) throw ERangeError();
    Store(FTransparency, v);
}

void TPlotCustomShape::DrawRectRotated(const TRect& r, int angle, int z) {
    if (FTransparent || !ParentChart()) return;
    TPlotCanvas3D& c = ParentChart()->Canvas();
    // The corners turned about the centre.
    std::array<TPoint, 4> corners{TPoint{r.Left, r.Top}, {r.Right, r.Top}, {r.Right, r.Bottom}, {r.Left, r.Bottom}};
    TRect turnedBounds = r;
    if (angle != 0) {
        const double a = angle * std::numbers::pi / 180, cs = std::cos(a), sn = std::sin(a);
        const int cx = int((int64_t(r.Left) + r.Right) / 2), cy = int((int64_t(r.Top) + r.Bottom) / 2);
        for (TPoint& p : corners) {
            const double dx = double(p.X) - cx, dy = double(p.Y) - cy;
            // Since y grows downward, a positive angle turns counter-clockwise on screen. For r =
            // (0, 0, 100, 50) and 90 degrees the centre is (50, 25); the top left corner has dx =
            // -50, dy = -25 and lands on (-25 + 50, 50 + 25) = (25, 75).
            p = {ClampPixel(double(Round(dx * cs + dy * sn)) + cx), ClampPixel(double(Round(-dx * sn + dy * cs)) + cy)};
        }
        // The upright box around the turned corners, (25, -25, 75, 75) in that example, because
        // blending is given a rectangle.
        turnedBounds = {corners[0].X, corners[0].Y, corners[0].X, corners[0].Y};
        for (const TPoint& p : corners) {
            turnedBounds.Left = std::min(turnedBounds.Left, p.X), turnedBounds.Right = std::max(turnedBounds.Right, p.X);
            turnedBounds.Top = std::min(turnedBounds.Top, p.Y), turnedBounds.Bottom = std::max(turnedBounds.Bottom, p.Y);
        }
    }
    // Shared by the shadow and the shape itself, moved by (dx, dy). A turned frame is a plain
    // four-point polygon, so round corners and z affect only upright ones.
    auto outline = [&](int dx, int dy) {
        if (angle != 0) {
            std::array<TPoint, 4> p = corners;
            for (TPoint& q : p) q = {ClampPixel(double(int64_t(q.X) + dx)), ClampPixel(double(int64_t(q.Y) + dy))};
            c.Polygon(p);
            return;
        }
        const TRect s = Shifted(r, dx, dy);
        if (c.SupportsSolid3D()) c.RectangleAtDepth(s, z);
        else if (FShapeStyle == fosRoundRectangle) c.RoundRect(s.Left, s.Top, s.Right, s.Bottom, 16, 16);
        else c.Rectangle(s);
    };

    std::unique_ptr<TPlotBlend> blend;
    if (FTransparency > 0) blend = c.BeginBlending(turnedBounds, FTransparency);

    // A clear brush gets no shadow, as the solid shadow would show through the unfilled shape.
    if (FShadow->Size() != 0 && Brush().Style() != bsClear && !c.SupportsSolid3D()) {
        // With a size of 3 both ways and a visible pen of width 2, both offsets become 5.
        int64_t sh = FShadow->HorizSize(), sv = FShadow->VertSize();
        // The shadow starts beyond the outline.
        if (std::max(sh, sv) > 0 && Pen().Visible()) sh += Pen().Width(), sv += Pen().Width();
        const int h = ClampPixelInt(sh), v = ClampPixelInt(sv);
        TDevicePen clear = c.Pen();
        clear.Style = gdi::PS_NULL;
        c.SetDevicePen(clear);
        TDeviceBrush solid;
        // ColorToRGB resolves system colours, and the mask leaves a plain 24-bit value for the
        // device brush.
        solid.Color = ColorToRGB(FShadow->Color()) & 0xFFFFFF;
        c.SetDeviceBrush(solid);
        std::unique_ptr<TPlotBlend> shadowBlend;
        if (FShadow->Transparency() > 0)
            shadowBlend = c.BeginBlending(Shifted(turnedBounds, h, v), FShadow->Transparency());
        outline(h, v);
        if (shadowBlend) c.EndBlending(std::move(shadowBlend));
    }

    // Tests the field and not Gradient(), which would create one. The corner size 16 matches the
    // RoundRect call above, so fill and outline follow the same curve.
    if (FGradient && FGradient->Visible()) {
        if (angle != 0) GradientFillPolygon(*FGradient, c, corners);
        else FGradient->Draw(c, r, FShapeStyle == fosRoundRectangle ? 16 : 0);
        // The gradient has already filled the area; a brush left selected would let the outline
        // call paint over it.
        c.ClearBrush();
    } else {
        c.AssignBrush(Brush(), FColor);
    }
    // Needed after the shadow, which leaves a null pen on the canvas.
    c.SelectPen(Pen());
    outline(0, 0);
    if (angle == 0 && FBevel != bvNone) {
        TRect inner = r;
        // Lowered gives shadow then highlight, raised highlight then shadow, and bvSpace highlight
        // for both.
        const TColor first = FBevel == bvLowered ? clBtnShadow : clBtnHighlight;
        const TColor second = FBevel == bvRaised ? clBtnShadow : clBtnHighlight;
        c.BevelFrame(inner, first, second, FBevelWidth);
    }
    if (blend) c.EndBlending(std::move(blend));
}

void TPlotCustomShape::Assign(const TPersistent& source) {
    // A source that is only a TPlotCustomShapeBrushPen skips this block but still hands over its
    // brush, pen and visibility below.
    if (auto* s = dynamic_cast<const TPlotCustomShape*>(&source)) {
        FBevel = s->FBevel;
        FBevelWidth = s->FBevelWidth;
        FColor = s->FColor;
        FFont->Assign(*s->FFont);
        if (s->FGradient) Gradient().Assign(*s->FGradient);
        else FGradient.reset();
        FShapeStyle = s->FShapeStyle;
        FShadow->Assign(*s->FShadow);
        FTransparent = s->FTransparent;
    }
    TPlotCustomShapeBrushPen::Assign(source);
}

void TPlotCustomShape::DefineProperties(std::vector<TDefinedProperty>& properties) {
    TPlotCustomShapeBrushPen::DefineProperties(properties);
    // These lambdas hold the shape's address, so the list must be used while the shape is alive.
    properties.push_back({"ShadowColor",
                          [this](const TDefinedValue& v) {
                              TColor colour;
                              if (auto* ident = std::get_if<std::string>(&v)) {
                                  // An unknown identifier leaves the shadow colour as it was.
                                  if (IdentToColor(*ident, colour)) FShadow->SetColor(colour);
                              } else if (auto* number = std::get_if<int64_t>(&v)) {
                                  FShadow->SetColor(TColor(*number));
                              }
                          },
                          {},
                          false});
    properties.push_back({"ShadowSize",
                          [this](const TDefinedValue& v) {
                              if (auto* number = std::get_if<int64_t>(&v)) FShadow->SetSize(int(*number));
                          },
                          {},
                          false});
}

} // namespace sx
