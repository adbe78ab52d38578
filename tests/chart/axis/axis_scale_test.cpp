// The numbers of an axis: label steps, value <-> pixel against the literal
// formulas, limits, margins and the checks of its property writes.
#include "chart/axis/axis.h"
#include "chart/axis/axis_oracle.h"
#include "chart/base/chartmessages.h"
#include "chart/base/plotutils.h"
#include "chart/chartenv.h"
#include "chart/testpanel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>

namespace sx {
namespace {

TEST(AxisSteps, NextNiceStepClimbsTheOneTwoFiveSequence) {
    const struct {
        double step, next;
    } cases[] = {{1, 2}, {2, 5}, {3, 5}, {5, 10}, {10, 20}, {0.3, 0.5}, {7, 10}, {99, 100}, {0.05, 0.1}, {1e-7, 2e-7}};
    // The tolerance grows with the expected step, so 1e-7 is checked as strictly as 100.
    for (const auto& c : cases) EXPECT_NEAR(NextNiceStep(c.step), c.next, c.next * 1e-12) << c.step;
    // Strictly above the step down to the subnormals, where tenths round
    // back onto the step, and up to the largest double.
    const double beyond[] = {std::numeric_limits<double>::denorm_min(), 1e-323, 1e-322, 2e-322, 1e-315,
                             1e-310, std::numeric_limits<double>::min(), 1e308, std::numeric_limits<double>::max()};
    // A step that came back unchanged would keep a search that climbs by NextNiceStep from ever
    // ending. Above the largest double only infinity is left.
    for (double t : beyond) EXPECT_GT(NextNiceStep(t), t) << t;
    // 1e-323 reads as two units of the smallest subnormal, so the step moves up by one unit.
    EXPECT_EQ(NextNiceStep(std::numeric_limits<double>::denorm_min()), 1e-323);
}

TEST(AxisSteps, ValueIncrementsForTheRoomOfTheLabels) {
    // 500 px, labels 30 px wide and 10 % apart: Round(500 / 33) = 15 labels.
    EXPECT_EQ(LabelCountForSize(500, 30, 10), 15);
    // Without separation 500 / 30 = 16.7 rounds to 17. A label width of 0, in the next line, gives
    // 1 and not a division by zero.
    EXPECT_EQ(LabelCountForSize(500, 30, 0), 17);
    EXPECT_EQ(LabelCountForSize(500, 0, 10), 1);
    // The first row divides by one more than the labels, 255 / 16 = 15.9375, and takes the next
    // nice step. A requested step is raised only while it gives too many labels: 100 / 7 = 14 and
    // 100 / 10 = 10 are more than 5, 100 / 20 = 5 fits. With minimumOne a result below 1, such as
    // 0.5, becomes 1.
    const struct {
        const char* what;
        double range;
        int n;
        double requested;
        bool minimumOne;
        double step;
    } cases[] = {
        {"0..255 with 15 labels: 15.9375 becomes 20", 255, 15, 0, false, 20},
        {"a requested 7 on 0..100 for 5 labels: 10, then 20", 100, 5, 7, false, 20},
        {"range 0", 0, 10, 0, false, 1},
        {"0..3 for 10 labels", 3, 10, 0, false, 0.5},
        {"0..3 when a series has no more points than labels", 3, 10, 0, true, 1},
        {"a requested step that fits stays", 100, 20, 25, false, 25},
        {"a huge range", 1e300, 10, 0, false, 1e299},
        // From 1e-12 up to 1e299 the search climbs over 900 steps.
        {"a tiny requested step over a huge range", 1e300, 10, 1e-12, false, 1e299},
        {"a range in the subnormals ends at the smallest step", 1e-322, 10, 0, false, kMinAxisIncrement},
        {"the smallest range", std::numeric_limits<double>::denorm_min(), 10, 0, false, kMinAxisIncrement},
        {"the largest range", std::numeric_limits<double>::max(), 10, 0, false, 2e307},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(ValueIncrement(c.range, c.n, c.requested, c.minimumOne), c.step, c.step * 1e-12) << c.what;
    // NaN equals nothing, itself included, so it is tested with isnan. NaN and infinity come back
    // as they are, where a climbing search would find no step that fits.
    EXPECT_TRUE(std::isnan(ValueIncrement(std::numeric_limits<double>::quiet_NaN(), 10, 0, false)));
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(ValueIncrement(inf, 10, 0, false), inf);
}

TEST(AxisSteps, DateTimeIncrementsClimbTheTable) {
    // Ranges and steps are in days. The smallest step that gives no more than n labels wins: one
    // day over 3 days gives 3, while twelve hours would give 6, too many for 4. Past the table the
    // year is doubled until it fits: 3650 / 365 = 10, then 5, then 2.5 for room for 3.
    const struct {
        const char* what;
        double range;
        int n;
        double requested;
        double step;
    } cases[] = {
        {"3 days, room for 10: twelve hours (6 labels)", 3, 10, 0, DateTimeStep[dtTwelveHours]},
        {"3 days, room for 4: one day", 3, 4, 0, DateTimeStep[dtOneDay]},
        {"an hour, room for 5: fifteen minutes", 1.0 / 24, 5, 0, DateTimeStep[dtFifteenMinutes]},
        {"ten years, room for 3: doubled years", 3650, 3, 0, 4 * 365.0},
        {"a requested week over 3 weeks", 21, 10, 7, 7},
        {"range 0", 0, 10, 0, DateTimeStep[dtOneMicroSecond]},
    };
    for (const auto& c : cases) EXPECT_NEAR(DateTimeIncrement(c.range, c.n, c.requested), c.step, c.step * 1e-9) << c.what;
}

TEST(AxisSteps, TheAxisAsksForAStepByItsSizeAndTheLabelsCount) {
    TChartAxis axis;
    // Limits, RecalcLimits and SetPositions come first, because the increments are worked out from
    // the current range and the current length in pixels.
    axis.SetMinMax(0, 100);
    axis.RecalcLimits();
    axis.SetPositions(0, 500);
    axis.SetIncrement(7);
    EXPECT_EQ(axis.IncrementFor(5), 20);
    // No labels at all gives the smallest step and not a division by zero.
    EXPECT_EQ(axis.IncrementFor(0), kMinAxisIncrement);
    // 500 / (30 + 3) = 15 labels; a 7 fits them.
    EXPECT_EQ(axis.IncrementForSize(30), 7);

    // Room for 10 labels over 0..3: a series of at most as many points as
    // that keeps the step at 1 or more; one point more, and 0.5 fits.
    const struct {
        // The counts stand on both sides of the 10 labels asked for, and 10 itself still holds the
        // step at 1.
        int points;
        double step;
    } cases[] = {{9, 1}, {10, 1}, {11, 0.5}};
    for (const auto& c : cases) {
        test::TTestPanel panel;
        auto* s = new TChartSeries;
        s->SetParentChart(&panel);
        // Spreads the points evenly so that the first is at 0 and the last at 3. With at least 9
        // points the divisor is never 0.
        for (int i = 0; i < c.points; ++i) s->AddXYPoint(3.0 * i / (c.points - 1), 1);
        TChartAxis& bottom = panel.BottomAxis();
        bottom.SetMinMax(0, 3);
        bottom.RecalcLimits();
        bottom.SetPositions(0, 500);
        EXPECT_EQ(bottom.IncrementFor(10), c.step) << c.points << " points";
    }
}

// ---------------------------------------------------------------- positions

struct AxisUnderTest {
    // Builds the library axis for one AxisCase, and in limits the matching input for the oracle. A
    // depth axis is a class of its own and gets no orientation.
    explicit AxisUnderTest(const oracle::AxisCase& c) {
        if (c.Depth) {
            owned = std::make_unique<TChartDepthAxis>();
        } else {
            owned = std::make_unique<TChartAxis>();
            owned->SetHorizontal(c.Horizontal);
        }
        TChartAxis& a = *owned;
        a.SetInverted(c.Inverted);
        // Set before the limits on purpose. SetLogarithmic raises when the limits are already
        // negative, and the random cases include negative minimums on logarithmic axes.
        a.SetLogarithmic(c.Logarithmic);
        a.SetMinMax(c.Minimum, c.Maximum);
        a.RecalcLimits();
        // SetMinMax keeps the two limits 1e-10 apart; the oracle sees them
        // as the axis does.
        limits = c;
        // Without this, a case with equal limits would give the oracle a range of 0 and the
        // centre, while the axis has a tiny range and scales by it.
        limits.Minimum = a.MinimumValue();
        limits.Maximum = a.MaximumValue();
        a.SetPositions(c.Start, c.End);
    }
    std::unique_ptr<TChartAxis> owned;
    oracle::AxisCase limits;
};

TEST(AxisPositions, StoredFunctionsGiveTheFormulasPixelsForRandomAxesAndValues) {
    // The fixed seed makes a failing case come back on the next run.
    std::mt19937_64 random(86);
    // Picks one of the given values at random; the list must not be empty, as its size is the
    // divisor.
    auto pick = [&](std::initializer_list<double> choices) {
        return *(choices.begin() + random() % choices.size());
    };
    std::uniform_real_distribution<double> unit(-1, 1);
    int compared = 0;
    for (int axisCase = 0; axisCase < 3000; ++axisCase) {
        oracle::AxisCase c;
        const double scale = pick({1, 1e-6, 1e3, 1e9});
        c.Minimum = unit(random) * scale;
        // Makes at least a quarter of the minimums positive, so that logarithmic axes also run
        // between real logarithms.
        if (random() % 4 == 0) c.Minimum = std::fabs(c.Minimum) + 1e-3;
        // Never below the minimum, so SetMinMax does not have to swap. The choice 0 makes the two
        // equal.
        c.Maximum = c.Minimum + pick({0, 1e-3, 1, 255}) * std::fabs(unit(random)) * scale;
        c.Start = int(random() % 600) - 100;
        // From 200 below Start to 1799 above it, so axes of length 0 and axes running backwards
        // are tried as well. The casts come before the subtraction, which would wrap around in the
        // unsigned type.
        c.End = c.Start + int(random() % 2000) - 200;
        c.Inverted = random() % 2;
        c.Logarithmic = random() % 2;
        c.Horizontal = random() % 2;
        c.Depth = random() % 8 == 0;
        AxisUnderTest t(c);
        for (int v = 0; v < 40; ++v) {
            // The factor runs from -0.75 to 2.25, so the values reach well past both limits as
            // well as between them.
            double x = t.limits.Minimum + (t.limits.Maximum - t.limits.Minimum) * (unit(random) + 0.5) * 1.5;
            // The first value of each axis is one that random choice would hardly give: 0 and -1
            // for the logarithm, huge and infinite ones for the clamp, and NaN.
            if (v == 0) x = pick({0, -1, 1e300, -1e300, std::numeric_limits<double>::infinity(),
                                  std::numeric_limits<double>::quiet_NaN()});
            // Stops at the first difference, so one wrong formula does not print thousands of
            // failures.
            ASSERT_EQ(t.owned->CalcPosValue(x), oracle::AxisPosition(t.limits, x))
                << "min " << c.Minimum << " max " << t.limits.Maximum << " " << c.Start << ".." << c.End << " inv "
                << c.Inverted << " log " << c.Logarithmic << " horiz " << c.Horizontal << " depth " << c.Depth
                << " x " << x;
            ++compared;
        }
    }
    // 3000 axes with 40 values each; shows that the loops really ran in full.
    EXPECT_EQ(compared, 120000);
}

TEST(AxisPositions, EdgesClampsAndTheInverse) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The axis runs from pixel 100 to 500, 4 pixels to a unit on 0..100. Value 25 is 100 pixels
    // from the minimum's end: 400 when that end is at 500, 200 when it is at 100. The centre is
    // 300.
    const struct {
        const char* what;
        bool horizontal, inverted, logarithmic;
        double minimum, maximum, value;
        int pixel;
    } cases[] = {
        {"linear start", true, false, false, 0, 100, 0, 100},
        {"linear end", true, false, false, 0, 100, 100, 500},
        {"linear inverted", true, true, false, 0, 100, 25, 400},
        {"vertical", false, false, false, 0, 100, 25, 400},
        {"vertical inverted", false, true, false, 0, 100, 25, 200},
        {"far beyond the end clamps", true, false, false, 0, 100, 1e12, kMaxPixel},
        {"far before the start clamps", true, false, false, 0, 100, -1e12, -kMaxPixel},
        {"NaN lands on 0", true, false, false, 0, 100, nan, 0},
        {"range 0 stands at the centre", true, false, false, 5, 5, 123, 300},
        {"logarithmic at 0 maps to the start", true, false, true, 1, 1000, 0, 100},
        {"logarithmic below 0 inverted maps to the end", true, true, true, 1, 1000, -3, 500},
        {"vertical logarithmic at 0 maps to the end", false, false, true, 1, 1000, 0, 500},
        {"logarithmic 10 of 1..1000", true, false, true, 1, 1000, 10, 233},
    };
    for (const auto& c : cases) {
        TChartAxis axis;
        axis.SetHorizontal(c.horizontal);
        axis.SetInverted(c.inverted);
        axis.SetLogarithmic(c.logarithmic);
        // Written one by one (SetMinMax would keep them 1e-10 apart).
        axis.SetAutomatic(false);
        // The maximum goes first, because SetMinimum raises when the new minimum is above the
        // maximum the axis holds at that moment.
        axis.SetMaximum(c.maximum);
        axis.SetMinimum(c.minimum);
        axis.RecalcLimits();
        axis.SetPositions(100, 500);
        EXPECT_EQ(axis.CalcPosValue(c.value), c.pixel) << c.what;
        // The way back is tried only where one exists. Clamped values, values of 0 or below and a
        // range of 0 have lost their origin, and NaN fails the first comparison.
        if (std::fabs(c.value) < 1e6 && c.value > 0 && c.minimum != c.maximum) {
            // On 1..1000 over 400 pixels one pixel is a factor of about 1.017, so rounding to a
            // whole pixel can move the value by nearly 1 %. The linear rows hit whole pixels
            // exactly.
            EXPECT_NEAR(axis.ValueAtPixel(c.pixel), c.value, c.logarithmic ? c.value * 0.02 : 1e-9) << c.what;
        }
    }
}

TEST(AxisPositions, SetMinMaxOrdersAndKeepsAMinimumRange) {
    TChartAxis axis;
    axis.SetMinMax(5, 5);
    EXPECT_EQ(axis.Minimum(), 5);
    // Equal limits leave the minimum alone and push the maximum up.
    EXPECT_EQ(axis.Maximum(), 5 + 1e-10);
    EXPECT_FALSE(axis.Automatic() || axis.AutomaticMinimum() || axis.AutomaticMaximum());
    // Limits given in the wrong order are swapped, not refused as SetMinimum and SetMaximum would
    // do.
    axis.SetMinMax(7, 3);
    EXPECT_EQ(axis.Minimum(), 3);
    EXPECT_EQ(axis.Maximum(), 7);
}

TEST(AxisPositions, MarginsKeepTheDataClearOfTheAxisEnds) {
    // The start margin is counted from pixel 0 and the end margin from pixel 100, whichever limit
    // stands there. On the inverted horizontal axis with margins 10 and 20 the maximum is
    // therefore at 10 and the minimum at 100 - 20 = 80.
    const struct {
        bool horizontal, inverted, logarithmic;
        int startMargin, endMargin;
        int minimumPixel, maximumPixel;
    } cases[] = {
        {true, false, false, 10, 10, 10, 90},
        {true, true, false, 10, 20, 80, 10},
        {false, false, false, 10, 20, 80, 10},
        {false, true, false, 10, 20, 10, 80},
        {true, false, true, 10, 10, 10, 90},
    };
    for (const auto& c : cases) {
        TChartAxis axis;
        axis.SetHorizontal(c.horizontal);
        axis.SetInverted(c.inverted);
        axis.SetLogarithmic(c.logarithmic);
        axis.SetMinMax(c.logarithmic ? 1 : 0, 100);
        axis.RecalcLimits();
        axis.SetPositions(0, 100);
        // Needs the limits and positions set above, since it turns pixels into values.
        axis.ShrinkByMargins(c.startMargin, c.endMargin);
        // The ends stay where they were and the scale gives way: with 10 pixels on each side
        // 0..100 fills 80 pixels, as if the axis ran from -12.5 to 112.5.
        EXPECT_EQ(axis.IStartPos(), 0);
        EXPECT_EQ(axis.IEndPos(), 100);
        EXPECT_EQ(axis.CalcPosValue(c.logarithmic ? 1 : 0), c.minimumPixel) << c.horizontal << c.inverted;
        EXPECT_EQ(axis.CalcPosValue(100), c.maximumPixel) << c.horizontal << c.inverted;
    }
}

TEST(AxisPositions, SizeOfAValue) {
    TChartAxis axis;
    axis.SetMinMax(0, 50);
    axis.RecalcLimits();
    axis.SetPositions(0, 200);
    // 200 pixels over 50 units make 4 for each, so 10 is 40 pixels long. A negative value has no
    // length and gives 0.
    EXPECT_EQ(axis.SizeOfValue(10), 40);
    EXPECT_EQ(axis.SizeOfValue(-10), 0);
    axis.SetMinMax(1, 100);
    axis.SetLogarithmic(true);
    // The stored limits take effect through this call; the positions 0 to 200 are still those set
    // above.
    axis.RecalcLimits();
    // 10 lies halfway between 1 and 100 by logarithm, hence half of the 200 pixels.
    EXPECT_EQ(axis.SizeOfValue(10), 100);
}

// ---------------------------------------------------------------- writes

TEST(AxisWrites, FailingWritesRaiseTheirTextAndKeepTheValue) {
    test::EnsureChartLibrary();
    // The rows start from the limits 10..100, so a minimum of 200 and a maximum of 5 are each
    // wrong against the other limit. The read function returns the property that the write must
    // leave alone, as a double even for flags.
    const struct {
        const char* what;
        std::function<void(TChartAxis&)> write;
        std::function<double(const TChartAxis&)> read;
        std::string message;
    } cases[] = {
        {"negative increment", [](TChartAxis& a) { a.SetIncrement(-1); }, [](const TChartAxis& a) { return a.Increment(); },
         "Axis increment must be >= 0"},
        {"minimum above maximum", [](TChartAxis& a) { a.SetMinimum(200); },
         [](const TChartAxis& a) { return a.Minimum(); }, "Axis Minimum Value must be <= Maximum"},
        {"maximum below minimum", [](TChartAxis& a) { a.SetMaximum(5); },
         [](const TChartAxis& a) { return a.Maximum(); }, "Axis Maximum Value must be >= Minimum"},
        {"negative labels separation", [](TChartAxis& a) { a.SetLabelsSeparation(-1); },
         [](const TChartAxis& a) { return double(a.LabelsSeparation()); }, "Labels Separation % must be greater than 0"},
        {"logarithmic base below 2", [](TChartAxis& a) { a.SetLogarithmicBase(1.5); },
         [](const TChartAxis& a) { return a.LogarithmicBase(); }, "Axis Logarithmic Base should be >= 2"},
        {"logarithmic over negative limits",
         [](TChartAxis& a) {
             // This first write succeeds and changes the limits; the second one raises. The row
             // therefore reads the logarithmic flag, not the limits.
             a.SetMinMax(-5, 100);
             a.SetLogarithmic(true);
         },
         [](const TChartAxis& a) { return double(a.Logarithmic()); }, "Logarithmic Axis Min and Max values should be >= 0"},
    };
    for (const auto& c : cases) {
        TChartAxis axis;
        axis.SetMinMax(10, 100);
        const double before = c.read(axis);
        try {
            c.write(axis);
            // Reached only when the write returned normally. An exception of another type is not
            // caught here and fails the test too.
            ADD_FAILURE() << c.what << " did not raise";
        } catch (const AxisException& e) {
            EXPECT_EQ(e.Message(), c.message) << c.what;
        }
        // The check has to come before the store: a setter that stored first and then raised would
        // fail here.
        EXPECT_EQ(c.read(axis), before) << c.what;
    }
}

TEST(AxisWrites, ReadingAStreamSkipsTheLimitAndBaseChecks) {
    test::TTestPanel panel;
    TChartAxis& axis = panel.BottomAxis();
    axis.SetMinMax(0, 10);
    // Properties arrive from a stream one by one, so a new minimum may stand above the old maximum
    // until the maximum is read as well.
    panel.SetLoading(true);
    axis.SetMinimum(50);
    axis.SetLogarithmicBase(1);
    panel.SetLoading(false);
    // The end of loading repairs nothing: the crossed limits and the base of 1 stay as written,
    // and the drawing code has to cope with them.
    EXPECT_EQ(axis.Minimum(), 50);
    EXPECT_EQ(axis.Maximum(), 10);
    EXPECT_EQ(axis.LogarithmicBase(), 1);
}

TEST(AxisWrites, AutomaticSwitchesFollowEachOther) {
    TChartAxis axis;
    // One fixed limit is enough to make the axis no longer automatic, while the other limit keeps
    // its own switch.
    axis.SetAutomaticMinimum(false);
    EXPECT_FALSE(axis.Automatic());
    EXPECT_TRUE(axis.AutomaticMaximum());
    axis.SetAutomaticMinimum(true);
    // Automatic comes back by itself as soon as both limits are automatic again. Written directly,
    // as below, it sets both switches at once.
    EXPECT_TRUE(axis.Automatic());
    axis.SetAutomatic(false);
    EXPECT_FALSE(axis.AutomaticMinimum() || axis.AutomaticMaximum());
    axis.SetAutomatic(true);
    EXPECT_TRUE(axis.AutomaticMinimum() && axis.AutomaticMaximum());
}

} // namespace
} // namespace sx
