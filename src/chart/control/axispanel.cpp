/*
 * Holds a chart's axes and series together and draws the whole picture from them. The panel owns
 * its standard and custom axes, while series join and leave a plain pointer list that the
 * destructor empties by deleting them. Drawing is one fixed sequence: depth slots, plot rectangle,
 * axis limits and room, series depths and margins, projection, then walls, axes and series; each
 * step reads fields such as ChartRect and SeriesDepthCounter that an earlier one has set. Paging
 * narrows the limits of the axis that carries the point positions, and printing steps through the
 * same pages and puts the old one back.
 */
#include "chart/control/axispanel.h"

#include "chart/base/chartmessages.h"
#include "chart/base/plotutils.h"
#include "chart/canvas/plotcanvas3d.h"
#include "chart/functions/function.h"
#include "qtglue/printsurface.h"

#include <algorithm>

namespace sx {

namespace {
using AxisPanel = TCustomAxisPanel;

// The cast is unchecked: the object handed to these accessors must be an axis panel.
AxisPanel& PanelOf(TObject& o) { return static_cast<AxisPanel&>(o); }
const AxisPanel& PanelOf(const TObject& o) { return static_cast<const AxisPanel&>(o); }

// Count, item, add and clear for the custom axes, in that order. The item accessor dereferences at
// once, so the index must be below the count.
constexpr TCollectionAccess CustomAxesAccess = {
    [](const TObject& o) { return PanelOf(o).CustomAxisCount(); },
    [](const TObject& o, int index) -> TObject& { return *PanelOf(o).CustomAxis(index); },
    [](TObject& o) -> TObject& { return *PanelOf(o).AddCustomAxis(); },
    [](TObject& o) {
        // Frees from the back and asks for the count afresh each round, because FreeCustomAxis
        // shortens the list.
        AxisPanel& panel = PanelOf(o);
        while (panel.CustomAxisCount() > 0) panel.FreeCustomAxis(panel.CustomAxis(panel.CustomAxisCount() - 1));
    },
};

// Values written through this table pass through the setters, so SetPage and SetMaxPointsPerPage
// have to cope with a chart that is still being read and has no series.
constexpr TPropInfo AxisPanelProps[] = {
    Prop<&AxisPanel::AxisBehind, &AxisPanel::SetAxisBehind>("AxisBehind", TPropKind::Boolean, 1),
    Prop<&AxisPanel::AxisVisible, &AxisPanel::SetAxisVisible>("AxisVisible", TPropKind::Boolean, 1),
    OwnedObjectProp<&AxisPanel::BottomAxis>("BottomAxis"),
    Prop<&AxisPanel::ClipPoints, &AxisPanel::SetClipPoints>("ClipPoints", TPropKind::Boolean, 1),
    // Before the series, which name their custom axes by index.
    CollectionProp<CustomAxesAccess>("CustomAxes"),
    OwnedObjectProp<&AxisPanel::DepthAxis>("DepthAxis"),
    OwnedObjectProp<&AxisPanel::LeftAxis>("LeftAxis"),
    Prop<&AxisPanel::MaxPointsPerPage, &AxisPanel::SetMaxPointsPerPage>("MaxPointsPerPage", TPropKind::Integer, 0),
    Prop<&AxisPanel::Page, &AxisPanel::SetPage>("Page", TPropKind::Integer, 1),
    OwnedObjectProp<&AxisPanel::RightAxis>("RightAxis"),
    Prop<&AxisPanel::ScaleLastPage, &AxisPanel::SetScaleLastPage>("ScaleLastPage", TPropKind::Boolean, 1),
    OwnedObjectProp<&AxisPanel::TopAxis>("TopAxis"),
    Prop<&AxisPanel::View3DWalls, &AxisPanel::SetView3DWalls>("View3DWalls", TPropKind::Boolean, 1),
};
} // namespace

SX_DEFINE_CLASS(TCustomAxisPanel, TCustomPlotPanelExtended, AxisPanelProps)

TCustomAxisPanel::TCustomAxisPanel(TComponent* owner, QWidget* parent) : TCustomPlotPanelExtended(owner, parent) {
    // No repaint while the axes are half built: the setters below run before all five exist. The
    // five are also made before any custom axis can be, as DrawPanelContents takes the first five
    // entries of FAxes for the standard ones.
    RepaintEnabled = false;
    FBottomAxis = std::make_unique<TChartAxis>(this);
    FBottomAxis->SetHorizontal(true);
    FTopAxis = std::make_unique<TChartAxis>(this);
    FTopAxis->SetHorizontal(true);
    FTopAxis->SetOtherSide(true);
    FTopAxis->SetZPosition(100);
    FTopAxis->Grid().SetZPosition(100);
    FTopAxis->Grid().SetDefaultZPosition(100);
    FLeftAxis = std::make_unique<TChartAxis>(this);
    FLeftAxis->Title().SetAngle(90);
    FLeftAxis->Title().SetDefaultAngle(90);
    FRightAxis = std::make_unique<TChartAxis>(this);
    FRightAxis->Title().SetAngle(270);
    FRightAxis->Title().SetDefaultAngle(270);
    FRightAxis->SetOtherSide(true);
    FRightAxis->SetZPosition(100);
    FRightAxis->Grid().SetZPosition(100);
    FRightAxis->Grid().SetDefaultZPosition(100);
    FDepthAxis = std::make_unique<TChartDepthAxis>(this);
    FDepthAxis->SetOtherSide(true);
    // Comes after the settings above, so that the sides, angles and Z positions are in place when
    // each axis keeps its defaults.
    for (TChartAxis* a : FAxes) a->KeepCreationDefaults();
    RepaintEnabled = true;
}

TCustomAxisPanel::~TCustomAxisPanel() {
    // The series first: each leaves the chart as it goes.
    while (!FSeries.empty()) delete FSeries.back();
    // The axes go by hand, while FAxes and FSeries still exist: UnregisterAxis walks both lists.
    // Left to the members' own destruction, the outcome would hang on the order of their
    // declaration.
    FCustomAxes.clear();
    FDepthAxis.reset();
    FRightAxis.reset();
    FLeftAxis.reset();
    FTopAxis.reset();
    FBottomAxis.reset();
}

// ---------------------------------------------------------------- axes

void TCustomAxisPanel::RegisterAxis(TChartAxis* axis) { FAxes.push_back(axis); }

// An axis that is not in the list changes nothing there. Series that used it as a custom axis are
// set back to none, or they would keep a pointer to a dead axis.
void TCustomAxisPanel::UnregisterAxis(TChartAxis* axis) {
    FAxes.erase(std::remove(FAxes.begin(), FAxes.end(), axis), FAxes.end());
    for (TChartSeries* s : FSeries) {
        if (s->CustomHorizAxis() == axis) s->SetCustomHorizAxis(nullptr);
        if (s->CustomVertAxis() == axis) s->SetCustomVertAxis(nullptr);
    }
}

// The panel keeps ownership. The returned pointer stays good while further axes are added, since
// the list holds pointers and its growth does not move the axes themselves.
TChartAxis* TCustomAxisPanel::AddCustomAxis() {
    FCustomAxes.push_back(std::make_unique<TChartAxis>(this));
    Invalidate();
    return FCustomAxes.back().get();
}

// Destroys the axis, so the caller's pointer is dead afterwards. Null or an axis that is not one
// of the custom ones is ignored.
void TCustomAxisPanel::FreeCustomAxis(TChartAxis* axis) {
    auto it = std::find_if(FCustomAxes.begin(), FCustomAxes.end(), [&](const auto& a) { return a.get() == axis; });
    if (it == FCustomAxes.end()) return;
    FCustomAxes.erase(it);
    Invalidate();
}

// The depth axis follows the 3D view alone. For the others the active series are asked in list
// order and the first with an answer decides: one that uses no axes at all hides the axis, one
// that uses this axis shows it. With no active series the axis is shown; with active ones that all
// use other axes it is not.
bool TCustomAxisPanel::IsAxisVisible(TChartAxis* axis) const {
    if (!FAxisVisible || !axis->Visible()) return false;
    if (axis->IsDepthAxis()) return View3D();
    bool anyActive = false;
    for (TChartSeries* s : FSeries) {
        if (!s->Active()) continue;
        anyActive = true;
        if (!s->UsesAxes()) return false;
        if (s->UsesAxis(axis)) return true;
    }
    return !anyActive;
}

// Gives one end of an axis's automatic range, by one of three ways: depth slots or Z values for
// the depth axis, the current page's end points when paging applies, or else the extremes over all
// eligible series. Without data the result is 0.
double TCustomAxisPanel::AxisLimit(TChartAxis* axis, TAxisLimitKind kind, bool isX) {
    const bool maximum = kind == alMaximum;
    if (axis->IsDepthAxis()) {
        // Slots are centred on whole numbers, so half a slot is added at both ends: three slots
        // make the counter 2 and the range -0.5 to 2.5. The counter must be up to date, which is
        // why DrawPanelContents assigns the slots before it asks for limits.
        if (axis->EffectiveLabelStyle() != talValue) return maximum ? SeriesDepthCounter + 0.5 : -0.5;
        bool any = false;
        double result = 0;
        for (TChartSeries* s : FSeries) {
            if (!s->Active()) continue;
            const double z = maximum ? s->HighestZ() : s->LowestZ();
            if (!any || (maximum ? z > result : z < result)) result = z;
            any = true;
        }
        return result;
    }
    // Inactive series count only when no active one uses the axis, so an axis keeps its range when
    // its last series is switched off.
    bool anyActive = false;
    for (TChartSeries* s : FSeries)
        if (s->Active() && s->UsesAxis(axis)) anyActive = true;
    auto eligible = [&](const TChartSeries* s) { return s->UsesAxis(axis) && (!anyActive || s->Active()); };
    const TChartSeries* firstOnAxis = nullptr;
    for (TChartSeries* s : FSeries)
        if (eligible(s)) {
            firstOnAxis = s;
            break;
        }
    // Paging cuts along the axis of the positions, not of the values: X where the first eligible
    // series has YMandatory, Y otherwise. Without a series, X is taken.
    const bool carriesPositions = firstOnAxis ? (firstOnAxis->YMandatory() ? isX : !isX) : isX;
    auto valueOf = [&](const TChartSeries* s, int i) { return isX ? s->XValues().Value(i) : s->YValues().Value(i); };

    // The series with the most points sets the page, the earlier one on a tie. The limits are the
    // values at the page's first and last index, not the smallest and largest between them.
    if (FMaxPointsPerPage > 0 && carriesPositions) {
        const TChartSeries* most = nullptr;
        for (TChartSeries* s : FSeries)
            if (eligible(s) && (!most || s->ValuesCount() > most->ValuesCount())) most = s;
        if (!most || most->ValuesCount() == 0) return 0;
        const int n = most->ValuesCount(), p = FMaxPointsPerPage;
        // The product is made in 64 bits and capped, so a huge page number cannot overflow.
        int first = int(std::min<int64_t>(int64_t(FPage - 1) * p, INT32_MAX));
        // A page past the data falls back to a full one: with 20 points at 10 per page, page 3
        // would start at 20 and starts at 10 instead.
        if (first >= n) first = std::max(0, n / p - 1) * p;
        int last = first + p - 1;
        // A short last page ends at the last point: with 25 points at 10 per page, page 3 runs
        // from 20 to 24.
        if (last >= n) last = first + (n % p) - 1;
        const double low = valueOf(most, first), high = valueOf(most, last);
        if (!maximum) return low;
        const int shown = last - first + 1;
        // Without ScaleLastPage a short page is stretched as if it were full, so its points keep
        // about the spacing of other pages. Five points with values 20 to 24 at 10 per page give
        // 20 + 4 * 10 / 5 = 28 as the maximum.
        if (!FScaleLastPage && shown < p) return low + (high - low) * p / shown;
        return high;
    }

    bool any = false;
    double result = 0;
    for (TChartSeries* s : FSeries) {
        // A series without points is passed over, or its limits would count as if they were data.
        if (!eligible(s) || s->ValuesCount() == 0) continue;
        const double v = maximum ? (isX ? s->HighestX() : s->HighestY()) : (isX ? s->LowestX() : s->LowestY());
        if (!any || (maximum ? v > result : v < result)) result = v;
        any = true;
    }
    return result;
}

// ---------------------------------------------------------------- paging

int TCustomAxisPanel::AxisPageCount(TChartAxis* axis) const {
    // Divides by FMaxPointsPerPage, so it must be above 0; NumPages sees to that. Rounds up: 25
    // points at 10 per page make 2 + 1 = 3 pages. An axis without points still counts one page.
    int m = 0;
    for (TChartSeries* s : FSeries)
        if (s->Active() && s->UsesAxis(axis)) m = std::max(m, s->ValuesCount());
    if (m <= 0) return 1;
    return m / FMaxPointsPerPage + (m % FMaxPointsPerPage != 0 ? 1 : 0);
}

// The first series decides which pair of axes is paged, horizontal or vertical, and the fuller
// axis of the pair gives the count. With paging off or no series there is one page.
int TCustomAxisPanel::NumPages() {
    if (FMaxPointsPerPage < 1 || FSeries.empty()) return 1;
    if (FSeries.front()->YMandatory()) return std::max(AxisPageCount(FBottomAxis.get()), AxisPageCount(FTopAxis.get()));
    return std::max(AxisPageCount(FLeftAxis.get()), AxisPageCount(FRightAxis.get()));
}

void TCustomAxisPanel::SetPage(int v) {
    // A chart being read has no series yet: Loaded clamps the page.
    v = Loading() ? std::max(v, 1) : std::clamp(v, 1, std::max(1, NumPages()));
    // Compared after clamping, so asking for a page beyond the end while on the last one sends no
    // event.
    if (v == FPage) return;
    FPage = v;
    TChartChangePage event;
    BroadcastEvent(event);
    if (OnPageChange) OnPageChange(this);
    Invalidate();
}

void TCustomAxisPanel::Loaded() {
    // The number of pages depends on the series, so the clamp waits until here. The field is
    // written directly: no page event goes out.
    TCustomPlotPanelExtended::Loaded();
    FPage = std::clamp(FPage, 1, std::max(1, NumPages()));
}

// 0 turns paging off and a negative number throws before anything has changed.
void TCustomAxisPanel::SetMaxPointsPerPage(int v) {
    if (v < 0) throw ChartException(ChartMessage(msgMaxPointsPerPage));
    if (v == FMaxPointsPerPage) return;
    FMaxPointsPerPage = v;
    // Counted after the new size is stored, as NumPages reads it. While loading, the page is left
    // alone, because without series it would always fall back to 1. The event goes out even if the
    // page number stays, since the page now covers other points.
    const int pages = NumPages();
    if (FPage > pages && !Loading()) FPage = pages;
    TChartChangePage event;
    BroadcastEvent(event);
    Invalidate();
}

// ---------------------------------------------------------------- series

int TCustomAxisPanel::SeriesIndexOf(const TChartSeries* series) const {
    auto it = std::find(FSeries.begin(), FSeries.end(), series);
    return it == FSeries.end() ? -1 : int(it - FSeries.begin());
}

// Null and a series already in the list are ignored. JoinedChart runs before the series is in the
// list, so SeriesIndexOf still gives -1 there; listeners hear of it once it is in.
void TCustomAxisPanel::AddSeries(TChartSeries* series) {
    if (!series || SeriesIndexOf(series) != -1) return;
    series->FParentChart = this;
    series->JoinedChart();
    FSeries.push_back(series);
    BroadcastSeriesEvent(series, seAdded);
    Invalidate();
}

// Takes the series off without deleting it. Listeners are told while it is still in the list, and
// the index found beforehand is used for the erase, so neither they nor LeftChart may change the
// list.
void TCustomAxisPanel::RemoveSeries(TChartSeries* series) {
    const int index = SeriesIndexOf(series);
    if (index == -1) return;
    BroadcastSeriesEvent(series, seRemoved);
    series->LeftChart();
    FSeries.erase(FSeries.begin() + index);
    Invalidate();
}

// Returns null if the class has no factory or makes something other than a series; the wrong
// object is deleted. A new series goes to the panel's owner if there is one, and in any case into
// this chart.
TChartSeries* TCustomAxisPanel::AddSeriesOfClass(const TClassInfo& seriesClass) {
    TObject* made = seriesClass.Create ? seriesClass.Create() : nullptr;
    auto* series = dynamic_cast<TChartSeries*>(made);
    if (!series) {
        delete made;
        return nullptr;
    }
    if (Owner()) Owner()->InsertComponent(series);
    series->SetParentChart(this);
    return series;
}

// A null class frees every series. The walk goes backwards and checks the index again, since
// deleting one series may take others off the list too.
void TCustomAxisPanel::FreeSeriesOfClass(const TClassInfo* seriesClass) {
    for (int i = SeriesCount() - 1; i >= 0; --i) {
        if (i >= SeriesCount()) continue;
        TChartSeries* s = FSeries[size_t(i)];
        if (!seriesClass || s->InheritsFrom(*seriesClass)) delete s;
    }
}

void TCustomAxisPanel::ExchangeSeriesAt(int index1, int index2) {
    // at() throws on a bad index before anything has moved.
    TChartSeries* a = FSeries.at(size_t(index1));
    TChartSeries* b = FSeries.at(size_t(index2));
    std::swap(FSeries[size_t(index1)], FSeries[size_t(index2)]);
    // A stored chart lists its series in their owner's order: that order
    // changes with the list's.
    if (a != b && a->Owner() && a->Owner() == b->Owner()) {
        // Both positions are read before the first move, which may shift the other series.
        const int i = a->ComponentIndex(), j = b->ComponentIndex();
        a->SetComponentIndex(j);
        b->SetComponentIndex(i);
    }
    BroadcastSeriesEvent(nullptr, seOrderChanged);
    Invalidate();
}

void TCustomAxisPanel::ExchangeSeries(TChartSeries* a, TChartSeries* b) {
    const int i = SeriesIndexOf(a), j = SeriesIndexOf(b);
    if (i != -1 && j != -1) ExchangeSeriesAt(i, j);
}

int TCustomAxisPanel::CountActiveSeries() const {
    return int(std::count_if(FSeries.begin(), FSeries.end(), [](const TChartSeries* s) { return s->Active(); }));
}

int TCustomAxisPanel::MaxPointCount() const {
    int most = 0;
    for (TChartSeries* s : FSeries)
        if (s->Active()) most = std::max(most, s->ValuesCount());
    return most;
}

// n counts from 0 over the series shown in the legend, not over the list: with the second of three
// hidden there, n = 1 gives the third. Null when n is out of range.
TChartSeries* TCustomAxisPanel::LegendSeries(int n, bool onlyActive) const {
    for (TChartSeries* s : FSeries) {
        if (!s->ShowInLegend() || (onlyActive && !s->Active())) continue;
        if (n-- == 0) return s;
    }
    return nullptr;
}

std::string TCustomAxisPanel::LegendSeriesTitle(int n, bool onlyActive) const {
    const TChartSeries* s = LegendSeries(n, onlyActive);
    return s ? GetSeriesTitle(*s) : std::string();
}

// The series is null when the event concerns the list as a whole, as with a changed order.
void TCustomAxisPanel::BroadcastSeriesEvent(TCustomChartSeries* series, TPlotSeriesEventKind kind) {
    TPlotSeriesEvent event;
    event.Event = kind;
    event.Series = series;
    BroadcastEvent(event);
}

// Tries the first 20 palette colours. If all are taken the last one tried is returned, so the
// result may be a colour in use.
TColor TCustomAxisPanel::FreeSeriesColor(bool checkBackColours) {
    TColor colour = PaletteColor(0);
    for (int i = 0; i < 20; ++i) {
        colour = PaletteColor(i);
        if (IsFreeSeriesColor(colour, checkBackColours)) break;
    }
    return colour;
}

bool TCustomAxisPanel::IsFreeSeriesColor(TColor colour, bool checkBackColours) {
    // Inactive series hold their colours too, so none clashes when switched on again.
    for (TChartSeries* s : FSeries)
        if (s->SeriesColor() == colour) return false;
    return !(checkBackColours && colour == Color());
}

bool TCustomAxisPanel::CheckMouseOverSeries(int x, int y) {
    // The last series is drawn on top: it answers first.
    for (int i = SeriesCount() - 1; i >= 0; --i) {
        if (i >= SeriesCount()) continue; // a handler may take series off
        TChartSeries* s = FSeries[size_t(i)];
        if (s->Active() && s->CheckMouse(x, y)) return true;
    }
    return false;
}

void TCustomAxisPanel::ReloadSeriesData(TChartSeries* series) {
    // Sources and functions refill their series; a series of its own points
    // keeps them at run time, and shows samples while a form is designed.
    if (!series || series->Loading()) return;
    // A source series wins over a function, and a function is run here only if it needs no source.
    TPlotFunction* f = series->Function();
    if (auto* source = dynamic_cast<TChartSeries*>(series->DataSource())) {
        series->CopyValuesFrom(*source);
    } else if (f && f->NoSourceRequired()) {
        // Clearing and refilling stand inside one update, so the series is not treated as finished
        // while it is empty.
        series->BeginUpdate();
        series->ClearPoints();
        f->AddPointsFrom(nullptr);
        series->EndUpdate();
    } else if (!series->ManualData() && Designing()) {
        series->FillWithSamples(0);
    }
}

bool TCustomAxisPanel::IsValidDataSource(const TChartSeries* series, const TComponent* component) const {
    const auto* source = dynamic_cast<const TChartSeries*>(component);
    return series && source && source != series && series->AcceptsSource(*source);
}

// Throws if the component is found among the series' sources or, by recursion, among theirs. The
// links already made must be free of circles, or the recursion would not end.
void TCustomAxisPanel::CheckCircularSource(const TComponent* component, const TChartSeries* series) {
    // Every source counts, not only the first: a second source that feeds
    // on the series would close the circle as well.
    for (const TComponent* c : series->DataSources()) {
        if (c == component) throw ChartException(ChartMessages[msgCircularSeries]);
        if (const auto* s = dynamic_cast<const TChartSeries*>(c)) CheckCircularSource(component, s);
    }
}

void TCustomAxisPanel::Assign(const TPersistent& source) {
    if (const auto* p = dynamic_cast<const TCustomAxisPanel*>(&source)) {
        FAxisBehind = p->FAxisBehind;
        FAxisVisible = p->FAxisVisible;
        FBottomAxis->Assign(*p->FBottomAxis);
        FTopAxis->Assign(*p->FTopAxis);
        FLeftAxis->Assign(*p->FLeftAxis);
        FRightAxis->Assign(*p->FRightAxis);
        FDepthAxis->Assign(*p->FDepthAxis);
        FClipPoints = p->FClipPoints;
        // The old custom axes go first; each copy is made through AddCustomAxis, so this panel
        // owns its own axes and shares none with the source.
        FCustomAxes.clear();
        for (const auto& axis : p->FCustomAxes) AddCustomAxis()->Assign(*axis);
        FMaxPointsPerPage = p->FMaxPointsPerPage;
        FPage = p->FPage;
        FScaleLastPage = p->FScaleLastPage;
        FView3DWalls = p->FView3DWalls;
    }
    TCustomPlotPanelExtended::Assign(source);
}

// ---------------------------------------------------------------- texts

int TCustomAxisPanel::MultiLineTextWidth(const std::string& text, int& lines) {
    // Lines are parted by a carriage return, and one at the very end opens no further line: "ab\r"
    // has one line, "a\r\rb" has three, and an empty text counts as one. Without a device the
    // lines are still counted but the width is 0.
    lines = 0;
    int widest = 0;
    size_t start = 0;
    for (;;) {
        const size_t at = text.find('\r', start);
        const std::string line = text.substr(start, at == std::string::npos ? std::string::npos : at - start);
        if (at == std::string::npos && line.empty() && lines > 0) break;
        ++lines;
        if (Canvas().Device()) widest = std::max(widest, Canvas().TextWidth(line));
        if (at == std::string::npos) break;
        start = at + 1;
    }
    return widest;
}

int TCustomAxisPanel::MaxLabelTextWidth() {
    // Looks at all series, active or not, unlike MaxMarksWidth. The line count is needed only as
    // an argument.
    int widest = 0, lines = 0;
    for (TChartSeries* s : FSeries)
        for (int i = 0; i < s->Labels().Count(); ++i)
            widest = std::max(widest, MultiLineTextWidth(s->Labels().GetLabel(i), lines));
    return widest;
}

int TCustomAxisPanel::MaxMarksWidth() {
    int widest = 0;
    for (TChartSeries* s : FSeries)
        if (s->Active()) widest = std::max(widest, s->MaxMarkWidth(Canvas()));
    return widest;
}

std::string GetSeriesTitle(const TChartSeries& series) {
    // Title, then name, then a numbered word: the third series of a chart gets 3. A series without
    // a chart has index -1 and so gets 0.
    if (!series.Title().empty()) return series.Title();
    if (!series.Name().empty()) return series.Name();
    const TCustomAxisPanel* chart = series.ParentChart();
    const int index = chart ? chart->SeriesIndexOf(&series) : -1;
    return ChartMessages[msgSeriesWord] + std::to_string(index + 1);
}

void AddSeriesTitles(std::vector<std::pair<std::string, TChartSeries*>>& list, const TCustomAxisPanel& chart) {
    // Appends to the list without clearing it, and includes inactive series.
    for (TChartSeries* s : chart.SeriesList()) list.emplace_back(GetSeriesTitle(*s), s);
}

// ---------------------------------------------------------------- drawing

void TCustomAxisPanel::CalcDepthSize() {
    // A flat chart has all depths at 0, so code that adds them needs no case of its own.
    if (!View3D()) {
        SeriesDepthWidth = SeriesDepthHeight = 0;
        Width3D = Height3D = 0;
        return;
    }
    const TView3DOptions& view = View3DOptions();
    // The percentage is taken in thousandths, doubled in a view that is not orthogonal: a chart
    // 400 wide at 15 percent gets a slot 6 wide, or 12.
    const double w = Chart3DPercent() * 0.001;
    int width = ClampPixel(double(Round(ChartWidth * (view.Orthogonal() ? w : 2 * w))));
    // A steep orthogonal view (up to 90 degrees, where the ratio is huge)
    // shortens the depth and lengthens its height; products stay pixels.
    const double r = view.OrthoRatio();
    // With a ratio of 2 a width of 6 becomes 3 and the height 6; a ratio up to 1 leaves the width
    // alone.
    if (r > 1) width = ClampPixel(double(Round(width / r)));
    SeriesDepthWidth = width;
    SeriesDepthHeight = ClampPixel(double(Round(width * r)));
    // The counter is the highest slot, -1 when no series is active; at least one slot is kept so
    // that the chart still has depth.
    const int64_t slotCount = std::max<int64_t>(1, int64_t(SeriesDepthCounter) + 1);
    Width3D = ClampPixel(double(slotCount) * SeriesDepthWidth);
    Height3D = ClampPixel(double(slotCount) * SeriesDepthHeight);
}

// The chart rectangle is the panel's, less what titles and legend took:
// here only the depth is added.
void TCustomAxisPanel::CalcPlotRect() { CalcDepthSize(); }
// Draws nothing here. DrawPanelContents calls it with true for what goes ahead of the walls and
// series, and with false for what follows them.
void TCustomAxisPanel::DrawTitlesAndLegend(bool) {}
void TCustomAxisPanel::DrawWalls() {}

// The list is walked directly, so a tool must not add or remove tools in its ChartEvent.
void TCustomAxisPanel::ToolsEvent(TChartToolEvent event) {
    for (TChartTool* t : FTools)
        if (t->Active) t->ChartEvent(event);
}

// Runs the full drawing sequence. The order is binding: slots before the plot rectangle, which
// needs their number; limits before positions; room before margins; and the projection only once
// ChartRect is final.
void TCustomAxisPanel::DrawPanelContents(const TRect& rect) {
    // Property writes made while drawing must not queue new drawings.
    struct TRepaintOff {
        TCustomAxisPanel& panel;
        bool was;
        // Restores the former value rather than true, also when a handler throws, so a caller that
        // had repaints off keeps them off.
        ~TRepaintOff() { panel.RepaintEnabled = was; }
    } repaintOff{*this, RepaintEnabled};
    RepaintEnabled = false;
    TPlotCanvas3D& c = Canvas();
    const TView3DOptions& view = View3DOptions();
    FViewFromBehind = view.Orthogonal() ? view.OrthoAngle() > 90 : view.Rotation() < 270;

    Step("Frame");
    DrawPanelFrame(rect);
    ToolsEvent(cteBeforeDraw);
    Step("BeforeDrawChart");
    FireBeforeDrawChart();
    // Collected after the BeforeDrawChart handlers, which may still switch series on or off. From
    // here on the pointers are reused, so no later handler may delete a series.
    std::vector<TChartSeries*> active;
    for (TChartSeries* s : FSeries)
        if (s->Active()) active.push_back(s);
    Step("SeriesBeforeChartDraw");
    for (TChartSeries* s : active) s->BeforeChartDraw();
    // On a canvas with solid 3D the titles wait until the projection is set up, further down.
    if (!c.SupportsSolid3D()) {
        Step("TitlesAndLegend");
        DrawTitlesAndLegend(true);
    }

    // Depth slots: in 3D every series takes the next slot (or its own Z
    // order), so the first one stands deepest; flat charts use slot 0.
    Step("DepthSlots");
    SeriesDepthCounter = 0;
    if (View3D()) {
        // Starts at -1 so that the first series to take a slot gets 0.
        SeriesDepthCounter = -1;
        for (TChartSeries* s : active) s->CalcZOrder();
    } else {
        for (TChartSeries* s : active) s->SetDepthSlot(0);
    }

    Step("PlotRect");
    CalcPlotRect();

    Step("AxisLayout");
    for (TChartAxis* a : FAxes) a->RecalcLimits();
    for (TChartAxis* a : FAxes) a->CalcPositions();
    // Each visible axis takes its room from what the ones before it have left, so the order of
    // FAxes matters.
    for (size_t i = 0; i < FAxes.size(); ++i) {
        TChartAxis* a = FAxes[i];
        if (!IsAxisVisible(a)) continue;
        TRect room = ChartRect;
        // Custom axes stand inside the chart rectangle: only the five
        // standard ones take room.
        a->ReserveSpace(room, i < 5);
        // Room that would leave no chart area is not taken.
        const TRect left{std::max(room.Left, ChartRect.Left), std::max(room.Top, ChartRect.Top),
                         std::min(room.Right, ChartRect.Right), std::min(room.Bottom, ChartRect.Bottom)};
        if (left.Left < left.Right && left.Top < left.Bottom) ChartRect = room;
    }
    NormalizePlotRect();
    // Positions are worked out again because the rectangle has shrunk since the first time.
    for (TChartAxis* a : FAxes) a->CalcPositions();

    Step("SeriesDepths");
    for (TChartSeries* s : active) {
        // Depths in pixels: a depth or Z order of any size ends at the
        // device's edge, so the sums made with them stay in range.
        const int64_t slot = View3D() ? int64_t(SeriesDepthCounter) - s->EffectiveZOrder() : 0;
        // Slots count from the back: with three series, counter 2 and a slot width of 12, Z order
        // 0 gets 24 to 36 with its middle at 30, and Z order 2 gets 0 to 12. A depth of -1 means
        // one slot wide.
        s->StartZ = ClampPixelInt(int64_t(SeriesDepthWidth) * slot);
        s->EndZ = ClampPixelInt(int64_t(s->StartZ) + (s->Depth() == -1 ? SeriesDepthWidth : s->Depth()));
        s->MiddleZ = (s->StartZ + s->EndZ) / 2;
    }

    Step("AxisMargins");
    for (TChartAxis* a : FAxes) {
        int start = 0, end = 0;
        for (TChartSeries* s : active) {
            // As for the limits, a series without points has no say: an
            // empty bar series would ask for a whole axis of category room.
            if (!s->UsesAxis(a) || s->ValuesCount() == 0) continue;
            int lo = 0, hi = 0;
            if (a->Horizontal()) s->HorizontalAxisMargins(lo, hi);
            else s->VerticalAxisMargins(lo, hi);
            // The series sharing an axis do not add up; the largest margin at each end wins.
            start = std::max(start, lo);
            end = std::max(end, hi);
        }
        // The offsets belong to the value ends: the minimum is at the left
        // of a horizontal axis and at the bottom of a vertical one.
        const bool minimumAtStart = a->Horizontal() != a->Inverted();
        // A fixed limit stays where it was set: no series margin moves it.
        const bool autoMin = a->Automatic() || a->AutomaticMinimum();
        const bool autoMax = a->Automatic() || a->AutomaticMaximum();
        // Only the series' margin is dropped at a fixed end; the offsets added next still apply.
        // On a horizontal axis with margins of 10, a fixed minimum and a minimum offset of 4, the
        // start becomes 4 and the end stays 10.
        if (!(minimumAtStart ? autoMin : autoMax)) start = 0;
        if (!(minimumAtStart ? autoMax : autoMin)) end = 0;
        // Offsets of any size: in 64 bits, then no further than the device.
        start = ClampPixelInt(int64_t(start) + (minimumAtStart ? a->MinimumOffset() : a->MaximumOffset()));
        end = ClampPixelInt(int64_t(end) + (minimumAtStart ? a->MaximumOffset() : a->MinimumOffset()));
        if (start != 0 || end != 0) a->ShrinkByMargins(start, end);
    }

    Step("Projection");
    c.InitProjection(Width3D, ChartRect);
    if (c.SupportsSolid3D()) {
        Step("TitlesAndLegend");
        // Titles are laid out against the whole chart bounds, so the plot rectangle is set aside
        // and put back before the walls need it.
        const TRect plot = ChartRect;
        ChartRect = ChartBounds();
        DrawTitlesAndLegend(true);
        ChartRect = plot;
    }
    Step("Walls");
    DrawWalls();
    if (FAxisBehind) DrawAxes();
    ToolsEvent(cteBeforeDrawSeries);
    Step("BeforeDrawSeries");
    FireBeforeDrawSeries();
    for (TChartSeries* s : active) {
        // Series that share a slot are drawn together when its first one comes up; the others are
        // skipped here.
        if (!View3D() || !s->SharesDepthWithOthers()) DrawOneSeries(*s);
        else if (s->FirstOfDepthSlot()) DrawSharedSlot(*s);
    }
    if (!FAxisBehind) DrawAxes();
    Step("TitlesAndLegendAfter");
    DrawTitlesAndLegend(false);
    // The band of a drag under way belongs to the window's picture, not to
    // pictures, metafiles or pages made meanwhile.
    if (Zoom().InProgress && !c.OffScreen) {
        Step("ZoomRectangle");
        DrawZoomRectangle();
    }
    ToolsEvent(cteAfterDraw);
    // The canvas is reset before the AfterDraw handlers, so they do not inherit pens or fonts from
    // the tools.
    c.ResetDefaults();
    Step("AfterDraw");
    FireAfterDraw();
}

void TCustomAxisPanel::DrawAxes() {
    // With the axes switched off, the BeforeDrawAxes handlers are not called either.
    if (!FAxisVisible) return;
    Step("BeforeDrawAxes");
    FireBeforeDrawAxes();
    Step("Axes");
    for (TChartAxis* a : FAxes)
        if (IsAxisVisible(a)) a->Draw(true);
}

void TCustomAxisPanel::ClipToChartBox() {
    // One pixel lower: the bottom axis line belongs to the box.
    TRect box = ChartRect;
    // A box with its bottom at 200 is clipped at 201. Each caller has to undo the clip with
    // RemoveClip.
    ++box.Bottom;
    if (View3D()) Canvas().ClipCube(box, 0, Width3D);
    else Canvas().ClipToRect(box);
}

void TCustomAxisPanel::DrawOneSeries(TChartSeries& s) {
    Step("Series");
    s.CalcVisibleRange();
    // Nothing in view: no handlers, no points and no marks.
    if (s.FirstVisibleIndex() == -1) return;
    s.FireBeforeDrawValues();
    const bool clip = s.UsesAxes() && FClipPoints && ShouldClip();
    if (clip) ClipToChartBox();
    s.DrawValueRange();
    // Taken off before the marks, which decide on their own clipping.
    if (clip) Canvas().RemoveClip();
    DrawSeriesMarks(s);
    s.FireAfterDrawValues();
}

// Draws all series of one depth slot point by point instead of one after the other, so that points
// with the same index overlap in the right order. The first series decides clipping and both
// directions for the whole slot.
void TCustomAxisPanel::DrawSharedSlot(TChartSeries& first) {
    Step("Series");
    std::vector<TChartSeries*> slot;
    bool afterFirst = false;
    for (TChartSeries* s : FSeries) {
        if (s == &first) afterFirst = true;
        if (afterFirst && s->Active() && s->EffectiveZOrder() == first.EffectiveZOrder()) slot.push_back(s);
    }
    // The pass runs from the smallest first visible index, so no series of
    // the slot loses its earlier points.
    int from = -1, to = -1;
    for (TChartSeries* s : slot) {
        s->CalcVisibleRange();
        s->FireBeforeDrawValues();
        if (s->FirstVisibleIndex() == -1) continue;
        // The pass covers the union of the ranges: 0 to 4 and 2 to 7 make 0 to 7.
        from = from == -1 ? s->FirstVisibleIndex() : std::min(from, s->FirstVisibleIndex());
        to = std::max(to, s->LastVisibleIndex());
    }
    const bool clip = first.UsesAxes() && FClipPoints && ShouldClip();
    if (clip) ClipToChartBox();
    if (from != -1) {
        const bool forward = first.DrawValuesForward();
        for (int k = 0; k <= to - from; ++k) {
            const int i = forward ? from + k : to - k;
            const bool seriesForward = first.DrawSeriesForward(i);
            for (size_t j = 0; j < slot.size(); ++j) {
                TChartSeries* s = slot[seriesForward ? j : slot.size() - 1 - j];
                // The union may be wider than a series' own range, so each one is checked before
                // it draws.
                if (s->FirstVisibleIndex() != -1 && i >= s->FirstVisibleIndex() && i <= s->LastVisibleIndex())
                    s->DrawPoint(i);
            }
        }
    }
    if (clip) Canvas().RemoveClip();
    // Marks follow in a pass of their own, so no point of a later series covers them.
    for (TChartSeries* s : slot) {
        if (s->FirstVisibleIndex() == -1) continue;
        DrawSeriesMarks(*s);
        s->FireAfterDrawValues();
    }
}

// Expects no chart clip in force: both callers have removed theirs, and RemoveClip here ends only
// the clip set for the marks.
void TCustomAxisPanel::DrawSeriesMarks(TChartSeries& s) {
    if (s.ValuesCount() > 0 && s.MarksIfAny() && s.Marks().Visible()) {
        Step("Marks");
        const bool clipMarks = s.Marks().Clip() && ShouldClip();
        if (clipMarks) ClipToChartBox();
        s.DrawAllMarks();
        if (clipMarks) Canvas().RemoveClip();
    }
}

// ---------------------------------------------------------------- printing

void TCustomAxisPanel::PrintPages(int from, int to) {
    // Prints a range of pages, where 0 for from means the first and 0 for to means the last. Each
    // page is selected with SetPage, so page events and OnPageChange fire while printing.
    TPrinter& printer = Printer();
    if (printer.PageWidth() <= 0 || printer.PageHeight() <= 0) throw ChartException(ChartMessage(msgNoPrinter));
    if (!Name().empty()) printer.SetTitle(Name());
    const int saved = FPage;
    printer.BeginDoc();
    try {
        if (to == 0) to = NumPages();
        if (from == 0) from = 1;
        const TRect rect = CalcPrintPageRect();
        for (int page = from; page <= to; ++page) {
            SetPage(page);
            DrawOnPrinterRect(rect);
            if (page < to) printer.NewPage();
        }
        // The page is put back before EndDoc, so the chart is in its former state even if ending
        // the job throws.
        SetPage(saved);
        printer.EndDoc();
    } catch (...) {
        SetPage(saved);
        printer.Abort();
        // A job still open after Abort is closed before the exception goes on to the caller, or
        // the next BeginDoc would meet it.
        if (printer.Printing()) printer.EndDoc();
        throw;
    }
}

} // namespace sx
