// Every published integer setting of a chart and of every series type, at
// the ends of what it holds and at half of that, draws once into a picture,
// flat and in 3D: the sanitizer build stops on a signed overflow left
// anywhere between a setting and the pixels it turns into, and a drawing
// that ran for minutes would run out the test's time. The settings are
// found through the property tables the chart file uses, so a new one is in
// the table at once.
#include "chart/canvas/qpdevice.h"
#include "chart/chartenv.h"
#include "chart/control/chart.h"
#include "chart/series/registry.h"
#include "chart/types/bar.h"
#include "chart/types/line.h"
#include "chart/types/pie.h"
#include "platform/random.h"
#include "qtglue/canvas.h"

#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace sx::chart_test {
namespace {

// From an object to one of its sub-objects: a property, and for a
// collection the item.
struct TStep {
    const TPropInfo* Prop;
    int Item = -1;
};

// An integer setting: where it lives (the chart, or its series of that
// index) and the way there.
struct TSetting {
    std::string Path;
    int Series = -1;
    std::vector<TStep> Steps;
    const TPropInfo* Prop = nullptr;
};

void CollectIntegerSettings(TObject& o, TSetting& at, std::vector<TSetting>& out) {
    ASSERT_LT(at.Steps.size(), 10u) << at.Path;
    for (const TPropInfo* p : o.ClassType().Properties()) {
        TObject* sub = nullptr;
        switch (p->Kind) {
        case TPropKind::Integer:
            if (p->Set) out.push_back({at.Path + p->Name, at.Series, at.Steps, p});
            continue;
        case TPropKind::Object: sub = std::get<TObject*>(p->Get(o)); break;
        case TPropKind::Collection:
            // Items of one collection share their class: the first stands for all.
            if (p->Items->Count(o) > 0) sub = &p->Items->Item(o, 0);
            break;
        default: continue;
        }
        if (!sub) continue;
        const size_t length = at.Path.size();
        at.Path += std::string(p->Name) + (p->Kind == TPropKind::Collection ? "[0]." : ".");
        at.Steps.push_back({p, p->Kind == TPropKind::Collection ? 0 : -1});
        CollectIntegerSettings(*sub, at, out);
        at.Steps.pop_back();
        at.Path.resize(length);
    }
}

TObject& Owner(TChart& chart, const TSetting& s) {
    TObject* o = s.Series < 0 ? static_cast<TObject*>(&chart) : chart.GetSeries(s.Series);
    for (const TStep& step : s.Steps)
        o = step.Item < 0 ? std::get<TObject*>(step.Prop->Get(*o)) : &step.Prop->Items->Item(*o, step.Item);
    return *o;
}

// A chart of the common size with a custom axis, its legend and title
// shown, and the series given with sample values and marks; the first
// stands on the custom axis.
void Fill(TChart& chart, const std::vector<const TClassInfo*>& kinds, bool view3D) {
    chart.resize(400, 250);
    chart.SetView3D(view3D);
    TChartAxis* custom = chart.AddCustomAxis();
    chart.Legend().SetVisible(true);
    chart.Title().Text().Add("Title");
    RandSeed = 1234; // the same sample values in every case
    for (const TClassInfo* kind : kinds) {
        auto* s = static_cast<TChartSeries*>(kind->Create());
        s->SetParentChart(&chart);
        s->FillWithSamples(6);
        s->Marks().SetVisible(true);
    }
    if (chart.SeriesCount() > 1) chart.GetSeries(0)->SetCustomVertAxis(custom);
}

// Each setting of the group at +-2^31 (as far as its type or range allows)
// and +-2^30, flat and in 3D.
void DrawEveryIntegerSetting(const std::vector<const TClassInfo*>& kinds, const TClassInfo* seriesOwning) {
    std::vector<TSetting> settings;
    {
        TChart chart;
        Fill(chart, kinds, true);
        TSetting root;
        if (seriesOwning) {
            root.Path = std::string(seriesOwning->Name) + ".";
            root.Series = 0;
            CollectIntegerSettings(*chart.GetSeries(0), root, settings);
        } else {
            CollectIntegerSettings(chart, root, settings);
        }
    }
    ASSERT_FALSE(settings.empty());
    const int64_t huge[] = {int64_t(1) << 31, -(int64_t(1) << 31), int64_t(1) << 30, -(int64_t(1) << 30)};
    int drawings = 0;
    QImage picture(400, 250, QImage::Format_RGB32);
    for (const TSetting& setting : settings) {
        std::vector<int64_t> values;
        for (int64_t v : huge)
            if (const int64_t c = std::clamp(v, setting.Prop->Min, setting.Prop->Max);
                std::find(values.begin(), values.end(), c) == values.end())
                values.push_back(c);
        // One chart takes the values one after another, as an editor
        // would set them.
        TChart chart;
        Fill(chart, kinds, false);
        for (const bool view3D : {false, true})
            for (const int64_t v : values) {
                SCOPED_TRACE(setting.Path + " = " + std::to_string(v) + (view3D ? " in 3D" : ""));
                chart.SetView3D(view3D);
                try {
                    SetPropValue(Owner(chart, setting), setting.Prop->Name, v);
                } catch (const Exception&) {
                    continue; // refused: nothing new to draw
                }
                ++drawings;
                // A picture of the usual size, whatever size the chart
                // itself was given, as a bitmap export draws it (into one
                // image: a new one for each drawing doubled the time).
                picture.fill(Qt::white);
                TCanvas painter(&picture);
                TQtDevice device(painter);
                EXPECT_NO_THROW(chart.DrawUnbuffered(device, {0, 0, picture.width(), picture.height()}));
            }
    }
    std::printf("%zu integer settings, %d drawings\n", settings.size(), drawings);
}

// The series types as the registry lists them.
const char* const SeriesKinds[] = {"TLineSeries",     "TBarSeries",      "THorizBarSeries", "TAreaSeries",
                                   "TPointSeries",    "TPieSeries",      "TFastLineSeries", "THorizLineSeries",
                                   "THorizAreaSeries", "TBubbleSeries",  "TArrowSeries",    "TGanttSeries",
                                   "TChartShape"};

class HugeSettings : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        test::EnsureChartLibrary();
        RegisterStandardSeries();
    }
};

// The chart's own settings (panel, axes with a custom one, legend, walls,
// titles, 3D view) with a series on each kind of axis and a pie.
TEST_F(HugeSettings, EveryChartIntegerSettingDraws) {
    DrawEveryIntegerSetting({&TLineSeries::StaticClass(), &THorizBarSeries::StaticClass(), &TPieSeries::StaticClass()},
                            nullptr);
}

// A series type's settings draw with that series alone.
TEST_P(HugeSettings, EverySeriesIntegerSettingDraws) {
    const TClassInfo* kind = GetClass(GetParam());
    ASSERT_NE(kind, nullptr);
    DrawEveryIntegerSetting({kind}, kind);
}

INSTANTIATE_TEST_SUITE_P(Types, HugeSettings, ::testing::ValuesIn(SeriesKinds),
                         [](const auto& info) { return std::string(info.param); });

// The table reaches every registered series type, and the settings inside
// sub-objects and collection items.
TEST_F(HugeSettings, TheTableReachesEverySeriesTypeAndNestedSetting) {
    for (int i = 0; i < SeriesTypeRegistry->Count(); ++i) {
        const TClassInfo* c = SeriesTypeRegistry->GetSeriesType(i)->SeriesClass;
        if (!c) continue; // a function
        EXPECT_NE(std::find_if(std::begin(SeriesKinds), std::end(SeriesKinds),
                               [&](const char* name) { return std::string(name) == c->Name; }),
                  std::end(SeriesKinds))
            << c->Name;
    }
    TChart chart;
    Fill(chart, {&TBarSeries::StaticClass(), &TLineSeries::StaticClass()}, false);
    std::vector<TSetting> settings;
    TSetting root;
    CollectIntegerSettings(chart, root, settings);
    root.Series = 0;
    CollectIntegerSettings(*chart.GetSeries(0), root, settings);
    root.Series = 1;
    CollectIntegerSettings(*chart.GetSeries(1), root, settings);
    std::vector<std::string> paths;
    for (const TSetting& s : settings) paths.push_back(s.Path);
    for (const char* path : {"BevelWidth", "BorderWidth", "LeftAxis.MinorTickCount", "Legend.Font.Shadow.HorizSize",
                             "CustomAxes[0].TickLength", "OffsetPercent", "CustomBarWidth", "Pointer.HorizSize",
                             "Marks.Callout.Length"})
        EXPECT_NE(std::find(paths.begin(), paths.end(), path), paths.end()) << path;
}

} // namespace
} // namespace sx::chart_test
