// What the program's start leaves for the chart editors.
#include "chart/series/registry.h"
#include "chart/types/bar.h"
#include "chart/types/fastline.h"

#include <gtest/gtest.h>

namespace sx::startup_test {
namespace {

TEST(Startup, StandardSeriesTypesAreRegistered) {
    ASSERT_NE(SeriesTypeRegistry, nullptr);
    for (const TClassInfo* type :
         {&TBarSeries::StaticClass(), &THorizBarSeries::StaticClass(), &TFastLineSeries::StaticClass()}) {
        EXPECT_NE(SeriesTypeRegistry->FindSeriesType(*type), nullptr) << type->Name;
        EXPECT_EQ(GetClass(type->Name), type);
    }
    ASSERT_NE(ToolTypeRegistry, nullptr);
    EXPECT_EQ(ToolTypeRegistry->Count(), 0);
}

} // namespace
} // namespace sx::startup_test
