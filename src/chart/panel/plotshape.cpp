#include "chart/panel/plotshape.h"

namespace sx {

namespace {
using S = TPlotCustomShape;
constexpr TPropInfo ShapeProps[] = {
    NamedProp<&S::Bevel, &S::SetBevel>("Bevel", TPropKind::Enumeration, BevelCutNames, bvNone),
    RangeProp<&S::BevelWidth, &S::SetBevelWidth>("BevelWidth", 1, INT32_MAX, 2),
    Prop<&S::Color, &S::SetColor>("Color", TPropKind::Color, clWhite),
    ObjectProp<&S::Font, &S::SetFont, &S::FontIfAny>("Font"),
    ObjectProp<&S::Gradient, &S::SetGradient, &S::GradientIfAny>("Gradient"),
    ObjectProp<&S::Shadow, &S::SetShadow, &S::ShadowIfAny>("Shadow"),
    NamedProp<&S::ShapeStyle, &S::SetShapeStyle>("ShapeStyle", TPropKind::Enumeration, ShapeStyleNames, fosRectangle),
    Prop<&S::Transparent, &S::SetTransparent>("Transparent", TPropKind::Boolean, 0),
};
} // namespace

SX_DEFINE_CLASS(TPlotCustomShapeBrushPen, TPersistent)
SX_DEFINE_CLASS(TPlotCustomShape, TPlotCustomShapeBrushPen)
SX_DEFINE_CLASS(TPlotShape, TPlotCustomShape, ShapeProps)

// ---- Brush and pen

TPlotCustomShapeBrushPen::TPlotCustomShapeBrushPen(TCustomPlotPanel* parent) : FParentChart(parent) {
    FBrush = std::make_unique<TChartBrush>(SubObjectHandler());
    FPen = std::make_unique<TChartPen>(SubObjectHandler());
}

TPlotCustomShapeBrushPen::~TPlotCustomShapeBrushPen() = default;

TNotifyEvent TPlotCustomShapeBrushPen::SubObjectHandler() {
    return [this](void*) { Changed(); };
}

void TPlotCustomShapeBrushPen::SetBrush(const TChartBrush* brush) {
    if (!brush) return;
    FBrush->Assign(*brush);
    Changed();
}

void TPlotCustomShapeBrushPen::SetPen(const TChartPen* pen) {
    if (!pen) return;
    FPen->Assign(*pen);
    Changed();
}

void TPlotCustomShapeBrushPen::Assign(const TPersistent& source) {
    if (auto* s = dynamic_cast<const TPlotCustomShapeBrushPen*>(&source)) {
        FBrush->Assign(*s->FBrush);
        FPen->Assign(*s->FPen);
        FVisible = s->FVisible;
        return;
    }
    TPersistent::Assign(source);
}

// ---- Framed shape

TPlotCustomShape::TPlotCustomShape(TCustomPlotPanel* parent) : TPlotCustomShapeBrushPen(parent) {
    FFont = std::make_unique<TPlotFont>(SubObjectHandler());
    FShadow = std::make_unique<TPlotShadow>();
    SetShadowDefaults(clBlack, 3);
    FShadow->SetOnChange(SubObjectHandler());
}

TPlotCustomShape::~TPlotCustomShape() = default;

void TPlotCustomShape::SetShadowDefaults(TColor colour, int size) {
    TNotifyEvent handler = FShadow->OnChange();
    FShadow->SetOnChange({});
    FShadow->SetColor(colour);
    FShadow->SetSize(size);
    FShadow->SetDefaultColor(colour);
    FShadow->SetDefaultSize(size);
    FShadow->SetOnChange(std::move(handler));
}

void TPlotCustomShape::SetFont(const TPlotFont* font) {
    if (!font) return;
    FFont->Assign(*font);
    Changed();
}

std::unique_ptr<TPlotGradient> TPlotCustomShape::MakeGradient() const { return std::make_unique<TPlotGradient>(); }

TPlotGradient& TPlotCustomShape::Gradient() {
    if (!FGradient) {
        FGradient = MakeGradient();
        FGradient->SetOnChange(SubObjectHandler());
    }
    return *FGradient;
}

void TPlotCustomShape::SetGradient(const TPlotGradient* gradient) {
    if (!gradient) {
        if (!FGradient) return;
        FGradient.reset();
    } else {
        Gradient().Assign(*gradient);
    }
    Changed();
}

void TPlotCustomShape::SetShadow(const TPlotShadow* shadow) {
    if (!shadow) return;
    FShadow->Assign(*shadow);
    Changed();
}

void TPlotCustomShape::SetTransparency(TPlotTransparency v) {
    if (v < 0 || v > 100) throw ERangeError();
    Store(FTransparency, v);
}

void TPlotCustomShape::Assign(const TPersistent& source) {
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

} // namespace sx
