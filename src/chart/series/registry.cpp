/*
 * Keeps the process-wide list of series and function types, and makes, copies, replaces and
 * previews series. Registration appends entries, which GetSeriesTypeName later searches by class.
 * CreateNewSeries is the common path for new series: CloneSeries and ChangeSeriesClass both go
 * through it, and the latter then hands over to ReplaceSeries, which moves everything tied to the
 * old series before freeing it.
 */
#include "chart/series/registry.h"

#include "chart/canvas/plotcanvas3d.h"
#include "chart/control/axispanel.h"
#include "chart/series/series.h"
#include "chart/functions/basicfunctions.h"
#include "chart/functions/function.h"
#include "chart/types/bar.h"
#include "chart/types/area.h"
#include "chart/types/arrow.h"
#include "chart/types/bubble.h"
#include "chart/types/fastline.h"
#include "chart/types/gantt.h"
#include "chart/types/line.h"
#include "chart/types/pie.h"
#include "chart/types/point.h"
#include "chart/types/shape.h"

#include <algorithm>

namespace sx {

TPlotSeriesTypes* SeriesTypeRegistry = nullptr;
TPlotToolTypes* ToolTypeRegistry = nullptr;

// Makes only what is missing, so a repeated call keeps the entries already registered.
void CreateTypeRegistries() {
    if (!SeriesTypeRegistry) SeriesTypeRegistry = new TPlotSeriesTypes;
    if (!ToolTypeRegistry) ToolTypeRegistry = new TPlotToolTypes;
}

// The pointers are cleared as well as freed, so GetSeriesTypeName falls back to class names and
// the lists can be created again.
void FreeTypeRegistries() {
    delete SeriesTypeRegistry;
    SeriesTypeRegistry = nullptr;
    delete ToolTypeRegistry;
    ToolTypeRegistry = nullptr;
}

// Classes are compared by the address of their TClassInfo. An entry that pairs a series class with
// a function is passed over, as it does not describe the plain series.
TPlotSeriesType* TPlotSeriesTypes::FindSeriesType(const TClassInfo& seriesClass) const {
    for (int i = 0; i < Count(); ++i) {
        TPlotSeriesType* t = Item(i);
        if (t->SeriesClass == &seriesClass && !t->FunctionClass) return t;
    }
    return nullptr;
}

int RegisterSeriesOrFunction(const TClassInfo* seriesClass, const TClassInfo* functionClass,
                             TChartMessage description, TChartMessage galleryPage, int sampleSeries) {
    if (seriesClass) RegisterClass(*seriesClass);
    if (functionClass) RegisterClass(*functionClass);
    // Registration may come before anything else has made the lists.
    CreateTypeRegistries();
    for (int i = 0; i < SeriesTypeRegistry->Count(); ++i) {
        const TPlotSeriesType* t = SeriesTypeRegistry->Item(i);
        // Both classes have to match, so one series class can be listed plain and again with each
        // of several functions. For a pair already listed, the new texts and sample count are
        // dropped.
        if (t->SeriesClass == seriesClass && t->FunctionClass == functionClass) return i;
    }
    auto entry = std::make_unique<TPlotSeriesType>();
    entry->SeriesClass = seriesClass;
    entry->FunctionClass = functionClass;
    entry->Description = &ChartMessages[description];
    entry->GalleryPage = &ChartMessages[galleryPage];
    entry->NumGallerySeries = sampleSeries;
    return SeriesTypeRegistry->Add(std::move(entry));
}

int RegisterSeriesType(const TClassInfo& seriesClass, TChartMessage description, TChartMessage galleryPage,
                       int sampleSeries) {
    return RegisterSeriesOrFunction(&seriesClass, nullptr, description, galleryPage, sampleSeries);
}

int RegisterFunctionType(const TClassInfo& functionClass, TChartMessage description, TChartMessage galleryPage,
                         int sampleSeries) {
    return RegisterSeriesOrFunction(nullptr, &functionClass, description, galleryPage, sampleSeries);
}

int RegisterStandardFunctionType(const TClassInfo& functionClass, TChartMessage description) {
    return RegisterFunctionType(functionClass, description, msgGalleryStandard, 2);
}

// The list's order is the order of these calls. Running it again finds these series types already
// listed and leaves them in place.
void RegisterStandardSeries() {
    // The gallery's order.
    RegisterSeriesType(TLineSeries::StaticClass(), msgGalleryLine, msgGalleryStandard, 2);
    RegisterSeriesType(TBarSeries::StaticClass(), msgGalleryBar, msgGalleryStandard, 2);
    RegisterSeriesType(THorizBarSeries::StaticClass(), msgGalleryHorizBar, msgGalleryStandard, 2);
    RegisterSeriesType(TAreaSeries::StaticClass(), msgGalleryArea, msgGalleryStandard, 2);
    RegisterSeriesType(TPointSeries::StaticClass(), msgGalleryPoint, msgGalleryStandard, 2);
    RegisterSeriesType(TPieSeries::StaticClass(), msgGalleryPie, msgGalleryStandard, 1);
    RegisterSeriesType(TFastLineSeries::StaticClass(), msgGalleryFastLine, msgGalleryStandard, 2);
    RegisterSeriesType(THorizLineSeries::StaticClass(), msgGalleryHorizLine, msgGalleryStandard, 1);
    RegisterSeriesType(THorizAreaSeries::StaticClass(), msgGalleryHorizArea, msgGalleryStandard, 1);
    // The calculated functions take their rows between these types.
    RegisterBasicFunctions();
    RegisterSeriesType(TBubbleSeries::StaticClass(), msgGalleryBubble, msgGalleryStandard, 1);
    RegisterSeriesType(TArrowSeries::StaticClass(), msgGalleryArrow, msgGalleryExtended, 2);
    RegisterSeriesType(TGanttSeries::StaticClass(), msgGalleryGantt, msgGalleryStandard, 1);
    RegisterSeriesType(TChartShape::StaticClass(), msgGalleryShape, msgGalleryStandard, 2);
}

std::string GetSeriesTypeName(const TChartSeries& series) {
    const TPlotSeriesType* t = SeriesTypeRegistry ? SeriesTypeRegistry->FindSeriesType(series.ClassType()) : nullptr;
    return t ? *t->Description : series.ClassName();
}

// The chart's series are passed separately because they may belong to other owners, where a search
// of owner's components would not meet them.
std::string NewSeriesName(const TComponent* owner, const TCustomAxisPanel* chart) {
    std::vector<const TComponent*> series;
    if (chart)
        for (const TChartSeries* s : chart->SeriesList()) series.push_back(s);
    return UniqueComponentName(owner, "Series", series);
}

TPlotFunction* CreateSeriesFunction(TChartSeries& series, const TClassInfo& functionClass) {
    // A class without a Create function gives null here, and the delete below then does nothing.
    // An object of the wrong kind is freed before returning.
    TObject* made = functionClass.Create ? functionClass.Create() : nullptr;
    auto* f = dynamic_cast<TPlotFunction*>(made);
    if (!f) {
        delete made;
        return nullptr;
    }
    TComponent* owner = series.Owner();
    if (owner) owner->InsertComponent(f);
    series.AssignFunction(f);
    f->SetName(UniqueComponentName(owner, "PlotFunction"));
    return f;
}

TChartSeries* CreateNewSeries(TComponent* owner, TCustomAxisPanel* chart, const TClassInfo& seriesClass,
                              const TClassInfo* functionClass) {
    if (!owner) owner = chart;
    // This overrules the owner passed in: if a form is given but the chart owns even one of its
    // series, the chart becomes the owner.
    if (chart)
        for (TChartSeries* s : chart->SeriesList())
            if (s->Owner() == chart) {
                owner = chart;
                break;
            }
    TObject* made = seriesClass.Create ? seriesClass.Create() : nullptr;
    auto* series = dynamic_cast<TChartSeries*>(made);
    if (!series) {
        delete made;
        return nullptr;
    }
    if (owner) owner->InsertComponent(series);
    // Named before it joins the chart, so the search for a free number does not meet the new
    // series in the chart's list.
    series->SetName(NewSeriesName(owner, chart));
    if (chart) series->SetParentChart(chart);
    // Comes after the series has its owner, because CreateSeriesFunction gives the function that
    // same owner.
    if (functionClass) CreateSeriesFunction(*series, *functionClass);
    return series;
}

TChartSeries* CloneSeries(TChartSeries& series) {
    const TPlotFunction* f = series.Function();
    TChartSeries* clone = CreateNewSeries(series.Owner(), series.ParentChart(), series.ClassType(),
                                          f ? &f->ClassType() : nullptr);
    if (!clone) return nullptr;
    clone->Assign(series);
    // The function's settings are copied separately from the series' own. The clone has no
    // function if that class could not be made.
    if (f && clone->Function()) clone->Function()->Assign(*f);
    return clone;
}

// If the new class cannot be made, series still refers to the unchanged old one.
void ChangeSeriesClass(TChartSeries*& series, const TClassInfo& newClass) {
    if (!series || &series->ClassType() == &newClass) return;
    TChartSeries* made = CreateNewSeries(series->Owner(), series->ParentChart(), newClass);
    if (!made) return;
    ReplaceSeries(series, made);
    // ReplaceSeries has cleared series through its reference parameter, so it is set anew from the
    // local pointer.
    series = made;
}

// The order matters: settings, handlers, dependents and chart position are taken while old still
// exists, and its name only after it is freed. The caller's oldSeries ends as null, and newSeries
// keeps its value.
void ReplaceSeries(TChartSeries*& oldSeries, TChartSeries*& newSeries) {
    if (!oldSeries || !newSeries || oldSeries == newSeries) return;
    TChartSeries* old = oldSeries;
    TChartSeries* made = newSeries;
    made->Assign(*old);
    // The handlers follow Assign, so the old add and clear handlers are not yet attached while the
    // points are copied.
    made->AfterDrawValues = old->AfterDrawValues;
    made->BeforeDrawValues = old->BeforeDrawValues;
    made->OnAfterAdd = old->OnAfterAdd;
    made->OnBeforeAdd = old->OnBeforeAdd;
    made->OnClearValues = old->OnClearValues;
    made->OnClick = old->OnClick;
    made->OnDblClick = old->OnDblClick;
    made->OnGetMarkText = old->OnGetMarkText;
    const std::string name = old->Name();
    // Every series fed by the old one is fed by the new one instead.
    while (!old->Dependents().empty()) {
        // Takes the front one each time, since the list shrinks as the loop runs. Each pass has to
        // remove d from it, by new sources without old or by RemoveDataSource, or the loop would
        // not end.
        TChartSeries* d = old->Dependents().front();
        // The new series takes the old one's place among the sources.
        std::vector<TComponent*> sources;
        // Sources A, old, B become A, made, B. If d already reads from made, old and made become a
        // single entry.
        for (TComponent* c : d->DataSources()) {
            if (c == old) c = made;
            if (std::find(sources.begin(), sources.end(), c) == sources.end()) sources.push_back(c);
        }
        try {
            d->SetDataSources(sources);
        } catch (const ChartException&) {
            // Refused (its function does not take the new type): it still
            // leaves the old series, which is about to go.
            d->RemoveDataSource(old);
        }
    }
    // No tool types exist, so no tool can point at the old series.
    TCustomAxisPanel* chart = made->ParentChart();
    if (chart && old->ParentChart() == chart) {
        // With the order A, old, B, made the exchange of 1 and 3 gives A, made, B, old, and
        // freeing old then leaves A, made, B. It has to happen while old still has an index.
        const int at = chart->SeriesIndexOf(old), now = chart->SeriesIndexOf(made);
        // The new series was appended: one exchange leaves every other series in place.
        if (at >= 0 && now >= 0) chart->ExchangeSeriesAt(at, now);
    }
    TComponent* owner = old->Owner();
    delete old;
    oldSeries = nullptr;
    // The new series may have gone to the chart: it takes the old one's
    // owner too, where the old name is free now.
    if (owner && made->Owner() != owner) {
        // The name it was given on creation may be in use at the new owner, so it goes in unnamed
        // and gets the old name below.
        made->SetName("");
        owner->InsertComponent(made);
    }
    // Only possible after the delete, as old bore this name until then.
    made->SetName(name);
    if (chart) chart->BroadcastSeriesEvent(made, seTitleChanged);
    // Last, so that a series with a data source reloads once its place, owner and name are
    // settled.
    if (made->DataSource()) made->ReloadData();
}

namespace {
// Stands in for the chart of a series that has none while its symbol is
// painted: it never paints itself.
class TSymbolChart final : public TCustomAxisPanel {
public:
    TSymbolChart() { RepaintEnabled = false; }
    void DrawPanelContents(const TRect&) override {}
};
} // namespace

// A series draws on its own chart's canvas, so that canvas is pointed at the target's device for
// the duration of the call. A series without a chart gets a temporary one.
void PaintSeriesSymbol(TChartSeries& series, TPlotCanvas3D& canvas, const TRect& r) {
    std::unique_ptr<TSymbolChart> temporary;
    if (!series.ParentChart()) {
        temporary = std::make_unique<TSymbolChart>();
        series.SetParentChart(temporary.get());
    }
    TCustomAxisPanel& chart = *series.ParentChart();
    // Gives the target a solid brush in the chart's colour before the symbol is drawn. The other
    // brush fields stay as they were.
    canvas.SetDeviceBrush([&] {
        TDeviceBrush b = canvas.Brush();
        b.Style = gdi::BS_SOLID;
        b.Color = chart.Color();
        return b;
    }());
    TPlotCanvas3D& own = chart.Canvas();
    // The device attached before is kept and put back after drawing, so the chart goes on painting
    // where it did.
    TPlotDevice* resting = own.AttachDevice(canvas.Device());
    series.DrawLegendSymbol(-1, r, {nullptr, chart.Color()});
    own.AttachDevice(resting);
    // The series must let go of the temporary chart before that is destroyed at the end of this
    // function.
    if (temporary) series.SetParentChart(nullptr);
}

} // namespace sx
