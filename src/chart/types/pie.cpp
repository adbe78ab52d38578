/*
 * Draws values as slices of a circle, and relies on a fixed order. Small values are first folded
 * into one summed point, then the circle is fitted into the chart rectangle, then angles are
 * derived from the running sum of the values and the slices are painted. X values carry no
 * positions of interest here: they serve as marks, -1 for a folded point and PieOtherFlag for the
 * sum. The circle and the angles stay behind after drawing, and marks and hit tests read them. Two
 * flags, FCountAll and FOtherLegendRows, change which points ValuesCount reports, so each is set
 * only around the step that needs it.
 */
#include "chart/types/pie.h"

#include "chart/axis/axis.h"
#include "chart/base/chartmessages.h"
#include "chart/canvas/plotcanvas3d.h"
#include "chart/control/axispanel.h"
#include "chart/control/chart.h"
#include "chart/control/legend.h"
#include "chart/series/sampledraws.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sx {

namespace {
constexpr double Pi = std::numbers::pi;
constexpr const char* OtherStyleNames[] = {"poNone", "poBelowPercent", "poBelowValue"};

// Rounded halves to even, clamped; NaN and infinities land on the clamp.
int RoundPixel(double v) { return ClampPixel(v); }

using Circled = TCircledSeries;
constexpr TPropInfo CircledProps[] = {
    Prop<&Circled::Circled, &Circled::SetCircled>("Circled", TPropKind::Boolean, 0),
    Prop<&Circled::CustomXRadius, &Circled::SetCustomXRadius>("CustomXRadius", TPropKind::Integer, 0),
    Prop<&Circled::CustomYRadius, &Circled::SetCustomYRadius>("CustomYRadius", TPropKind::Integer, 0),
    Prop<&Circled::RotationAngle, &Circled::SetRotationAngle>("RotationAngle", TPropKind::Integer, 0),
};
using O = TPieOtherSlice;
// Text is published through StoredText, so an unset caption reads as empty here and not as the
// built-in message that Text() puts in its place.
constexpr TPropInfo OtherProps[] = {
    Prop<&O::Color, &O::SetColor>("Color", TPropKind::Color, clPlotColor),
    ObjectProp<&O::Legend, &O::SetLegend, &O::LegendIfAny>("Legend"),
    NamedProp<&O::Style, &O::SetStyle>("Style", TPropKind::Enumeration, OtherStyleNames, poNone),
    Prop<&O::StoredText, &O::SetText>("Text", TPropKind::String, {},
                                      [](const TObject& o) { return !static_cast<const O&>(o).StoredText().empty(); }),
    Prop<&O::Value, &O::SetValue>("Value", TPropKind::Float),
};
using Pie = TPieSeries;
constexpr auto OtherOf = static_cast<TPieOtherSlice& (Pie::*)()>(&Pie::OtherSlice);
constexpr auto ShadowOf = static_cast<TPlotShadow& (Pie::*)()>(&Pie::Shadow);
constexpr TPropInfo PieProps[] = {
    Prop<&Pie::AngleSize, &Pie::SetAngleSize>("AngleSize", TPropKind::Integer, 360),
    Prop<&Pie::AutoMarkPosition, &Pie::SetAutoMarkPosition>("AutoMarkPosition", TPropKind::Boolean, 1),
    Prop<&Pie::CircleBackColor, &Pie::SetCircleBackColor>("CircleBackColor", TPropKind::Color, clPlotColor),
    Prop<&Pie::Dark3D, &Pie::SetDark3D>("Dark3D", TPropKind::Boolean, 1),
    Prop<&Pie::DarkPen, &Pie::SetDarkPen>("DarkPen", TPropKind::Boolean, 0),
    Prop<&Pie::ExplodeBiggest, &Pie::SetExplodeBiggest>("ExplodeBiggest", TPropKind::Integer, 0),
    ObjectProp<OtherOf, &Pie::SetOtherSlice, &Pie::OtherSliceIfAny>("OtherSlice"),
    // The series' own pen.
    OwnedObjectProp<&TCustomChartElement::Pen>("PiePen"),
    ObjectProp<ShadowOf, &Pie::SetShadow, &Pie::ShadowIfAny>("Shadow"),
    Prop<&Pie::UsePatterns, &Pie::SetUsePatterns>("UsePatterns", TPropKind::Boolean, 0),
};

constexpr TChartMessage SampleLabels[] = {msgPieCars,  msgPiePhones,    msgPieTables, msgPieMonitors,
                                          msgPieLamps, msgPieKeyboards, msgPieBikes,  msgPieChairs};
// ApplySubGalleryVariant numbers its cases from 1 in this order, so a change here needs the same
// change there.
constexpr TChartMessage PieVariants[] = {msgSubPatterns, msgSubExploded, msgSubShadow,   msgSubMarks,
                                         msgSubSemiPie,  msgSubNoBorder, msgSubDarkBorder};
} // namespace

SX_DEFINE_CLASS(TCircledSeries, TChartSeries, CircledProps)
SX_DEFINE_CLASS(TPieOtherSlice, TPersistent, OtherProps)
SX_DEFINE_CLASS(TPieSeries, TCircledSeries, PieProps)

// ---------------------------------------------------------------- circled

TCircledSeries::TCircledSeries(TComponent* owner) : TChartSeries(owner) {
    VisibleRangeByX = false;
    XValues().SetName(ChartMessages[msgValuesAngle]);
}

TCircledSeries::~TCircledSeries() {
    // Restore3DView(true) gives the view back only for a hidden series or one that is going;
    // without the flag, destroying a visible series would leave the chart in the pie's view.
    FGoing = true;
    Restore3DView(true);
}

void TCircledSeries::SetCircled(bool v) {
    if (FCircled == v) return;
    FCircled = v;
    if (ParentChart())
        for (TChartSeries* s : ParentChart()->SeriesList())
            if (s != this && s->InheritsFrom(ClassType())) {
                auto* c = static_cast<TCircledSeries*>(s);
                // The field is written directly: calling SetCircled on each series would start
                // another walk over the whole list.
                c->FCircled = v;
                c->FCustomXRadius = c->FCustomYRadius = 0;
            }
    Repaint();
}

void TCircledSeries::SetCustomXRadius(int v) {
    FCustomXRadius = v;
    if (ParentChart())
        for (TChartSeries* s : ParentChart()->SeriesList())
            if (s->InheritsFrom(ClassType())) static_cast<TCircledSeries*>(s)->FCustomXRadius = v;
    Repaint();
}

void TCircledSeries::SetCustomYRadius(int v) {
    FCustomYRadius = v;
    if (ParentChart())
        for (TChartSeries* s : ParentChart()->SeriesList())
            if (s->InheritsFrom(ClassType())) static_cast<TCircledSeries*>(s)->FCustomYRadius = v;
    Repaint();
}

void TCircledSeries::SetRotationAngle(int v) {
    // C++ keeps the sign of the dividend in a remainder, hence the second step: -90 gives -90,
    // then 270, and 450 gives 90. The result lies in 0 to 359, which PointToAngle relies on when
    // it wraps.
    const int angle = ((v % 360) + 360) % 360;
    if (FRotationAngle == angle) return;
    FRotationAngle = angle;
    // The radians must be kept in step with the degrees, as drawing and hit tests read only this
    // copy.
    FRotation = angle * Pi / 180;
    Repaint();
}

void TCircledSeries::Assign(const TPersistent& source) {
    if (const auto* c = dynamic_cast<const TCircledSeries*>(&source)) {
        // The saved view is left out on purpose of the copy: it belongs to the chart this series
        // is on, not to the settings.
        FCircled = c->FCircled;
        FRotationAngle = c->FRotationAngle;
        FRotation = c->FRotation;
        FCustomXRadius = c->FCustomXRadius;
        FCustomYRadius = c->FCustomYRadius;
        FCircleBackColor = c->FCircleBackColor;
    }
    TChartSeries::Assign(source);
}

void TCircledSeries::SetActive(bool v) {
    // The base goes first because Restore3DView asks Active() and must see the new state.
    TChartSeries::SetActive(v);
    Restore3DView(!Active());
}

void TCircledSeries::SetParentChart(TCustomAxisPanel* chart) {
    if (chart == ParentChart()) return;
    if (ParentChart()) {
        // Leaving: the chart gets its own view back.
        FGoing = true;
        // This has to happen before the base call below, since Restore3DView works on
        // ParentChart(), which must still be the chart being left.
        Restore3DView(true);
        FGoing = false;
    }
    TChartSeries::SetParentChart(chart);
    if (chart) Restore3DView(false);
}

void TCircledSeries::Restore3DView(bool restore) {
    TCustomAxisPanel* chart = ParentChart();
    // A canvas with solid 3D keeps the chart's own view, so nothing is saved or restored there.
    if (!chart || chart->Canvas().SupportsSolid3D()) return;
    TView3DOptions& view = chart->View3DOptions();
    // FSavedView doubles as the state: set means the chart's view has been put aside. Restoring
    // empties it, so a second restore changes nothing.
    if (restore && (!Active() || FGoing)) {
        if (FSavedView) {
            view.Assign(*FSavedView);
            FSavedView.reset();
        }
    } else if (!restore || !FSavedView) {
        // A second save would store the pie's own view as if it were the chart's, and the chart's
        // would be lost.
        if (FSavedView) return;
        FSavedView = std::make_unique<TView3DOptions>();
        FSavedView->Assign(view);
        // A chart being read already holds the view it was saved with.
        if (Loading()) return;
        view.SetOrthogonal(false);
        view.SetRotation(360);
        view.SetElevation(315);
        view.SetPerspective(0);
        view.SetTilt(0);
    }
}

TColor TCircledSeries::ResolvedBackColor() const {
    // clPlotColor stands for "not set". The search then goes from white (no chart, or printing) to
    // the back wall if it is opaque, and last to the chart's colour.
    if (FCircleBackColor != clPlotColor) return FCircleBackColor;
    TCustomAxisPanel* chart = ParentChart();
    if (!chart) return clWhite;
    if (chart->Printing) return clWhite;
    if (auto* c = dynamic_cast<TChart*>(chart); c && !c->BackWall().Transparent()) return c->BackWall().Color();
    return chart->Color();
}

void TCircledSeries::SetCircleRect(const TRect& r) {
    FCircleRect = r;
    NormalizeCircle();
}

// Even sides put the centre on a whole pixel with equal halves. Left 10 and Right 21 become 10 and
// 20, centre 15, radius 5. The minimum of 4 also turns an inverted rectangle, left by margins
// wider than the chart, into a small valid one.
void TCircledSeries::NormalizeCircle() {
    TRect& r = FCircleRect;
    if ((r.Right - r.Left) % 2 != 0) --r.Right;
    if ((r.Bottom - r.Top) % 2 != 0) --r.Bottom;
    if (r.Right - r.Left < 4) r.Right = r.Left + 4;
    if (r.Bottom - r.Top < 4) r.Bottom = r.Top + 4;
    FXCenter = (r.Left + r.Right) / 2;
    FYCenter = (r.Top + r.Bottom) / 2;
}

void TCircledSeries::PlaceCircle() {
    TCustomAxisPanel* chart = ParentChart();
    if (!chart) return;
    TPlotCanvas3D& canvas = chart->Canvas();
    SetCircleRect(chart->ChartRect);
    if (Marks().Visible()) {
        const TChartPen& pen = Marks().Pen();
        // Summed in 64 bits and then clamped, so that a huge callout length or pen width cannot
        // overflow.
        const int m = ClampPixelInt(int64_t(Marks().Callout().Length()) + (pen.Visible() ? 2 * int64_t(pen.Width()) : 0));
        // The font must be selected before the two measurements below, which depend on it.
        canvas.AssignFont(Marks().Font());
        const int h = canvas.FontHeight();
        const int w = canvas.TextWidth("W") + chart->MaxMarksWidth() + m;
        TRect r = FCircleRect;
        // Above and below, a mark needs one line of text plus its arrow; at the sides it needs the
        // widest mark of the chart, one letter more and the arrow.
        r.Top += m + h;
        r.Bottom -= m + h;
        r.Left += w;
        r.Right -= w;
        SetCircleRect(r);
    } else {
        // Pies of one chart share the room their marks need.
        bool before = true;
        for (TChartSeries* s : chart->SeriesList()) {
            if (s == this) {
                before = false;
                continue;
            }
            if (!s->InheritsFrom(ClassType()) || !s->MarksIfAny() || !s->MarksIfAny()->Visible()) continue;
            auto* other = static_cast<TCircledSeries*>(s);
            // A series listed later is placed now, so that the rectangle taken from it is current.
            // The call cannot come back here, because visible marks send it into the branch above.
            if (!before) other->PlaceCircle();
            SetCircleRect(other->FCircleRect);
            // The first series with visible marks decides; the rest are not looked at.
            break;
        }
    }
    FXRadius = CircleWidth() / 2;
    FYRadius = CircleHeight() / 2;
    if (FCircled) {
        // Square pixels: the device's aspect and the screen's agree.
        const double ratio = 1.0;
        // The longer side is cut equally at both ends, so the centre stays. With 200 by 100, the
        // radii are 100 and 50, and 50 comes off left and right, leaving 100 by 100. With 100 by
        // 200, the same happens at top and bottom.
        const int c = RoundPixel(FYRadius * ratio);
        TRect r = FCircleRect;
        if (c < FXRadius) {
            r.Left += FXRadius - c;
            r.Right -= FXRadius - c;
        } else {
            const int d = FYRadius - RoundPixel(FXRadius / ratio);
            r.Top += d;
            r.Bottom -= d;
        }
        SetCircleRect(r);
    }
    // A custom radius of any size ends at the device's edge.
    FXRadius = FCustomXRadius != 0 ? ClampPixelInt(FCustomXRadius) : CircleWidth() / 2;
    FYRadius = FCustomYRadius != 0 ? ClampPixelInt(FCustomYRadius) : CircleHeight() / 2;
    // Built straight from centre and radii, not through SetCircleRect, whose minimum size would
    // widen a custom radius of 1.
    FCircleRect = {FXCenter - FXRadius, FYCenter - FYRadius, FXCenter + FXRadius, FYCenter + FYRadius};
}

void TCircledSeries::FireBeforeDrawValues() {
    TChartSeries::FireBeforeDrawValues();
    PlaceCircle();
}

// Screen Y grows downwards, so the sine is subtracted. With centre (100, 100), radii of 50 and no
// rotation, an angle of Pi/2 gives (100, 50), the top.
TPoint TCircledSeries::AngleToPos(double angle, double xRadius, double yRadius) const {
    const double a = angle + FRotation;
    return {RoundPixel(FXCenter + xRadius * std::cos(a)), RoundPixel(FYCenter - yRadius * std::sin(a))};
}

// The inverse of AngleToPos. Offsets are divided by their radii first, so that on an ellipse the
// result matches the angles the slices were drawn with.
double TCircledSeries::PointToAngle(int x, int y) const {
    double angle;
    if (x == FXCenter) {
        // The centre itself falls here as well and counts as straight up.
        angle = y > FYCenter ? -Pi / 2 : Pi / 2;
    } else {
        angle = FYRadius == 0 ? 0
                              : std::atan2(double(FYCenter - y) / FYRadius, double(x - FXCenter) / FXRadius);
    }
    // Wrapped here and again after the rotation is taken off, since that can make it negative once
    // more. At three o'clock with a rotation of 90 degrees, 0 becomes -Pi/2 and then 3*Pi/2, which
    // fits slices that start at 0.
    if (angle < 0) angle += 2 * Pi;
    angle -= FRotation;
    if (angle < 0) angle += 2 * Pi;
    return angle;
}

// ---------------------------------------------------------------- other slice

namespace {
// The chart is given to the legend when it is built, which is why a move to another chart calls
// for a new legend. Without an owner, or on a panel that is no TCustomChart, it gets a null chart.
std::unique_ptr<TChartLegend> NewOtherLegend(TPieSeries* owner) {
    auto* chart = owner ? dynamic_cast<TCustomChart*>(owner->ParentChart()) : nullptr;
    auto legend = std::make_unique<TChartLegend>(chart);
    legend->SetVisible(false);
    legend->SetLegendSeries(owner);
    return legend;
}
} // namespace

TPieOtherSlice::TPieOtherSlice(TPieSeries* owner)
    : TPersistent([owner](void*) {
          if (owner) owner->Repaint();
      }),
      FOwner(owner) {}

TPieOtherSlice::~TPieOtherSlice() = default;

std::string TPieOtherSlice::Text() const { return FText.empty() ? ChartMessages[msgOther] : FText; }

TChartLegend& TPieOtherSlice::Legend() {
    // Reading creates the legend, so code that only wants to know whether there is one asks
    // LegendIfAny.
    if (!FLegend) FLegend = NewOtherLegend(FOwner);
    return *FLegend;
}

void TPieOtherSlice::SetLegend(const TChartLegend* v) {
    if (!v) {
        if (!FLegend) return;
        FLegend.reset();
        Changed();
        return;
    }
    if (v == FLegend.get()) return;
    Legend().Assign(*v);
    // Set again after the copy, because Assign may bring along the series that the source lists.
    FLegend->SetLegendSeries(FOwner);
    Changed();
}

void TPieOtherSlice::ChartChanged() {
    if (!FLegend) return;
    // The old legend has to live until its settings are copied, so the new one is built beside it
    // and swapped in last.
    std::unique_ptr<TChartLegend> moved = NewOtherLegend(FOwner);
    moved->Assign(*FLegend);
    FLegend = std::move(moved);
}

void TPieOtherSlice::Assign(const TPersistent& source) {
    const auto* o = dynamic_cast<const TPieOtherSlice*>(&source);
    if (!o) return;
    FColor = o->FColor;
    if (o->FLegend) {
        // Both pointers own their legend, so they are equal only when an object is assigned to
        // itself; the copy is then skipped.
        if (o->FLegend != FLegend) {
            Legend().Assign(*o->FLegend);
            FLegend->SetLegendSeries(FOwner);
        }
    } else {
        FLegend.reset();
    }
    FStyle = o->FStyle;
    FText = o->FText;
    FValue = o->FValue;
}

// ---------------------------------------------------------------- pie

TPieSeries::TPieSeries(TComponent* owner) : TCircledSeries(owner) {
    FOtherSlice = std::make_unique<TPieOtherSlice>(this);
    FShadow = std::make_unique<TPlotShadow>([this](void*) { Repaint(); });
    FShadow->SetColor(TColor(0xA0A0A0));
    FShadow->SetDefaultColor(TColor(0xA0A0A0));
    FSliceBrush = std::make_unique<TChartBrush>();
    XValues().SetName({});
    YValues().SetName(ChartMessages[msgValuesPie]);
    Marks().SetVisible(true);
    Marks().Callout().SetLength(8);
    SetColorEachPoint(true);
    SeriesColorInUse = false;
    XValuesMatter = false;
}

TPieSeries::~TPieSeries() = default;

// The settings are copied into the existing object, which is not replaced, so references from
// OtherSlice() stay valid. Null is ignored.
void TPieSeries::SetOtherSlice(const TPieOtherSlice* v) {
    if (v) FOtherSlice->Assign(*v);
}
void TPieSeries::SetShadow(const TPlotShadow* v) {
    if (v) FShadow->Assign(*v);
}

void TPieSeries::Assign(const TPersistent& source) {
    if (const auto* p = dynamic_cast<const TPieSeries*>(&source)) {
        FAngleSize = p->FAngleSize;
        FAutoMarkPosition = p->FAutoMarkPosition;
        FDark3D = p->FDark3D;
        FDarkPen = p->FDarkPen;
        FUsePatterns = p->FUsePatterns;
        FExplodeBiggest = p->FExplodeBiggest;
        FOtherSlice->Assign(*p->FOtherSlice);
        FShadow->Assign(*p->FShadow);
    }
    TCircledSeries::Assign(source);
    // Comes after the base copy, so the pie colours each point whatever the source had.
    SetColorEachPoint(true);
}

void TPieSeries::SetParentChart(TCustomAxisPanel* chart) {
    // Must be read before the base call, after which ParentChart() is already the new chart. The
    // legend is rebuilt afterwards for the opposite reason: it looks up the new chart through its
    // owner.
    const bool moving = chart != ParentChart();
    TCircledSeries::SetParentChart(chart);
    if (moving) FOtherSlice->ChartChanged();
}

int TPieSeries::ExplodedSlice(int index) const {
    return index >= 0 && index < int(FExploded.size()) ? FExploded[size_t(index)] : 0;
}

void TPieSeries::SetExplodedSlice(int index, int percent) {
    if (index < 0) return;
    // Slices in between get 0: writing index 5 into an empty list makes six entries.
    if (index >= int(FExploded.size())) FExploded.resize(size_t(index) + 1, 0);
    // DrawValueRange sets the biggest slice at each drawing; returning here on an equal value
    // keeps that from asking for another repaint every time.
    if (FExploded[size_t(index)] == percent) return;
    FExploded[size_t(index)] = percent;
    Repaint();
}

void TPieSeries::SetExplodeBiggest(int v) {
    FExplodeBiggest = v;
    if (v > 0 && YValues().Count() > 0) SetExplodedSlice(YValues().IndexOfValue(YValues().HighestValue()), v);
    Repaint();
}

TBrushStyle TPieSeries::PiePatternStyle(int index) {
    constexpr TBrushStyle styles[] = {bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross};
    // The patterns repeat after six points, so index 7 looks like index 1, bsVertical. The index
    // must not be negative, as the remainder would be too.
    return styles[index % 6];
}

void TPieSeries::ClearValueLists() {
    TCircledSeries::ClearValueLists();
    // Percentages go by index, so they would otherwise stick to whichever points are added next.
    FExploded.clear();
    FGroupedCount = 0;
}

void TPieSeries::SwapPoints(int index1, int index2) {
    TCircledSeries::SwapPoints(index1, index2);
    // Extended to all points first; otherwise a percentage could not move to a point beyond the
    // end of the list.
    if (int(FExploded.size()) < AllPointsCount()) FExploded.resize(size_t(AllPointsCount()), 0);
    if (index1 >= 0 && index2 >= 0 && index1 < int(FExploded.size()) && index2 < int(FExploded.size()))
        std::swap(FExploded[size_t(index1)], FExploded[size_t(index2)]);
}

void TPieSeries::SortByOrder() {
    XValues().SetOrder(loAscending);
    Repaint();
}

int TPieSeries::ValuesCount() const {
    // Tested before FCountAll, because the other slice's legend is drawn while DrawValueRange
    // still has that flag set. With 10 points of which 3 are grouped, plus the sum point, the list
    // holds 11: this legend gets 3 rows, the chart's legend 8, and drawing sees 11.
    if (FOtherLegendRows) return FGroupedCount;
    const int all = AllPointsCount();
    if (FCountAll || FGroupedCount == 0) return all;
    return all - FGroupedCount;
}

// Counts only the points that belong to the legend being drawn. If points 1 and 3 are grouped, row
// 1 is point 2 in the chart's legend and point 3 in the other slice's. A row past the end comes
// back unchanged.
int TPieSeries::LegendToValueIndex(int legendIndex) const {
    if (FGroupedCount == 0) return legendIndex;
    int n = -1;
    for (int i = 0; i < AllPointsCount(); ++i)
        if (IsGrouped(i) == FOtherLegendRows && ++n == legendIndex) return i;
    return legendIndex;
}

const TCustomChartLegend* TPieSeries::OwnLegend() const {
    // Only for the rows it lists: the chart's legend keeps its own text
    // style even when the other slice has a legend.
    return FOtherLegendRows ? FOtherSlice->LegendIfAny() : nullptr;
}

void TPieSeries::DrawOtherLegend() {
    // Asks LegendIfAny first, since Legend() would create one merely by being read.
    if (!FOtherSlice->LegendIfAny() || !ParentChart()) return;
    TChartLegend* legend = &FOtherSlice->Legend();
    if (!legend->Visible() || legend->Chart() != ParentChart()) return;
    TPlotCanvas3D& canvas = ParentChart()->Canvas();
    // Drawn flat over the plot, as the chart's own legend is.
    canvas.SuspendProjection();
    // Clears the flag on leaving the scope, even by an exception; left set, the chart's own legend
    // would list the grouped points.
    struct Rows {
        bool& flag;
        explicit Rows(bool& f) : flag(f) { flag = true; }
        ~Rows() { flag = false; }
    } rows(FOtherLegendRows);
    legend->DrawLegend();
    canvas.ResumeProjection();
}

void TPieSeries::BeforeChartDraw() {
    TCircledSeries::BeforeChartDraw();
    // ValuesCount must cover grouped points while the lists are changed, or indexes near the end
    // would fall outside the count.
    FCountAll = true;
    GroupSmallSlices();
    FCountAll = false;
}

void TPieSeries::GroupSmallSlices() {
    if (YValues().Order() != loNone) YValues().SortValues();
    FGroupedCount = 0;
    const int other = XValues().IndexOfValue(PieOtherFlag);
    // The sum point of the last drawing goes before the total is taken, or its share would be
    // counted twice. Refilling the positions then wipes the -1 marks, so grouping starts afresh.
    if (other >= 0) DeletePoint(other);
    XValues().FillSequence();
    const TPieOtherStyle style = FOtherSlice->Style();
    const double total = YValues().TotalAbsolute();
    // Written as a negation so that a NaN total stops here too.
    if (style == poNone || !(total > 0)) return;
    double sum = 0;
    for (int i = 0; i < AllPointsCount(); ++i) {
        const double value = YValues().Value(i);
        // With values 50, 30, 12, 5 and 3 and a limit of 10 percent, 5 and 3 are grouped and sum
        // is 8. A value exactly at the limit keeps its slice.
        const double v = style == poBelowPercent ? value * 100 / total : value;
        if (v < FOtherSlice->Value()) {
            sum += value;
            XValues().SetValue(i, -1);
            ++FGroupedCount;
        }
    }
    if (FGroupedCount == 0) return;
    // Appended at the end, whatever the order of the positions.
    const TChartListOrder order = XValues().Order();
    XValues().SetOrder(loNone);
    // In that example the new point lifts the absolute total from 100 to 108, and the reduction
    // below brings it back to 100, the figure CalcAngles divides by.
    AddXYPoint(PieOtherFlag, sum, FOtherSlice->Text(), FOtherSlice->Color());
    XValues().SetOrder(order);
    // The grouped points and the one standing for them count once.
    YValues().ReduceTotalAbsolute(sum);
}

// Each end comes from the running sum, not from adding up slice widths, so rounding errors do not
// pile up. A full circle with values 1, 1 and 2 ends its slices at Pi/2, Pi and 2*Pi.
void TPieSeries::CalcAngles() {
    const int count = AllPointsCount();
    FAngles.assign(size_t(count), {});
    const double a = FAngleSize * Pi / 180;
    const double total = YValues().TotalAbsolute();
    double sum = 0, start = 0;
    for (int i = 0; i < count; ++i) {
        TPieAngle& angle = FAngles[size_t(i)];
        angle.Start = start;
        if (total == 0) {
            // With nothing but zeros, the first slice takes the whole angle; the others start at
            // its end and have no width.
            angle.End = a;
        } else {
            if (!IsGrouped(i)) sum += std::fabs(YValues().Value(i));
            // The last slice gets exactly the full angle, so rounding leaves no gap where the pie
            // closes.
            angle.End = sum == total ? a : sum * a / total;
            if (angle.End > angle.Start + a) angle.End = angle.Start + a;
        }
        // A grouped point has no slice.
        if (IsGrouped(i)) angle.End = angle.Start;
        angle.Middle = (angle.Start + angle.End) / 2;
        // A grouped point passes its own start on, so the next slice follows without a gap.
        start = angle.End;
    }
}

TPoint TPieSeries::SliceOffset(int index) const {
    const int e = ExplodedSlice(index);
    if (!FAnyExploded || e <= 0 || index >= int(FAngles.size())) return {0, 0};
    double a = FAngles[size_t(index)].Middle + RotationRadians();
    if (ParentChart() && ParentChart()->Canvas().SupportsSolid3D()) a += FAngleSize * Pi / 45 + Pi;
    // Pulled out along the middle of the slice by a percentage of the radius: 20 percent of 100 at
    // angle 0 is (20, 0). Y points up here, so callers subtract it from screen positions.
    return {RoundPixel(std::cos(a) * XRadius() * e / 100), RoundPixel(std::sin(a) * YRadius() * e / 100)};
}

void TPieSeries::DrawValueRange() {
    TCustomAxisPanel* chart = ParentChart();
    if (!chart) return;
    FCountAll = true;
    // Repeated at each drawing because the values may have changed since the property was set.
    if (FExplodeBiggest > 0 && YValues().Count() > 0)
        SetExplodedSlice(YValues().IndexOfValue(YValues().HighestValue()), FExplodeBiggest);
    int most = -1;
    for (int i = 0; i < AllPointsCount(); ++i)
        if (ExplodedSlice(i) > 0 && (most == -1 || ExplodedSlice(i) > ExplodedSlice(most))) most = i;
    // Flag and angles must both be ready before SliceOffset is called below, which answers (0, 0)
    // without them.
    FAnyExploded = most != -1;
    CalcAngles();
    if (most != -1) {
        const TPoint d = SliceOffset(most);
        TRect r = CircleRect();
        // Half the largest pull-out comes off each side to make room. With a radius of 100 and an
        // offset of (40, 0), the width drops from 200 to 160 and the radius to 80; later offsets
        // use the smaller radius.
        r.Left += std::abs(d.X) / 2;
        r.Right -= std::abs(d.X) / 2;
        r.Top += std::abs(d.Y) / 2;
        r.Bottom -= std::abs(d.Y) / 2;
        SetCircleRect(r);
        const int xr = CircleWidth() / 2, yr = CircleHeight() / 2;
        // The rectangle keeps its normalised centre; the radii follow it.
        SetCircleRect({XCenter() - xr, YCenter() - yr, XCenter() + xr, YCenter() + yr});
        SetRadii(xr, yr);
    }
    // The edge where the first flat slice begins; DrawPie moves it on from slice to slice.
    FPrevEnd = AngleToPos(0, XRadius(), YRadius());
    TPlotCanvas3D& canvas = chart->Canvas();
    FShadow->DrawEllipseShadow(canvas, CircleRect(), EndZ - 10);
    const int count = AllPointsCount();
    if (chart->View3D() && FAnyExploded && !canvas.SupportsSolid3D()) {
        // The slices nearest the back of the pie first.
        const double a = FAngleSize * Pi / 180, q = a / 4;
        std::vector<std::pair<double, int>> order;
        for (int i = 0; i < count; ++i) {
            double m = FAngles[size_t(i)].Middle + RotationRadians();
            if (m > a) m -= a;
            const double k = m <= q ? q - m : (m - q <= Pi ? m - q : a - (m - q));
            order.emplace_back(k, i);
        }
        // Stable, so that slices equally far from the back keep the order of their points.
        std::stable_sort(order.begin(), order.end(), [](auto& x, auto& y) { return x.first < y.first; });
        for (const auto& [k, i] : order) DrawPoint(i);
    } else {
        // Flat slices need point order, since each starts at the edge where the one before it
        // ended.
        for (int i = 0; i < count; ++i) DrawPoint(i);
    }
    DrawOtherLegend();
    FCountAll = false;
}

void TPieSeries::DrawPoint(int i) {
    TCustomAxisPanel* chart = ParentChart();
    // FAngles may be shorter than the point list if points were added since it was computed.
    if (!chart || CircleWidth() < 5 || CircleHeight() < 5 || IsGrouped(i) || i >= int(FAngles.size())) return;
    TPlotCanvas3D& canvas = chart->Canvas();
    const bool mono = canvas.Monochrome();
    const TColor colour = mono ? clBlack : PointColor(i);
    // On a monochrome canvas all slices are black, so patterns are forced to tell them apart.
    FSliceBrush->SetStyle(FUsePatterns || mono ? PiePatternStyle(i) : bsSolid);
    canvas.AssignBrushColor(*FSliceBrush, colour, ResolvedBackColor());
    if (FDarkPen) canvas.SelectPenColor(Pen(), TPlotCanvas3D::DarkenColor(colour, 128));
    else canvas.SelectPen(Pen());
    DrawPie(i);
}

void TPieSeries::DrawPie(int i) {
    TCustomAxisPanel* chart = ParentChart();
    TPlotCanvas3D& canvas = chart->Canvas();
    const TPieAngle& angle = FAngles[size_t(i)];
    const TPoint d = SliceOffset(i);
    if (chart->View3D()) {
        canvas.PieSlice3D(ClampPixel(double(XCenter()) + d.X), ClampPixel(double(YCenter()) - d.Y), XRadius(),
                          YRadius(), StartZ, EndZ, angle.Start + RotationRadians(), angle.End + RotationRadians(),
                          FDark3D, FAnyExploded, 0);
        return;
    }
    const TPoint end = AngleToPos(angle.End, XRadius(), YRadius());
    // A slice too thin to move the edge by a pixel is skipped. A slice that fills the circle also
    // ends where it began, but its angle is far above 1 radian, so it is drawn; so is a single
    // point.
    const bool nothing = end == FPrevEnd && AllPointsCount() > 1 && angle.End - angle.Start <= 1;
    if (!nothing) {
        const TRect& r = CircleRect();
        const auto at = [&](int v, int by) { return ClampPixel(double(v) + by); };
        canvas.Pie(at(r.Left, d.X), at(r.Top, -d.Y), at(r.Right, d.X), at(r.Bottom, -d.Y), at(FPrevEnd.X, d.X),
                   at(FPrevEnd.Y, -d.Y), at(end.X, d.X), at(end.Y, -d.Y));
    }
    FPrevEnd = end;
}

void TPieSeries::DrawAllMarks() {
    // Every point, grouped ones too, keeps its index while marks are drawn.
    FCountAll = true;
    // Worked out again under the full count: with 11 points and 3 grouped, a range based on 8
    // could miss the other slice, which sits at the end.
    CalcVisibleRange();
    TCircledSeries::DrawAllMarks();
    FCountAll = false;
}

void TPieSeries::DrawPointMark(int index, const std::string& text, TSeriesMarkPosition& position) {
    TCustomAxisPanel* chart = ParentChart();
    if (!chart || IsGrouped(index) || index >= int(FAngles.size())) return;
    const bool solid = chart->Canvas().SupportsSolid3D();
    const double e = ExplodedSlice(index) / 100.0;
    // The radii grow with the pull-out, so a mark follows its slice. Radius 100, 20 percent,
    // callout length 8 and distance 0 put the arrow from 120 to 128.
    const double xr = XRadius() * (1 + e), yr = YRadius() * (1 + e);
    const double angle = FAngles[size_t(index)].Middle + (solid ? 3 * Pi / 2 : 0);
    Marks().SetZPosition(solid ? StartZ : EndZ);
    const double length = Marks().Callout().Length(), distance = Marks().Callout().Distance();
    position.ArrowTo = AngleToPos(angle, xr + length + distance, yr + length + distance);
    position.ArrowFrom = AngleToPos(angle, xr + distance, yr + distance);
    position.ArrowFix = true;
    // The label grows away from the pie: right of the centre its left edge sits at the arrow's
    // end, left of it its right edge does, and likewise for top and bottom.
    position.LeftTop.X = position.ArrowTo.X > XCenter() ? position.ArrowTo.X
                                                        : ClampPixel(double(position.ArrowTo.X) - position.Width);
    position.LeftTop.Y = position.ArrowTo.Y > YCenter() ? position.ArrowTo.Y
                                                        : ClampPixel(double(position.ArrowTo.Y) - position.Height);
    if (FAutoMarkPosition) Marks().AvoidOverlap(std::max(FirstVisibleIndex(), 0), index, position);
    TCircledSeries::DrawPointMark(index, text, position);
}

void TPieSeries::PrepareLegendSymbol(int legendIndex, TColor& backColour, TBrushStyle& style) {
    backColour = ResolvedBackColor();
    const bool mono = ParentChart() && ParentChart()->Canvas().Monochrome();
    // The row is turned into a point index first, so that the symbol shows the pattern DrawPoint
    // uses even when grouped points are missing from the legend.
    style = FUsePatterns || mono ? PiePatternStyle(LegendToValueIndex(legendIndex)) : bsSolid;
}

// These four answer with the axis's present limits, so the pie's values do not stretch an axis
// shared with other series.
double TPieSeries::HighestX() const { return GetHorizAxis() ? GetHorizAxis()->Maximum() : 0; }
double TPieSeries::LowestX() const { return GetHorizAxis() ? GetHorizAxis()->Minimum() : 0; }
double TPieSeries::HighestY() const { return GetVertAxis() ? GetVertAxis()->Maximum() : 0; }
double TPieSeries::LowestY() const { return GetVertAxis() ? GetVertAxis()->Minimum() : 0; }

int TPieSeries::XScreenPos(int index) const {
    // PieOtherFlag is a mark, not a position, so it is not put through the axis scale.
    return XValues().Value(index) == PieOtherFlag ? 0 : TCircledSeries::XScreenPos(index);
}

int TPieSeries::PointAtPixel(int x, int y) const {
    if (const int base = TCircledSeries::PointAtPixel(x, y); base != -1) return base;
    if (FAngles.empty()) return -1;
    TCustomAxisPanel* chart = ParentChart();
    // The pixel is brought back into the plane of the circle, where the angle and distance below
    // are measured.
    if (chart && chart->View3D()) chart->Canvas().ScreenTo3D(x, y, chart->Width3D);
    const double angle = PointToAngle(x, y);
    const double d = std::hypot(double(x - XCenter()), double(y - YCenter()));
    // Bounded by both counts, as the angles date from the last drawing and points may have been
    // removed since.
    for (int i = 0; i < int(FAngles.size()) && i < AllPointsCount(); ++i) {
        const TPieAngle& a = FAngles[size_t(i)];
        // Both ends are included, so a point on a shared edge goes to the slice with the lower
        // index.
        if (IsGrouped(i) || angle < a.Start || angle > a.End) continue;
        const TPoint off = SliceOffset(i);
        if (std::hypot(double(std::abs(off.X) + XRadius()), double(std::abs(off.Y) + YRadius())) >= d) return i;
    }
    return -1;
}

int TPieSeries::AddRandomValues(int n) {
    // Stays -1 when n is zero or negative.
    int last = -1;
    for (int i = 0; i < n; ++i) last = AddValue(samples::Below(1000) + 1, ChartMessages[SampleLabels[i % 8]]);
    return last;
}

void TPieSeries::SetChartView3D(bool view3D) {
    TCustomAxisPanel* chart = ParentChart();
    if (!chart) return;
    chart->SetView3D(view3D);
    TView3DOptions& view = chart->View3DOptions();
    view.SetOrthogonal(false);
    view.SetRotation(0);
    view.SetElevation(305);
    // Set after the view switch: flat pies are round, while in 3D the circle may fill the
    // rectangle as an ellipse.
    SetCircled(!view3D);
}

void TPieSeries::PrepareForGallery(bool colours) {
    TCircledSeries::PrepareForGallery(colours);
    FillWithSamples(8);
    if (TCustomAxisPanel* chart = ParentChart()) {
        chart->SetChart3DPercent(75);
        SetChartView3D(chart->View3D());
    }
    Marks().Callout().SetLength(0);
    Marks().SetDrawEvery(1);
    SetColorEachPoint(colours);
}

void TPieSeries::FillSubGallery(const std::function<void(const std::string&)>& add) const {
    TCircledSeries::FillSubGallery(add);
    for (TChartMessage m : PieVariants) add(ChartMessages[m]);
}

void TPieSeries::ApplySubGalleryVariant(int variant) {
    switch (variant) {
    case 1: SetUsePatterns(true); break;
    case 2: SetExplodeBiggest(30); break;
    case 3:
        FShadow->SetHorizSize(10);
        FShadow->SetVertSize(10);
        break;
    case 4:
        Marks().SetVisible(true);
        // The samples make way for two values whose marks have room: 30 and 60 take 120 and 240
        // degrees of a full pie.
        ClearPoints();
        AddValue(30, "A");
        AddValue(60, "B");
        break;
    case 5: SetAngleSize(180); break;
    case 6: Pen().SetVisible(false); break;
    case 7: SetDarkPen(true); break;
    default: break;
    }
}

} // namespace sx
