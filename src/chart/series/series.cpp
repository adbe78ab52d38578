/*
 * Stores a series' points column by column and keeps every value list, the point colours and the
 * labels in step as points come, go or move. A series can be filled by hand, from source series or
 * through a function it owns; after each change it tells the series that depend on it, unless it
 * is inside an update, when one refresh at the end stands for them all. The chart creates the link
 * both ways: joining it resolves the axes, follows the sources and asks for a refill, and leaving
 * it undoes the first two but keeps the source list. Code that touches one list must touch the
 * others at the same index, since the index alone identifies a point.
 */
#include "chart/series/series.h"

#include "chart/base/chartmessages.h"
#include "chart/base/plotutils.h"
#include "chart/base/prophelpers.h"
#include "chart/control/axispanel.h"
#include "chart/functions/function.h"

#include <algorithm>
#include <cctype>

namespace sx {

namespace {
// The names stand in the order of THorizAxis, since a name's position is its enum value:
// aBottomAxis is 1 and so is the place of "aBottomAxis". A new enum value needs its name at the
// same place.
constexpr const char* HorizAxisNames[] = {"aTopAxis", "aBottomAxis", "aBothHorizAxis", "aCustomHorizAxis"};
constexpr const char* VertAxisNames[] = {"aLeftAxis", "aRightAxis", "aBothVertAxis", "aCustomVertAxis"};


using E = TCustomChartElement;
constexpr TPropInfo ElementProps[] = {
    Prop<&E::Active, &E::SetActive>("Active", TPropKind::Boolean, 1),
};

using CS = TCustomChartSeries;
constexpr TPropInfo CustomSeriesProps[] = {
    Prop<&CS::ShowInLegend, &CS::SetShowInLegend>("ShowInLegend", TPropKind::Boolean, 1),
    Prop<&CS::Title, &CS::SetTitle>("Title", TPropKind::String, {},
                                    [](const TObject& o) { return !As<CS>(o).Title().empty(); }),
};

using Series = TChartSeries;
// XValues and YValues each have a const and a non-const overload; the cast picks the non-const
// one, as a template argument must name a single function.
constexpr auto XValuesOf = static_cast<TChartValueList& (Series::*)()>(&Series::XValues);
constexpr auto YValuesOf = static_cast<TChartValueList& (Series::*)()>(&Series::YValues);
// The two format properties compare with ChartMessages when asked, because their default is a text
// from that table and not a fixed value written here.
constexpr TPropInfo SeriesProps[] = {
    Prop<&Series::ColorEachPoint, &Series::SetColorEachPoint>("ColorEachPoint", TPropKind::Boolean, 0),
    Prop<&Series::ColorSource, &Series::SetColorSource>("ColorSource", TPropKind::String, {},
                                              [](const TObject& o) { return !As<Series>(o).ColorSource().empty(); }),
    Prop<&Series::Cursor, &Series::SetCursor>("Cursor", TPropKind::Integer, 0),
    Prop<&Series::Depth, &Series::SetDepth>("Depth", TPropKind::Integer, -1),
    NamedProp<&Series::HorizAxis, &Series::SetHorizAxis>("HorizAxis", TPropKind::Enumeration, HorizAxisNames, aBottomAxis),
    ObjectProp<&Series::Marks, &Series::SetMarks, &Series::MarksIfAny>("Marks"),
    Prop<&Series::PercentFormat, &Series::SetPercentFormat>(
        "PercentFormat", TPropKind::String, {},
        [](const TObject& o) { return As<Series>(o).PercentFormat() != ChartMessages[msgPercentFormat]; }),
    Prop<&Series::SeriesColor, &Series::SetSeriesColor>("SeriesColor", TPropKind::Color, clPlotColor),
    Prop<&Series::ValueFormat, &Series::SetValueFormat>(
        "ValueFormat", TPropKind::String, {},
        [](const TObject& o) { return As<Series>(o).ValueFormat() != ChartMessages[msgValueFormat]; }),
    NamedProp<&Series::VertAxis, &Series::SetVertAxis>("VertAxis", TPropKind::Enumeration, VertAxisNames, aLeftAxis),
    Prop<&Series::XLabelsSource, &Series::SetXLabelsSource>(
        "XLabelsSource", TPropKind::String, {}, [](const TObject& o) { return !As<Series>(o).XLabelsSource().empty(); }),
    ObjectProp<XValuesOf, &Series::SetXValues, &Series::XValuesIfAny>("XValues"),
    ObjectProp<YValuesOf, &Series::SetYValues, &Series::YValuesIfAny>("YValues"),
};

// Ends an update however the work between ends.
struct UpdateScope {
    explicit UpdateScope(TChartSeries& s) : Series(s) { s.BeginUpdate(); }
    // Scopes nest through the update counter: one opened while an update is already running ends
    // without any notice, and the outer EndUpdate sends it.
    ~UpdateScope() { Series.EndUpdate(); }
    TChartSeries& Series;
};
} // namespace

// Each line names a class, its parent and the table of the properties that class itself adds.
SX_DEFINE_CLASS(TCustomChartElement, TComponent, ElementProps)
SX_DEFINE_CLASS(TCustomChartSeries, TCustomChartElement, CustomSeriesProps)
SX_DEFINE_CLASS(TChartSeries, TCustomChartSeries, SeriesProps)

// ---------------------------------------------------------------- elements

TCustomChartElement::TCustomChartElement(TComponent* owner) : TComponent(owner) {
    // Brush and pen share this handler, and it calls the virtual Repaint, so a change to either
    // runs a derived class's override. It holds a bare this, which is sound because the element
    // owns both objects.
    auto repaint = [this](void*) { Repaint(); };
    FBrush = std::make_unique<TChartBrush>(repaint);
    FPen = std::make_unique<TChartPen>(repaint);
}

TCustomChartElement::~TCustomChartElement() = default;

void TCustomChartElement::Repaint() {
    Changed();
    if (FParentChart) FParentChart->Invalidate();
}

void TCustomChartElement::SetActive(bool v) { UpdateField(FActive, v); }

void TCustomChartElement::Assign(const TPersistent& source) {
    const auto* e = dynamic_cast<const TCustomChartElement*>(&source);
    if (!e) {
        TComponent::Assign(source);
        return;
    }
    // Written to the field and not through SetActive, so copying an element raises no
    // seActiveChanged.
    FActive = e->FActive;
    FBrush->Assign(*e->FBrush);
    FPen->Assign(*e->FPen);
    SetTag(e->Tag());
}

// A source that is a chart element but not a series gives only the base part; title, style and the
// rest then keep their values.
void TCustomChartSeries::Assign(const TPersistent& source) {
    TCustomChartElement::Assign(source);
    if (const auto* s = dynamic_cast<const TCustomChartSeries*>(&source)) {
        FShowInLegend = s->FShowInLegend;
        FTitle = s->FTitle;
        FStyle = s->FStyle;
        FIdentifier = s->FIdentifier;
    }
}

void TCustomChartElement::SetBrush(const TChartBrush* brush) {
    // Nothing leaves the brush as it is. Otherwise the contents are copied into the element's own
    // brush, so references from Brush() stay valid.
    if (!brush) return;
    FBrush->Assign(*brush);
    Repaint();
}

void TCustomChartElement::SetPen(const TChartPen* pen) {
    if (!pen) return;
    FPen->Assign(*pen);
    Repaint();
}

void TCustomChartSeries::SetActive(bool v) {
    // The base setter does not report whether it changed anything, so the test is made here to
    // keep the event for real changes. The event follows the store, so listeners read the new
    // state.
    if (v == Active()) return;
    TCustomChartElement::SetActive(v);
    SeriesEvent(seActiveChanged);
}

void TCustomChartSeries::SetTitle(const std::string& v) {
    if (UpdateField(FTitle, v)) SeriesEvent(seTitleChanged);
}

void TCustomChartSeries::SeriesEvent(TPlotSeriesEventKind kind) {
    // Only a chart has listeners; without one there is nobody to tell.
    if (ParentChart()) ParentChart()->BroadcastSeriesEvent(this, kind);
}

// ---------------------------------------------------------------- labels

const std::string& TLabelsList::GetLabel(int index) const {
    // One shared empty string, so that a reference can be returned even for an index that has no
    // entry.
    static const std::string none;
    return index >= 0 && index < Count() ? FItems[static_cast<size_t>(index)] : none;
}

void TLabelsList::SetLabel(int index, const std::string& text) {
    if (index < 0) return;
    if (index >= Count()) {
        if (text.empty()) return;
        // With 2 entries and index 4 the list grows to 5: entries 2 and 3 are empty and 4 takes
        // the text.
        FItems.resize(static_cast<size_t>(index) + 1);
    }
    FItems[static_cast<size_t>(index)] = text;
    if (FOwner) FOwner->Repaint();
}

void TLabelsList::InsertLabel(int index, const std::string& text) {
    if (index < 0) throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    if (text.empty() && FItems.empty()) return;
    // Insertion needs a position no further than the end. With 1 entry and index 3 the list first
    // grows to 3, then the text becomes the fourth entry. An empty text is inserted too once the
    // list has entries, or the labels after it would slip to the wrong points.
    if (index > Count()) FItems.resize(static_cast<size_t>(index));
    FItems.insert(FItems.begin() + index, text);
}

void TLabelsList::DeleteLabels(int index, int count) {
    // A run that starts before 0 loses its front part: index -2 with count 5 removes entries 0 to
    // 2. The end is summed in 64 bits so a huge count cannot overflow, and it stops at Count()
    // because the list may be shorter than the points.
    const int first = std::max(index, 0);
    const int last = static_cast<int>(std::min<int64_t>(int64_t(index) + count, Count()));
    if (first < last) FItems.erase(FItems.begin() + first, FItems.begin() + last);
}

void TLabelsList::Exchange(int index1, int index2) {
    if (index1 < 0 || index2 < 0) return;
    const int need = std::max(index1, index2) + 1;
    // Two empty labels need no swap, and leaving here keeps the list from growing for nothing.
    // Otherwise swapping 0 and 4 in a list of 2 first extends it to 5.
    if (GetLabel(index1).empty() && GetLabel(index2).empty()) return;
    if (need > Count()) FItems.resize(static_cast<size_t>(need));
    std::swap(FItems[static_cast<size_t>(index1)], FItems[static_cast<size_t>(index2)]);
}

// ---------------------------------------------------------------- series

TChartSeries::TChartSeries(TComponent* owner) : TCustomChartSeries(owner) {
    // Loops over FValuesList treat entries 0 and 1 as X and Y and everything from 2 on as an extra
    // list, so these two are created before any other.
    FXValues = new TChartValueList(this, ChartMessages[msgValuesX]);
    // An ascending X list makes AddXYPoint place a point by its x: adding 2 between 1 and 3 gives
    // index 1, and all other lists insert there.
    FXValues->SetOrder(loAscending);
    FYValues = new TChartValueList(this, ChartMessages[msgValuesY]);
    FMandatory = FYValues;
    FNotMandatory = FXValues;
    FMarks = std::make_unique<TSeriesMarks>(this);
    FValueFormat = ChartMessages[msgValueFormat];
    FPercentFormat = ChartMessages[msgPercentFormat];
}

TChartSeries::~TChartSeries() {
    // Set before anything else: the steps below can lead back into SetDataSource or Notification,
    // which then skip the refill of a series that is going away.
    FDestroying = true;
    if (ParentChart()) ParentChart()->RemoveSeries(this);
    if (TPlotFunction* f = FFunction) {
        // Released first, so that FFunction is null and the function has no parent by the time it
        // is deleted.
        ReleaseFunction(f);
        delete f;
    }
    StopFollowingSources();
    FDataSources.clear();
    // Each dependent forgets this series and refills from what it has left.
    while (!FDependents.empty()) {
        TChartSeries* d = FDependents.back();
        // Taken off before the call, because RemoveDataSource returns early when it does not find
        // the source; the loop ends only because of this pop.
        FDependents.pop_back();
        d->RemoveDataSource(this);
    }
    // In a destructor this runs TChartSeries' own ClearPoints, never an override. OnClearValues
    // still fires, but no dependents are left to tell.
    ClearPoints();
}

void TChartSeries::SetParentChart(TCustomAxisPanel* chart) {
    if (chart == ParentChart()) return;
    if (ParentChart()) ParentChart()->RemoveSeries(this);
    // The parent pointer itself is not written here: joining is left to the chart's AddSeries, and
    // LeftChart clears it.
    FMarks->SetParentChart(chart);
    if (chart) chart->AddSeries(this);
}

// ParentChart() must already be set on entry, as the free colour, the axes and the reload all come
// from it.
void TChartSeries::JoinedChart() {
    // Stored without a colour event: the series is not listed yet.
    if (FSeriesColor == clPlotColor) FSeriesColor = ParentChart()->FreeSeriesColor(true);
    ResolveAxes();
    // Back on a chart, the series follows its sources again.
    FollowSources();
    ReloadData();
}

void TChartSeries::LeftChart() {
    // The series leaves its sources' dependents lists but keeps FDataSources, so JoinedChart can
    // follow the same sources again. The free notifications stay in force meanwhile.
    for (TComponent* c : FDataSources)
        if (auto* s = dynamic_cast<TChartSeries*>(c)) std::erase(s->FDependents, this);
    FMarks->SetParentChart(nullptr);
    // Calls the element's version by name, because this class's own SetParentChart would ask the
    // chart to remove the series again. It must come before ResolveAxes, which clears both axes
    // once there is no chart.
    TCustomChartElement::SetParentChart(nullptr);
    ResolveAxes();
}

bool TChartSeries::UsesAxis(const TChartAxis* axis) const {
    if (!UsesAxes() || !axis) return false;
    // For aBothHorizAxis the axis in use is only the bottom one, so the comparison alone would
    // miss the top axis.
    if (axis->Horizontal()) return FHorizAxis == aBothHorizAxis || axis == FHorizAxisInUse;
    return FVertAxis == aBothVertAxis || axis == FVertAxisInUse;
}

void TChartSeries::SetSeriesColor(TColor v) {
    if (UpdateField(FSeriesColor, v)) SeriesEvent(seColorChanged);
}

void TChartSeries::SetColorSource(const std::string& v) {
    if (UpdateField(FColorSource, v)) ReloadData();
}

void TChartSeries::SetXLabelsSource(const std::string& v) {
    if (UpdateField(FXLabelsSource, v)) ReloadData();
}

void TChartSeries::SetHorizAxis(THorizAxis v) {
    if (v == FHorizAxis) return;
    FHorizAxis = v;
    // During loading a custom axis is kept, so that one already set is not lost when this property
    // arrives after it.
    if (v != aCustomHorizAxis && !Loading()) FCustomHorizAxis = nullptr;
    ResolveAxes();
    Repaint();
}

void TChartSeries::SetVertAxis(TVertAxis v) {
    if (v == FVertAxis) return;
    FVertAxis = v;
    if (v != aCustomVertAxis && !Loading()) FCustomVertAxis = nullptr;
    ResolveAxes();
    Repaint();
}

void TChartSeries::SetCustomHorizAxis(TChartAxis* axis) {
    FCustomHorizAxis = axis;
    FHorizAxis = axis ? aCustomHorizAxis : aBottomAxis;
    ResolveAxes();
    Repaint();
}

void TChartSeries::SetCustomVertAxis(TChartAxis* axis) {
    FCustomVertAxis = axis;
    FVertAxis = axis ? aCustomVertAxis : aLeftAxis;
    ResolveAxes();
    Repaint();
}

void TChartSeries::ResolveAxes() {
    // The axes belong to the chart: a series without one draws on none.
    TCustomAxisPanel* chart = ParentChart();
    if (!chart) {
        FHorizAxisInUse = nullptr;
        FVertAxisInUse = nullptr;
        return;
    }
    // aBothHorizAxis, and aCustomHorizAxis with no axis chosen yet, both end at the bottom axis,
    // so a series on a chart has an axis in use. The vertical choice below falls back to the left
    // axis in the same way.
    if (FHorizAxis == aTopAxis) FHorizAxisInUse = &chart->TopAxis();
    else if (FHorizAxis == aCustomHorizAxis && FCustomHorizAxis) FHorizAxisInUse = FCustomHorizAxis;
    else FHorizAxisInUse = &chart->BottomAxis();
    if (FVertAxis == aRightAxis) FVertAxisInUse = &chart->RightAxis();
    else if (FVertAxis == aCustomVertAxis && FCustomVertAxis) FVertAxisInUse = FCustomVertAxis;
    else FVertAxisInUse = &chart->LeftAxis();
}

void TChartSeries::SetMarks(const TSeriesMarks* marks) {
    if (!marks) return;
    FMarks->Assign(*marks);
    Repaint();
}

void TChartSeries::SetXValues(const TChartValueList* list) {
    if (!list) return;
    FXValues->Assign(*list);
    Repaint();
}

void TChartSeries::SetYValues(const TChartValueList* list) {
    if (!list) return;
    FYValues->Assign(*list);
    Repaint();
}

void TChartSeries::MakeHorizontal() {
    // Only the roles change: FXValues still holds x, stays entry 0 and keeps its Order. AddValue
    // then stores the value as x and the position as y.
    FMandatory = FXValues;
    FNotMandatory = FYValues;
    FYMandatory = false;
}

TChartValueList& TChartSeries::ValueListByName(const std::string& name) {
    // The cast to unsigned char is needed because tolower is undefined for negative char values,
    // which bytes outside ASCII can be.
    auto same = [&](const std::string& other) {
        return other.size() == name.size() &&
               std::equal(other.begin(), other.end(), name.begin(), [](char a, char b) {
                   return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
               });
    };
    for (int i = 2; i < FValuesList.Count(); ++i)
        if (same(FValuesList[i].Name())) return FValuesList[i];
    return *FYValues;
}

// ---- Points

int TChartSeries::AddXYPoint(double x, double y, const std::string& label, TColor colour) {
    // The coordinates go through TempValue so that an OnBeforeAdd handler can read and change
    // them; the insertions below use TempValue, not x and y. A rejected point leaves before any
    // list has grown.
    FXValues->TempValue = x;
    FYValues->TempValue = y;
    if (OnBeforeAdd && !OnBeforeAdd(this)) return -1;
    const int index = FXValues->AddOrdered(FXValues->TempValue);
    FYValues->InsertValue(index, FYValues->TempValue);
    for (int i = 2; i < FValuesList.Count(); ++i) FValuesList[i].InsertValue(index, FValuesList[i].TempValue);
    InsertColorAndLabel(index, colour, label);
    // Inside an update the point is added without OnAfterAdd, notice or repaint; the last
    // EndUpdate tells the dependents.
    if (!Updating()) PointAdded(index);
    return index;
}

void TChartSeries::AppendXYPoints(const double* x, const double* y, int count) {
    if (count <= 0) return;
    // Each test guards something the bulk append leaves out: the notices for single points, the
    // OnBeforeAdd question, entries in extra, colour or label lists, and an insertion before the
    // end when some x does not go last.
    if (!Updating() || OnBeforeAdd || FValuesList.Count() != 2 || FColors || FLabels.Count() > 0 ||
        !FXValues->GoLast(x, count)) {
        for (int i = 0; i < count; ++i) AddXYPoint(x[i], y[i]);
        return;
    }
    FXValues->Append(x, count);
    FYValues->Append(y, count);
    // Leaves TempValue holding the last point, just as adding the points one by one would.
    FXValues->TempValue = x[count - 1];
    FYValues->TempValue = y[count - 1];
}

void TChartSeries::InsertColorAndLabel(int index, TColor colour, const std::string& label) {
    // Runs after the values are inserted, so ValuesCount() already includes the new point. Three
    // plain points and a red one at index 1 give a list of 4 - 1 = 3 clPlotColor entries, then
    // plot, red, plot, plot. Without a list, a clPlotColor point creates none.
    if (FColors) {
        FColors->insert(FColors->begin() + index, colour);
    } else if (colour != clPlotColor) {
        // Every point so far has no colour of its own.
        FColors.emplace(static_cast<size_t>(ValuesCount() - 1), clPlotColor);
        FColors->insert(FColors->begin() + index, colour);
    }
    if (!label.empty() || FLabels.Count() > 0) FLabels.InsertLabel(index, label);
}

int TChartSeries::AddValue(double value, const std::string& label, TColor colour) {
    // The number of points serves as the next position: with three points the new one gets
    // position 3.
    if (FYMandatory) return AddXYPoint(FXValues->Count(), value, label, colour);
    return AddXYPoint(value, FYValues->Count(), label, colour);
}

int TChartSeries::AddNullPoint(const std::string& label) { return AddValue(0, label, clNone); }

int TChartSeries::AddNullXYPoint(double x, double y, const std::string& label) {
    return AddXYPoint(x, y, label, clNone);
}

void TChartSeries::PointAdded(int index) {
    // The handler runs before the dependents copy the point, so a colour or label it sets on that
    // index reaches them too.
    if (OnAfterAdd) OnAfterAdd(this, index);
    NotifyDependents(dcPointAdded, index);
    if (Active()) Repaint();
}

int TChartSeries::AddPointValuesFrom(TChartSeries& source, int index) {
    double x = source.XValues().Value(index), y = source.YValues().Value(index);
    // When one series is horizontal and the other is not, value and position trade places: a point
    // (2, 10) of a vertical source becomes x = 10, y = 2 in a horizontal series.
    if (source.YMandatory() != FYMandatory) std::swap(x, y);
    const int at = FXValues->AddOrdered(x);
    FYValues->InsertValue(at, y);
    // Extra lists are matched by place, not by name; one the source lacks gets 0 so that all lists
    // stay equally long.
    const TChartValueLists& theirs = source.ValuesList();
    for (int i = 2; i < FValuesList.Count(); ++i)
        FValuesList[i].InsertValue(at, i < theirs.Count() ? theirs[i].Value(index) : 0.0);
    return at;
}

void TChartSeries::AddPointFrom(TChartSeries& source, int index) {
    const int at = AddPointValuesFrom(source, index);
    // As for a point added by value, so that an existing colour or label
    // list keeps one entry per point whatever the source holds.
    InsertColorAndLabel(at, source.StoredColor(index), source.Labels().GetLabel(index));
    // Called during an update as well, so OnAfterAdd fires for every copied point, while
    // NotifyDependents stays silent by its own test.
    PointAdded(at);
}

void TChartSeries::CopyValuesFrom(TChartSeries& source) {
    // A period that gives too many points is refused with the old points kept.
    if (FFunction) FFunction->CheckPointCount(source, FFunction->Period(), FFunction->PeriodStyle());
    // Opened before the clearing, so that the dependents see one refresh with the final points and
    // not a clear followed by one notice per point.
    UpdateScope update(*this);
    ClearPoints();
    try {
        if (FFunction) {
            FXValues->SetDateTime(source.XValues().DateTime());
            FYValues->SetDateTime(source.YValues().DateTime());
            FFunction->AddPointsFrom(&source);
        } else if (DiffersFrom(source)) {
            for (int i = 0; i < source.ValuesCount(); ++i) AddPointFrom(source, i);
        }
    } catch (...) {
        // A fill cut short (out of memory) may have grown some lists and not
        // the others; every later drawing reads them as one.
        ClearValueLists();
        throw;
    }
}

void TChartSeries::DeletePoint(int index) {
    const int count = ValuesCount();
    // Checked before any list is touched, so a refused index leaves the series whole. The message
    // names the index and the last valid one.
    if (index < 0 || index >= count) throw ChartException(ChartMessage(msgSeriesDeleteBounds, {index, count - 1}));
    for (int i = 0; i < FValuesList.Count(); ++i) FValuesList[i].DeleteValue(index);
    if (FColors && index < static_cast<int>(FColors->size())) FColors->erase(FColors->begin() + index);
    FLabels.DeleteLabel(index);
    FMarks->Positions().Delete(index);
    FMarks->Items().Delete(index);
    NotifyDependents(dcPointDeleted, index);
    if (Active()) Repaint();
}

void TChartSeries::DeletePointRange(int index, int count) {
    const int points = ValuesCount();
    if (index >= points || count < 1) return;
    // Only the points of the run that exist: a run past the last point
    // ends there.
    const int first = std::max(index, 0);
    // The sum is made in 64 bits so a large count cannot overflow. With 10 points, index 8 and
    // count 5 give the run 8 to 9; index -2 and count 5 give 0 to 2.
    const int last = static_cast<int>(std::min<int64_t>(int64_t(index) + count, points));
    if (first >= last) return;
    const int n = last - first;
    for (int i = 0; i < FValuesList.Count(); ++i) FValuesList[i].DeleteValues(first, n);
    if (FColors) {
        FColors->erase(FColors->begin() + first, FColors->begin() + std::min<size_t>(last, FColors->size()));
        // An empty colour list is dropped, so the series is again one without colours of its own
        // and later plain points need no entries.
        if (FColors->empty()) FColors.reset();
    }
    FLabels.DeleteLabels(first, n);
    FMarks->Positions().DeleteRange(first, n);
    // The index -1 marks a run, which makes the dependents that follow deletions copy all points
    // again.
    NotifyDependents(dcPointDeleted, -1);
    if (Active()) Repaint();
}

void TChartSeries::SourcePointDeleted(TChartSeries&, int index) { DeletePoint(index); }

// Empties the lists without events, notices or repaint, which is why CopyValuesFrom can use it to
// recover from a failed fill. Resetting the colours returns to the state of having no list at all.
void TChartSeries::ClearValueLists() {
    for (int i = 0; i < FValuesList.Count(); ++i) FValuesList[i].ClearValues();
    FColors.reset();
    FLabels.Clear();
    FMarks->ClearPositions();
}

void TChartSeries::ClearPoints() {
    ClearValueLists();
    if (OnClearValues) OnClearValues(this);
    NotifyDependents(dcCleared, 0);
    if (Active()) Repaint();
}

void TChartSeries::SwapPoints(int index1, int index2) {
    // Values, colour and label are exchanged together, so a point keeps its own look when it
    // moves.
    for (int i = 0; i < FValuesList.Count(); ++i) FValuesList[i].ExchangeValues(index1, index2);
    if (FColors) std::swap(FColors->at(static_cast<size_t>(index1)), FColors->at(static_cast<size_t>(index2)));
    if (FLabels.Count() > 0) FLabels.Exchange(index1, index2);
}

void TChartSeries::SortByOrder() {
    if (FMandatory->Order() != loNone) {
        FMandatory->SortValues();
        // Values 30, 10, 20 at positions 0, 1, 2 sort to 10, 20, 30 and are then numbered 0, 1, 2
        // again; keeping the old positions would undo the visible order. Positions that come from
        // a named source are left alone.
        if (FNotMandatory->ValueSource().empty()) FNotMandatory->FillSequence();
    }
    Repaint();
}

// ---- Colours

TColor TChartSeries::StoredColor(int index) const {
    return FColors && index >= 0 && index < static_cast<int>(FColors->size()) ? (*FColors)[static_cast<size_t>(index)]
                                                                             : clPlotColor;
}

TColor TChartSeries::PointColor(int index) const {
    const TColor own = StoredColor(index);
    // The clNone of a null point counts as a colour of its own, so the point stays null whatever
    // ColorEachPoint or SeriesColor say.
    if (own != clPlotColor) return own;
    if (FColorEachPoint) return PaletteColor(index);
    return FSeriesColor;
}

void TChartSeries::SetPointColor(int index, TColor colour) {
    if (index < 0 || index >= ValuesCount()) return;
    if (!FColors) {
        // Giving the default colour to a point that has none changes nothing, so no list is built
        // for it. Any other colour builds one entry per point, since the list is addressed by
        // point index.
        if (colour == clPlotColor) return;
        FColors.emplace(static_cast<size_t>(ValuesCount()), clPlotColor);
    }
    UpdateField((*FColors)[static_cast<size_t>(index)], colour);
}

// ---- Updates

void TChartSeries::EndUpdate() {
    // After two BeginUpdate calls the first EndUpdate only goes from 2 to 1; the second reaches 0
    // and notifies. A call without a matching BeginUpdate does nothing.
    if (FUpdateCount > 0 && --FUpdateCount == 0) NotifyDataChanged();
}

void TChartSeries::NotifyDataChanged() {
    NotifyDependents(dcRefresh, -1);
    SeriesEvent(seDataChanged);
}

void TChartSeries::NotifyDependents(TDependentChange change, int index) {
    // Changes made during an update are dropped, not queued; the dcRefresh at its end makes up for
    // them.
    if (Updating()) return;
    // By index: a dependent may leave the list while it reacts.
    for (size_t k = 0; k < FDependents.size(); ++k) {
        TChartSeries* d = FDependents[k];
        const TSourceChanges follows = d->FFollowed;
        switch (change) {
        case dcCleared:
            if (follows.Contains(scClearing)) d->ClearPoints();
            break;
        case dcPointAdded:
            // A function's result cannot be extended by one source point, so a series with a
            // function skips single additions and deletions and is recalculated on dcRefresh or
            // dcModified.
            if (follows.Contains(scAdditions) && !d->FFunction) d->AddPointFrom(*this, index);
            break;
        case dcPointDeleted:
            if (!follows.Contains(scDeletions) || d->FFunction) break;
            // A deleted run has no one index to follow: copy what is left.
            if (index < 0) d->CopyValuesFrom(*this);
            else d->SourcePointDeleted(*this, index);
            break;
        case dcRefresh:
            // Does not ask FFollowed, because a refresh may stand for any mix of changes.
            d->CopyValuesFrom(*this);
            break;
        case dcModified:
            if (follows.Contains(scModifications)) d->CopyValuesFrom(*this);
            break;
        }
    }
}

void TChartSeries::ReloadData() {
    // Only a chart refills a series from its source, and not during an
    // update; a series without a chart keeps its points.
    if (!Updating() && ParentChart()) ParentChart()->ReloadSeriesData(this);
}

} // namespace sx

namespace sx {

// ---- Data sources

void TChartSeries::CheckDataSource(TComponent* source) {
    TCustomAxisPanel* chart = ParentChart();
    if (!chart) throw ChartException(ChartMessages[msgNoParentChart]);
    if (!chart->IsValidDataSource(this, source))
        throw ChartException(ChartMessage(msgInvalidDataSource, {source ? source->Name() : std::string()}));
    // A loop of sources would make the series refresh each other without end, as every refill
    // notifies its own dependents.
    if (auto* s = dynamic_cast<TChartSeries*>(source)) TCustomAxisPanel::CheckCircularSource(this, s);
}

void TChartSeries::FollowSources() {
    for (TComponent* c : FDataSources) {
        // The search keeps a series from being listed twice when sources are followed again on
        // joining a chart; listed twice, it would receive each added point twice.
        if (auto* s = dynamic_cast<TChartSeries*>(c))
            if (std::find(s->FDependents.begin(), s->FDependents.end(), this) == s->FDependents.end())
                s->FDependents.push_back(this);
        // Off a chart the series is on no dependents list: the notice still
        // tells it when a source goes.
        FreeNotification(c);
    }
}

// Undoes both halves of FollowSources but leaves FDataSources filled; callers that are done with
// the sources clear it themselves.
void TChartSeries::StopFollowingSources() {
    for (TComponent* c : FDataSources) {
        if (auto* s = dynamic_cast<TChartSeries*>(c)) std::erase(s->FDependents, this);
        RemoveFreeNotification(c);
    }
}

void TChartSeries::DropDataSources() {
    // The chart is told while DataSource() still answers with the old source, so this has to come
    // before the list is cleared.
    if (ParentChart() && DataSource()) ParentChart()->SourceRemoved(this, DataSource());
    StopFollowingSources();
    FDataSources.clear();
    // Points the series got from a source or function go with it; its own points stay.
    if (!FManualData) ClearPoints();
}

void TChartSeries::SetDataSource(TComponent* source) {
    if (!source) {
        if (FDestroying) return;
        DropDataSources();
        ReloadData();
        return;
    }
    CheckDataSource(source);
    if (std::find(FDataSources.begin(), FDataSources.end(), source) != FDataSources.end()) return;
    // While loading, sources are added to those already read, so several can be set one after the
    // other; at other times the new one replaces them.
    if (!Loading()) DropDataSources();
    FDataSources.push_back(source);
    // Cleared only after DropDataSources, which reads the old value to decide whether the present
    // points stay.
    FManualData = false;
    FollowSources();
    ReloadData();
}

void TChartSeries::SetDataSources(const std::vector<TComponent*>& sources) {
    if (sources.empty()) {
        SetDataSource(nullptr);
        return;
    }
    // The list is checked and built aside first, so a refused component leaves the present sources
    // in place. Repeats are skipped: A, B, A becomes A, B.
    std::vector<TComponent*> list;
    for (TComponent* c : sources) {
        CheckDataSource(c);
        if (std::find(list.begin(), list.end(), c) == list.end()) list.push_back(c);
    }
    DropDataSources();
    FDataSources = std::move(list);
    FManualData = false;
    FollowSources();
    ReloadData();
}

void TChartSeries::RemoveDataSource(TComponent* source) {
    const auto it = std::find(FDataSources.begin(), FDataSources.end(), source);
    if (it == FDataSources.end()) return;
    // This is also reached from the source's own destructor; its dependents list still exists
    // then, as members are destroyed after the destructor's body.
    if (auto* s = dynamic_cast<TChartSeries*>(source)) std::erase(s->FDependents, this);
    RemoveFreeNotification(source);
    FDataSources.erase(it);
    ReloadData();
}

void TChartSeries::Notification(TComponent* component, TOperation operation) {
    TCustomChartSeries::Notification(component, operation);
    if (operation != opRemove) return;
    // The component is going: only its address is left to compare.
    std::erase(FDependents, component);
    const auto it = std::find(FDataSources.begin(), FDataSources.end(), component);
    if (it == FDataSources.end()) return;
    // Erased directly and not through RemoveDataSource, which would cast the source and use its
    // dependents list; by now the component may no longer be a whole series.
    FDataSources.erase(it);
    if (!FDestroying) ReloadData();
}

bool TChartSeries::AcceptsSource(const TChartSeries& source) const {
    return !FFunction || FFunction->AcceptsSource(source);
}

// ---- Function

void TChartSeries::AssignFunction(TPlotFunction* f) {
    if (f == FFunction) return;
    if (TPlotFunction* old = FFunction) {
        ReleaseFunction(old);
        delete old;
    }
    if (f) {
        // Taking the function from its former series keeps it with one owner. Each series deletes
        // its function when destroyed, so two holding the same one would delete it twice.
        if (TChartSeries* had = f->ParentSeries()) had->ReleaseFunction(f);
        FFunction = f;
        f->SetParentDirect(this);
    }
    FManualData = false;
    ReloadData();
}

void TChartSeries::ReleaseFunction(TPlotFunction* f) {
    if (!f || f != FFunction) return;
    FFunction = nullptr;
    f->SetParentDirect(nullptr);
}

void TChartSeries::GetChildren(const std::function<void(TComponent*)>& proc) const {
    if (FFunction) proc(FFunction);
}

// ---- Copying

void TChartSeries::Assign(const TPersistent& source) {
    // The const is cast away because the source can change: its function may be moved out of it
    // below.
    auto* s = const_cast<TChartSeries*>(dynamic_cast<const TChartSeries*>(&source));
    if (!s) {
        TCustomChartSeries::Assign(source);
        return;
    }
    if (s == this) return;
    // The copied sources may not feed on this series: checked before
    // anything changes.
    for (TComponent* c : s->FDataSources) {
        auto* from = dynamic_cast<TChartSeries*>(c);
        if (from == this) throw ChartException(ChartMessages[msgCircularSeries]);
        if (from) TCustomAxisPanel::CheckCircularSource(this, from);
    }
    TCustomChartSeries::Assign(source);
    // Leaves the old sources before the lists are overwritten, so this series no longer receives
    // their changes.
    SetDataSource(nullptr);
    // Between a horizontal and a vertical series the two lists are copied crosswise, so that
    // values stay values and positions stay positions.
    const bool crossed = s->FYMandatory != FYMandatory;
    FXValues->Assign(crossed ? *s->FYValues : *s->FXValues);
    FYValues->Assign(crossed ? *s->FXValues : *s->FYValues);
    FXLabelsSource = s->FXLabelsSource;
    FColorSource = s->FColorSource;
    for (int i = 2; i < std::min(FValuesList.Count(), s->FValuesList.Count()); ++i)
        FValuesList[i].Assign(s->FValuesList[i]);
    FMarks->Assign(*s->FMarks);
    FSeriesColor = s->FSeriesColor;
    FColorEachPoint = s->FColorEachPoint;
    FValueFormat = s->FValueFormat;
    FPercentFormat = s->FPercentFormat;
    FHorizAxis = s->FHorizAxis;
    FVertAxis = s->FVertAxis;
    FFollowed = s->FFollowed;
    FCursor = s->FCursor;
    FDepth = s->FDepth;
    ResolveAxes();
    // The function moves and is not copied: the source series is left without one. When this
    // series already has a function, both keep their own.
    if (s->FFunction && !FFunction) {
        TPlotFunction* f = s->FFunction;
        s->ReleaseFunction(f);
        FFunction = f;
        f->SetParentDirect(this);
    }
    // Set only now, because SetDataSource above needed the old flag to decide whether to clear the
    // points.
    FManualData = s->FManualData;
    if (!s->FDataSources.empty()) {
        FDataSources = s->FDataSources;
        // Without a chart the series joins no dependents list yet and asks only to hear when a
        // source is freed; JoinedChart does the rest.
        if (ParentChart()) FollowSources();
        else
            for (TComponent* c : FDataSources) FreeNotification(c);
    } else if (!s->Designing()) {
        CopyValuesFrom(*s);
    }
    ReloadData();
}

// Callers share the one list by reference, so an entry added by one is seen by all.
std::vector<const TClassInfo*>& DataSourceStyleList() {
    // Only series feed series here: no other source class exists.
    static std::vector<const TClassInfo*> list;
    return list;
}

} // namespace sx
