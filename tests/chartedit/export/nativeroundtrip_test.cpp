// The native chart file holds the whole chart: a chart written, read into a
// new chart and written again gives the same bytes, in both forms, and the
// chart read holds every published value of the one written (the bytes
// alone would not show a value that was never written).
#include "app/windows/histogramchart.h"
#include "chart/axis/axis.h"
#include "chart/base/componentstream.h"
#include "chart/canvas/qpdevice.h"
#include "chart/functions/basicfunctions.h"
#include "chart/series/registry.h"
#include "chart/series/seriesstream.h"
#include "chart/types/arrow.h"
#include "chart/types/bar.h"
#include "chart/types/bubble.h"
#include "chart/types/fastline.h"
#include "chart/types/pie.h"
#include "chart/types/shape.h"
#include "chartedit/export/exporttest.h"
#include "chartedit/export/nativefile.h"
#include "hexbytes.h"
#include "platform/streams.h"

#include <gtest/gtest.h>

#include <QBuffer>

#include <cmath>
#include <functional>
#include <sstream>

namespace nativeroundtrip_test {
using namespace sx;

// Builds charts that between them use the registered series and function types, axes, panel
// settings and pictures, sends each through the native writer and reader and compares the chart
// read with the one written. The comparison uses the bytes of a second write, the published values
// found through the class information, and the rendered pixels. The builders fill an empty chart
// and are shared by the tests; those that walk the type registry need the standard series
// registered first. A fatal assertion in a builder leaves only the builder, so callers ask for it
// afterwards. The last tests feed in hand-written text instead: left-out properties, huge numbers,
// colours and malformed input.
std::string Bytes(const TMemoryStream& s) { return std::string(s.Data().begin(), s.Data().end()); }

std::string Written(TCustomAxisPanel& chart, bool text) {
    TMemoryStream s;
    // The points are asked for on each write here, so series fed by a function have theirs stored
    // as well.
    WriteNativeChartStream(chart, s, true, text);
    return Bytes(s);
}

// Empty when equal, else where they part and a few bytes of each.
std::string FirstDifference(const std::string& a, const std::string& b) {
    if (a == b) return {};
    size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
    // Shows up to 60 bytes before the first difference: one at 200 prints bytes 140 to 239 of each
    // string. The test for less than 60 is needed because an unsigned subtraction would wrap
    // round. When one string is the beginning of the other, at is the length of the shorter.
    const size_t from = at < 60 ? 0 : at - 60;
    return "at " + std::to_string(at) + ": ..." + a.substr(from, 100) + "\n  vs ..." + b.substr(from, 100);
}

// Takes either form, as the reader finds out from the bytes which one it has. Errors of the reader
// pass through to the caller, and some tests wait for them.
void Read(const std::string& bytes, TCustomAxisPanel& chart) {
    TMemoryStream stream(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    ReadNativeChartStream(stream, chart);
}

// ---- Comparing two charts property by property

std::vector<TDefinedProperty> DefinedOf(TObject& o) {
    std::vector<TDefinedProperty> defined;
    // Only a TPersistent can define properties that it stores itself; any other object gives an
    // empty list.
    if (auto* p = dynamic_cast<TPersistent*>(&o)) p->DefineProperties(defined);
    return defined;
}

bool SameValue(const TPropValue& a, const TPropValue& b) {
    const double* x = std::get_if<double>(&a);
    const double* y = std::get_if<double>(&b);
    // NaN is not equal to itself, so two charts that both hold NaN would be reported as different
    // without this line.
    if (x && y && std::isnan(*x) && std::isnan(*y)) return true;
    return a == b;
}

// The paths of the published values (sub-objects and collection items
// included) and of the self-stored values where a and b differ.
void Differences(TObject& a, TObject& b, const std::string& path, std::vector<std::string>& out, int depth = 0) {
    // The accessors below are those of a's class, so with different classes the pair is reported
    // once and not looked into.
    if (&a.ClassType() != &b.ClassType()) {
        out.push_back(path + " class " + a.ClassName() + " / " + b.ClassName());
        return;
    }
    // Stops an endless descent if objects refer back to one another. ASSERT needs a function
    // returning void, which is why the results are collected in out.
    ASSERT_LT(depth, 12) << path;
    for (const TPropInfo* p : a.ClassType().Properties()) {
        const std::string at = path + p->Name;
        switch (p->Kind) {
        case TPropKind::Object: {
            TObject* x = std::get<TObject*>(p->Get(a));
            TObject* y = std::get<TObject*>(p->Get(b));
            // Two missing sub-objects are equal; one missing on a single side is a difference.
            if (x && y) Differences(*x, *y, at + ".", out, depth + 1);
            else if (x != y) out.push_back(at);
            break;
        }
        case TPropKind::Collection: {
            const int n = p->Items->Count(a);
            // Unequal counts end the comparison of this collection, because an index valid in one
            // could lie past the end of the other.
            if (n != p->Items->Count(b)) {
                out.push_back(at + " count");
                break;
            }
            for (int i = 0; i < n; ++i)
                Differences(p->Items->Item(a, i), p->Items->Item(b, i), at + "[" + std::to_string(i) + "].", out,
                            depth + 1);
            break;
        }
        // A reference to another component is compared by name: each chart has objects of its own,
        // so the pointers differ even when the link is right. The component is not descended into.
        case TPropKind::Component: {
            auto name = [](TObject* o) {
                auto* c = dynamic_cast<TComponent*>(o);
                return c ? c->Name() : std::string("(none)");
            };
            if (name(std::get<TObject*>(p->Get(a))) != name(std::get<TObject*>(p->Get(b)))) out.push_back(at);
            break;
        }
        default:
            // What the class itself keeps out of streams in both (automatic
            // limits, sizes that follow others) is derived, not held.
            if (p->Stored && !p->Stored(a) && !p->Stored(b)) break;
            // Reached also when just one side would store the value, so a setting that turned from
            // stored to derived is still compared.
            if (!SameValue(p->Get(a), p->Get(b))) out.push_back(at);
        }
    }
    std::vector<TDefinedProperty> da = DefinedOf(a), db = DefinedOf(b);
    // Both objects have the same class here, so entries pair up by position. An entry differs when
    // only one side stores it, or when both do and write different values.
    for (size_t i = 0; i < da.size() && i < db.size(); ++i)
        // A series' points are compared on their own: only points read are
        // the series' own, so stored outside a native write.
        if (da[i].Name != "Data" && da[i].Write && (da[i].Stored != db[i].Stored || (da[i].Stored && da[i].Write() != db[i].Write())))
            out.push_back(path + da[i].Name);
}

// Sources are compared as a list of names in order, since the copy's sources are its own
// components.
std::vector<std::string> SourceNames(const TChartSeries& s) {
    std::vector<std::string> names;
    for (const TComponent* c : s.DataSources()) names.push_back(c->Name());
    return names;
}

std::vector<std::string> ChartDifferences(TCustomAxisPanel& a, TCustomAxisPanel& b) {
    std::vector<std::string> out;
    Differences(a, b, "", out);
    // Without equal counts the loop below would ask b for a series it may not have.
    if (a.SeriesCount() != b.SeriesCount()) {
        out.push_back("series count");
        return out;
    }
    for (int i = 0; i < a.SeriesCount(); ++i) {
        Differences(*a.GetSeries(i), *b.GetSeries(i), a.GetSeries(i)->Name() + ".", out);
        // The points left out by Differences are compared here as bytes.
        if (PointDataBytes(*a.GetSeries(i)) != PointDataBytes(*b.GetSeries(i)))
            out.push_back(a.GetSeries(i)->Name() + " points");
        if (a.GetSeries(i)->Name() != b.GetSeries(i)->Name()) out.push_back(a.GetSeries(i)->Name() + " name");
        TPlotFunction* fa = a.GetSeries(i)->Function();
        TPlotFunction* fb = b.GetSeries(i)->Function();
        // No function on either side is equal, one on a single side is a difference, and two are
        // compared like any other object.
        if (fa && fb) Differences(*fa, *fb, a.GetSeries(i)->Name() + ".function.", out);
        else if (fa || fb) out.push_back(a.GetSeries(i)->Name() + " function");
        if (SourceNames(*a.GetSeries(i)) != SourceNames(*b.GetSeries(i)))
            out.push_back(a.GetSeries(i)->Name() + " sources");
    }
    return out;
}

// Every object a reader reaches by a property path from o, with the object
// at the same place of reference (a new object of o's class), when there is
// one.
void Walk(TObject& o, TObject* reference, const std::function<void(TObject&, TObject*)>& visit, int depth = 0) {
    ASSERT_LT(depth, 12) << o.ClassName();
    // Visited before its properties are read, so the walk goes on with the sub-objects as the
    // visitor left them.
    visit(o, reference);
    for (const TPropInfo* p : o.ClassType().Properties()) {
        if (p->Kind == TPropKind::Object) {
            TObject* sub = std::get<TObject*>(p->Get(o));
            TObject* subReference = reference ? std::get<TObject*>(p->Get(*reference)) : nullptr;
            if (sub) Walk(*sub, subReference, visit, depth + 1);
        } else if (p->Kind == TPropKind::Collection) {
            // A new object has no items to match these, so they are visited with a null reference;
            // a visitor has to allow for that.
            for (int i = 0; i < p->Items->Count(o); ++i) Walk(p->Items->Item(o, i), nullptr, visit, depth + 1);
        }
    }
}

void WalkChart(TCustomAxisPanel& chart, const std::function<void(TObject&, TObject*)>& visit) {
    // The reference is a new chart that lives until this call ends; a visitor must not keep
    // pointers into it.
    const std::unique_ptr<TObject> reference = MakePrototype(chart.ClassType());
    Walk(chart, reference.get(), visit);
    for (TChartSeries* s : chart.SeriesList()) {
        // Series get a new object of their own class, because constructors of different types may
        // start with different values.
        const std::unique_ptr<TObject> series = MakePrototype(s->ClassType());
        Walk(*s, series.get(), visit);
    }
}

// ---- The charts

TPxHistogram SampleHistogram() {
    TPxHistogram table{};
    // Four curves of different shape, so that channels exchanged by a read would be seen: entry 50
    // is {50, 90, 205, 187}, as 350 % 300 is 50, 650 % 280 is 90 and 2500 % 257 is 187.
    for (int i = 0; i < 256; ++i)
        table[size_t(i)] = {(i * 7) % 300, (i * 13) % 280, 255 - i, (i * i) % 257, };
    return table;
}

void HistogramChart(TChart& chart) {
    const THistogramSeries hs = SetupHistogramChart(chart);
    chart.resize(600, 400);
    RedrawHist(chart, hs, SampleHistogram(), THistogramStyle::Bars, {});
}

// One series of every registered type (functions aside), with sample points.
void EveryType(TChart& chart, bool view3D) {
    test::EnsureChartLibrary();
    RegisterStandardSeries();
    chart.SetView3D(view3D);
    for (int i = 0; i < SeriesTypeRegistry->Count(); ++i) {
        const TPlotSeriesType& type = *SeriesTypeRegistry->GetSeriesType(i);
        // Entries with a function class are left to EveryFunction.
        if (!type.SeriesClass || type.FunctionClass) continue;
        TChartSeries* s = CreateNewSeries(&chart, &chart, *type.SeriesClass);
        // A failure here returns from this builder only, with the chart half filled.
        ASSERT_NE(s, nullptr) << type.SeriesClass->Name;
        s->FillWithSamples(6);
    }
    // With an empty or shortened registry the loop would do little and the tests using this chart
    // would pass without covering the types.
    ASSERT_GE(chart.SeriesCount(), 12);
}

void ChangedAxes(TChart& chart) {
    test::AddLines(chart, {{"Own axis", {3, 30, 300}}, {"Plain", {1, 2, 4}}});
    TChartAxis& bottom = chart.BottomAxis();
    bottom.SetMinMax(-2.5, 7.25);
    bottom.SetIncrement(0.5);
    TChartAxis& left = chart.LeftAxis();
    // Both limits are above zero, as the logarithmic scale set below needs. The next line hands
    // the maximum back to the data, so a fixed and an automatic limit are stored on one axis.
    left.SetMinMax(1, 1000);
    left.SetAutomaticMaximum(true);
    left.SetLogarithmic(true);
    left.SetLogarithmicBase(2);
    left.Title().SetCaption("Counts");
    left.Title().SetAngle(0);
    chart.RightAxis().SetInverted(true);
    chart.TopAxis().SetVisible(false);
    chart.TopAxis().SetLabelsAngle(90);
    chart.DepthAxis().SetVisible(true);
    TChartAxis& own = *chart.AddCustomAxis();
    own.SetPositionPercent(40);
    own.SetStartPosition(10);
    own.SetEndPosition(60);
    own.SetInverted(true);
    own.Title().SetCaption("Own");
    TChartAxis& sideways = *chart.AddCustomAxis();
    sideways.SetHorizontal(true);
    sideways.SetOtherSide(true);
    TChartSeries& bound = *chart.GetSeries(0);
    // The two series use different custom axes, one vertical and one horizontal, so a reader has
    // to tie each series to the right one and not just to any custom axis.
    bound.SetVertAxis(aCustomVertAxis);
    bound.SetCustomVertAxis(&own);
    TChartSeries& other = *chart.GetSeries(1);
    other.SetHorizAxis(aCustomHorizAxis);
    other.SetCustomHorizAxis(&sideways);
}

void PanelSettings(TChart& chart) {
    // 25 points at 10 to a page make three pages, so the page 2 set further down exists.
    test::AddLines(chart, {{"Long", std::vector<double>(25, 2.0)}});
    chart.Border().SetVisible(true);
    chart.Border().SetWidth(3);
    chart.SetBorderRound(6);
    chart.SetChart3DPercent(40);
    chart.SetMarginUnits(muPixels);
    chart.SetMarginLeft(20);
    chart.SetMarginBottom(0);
    chart.SetMonochrome(true);
    chart.SetPrintProportional(false);
    chart.Shadow().SetHorizSize(4);
    chart.Shadow().SetColor(clNavy);
    chart.View3DOptions().SetOrthogonal(false);
    chart.View3DOptions().SetElevation(315);
    chart.View3DOptions().SetRotation(300);
    chart.View3DOptions().SetPerspective(0);
    chart.View3DOptions().SetZoom(80);
    chart.SetBevelInner(bvLowered);
    chart.SetBevelOuter(bvNone);
    chart.SetBevelWidth(3);
    chart.SetBorderWidth(2);
    chart.SetColor(clWhite);
    chart.resize(333, 222);
    chart.SetAllowPanning(pmVertical);
    QImage image(5, 3, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    // One red pixel off the middle column: a picture read back as a plain fill, or with its
    // columns mirrored, would differ.
    image.setPixel(1, 1, 0xFF0000);
    chart.BackImage().SetImage(image);
    chart.SetBackImageMode(pbmTile);
    chart.SetBackImageInside(true);
    chart.SetBackImageTransp(true);
    chart.Gradient().SetVisible(true);
    chart.Gradient().SetStartColor(clYellow);
    chart.Zoom().SetAnimatedSteps(3);
    chart.Zoom().SetDirection(tzdVertical);
    chart.Zoom().Pen().SetColor(clRed);
    chart.PrintMargins = {10, 20, 30, 40};
    chart.SetMaxPointsPerPage(10);
    chart.SetPage(2);
    chart.BackWall().SetColor(clSilver);
    chart.BackWall().Brush().SetImage(nullptr);
    chart.LeftWall().Brush().Image().SetImage(image);
    chart.Title().Font().SetColor(clBlack);
}

// The series' own brushes, pens and texts.
void SeriesSettings(TChart& chart) {
    EveryType(chart, false);
    for (TChartSeries* s : chart.SeriesList()) {
        s->Brush().SetStyle(bsDiagCross);
        s->Pen().SetColor(clTeal);
        s->Pen().SetWidth(2);
        // Turned over rather than set, so each type stores the opposite of what it starts with,
        // whichever that is.
        s->Marks().SetVisible(!s->Marks().Visible());
        s->SetTitle(s->ClassName() + " settings");
        // The single quotes matter to the text form, where they also delimit strings.
        if (auto* shape = dynamic_cast<TChartShape*>(s)) shape->SetText({"two", "lines 'quoted'"});
        if (auto* pie = dynamic_cast<TPieSeries*>(s)) pie->SetColorEachPoint(false);
    }
    chart.GetSeries(0)->XValues().SetOrder(loNone);
}

// Every property whose declared default a new object does not hold, set to
// that default; the number of them is counted.
void DeclaredDefaults(TChart& chart, int& changed) {
    EveryType(chart, true);
    changed = 0;
    WalkChart(chart, [&](TObject& o, TObject* reference) {
        // Items of collections come without a reference, so there is no starting value to compare
        // the default with.
        if (!reference) return;
        for (const TPropInfo* p : o.ClassType().Properties()) {
            // Passes over properties without a declared default or a setter, those with a storing
            // rule of their own, and kinds whose values are no integers, on which the
            // std::get<int64_t> below would throw.
            if (!p->Default || p->Stored || !p->Set || p->Kind == TPropKind::Object ||
                p->Kind == TPropKind::Collection || p->Kind == TPropKind::String || p->Kind == TPropKind::Float)
                continue;
            // Keeps only properties where a new object differs from its declared default.
            // Marks.Visible of a bar series is one: new bars show their marks. A writer that left
            // out values equal to the default would lose a False there, and the reader would end
            // with True.
            if (std::get<int64_t>(p->Get(*reference)) == *p->Default) continue;
            try {
                p->Set(o, *p->Default);
            } catch (const Exception&) {
                continue; // a value the object refuses in its state
            }
            // A setter may settle on another value than the one given, so only those that took the
            // default are counted.
            if (std::get<int64_t>(p->Get(o)) == *p->Default) ++changed;
        }
    });
}

// y = x * x - 3
void Parabola(TCustomPlotFunction*, double x, double& y) { y = x * x - 3; }

// A series of every function type (bars and lines by turns), fed by one or
// both of two named sources, with their period settings changed.
void EveryFunction(TChart& chart) {
    // The gaps between A's positions are uneven (0, 1, 2, 4, 8 ...), so periods counted in points
    // and periods measured as a range group the points differently.
    test::AddLines(chart, {{"A", {3, 1, 4, 1, 5, 9, 2, 6, 5, 3}, {}, {0, 1, 2, 4, 8, 9, 10, 11, 15, 16}},
                           {"B", {2, 7, 1, 8, 2, 8, 0, 4}}});
    TChartSeries& a = *chart.GetSeries(0);
    TChartSeries& b = *chart.GetSeries(1);
    a.SetName("SourceA");
    b.SetName("SourceB");
    // A null point, so that leaving nulls out of an average, as set below, concerns a point that
    // is there.
    a.AddNullXYPoint(17, 0);
    int functions = 0;
    for (int i = 0; i < SeriesTypeRegistry->Count(); ++i) {
        const TPlotSeriesType& type = *SeriesTypeRegistry->GetSeriesType(i);
        if (!type.FunctionClass) continue;
        // Even turns give a line and odd turns bars, so functions are stored under two series
        // classes.
        const TClassInfo& seriesClass = functions % 2 ? TBarSeries::StaticClass() : TLineSeries::StaticClass();
        TChartSeries* s = CreateNewSeries(&chart, &chart, seriesClass, type.FunctionClass);
        ASSERT_NE(s, nullptr) << type.FunctionClass->Name;
        TPlotFunction& f = *s->Function();
        // Functions over several series get both sources, and so does the first function of any
        // kind, so a list of two names is stored in either case.
        const bool many = dynamic_cast<TManySeriesPlotFunction*>(&f) || functions == 0;
        if (many) s->SetDataSources({&a, &b});
        else if (!f.NoSourceRequired()) s->SetDataSource(&a);
        if (!many) {
            // Functions 1 and 5 get a range of 2.5 and the others 3 points, while the alignment
            // goes round its three values: function 5 has a range and alignment 5 % 3 = 2.
            f.SetPeriod(functions % 4 == 1 ? 2.5 : 3);
            f.SetPeriodStyle(functions % 4 == 1 ? psRange : psNumPoints);
            f.SetPeriodAlign(TFunctionPeriodAlign(functions % 3));
        }
        if (auto* average = dynamic_cast<TAveragePlotFunction*>(&f)) average->SetIncludeNulls(false);
        if (auto* custom = dynamic_cast<TCustomPlotFunction*>(&f)) {
            custom->SetNumPoints(12);
            custom->SetStartX(-1.5);
            custom->SetPeriod(0.25);
            // Set before Recalculate, which calls the handler to make the points.
            custom->OnCalculate = Parabola;
            custom->Recalculate();
        }
        EXPECT_GT(s->ValuesCount(), 0) << type.FunctionClass->Name;
        ++functions;
    }
    // A function type added to the registry makes this fail until the number is raised, so that
    // someone looks at how the new type fares here.
    EXPECT_EQ(functions, 8);
}

// Custom labels on a standard and a custom axis: plain ones, one that shows
// its value's own label, one with its own frame and font.
void AxisLabels(TChart& chart) {
    test::AddLines(chart, {{"Labelled", {4, 8, 15, 16, 23, 42}}});
    TAxisItems& bottom = chart.BottomAxis().Items();
    bottom.Add(0, "start");
    bottom.Add(2.5);
    // A line break and quotes inside one label, which the text form cannot write as they stand.
    TAxisItem& framed = bottom.Add(5, "two\rlines 'quoted'");
    framed.SetTransparent(false);
    framed.SetColor(clYellow);
    framed.Font().SetColor(clRed);
    framed.Font().SetSize(14);
    framed.SetBevel(bvRaised);
    framed.SetBevelWidth(3);
    framed.SetShapeStyle(fosRoundRectangle);
    framed.SetTransparency(40);
    framed.Shadow().SetHorizSize(2);
    framed.Gradient().SetVisible(true);
    // A value near the end of the range of a double has to come through the conversion to text and
    // back.
    chart.LeftAxis().Items().Add(-1e300);
    chart.AddCustomAxis()->Items().Add(10, "custom axis");
}

// A picture of a small yellow chart, as the print preview makes one.
TMetafile ChartPicture(bool enhanced) {
    TChart source;
    source.resize(40, 30);
    source.SetColor(clYellow);
    // The picture is returned by value and goes on being used after the small chart it was drawn
    // from is gone.
    return source.RenderToMetafile(enhanced, source.PanelRect());
}

// Metafiles where pictures go: the back image (enhanced) and a wall's
// pattern (a Windows metafile).
void MetafilePictures(TChart& chart) {
    test::AddLines(chart, {{"Over pictures", {1, 3, 2}}});
    chart.BackImage().SetMetafile(ChartPicture(true));
    chart.SetBackImageMode(pbmCenter);
    chart.LeftWall().Brush().Image().SetMetafile(ChartPicture(false));
}

// Every series type and every function on the chart's own view, one series
// on a custom axis, custom labels on a standard and on the custom axis.
void EveryTypeWithAxes(TChart& chart) {
    // Run first, so that series 0 and 1 are the two named sources; the custom axis below is tied
    // to series 0.
    EveryFunction(chart);
    EveryType(chart, chart.View3D());
    // Without this check the lines below would work on a chart that a failed builder left
    // unfinished.
    if (testing::Test::HasFatalFailure()) return;
    chart.resize(420, 300);
    TChartAxis& own = *chart.AddCustomAxis();
    own.Items().Add(2, "own label");
    TChartSeries& bound = *chart.GetSeries(0);
    bound.SetVertAxis(aCustomVertAxis);
    bound.SetCustomVertAxis(&own);
    chart.BottomAxis().Items().Add(1, "first");
}

// An ordinal property of an object a reader reaches, and its path.
struct TSetting {
    // Points into one chart and is valid only while that chart and its objects live. To find the
    // same setting on another chart, use its position in the list, not this pointer.
    TObject* Object;
    const TPropInfo* Prop;
    std::string Path;
};

void OrdinalSettings(TObject& o, const std::string& path, std::vector<TSetting>& out, int depth = 0) {
    ASSERT_LT(depth, 12) << path;
    for (const TPropInfo* p : o.ClassType().Properties()) {
        switch (p->Kind) {
        case TPropKind::Object:
            if (TObject* sub = std::get<TObject*>(p->Get(o))) OrdinalSettings(*sub, path + p->Name + ".", out, depth + 1);
            break;
        case TPropKind::Collection:
            for (int i = 0; i < p->Items->Count(o); ++i)
                OrdinalSettings(p->Items->Item(o, i), path + p->Name + "[" + std::to_string(i) + "].", out, depth + 1);
            break;
        case TPropKind::Integer:
        case TPropKind::Boolean:
        case TPropKind::Enumeration:
        case TPropKind::Set:
        case TPropKind::Color:
            // A setting without a declared default or without a setter cannot be put to its
            // default, so it is not listed. The erase step in SettingsOffDefault relies on this
            // when it reads *Default.
            if (p->Default && p->Set) out.push_back({&o, p, path + p->Name});
            break;
        default: break;
        }
    }
}

// The chart's ordinal settings that do not hold their declared default, in
// the same order on every chart built alike.
std::vector<TSetting> SettingsOffDefault(TChart& chart) {
    std::vector<TSetting> all;
    OrdinalSettings(chart, "", all);
    for (TChartSeries* s : chart.SeriesList()) OrdinalSettings(*s, s->Name() + ".", all);
    // What stays is each setting whose change to the default would really alter the chart.
    std::erase_if(all, [](const TSetting& s) { return std::get<int64_t>(s.Prop->Get(*s.Object)) == *s.Prop->Default; });
    return all;
}

TEST(NativeChartRoundTrip, EachSettingSetToItsDeclaredDefaultComesBackWithItsPicture) {
    test::EnsureChartLibrary();
    RegisterStandardSeries();
    size_t count = 0;
    {
        TChart probe;
        EveryTypeWithAxes(probe);
        if (testing::Test::HasFatalFailure()) return;
        // Only the number is kept from the probe chart, since its settings point into objects that
        // end with this block.
        count = SettingsOffDefault(probe).size();
    }
    int covered = 0;
    std::vector<std::string> lost;
    for (size_t k = 0; k < count; ++k) {
        TChart chart;
        // The chart is built anew for each setting, so exactly one differs from the usual build
        // and a loss can be put down to it.
        EveryTypeWithAxes(chart);
        const std::vector<TSetting> settings = SettingsOffDefault(chart);
        // Index k names the same setting on each chart only if the lists agree; a build that
        // varied would test some settings twice and miss others.
        ASSERT_EQ(settings.size(), count);
        const TSetting& s = settings[k];
        try {
            s.Prop->Set(*s.Object, *s.Prop->Default);
        } catch (const Exception&) {
            continue; // a value the object refuses in its state
        }
        // A setter that ended on another value gives no case to test, and such settings do not
        // count as covered.
        if (std::get<int64_t>(s.Prop->Get(*s.Object)) != *s.Prop->Default) continue;
        ++covered;
        // Rendered once and held against both the binary and the text copy.
        const QImage drawn = chart.RenderToBitmap(clWhite, chart.PanelRect());
        for (bool text : {false, true}) {
            TChart copy;
            Read(Written(chart, text), copy);
            const std::vector<std::string> differences = ChartDifferences(chart, copy);
            std::string what;
            for (size_t i = 0; i < differences.size() && i < 4; ++i) what += " " + differences[i];
            // Pixels are compared even when no property differs, because state outside the
            // published properties can still change the picture.
            if (!(drawn == copy.RenderToBitmap(clWhite, copy.PanelRect()))) what += " (pixels)";
            if (!what.empty()) lost.push_back(s.Path + (text ? " text:" : " binary:") + what);
        }
    }
    std::string listed;
    for (const std::string& l : lost) listed += "\n  " + l;
    // Losses are gathered and reported together, so one run shows them all. The total is twice
    // covered, as each setting is read back in two forms.
    EXPECT_TRUE(lost.empty()) << lost.size() << " of " << 2 * covered << " reads differ:" << listed;
    RecordProperty("settings", covered);
    // A sudden drop in the number of settings would otherwise leave the test passing on very
    // little.
    EXPECT_GT(covered, 250);
}

// As a user leaves them: every colour automatic, a fast line drawn black,
// the bubbles' and arrows' marks framed; all at once, so that each series
// joining the chart read picks its colour among the others'.
TEST(NativeChartRoundTrip, AutomaticColoursABlackFastLineAndFramedMarksComeBackTogether) {
    test::EnsureChartLibrary();
    RegisterStandardSeries();
    TChart chart;
    EveryType(chart, false);
    if (testing::Test::HasFatalFailure()) return;
    chart.resize(420, 300);
    for (TChartSeries* s : chart.SeriesList()) {
        // clPlotColor asks for an automatic colour. Such a colour depends on the other series in
        // the chart, so the copy has to reach the same choice while its series are still being
        // added.
        s->SetSeriesColor(clPlotColor);
        if (auto* fast = dynamic_cast<TFastLineSeries*>(s)) fast->LinePen().SetColor(clBlack);
        if (dynamic_cast<TBubbleSeries*>(s) || dynamic_cast<TArrowSeries*>(s)) {
            s->Marks().SetVisible(true);
            s->Marks().Frame().SetVisible(true);
        }
    }
    const QImage drawn = chart.RenderToBitmap(clWhite, chart.PanelRect());
    for (bool text : {false, true}) {
        SCOPED_TRACE(text ? "text" : "binary");
        TChart copy;
        Read(Written(chart, text), copy);
        EXPECT_EQ(ChartDifferences(chart, copy), std::vector<std::string>{});
        EXPECT_TRUE(drawn == copy.RenderToBitmap(clWhite, copy.PanelRect()));
    }
}

TEST(NativeChartRoundTrip, ReadBackWholeAndWrittenAgainTheSame) {
    test::EnsureChartLibrary();
    RegisterStandardSeries();
    // Filled in by the declared-defaults case through its reference capture and checked after the
    // loop, when that case has run.
    int defaults = 0;
    const struct {
        const char* what;
        std::function<void(TChart&)> build;
    } cases[] = {
        {"the histogram chart", HistogramChart},
        {"every series type in 2D", [](TChart& c) { EveryType(c, false); }},
        {"every series type in 3D", [](TChart& c) { EveryType(c, true); }},
        {"a view turned after a pie joined",
         [](TChart& c) {
             // The view is set after the pie is in place, so a reader that adds the series later
             // than the view must still end with 300 and 20.
             EveryType(c, true);
             c.View3DOptions().SetElevation(300);
             c.View3DOptions().SetRotation(20);
         }},
        {"changed axes", ChangedAxes},
        {"the panel's settings", PanelSettings},
        {"the series' own settings", SeriesSettings},
        {"declared defaults the constructors do not keep", [&](TChart& c) { DeclaredDefaults(c, defaults); }},
        {"every function type", EveryFunction},
        {"sources named as numbers and flags",
         [](TChart& c) {
             EveryFunction(c);
             // The names read like an infinity, a not-a-number and a flag; in a text file the
             // links to these series must still come back as names.
             c.GetSeries(0)->SetName("inf");
             c.GetSeries(1)->SetName("nan");
             c.GetSeries(2)->SetName("True");
         }},
        {"custom axis labels", AxisLabels},
        {"metafile pictures", MetafilePictures},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TChart chart;
        c.build(chart);
        if (testing::Test::HasFatalFailure()) return;
        for (bool text : {false, true}) {
            SCOPED_TRACE(text ? "text" : "binary");
            const std::string first = Written(chart, text);
            TChart copy;
            // Fatal, because comparing a half-read chart would only add differences that follow
            // from the first error.
            ASSERT_NO_THROW(Read(first, copy));
            // Comparing through FirstDifference keeps the failure message to a short stretch
            // instead of two whole files.
            EXPECT_EQ(FirstDifference(Written(copy, text), first), "");
            const std::vector<std::string> differences = ChartDifferences(chart, copy);
            std::string listed;
            for (size_t i = 0; i < differences.size() && i < 8; ++i) listed += " " + differences[i];
            EXPECT_TRUE(differences.empty()) << differences.size() << " differ:" << listed;
        }
    }
    // The constructors' own values the older files lost.
    EXPECT_GT(defaults, 50);
}

TEST(NativeChartRoundTrip, FunctionsReadBackFollowTheirSourcesAsTheOriginalsDo) {
    test::EnsureChartLibrary();
    RegisterStandardSeries();
    for (bool text : {false, true}) {
        SCOPED_TRACE(text ? "text" : "binary");
        TChart chart;
        EveryFunction(chart);
        if (testing::Test::HasFatalFailure()) return;
        TChart copy;
        Read(Written(chart, text), copy);
        ASSERT_EQ(copy.SeriesCount(), chart.SeriesCount());
        // The sources change in both: only a function that was read with its
        // settings and sources gives the original's new points.
        for (TChart* c : {&chart, &copy}) {
            // Series 0 and 1 are the sources in both charts. Each gets a new point, at 30 or 31,
            // and a changed second value, so points merely loaded from the file no longer match
            // what the functions should give.
            for (int i = 0; i < 2; ++i) {
                TChartSeries& source = *c->GetSeries(i);
                source.BeginUpdate();
                source.AddXYPoint(30 + i, 12.5);
                source.YValues().SetValue(1, -4);
                source.EndUpdate();
            }
            // The custom function is expected in the last series, which follows from the order of
            // the type registry; the next line stops the test if that order changes.
            auto* custom = dynamic_cast<TCustomPlotFunction*>(c->GetSeries(c->SeriesCount() - 1)->Function());
            ASSERT_NE(custom, nullptr);
            // An event handler is no part of a file.
            custom->OnCalculate = [](TCustomPlotFunction*, double x, double& y) { y = 2 * x; };
            custom->Recalculate();
        }
        // Starts at 2 because the first two series are the sources and have no function.
        for (int i = 2; i < chart.SeriesCount(); ++i) {
            TChartSeries& original = *chart.GetSeries(i);
            TChartSeries& read = *copy.GetSeries(i);
            ASSERT_NE(original.Function(), nullptr);
            SCOPED_TRACE(original.Function()->ClassName());
            ASSERT_NE(read.Function(), nullptr);
            EXPECT_EQ(read.Function()->ClassName(), original.Function()->ClassName());
            // The function must belong to the series of the copy.
            EXPECT_EQ(read.Function()->ParentSeries(), &read);
            EXPECT_EQ(SourceNames(read), SourceNames(original));
            // Two empty series would have equal bytes as well, so some points are required.
            EXPECT_GT(read.ValuesCount(), 0);
            EXPECT_TRUE(PointDataBytes(read) == PointDataBytes(original));
        }
    }
}

TEST(NativeChartRoundTrip, AMetafileReadBackKeepsItsKindSizeAndPicture) {
    test::EnsureChartLibrary();
    for (bool enhanced : {true, false}) {
        SCOPED_TRACE(enhanced ? "EMF" : "WMF");
        const TMetafile original = ChartPicture(enhanced);
        TChart chart;
        chart.BackImage().SetMetafile(original);
        TChart copy;
        Read(Written(chart, false), copy);
        const TMetafile* read = copy.BackImage().Metafile();
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->Enhanced(), enhanced);
        EXPECT_EQ(read->Width(), original.Width());
        EXPECT_EQ(read->Height(), original.Height());
        // Drawn twice the size, the picture read is the one written.
        const int w = 2 * original.Width(), h = 2 * original.Height();
        // Both pictures are played onto devices of the same size, so only their contents can make
        // the images differ.
        TQtDevice a(w, h), b(w, h);
        original.Draw(a, TRect{0, 0, w, h});
        read->Draw(b, TRect{0, 0, w, h});
        EXPECT_TRUE(*a.Image() == *b.Image());
        int yellow = 0;
        // Two blank images would be equal too, so more than half of the pixels must have the
        // yellow of the chart. The mask drops the alpha byte. For an image of 80 by 60 that means
        // over 2400 of 4800.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) yellow += (b.Image()->pixel(x, y) & 0xFFFFFF) == 0xFFFF00;
        EXPECT_GT(yellow, w * h / 2);
    }
}

// A picture with text, lines, bars, marks, a legend and a pie, as the print
// preview makes one.
TMetafile BusyPicture(bool enhanced) {
    TChart source;
    source.resize(220, 150);
    test::AddLines(source, {{"Line", {3, 1, 4, 1, 5}, {"a", "b", "c", "d", "e"}}});
    source.GetSeries(0)->Marks().SetVisible(true);
    auto* bars = new TBarSeries(&source);
    bars->SetParentChart(&source);
    bars->FillWithSamples(4);
    auto* pie = new TPieSeries(&source);
    pie->SetParentChart(&source);
    pie->FillWithSamples(3);
    // The escaped bytes are the UTF-8 form of one accented letter, so the picture also holds text
    // outside ASCII.
    source.Title().Text().Add("Picture \xC3\xA9");
    return source.RenderToMetafile(enhanced, source.PanelRect());
}

TEST(NativeChartRoundTrip, AMetafileBackImageReadBackDrawsTheSamePixels) {
    test::EnsureChartLibrary();
    RegisterStandardSeries();
    for (bool enhanced : {true, false}) {
        // One picture serves all three modes, so the cases of one kind differ only in how it is
        // placed.
        const TMetafile picture = BusyPicture(enhanced);
        for (TPlotBackImageMode mode : {pbmStretch, pbmCenter, pbmTile}) {
            SCOPED_TRACE(std::string(enhanced ? "EMF " : "WMF ") + std::to_string(int(mode)));
            TChart chart;
            test::AddLines(chart, {{"Over the picture", {1, 3, 2}}});
            chart.resize(400, 260);
            chart.BackImage().SetMetafile(picture);
            chart.SetBackImageMode(mode);
            for (bool text : {false, true}) {
                TChart copy;
                Read(Written(chart, text), copy);
                // A picture that came back as a bitmap could draw much the same, so its kind is
                // checked before the pixels.
                ASSERT_NE(copy.BackImage().Metafile(), nullptr);
                EXPECT_TRUE(chart.RenderToBitmap(clWhite, chart.PanelRect()) ==
                            copy.RenderToBitmap(clWhite, copy.PanelRect()))
                    << (text ? "text" : "binary");
            }
        }
    }
}

TEST(NativeChartRoundTrip, HistogramChartReadBackDrawsTheSamePixels) {
    test::EnsureChartLibrary();
    RegisterStandardSeries();
    for (THistogramStyle style : {THistogramStyle::Bars, THistogramStyle::Lines}) {
        TChart chart;
        const THistogramSeries hs = SetupHistogramChart(chart);
        chart.resize(500, 320);
        RedrawHist(chart, hs, SampleHistogram(), style, {true, false, true, true});
        for (bool text : {false, true}) {
            TChart copy;
            Read(Written(chart, text), copy);
            // The copy was never resized here, so its width has to come from the file. With
            // another size the images could not be equal.
            ASSERT_EQ(copy.Width(), 500);
            const QImage drawn = chart.RenderToBitmap(clWhite, chart.PanelRect());
            EXPECT_TRUE(drawn == copy.RenderToBitmap(clWhite, copy.PanelRect()))
                << (style == THistogramStyle::Bars ? "bars " : "lines ") << (text ? "text" : "binary");
        }
    }
}

TEST(NativeChartRoundTrip, AnOmittedPropertyKeepsTheConstructorsValue) {
    test::EnsureChartLibrary();
    RegisterStandardSeries();
    // As an older writer wrote a chart whose bars hid their marks and whose
    // title font was black: both left out as equal to the declared default.
    const std::string older = "object TChart\r\n"
                              "  Legend.Visible = False\r\n"
                              "  object Series1: TBarSeries\r\n"
                              "    SeriesColor = 255\r\n"
                              "  end\r\n"
                              "end";
    TChart chart;
    Read(older, chart);
    ASSERT_EQ(chart.SeriesCount(), 1);
    EXPECT_FALSE(chart.Legend().Visible());
    EXPECT_EQ(chart.GetSeries(0)->SeriesColor(), clRed);
    // Marks.Visible is not in the text, so the value of the constructor stays; putting in the
    // declared default instead would hide the marks.
    EXPECT_TRUE(chart.GetSeries(0)->Marks().Visible());
    EXPECT_EQ(chart.Title().Font().Color(), clBlue);
    // The binary form of the same stream reads the same.
    TMemoryStream text(std::vector<uint8_t>(older.begin(), older.end())), binary;
    // The header has to go in first, because ObjectTextToBinary adds its output behind it. The
    // text form needs no such header.
    WriteNativeHeader(binary);
    ObjectTextToBinary(text, binary);
    TChart fromBinary;
    Read(Bytes(binary), fromBinary);
    // Both charts are written as text for the comparison, so any difference can be read in the
    // message.
    EXPECT_EQ(Written(fromBinary, true), Written(chart, true));
}

// Huge integer settings a text file may hold read and draw at once: a
// bevel of 2^30 pixels (its frame ran 2^30 rings, some ten minutes), and the
// sizes whose sums overflowed, each drawn flat and in 3D.
TEST(NativeChartRoundTrip, HugeIntegerSettingsFromATextFileDrawAtOnce) {
    test::EnsureChartLibrary();
    RegisterStandardSeries();
    const std::string bar = "  object Series1: TBarSeries\r\n"
                            "    Marks.Visible = True\r\n";
    // The other large numbers sit at the ends of the 32-bit range, where adding or negating leaves
    // it: 2147483647 + 1 does not fit, and neither does the negative of -2147483648.
    const struct {
        const char* what;
        std::string chart, series;
    } cases[] = {
        {"the panel's bevel", "  BevelWidth = 1073741824\r\n", ""},
        {"the panel's frame", "  BevelInner = bvLowered\r\n  BevelWidth = 1073741824\r\n  BorderWidth = 2147483647\r\n",
         ""},
        {"minor ticks and font shadows",
         "  LeftAxis.MinorTickCount = 2147483647\r\n  BottomAxis.LabelsFont.Shadow.HorizSize = -2147483648\r\n"
         "  Legend.Font.Shadow.VertSize = 2147483647\r\n",
         ""},
        {"bar width and offset", "", "    CustomBarWidth = 2147483647\r\n    OffsetPercent = -2147483648\r\n"},
        {"depth and marks", "", "    Depth = 2147483647\r\n    Marks.Shadow.HorizSize = 2147483647\r\n"},
    };
    for (const auto& c : cases)
        for (const bool view3D : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (view3D ? " in 3D" : ""));
            // The View3D line is written only for the flat case; without it the chart keeps the 3D
            // view it starts with.
            const std::string text = "object TChart\r\n" + std::string(view3D ? "" : "  View3D = False\r\n") + c.chart +
                                     bar + c.series + "  end\r\nend";
            const std::string file = test::OutputPath("huge_settings.plot");
            {
                // The block closes the file before it is opened for reading, so the whole text is
                // on disk by then.
                TFileStream out(file, TFileStream::fmCreate);
                out.WriteBuffer(text.data(), int64_t(text.size()));
            }
            TChart chart;
            chart.resize(400, 250);
            {
                TFileStream in(file, TFileStream::fmOpenRead);
                ASSERT_NO_THROW(ReadNativeChartStream(in, chart));
            }
            ASSERT_EQ(chart.SeriesCount(), 1);
            // The chart holds every value read.
            const std::string back = Written(chart, true);
            // Looks for each setting of the case in the text written back. The indent is dropped,
            // as it depends on the nesting, and so is the carriage return that getline leaves when
            // it splits at the newline. A value cut down to a smaller one would not be found.
            std::istringstream lines(c.chart + c.series);
            for (std::string line; std::getline(lines, line);) {
                line = line.substr(line.find_first_not_of(' '));
                line.pop_back(); // the \r
                EXPECT_NE(back.find(line), std::string::npos) << line;
            }
            // Points are added after reading, so that the bar width, the depth and the marks have
            // something to act on when the chart is drawn.
            chart.GetSeries(0)->FillWithSamples(5);
            const QImage drawn = chart.RenderToBitmap(clWhite, chart.PanelRect());
            EXPECT_EQ(drawn.size(), QSize(400, 250));
        }
    // A number the setting cannot hold is refused, not wrapped round.
    TChart chart;
    try {
        // 4294967297 is 2^32 + 1 and would become 1 if its upper bits were dropped.
        Read("object TChart\r\n  BevelWidth = 4294967297\r\nend", chart);
        ADD_FAILURE() << "read";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Range check error");
    }
    EXPECT_EQ(chart.BevelWidth(), 1);
}

// A value by a dotted path of published names (Title.Font.Color).
int64_t OrdinalAt(TObject& o, const std::string& path) {
    // Takes one name at a time: Title.Font.Color goes to the Title object, then to its Font, and
    // reads Color there. Each name before the last must lead to an existing object, and the last
    // to an ordinal value, or std::get throws.
    const size_t dot = path.find('.');
    if (dot == std::string::npos) return std::get<int64_t>(GetPropValue(o, path));
    return OrdinalAt(*std::get<TObject*>(GetPropValue(o, path.substr(0, dot))), path.substr(dot + 1));
}

// A colour is a TColor: every 32-bit value, system colours the negative
// ones, reads back and is written again; a wider number is refused, not
// wrapped round to another colour.
TEST(NativeChartRoundTrip, ColoursTakeEveryTColorAndRefuseWiderNumbers) {
    test::EnsureChartLibrary();
    RegisterStandardSeries();
    const struct {
        const char* path;
        bool series;
    } props[] = {{"Color", false},       {"Title.Font.Color", false}, {"Legend.Color", false},
                 {"Gradient.StartColor", false}, {"LeftAxis.Grid.Color", false}, {"SeriesColor", true}};
    // Builds the smallest text that holds the line, either on the chart itself or inside one bar
    // series.
    const auto text = [](bool series, const std::string& line) {
        return "object TChart\r\n" + std::string(series ? "  object Series1: TBarSeries\r\n  " : "") + "  " + line +
               "\r\n" + (series ? "  end\r\n" : "") + "end";
    };
    const auto valueOf = [](TChart& chart, bool series, const char* path) {
        // The cast gives both branches of the conditional the type TObject&, so a series and a
        // chart go through the same lookup.
        return OrdinalAt(series ? static_cast<TObject&>(*chart.GetSeries(0)) : chart, path);
    };
    for (const auto& p : props) {
        // The two ends of the 32-bit range, a system colour and zero.
        for (const int64_t v : {int64_t(INT32_MAX), int64_t(INT32_MIN), int64_t(clSystemColor | 5), int64_t(0)}) {
            SCOPED_TRACE(std::string(p.path) + " = " + std::to_string(v));
            TChart chart;
            ASSERT_NO_THROW(Read(text(p.series, std::string(p.path) + " = " + std::to_string(v)), chart));
            EXPECT_EQ(valueOf(chart, p.series, p.path), v);
            TChart again;
            Read(Written(chart, true), again);
            EXPECT_EQ(valueOf(again, p.series, p.path), v);
        }
        // The first two lie one step outside the range on either side. The next two are multiples
        // of 2^32, which would turn into 0, a valid colour, if the upper bits were dropped.
        for (const char* v : {"2147483648", "-2147483649", "4294967296", "-4294967296", "99999999999"}) {
            SCOPED_TRACE(std::string(p.path) + " = " + v);
            TChart chart, fresh;
            try {
                Read(text(p.series, std::string(p.path) + " = " + v), chart);
                ADD_FAILURE() << "read";
            } catch (const Exception& e) {
                EXPECT_STREQ(e.what(), "Range check error");
            }
            // After a refusal the chart must still have the colour of a new one. The series case
            // is left out, as a new chart has no series to compare with.
            if (!p.series) {
                EXPECT_EQ(valueOf(chart, false, p.path), valueOf(fresh, false, p.path));
            }
        }
    }
}

TEST(NativeChartRoundTrip, BrokenTextFormsRaiseReadErrorsNamingTheLine) {
    test::EnsureChartLibrary();
    RegisterStandardSeries();
    const struct {
        const char* what;
        std::string text;
        const char* message;
    } cases[] = {
        {"no end", "object TChart\r\n  View3D = False\r\n", "Line 3: property name expected"},
        {"an unterminated string", "object TChart\r\n  Title.Text.Strings = (\r\n    'abc)\r\nend",
         "Line 3: unterminated string"},
        {"a number out of range", "object TChart\r\n  MarginLeft = 99999999999999999999\r\nend",
         "Line 2: invalid number 99999999999999999999"},
        {"odd hexadecimal digits", "object TChart\r\n  BackImage.Data = {\r\n  ABC}\r\nend",
         "Line 3: odd number of hexadecimal digits"},
        {"a character code past Unicode", "object TChart\r\n  Foot.Text.Strings = (#1114112)\r\nend",
         "Line 2: invalid character code"},
        {"text after the end", "object TChart\r\nend\r\nobject", "Line 3: end of text expected"},
        {"a metafile picture that is none",
         "object TChart\r\n  BackImage.Data = {\r\n  09544D65746166696C65040000006A756E6B}\r\nend",
         "Metafile: Not a Windows metafile"},
        {"a picture of a class no reader knows",
         "object TChart\r\n  BackImage.Data = {\r\n  0A544A504547496D61676500000000}\r\nend", "Invalid property value"},
        {"a picture whose stored size passes its bytes", [] {
             QImage image(2, 2, QImage::Format_RGB32);
             image.fill(Qt::red);
             QByteArray bmp;
             QBuffer buffer(&bmp);
             buffer.open(QIODevice::WriteOnly);
             image.save(&buffer, "BMP");
             // The class name is stored behind its length, 7 for "TBitmap".
             std::vector<uint8_t> data{7, 'T', 'B', 'i', 't', 'm', 'a', 'p'};
             // Claims one byte more than follows: a bitmap of 70 bytes would be announced as 71.
             // The loop below stores the four bytes of the size with the lowest first.
             const uint32_t size = uint32_t(bmp.size()) + 1;
             for (int shift = 0; shift < 32; shift += 8) data.push_back(uint8_t(size >> shift));
             data.insert(data.end(), bmp.begin(), bmp.end());
             return "object TChart\r\n  BackImage.Data = {" + test::Hex(data) + "}\r\nend";
         }(), "Invalid property value"},
        {"a second function in one series",
         "object TChart\r\n  object S: TLineSeries\r\n    object F1: TAddPlotFunction\r\n    end\r\n"
         "    object F2: TAddPlotFunction\r\n    end\r\n  end\r\nend",
         "Invalid stream format"},
        {"a function outside a series",
         "object TChart\r\n  object F1: TAddPlotFunction\r\n  end\r\nend", "Invalid stream format"},
        {"objects nested too deep", [] {
             std::string t;
             // 40 objects are opened and none is closed, so the limit on nesting has to strike
             // before the missing ends are noticed.
             for (int i = 0; i < 40; ++i) t += "object TChart\n";
             return t;
         }(), "objects nested too deep"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TChart chart;
        try {
            Read(c.text, chart);
            ADD_FAILURE() << "read";
        } catch (const EReadError& e) {
            // Looks for the message inside the error text, so words around it do not matter. An
            // exception of another kind is not caught here and fails the test.
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

} // namespace nativeroundtrip_test
