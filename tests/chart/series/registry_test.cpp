// The series type registry: registration and lookup, type names that follow
// the message texts, new series' names and owners, legend symbols, and the
// library's start.
#include "chart/base/chartinit.h"
#include "chart/canvas/plotcanvas3d.h"
#include "chart/series/registry.h"
#include "chart/testpanel.h"
#include "chart/types/bar.h"
#include "chart/types/area.h"
#include "chart/types/fastline.h"
#include "chart/types/line.h"
#include "chart/types/pie.h"
#include "chart/types/bubble.h"
#include "chart/types/point.h"
#include "chart/functions/basicfunctions.h"
#include "platform/random.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace sx::registry_test {
namespace {

// The registry is global to the test program, so the test does not assume it starts empty. It
// checks that a class keeps one row however often it is registered, and that the rows stand in a
// fixed order.
TEST(SeriesTypes, RegistrationKeepsTheFirstEntryOfAClass) {
    RegisterStandardSeries();
    const int count = SeriesTypeRegistry->Count();
    // A floor that ends the test early when registration did nothing. The exact total is checked
    // at the end.
    ASSERT_GE(count, 8);
    // Again, and with another text: nothing changes.
    RegisterStandardSeries();
    const TPlotSeriesType* fast = SeriesTypeRegistry->FindSeriesType(TFastLineSeries::StaticClass());
    // The loop has no bound of its own. It ends because FindSeriesType gives the registry's own
    // entry, the same pointer that GetSeriesType gives for its row.
    int fastRow = 0;
    while (SeriesTypeRegistry->GetSeriesType(fastRow) != fast) ++fastRow;
    // A second registration returns the row of the entry already there. Its texts and its sample
    // count of 1 are dropped: the table below still expects "Fast Line" and 2.
    EXPECT_EQ(RegisterSeriesType(TFastLineSeries::StaticClass(), msgGalleryLine, msgGalleryExtended, 1), fastRow);
    EXPECT_EQ(SeriesTypeRegistry->Count(), count);

    // The gallery's order: the standard types, the pie among them, then the
    // calculated functions, then the types that follow them.
    const struct {
        // Held by reference because the checks below compare class infos by address.
        const TClassInfo& type;
        const char* description;
        int samples;
    } rows[] = {
        {TLineSeries::StaticClass(), "Line", 2},
        {TBarSeries::StaticClass(), "Bar", 2},
        {THorizBarSeries::StaticClass(), "Horizontal\rBar", 2},
        {TAreaSeries::StaticClass(), "Area", 2},
        {TPointSeries::StaticClass(), "Point", 2},
        {TPieSeries::StaticClass(), "Pie", 1},
        {TFastLineSeries::StaticClass(), "Fast Line", 2},
        {THorizLineSeries::StaticClass(), "Horizontal\rLine", 1},
        {THorizAreaSeries::StaticClass(), "Horizontal\rArea", 1},
    };
    // The position in the table is the expected row in the registry, so the table's order is part
    // of the test.
    for (int i = 0; i < int(std::size(rows)); ++i) {
        const TPlotSeriesType* t = SeriesTypeRegistry->GetSeriesType(i);
        EXPECT_EQ(t->SeriesClass, &rows[i].type);
        EXPECT_EQ(t->FunctionClass, nullptr);
        // The entry holds a pointer to its text, not the text itself, which is what lets a name
        // follow a changed message.
        EXPECT_EQ(*t->Description, rows[i].description);
        EXPECT_EQ(*t->GalleryPage, "Standard");
        EXPECT_EQ(t->NumGallerySeries, rows[i].samples);
        EXPECT_EQ(SeriesTypeRegistry->FindSeriesType(rows[i].type), t);
        // Streams find the class by name.
        EXPECT_EQ(GetClass(rows[i].type.Name), &rows[i].type);
    }
    const int functions = int(std::size(rows));
    // Rows 9 to 16. An entry with a function class is a calculated function; the nine rows before
    // have none.
    for (int i = functions; i < functions + 8; ++i) EXPECT_NE(SeriesTypeRegistry->GetSeriesType(i)->FunctionClass, nullptr) << i;
    EXPECT_EQ(SeriesTypeRegistry->GetSeriesType(functions + 8)->SeriesClass, &TBubbleSeries::StaticClass());
    // 9 types, 8 functions and 4 following types, of which the bubble is the first, make 21. A
    // newly registered standard type changes this sum.
    EXPECT_EQ(count, functions + 8 + 4);
    // The base class has no entry of its own, and the lookup gives null for it rather than the
    // entry of a derived class.
    EXPECT_EQ(SeriesTypeRegistry->FindSeriesType(TChartSeries::StaticClass()), nullptr);
    // Registering series adds no tools; they have a registry of their own.
    EXPECT_EQ(ToolTypeRegistry->Count(), 0);
}

// The name is looked up through the class of the series passed in, so a temporary without a chart
// is enough.
TEST(SeriesTypes, NamesFollowTheMessageTexts) {
    RegisterStandardSeries();
    EXPECT_EQ(GetSeriesTypeName(THorizBarSeries()), "Horizontal\rBar");
    // A class that was never registered falls back to its class name.
    EXPECT_EQ(GetSeriesTypeName(TChartSeries()), "TChartSeries");
    // The message table is shared by all tests, so the text is put back below. The check between
    // is an EXPECT, which goes on after a failure and so still reaches that line.
    const std::string saved = ChartMessages[msgGalleryBar];
    ChartMessages[msgGalleryBar] = "Balken";
    // Nothing is registered again after the text changed, so the name must be read from the table
    // at the time of the call.
    EXPECT_EQ(GetSeriesTypeName(TBarSeries()), "Balken");
    ChartMessages[msgGalleryBar] = saved;
}

TEST(SeriesTypes, NewSeriesTakeTheLowestFreeNameAndTheRightOwner) {
    // The form goes first, and its series leave the chart.
    test::TTestPanel chart;
    TComponent form;
    // Leaves a gap at 2, so the first new series must fill it instead of following the highest
    // number.
    for (const char* name : {"Series1", "Series3"}) {
        auto* s = new TBarSeries(&form);
        s->SetName(name);
        s->SetParentChart(&chart);
    }
    // The chart owns none of its series: the owner given, else the chart.
    TChartSeries* second = CreateNewSeries(&form, &chart, TBarSeries::StaticClass());
    EXPECT_EQ(second->Owner(), &form);
    EXPECT_EQ(second->Name(), "Series2");
    EXPECT_EQ(second->ParentChart(), &chart);
    TChartSeries* fourth = CreateNewSeries(&form, &chart, TFastLineSeries::StaticClass());
    // Series1 and Series3 come from the loop and Series2 from the call above, so 4 is the lowest
    // number left.
    EXPECT_EQ(fourth->Name(), "Series4");
    EXPECT_EQ(fourth->ClassType().Name, std::string("TFastLineSeries"));

    // A second chart, without series, shows that the numbering belongs to the owner and the chart
    // and is not global.
    test::TTestPanel other;
    auto* byChart = CreateNewSeries(nullptr, &other, TBarSeries::StaticClass());
    EXPECT_EQ(byChart->Owner(), &other);
    EXPECT_EQ(byChart->Name(), "Series1");
    // Once the chart owns a series, it owns the new ones whatever is given.
    auto* again = CreateNewSeries(&form, &other, TBarSeries::StaticClass());
    // The form is given here, but the chart already owns byChart and so takes precedence.
    EXPECT_EQ(again->Owner(), &other);
    // The names of the real owner count, not those of the one given: the form holds Series1 to
    // Series4, which would have led to Series5.
    EXPECT_EQ(again->Name(), "Series2");

    // A class that cannot be made gives nothing.
    EXPECT_EQ(CreateNewSeries(&form, &chart, TCustomBarSeries::StaticClass()), nullptr);
    // Without an owner no name is taken, so the first one is free.
    EXPECT_EQ(NewSeriesName(nullptr), "Series1");
}

// A new series' name is free among the owner's components and among every
// series of its chart, owned or not (as the histogram's own eight are not).
TEST(SeriesTypes, NewSeriesNamesAreFreeAmongAllSeriesOfTheChart) {
    // None stands for a series without an owner, which the test must free itself.
    enum TOwnerOf { None, Form, Chart };
    const struct {
        const char* what;
        std::vector<std::pair<const char*, TOwnerOf>> onChart; // names and owners
        std::vector<const char*> formOnly;                   // the form's, on no chart
        TOwnerOf given;
        const char* made;
    } rows[] = {
        {"eight without owner, the form given",
         {{"Series1", None}, {"Series2", None}, {"Series3", None}, {"Series4", None},
          {"Series5", None}, {"Series6", None}, {"Series7", None}, {"Series8", None}},
         {}, Form, "Series9"},
        {"eight without owner, none given", {{"Series1", None}, {"Series2", None}, {"Series3", None},
                                             {"Series4", None}, {"Series5", None}, {"Series6", None},
                                             {"Series7", None}, {"Series8", None}},
         {}, None, "Series9"},
        {"a gap among them", {{"Series1", None}, {"Series3", None}}, {}, Form, "Series2"},
        {"the form's and the chart's together", {{"Series2", None}}, {"Series1"}, Form, "Series3"},
        {"the chart owns one", {{"Series1", Chart}, {"Series2", None}}, {}, Form, "Series3"},
    };
    // In the last row, for example, the chart owns Series1 and so becomes the owner although the
    // form is given. Series2 has no owner but is on the chart, so the new name is Series3.
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        // The form goes first, and its series leave the chart.
        test::TTestPanel chart;
        TComponent form;
        // Declared after the chart and the form, so these series are freed while both still exist.
        std::vector<std::unique_ptr<TChartSeries>> unowned;
        for (const auto& [name, owner] : r.onChart) {
            auto* s = new TLineSeries(owner == Form ? &form : owner == Chart ? static_cast<TComponent*>(&chart) : nullptr);
            // Only series without an owner go here. The others are freed by their owner, and
            // holding them too would free them twice.
            if (owner == None) unowned.emplace_back(s);
            s->SetName(name);
            s->SetParentChart(&chart);
        }
        // These are never put on the chart, so only the search among the owner's components can
        // find their names.
        for (const char* name : r.formOnly) (new TLineSeries(&form))->SetName(name);
        // Only Form passes an owner; anything else passes null and leaves the choice to the chart.
        TChartSeries* made = CreateNewSeries(r.given == Form ? &form : nullptr, &chart, TBarSeries::StaticClass());
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->Name(), r.made);
        for (auto& s : unowned) s->SetParentChart(nullptr);
    }
}

// The device logs each call as text, and Calls gives the logged calls of one name. The symbol is
// painted once for a series without a chart and once for a series on one.
TEST(SeriesTypes, SymbolsArePaintedOnAnyCanvas) {
    test::EnsureChartLibrary();
    TTraceDevice trace;
    TPlotCanvas3D canvas;
    canvas.AttachDevice(&trace);
    const TRect r{10, 20, 40, 30};

    TBarSeries bar;
    bar.SetSeriesColor(clRed);
    PaintSeriesSymbol(bar, canvas, r);
    // The whole list is compared, so a second rectangle, such as a shadow, would fail too.
    EXPECT_EQ(trace.Calls("Rectangle"), (std::vector<std::string>{"Rectangle(10,20,40,30)"}));
    // Painting must leave a series without a chart as it was.
    EXPECT_EQ(bar.ParentChart(), nullptr);
    // An ASSERT, because back() on an empty vector in the next check is undefined.
    ASSERT_FALSE(trace.Calls("SelectBrush").empty());
    EXPECT_NE(trace.Calls("SelectBrush").back().find(TraceColor(clRed)), std::string::npos);

    // Drops the bar's calls, so the lists below hold only what the line draws.
    trace.ClearLog();
    test::TTestPanel chart;
    TFastLineSeries line;
    line.SetParentChart(&chart);
    line.SetSeriesColor(clBlue);
    PaintSeriesSymbol(line, canvas, r);
    EXPECT_EQ(line.ParentChart(), &chart);
    // The line runs at half the height of the rectangle, (20 + 30) / 2 = 25, from its left edge at
    // 10 to its right edge at 40.
    EXPECT_EQ(trace.Calls("MoveTo"), (std::vector<std::string>{"MoveTo(10,25)"}));
    EXPECT_EQ(trace.Calls("LineTo"), (std::vector<std::string>{"LineTo(40,25)"}));
    EXPECT_NE(trace.Calls("SelectPen").back().find(TraceColor(clBlue)), std::string::npos);
    // The chart's own drawing went to the given canvas only for the symbol.
    EXPECT_TRUE(chart.Trace.Calls("LineTo").empty());
    // The line leaves the chart and the canvas lets go of the device while all of them still
    // exist.
    line.SetParentChart(nullptr);
    canvas.AttachDevice(nullptr);
}

// The line is made second of three, so that a replacement put at the end of the chart's list would
// be noticed.
TEST(SeriesTypes, ChangingTheClassKeepsNamePointsHandlersPlaceAndDependents) {
    // Each handler records its name when called (the series' end clears
    // points too, so this outlives them).
    std::vector<std::string> heard;
    test::TTestPanel chart;
    TComponent form;
    auto* first = CreateNewSeries(&form, &chart, TBarSeries::StaticClass());
    TChartSeries* line = CreateNewSeries(&form, &chart, TLineSeries::StaticClass());
    auto* last = CreateNewSeries(&form, &chart, TBarSeries::StaticClass());
    line->SetTitle("Costs");
    line->SetSeriesColor(clRed);
    // Added before the handlers are set, so these two points leave nothing in heard.
    line->AddXYPoint(1, 10, "a");
    line->AddXYPoint(2, 20, "b");
    // Takes any arguments and returns nothing, so one lambda fits handlers of different
    // signatures. OnBeforeAdd has to return a bool and gets its own below.
    const auto note = [&heard](const char* what) { return [&heard, what](auto&&...) { heard.push_back(what); }; };
    line->AfterDrawValues = note("AfterDrawValues");
    line->BeforeDrawValues = note("BeforeDrawValues");
    line->OnAfterAdd = note("OnAfterAdd");
    line->OnBeforeAdd = [&heard](TChartSeries*) {
        heard.push_back("OnBeforeAdd");
        return true;
    };
    line->OnClearValues = note("OnClearValues");
    line->OnClick = note("OnClick");
    line->OnDblClick = note("OnDblClick");
    line->OnGetMarkText = note("OnGetMarkText");
    line->OnMouseEnter = note("OnMouseEnter");
    line->OnMouseLeave = note("OnMouseLeave");
    // A series fed by the line, through a function.
    TChartSeries* sum = CreateNewSeries(&form, &chart, TLineSeries::StaticClass(), &TAddPlotFunction::StaticClass());
    // Ties the two series in both directions: sum lists the line as its source, and the line lists
    // sum as a dependent. Both ends are checked after the change.
    sum->SetDataSource(line);

    // ChangeSeriesClass puts the new series into the variable it is given. The old address stays
    // in line and is only compared from here on.
    TChartSeries* changed = line;
    ChangeSeriesClass(changed, TBarSeries::StaticClass());
    ASSERT_NE(changed, line);
    EXPECT_EQ(changed->ClassType().Name, std::string("TBarSeries"));
    // The replacement keeps the old name instead of taking the next free one.
    EXPECT_EQ(changed->Name(), "Series2");
    EXPECT_EQ(changed->Title(), "Costs");
    EXPECT_EQ(changed->SeriesColor(), clRed);
    EXPECT_EQ(changed->Owner(), &form);
    ASSERT_EQ(changed->ValuesCount(), 2);
    EXPECT_EQ(changed->YValues().Value(1), 20);
    EXPECT_EQ(changed->Labels().GetLabel(0), "a");
    // The new series stands second, where the line was.
    EXPECT_EQ(chart.SeriesList(), (std::vector<TChartSeries*>{first, changed, last, sum}));
    EXPECT_EQ(sum->DataSources(), (std::vector<TComponent*>{changed}));
    EXPECT_EQ(changed->Dependents(), (TChartSeriesList{sum}));

    // From here each handler is set off on the new series, some through the operation that raises
    // them and some by a direct call.
    changed->FireBeforeDrawValues();
    changed->FireAfterDrawValues();
    changed->AddXYPoint(3, 30);
    changed->OnClick(changed, 0, mbLeft, {}, 0, 0);
    changed->OnDblClick(changed, 0, mbLeft, {}, 0, 0);
    (void)changed->MarkText(0);
    changed->ClearPoints();
    // These two do not move to the new series, unlike the eight handlers listed below.
    EXPECT_FALSE(changed->OnMouseEnter);
    EXPECT_FALSE(changed->OnMouseLeave);
    // Only presence is checked, so the number and order of the calls do not matter.
    for (const char* h : {"AfterDrawValues", "BeforeDrawValues", "OnAfterAdd", "OnBeforeAdd", "OnClearValues", "OnClick",
                          "OnDblClick", "OnGetMarkText"})
        EXPECT_NE(std::find(heard.begin(), heard.end(), h), heard.end()) << h;

    // The same class again: nothing happens.
    TChartSeries* same = changed;
    ChangeSeriesClass(same, TBarSeries::StaticClass());
    EXPECT_EQ(same, changed);
    // Replacing a series by itself does nothing.
    ReplaceSeries(same, changed);
    EXPECT_EQ(chart.SeriesCount(), 4);
}

TEST(SeriesTypes, ClonesAndNewFunctionsTakeTheirOwnNames) {
    test::TTestPanel chart;
    TComponent form;
    TChartSeries* area = CreateNewSeries(&form, &chart, TAreaSeries::StaticClass());
    area->SetTitle("Stock");
    area->SetDepth(12);
    area->Marks().SetVisible(true);
    for (double y : {4.0, 8.0, 2.0}) area->AddValue(y);

    // Only the source is passed; the clone's owner and chart are taken from it.
    TChartSeries* clone = CloneSeries(*area);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->ClassType().Name, std::string("TAreaSeries"));
    // The title is copied but the name is not, since the form already has a Series1.
    EXPECT_EQ(clone->Name(), "Series2");
    EXPECT_EQ(clone->Owner(), &form);
    EXPECT_EQ(clone->ParentChart(), &chart);
    EXPECT_EQ(clone->Title(), "Stock");
    EXPECT_EQ(clone->Depth(), 12);
    EXPECT_TRUE(clone->Marks().Visible());
    ASSERT_EQ(clone->ValuesCount(), 3);
    EXPECT_EQ(clone->YValues().Value(1), 8);
    // The points were copied, not moved.
    EXPECT_EQ(area->ValuesCount(), 3);

    // A series made with a function class gets its own function; a clone
    // of it gets another one of the same class and period.
    TChartSeries* average =
        CreateNewSeries(&form, &chart, TLineSeries::StaticClass(), &TAveragePlotFunction::StaticClass());
    ASSERT_NE(average->Function(), nullptr);
    // Functions are numbered under a prefix of their own, apart from the series, and belong to the
    // owner given for the series.
    EXPECT_EQ(average->Function()->Name(), "PlotFunction1");
    EXPECT_EQ(average->Function()->Owner(), &form);
    // Set after creation, so the twin can only have this period by copying it from the function.
    average->Function()->SetPeriod(3);
    TChartSeries* twin = CloneSeries(*average);
    ASSERT_NE(twin->Function(), nullptr);
    EXPECT_NE(twin->Function(), average->Function());
    EXPECT_EQ(twin->Function()->ClassType().Name, std::string("TAveragePlotFunction"));
    EXPECT_EQ(twin->Function()->Name(), "PlotFunction2");
    EXPECT_EQ(twin->Function()->Period(), 3);
    EXPECT_EQ(average->Function()->Period(), 3);
}

TEST(SeriesTypes, TheLibrarySeedsTheGeneratorAndMakesEmptyLists) {
    // Makes the start below a first start, whatever ran before. The registries go with the
    // library.
    ShutdownChartLibrary();
    EXPECT_EQ(SeriesTypeRegistry, nullptr);
    // A known value, so that any other one afterwards shows that the start wrote the seed.
    RandSeed = 0;
    InitChartLibrary();
    // From the clock's milliseconds.
    EXPECT_NE(RandSeed, 0u);
    ASSERT_NE(SeriesTypeRegistry, nullptr);
    // The start only makes the lists. The standard types come in with RegisterStandardSeries.
    EXPECT_EQ(SeriesTypeRegistry->Count(), 0);
    EXPECT_EQ(ToolTypeRegistry->Count(), 0);
    // Filling the texts again seeds nothing and keeps the lists.
    RegisterStandardSeries();
    const int standard = SeriesTypeRegistry->Count();
    // A mark that a second seeding would overwrite.
    RandSeed = 7;
    InitChartLibrary();
    EXPECT_EQ(RandSeed, 7u);
    EXPECT_EQ(SeriesTypeRegistry->Count(), standard);
}

} // namespace
} // namespace sx::registry_test
