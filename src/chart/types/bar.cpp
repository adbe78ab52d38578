#include "chart/types/bar.h"

#include "chart/base/chartmessages.h"
#include "chart/base/plotutils.h"
#include "chart/canvas/plotcanvas3d.h"
#include "chart/control/axispanel.h"
#include "chart/series/registry.h"

#include <algorithm>
#include <vector>

namespace sx {

namespace {
constexpr const char* BarStyleNames[] = {"bsRectangle", "bsPyramid",      "bsInvPyramid", "bsCilinder", "bsEllipse",
                                         "bsArrow",     "bsRectGradient", "bsCone",       "bsBevel"};
constexpr const char* MultiBarNames[] = {"mbNone", "mbSide", "mbStacked", "mbStacked100", "mbSideAll", "mbSelfStack"};

using G = TBarSeriesGradient;
constexpr TPropInfo GradientProps[] = {
    Prop<&G::Relative, &G::SetRelative>("Relative", TPropKind::Boolean, 0),
};

using B = TCustomBarSeries;
constexpr auto GradientOf = static_cast<TBarSeriesGradient& (B::*)()>(&B::Gradient);
constexpr TPropInfo CustomBarProps[] = {
    Prop<&B::AutoBarSize, &B::SetAutoBarSize>("AutoBarSize", TPropKind::Boolean, 0),
    Prop<&B::AutoMarkPosition, &B::SetAutoMarkPosition>("AutoMarkPosition", TPropKind::Boolean, 1),
    NamedProp<&B::BarStyle, &B::SetBarStyle>("BarStyle", TPropKind::Enumeration, BarStyleNames, bsRectangle),
    Prop<&B::BarWidthPercent, &B::SetBarWidthPercent>("BarWidthPercent", TPropKind::Integer, 70),
    Prop<&B::BevelSize, &B::SetBevelSize>("BevelSize", TPropKind::Integer, 1),
    Prop<&B::Dark3D, &B::SetDark3D>("Dark3D", TPropKind::Boolean, 1),
    ObjectProp<GradientOf, &B::SetGradient, &B::GradientIfAny>("Gradient"),
    NamedProp<&B::MultiBar, &B::SetMultiBar>("MultiBar", TPropKind::Enumeration, MultiBarNames, mbSide),
    Prop<&B::OffsetPercent, &B::SetOffsetPercent>("OffsetPercent", TPropKind::Integer, 0),
    Prop<&B::SideMargins, &B::SetSideMargins>("SideMargins", TPropKind::Boolean, 1),
    Prop<&B::StackGroup, &B::SetStackGroup>("StackGroup", TPropKind::Integer, 0),
    Prop<&B::UseYOrigin, &B::SetUseYOrigin>("UseYOrigin", TPropKind::Boolean, 1),
    Prop<&B::YOrigin, &B::SetYOrigin>("YOrigin", TPropKind::Float, {},
                                      [](const TObject& o) { return static_cast<const B&>(o).YOrigin() != 0; }),
};
constexpr TPropInfo BarProps[] = {
    Prop<&B::CustomBarWidth, &B::SetCustomBarWidth>("CustomBarWidth", TPropKind::Integer, 0),
};
using H = THorizBarSeries;
constexpr TPropInfo HorizBarProps[] = {
    Prop<&H::CustomBarHeight, &H::SetCustomBarHeight>("CustomBarHeight", TPropKind::Integer, 0),
};

bool Stacked(TMultiBar m) { return m == mbStacked || m == mbStacked100; }
} // namespace

SX_DEFINE_CLASS(TBarSeriesGradient, TCustomPlotGradient, GradientProps)
SX_DEFINE_CLASS(TCustomBarSeries, TChartSeries, CustomBarProps)
SX_DEFINE_CLASS(TBarSeries, TCustomBarSeries, BarProps)
SX_DEFINE_CLASS(THorizBarSeries, TCustomBarSeries, HorizBarProps)

// ---------------------------------------------------------------- gradient

TBarSeriesGradient::TBarSeriesGradient(TNotifyEvent onChange) : TCustomPlotGradient(std::move(onChange)) {
    SetStartColor(clWhite);
}

void TBarSeriesGradient::Assign(const TPersistent& source) {
    if (auto* g = dynamic_cast<const TBarSeriesGradient*>(&source)) FRelative = g->FRelative;
    TCustomPlotGradient::Assign(source);
}

// ---------------------------------------------------------------- common part

TCustomBarSeries::TCustomBarSeries(TComponent* owner) : TChartSeries(owner) {
    FGradient = std::make_unique<TBarSeriesGradient>([this](void*) { Repaint(); });
    FGradient->SetVisible(true);
    Marks().SetVisible(true);
    Marks().Callout().SetLength(20);
}

TCustomBarSeries::~TCustomBarSeries() = default;

void TCustomBarSeries::SetGradient(const TBarSeriesGradient* gradient) {
    if (!gradient) return;
    FGradient->Assign(*gradient);
    Repaint();
}

bool TCustomBarSeries::SameBarClass(const TChartSeries* other) const {
    return other->InheritsFrom(ClassType()) || InheritsFrom(other->ClassType());
}

void TCustomBarSeries::ShareGrouping() {
    if (!ParentChart()) return;
    for (TChartSeries* s : ParentChart()->SeriesList())
        if (s != this && SameBarClass(s)) {
            auto* b = static_cast<TCustomBarSeries*>(s);
            b->FMultiBar = FMultiBar;
            b->FSideMargins = FSideMargins;
            b->Repaint();
        }
}

void TCustomBarSeries::SetMultiBar(TMultiBar v) {
    if (FMultiBar == v) return;
    FMultiBar = v;
    ShareGrouping();
    Repaint();
}

void TCustomBarSeries::SetSideMargins(bool v) {
    if (FSideMargins == v) return;
    FSideMargins = v;
    ShareGrouping();
    Repaint();
}

void TCustomBarSeries::SetParentChart(TCustomAxisPanel* chart) {
    TChartSeries::SetParentChart(chart);
    if (!chart) return;
    for (TChartSeries* s : chart->SeriesList())
        if (s != this && SameBarClass(s)) {
            auto* b = static_cast<TCustomBarSeries*>(s);
            FMultiBar = b->FMultiBar;
            FSideMargins = b->FSideMargins;
            break;
        }
}

void TCustomBarSeries::BeforeChartDraw() {
    FBarPosition = 1;
    FPrecedingPoints = 0;
    FNumBars = 0;
    FMaxBarPoints = -1;
    TCustomAxisPanel* chart = ParentChart();
    if (!chart) return;
    bool seenSelf = false;
    std::vector<int> groups;
    for (TChartSeries* s : chart->SeriesList()) {
        if (!s->Active() || !SameBarClass(s)) continue;
        if (s == this) seenSelf = true;
        const int c = s->ValuesCount();
        if (FMaxBarPoints == -1 || FMaxBarPoints < c) FMaxBarPoints = c + (FSideMargins ? 1 : 0);
        switch (FMultiBar) {
        case mbNone:
        case mbSelfStack: FNumBars = 1; break;
        case mbStacked:
        case mbStacked100: {
            const int g = static_cast<TCustomBarSeries*>(s)->FStackGroup;
            if (std::find(groups.begin(), groups.end(), g) == groups.end()) {
                groups.push_back(g);
                ++FNumBars;
                if (!seenSelf) ++FBarPosition;
            }
            break;
        }
        case mbSide:
        case mbSideAll:
            ++FNumBars;
            if (!seenSelf) ++FBarPosition;
            break;
        }
        if (!seenSelf) FPrecedingPoints += c;
    }
    if (Stacked(FMultiBar)) {
        const auto at = std::find(groups.begin(), groups.end(), FStackGroup);
        FBarPosition = at == groups.end() ? 1 : int(at - groups.begin()) + 1;
    }
    if (chart->MaxPointsPerPage() > 0) FMaxBarPoints = chart->MaxPointsPerPage();
}

int TCustomBarSeries::CalcBarWidth() const {
    if (FCustomBarWidth != 0) return FCustomBarWidth;
    if (FMaxBarPoints <= 0) return 0;
    const TChartAxis* axis = CategoryAxis();
    if (!axis) return 0;
    const int length = axis->IAxisSize();
    const int slot = FAutoBarSize ? int(Round(length / (axis->MaximumValue() + 2 - axis->MinimumValue())))
                                  : length / FMaxBarPoints;
    int w = int(Round(FBarWidthPercent * 0.01 * slot)) / std::max(FNumBars, 1);
    if (w % 2 != 0) ++w;
    return w;
}

void TCustomBarSeries::CategoryMargins(int& start, int& end) const {
    const int w = CalcBarWidth();
    const int g = FMultiBar == mbSideAll ? w : w * std::max(FNumBars, 1);
    const int m = FSideMargins ? g : g / 2;
    start += m;
    end += m;
}

int TCustomBarSeries::MarksExtent() const {
    if (ValuesCount() == 0 || !ParentChart()) return 0;
    auto& self = const_cast<TCustomBarSeries&>(*this);
    TSeriesMarks& marks = self.Marks();
    if (!marks.Visible()) return 0;
    ParentChart()->Canvas().AssignFont(marks.Font());
    int a = self.MarkLength(-1) + marks.Callout().Length();
    if (marks.Pen().Visible()) a += 2 * marks.Pen().Width();
    return a;
}

int TCustomBarSeries::MarkLength(int) { return ParentChart() ? ParentChart()->Canvas().FontHeight() : 0; }

void TCustomBarSeries::ValueMargins(int& low, int& high) const {
    const int a = MarksExtent();
    if (a <= 0) return;
    const TChartValueList& values = MandatoryValueList();
    if (FUseYOrigin && values.LowestValue() < FYOrigin) low += a + 1;
    if (!(FUseYOrigin && values.HighestValue() <= FYOrigin)) high += a + 1;
}

double TCustomBarSeries::PointOrigin(int index, bool wholeStack) const {
    if (FMultiBar == mbSelfStack) {
        double sum = 0;
        const TChartValueList& values = MandatoryValueList();
        for (int i = 0; i < index && i < values.Count(); ++i) sum += values.Value(i);
        return sum;
    }
    if (!Stacked(FMultiBar)) return FYOrigin;
    if (!ParentChart()) return 0;
    const bool positive = MandatoryValueList().Value(index) >= 0;
    double sum = 0;
    for (TChartSeries* s : ParentChart()->SeriesList()) {
        if (s == this && !wholeStack) break;
        if (!s->Active() || !SameBarClass(s) || static_cast<TCustomBarSeries*>(s)->FStackGroup != FStackGroup)
            continue;
        if (index >= s->ValuesCount()) continue;
        const double v = s->MandatoryValueList().Value(index);
        if (positive ? v > 0 : v < 0) sum += v;
    }
    return sum;
}

int TCustomBarSeries::DefaultEndPixel() const {
    const TChartAxis* axis = ValueAxis();
    if (!axis) return 0;
    return Vertical() ? axis->IEndPos() : axis->IStartPos();
}

int TCustomBarSeries::BarEndPosition(int index, int defaultPixel) const {
    switch (FMultiBar) {
    case mbStacked:
    case mbSelfStack: return ValuePixel(PointOrigin(index, false));
    case mbStacked100: {
        const double total = PointOrigin(index, true);
        // A category totalling nothing has no height: its bar lies flat
        // where a bar of nothing starts.
        if (total == 0) return defaultPixel;
        return ValuePixel(PointOrigin(index, false) * 100 / total);
    }
    default: return FUseYOrigin ? ValuePixel(FYOrigin) : defaultPixel;
    }
}

int TCustomBarSeries::ValueScreenPos(int index) const {
    const double value = MandatoryValueList().Value(index);
    if (FMultiBar == mbNone || FMultiBar == mbSide || FMultiBar == mbSideAll) return ValuePixel(value);
    double b = PointOrigin(index, false) + value;
    if (FMultiBar == mbStacked100) {
        const double total = PointOrigin(index, true);
        if (total == 0) return DefaultEndPixel();
        b = b * 100 / total;
    }
    return ValuePixel(b);
}

int TCustomBarSeries::CategoryScreenPos(int index) const {
    const int w = CalcBarWidth();
    int p;
    switch (FMultiBar) {
    case mbSideAll: p = CategoryPixel(index + FPrecedingPoints) - w / 2; break;
    case mbSelfStack: p = CategoryPixel(MinCategory()) - w / 2; break;
    case mbNone: p = CategoryPixel(NotMandatoryValueList().Value(index)) - w / 2; break;
    default:
        p = CategoryPixel(NotMandatoryValueList().Value(index)) +
            int(Round((FBarPosition - FNumBars * 0.5 - 1) * w));
        break;
    }
    if (FOffsetPercent != 0) p += int(Round(FOffsetPercent * w * 0.01));
    return p;
}

int TCustomBarSeries::FarCategoryEdge(int index, int start, int step) const {
    const int w = CalcBarWidth();
    if (FBarWidthPercent != 100 || FCustomBarWidth != 0) return start + w + 1;
    const int next = index + step;
    if (next < 0 || next >= ValuesCount()) return start + w + 1;
    return CategoryScreenPos(next);
}

double TCustomBarSeries::MinCategory() const {
    if (FMultiBar == mbSelfStack) return ParentChart() ? ParentChart()->SeriesIndexOf(this) : 0;
    return NotMandatoryValueList().LowestValue();
}

double TCustomBarSeries::MaxCategory() const {
    if (FMultiBar == mbSideAll) return ValuesCount() + FPrecedingPoints - 1;
    if (FMultiBar == mbSelfStack) return MinCategory();
    return NotMandatoryValueList().HighestValue();
}

double TCustomBarSeries::MaxValue() const {
    const TChartValueList& values = MandatoryValueList();
    double r = values.HighestValue();
    if (FMultiBar == mbStacked100) {
        r = 100;
    } else if (FMultiBar == mbSelfStack) {
        r = values.TotalValue();
    } else if (FMultiBar == mbStacked) {
        for (int i = 0; i < values.Count(); ++i) r = std::max(r, PointOrigin(i, false) + values.Value(i));
    }
    if (FUseYOrigin) r = std::max(r, FYOrigin);
    return r;
}

double TCustomBarSeries::MinValue() const {
    const TChartValueList& values = MandatoryValueList();
    double r = values.LowestValue();
    if (FMultiBar == mbStacked100) {
        r = 0;
    } else if (FMultiBar == mbStacked || FMultiBar == mbSelfStack) {
        for (int i = 0; i < values.Count(); ++i) r = std::min(r, PointOrigin(i, false) + values.Value(i));
    }
    if (FUseYOrigin) r = std::min(r, FYOrigin);
    return r;
}

void TCustomBarSeries::CalcZOrder() {
    if (FMultiBar != mbNone && ParentChart()) {
        for (TChartSeries* s : ParentChart()->SeriesList()) {
            if (s == this) break;
            if (s->Active() && SameBarClass(s)) {
                SetDepthSlot(s->EffectiveZOrder());
                return;
            }
        }
    }
    TChartSeries::CalcZOrder();
}

bool TCustomBarSeries::SharesDepthWithOthers() const {
    if (Vertical() && FMultiBar == mbSideAll) return false;
    return TChartSeries::SharesDepthWithOthers();
}

TBarStyle TCustomBarSeries::StyleOf(int index) {
    TBarStyle style = FBarStyle;
    if (OnGetBarStyle) OnGetBarStyle(this, index, style);
    return style;
}

bool TCustomBarSeries::InBar(int index, TPoint p) const {
    const int w = CalcBarWidth();
    // Along the category axis (c) and the value axis (v).
    const int c = Vertical() ? p.X : p.Y, v = Vertical() ? p.Y : p.X;
    const int c0 = CategoryScreenPos(index);
    if (c < c0 || c > c0 + w) return false;
    int v0 = ValueScreenPos(index), v1 = BarEndPosition(index, DefaultEndPixel());
    if (v0 > v1) std::swap(v0, v1);
    switch (FBarStyle) {
    case bsPyramid:
    case bsCone:
        // The apex at the bar's top, or its right for horizontal bars.
        return Vertical() ? IsPointInTriangle(p, c0, c0 + w, v1, v0) : IsPointInHorizTriangle(p, c0, c0 + w, v0, v1);
    case bsInvPyramid:
        return Vertical() ? IsPointInTriangle(p, c0, c0 + w, v0, v1) : IsPointInHorizTriangle(p, c0, c0 + w, v1, v0);
    case bsEllipse:
        return Vertical() ? IsPointInEllipse(p, c0, v0, c0 + w, v1) : IsPointInEllipse(p, v0, c0, v1, c0 + w);
    default: return v >= v0 && v <= v1;
    }
}

int TCustomBarSeries::PointAtPixel(int x, int y) const {
    const int first = FirstVisibleIndex(), last = LastVisibleIndex();
    if (first == -1) return -1;
    for (int i = first; i <= last; ++i)
        if (InBar(i, {x, y})) return i;
    return -1;
}

void TCustomBarSeries::PrepareBar(TColor colour) {
    TPlotCanvas3D& canvas = ParentChart()->Canvas();
    canvas.SelectPen(BarPen());
    const TColor own = BarBrush().Color();
    canvas.AssignBrushColor(BarBrush(), colour, own == clPlotColor ? ParentChart()->Color() : own);
}

void TCustomBarSeries::BarRectangle(const TRect& r, TColor colour) {
    TPlotCanvas3D& canvas = ParentChart()->Canvas();
    const TChartPen& pen = BarPen();
    const bool solid = BarBrush().Style() == bsSolid;
    if (solid && (r.Left == r.Right || r.Top == r.Bottom)) {
        // Too thin to fill: a line in the fill colour.
        TChartPen line;
        line.Assign(pen);
        line.SetColor(colour);
        if (!line.Visible() || line.Style() == psClear) {
            line.SetVisible(true);
            line.SetStyle(psSolid);
        }
        canvas.SelectPen(line);
        canvas.DrawLine(r.Left, r.Top, r.Right, r.Bottom);
        return;
    }
    if (r.Right - r.Left < pen.Width() || r.Bottom - r.Top < pen.Width()) {
        // Narrower than the pen: the pen alone, in the fill colour.
        canvas.SelectPenColor(pen, colour);
        canvas.ClearBrush();
    }
    canvas.Rectangle(r);
}

void TCustomBarSeries::PrepareLegendSymbol(int, TColor& back, TBrushStyle& style) {
    if (!ParentChart()) return;
    ParentChart()->Canvas().SelectPen(BarPen());
    style = BarBrush().Style();
    const TColor own = BarBrush().Color();
    back = own == clPlotColor ? ParentChart()->Color() : own;
}

// ---------------------------------------------------------------- gallery

void TCustomBarSeries::FillSubGallery(const std::function<void(const std::string&)>& add) const {
    TChartSeries::FillSubGallery(add);
    for (TChartMessage m : {msgSubColors, msgSubPyramid, msgSubEllipse, msgSubInvPyramid, msgSubGradient,
                            msgGalleryStack, msgSubStack100, msgSubSelfStacked, msgSubSides, msgSubSideAll})
        add(ChartMessages[m]);
}

void TCustomBarSeries::ApplySubGalleryVariant(int variant) {
    switch (variant) {
    case 1: SetColorEachPoint(true); return;
    case 2: SetBarStyle(bsPyramid); return;
    case 3: SetBarStyle(bsEllipse); return;
    case 4: SetBarStyle(bsInvPyramid); return;
    case 5: SetBarStyle(bsRectGradient); return;
    default: break;
    }
    if (variant < 6 || variant > 10) return;
    TCustomAxisPanel* chart = ParentChart();
    if (chart && chart->SeriesCount() == 1) {
        // Grouping shows only with a second series beside this one.
        FillWithSamples(2);
        TComponent* owner = chart->Owner();
        auto* second = static_cast<TCustomBarSeries*>(ClassType().Create());
        if (owner) owner->InsertComponent(second);
        second->SetName(NewSeriesName(owner));
        second->SetTitle({});
        second->FillWithSamples(2);
        second->Marks().SetVisible(false);
        second->SetBarWidthPercent(FBarWidthPercent);
        second->SetParentChart(chart);
        Marks().SetVisible(false);
    }
    static constexpr TMultiBar modes[] = {mbStacked, mbStacked100, mbSelfStack, mbSide, mbSideAll};
    // Shared with the second series.
    SetMultiBar(modes[variant - 6]);
}

void TCustomBarSeries::PrepareForGallery(bool colours) {
    TChartSeries::PrepareForGallery(colours);
    SetBarWidthPercent(85);
    SetMultiBar(mbNone);
}

int TCustomBarSeries::DefaultSampleCount() const {
    if (ParentChart())
        for (TChartSeries* s : ParentChart()->SeriesList())
            if (s != this && dynamic_cast<TCustomBarSeries*>(s) && s->ValuesCount() > 0) return s->ValuesCount();
    return 6;
}

// ---------------------------------------------------------------- vertical bars

TBarSeries::TBarSeries(TComponent* owner) : TCustomBarSeries(owner) {
    Gradient().SetDirection(gdTopBottom);
    YValues().SetName(ChartMessages[msgValuesBar]);
}

void TBarSeries::HorizontalAxisMargins(int& left, int& right) const {
    TCustomBarSeries::HorizontalAxisMargins(left, right);
    CategoryMargins(left, right);
}

void TBarSeries::VerticalAxisMargins(int& top, int& bottom) const {
    TCustomBarSeries::VerticalAxisMargins(top, bottom);
    const TChartAxis* axis = GetVertAxis();
    if (axis && axis->Inverted()) ValueMargins(top, bottom);
    else ValueMargins(bottom, top);
}

bool TBarSeries::DrawSeriesForward(int index) const {
    const bool inverted = GetVertAxis() && GetVertAxis()->Inverted();
    switch (MultiBar()) {
    case mbStacked:
    case mbSelfStack: return (YValues().Value(index) >= YOrigin()) != inverted;
    case mbStacked100: return !inverted;
    default: return TCustomBarSeries::DrawSeriesForward(index);
    }
}

void TBarSeries::DrawPoint(int index) {
    TChartSeries::DrawPoint(index);
    const TColor colour = PointColor(index);
    if (colour == clNone || !ParentChart()) return;
    const bool inverted = GetHorizAxis() && GetHorizAxis()->Inverted();
    FLeft = XScreenPos(index);
    FRight = FarCategoryEdge(index, FLeft, inverted ? -1 : 1);
    int top = YScreenPos(index);
    int bottom = BarEndPosition(index, DefaultEndPixel());
    if (!BarPen().Visible()) {
        // A rectangle without a pen leaves out its right and bottom edges.
        (top > bottom ? top : bottom) += 1;
        ++FRight;
    }
    PrepareBar(colour);
    DrawBar(index, std::min(top, bottom), std::max(top, bottom));
}

void TBarSeries::DrawBar(int index, int low, int high) {
    (void)index;
    BarRectangle({FLeft, low, FRight, high}, PointColor(index));
}

// ---------------------------------------------------------------- horizontal bars

THorizBarSeries::THorizBarSeries(TComponent* owner) : TCustomBarSeries(owner) {
    MakeHorizontal();
    XValues().SetOrder(loNone);
    YValues().SetOrder(loAscending);
    Gradient().SetDirection(gdLeftRight);
    MandatoryValueList().SetName(ChartMessages[msgValuesBar]);
}

void THorizBarSeries::HorizontalAxisMargins(int& left, int& right) const {
    TCustomBarSeries::HorizontalAxisMargins(left, right);
    const TChartAxis* axis = GetHorizAxis();
    if (axis && axis->Inverted()) ValueMargins(right, left);
    else ValueMargins(left, right);
}

void THorizBarSeries::VerticalAxisMargins(int& top, int& bottom) const {
    TCustomBarSeries::VerticalAxisMargins(top, bottom);
    CategoryMargins(top, bottom);
}

int THorizBarSeries::MarkLength(int index) {
    if (!ParentChart()) return 0;
    TPlotCanvas3D& canvas = ParentChart()->Canvas();
    return index == -1 ? MaxMarkWidth(canvas) : Marks().TextWidthOf(canvas, index);
}

bool THorizBarSeries::DrawSeriesForward(int index) const {
    const bool inverted = GetHorizAxis() && GetHorizAxis()->Inverted();
    switch (MultiBar()) {
    case mbNone: return TCustomBarSeries::DrawSeriesForward(index);
    case mbSide:
    case mbSideAll: return false;
    case mbStacked:
    case mbSelfStack: return (XValues().Value(index) >= 0) != inverted;
    case mbStacked100: return !inverted;
    }
    return true;
}

void THorizBarSeries::DrawPoint(int index) {
    TChartSeries::DrawPoint(index);
    const TColor colour = PointColor(index);
    if (colour == clNone || !ParentChart()) return;
    const bool inverted = GetVertAxis() && GetVertAxis()->Inverted();
    FTop = YScreenPos(index);
    // Filling its slot, a bar reaches the bar below it.
    FBottom = FarCategoryEdge(index, FTop, inverted ? 1 : -1);
    int right = XScreenPos(index);
    int left = BarEndPosition(index, DefaultEndPixel());
    if (!BarPen().Visible()) {
        if (left >= right) {
            ++left;
            --right;
        } else {
            ++right;
        }
        ++FBottom;
    }
    PrepareBar(colour);
    DrawBar(index, std::min(left, right), std::max(left, right));
}

void THorizBarSeries::DrawBar(int index, int low, int high) {
    BarRectangle({low, FTop, high, FBottom}, PointColor(index));
}

} // namespace sx
