#include "chart/series/pointer.h"

#include "chart/base/chartmessages.h"
#include "chart/series/series.h"

namespace sx {

namespace {
constexpr const char* PointerStyleNames[] = {
    "psRectangle", "psCircle",   "psTriangle", "psDownTriangle", "psCross",        "psDiagCross",
    "psStar",      "psDiamond",  "psSmallDot", "psNothing",      "psLeftTriangle", "psRightTriangle",
};

using P = TSeriesPointer;
constexpr TPropInfo PointerProps[] = {
    ObjectProp<&P::Brush, &P::SetBrush, &P::BrushIfAny>("Brush"),
    Prop<&P::Dark3D, &P::SetDark3D>("Dark3D", TPropKind::Boolean, 1),
    Prop<&P::Draw3D, &P::SetDraw3D>("Draw3D", TPropKind::Boolean, 1),
    ObjectProp<&P::Gradient, &P::SetGradient, &P::GradientIfAny>("Gradient"),
    Prop<&P::HorizSize, &P::SetHorizSize>("HorizSize", TPropKind::Integer, 4),
    Prop<&P::InflateMargins, &P::SetInflateMargins>("InflateMargins", TPropKind::Boolean, 1),
    ObjectProp<&P::Pen, &P::SetPen, &P::PenIfAny>("Pen"),
    NamedProp<&P::Style, &P::SetStyle>("Style", TPropKind::Enumeration, PointerStyleNames, psRectangle),
    Prop<&P::VertSize, &P::SetVertSize>("VertSize", TPropKind::Integer, 4),
    Prop<&P::Visible, &P::SetVisible>("Visible", TPropKind::Boolean),
};
} // namespace

SX_DEFINE_CLASS(TSeriesPointer, TPlotCustomShapeBrushPen, PointerProps)

TSeriesPointer::TSeriesPointer(TChartSeries* series) : FSeries(series) {
    Brush().SetColor(clPlotColor);
    Pen().SetColor(clPlotColor);
    if (series) SetOnChange([series](void*) { series->Repaint(); });
}

TSeriesPointer::~TSeriesPointer() = default;

TPlotGradient& TSeriesPointer::Gradient() { return MadeSubObject(*this, FGradient); }
void TSeriesPointer::SetGradient(const TPlotGradient* gradient) { WriteSubObject(*this, FGradient, gradient); }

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

} // namespace sx
