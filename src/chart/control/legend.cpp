#include "chart/control/legend.h"

#include "chart/base/chartmessages.h"
#include "chart/control/chart.h"

#include <algorithm>
#include <cmath>

namespace sx {

namespace {

using Y = TLegendSymbol;
constexpr TPropInfo SymbolProps[] = {
    Prop<&Y::Continuous, &Y::SetContinuous>("Continuous", TPropKind::Boolean, 0),
    Prop<&Y::DefaultPen, &Y::SetDefaultPen>("DefaultPen", TPropKind::Boolean, 1),
    ObjectProp<&Y::Pen, &Y::SetPen, &Y::PenIfAny>("Pen"),
    NamedProp<&Y::Position, &Y::SetPosition>("Position", TPropKind::Enumeration, LegendSymbolPositionNames, spLeft),
    Prop<&Y::Squared, &Y::SetSquared>("Squared", TPropKind::Boolean, 0),
    Prop<&Y::Visible, &Y::SetVisible>("Visible", TPropKind::Boolean, 1),
    Prop<&Y::Width, &Y::SetWidth>("Width", TPropKind::Integer, 20),
    NamedProp<&Y::WidthUnits, &Y::SetWidthUnits>("WidthUnits", TPropKind::Enumeration, LegendSymbolSizeNames,
                                                 lcsPercent),
};

TPropValue LegendLeft(const TObject& o) { return int64_t(static_cast<const TPlotCustomShapePosition&>(o).Left()); }
TPropValue LegendTop(const TObject& o) { return int64_t(static_cast<const TPlotCustomShapePosition&>(o).Top()); }
bool PositionStored(const TObject& o) { return static_cast<const TPlotCustomShapePosition&>(o).CustomPosition(); }

using L = TCustomChartLegend;
constexpr TPropInfo LegendProps[] = {
    NamedProp<&L::Alignment, &L::SetAlignment>("Alignment", TPropKind::Enumeration, LegendAlignmentNames, laRight),
    NamedProp<&L::Bevel, &L::SetBevel>("Bevel", TPropKind::Enumeration, BevelCutNames, bvNone),
    RangeProp<&L::BevelWidth, &L::SetBevelWidth>("BevelWidth", 1, INT32_MAX, 2),
    ObjectProp<&L::Brush, &L::SetBrush, &L::BrushIfAny>("Brush"),
    Prop<&L::CheckBoxes, &L::SetCheckBoxes>("CheckBoxes", TPropKind::Boolean, 0),
    Prop<&L::Color, &L::SetColor>("Color", TPropKind::Color, clWhite),
    Prop<&L::ColorWidth, &L::SetColorWidth>("ColorWidth", TPropKind::Integer, 20),
    Prop<&L::CurrentPage, &L::SetCurrentPage>("CurrentPage", TPropKind::Boolean, 1),
    Prop<&L::CustomPosition, &L::SetCustomPosition>("CustomPosition", TPropKind::Boolean, 0),
    ObjectProp<&L::DividingLines, &L::SetDividingLines, &L::DividingLinesIfAny>("DividingLines"),
    Prop<&L::FirstValue, &L::SetFirstValue>("FirstValue", TPropKind::Integer, 0),
    ObjectProp<&L::Font, &L::SetFont, &L::FontIfAny>("Font"),
    Prop<&L::FontSeriesColor, &L::SetFontSeriesColor>("FontSeriesColor", TPropKind::Boolean, 0),
    ObjectProp<&L::Pen, &L::SetPen, &L::PenIfAny>("Frame"),
    ObjectProp<&L::Gradient, &L::SetGradient, &L::GradientIfAny>("Gradient"),
    Prop<&L::HorizMargin, &L::SetHorizMargin>("HorizMargin", TPropKind::Integer, 0),
    Prop<&L::Inverted, &L::SetInverted>("Inverted", TPropKind::Boolean, 0),
    TPropInfo{"Left", TPropKind::Integer, &LegendLeft, &propdetail::SetThunk<&L::SetLeft>, {}, &PositionStored},
    NamedProp<&L::LegendStyle, &L::SetLegendStyle>("LegendStyle", TPropKind::Enumeration, LegendStyleNames, lsAuto),
    Prop<&L::MaxNumRows, &L::SetMaxNumRows>("MaxNumRows", TPropKind::Integer, 10),
    Prop<&L::ResizeChart, &L::SetResizeChart>("ResizeChart", TPropKind::Boolean, 1),
    ObjectProp<&L::Shadow, &L::SetShadow, &L::ShadowIfAny>("Shadow"),
    NamedProp<&L::ShapeStyle, &L::SetShapeStyle>("ShapeStyle", TPropKind::Enumeration, ShapeStyleNames,
                                                 fosRectangle),
    ObjectProp<&L::Symbol, &L::SetSymbol, &L::SymbolIfAny>("Symbol"),
    NamedProp<&L::TextStyle, &L::SetTextStyle>("TextStyle", TPropKind::Enumeration, LegendTextStyleNames,
                                               ltsLeftValue),
    TPropInfo{"Top", TPropKind::Integer, &LegendTop, &propdetail::SetThunk<&L::SetTop>, {}, &PositionStored},
    Prop<&L::TopPos, &L::SetTopPos>("TopPos", TPropKind::Integer, 10),
    RangeProp<&L::Transparency, &L::SetTransparency>("Transparency", 0, 100, 0),
    Prop<&L::Transparent, &L::SetTransparent>("Transparent", TPropKind::Boolean, 0),
    Prop<&L::VertMargin, &L::SetVertMargin>("VertMargin", TPropKind::Integer, 0),
    Prop<&L::VertSpacing, &L::SetVertSpacing>("VertSpacing", TPropKind::Integer, 0),
    Prop<&L::Visible, &L::SetVisible>("Visible", TPropKind::Boolean, 1),
};

} // namespace

SX_DEFINE_CLASS(TLegendSymbol, TPersistent, SymbolProps)
SX_DEFINE_CLASS(TChartLegendGradient, TPlotGradient)
SX_DEFINE_CLASS(TCustomChartLegend, TPlotCustomShapePosition, LegendProps)
SX_DEFINE_CLASS(TChartLegend, TCustomChartLegend)

// ---------------------------------------------------------------- symbol

TLegendSymbol::TLegendSymbol(TCustomChartLegend* legend, TNotifyEvent onChange)
    : TPersistent(std::move(onChange)), FLegend(legend) {
    FPen = std::make_unique<TChartPen>([this](void*) { Changed(); });
}

TLegendSymbol::~TLegendSymbol() = default;

void TLegendSymbol::SetPen(const TChartPen* v) {
    if (v) FPen->Assign(*v);
    Changed();
}

int TLegendSymbol::CalcWidth(int availableWidth) const {
    if (!FVisible) return 0;
    if (FSquared) return FLegend ? FLegend->ItemHeight() - 5 : 0;
    if (FWidthUnits == lcsPixels) return FWidth;
    return int(std::nearbyint(double(availableWidth) * FWidth / 100.0));
}

void TLegendSymbol::Assign(const TPersistent& source) {
    if (const auto* s = dynamic_cast<const TLegendSymbol*>(&source)) {
        FContinuous = s->FContinuous;
        FPen->Assign(*s->FPen);
        FPosition = s->FPosition;
        FSquared = s->FSquared;
        FWidth = s->FWidth;
        FWidthUnits = s->FWidthUnits;
        FVisible = s->FVisible;
        return;
    }
    TPersistent::Assign(source);
}

TChartLegendGradient::TChartLegendGradient(TNotifyEvent onChange) : TPlotGradient(std::move(onChange)) {
    SetDirection(gdRightLeft);
    SetEndColor(clWhite);
    SetStartColor(clSilver);
}

// ---------------------------------------------------------------- legend

TCustomChartLegend::TCustomChartLegend(TCustomChart* chart) : TPlotCustomShapePosition(chart), FChart(chart) {
    FSymbol = std::make_unique<TLegendSymbol>(this, Repainter());
    FDividingLines = std::make_unique<TChartHiddenPen>(Repainter());
}

TCustomChartLegend::~TCustomChartLegend() = default;

void TCustomChartLegend::SetCheckBoxes(bool v) { Store(FCheckBoxes, v); }

void TCustomChartLegend::SetDividingLines(const TChartHiddenPen* v) {
    if (v) FDividingLines->Assign(*v);
    Repaint();
}

void TCustomChartLegend::SetFirstValue(int v) {
    if (v < 0) throw LegendException(ChartMessages[msgLegendFirstValue]);
    Store(FFirstValue, v);
}

void TCustomChartLegend::SetLegendStyle(TLegendStyle v) {
    if (!Store(FLegendStyle, v)) return;
    FStyleInEffect = CalcLegendStyle();
}

void TCustomChartLegend::SetSymbol(const TLegendSymbol* v) {
    if (v) FSymbol->Assign(*v);
    Repaint();
}

void TCustomChartLegend::SetLegendSeries(TChartSeries* series) { Store(FSeries, series); }

TChartSeries* TCustomChartLegend::LegendSeries() const { return FSeries ? FSeries : (FChart ? FChart->FirstActiveSeries() : nullptr); }

TLegendStyle TCustomChartLegend::CalcLegendStyle() const {
    if (FLegendStyle != lsAuto) return FLegendStyle;
    if (FCheckBoxes || (FChart && FChart->CountActiveSeries() > 1)) return lsSeries;
    return lsValues;
}

int TCustomChartLegend::ItemHeight() { return 0; }
int TCustomChartLegend::ItemCount() const { return 0; }
std::string TCustomChartLegend::GetItemText(int) const { return {}; }
int TCustomChartLegend::ClickedItem(int, int) { return -1; }
bool TCustomChartLegend::ToggleCheckBox(int, int) { return false; }
void TCustomChartLegend::DrawLegend() {}

TChartSeries* TCustomChartLegend::NthLegendSeries(int n, bool onlyActive) const {
    return FChart ? FChart->LegendSeries(n, onlyActive) : nullptr;
}

void TCustomChartLegend::GatherTexts() {}
void TCustomChartLegend::DrawItems(int, int, int, int, int, int) {}
void TCustomChartLegend::ResizeChartRect(int) {}

std::unique_ptr<TPlotGradient> TCustomChartLegend::NewGradient() const {
    return std::make_unique<TChartLegendGradient>(Repainter());
}

void TCustomChartLegend::Assign(const TPersistent& source) {
    if (const auto* s = dynamic_cast<const TCustomChartLegend*>(&source)) {
        FAlignment = s->FAlignment;
        FCheckBoxes = s->FCheckBoxes;
        FCurrentPage = s->FCurrentPage;
        FDividingLines->Assign(*s->FDividingLines);
        FFirstValue = s->FFirstValue;
        FFontSeriesColor = s->FFontSeriesColor;
        FHorizMargin = s->FHorizMargin;
        FInverted = s->FInverted;
        FLegendStyle = s->FLegendStyle;
        FMaxNumRows = s->FMaxNumRows;
        FResizeChart = s->FResizeChart;
        FSymbol->Assign(*s->FSymbol);
        FTextStyle = s->FTextStyle;
        FTopPos = s->FTopPos;
        FVertMargin = s->FVertMargin;
        FVertSpacing = s->FVertSpacing;
    }
    TPlotCustomShapePosition::Assign(source);
}

} // namespace sx
