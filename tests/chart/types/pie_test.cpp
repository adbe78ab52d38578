// Pie series: slice angles (rotation, part circles, all zeros), the other
// slice and its legend rows, exploding, the chart's 3D view while a pie is
// shown, hit tests, sample values and gallery, and pie_112.png.
#include "chart/control/chart.h"
#include "chart/control/legend.h"
#include "chart/types/pie.h"
#include "chart/types/typeschart.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <numbers>

namespace pie_test {
using namespace sx;
using test::TypesChart;
using Calls = std::vector<std::string>;
constexpr double Pi = std::numbers::pi;

// Marks start out visible on a pie (SamplesAndGallery checks this), so this helper turns them off;
// BadValuesDrawAndRaiseNothing turns them back on for its own drawings. Points get neither label
// nor colour here; AddGroupedPie is the helper that sets both.
TPieSeries* AddPie(TypesChart& chart, std::initializer_list<double> values) {
    auto* pie = chart.Add<TPieSeries>();
    pie->Marks().SetVisible(false);
    for (double v : values) pie->AddValue(v);
    return pie;
}

// The angles are held in radians. Converting them to degrees leaves tiny floating-point errors, so
// each end is rounded to three decimals, which lets the tests compare whole vectors with ==: an
// end of Pi / 2 comes out as exactly 90.
std::vector<double> EndDegrees(const TPieSeries& pie) {
    std::vector<double> ends;
    for (const auto& a : pie.Angles()) ends.push_back(std::round(a.End * 180 / Pi * 1000) / 1000);
    return ends;
}

// Each end is the running share of the total times the angle size. For 1, 1, 2 the total is 4, so
// a full circle gives 90, 180 and 360, and a half pie gives 45, 90 and 180. With -1 and 3 the
// sizes 1 and 3 are added, again 4, so the first slice ends at 90. All zeros leave no total to
// divide by, and every end is then the angle size.
TEST(Pies, SliceAnglesFollowTheValues) {
    const struct {
        const char* what;
        std::initializer_list<double> values;
        int angleSize;
        std::vector<double> ends;
    } cases[] = {
        {"1, 1, 2", {1, 1, 2}, 360, {90, 180, 360}},
        {"a half pie", {1, 1, 2}, 180, {45, 90, 180}},
        {"negatives count by size", {-1, 3}, 360, {90, 360}},
        {"all zeros end at the angle size", {0, 0, 0}, 360, {360, 360, 360}},
        {"a single point", {5}, 360, {360}},
    };
    for (const auto& c : cases) {
        TypesChart chart(false);
        auto* pie = AddPie(chart, c.values);
        pie->SetAngleSize(c.angleSize);
        // The angles are read only after a drawing, once the angle size is in place.
        chart.Draw();
        EXPECT_EQ(EndDegrees(*pie), c.ends) << c.what;
    }
}

// A Pie call lists the bounding box, then the point where the slice starts and the point where it
// ends. Angles grow counter-clockwise from three o'clock while y grows downwards, so a quarter
// slice runs from (400,100) to (200,0). In the upper half the first slice covers 45 degrees: x is
// 200 + 200 * 0.707 = 341 and y is 100 - 100 * 0.707 = 29. Each start must repeat the previous end
// to the pixel, or gaps would show between slices.
TEST(Pies, TwoDimensionalSlicesStartWhereTheLastEnded) {
    // The circle: the 400 x 200 chart, radii 200 and 100 round (200, 100).
    const struct {
        const char* what;
        int rotation, angleSize;
        Calls pies;
    } cases[] = {
        {"from three o'clock",
         0,
         360,
         {"Pie(0,0,400,200,400,100,200,0)", "Pie(0,0,400,200,200,0,0,100)", "Pie(0,0,400,200,0,100,400,100)"}},
        {"rotated to twelve o'clock",
         90,
         360,
         {"Pie(0,0,400,200,200,0,0,100)", "Pie(0,0,400,200,0,100,200,200)", "Pie(0,0,400,200,200,200,200,0)"}},
        {"the upper half",
         0,
         180,
         {"Pie(0,0,400,200,400,100,341,29)", "Pie(0,0,400,200,341,29,200,0)", "Pie(0,0,400,200,200,0,0,100)"}},
    };
    for (const auto& c : cases) {
        TypesChart chart(false);
        auto* pie = AddPie(chart, {1, 1, 2});
        pie->SetRotationAngle(c.rotation);
        pie->SetAngleSize(c.angleSize);
        chart.Draw();
        EXPECT_EQ(chart.Calls("Pie"), c.pies) << c.what;
    }
}

TEST(Pies, RotationIsStoredModulo360) {
    TPieSeries pie;
    // The remainder of a negative number is negative in C++, so -10 needs a full turn added to
    // become 350; 725 loses two turns and leaves 5.
    const int cases[][2] = {{370, 10}, {360, 0}, {-10, 350}, {725, 5}};
    for (const auto& c : cases) {
        pie.SetRotationAngle(c[0]);
        EXPECT_EQ(pie.RotationAngle(), c[1]) << c[0];
    }
}

// The values add up to 100, so each one is also its own percentage. 3 and 2 lie below 10 and are
// summed into a fifth point of value 5.
TEST(Pies, SmallSlicesJoinTheOtherSliceAtEachDrawing) {
    TypesChart chart(false);
    auto* pie = AddPie(chart, {50, 45, 3, 2});
    pie->OtherSlice().SetStyle(poBelowPercent);
    pie->OtherSlice().SetValue(10);
    // The second pass shows that grouping starts afresh: the other point of the first drawing must
    // neither stay beside a new one nor be counted in the total, which would change both the count
    // of 5 and the angles.
    for (int drawing = 0; drawing < 2; ++drawing) {
        chart.Draw();
        // This has to stop the test on failure, because the lines below read index 4.
        ASSERT_EQ(pie->XValues().Count(), 5) << drawing;
        EXPECT_EQ(pie->YValues().Value(4), 5);
        EXPECT_EQ(pie->Labels().GetLabel(4), "Other");
        // The other point is recognised by this special X value, not by its position or its label.
        EXPECT_EQ(pie->XValues().Value(4), PieOtherFlag);
        EXPECT_TRUE(pie->IsGrouped(2));
        EXPECT_TRUE(pie->IsGrouped(3));
        // Three legend rows: 50, 45 and the other slice.
        EXPECT_EQ(pie->ValuesCount(), 3);
        // Rows 0 and 1 are the points 50 and 45. Row 2 skips the grouped points 2 and 3 and lands
        // on the other point at index 4.
        EXPECT_EQ(pie->LegendToValueIndex(2), 4);
        // The total counts the grouped values once.
        EXPECT_EQ(EndDegrees(*pie), (std::vector<double>{180, 342, 342, 342, 360}));
        // Five points are stored but three slices are drawn: the grouped ones have no width, as
        // both start and end at 342 degrees.
        EXPECT_EQ(chart.Calls("Pie").size(), 3u);
    }
    // Below a value, with its own text.
    pie->OtherSlice().SetStyle(poBelowValue);
    // Now 45, 3 and 2 are all below the limit and add up to 50. The count stays 5 because the new
    // other point takes the place of the old one.
    pie->OtherSlice().SetValue(46);
    pie->OtherSlice().SetText("Rest");
    chart.Draw();
    EXPECT_EQ(pie->XValues().Count(), 5);
    EXPECT_EQ(pie->YValues().Value(4), 50);
    EXPECT_EQ(pie->Labels().GetLabel(4), "Rest");
    // Grouping off: the other point is gone and the positions renumbered.
    pie->OtherSlice().SetStyle(poNone);
    chart.Draw();
    EXPECT_EQ(pie->XValues().Count(), 4);
    EXPECT_EQ(pie->ValuesCount(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(pie->XValues().Value(i), i);
}

// 50, 45, 3 and 2 labelled a to d; below 10 % joins the other slice.
TPieSeries* AddGroupedPie(TChart& chart, TColor other = clPlotColor) {
    // The limit set below is 10 percent, so c and d are grouped at the next drawing. Callers that
    // need another limit overwrite it before they draw. The parent chart is set first, and the pie
    // is returned as a plain pointer for the test to work with.
    auto* pie = new TPieSeries;
    pie->SetParentChart(&chart);
    pie->Marks().SetVisible(false);
    pie->AddValue(50, "a", clRed);
    pie->AddValue(45, "b", clGreen);
    pie->AddValue(3, "c", clBlue);
    pie->AddValue(2, "d", clFuchsia);
    pie->OtherSlice().SetStyle(poBelowPercent);
    pie->OtherSlice().SetValue(10);
    pie->OtherSlice().SetColor(other);
    return pie;
}

// What the first column holds depends on the legend's text style: the label with ltsPlain, the
// value with ltsValue. The rows are those of the last drawing, so the chart must be drawn first.
std::vector<std::string> FirstColumn(const TCustomChartLegend& legend) {
    std::vector<std::string> texts;
    for (const TLegendItemText& item : legend.Items()) texts.push_back(item[0]);
    return texts;
}

TEST(Pies, TheOtherSliceLegendListsTheGroupedPoints) {
    using Texts = std::vector<std::string>;
    // Each case gives the limit in percent, the settings for the other slice's legend, and the
    // rows then expected in that legend and in the chart's own. A hidden legend lists no rows even
    // when points are grouped. With a limit of 1 neither 3 nor 2 is below it, so the other legend
    // is empty although visible and the chart's legend shows all four points.
    const struct {
        const char* what;
        double below;
        std::function<void(TChartLegend&)> set;
        Texts other, chart;
    } cases[] = {
        {"hidden as made", 10, [](TChartLegend&) {}, {}, {"a", "b", "Other"}},
        {"shown", 10,
         [](TChartLegend& l) {
             l.SetVisible(true);
             l.SetTextStyle(ltsPlain);
         },
         {"c", "d"}, {"a", "b", "Other"}},
        // Its text style is for its own rows only.
        {"values", 10,
         [](TChartLegend& l) {
             l.SetVisible(true);
             l.SetTextStyle(ltsValue);
         },
         {"3", "2"}, {"a", "b", "Other"}},
        {"inverted", 10,
         [](TChartLegend& l) {
             l.SetVisible(true);
             l.SetTextStyle(ltsPlain);
             l.SetInverted(true);
         },
         {"d", "c"}, {"a", "b", "Other"}},
        {"nothing grouped", 1,
         [](TChartLegend& l) {
             l.SetVisible(true);
             l.SetTextStyle(ltsPlain);
         },
         {}, {"a", "b", "c", "d"}},
        // c is 3 % of the total: at the limit, not below it.
        {"a slice exactly at the limit stays", 3,
         [](TChartLegend& l) {
             l.SetVisible(true);
             l.SetTextStyle(ltsPlain);
         },
         {"d"}, {"a", "b", "c", "Other"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TTraceChart chart;
        chart.Legend().SetTextStyle(ltsPlain);
        auto* pie = AddGroupedPie(chart);
        pie->OtherSlice().SetValue(c.below);
        // Reading the legend creates it, so even the hidden case has one to inspect.
        TChartLegend& other = pie->OtherSlice().Legend();
        c.set(other);
        chart.Draw();
        EXPECT_EQ(FirstColumn(other), c.other);
        EXPECT_EQ(FirstColumn(chart.Legend()), c.chart);
        // Each row drawn once, inside the legend's frame.
        for (const std::string& text : c.other) {
            int drawn = 0;
            for (const std::string& call : chart.Trace.Calls("TextOut")) {
                // A recorded call ends with the quoted text, as in ,"c"). Matching the comma and
                // the opening quote as well keeps a longer text that merely ends in c from
                // counting.
                const std::string tail = ",\"" + text + "\")";
                // The length is compared first because the sizes are unsigned: subtracting a
                // longer tail would wrap round to a huge position.
                if (call.size() < tail.size() || call.compare(call.size() - tail.size(), tail.size(), tail) != 0)
                    continue;
                ++drawn;
                int x = 0, y = 0;
                ASSERT_EQ(std::sscanf(call.c_str(), "TextOut(%d,%d", &x, &y), 2) << call;
                EXPECT_TRUE(x > other.ShapeBounds.Left && x < other.ShapeBounds.Right && y > other.ShapeBounds.Top &&
                            y < other.ShapeBounds.Bottom)
                    << call;
            }
            // A grouped point that was listed in the chart's legend too would be drawn twice and
            // fail here.
            EXPECT_EQ(drawn, 1) << text;
        }
        // Outside its drawing the series answers for the chart's legend.
        EXPECT_EQ(pie->ValuesCount(), int(c.chart.size()));
    }
}

TEST(Pies, TheOtherSliceLegendBelongsToItsPie) {
    test::TTraceChart chart;
    auto* pie = AddGroupedPie(chart);
    // LegendIfAny only looks, while Legend creates, so this check has to come before the first
    // call of Legend.
    EXPECT_EQ(pie->OtherSlice().LegendIfAny(), nullptr);
    EXPECT_EQ(pie->OwnLegend(), nullptr);
    // Made on first read: hidden, on the pie's chart, listing the pie.
    TChartLegend& made = pie->OtherSlice().Legend();
    EXPECT_FALSE(made.Visible());
    EXPECT_EQ(made.Chart(), &chart);
    EXPECT_EQ(made.LegendSeries(), pie);
    EXPECT_EQ(pie->OwnLegend(), nullptr) << "outside its drawing";

    // Writing a legend copies it and keeps the pie as its series.
    TChartLegend model(&chart);
    model.SetAlignment(laLeft);
    model.SetVisible(true);
    // The settings are copied into the existing object, so the reference made stays valid and the
    // local model need not outlive the call.
    pie->OtherSlice().SetLegend(&model);
    EXPECT_EQ(pie->OtherSlice().LegendIfAny(), &made);
    EXPECT_EQ(made.Alignment(), laLeft);
    EXPECT_EQ(made.LegendSeries(), pie);

    // Assign: copied when the source has one, freed when it has none.
    auto* second = AddGroupedPie(chart);
    second->OtherSlice().Assign(pie->OtherSlice());
    ASSERT_NE(second->OtherSlice().LegendIfAny(), nullptr);
    EXPECT_EQ(second->OtherSlice().LegendIfAny()->Alignment(), laLeft);
    EXPECT_EQ(second->OtherSlice().Legend().LegendSeries(), second);
    // A default other slice has no legend, so assigning it takes away the one that second has just
    // received.
    second->OtherSlice().Assign(TPieOtherSlice());
    EXPECT_EQ(second->OtherSlice().LegendIfAny(), nullptr);

    // Moving to another chart takes the legend along, settings and all.
    test::TTraceChart next;
    // From here on the legend is asked for afresh each time, so the checks pin its settings and
    // its chart, not its address.
    pie->SetParentChart(&next);
    ASSERT_NE(pie->OtherSlice().LegendIfAny(), nullptr);
    EXPECT_EQ(pie->OtherSlice().Legend().Chart(), &next);
    EXPECT_EQ(pie->OtherSlice().Legend().Alignment(), laLeft);
    EXPECT_EQ(pie->OtherSlice().Legend().LegendSeries(), pie);
    next.Draw();
    // The rows are c and d. They are listed because the visible setting was copied from the model
    // earlier; the legend was hidden when made.
    EXPECT_EQ(FirstColumn(pie->OtherSlice().Legend()).size(), 2u);
    pie->SetParentChart(nullptr);
    EXPECT_EQ(pie->OtherSlice().Legend().Chart(), nullptr);
    // The pie has just been taken off its chart, so the test deletes it itself.
    delete pie;

    // The earlier Assign left second without a legend, so one is made here for SetLegend(nullptr)
    // to remove.
    second->OtherSlice().Legend();
    second->OtherSlice().SetLegend(nullptr);
    EXPECT_EQ(second->OtherSlice().LegendIfAny(), nullptr);
}

TEST(Pies, ThePictureOfTheOtherSliceLegend) {
    test::EnsureChartLibrary();
    TChart chart;
    chart.resize(500, 300);
    chart.SetView3D(false);
    auto* pie = AddGroupedPie(chart, clYellow);
    TChartLegend& other = pie->OtherSlice().Legend();
    other.SetVisible(true);
    other.SetAlignment(laLeft);
    const QImage image = chart.grab().toImage();
    ASSERT_TRUE(image.save(test::OutputFile("pie_other_legend.png")));
    const TRect own = other.ShapeBounds, main = chart.Legend().ShapeBounds;
    // The two legends must not overlap, or a pixel could lie in both and the counts below would be
    // ambiguous.
    ASSERT_LT(own.Right, main.Left);
    // Where each colour shows: inside the other legend, inside the chart's
    // legend, elsewhere (the pie).
    const auto where = [&](unsigned rgb) {
        std::array<int, 3> n{};
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                // Only exact matches count, so pixels blended at the edges of slices or letters
                // are passed over.
                if (test::Rgb(image, x, y) != rgb) continue;
                const auto in = [&](const TRect& r) { return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom; };
                // Slot 0 is the other slice's legend, 1 the chart's legend and 2 everything else,
                // the same order as the three flags of the cases below.
                ++n[in(own) ? 0 : in(main) ? 1 : 2];
            }
        return n;
    };
    // Blue and fuchsia belong to c and d, which have no slice of their own and so show only in the
    // other legend. Yellow is the other slice's colour: it has a slice and a row in the chart's
    // legend, but no row in its own legend.
    const struct {
        const char* what;
        unsigned rgb;
        bool other, chart, pie;
    } cases[] = {
        {"a grouped point", 0x0000FF, true, false, false},
        {"the other grouped point", 0xFF00FF, true, false, false},
        {"the other slice", 0xFFFF00, false, true, true},
        {"a slice of its own", 0xFF0000, false, true, true},
    };
    for (const auto& c : cases) {
        const std::array<int, 3> n = where(c.rgb);
        EXPECT_EQ(n[0] > 0, c.other) << c.what;
        EXPECT_EQ(n[1] > 0, c.chart) << c.what;
        EXPECT_EQ(n[2] > 0, c.pie) << c.what;
    }
}

TEST(Pies, ExplodeBiggestTakesTheFirstOfEqualSlices) {
    TypesChart chart(false);
    auto* pie = AddPie(chart, {3, 5, 5});
    pie->SetExplodeBiggest(30);
    // The pull-out is stored as soon as it is set, so it can be read before any drawing; the pixel
    // offsets below need one.
    EXPECT_EQ(pie->ExplodedSlice(1), 30);
    EXPECT_EQ(pie->ExplodedSlice(2), 0);
    // An index past the last point answers 0 instead of failing.
    EXPECT_EQ(pie->ExplodedSlice(7), 0);
    chart.Draw();
    // The circle shrinks by half the pull-out; the slice moves out along
    // its middle.
    const TPoint d = pie->SliceOffset(1);
    // The slice runs from 3/13 to 8/13 of the circle, about 83 to 222 degrees. Its middle near 152
    // degrees points up and to the left, so the horizontal part of the offset cannot be zero.
    EXPECT_NE(d.X, 0);
    EXPECT_EQ(pie->SliceOffset(0), (TPoint{0, 0}));
    EXPECT_LT(pie->XRadius(), 200);
}

TEST(Pies, HitTestReachesAnExplodedSlice) {
    TypesChart chart(false);
    auto* pie = AddPie(chart, {1, 1, 2});
    chart.Draw();
    const int xc = pie->XCenter(), yc = pie->YCenter();
    // The slices end at 90, 180 and 360 degrees, so the three probes fall in the upper right, the
    // upper left and the lower half. A smaller y is higher up.
    EXPECT_EQ(pie->PointAtPixel(xc + 50, yc - 20), 0);
    EXPECT_EQ(pie->PointAtPixel(xc - 50, yc - 20), 1);
    EXPECT_EQ(pie->PointAtPixel(xc, yc + 20), 2);
    // Straight below, past the reach of the plain slice but within the
    // exploded one's.
    const int plainReach = int(std::hypot(pie->XRadius(), pie->YRadius()));
    EXPECT_EQ(pie->PointAtPixel(xc, yc + plainReach + 5), -1);
    pie->SetExplodedSlice(2, 50);
    chart.Draw();
    const TPoint d = pie->SliceOffset(2);
    // Pulling the slice out also shrinks the circle, so the offset, radii and centre are all read
    // again after the second drawing. The probes at -1 and +2 leave room for the fraction that
    // int() cuts off.
    const double reach = std::hypot(std::abs(d.X) + pie->XRadius(), std::abs(d.Y) + pie->YRadius());
    EXPECT_EQ(pie->PointAtPixel(pie->XCenter(), pie->YCenter() + int(reach) - 1), 2);
    EXPECT_EQ(pie->PointAtPixel(pie->XCenter(), pie->YCenter() + int(reach) + 2), -1);
}

// The chart's own view is given values that differ from the pie's in every setting own() compares,
// so the two checks can never both hold. Joining and leaving several times also shows that the
// saved view is not overwritten by the pie's view on a later round.
TEST(Pies, TheChartShowsThePieViewWhileAPieIsOnIt) {
    TypesChart chart(false);
    TView3DOptions& view = chart.panel.View3DOptions();
    view.SetOrthogonal(true);
    view.SetRotation(345);
    view.SetElevation(340);
    view.SetPerspective(15);
    const auto own = [&] {
        return view.Orthogonal() && view.Rotation() == 345 && view.Elevation() == 340 && view.Perspective() == 15;
    };
    const auto pies = [&] {
        return !view.Orthogonal() && view.Rotation() == 360 && view.Elevation() == 315 && view.Perspective() == 0 &&
               view.Tilt() == 0;
    };
    auto* pie = chart.Add<TPieSeries>();
    EXPECT_TRUE(pies()) << "joining";
    pie->SetActive(false);
    EXPECT_TRUE(own()) << "hidden";
    pie->SetActive(true);
    EXPECT_TRUE(pies()) << "shown again";
    pie->SetParentChart(nullptr);
    EXPECT_TRUE(own()) << "leaving";
    pie->SetParentChart(&chart.panel);
    EXPECT_TRUE(pies()) << "back";
    // The pie is still on the chart here, so its destruction alone must bring the chart's view
    // back.
    delete pie;
    EXPECT_TRUE(own()) << "gone";
}

TEST(Pies, BadValuesDrawAndRaiseNothing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A total of zero, a value that is no number, a sum that overflows to infinity (1e308 twice
    // exceeds the largest double) and a pie without points. Marks and grouping are switched on so
    // that their arithmetic meets these values too, first flat and then in 3D.
    const std::initializer_list<double> cases[] = {{0, 0}, {nan, 1}, {1e308, 1e308, 1}, {}};
    for (const auto& values : cases) {
        TypesChart chart(false);
        auto* pie = AddPie(chart, values);
        pie->Marks().SetVisible(true);
        pie->OtherSlice().SetStyle(poBelowPercent);
        pie->OtherSlice().SetValue(5);
        EXPECT_NO_THROW(chart.Draw());
        chart.panel.SetView3D(true);
        EXPECT_NO_THROW(chart.Draw());
    }
}

TEST(Pies, SamplesAndGallery) {
    TPieSeries pie;
    // A count of 0 asks for the default number of samples, which is 8 for a pie.
    pie.FillWithSamples(0);
    ASSERT_EQ(pie.ValuesCount(), 8);
    const char* labels[] = {"Cars", "Phones", "Tables", "Monitors", "Lamps", "Keyboards", "Bikes", "Chairs"};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(pie.Labels().GetLabel(i), labels[i]);
        EXPECT_GE(pie.YValues().Value(i), 1);
        EXPECT_LE(pie.YValues().Value(i), 1000);
    }
    Calls names;
    pie.FillSubGallery([&](const std::string& n) { names.push_back(n); });
    EXPECT_EQ(names, (Calls{"Normal", "Patterns", "Exploded", "Shadow", "Marks", "Semi Pie", "No Border",
                            "Dark Border"}));
    // The variant number is the position in the name list above, so 1 is Patterns and 7 is Dark
    // Border. Variant 4 also replaces the eight samples with two points of its own.
    const struct {
        int variant;
        bool (*applied)(TPieSeries&);
    } cases[] = {
        {1, [](TPieSeries& p) { return p.UsePatterns(); }},
        {2, [](TPieSeries& p) { return p.ExplodeBiggest() == 30; }},
        {3, [](TPieSeries& p) { return p.Shadow().HorizSize() == 10 && p.Shadow().VertSize() == 10; }},
        {4, [](TPieSeries& p) { return p.ValuesCount() == 2 && p.YValues().Value(1) == 60 && p.Labels().GetLabel(0) == "A"; }},
        {5, [](TPieSeries& p) { return p.AngleSize() == 180; }},
        {6, [](TPieSeries& p) { return !p.Pen().Visible(); }},
        {7, [](TPieSeries& p) { return p.DarkPen(); }},
    };
    for (const auto& c : cases) {
        // Each variant gets a new series, so settings left by one cannot make the next one pass.
        TPieSeries p;
        p.FillWithSamples(0);
        p.ApplySubGalleryVariant(c.variant);
        EXPECT_TRUE(c.applied(p)) << c.variant;
    }
    // No variant was applied to this pie, so these are the values it was built with.
    EXPECT_TRUE(pie.ColorEachPoint());
    EXPECT_TRUE(pie.Marks().Visible());
    EXPECT_EQ(pie.Marks().Callout().Length(), 8);
    EXPECT_EQ(pie.Shadow().Color(), TColor(0xA0A0A0));
    EXPECT_EQ(pie.YValues().Name(), "Pie");
}

TEST(Pies, ThePictureOfOneOneTwo) {
    test::EnsureChartLibrary();
    TChart chart;
    chart.resize(400, 300);
    chart.SetView3D(false);
    auto* pie = new TPieSeries;
    pie->SetParentChart(&chart);
    pie->AddValue(1, "one", clRed);
    pie->AddValue(1, "two", clGreen);
    pie->AddValue(2, "four", clYellow);
    const QImage image = chart.grab().toImage();
    ASSERT_TRUE(image.save(test::OutputFile("pie_112.png")));
    // The marks stay visible in this test, so the circle's size is not assumed but read from the
    // pie after it has been painted.
    const int xc = pie->XCenter(), yc = pie->YCenter(), xr = pie->XRadius(), yr = pie->YRadius();
    ASSERT_GT(xr, 20);
    ASSERT_GT(yr, 20);
    // Half of each radius along both axes is about 0.71 of the way to the edge and in the middle
    // of a quarter, well away from the outline and from the borders between slices. The last two
    // probes both lie in the slice of value 2, which fills the lower half.
    EXPECT_EQ(test::Rgb(image, xc + xr / 2, yc - yr / 2), 0xFF0000u);  // upper right
    EXPECT_EQ(test::Rgb(image, xc - xr / 2, yc - yr / 2), 0x008000u);  // upper left
    EXPECT_EQ(test::Rgb(image, xc - xr / 2, yc + yr / 2), 0xFFFF00u);  // lower half
    EXPECT_EQ(test::Rgb(image, xc + xr / 2, yc + yr / 2), 0xFFFF00u);
    // No walls and no axes: the corners of the plot are the panel's colour.
    const TRect& plot = chart.ChartRect;
    EXPECT_EQ(test::Rgb(image, plot.Left + 1, plot.Bottom - 1), test::Rgb(image, plot.Left + 1, plot.Top + 1));
    EXPECT_NE(test::Rgb(image, plot.Left + 1, plot.Bottom - 1), 0u);
}

} // namespace pie_test
