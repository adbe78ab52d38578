// The rows of the pie, bubble, arrow, Gantt and shape types in the series
// type registry: their place in the gallery's order, texts, pages and
// sample series.
#include "chart/series/registry.h"
#include "chart/types/arrow.h"
#include "chart/types/bubble.h"
#include "chart/types/gantt.h"
#include "chart/types/pie.h"
#include "chart/types/point.h"
#include "chart/types/shape.h"
#include "chart/chartenv.h"

#include <gtest/gtest.h>

namespace typerows_test {
using namespace sx;

int RowOf(const TClassInfo& type) {
    for (int i = 0; i < SeriesTypeRegistry->Count(); ++i)
        if (SeriesTypeRegistry->GetSeriesType(i)->SeriesClass == &type &&
            !SeriesTypeRegistry->GetSeriesType(i)->FunctionClass)
            return i;
    return -1;
}

TEST(SeriesTypeRows, PieBeforeTheFunctionsTheOthersAfterThem) {
    test::EnsureChartLibrary();
    RegisterStandardSeries();
    const struct {
        const TClassInfo& type;
        const char* description;
        const char* page;
        int samples;
    } rows[] = {
        {TBubbleSeries::StaticClass(), "Bubble", "Standard", 1},
        {TArrowSeries::StaticClass(), "Arrow", "Extended", 2},
        {TGanttSeries::StaticClass(), "Gantt", "Standard", 1},
        {TChartShape::StaticClass(), "Shape", "Standard", 2},
    };
    const int pie = RowOf(TPieSeries::StaticClass());
    EXPECT_EQ(pie, RowOf(TPointSeries::StaticClass()) + 1);
    EXPECT_EQ(*SeriesTypeRegistry->GetSeriesType(pie)->Description, "Pie");
    int previous = pie;
    for (const auto& r : rows) {
        const int row = RowOf(r.type);
        EXPECT_GT(row, previous) << r.description;
        const TPlotSeriesType* t = SeriesTypeRegistry->GetSeriesType(row);
        EXPECT_EQ(*t->Description, r.description);
        EXPECT_EQ(*t->GalleryPage, r.page);
        EXPECT_EQ(t->NumGallerySeries, r.samples);
        EXPECT_EQ(GetClass(r.type.Name), &r.type);
        previous = row;
    }
    // Every function row stands between the pie and the bubble.
    for (int i = 0; i < SeriesTypeRegistry->Count(); ++i)
        if (SeriesTypeRegistry->GetSeriesType(i)->FunctionClass) {
            EXPECT_GT(i, pie);
            EXPECT_LT(i, RowOf(TBubbleSeries::StaticClass()));
        }
    // The last four follow each other at the end of the standard types.
    EXPECT_EQ(RowOf(TChartShape::StaticClass()), RowOf(TBubbleSeries::StaticClass()) + 3);
}

} // namespace typerows_test
