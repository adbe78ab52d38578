// What the program's start leaves for the chart editors.
#include "chart/functions/basicfunctions.h"
#include "chart/series/registry.h"
#include "chart/types/bar.h"
#include "chart/types/fastline.h"

#include <gtest/gtest.h>

namespace sx::startup_test {
namespace {

TEST(Startup, StandardSeriesTypesAreRegistered) {
    ASSERT_NE(SeriesTypeRegistry, nullptr);
    // Each class must be found by the address of its class info and by its name, and the name must
    // lead back to that same object.
    for (const TClassInfo* type :
         {&TBarSeries::StaticClass(), &THorizBarSeries::StaticClass(), &TFastLineSeries::StaticClass()}) {
        EXPECT_NE(SeriesTypeRegistry->FindSeriesType(*type), nullptr) << type->Name;
        EXPECT_EQ(GetClass(type->Name), type);
    }
    ASSERT_NE(ToolTypeRegistry, nullptr);
    EXPECT_EQ(ToolTypeRegistry->Count(), 0);
}

TEST(Startup, BasicFunctionsComeAfterTheSeriesTypes) {
    ASSERT_NE(SeriesTypeRegistry, nullptr);
    // -1 means not found. The loop runs to the end, so the last match counts.
    int bar = -1, add = -1;
    for (int i = 0; i < SeriesTypeRegistry->Count(); ++i) {
        const TPlotSeriesType* t = SeriesTypeRegistry->GetSeriesType(i);
        if (t->SeriesClass == &TBarSeries::StaticClass()) bar = i;
        if (t->FunctionClass == &TAddPlotFunction::StaticClass()) add = i;
    }
    ASSERT_GE(add, 0);
    EXPECT_GT(add, bar);
    // The eight entries from add to add + 7 must exist before the last is read: with add at 10,
    // the registry needs at least 18.
    ASSERT_LT(add + 7, SeriesTypeRegistry->Count());
    EXPECT_EQ(SeriesTypeRegistry->GetSeriesType(add + 7)->FunctionClass, &TCustomPlotFunction::StaticClass());
}

} // namespace
} // namespace sx::startup_test
