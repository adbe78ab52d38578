#include "chart/series/marks.h"

#include "chart/canvas/plotcanvas3d.h"
#include "chart/series/series.h"

#include <algorithm>

namespace sx {

namespace {
constexpr const char* ArrowHeadNames[] = {"ahNone", "ahLine", "ahSolid"};
constexpr const char* MarksStyleNames[] = {
    "smsValue",        "smsPercent", "smsLabel",          "smsLabelPercent",      "smsLabelValue",
    "smsLegend",       "smsPercentTotal", "smsLabelPercentTotal", "smsXValue", "smsXY",
};
constexpr const char* DirectionNames[] = {"gdTopBottom",  "gdBottomTop",   "gdLeftRight",      "gdRightLeft",
                                          "gdFromCenter", "gdFromTopLeft", "gdFromBottomLeft", "gdRadial"};
constexpr TStoredRule Never = [](const TObject&) { return false; };

using G = TCustomPlotGradient;
constexpr TPropInfo MarksGradientProps[] = {
    NamedProp<&G::Direction, &G::SetDirection>("Direction", TPropKind::Enumeration, DirectionNames, gdRightLeft),
    Prop<&G::EndColor, &G::SetEndColor>("EndColor", TPropKind::Color, clWhite),
    Prop<&G::StartColor, &G::SetStartColor>("StartColor", TPropKind::Color, clSilver),
};

using C = TCallout;
constexpr TPropInfo CalloutProps[] = {
    ObjectProp<&C::Arrow, &C::SetArrow, &C::ArrowIfAny>("Arrow"),
    NamedProp<&C::ArrowHead, &C::SetArrowHead>("ArrowHead", TPropKind::Enumeration, ArrowHeadNames, ahNone),
    Prop<&C::ArrowHeadSize, &C::SetArrowHeadSize>("ArrowHeadSize", TPropKind::Integer, 8),
    Prop<&C::Distance, &C::SetDistance>("Distance", TPropKind::Integer, 0),
    Prop<&C::Draw3D, &C::SetDraw3D>("Draw3D", TPropKind::Boolean, 0),
    Prop<&C::Visible, &C::SetVisible>("Visible", TPropKind::Boolean, 1),
};
constexpr TPropInfo MarksCalloutProps[] = {
    Prop<&TMarksCallout::Length, &TMarksCallout::SetLength>("Length", TPropKind::Integer, 8),
    Prop<&C::Visible, &C::SetVisible>("Visible", TPropKind::Boolean, 0),
};

using S = TPlotCustomShape;
constexpr TPropInfo MarksItemProps[] = {
    NamedProp<&S::Bevel, &S::SetBevel>("Bevel", TPropKind::Enumeration, BevelCutNames, bvNone),
    RangeProp<&S::BevelWidth, &S::SetBevelWidth>("BevelWidth", 1, INT32_MAX, 2),
    Prop<&S::Color, &S::SetColor>("Color", TPropKind::Color, clInfoBk),
    ObjectProp<&S::Font, &S::SetFont, &S::FontIfAny>("Font"),
    ObjectProp<&S::Gradient, &S::SetGradient, &S::GradientIfAny>("Gradient"),
    ObjectProp<&S::Shadow, &S::SetShadow, &S::ShadowIfAny>("Shadow"),
    NamedProp<&S::ShapeStyle, &S::SetShapeStyle>("ShapeStyle", TPropKind::Enumeration, ShapeStyleNames, fosRectangle),
    RangeProp<&S::Transparency, &S::SetTransparency>("Transparency", 0, 100, 0),
    Prop<&S::Transparent, &S::SetTransparent>("Transparent", TPropKind::Boolean, 0),
};

using M = TSeriesMarks;
constexpr TPropInfo MarksProps[] = {
    Prop<&M::Visible, &M::SetVisible>("Visible", TPropKind::Boolean, 0),
    NamedProp<&M::Style, &M::SetStyle>("Style", TPropKind::Enumeration, MarksStyleNames, smsLabel),
    RangeProp<&M::DrawEvery, &M::SetDrawEvery>("DrawEvery", 1, INT32_MAX, 1),
    Prop<&M::Angle, &M::SetAngle>("Angle", TPropKind::Integer, 0),
    Prop<&M::Clip, &M::SetClip>("Clip", TPropKind::Boolean, 0),
    Prop<&M::MultiLine, &M::SetMultiLine>("MultiLine", TPropKind::Boolean, 0),
    Prop<&M::Color, &M::SetColor>("Color", TPropKind::Color, clInfoBk),
    // The same colour under its other name, stored once.
    Prop<&M::BackColor, &M::SetBackColor>("BackColor", TPropKind::Color, clInfoBk, Never),
    Prop<&M::Transparent, &M::SetTransparent>("Transparent", TPropKind::Boolean, 0),
    ObjectProp<&M::Shadow, &M::SetShadow, &M::ShadowIfAny>("Shadow"),
    ObjectProp<&M::Gradient, &M::SetGradient, &M::GradientIfAny>("Gradient"),
    ObjectProp<&M::Callout, &M::SetCallout, &M::CalloutIfAny>("Callout"),
    // The callout's own settings, under the marks' names; the callout
    // stores them.
    [] {
        TPropInfo p = ObjectProp<&M::Arrow, &M::SetArrow, &M::ArrowIfAny>("Arrow");
        p.Stored = Never;
        return p;
    }(),
    Prop<&M::ArrowLength, &M::SetArrowLength>("ArrowLength", TPropKind::Integer, 8, Never),
    NamedProp<&M::Bevel, &M::SetBevel>("Bevel", TPropKind::Enumeration, BevelCutNames, bvNone),
    RangeProp<&M::BevelWidth, &M::SetBevelWidth>("BevelWidth", 1, INT32_MAX, 2),
    ObjectProp<&M::Brush, &M::SetBrush, &M::BrushIfAny>("Brush"),
    ObjectProp<&M::Font, &M::SetFont, &M::FontIfAny>("Font"),
    ObjectProp<&M::Frame, &M::SetFrame, &M::FrameIfAny>("Frame"),
    NamedProp<&M::ShapeStyle, &M::SetShapeStyle>("ShapeStyle", TPropKind::Enumeration, ShapeStyleNames, fosRectangle),
    RangeProp<&M::Transparency, &M::SetTransparency>("Transparency", 0, 100, 0),
};
} // namespace

SX_DEFINE_CLASS(TSeriesMarksGradient, TPlotGradient, MarksGradientProps)
SX_DEFINE_CLASS(TCallout, TSeriesPointer, CalloutProps)
SX_DEFINE_CLASS(TMarksCallout, TCallout, MarksCalloutProps)
SX_DEFINE_CLASS(TMarksItem, TPlotCustomShape, MarksItemProps)
SX_DEFINE_CLASS(TSeriesMarks, TPlotCustomShape, MarksProps)

// ---- Gradient

TSeriesMarksGradient::TSeriesMarksGradient(TNotifyEvent onChange) {
    SetDirection(gdRightLeft);
    SetStartColor(clSilver);
    SetEndColor(clWhite);
    SetOnChange(std::move(onChange));
}

// ---- Callouts

TCallout::TCallout(TChartSeries* series) : TSeriesPointer(series) {
    // The defaults are set before anyone listens.
    const TNotifyEvent handler = OnChange();
    SetOnChange({});
    FArrow = std::make_unique<TWhitePen>(Repainter());
    SetDraw3D(false);
    Brush().SetColor(clBlack);
    SetFullGradient(true);
    SetOnChange(handler);
}

TCallout::~TCallout() = default;

void TCallout::SetArrow(const TChartPen* pen) {
    if (!pen) return;
    FArrow->Assign(*pen);
    Changed();
}

void TCallout::Assign(const TPersistent& source) {
    if (auto* c = dynamic_cast<const TCallout*>(&source)) {
        FDistance = c->FDistance;
        FArrow->Assign(*c->FArrow);
        FArrowHead = c->FArrowHead;
        FArrowHeadSize = c->FArrowHeadSize;
    }
    TSeriesPointer::Assign(source);
}

TMarksCallout::TMarksCallout(TChartSeries* series) : TCallout(series) {
    const TNotifyEvent handler = OnChange();
    SetOnChange({});
    SetVisible(false);
    SetOnChange(handler);
}

void TMarksCallout::Assign(const TPersistent& source) {
    if (auto* c = dynamic_cast<const TMarksCallout*>(&source)) FLength = c->FLength;
    TCallout::Assign(source);
}

// ---- Per-point formats

TMarksItem::TMarksItem(TCustomPlotPanel* parent) : TPlotCustomShape(parent) {
    SetColor(clInfoBk);
    SetShadowDefaults(clGray, 1);
}

TMarksItem& TMarksItems::Item(int index) {
    if (index < 0) throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    if (index >= Count()) FItems.resize(static_cast<size_t>(index) + 1);
    auto& slot = FItems[static_cast<size_t>(index)];
    if (!slot) {
        slot = std::make_unique<TMarksItem>(FMarks.ParentChart());
        slot->SetOnChange([this](void*) { FMarks.Changed(); });
    }
    return *slot;
}

TMarksItem* TMarksItems::ItemIfAny(int index) const {
    return index >= 0 && index < Count() ? FItems[static_cast<size_t>(index)].get() : nullptr;
}

bool TMarksItems::Any() const {
    return std::any_of(FItems.begin(), FItems.end(), [](const auto& i) { return i != nullptr; });
}

void TMarksItems::Delete(int index) {
    if (index >= 0 && index < Count()) FItems.erase(FItems.begin() + index);
}

void TMarksItems::Clear() {
    FItems.clear();
    FMarks.Changed();
}

void TMarksItems::Assign(const TMarksItems& source) {
    FItems.clear();
    for (int i = 0; i < source.Count(); ++i)
        if (const TMarksItem* item = source.ItemIfAny(i)) Item(i).Assign(*item);
}

// ---- Positions

TSeriesMarkPosition* TSeriesMarksPositions::Position(int index) const {
    return index >= 0 && index < Count() ? FItems[static_cast<size_t>(index)].get() : nullptr;
}

TSeriesMarkPosition& TSeriesMarksPositions::Make(int index) {
    if (index < 0) throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    if (index >= Count()) FItems.resize(static_cast<size_t>(index) + 1);
    auto& slot = FItems[static_cast<size_t>(index)];
    if (!slot) slot = std::make_unique<TSeriesMarkPosition>();
    return *slot;
}

void TSeriesMarksPositions::Append(const TSeriesMarkPosition& position) {
    FItems.push_back(std::make_unique<TSeriesMarkPosition>(position));
}

void TSeriesMarksPositions::DeleteRange(int index, int count) {
    const int first = std::max(index, 0);
    const int last = static_cast<int>(std::min<int64_t>(int64_t(index) + count, Count()));
    if (first < last) FItems.erase(FItems.begin() + first, FItems.begin() + last);
}

bool TSeriesMarksPositions::ExistCustom() const {
    return std::any_of(FItems.begin(), FItems.end(), [](const auto& p) { return p && p->Custom; });
}

// ---- Marks

TSeriesMarks::TSeriesMarks(TChartSeries* series) : FSeries(series) {
    FCallout = std::make_unique<TMarksCallout>(series);
    // The callout repaints through its marks.
    FCallout->SetOnChange([this](void*) { Changed(); });
    SetVisible(false);
    SetColor(clInfoBk);
    SetShadowDefaults(clGray, 1);
    if (series) SetOnChange([series](void*) { series->Repaint(); });
}

TSeriesMarks::~TSeriesMarks() = default;

std::unique_ptr<TPlotGradient> TSeriesMarks::NewGradient() const { return std::make_unique<TSeriesMarksGradient>(); }

void TSeriesMarks::SetDrawEvery(int v) {
    if (v < 1) throw ERangeError();
    Store(FDrawEvery, v);
}

void TSeriesMarks::SetCallout(const TMarksCallout* callout) {
    if (!callout) return;
    FCallout->Assign(*callout);
    Changed();
}

TPlotCustomShape& TSeriesMarks::FormatOf(int index) {
    if (TMarksItem* item = FItems.ItemIfAny(index)) return *item;
    return *this;
}

int TSeriesMarks::TextWidthOf(TPlotCanvas3D& canvas, int index) {
    canvas.AssignFont(FormatOf(index).Font());
    const std::string text = FSeries ? FSeries->MarkText(index) : std::string();
    int widest = 0;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find('\r', start);
        widest = std::max(widest, canvas.TextWidth(text.substr(start, end - start)));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return widest;
}

void TSeriesMarks::ClearPositions() {
    FPositions.Clear();
    if (!FItems.Loading) FItems.Clear();
}

void TSeriesMarks::SetParentChart(TCustomPlotPanel* parent) {
    TPlotCustomShape::SetParentChart(parent);
    FCallout->SetParentChart(parent);
    for (int i = 0; i < FItems.Count(); ++i)
        if (TMarksItem* item = FItems.ItemIfAny(i)) item->SetParentChart(parent);
}

void TSeriesMarks::Assign(const TPersistent& source) {
    if (auto* m = dynamic_cast<const TSeriesMarks*>(&source)) {
        FAngle = m->FAngle;
        FCallout->Assign(*m->FCallout);
        FClip = m->FClip;
        FDrawEvery = m->FDrawEvery;
        FStyle = m->FStyle;
        FMultiLine = m->FMultiLine;
        FItems.Assign(m->FItems);
    }
    TPlotCustomShape::Assign(source);
}

int TSeriesMarks::Clicked(int x, int y) const {
    // Flat charts: the marks lie in the plane of the screen.
    for (int i = 0; i < FPositions.Count(); i += FDrawEvery) {
        const TSeriesMarkPosition* p = FPositions.Position(i);
        if (!p) continue;
        const TRect r = p->Bounds();
        if (x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom) return i;
    }
    return -1;
}

} // namespace sx
