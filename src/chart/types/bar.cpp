/*
 * Draws vertical and horizontal bars and works out how several bar series share a category.
 * BeforeChartDraw walks the chart's series and counts the slots, this series' place among them and
 * the points ahead; widths, category positions and margins rest on those counts, so it has to run
 * first. On the value side PointOrigin sums what a bar stands on, and ValueScreenPos and
 * BarEndPosition turn that into pixels. DrawPoint joins both sides into a rectangle, PrepareBar
 * sets pen and brush, and DrawStyledBar draws the shape. Grouping settings are shared between the
 * chart's bars of one kind.
 */
#include "chart/types/bar.h"

#include "chart/base/chartmessages.h"
#include "chart/base/plotutils.h"
#include "chart/canvas/gradient.h"
#include "chart/canvas/plotcanvas3d.h"
#include "chart/control/axispanel.h"
#include "chart/series/registry.h"
#include "core/pxhelpers.h"

#include <algorithm>
#include <vector>

namespace sx {

namespace {
constexpr const char* BarStyleNames[] = {"bsRectangle", "bsPyramid",      "bsInvPyramid", "bsCilinder", "bsEllipse",
                                         "bsArrow",     "bsRectGradient", "bsCone",       "bsBevel"};
constexpr const char* MultiBarNames[] = {"mbNone", "mbSide", "mbStacked", "mbStacked100", "mbSideAll", "mbSelfStack"};

using BarGradient = TBarSeriesGradient;
// The value a stacked bar orders the series of its slot by: a series
// without the index answers as a missing point, whose value is 0.
double StackedValue(const TChartValueList& values, int index) {
    // The test is needed because Value raises an error for an index outside the list, and a longer
    // series in the same stack can have indexes this one lacks.
    return index >= 0 && index < values.Count() ? values.Value(index) : 0;
}

constexpr TPropInfo BarGradientProps[] = {
    Prop<&BarGradient::Relative, &BarGradient::SetRelative>("Relative", TPropKind::Boolean, 0),
};

using Bar = TCustomBarSeries;
// The cast picks the non-const Gradient, because a template argument has to name one exact member
// function.
constexpr auto BarGradientOf = static_cast<TBarSeriesGradient& (Bar::*)()>(&Bar::Gradient);
// MultiBar and SideMargins are written through setters that also change the chart's other bars of
// the same kind.
constexpr TPropInfo CustomBarProps[] = {
    Prop<&Bar::AutoBarSize, &Bar::SetAutoBarSize>("AutoBarSize", TPropKind::Boolean, 0),
    Prop<&Bar::AutoMarkPosition, &Bar::SetAutoMarkPosition>("AutoMarkPosition", TPropKind::Boolean, 1),
    // The series' own brush and pen.
    OwnedObjectProp<&TCustomChartElement::Brush>("BarBrush"),
    OwnedObjectProp<&TCustomChartElement::Pen>("BarPen"),
    NamedProp<&Bar::BarStyle, &Bar::SetBarStyle>("BarStyle", TPropKind::Enumeration, BarStyleNames, bsRectangle),
    Prop<&Bar::BarWidthPercent, &Bar::SetBarWidthPercent>("BarWidthPercent", TPropKind::Integer, 70),
    Prop<&Bar::BevelSize, &Bar::SetBevelSize>("BevelSize", TPropKind::Integer, 1),
    Prop<&Bar::Dark3D, &Bar::SetDark3D>("Dark3D", TPropKind::Boolean, 1),
    ObjectProp<BarGradientOf, &Bar::SetGradient, &Bar::GradientIfAny>("Gradient"),
    NamedProp<&Bar::MultiBar, &Bar::SetMultiBar>("MultiBar", TPropKind::Enumeration, MultiBarNames, mbSide),
    Prop<&Bar::OffsetPercent, &Bar::SetOffsetPercent>("OffsetPercent", TPropKind::Integer, 0),
    Prop<&Bar::SideMargins, &Bar::SetSideMargins>("SideMargins", TPropKind::Boolean, 1),
    Prop<&Bar::StackGroup, &Bar::SetStackGroup>("StackGroup", TPropKind::Integer, 0),
    Prop<&Bar::UseYOrigin, &Bar::SetUseYOrigin>("UseYOrigin", TPropKind::Boolean, 1),
    Prop<&Bar::YOrigin, &Bar::SetYOrigin>("YOrigin", TPropKind::Float, {},
                                      [](const TObject& o) { return static_cast<const Bar&>(o).YOrigin() != 0; }),
};
constexpr TPropInfo BarProps[] = {
    Prop<&Bar::CustomBarWidth, &Bar::SetCustomBarWidth>("CustomBarWidth", TPropKind::Integer, 0),
};
using H = THorizBarSeries;
constexpr TPropInfo HorizBarProps[] = {
    Prop<&H::CustomBarHeight, &H::SetCustomBarHeight>("CustomBarHeight", TPropKind::Integer, 0),
};

// Self-stacking is left out: it piles up the points of one series, while these two modes pile up
// several series and use stack groups.
bool Stacked(TMultiBar m) { return m == mbStacked || m == mbStacked100; }
} // namespace

SX_DEFINE_CLASS(TBarSeriesGradient, TCustomPlotGradient, BarGradientProps)
SX_DEFINE_CLASS(TCustomBarSeries, TChartSeries, CustomBarProps)
SX_DEFINE_CLASS(TBarSeries, TCustomBarSeries, BarProps)
SX_DEFINE_CLASS(THorizBarSeries, TCustomBarSeries, HorizBarProps)

// ---------------------------------------------------------------- gradient

TBarSeriesGradient::TBarSeriesGradient(TNotifyEvent onChange) : TCustomPlotGradient(std::move(onChange)) {
    // The start colour belongs to the gradient; the end colour is worked out for each bar in
    // DrawGradientBar.
    SetStartColor(clWhite);
}

void TBarSeriesGradient::Assign(const TPersistent& source) {
    // Any gradient can be the source, but only another bar gradient has the Relative setting. It
    // is copied first, so whatever the base copy sets off already finds it.
    if (auto* g = dynamic_cast<const TBarSeriesGradient*>(&source)) FRelative = g->FRelative;
    TCustomPlotGradient::Assign(source);
}

// ---------------------------------------------------------------- common part

TCustomBarSeries::TCustomBarSeries(TComponent* owner) : TChartSeries(owner) {
    // A change to the gradient repaints the series that owns it.
    FGradient = std::make_unique<TBarSeriesGradient>([this](void*) { Repaint(); });
    FGradient->SetVisible(true);
    Marks().SetVisible(true);
    Marks().Callout().SetLength(20);
}

TCustomBarSeries::~TCustomBarSeries() = default;

void TCustomBarSeries::SetGradient(const TBarSeriesGradient* gradient) {
    // Null is ignored. Otherwise the contents are copied, and the caller keeps its object.
    if (!gradient) return;
    FGradient->Assign(*gradient);
    Repaint();
}

bool TCustomBarSeries::SameBarClass(const TChartSeries* other) const {
    // Only bars share their grouping: a plain series is no bar even though
    // every bar inherits from its class.
    if (!dynamic_cast<const TCustomBarSeries*>(other)) return false;
    // Holds in both directions, so a class derived from TBarSeries groups with TBarSeries itself,
    // while vertical and horizontal bars, neither derived from the other, stay apart. Callers rely
    // on this test before casting to TCustomBarSeries.
    return other->InheritsFrom(ClassType()) || InheritsFrom(other->ClassType());
}

// Writes the fields of the other bars directly; going through their setters would make each
// receiver start a round of sharing of its own.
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
    // Without a change there is nothing to share or repaint.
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
    // A series taken off its chart keeps the grouping it had.
    if (!chart) return;
    // A bar that joins a chart adopts the grouping already in use there instead of imposing its
    // own. The first match is enough, as bars of one kind are kept alike.
    for (TChartSeries* s : chart->SeriesList())
        if (s != this && SameBarClass(s)) {
            auto* b = static_cast<TCustomBarSeries*>(s);
            FMultiBar = b->FMultiBar;
            FSideMargins = b->FSideMargins;
            break;
        }
}

// Recounts everything from the start on each call, since series may have been added, hidden or
// regrouped. Only active bars of the same kind count.
void TCustomBarSeries::BeforeChartDraw() {
    // These starting values also stand when there is no chart: no slots and -1 for the points, for
    // which CalcBarWidth gives 0 unless a custom width is set.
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
        // Set before the counting below, so that the series itself is never counted among those
        // ahead of it.
        if (s == this) seenSelf = true;
        const int c = s->ValuesCount();
        // With side margins one more slot is reserved for the space at the ends: five points make
        // six slots.
        if (FMaxBarPoints == -1 || FMaxBarPoints < c) FMaxBarPoints = c + (FSideMargins ? 1 : 0);
        switch (FMultiBar) {
        case mbNone:
        case mbSelfStack: FNumBars = 1; break;
        case mbStacked:
        case mbStacked100: {
            // Series of one stack group stand on each other and need one slot together: groups 0,
            // 1 and 0 make two slots.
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
            // Every series has a slot of its own, and each one ahead moves this series one place
            // on.
            ++FNumBars;
            if (!seenSelf) ++FBarPosition;
            break;
        }
        // Used by mbSideAll, where this series' points follow all points of the bars ahead of it.
        if (!seenSelf) FPrecedingPoints += c;
    }
    // Replaces the position counted in the loop, which is wrong when an earlier series already
    // opened this group. For groups 0, 1 and 0 the third series shares slot 1 with the first.
    if (Stacked(FMultiBar)) {
        const auto at = std::find(groups.begin(), groups.end(), FStackGroup);
        FBarPosition = at == groups.end() ? 1 : int(at - groups.begin()) + 1;
    }
    // With paging the page size decides the width, so bars stay equally wide on a page that isn't
    // full.
    if (chart->MaxPointsPerPage() > 0) FMaxBarPoints = chart->MaxPointsPerPage();
}

// A pixel width: a custom width of any size stops at the device's edge, so
// the positions made from it stay in range.
int TCustomBarSeries::CalcBarWidth() const {
    // A custom width is taken as it stands: neither the percentage nor the number of slots reduces
    // it.
    if (FCustomBarWidth != 0) return ClampPixelInt(FCustomBarWidth);
    // Covers both the uncounted state, -1, and series without points, 0, which the division below
    // couldn't take.
    if (FMaxBarPoints <= 0) return 0;
    const TChartAxis* axis = CategoryAxis();
    if (!axis) return 0;
    const int length = axis->IAxisSize();
    // Automatic sizing follows the axis range rather than the number of points: a range of 0 to 4
    // on 600 pixels gives slots of 600 / 6 = 100.
    const int slot = FAutoBarSize ? int(Round(length / (axis->MaximumValue() + 2 - axis->MinimumValue())))
                                  : length / FMaxBarPoints;
    // On 400 pixels with five slots a slot is 80; at 70 percent that is 56 for one bar, or 28 each
    // for two side by side.
    int w = ClampPixel(double(Round(FBarWidthPercent * 0.01 * slot) / std::max(FNumBars, 1)));
    // Odd widths go up to the next even number, 35 to 36, so that half a bar is a whole number of
    // pixels.
    if (w % 2 != 0) ++w;
    return w;
}

// Adds to the margins it is given, the same amount at both ends, so the outermost bars aren't cut
// off by the axis ends.
void TCustomBarSeries::CategoryMargins(int& start, int& end) const {
    const int w = CalcBarWidth();
    // With mbSideAll each bar has a category to itself; otherwise the whole group of slots has to
    // fit. The 64-bit product keeps very wide custom bars from overflowing before the clamp.
    const int64_t g = FMultiBar == mbSideAll ? w : int64_t(w) * std::max(FNumBars, 1);
    // Two bars of 28 make a group of 56: 28 is just enough for the half that reaches past the last
    // category, and side margins double it.
    const int64_t m = FSideMargins ? g : g / 2;
    start = ClampPixelInt(start + m);
    end = ClampPixelInt(end + m);
}

int TCustomBarSeries::MarksExtent() const {
    if (ValuesCount() == 0 || !ParentChart()) return 0;
    // Marks and MarkLength are not const, hence the cast.
    auto& self = const_cast<TCustomBarSeries&>(*this);
    TSeriesMarks& marks = self.Marks();
    if (!marks.Visible()) return 0;
    // The font must be selected first, because MarkLength measures with the canvas's current font.
    ParentChart()->Canvas().AssignFont(marks.Font());
    // An index of -1 asks for the room that fits any mark. A text height of 13, a callout of 20
    // and a pen of 1, counted on both sides, need 35 pixels.
    int64_t a = int64_t(self.MarkLength(-1)) + marks.Callout().Length();
    if (marks.Pen().Visible()) a += 2 * int64_t(marks.Pen().Width());
    return ClampPixelInt(a);
}

// The height of a text line, which is what a mark above or below a vertical bar takes up;
// horizontal bars override this with the width of the text.
int TCustomBarSeries::MarkLength(int) { return ParentChart() ? ParentChart()->Canvas().FontHeight() : 0; }

void TCustomBarSeries::ValueMargins(int& low, int& high) const {
    const int a = MarksExtent();
    if (a <= 0) return;
    const TChartValueList& values = MandatoryValueList();
    // Marks stand at the outer end of their bars, so the low side needs room only when some value
    // lies below the origin. With an extent of 35 and values from -5 to 10 around 0, both sides
    // grow by 36.
    if (FUseYOrigin && values.LowestValue() < FYOrigin) low += a + 1;
    // Left out only when all values are at or below the origin, since no bar then points to the
    // high side.
    if (!(FUseYOrigin && values.HighestValue() <= FYOrigin)) high += a + 1;
}

// Gives the value a bar starts from. With wholeStack it gives the full total of the bar's stack
// instead, which the 100 percent mode divides by.
double TCustomBarSeries::PointOrigin(int index, bool wholeStack) const {
    if (FMultiBar == mbSelfStack) {
        // The bar stands on all earlier points of its own series: with values 3, 4 and 5 the third
        // starts at 7.
        double sum = 0;
        const TChartValueList& values = MandatoryValueList();
        for (int i = 0; i < index && i < values.Count(); ++i) sum += values.Value(i);
        return sum;
    }
    if (!Stacked(FMultiBar)) return FYOrigin;
    if (!ParentChart()) return 0;
    // Positive and negative values pile up separately, away from zero. The index must exist in
    // this series, or Value raises an error.
    const bool positive = MandatoryValueList().Value(index) >= 0;
    double sum = 0;
    for (TChartSeries* s : ParentChart()->SeriesList()) {
        // Stopping here makes a series stand on those before it in the chart's list, so that
        // list's order is the stacking order.
        if (s == this && !wholeStack) break;
        if (!s->Active() || !SameBarClass(s) || static_cast<TCustomBarSeries*>(s)->FStackGroup != FStackGroup)
            continue;
        // A shorter series simply adds nothing at this index.
        if (index >= s->ValuesCount()) continue;
        const double v = s->MandatoryValueList().Value(index);
        // With 3, -2 and 4 in three series, the third bar starts at 3 and the whole positive stack
        // is 7; the -2 belongs to the other pile.
        if (positive ? v > 0 : v < 0) sum += v;
    }
    return sum;
}

int TCustomBarSeries::DefaultEndPixel() const {
    const TChartAxis* axis = ValueAxis();
    if (!axis) return 0;
    // The low end of an axis that isn't inverted: its end pixel for vertical bars, as Y grows
    // downward, and its start pixel for horizontal ones.
    return Vertical() ? axis->IEndPos() : axis->IStartPos();
}

// The pixel of the end a bar grows from. The caller's default serves where there is no origin to
// place.
int TCustomBarSeries::BarEndPosition(int index, int defaultPixel) const {
    switch (FMultiBar) {
    case mbStacked:
    case mbSelfStack: return ValuePixel(PointOrigin(index, false));
    case mbStacked100: {
        const double total = PointOrigin(index, true);
        // A category totalling nothing has no height: its bar lies flat
        // where a bar of nothing starts.
        if (total == 0) return defaultPixel;
        // In a stack of 10 and 30 the second bar starts at 10 * 100 / 40 = 25 percent.
        return ValuePixel(PointOrigin(index, false) * 100 / total);
    }
    default: return FUseYOrigin ? ValuePixel(FYOrigin) : defaultPixel;
    }
}

int TCustomBarSeries::ValueScreenPos(int index) const {
    const double value = MandatoryValueList().Value(index);
    // Outside the stacked modes a bar ends at its own value, and no origin is added.
    if (FMultiBar == mbNone || FMultiBar == mbSide || FMultiBar == mbSideAll) return ValuePixel(value);
    double b = PointOrigin(index, false) + value;
    if (FMultiBar == mbStacked100) {
        const double total = PointOrigin(index, true);
        // The same pixel that callers of BarEndPosition pass as its default, so both ends meet and
        // the bar is flat.
        if (total == 0) return DefaultEndPixel();
        // The total has the sign of the bar's value, so -10 of -40 gives 25, just like 10 of 40;
        // shares run from 0 to 100.
        b = b * 100 / total;
    }
    return ValuePixel(b);
}

// The pixel where the bar begins across its width, its left or top edge and not its centre.
int TCustomBarSeries::CategoryScreenPos(int index) const {
    const int w = CalcBarWidth();
    int64_t p;
    switch (FMultiBar) {
    // Bars of all series stand one after another: after a series of five points this one's first
    // bar is at category 5.
    case mbSideAll: p = CategoryPixel(index + FPrecedingPoints) - w / 2; break;
    // All points share one category, which is the series' index on the chart.
    case mbSelfStack: p = CategoryPixel(MinCategory()) - w / 2; break;
    case mbNone: p = CategoryPixel(NotMandatoryValueList().Value(index)) - w / 2; break;
    default:
        // Centres the group on its category. With two bars of 28 the first starts 28 before the
        // category's pixel and the second right on it; a single bar starts half its width before.
        p = CategoryPixel(NotMandatoryValueList().Value(index)) + Round((FBarPosition - FNumBars * 0.5 - 1) * w);
        break;
    }
    // The offset is a percentage of the bar's own width: 50 moves a bar of 28 by 14 pixels.
    if (FOffsetPercent != 0) p += Round(FOffsetPercent * 0.01 * w);
    return ClampPixelInt(p);
}

int TCustomBarSeries::FarCategoryEdge(int index, int start, int step) const {
    const int w = CalcBarWidth();
    // Only bars that fill their slot completely are fitted to their neighbour; others end at their
    // own width.
    if (FBarWidthPercent != 100 || FCustomBarWidth != 0) return start + w + 1;
    const int next = index + step;
    if (next < 0 || next >= ValuesCount()) return start + w + 1;
    // Taking the neighbour's start as this bar's edge leaves no gap or overlap from rounding the
    // width. The step is the index direction in which the neighbour lies, which depends on the
    // axis.
    return CategoryScreenPos(next);
}

double TCustomBarSeries::MinCategory() const {
    // Must agree with CategoryScreenPos, which asks this method where to place a self-stacked bar.
    if (FMultiBar == mbSelfStack) return ParentChart() ? ParentChart()->SeriesIndexOf(this) : 0;
    return NotMandatoryValueList().LowestValue();
}

double TCustomBarSeries::MaxCategory() const {
    // Five points ahead and three of its own make 7 the last category, counting from 0.
    if (FMultiBar == mbSideAll) return ValuesCount() + FPrecedingPoints - 1;
    if (FMultiBar == mbSelfStack) return MinCategory();
    return NotMandatoryValueList().HighestValue();
}

bool TCustomBarSeries::VisibleRangeByPosition() const {
    // The points of a self-stacked series all stand at one category, whatever their own category
    // values are, so those values can't decide which are visible.
    return FMultiBar != mbSelfStack && TChartSeries::VisibleRangeByPosition();
}

double TCustomBarSeries::MaxValue() const {
    const TChartValueList& values = MandatoryValueList();
    double r = values.HighestValue();
    if (FMultiBar == mbStacked100) {
        r = 100;
    } else if (FMultiBar == mbSelfStack) {
        // The end of the last bar in the pile, as each point starts where the one before ended.
        r = values.TotalValue();
    } else if (FMultiBar == mbStacked) {
        // The highest single value isn't enough here, since a middling value on a tall stack can
        // reach further. Each bar's end is tried.
        for (int i = 0; i < values.Count(); ++i) r = std::max(r, PointOrigin(i, false) + values.Value(i));
    }
    // The origin has to be on the axis too, or the bars would start outside it.
    if (FUseYOrigin) r = std::max(r, FYOrigin);
    return r;
}

double TCustomBarSeries::MinValue() const {
    const TChartValueList& values = MandatoryValueList();
    double r = values.LowestValue();
    if (FMultiBar == mbStacked100) {
        // Shares of a stack are never negative, because value and total have the same sign.
        r = 0;
    } else if (FMultiBar == mbStacked || FMultiBar == mbSelfStack) {
        // Tries the end of each bar. With self-stacked values 5, -8 and 10 the ends are 5, -3 and
        // 7, but the lowest value, -8, is kept as it is lower still.
        for (int i = 0; i < values.Count(); ++i) r = std::min(r, PointOrigin(i, false) + values.Value(i));
    }
    if (FUseYOrigin) r = std::min(r, FYOrigin);
    return r;
}

// Bars that share categories must stand at one depth, so a bar takes over the slot of the first
// active bar of its kind ahead of it.
void TCustomBarSeries::CalcZOrder() {
    if (FMultiBar != mbNone && ParentChart()) {
        for (TChartSeries* s : ParentChart()->SeriesList()) {
            // Nothing ahead matched, so this bar leads its group and gets its depth from the base.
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
    // Vertical bars lined up one after another report that they share no depth; other modes leave
    // the answer to the base.
    if (Vertical() && FMultiBar == mbSideAll) return false;
    return TChartSeries::SharesDepthWithOthers();
}

TBarStyle TCustomBarSeries::StyleOf(int index) {
    TBarStyle style = FBarStyle;
    // The handler gets the series' style as its starting value and may change it for this one bar.
    if (OnGetBarStyle) OnGetBarStyle(this, index, style);
    return style;
}

// Rebuilds the bar's geometry from the same position methods as drawing does, then tests the point
// against the shape.
bool TCustomBarSeries::InBar(int index, TPoint p) const {
    const int w = CalcBarWidth();
    const TCustomAxisPanel* chart = ParentChart();
    const bool in3D = chart && chart->View3D();
    const TPlotCanvas3D* canvas = chart ? &const_cast<TCustomAxisPanel*>(chart)->Canvas() : nullptr;
    const int c0 = CategoryScreenPos(index);
    int v0 = ValueScreenPos(index), v1 = BarEndPosition(index, DefaultEndPixel());
    // A negative value or an inverted axis turns the ends round, while the tests below need them
    // in rising order.
    if (v0 > v1) std::swap(v0, v1);
    // A point from the category (c) and value (v) coordinates.
    auto at = [&](int c, int v) { return Vertical() ? TPoint{c, v} : TPoint{v, c}; };
    if (FBarStyle == bsPyramid || FBarStyle == bsCone || FBarStyle == bsInvPyramid) {
        // The apex at the bar's top (right for horizontal bars), or at its
        // base for inverted pyramids.
        const bool inverted = FBarStyle == bsInvPyramid;
        // For an upright pyramid between y 40 and y 200 the base is at 200 and the apex at 40; a
        // horizontal one from x 40 to x 200 has its base at 40. Inverting exchanges the two.
        const int base = Vertical() != inverted ? v1 : v0, apex = Vertical() != inverted ? v0 : v1;
        if (!in3D) {
            // The triangle lies within the bar's width, so a point outside it is ruled out first.
            const int c = Vertical() ? p.X : p.Y;
            if (c < c0 || c > c0 + w) return false;
            return Vertical() ? IsPointInTriangle(p, c0, c0 + w, base, apex)
                              : IsPointInHorizTriangle(p, c0, c0 + w, base, apex);
        }
        // Base corners at the start depth, the apex halfway.
        const TPoint a = at(c0, base), b = at(c0 + w, base), tip = at(c0 + w / 2, apex);
        // The corners are projected to the screen, so the point is compared there and needs no
        // conversion back.
        const TPoint corners[] = {canvas->ProjectPoint(a.X, a.Y, StartZ), canvas->ProjectPoint(tip.X, tip.Y, MiddleZ),
                                  canvas->ProjectPoint(b.X, b.Y, StartZ)};
        return IsPointInPolygon(p, corners);
    }
    // Brings the screen point back to the bar's front depth, changing the local copy of p; the
    // comparisons below are in unprojected coordinates.
    if (in3D) canvas->ScreenTo3D(p.X, p.Y, StartZ);
    const int c = Vertical() ? p.X : p.Y, v = Vertical() ? p.Y : p.X;
    if (c < c0 || c > c0 + w) return false;
    if (FBarStyle == bsEllipse)
        return Vertical() ? IsPointInEllipse(p, c0, v0, c0 + w, v1) : IsPointInEllipse(p, v0, c0, v1, c0 + w);
    return v >= v0 && v <= v1;
}

TColor TCustomBarSeries::GradientEndColor(int index, TColor colour) const {
    // Without Relative each bar runs to its full colour, whatever its value.
    if (!FGradient->Relative()) return colour;
    const TChartValueList& values = MandatoryValueList();
    // The value at which a bar shows only the start colour: the fixed origin, or else the lowest
    // value.
    const double origin = FUseYOrigin ? FYOrigin : values.LowestValue();
    // With an origin of 0 and a highest value of 10, a value of 5 gives 0.5; a channel going from
    // 255 to 55 then ends at 155.
    const double t = (values.Value(index) - origin) / (values.HighestValue() - origin);
    // Resolved to plain red, green and blue bytes first, because the loop mixes the channels one
    // by one.
    const TColor start = ColorToRGB(FGradient->StartColor()) & 0xFFFFFF;
    const TColor bar = ColorToRGB(colour) & 0xFFFFFF;
    TColor result = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int a = int((start >> shift) & 0xFF), b = int((bar >> shift) & 0xFF);
        // A value below the origin would run past the colours: channels
        // stay bytes (and a flat list, 0 / 0, keeps the start colour).
        const int64_t channel = std::clamp<int64_t>(a + Round((b - a) * t), 0, 255);
        result |= TColor(channel) << shift;
    }
    return result;
}

// Expects the pen and brush set by PrepareBar, a rectangle with ordered edges and a chart, which
// DrawPoint has checked.
void TCustomBarSeries::DrawStyledBar(int index, const TRect& r) {
    TCustomAxisPanel& chart = *ParentChart();
    TPlotCanvas3D& canvas = chart.Canvas();
    const TColor colour = PointColor(index);
    // Asked once per bar and kept, so the handler runs a single time here and the shape and its
    // finish below agree.
    const TBarStyle style = StyleOf(index);
    const bool in3D = chart.View3D();
    const bool vertical = Vertical();
    const int z0 = StartZ, zm = MiddleZ, z1 = EndZ;
    const int xc = (r.Left + r.Right) / 2, yc = (r.Top + r.Bottom) / 2;
    // The bar grows from its low end toward its high end: up for vertical
    // bars (low is the top y), right for horizontal ones.
    switch (style) {
    case bsRectangle:
    case bsRectGradient:
    case bsBevel:
        if (in3D) canvas.BoxAtDepth(r.Left, r.Right, r.Top, r.Bottom, z0, z1, FDark3D);
        else BarRectangle(r, colour);
        break;
    case bsPyramid:
    case bsInvPyramid:
    case bsCone: {
        const bool inverted = style == bsInvPyramid;
        if (in3D && style == bsCone) {
            canvas.Cone(vertical, r.Left, r.Top, r.Right, r.Bottom, z0, z1, FDark3D, 0);
        } else if (in3D) {
            if (vertical) {
                // Exchanging top and bottom turns the pyramid upside down; horizontal bars
                // exchange left and right in the same way.
                if (inverted) canvas.Pyramid(true, r.Left, r.Bottom, r.Right, r.Top, z0, z1, FDark3D);
                else canvas.Pyramid(true, r.Left, r.Top, r.Right, r.Bottom, z0, z1, FDark3D);
            } else {
                if (inverted) canvas.Pyramid(false, r.Right, r.Top, r.Left, r.Bottom, z0, z1, FDark3D);
                else canvas.Pyramid(false, r.Left, r.Top, r.Right, r.Bottom, z0, z1, FDark3D);
            }
        } else if (vertical) {
            // In 2D a triangle stands for all three styles, with its apex in the middle of the
            // bar's width.
            const int base = inverted ? r.Top : r.Bottom, apex = inverted ? r.Bottom : r.Top;
            const TPoint t[] = {{r.Left, base}, {xc, apex}, {r.Right, base}};
            canvas.Polygon(t);
        } else {
            const int base = inverted ? r.Right : r.Left, apex = inverted ? r.Left : r.Right;
            const TPoint t[] = {{base, r.Top}, {apex, yc}, {base, r.Bottom}};
            canvas.Polygon(t);
        }
        break;
    }
    case bsCilinder:
        if (in3D) canvas.Cylinder(vertical, r.Left, r.Top, r.Right, r.Bottom, z0, z1, FDark3D);
        else BarRectangle(r, colour);
        break;
    case bsEllipse:
        if (in3D) canvas.EllipseAtDepth(r.Left, r.Top, r.Right, r.Bottom, zm);
        else canvas.Ellipse(r);
        break;
    case bsArrow:
        // The head as wide as the bar and half as long.
        if (vertical) canvas.Arrow(true, {xc, r.Bottom}, {xc, r.Top}, r.Right - r.Left, (r.Right - r.Left) / 2, zm);
        else canvas.Arrow(true, {r.Left, yc}, {r.Right, yc}, r.Bottom - r.Top, (r.Bottom - r.Top) / 2, zm);
        break;
    }
    // Both finishes go over the body drawn above, so they have to come last.
    if (style == bsRectGradient) DrawGradientBar(index, r, colour);
    else if (style == bsBevel) DrawBevelBar(r, colour);
}

void TCustomBarSeries::DrawGradientBar(int index, const TRect& r, TColor colour) {
    TCustomAxisPanel& chart = *ParentChart();
    TPlotCanvas3D& canvas = chart.Canvas();
    // Works on a copy, because the end colour differs from bar to bar and setting it on FGradient
    // would overwrite the series' own setting.
    TBarSeriesGradient gradient;
    gradient.Assign(*FGradient);
    gradient.SetEndColor(GradientEndColor(index, colour));
    const int pen = BarPen().Visible() ? BarPen().Width() : 0;
    // In 2D and in orthogonal 3D the front face is still an upright rectangle, which a plain
    // gradient can fill; a rotated face needs the polygon further down.
    if (!chart.View3D() || chart.View3DOptions().Orthogonal()) {
        TRect inside = r;
        if (pen > 0) {
            // The 3D front face covers its right and bottom edges too.
            const int far = chart.View3D() ? pen - 1 : pen;
            // Keeps the fill off the outline. With a pen of 1, a bar from 10 to 50 is filled from
            // 11 to 49 in 2D and from 11 to 50 in 3D.
            inside = {r.Left + 1, r.Top + 1, r.Right - far, r.Bottom - far};
        }
        if (chart.View3D()) {
            // Two opposite corners are enough, as the projected face keeps its edges upright.
            const TPoint a = canvas.ProjectPoint(inside.Left, inside.Top, StartZ);
            const TPoint b = canvas.ProjectPoint(inside.Right, inside.Bottom, StartZ);
            inside = {a.X, a.Y, b.X, b.Y};
        }
        gradient.Draw(canvas, inside);
        return;
    }
    // Inset by the pen on each side before projecting, so the border follows the face's
    // perspective.
    const TRect in{r.Left + pen, r.Top + pen, r.Right - pen, r.Bottom - pen};
    const std::array<TPoint, 4> corners = {canvas.ProjectPoint(in.Left, in.Top, StartZ),
                                           canvas.ProjectPoint(in.Right, in.Top, StartZ),
                                           canvas.ProjectPoint(in.Right, in.Bottom, StartZ),
                                           canvas.ProjectPoint(in.Left, in.Bottom, StartZ)};
    GradientFillPolygon(gradient, canvas, corners);
}

void TCustomBarSeries::DrawBevelBar(const TRect& r, TColor colour) {
    TCustomAxisPanel& chart = *ParentChart();
    const bool in3D = chart.View3D();
    // A rotated front face has no straight frame to bevel.
    if (in3D && !chart.View3DOptions().Orthogonal()) return;
    TPlotCanvas3D& canvas = chart.Canvas();
    TRect inside = r;
    if (BarPen().Visible()) {
        const int pen = BarPen().Width(), far = in3D ? pen - 1 : pen;
        // Puts the bevel inside the outline; as with the gradient, the 3D face reaches one pixel
        // further to the right and bottom.
        inside = {r.Left + pen, r.Top + pen, r.Right - far, r.Bottom - far};
    }
    if (in3D) {
        const TPoint a = canvas.ProjectPoint(inside.Left, inside.Top, StartZ);
        const TPoint b = canvas.ProjectPoint(inside.Right, inside.Bottom, StartZ);
        inside = {a.X, a.Y, b.X, b.Y};
    }
    const TColor bar = ColorToRGB(colour) & 0xFFFFFF;
    // Both shades come from the bar's own colour, so bars coloured one by one get a matching
    // frame.
    canvas.BevelFrame(inside, TPlotCanvas3D::LightenColor(bar, 128), TPlotCanvas3D::DarkenColor(bar, 64), FBevelSize);
}

int TCustomBarSeries::PointAtPixel(int x, int y) const {
    const int first = FirstVisibleIndex(), last = LastVisibleIndex();
    // No visible points, so there is nothing to test.
    if (first == -1) return -1;
    // Searches upward and stops at the first hit, so where bars overlap the lowest index wins.
    for (int i = first; i <= last; ++i)
        if (InBar(i, {x, y})) return i;
    return -1;
}

// Runs before each bar, which also undoes the pen and brush that BarRectangle may have put in
// place for the bar before.
void TCustomBarSeries::PrepareBar(TColor colour) {
    TPlotCanvas3D& canvas = ParentChart()->Canvas();
    canvas.SelectPen(BarPen());
    const TColor own = BarBrush().Color();
    // A brush without a colour of its own falls back on the chart's colour, so the gaps of a
    // pattern look like the background.
    canvas.AssignBrushColor(BarBrush(), colour, own == clPlotColor ? ParentChart()->Color() : own);
}

void TCustomBarSeries::BarRectangle(const TRect& r, TColor colour) {
    TPlotCanvas3D& canvas = ParentChart()->Canvas();
    const TChartPen& pen = BarPen();
    const bool solid = BarBrush().Style() == bsSolid;
    // For example, a value equal to the bar's origin, drawn with a visible pen, has the same top
    // and bottom.
    if (solid && (r.Left == r.Right || r.Top == r.Bottom)) {
        // Too thin to fill: a line in the fill colour.
        TChartPen line;
        // Changes a copy, so the series' pen keeps its colour and style.
        line.Assign(pen);
        line.SetColor(colour);
        // The line is all there is of such a bar, so it is made visible even where the outline is
        // switched off.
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
    // The same fallback as in PrepareBar, so the legend symbol matches the bars.
    const TColor own = BarBrush().Color();
    back = own == clPlotColor ? ParentChart()->Color() : own;
}

// ---------------------------------------------------------------- gallery

void TCustomBarSeries::FillSubGallery(const std::function<void(const std::string&)>& add) const {
    TChartSeries::FillSubGallery(add);
    // The order fixes the numbers ApplySubGalleryVariant expects: 1 to 5 are looks and 6 to 10 are
    // grouping modes.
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
    // Anything else, 0 included, changes nothing.
    if (variant < 6 || variant > 10) return;
    TCustomAxisPanel* chart = ParentChart();
    if (chart && chart->SeriesCount() == 1) {
        // Grouping shows only with a second series beside this one.
        FillWithSamples(2);
        TComponent* owner = chart->Owner();
        // Created from this object's own class, which makes the cast valid and lets the two share
        // their grouping.
        auto* second = static_cast<TCustomBarSeries*>(ClassType().Create());
        if (owner) owner->InsertComponent(second);
        second->SetName(NewSeriesName(owner, chart));
        second->SetTitle({});
        second->FillWithSamples(2);
        second->Marks().SetVisible(false);
        second->SetBarWidthPercent(FBarWidthPercent);
        // Has to come before SetMultiBar below, which passes the mode only to bars already on the
        // chart.
        second->SetParentChart(chart);
        Marks().SetVisible(false);
    }
    // Variant 6 takes the first entry and variant 8 the third, mbSelfStack; the order is that of
    // the captions in FillSubGallery.
    static constexpr TMultiBar modes[] = {mbStacked, mbStacked100, mbSelfStack, mbSide, mbSideAll};
    // Shared with the second series.
    SetMultiBar(modes[variant - 6]);
}

void TCustomBarSeries::PrepareForGallery(bool colours) {
    TChartSeries::PrepareForGallery(colours);
    SetBarWidthPercent(85);
    // Through the setter, so other bars of this kind on the chart change as well.
    SetMultiBar(mbNone);
}

// Takes the count of another bar series that has points, so that sample bars pair up category by
// category; vertical and horizontal bars both count here.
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
    // Comes on top of what the base has added.
    CategoryMargins(left, right);
}

void TBarSeries::VerticalAxisMargins(int& top, int& bottom) const {
    TCustomBarSeries::VerticalAxisMargins(top, bottom);
    const TChartAxis* axis = GetVertAxis();
    // Low values lie at the bottom, unless the axis is inverted; then the two margins change
    // places.
    if (axis && axis->Inverted()) ValueMargins(top, bottom);
    else ValueMargins(bottom, top);
}

bool TBarSeries::DrawSeriesForward(int index) const {
    const bool inverted = GetVertAxis() && GetVertAxis()->Inverted();
    switch (MultiBar()) {
    case mbStacked:
    // Negative bars pile up in the other direction, so they are taken in the opposite order, and
    // an inverted axis turns both round.
    case mbSelfStack: return (StackedValue(YValues(), index) >= YOrigin()) != inverted;
    case mbStacked100: return !inverted;
    default: return TCustomBarSeries::DrawSeriesForward(index);
    }
}

void TBarSeries::DrawPoint(int index) {
    TChartSeries::DrawPoint(index);
    const TColor colour = PointColor(index);
    // A point coloured clNone is left undrawn.
    if (colour == clNone || !ParentChart()) return;
    const bool inverted = GetHorizAxis() && GetHorizAxis()->Inverted();
    // Kept in members because DrawBar receives only the ends along the value axis; they are valid
    // for the bar being drawn.
    FLeft = XScreenPos(index);
    // On an inverted axis the bar to the right belongs to the previous index, hence the step of
    // -1.
    FRight = FarCategoryEdge(index, FLeft, inverted ? -1 : 1);
    int top = YScreenPos(index);
    int bottom = BarEndPosition(index, DefaultEndPixel());
    if (!BarPen().Visible()) {
        // A rectangle without a pen leaves out its right and bottom edges.
        (top > bottom ? top : bottom) += 1;
        // The right edge gets the same extra pixel as the lower one.
        ++FRight;
    }
    PrepareBar(colour);
    // Values below the origin have their end under their start, so the two are put in order here.
    DrawBar(index, std::min(top, bottom), std::max(top, bottom));
}

// Depends on FLeft and FRight, which DrawPoint sets just before.
void TBarSeries::DrawBar(int index, int low, int high) { DrawStyledBar(index, {FLeft, low, FRight, high}); }

// ---------------------------------------------------------------- horizontal bars

THorizBarSeries::THorizBarSeries(TComponent* owner) : TCustomBarSeries(owner) {
    MakeHorizontal();
    // The categories of horizontal bars run along Y, so that list is the sorted one, and X keeps
    // the values in the order they came.
    XValues().SetOrder(loNone);
    YValues().SetOrder(loAscending);
    Gradient().SetDirection(gdLeftRight);
    MandatoryValueList().SetName(ChartMessages[msgValuesBar]);
}

void THorizBarSeries::HorizontalAxisMargins(int& left, int& right) const {
    TCustomBarSeries::HorizontalAxisMargins(left, right);
    const TChartAxis* axis = GetHorizAxis();
    // Low values lie at the left, or at the right on an inverted axis.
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
    // Marks stand beside horizontal bars, so their width counts. An index of -1 asks for the
    // widest one, as MarksExtent does.
    return index == -1 ? MaxMarkWidth(canvas) : Marks().TextWidthOf(canvas, index);
}

void TBarSeries::DrawPointMark(int index, const std::string& text, TSeriesMarkPosition& p) {
    TSeriesMarks& marks = Marks();
    const int distance = marks.Callout().Distance();
    const int64_t s = int64_t(marks.Callout().Length()) + distance;
    // The point's X is the bar's left edge, so half a width brings the mark over the middle.
    const int64_t half = BarWidth() / 2;
    // The bar starts above its value's pixel, so it points down and its mark goes below.
    const bool down = BarEndPosition(index, DefaultEndPixel()) < p.ArrowFrom.Y;
    // With a length and distance adding up to 20 and a mark 15 high, the mark moves up by 20 or
    // down by 35.
    const int64_t dy = down ? s + p.Height : -s;
    auto move = [](TPoint& q, int64_t dx, int64_t dy) {
        q = {ClampPixel(double(q.X + dx)), ClampPixel(double(q.Y + dy))};
    };
    move(p.LeftTop, half, dy);
    move(p.ArrowTo, half, dy);
    move(p.ArrowFrom, half, down ? distance : -int64_t(distance));
    // Needs the final position, so it comes after the moves and before the drawing.
    if (AutoMarkPosition()) marks.AvoidOverlap(FirstVisibleIndex(), index, p);
    TChartSeries::DrawPointMark(index, text, p);
}

void THorizBarSeries::DrawPointMark(int index, const std::string& text, TSeriesMarkPosition& p) {
    TSeriesMarks& marks = Marks();
    const int distance = marks.Callout().Distance();
    // The value's pixel is left of the bar's start, so the mark goes to the left side.
    const bool left = p.ArrowFrom.X < BarEndPosition(index, DefaultEndPixel());
    int64_t length = int64_t(marks.Callout().Length()) + distance;
    // Leftward the mark has to clear its own width too: 20 to the right becomes 50 to the left for
    // a mark 30 wide.
    if (left) length = -length - p.Width;
    const int64_t half = BarWidth() / 2;
    auto move = [](TPoint& q, int64_t dx, int64_t dy) {
        q = {ClampPixel(double(q.X + dx)), ClampPixel(double(q.Y + dy))};
    };
    // The box moves by a further half of its width and height; the arrow's ends only follow the
    // bar's middle.
    move(p.LeftTop, length + p.Width / 2, half + p.Height / 2);
    move(p.ArrowTo, length, half);
    move(p.ArrowFrom, left ? -int64_t(distance) : distance, half);
    TChartSeries::DrawPointMark(index, text, p);
}

bool THorizBarSeries::DrawSeriesForward(int index) const {
    const bool inverted = GetHorizAxis() && GetHorizAxis()->Inverted();
    switch (MultiBar()) {
    case mbNone: return TCustomBarSeries::DrawSeriesForward(index);
    case mbSide:
    // Later series get larger pixel offsets and so lie lower on the screen; going backward draws
    // them first.
    case mbSideAll: return false;
    case mbStacked:
    // The sign decides as for vertical bars, but here the values are in X.
    case mbSelfStack: return (StackedValue(XValues(), index) >= 0) != inverted;
    case mbStacked100: return !inverted;
    }
    return true;
}

void THorizBarSeries::DrawPoint(int index) {
    TChartSeries::DrawPoint(index);
    const TColor colour = PointColor(index);
    if (colour == clNone || !ParentChart()) return;
    const bool inverted = GetVertAxis() && GetVertAxis()->Inverted();
    // Kept in members for DrawBar, as vertical bars do with left and right.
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
        // Without a pen the lower edge would be left out, so the bar is extended by one pixel.
        ++FBottom;
    }
    PrepareBar(colour);
    // Passes the ends in rising order, whichever way the bar points.
    DrawBar(index, std::min(left, right), std::max(left, right));
}

// The value ends become left and right here, while top and bottom come from DrawPoint.
void THorizBarSeries::DrawBar(int index, int low, int high) { DrawStyledBar(index, {low, FTop, high, FBottom}); }

} // namespace sx
