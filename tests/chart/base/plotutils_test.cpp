/*
 * Checks the chart's helper functions for hit tests, date steps, sorting, texts, check boxes,
 * bitmaps and data export, mostly by running tables of inputs and expected results through them.
 * Several tests touch state of the whole process: format settings are swapped through scoped
 * objects, while the control hook and the clipboard are set by hand and reset before the locals
 * they refer to go away. Tests that paint or make widgets call EnsureChartLibrary first. Where an
 * independent answer is of use, a system program gives it: date confirms the calendar arithmetic
 * and cat reads back the saved file.
 */
#include "chart/base/plotutils.h"

#include "chart/chartenv.h"
#include "platform/clipboard.h"
#include "platform/datetime.h"
#include "platform/random.h"
#include "platform/streams.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <vector>

namespace sx {
namespace {

// ---------------------------------------------------------------- geometry

TEST(PlotGeometry, RectanglesHalveTowardZero) {
    // The sums are -151 and -61, and their halves -75.5 and -30.5 lose the fraction toward zero.
    // Rounding down would give -76 and -31.
    EXPECT_EQ(RectCenter({-101, -41, -50, -20}), (TPoint{-75, -30}));
    EXPECT_EQ(RectCenter({0, 0, 11, 5}), (TPoint{5, 2}));
    // The two edges add up to 4100000000, more than a 32-bit integer holds, so the centre cannot
    // come from a plain int sum.
    EXPECT_EQ(RectCenter({2000000000, 0, 2100000000, 0}), (TPoint{2050000000, 0})); // no overflow
    TRect r{10, 20, 0, 5};
    // Left and right are exchanged, and so are top and bottom, each pair for itself. The hit tests
    // below use the normalized result.
    NormalizeRect(r);
    EXPECT_EQ(r, (TRect{0, 5, 10, 20}));
    const struct {
        int x, y;
        bool inside;
    } points[] = {{0, 5, true}, {9, 19, true}, {10, 5, false}, {0, 20, false}, {-1, 5, false}};
    for (const auto& p : points) EXPECT_EQ(PointInsideRect(r, p.x, p.y), p.inside) << p.x << "," << p.y;
    EXPECT_DOUBLE_EQ(Hypotenuse(3, -4), 5);
}

// Both ends count as on the line, whichever is given first, and points beyond them do not. A
// slanted line is hit at the nearby whole pixel: from (0, 0) to (4, 10) the exact height at x = 3
// is 7.5, and 7 is a hit. In the last row the differences reach 134217726, whose products are far
// too large for 32 bits.
TEST(PlotGeometry, PointOnLine) {
    const struct {
        TPoint p, a, b;
        bool on;
    } cases[] = {
        {{5, 0}, {0, 0}, {10, 0}, true},   {{0, 0}, {0, 0}, {10, 0}, true},    {{10, 0}, {0, 0}, {10, 0}, true},
        {{5, 1}, {0, 0}, {10, 0}, false},  {{11, 0}, {0, 0}, {10, 0}, false},  {{-1, 0}, {0, 0}, {10, 0}, false},
        {{-1, 0}, {10, 0}, {0, 0}, false}, {{5, 5}, {10, 10}, {0, 0}, true},   {{5, 6}, {0, 0}, {10, 10}, false},
        {{3, 7}, {0, 0}, {4, 10}, true},   {{3, 11}, {0, 0}, {4, 10}, false},  {{0, 5}, {0, 0}, {0, 10}, true},
        {{0, 11}, {0, 10}, {0, 0}, false}, {{3, 3}, {3, 3}, {3, 3}, false}, // a point is no line
        // Coordinates as far out as the chart clamps them.
        {{0, 0}, {-67108863, -67108863}, {67108863, 67108863}, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsPointOnLine(c.p, c.a, c.b), c.on) << c.p.X << "," << c.p.Y;
        // The form with four numbers has to give the same answer as the one with two points.
        EXPECT_EQ(IsPointOnLine(c.p, c.a.X, c.a.Y, c.b.X, c.b.Y), c.on);
    }
}

// Edges follow the rectangle rule, left and top in, right and bottom out, so shapes side by side
// do not both claim a point on the shared edge. The L shape has (7, 3) in its notch: within its
// bounds yet outside. An empty polygon holds nothing.
TEST(PlotGeometry, PolygonTriangleAndEllipseHits) {
    const TPoint square[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const TPoint ell[] = {{0, 0}, {4, 0}, {4, 6}, {10, 6}, {10, 10}, {0, 10}};
    const struct {
        // The span just refers to the arrays above, so they have to outlive the table.
        std::span<const TPoint> polygon;
        TPoint p;
        bool inside;
    } polygons[] = {
        {square, {5, 10}, false}, // bottom edge: outside
        {square, {5, 0}, true},   // top edge: inside
        {square, {0, 5}, true},   {square, {10, 5}, false}, {square, {5, 5}, true}, {square, {-3, 5}, false},
        {ell, {7, 3}, false},     {ell, {7, 8}, true},      {ell, {2, 3}, true},    {{}, {0, 0}, false},
    };
    for (const auto& c : polygons) EXPECT_EQ(IsPointInPolygon(c.p, c.polygon), c.inside) << c.p.X << "," << c.p.Y;

    EXPECT_TRUE(IsPointInTriangle({5, 5}, 0, 10, 10, 0));
    // The triangle stands on y = 10 from x = 0 to 10 with its tip at y = 0, so near the tip's
    // height (1, 1) is far off to the side. The horizontal one lies the same way on its side, with
    // (9, 1) beyond its narrowing end.
    EXPECT_FALSE(IsPointInTriangle({1, 1}, 0, 10, 10, 0));
    EXPECT_TRUE(IsPointInHorizTriangle({5, 5}, 0, 10, 0, 10));
    EXPECT_FALSE(IsPointInHorizTriangle({9, 1}, 0, 10, 0, 10));

    // The box 10 by 20 has its centre at (5, 10) and half axes 5 and 10. The rim counts as inside,
    // while (1, 1) gives 0.64 + 0.81 = 1.45, more than 1. A box one pixel wide or high has a half
    // axis of 0 in whole numbers, and the answer is no instead of a division by zero.
    const struct {
        TRect r;
        TPoint p;
        bool inside;
    } ellipses[] = {
        {{0, 0, 10, 20}, {5, 10}, true},   {{0, 0, 10, 20}, {0, 10}, true},   {{0, 0, 10, 20}, {5, 0}, true},
        {{0, 0, 10, 20}, {1, 1}, false},   {{0, 0, 10, 20}, {11, 10}, false},
        {{5, 0, 6, 20}, {5, 10}, false}, // one pixel wide
        {{0, 7, 30, 8}, {15, 7}, false},   // one pixel high
        // Left of and above the origin: hit at the real centre.
        {{-100, -40, -50, -20}, {-75, -30}, true}, {{-100, -40, -50, -20}, {-75, -41}, false},
        {{-11, -3, 0, 0}, {-5, -1}, true},
    };
    for (const auto& c : ellipses) {
        EXPECT_EQ(IsPointInEllipse(c.p, c.r), c.inside) << c.r.Left << "," << c.r.Top << " " << c.p.X << "," << c.p.Y;
        EXPECT_EQ(IsPointInEllipse(c.p, c.r.Left, c.r.Top, c.r.Right, c.r.Bottom), c.inside);
    }
}

// ---------------------------------------------------------------- date-time

TEST(PlotDateTime, StepTable) {
    const double hour = 1.0 / 24;
    // Steps are fractions of a day and are matched with a little slack: an hour plus 1e-12 is
    // still the hour. The slack must stay small next to the finest step here, a microsecond of
    // about 1.16e-11.
    const struct {
        double value;
        int index;
    } finds[] = {{hour, dtOneHour}, {hour + 1e-12, dtOneHour}, {365, dtOneYear}, {1.0 / 86400e6, dtOneMicroSecond},
                 {0.3, dtNone}, {4, dtNone}, {0, dtNone}};
    for (const auto& f : finds) EXPECT_EQ(FindDateTimeStep(f.value), f.index) << f.value;
    // The result is the next table entry above the step, so 1.5 gives 2 and 182 gives 365. The
    // last entry also answers for a step beyond the table such as 400, and for one as tiny as
    // 1e-13.
    const struct {
        double step, next;
    } larger[] = {{hour, 2 * hour}, {2, 3}, {1.5, 2}, {182, 365}, {400, 365}, {1e-13, 365}, {7, 15}};
    for (const auto& l : larger) EXPECT_DOUBLE_EQ(NextLargerDateTimeStep(l.step), l.next) << l.step;

    TFormatSettings s;
    s.ShortDateFormat = "dd.mm.yy";
    s.ShortTimeFormat = "hh:nn";
    ScopedFormatSettings scoped(s);
    // Steps above one day are labelled with the date format, while one day and less get the time
    // format.
    EXPECT_EQ(PickDateTimeFormat(2), "dd.mm.yy");
    EXPECT_EQ(PickDateTimeFormat(1), "hh:nn");
    EXPECT_EQ(PickDateTimeFormat(hour), "hh:nn");
}

// The calendar steps and truncations, each result checked by coreutils'
// date, which counts the same days since 1899-12-30.
TEST(PlotDateTime, CalendarStepsAgreeWithDate) {
    enum Op { Forward, Back, Trunc };
    // Half-month steps land on the 1st or the 15th, and month steps on the 1st: two months on from
    // 2023-11-30 is 2024-01-01. Year steps keep the day, except that 29 February becomes the 28th.
    // Truncating to a multi-month step goes back to the first of the same month, not of the
    // period: six months turns 2024-12-31 into 2024-12-01.
    const struct {
        const char* from;
        Op op;
        int index;
        const char* to;
    } cases[] = {
        {"2023-12-14", Forward, dtHalfMonth, "2023-12-15"},
        {"2023-12-15", Forward, dtHalfMonth, "2024-01-01"},
        {"2023-12-31", Forward, dtHalfMonth, "2024-01-01"},
        {"2024-01-01", Forward, dtHalfMonth, "2024-01-15"},
        {"1900-02-28", Forward, dtHalfMonth, "1900-03-01"},
        {"2024-03-16", Back, dtHalfMonth, "2024-03-15"},
        {"2024-03-15", Back, dtHalfMonth, "2024-03-01"},
        {"2024-03-02", Back, dtHalfMonth, "2024-03-01"},
        {"2024-03-01", Back, dtHalfMonth, "2024-02-15"},
        {"2024-01-01", Back, dtHalfMonth, "2023-12-15"},
        {"2024-01-31", Forward, dtOneMonth, "2024-02-01"},
        {"2024-02-29", Forward, dtOneMonth, "2024-03-01"},
        {"2023-12-20", Forward, dtOneMonth, "2024-01-01"},
        {"2024-01-01", Back, dtOneMonth, "2023-12-01"},
        {"1900-01-01", Back, dtOneMonth, "1899-12-01"},
        {"2023-11-30", Forward, dtTwoMonths, "2024-01-01"},
        {"2024-03-10", Back, dtThreeMonths, "2023-12-01"},
        {"2024-05-31", Back, dtFourMonths, "2024-01-01"},
        {"2023-08-10", Forward, dtSixMonths, "2024-02-01"},
        {"2024-05-10", Back, dtSixMonths, "2023-11-01"},
        {"2024-02-29", Forward, dtOneYear, "2025-02-28"},
        {"2000-02-29", Back, dtOneYear, "1999-02-28"},
        {"1999-12-31", Forward, dtOneYear, "2000-12-31"},
        {"2024-02-29", Trunc, dtHalfMonth, "2024-02-15"},
        {"2024-02-14", Trunc, dtHalfMonth, "2024-02-01"},
        {"2024-02-29", Trunc, dtOneMonth, "2024-02-01"},
        {"2024-12-31", Trunc, dtSixMonths, "2024-12-01"},
        {"2024-02-29", Trunc, dtOneYear, "2024-01-01"},
        {"1900-01-02", Trunc, dtOneYear, "1900-01-01"},
        {"1900-01-01", Trunc, dtOneYear, "1900-01-01"}, // not after the lower bound: as it was
        {"1899-12-31", Trunc, dtOneMonth, "1899-12-31"},
    };
    auto serialOf = [](const char* iso) {
        int y, m, d;
        // A plain EXPECT, since a fatal ASSERT cannot be used in a function that returns a value.
        EXPECT_EQ(std::sscanf(iso, "%d-%d-%d", &y, &m, &d), 3);
        return EncodeDate(y, m, d);
    };
    QByteArray queries;
    std::vector<std::string> want;
    for (const auto& c : cases) {
        double v = serialOf(c.from);
        double result = v;
        const double timeOfDay = 0.75;
        if (c.op == Trunc) {
            // Above the lower bound, 18:00 is added to show that truncation drops it. A value at
            // or below the bound comes back as it was, so an added time would still be in the
            // result.
            result = TruncDateToStep(c.index, v + (v > kLowerDateBound ? timeOfDay : 0));
        } else {
            result = v + timeOfDay; // the time is dropped
            StepDateTime(true, c.op == Forward, result, DateTimeStep[c.index], c.index);
        }
        EXPECT_EQ(result, serialOf(c.to)) << c.from << " -> " << c.to;
        // Two questions for each case, start and result, in the order in which the two dates are
        // added to the wanted list below.
        for (double serial : {v, result}) {
            // A negative number brings its own sign: 1899-12-01 is asked as "1899-12-30 -29 days"
            // and 1900-01-01 as "1899-12-30 +2 days".
            queries += QByteArray("1899-12-30 ") + (serial < 0 ? "" : "+") + QByteArray::number(serial, 'f', 0) + " days\n";
        }
        want.push_back(c.from);
        want.push_back(c.to);
    }
    QProcess date;
    // With -f - the program takes one date per line from its input, and -u keeps time zone shifts
    // out of the day count.
    date.start("date", {"-u", "-f", "-", "+%Y-%m-%d"});
    // Without the program just this cross-check is skipped; the comparisons in the loop above have
    // already run.
    if (!date.waitForStarted(5000)) GTEST_SKIP() << "no date program";
    date.write(queries);
    // Closing the input tells the program that no more dates come. Otherwise it would wait for
    // them until the timeout.
    date.closeWriteChannel();
    ASSERT_TRUE(date.waitForFinished(10000));
    // Trimmed first, because the final line end would make split return an extra empty entry.
    const QList<QByteArray> lines = date.readAllStandardOutput().trimmed().split('\n');
    // Fatal, as the loop below indexes both lists together. A query the program refuses gives an
    // error text instead of a line, and the count shows it.
    ASSERT_EQ(lines.size(), qsizetype(want.size())) << date.readAllStandardError().toStdString();
    for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(lines[qsizetype(i)].toStdString(), want[i]) << queries.split('\n')[qsizetype(i)].toStdString();
}

// Without a calendar rule the step is simply added or subtracted, and the time of day stays. The
// same happens at the ends of the calendar: 2958465 is 9999-12-31 and -693593 is 0001-01-01, with
// no valid date beyond them in the direction asked for.
TEST(PlotDateTime, OtherStepsMoveByTheStep) {
    const struct {
        bool isDateTime, increment;
        double value, step;
        int index;
        double want;
    } cases[] = {
        {false, true, 45351.5, 30, dtOneMonth, 45381.5},  // not a date-time axis
        {true, true, 45351.5, 1.0 / 24, dtOneHour, 45351.5 + 1.0 / 24},
        {true, false, 45351.5, 7, dtOneWeek, 45344.5},
        {true, true, 2958465, 365, dtOneYear, 2958465 + 365.0}, // past 9999: by the step
        {true, false, -693593, 1, dtOneMonth, -693594},
    };
    for (const auto& c : cases) {
        double v = c.value;
        StepDateTime(c.isDateTime, c.increment, v, c.step, c.index);
        EXPECT_DOUBLE_EQ(v, c.want) << c.value;
    }
}

// ---------------------------------------------------------------- sorting

TEST(PlotSort, SortsThroughItsCallbacks) {
    const int n = 5000;
    // A fixed seed gives the same random keys in every run, so a failure can be repeated.
    RandSeed = 12345;
    // Many duplicates, ascending, descending and all equal: the orders that drive a careless
    // quicksort to quadratic time.
    std::vector<std::vector<int>> inputs(4);
    for (int i = 0; i < n; ++i) {
        inputs[0].push_back(RandomInt(1000)); // many equal keys
        inputs[1].push_back(i);
        inputs[2].push_back(n - i);
        inputs[3].push_back(7);
    }
    inputs.push_back({3});
    inputs.push_back({2, 1});
    inputs.push_back({1, 3, 2});
    // Taken by value, since the sort changes the keys in place.
    for (std::vector<int> keys : inputs) {
        std::vector<int> want = keys;
        std::sort(want.begin(), want.end());
        long compares = 0;
        // The sort knows just an index range, with the last index included, and the two callbacks;
        // it does not see the keys.
        SortIndexes(
            0, int(keys.size()) - 1,
            [&](int a, int b) {
                ++compares;
                // The first comparison uses at() for both indexes, so a step outside the range
                // throws instead of reading stray memory. The second can then do without the
                // check.
                return keys.at(size_t(a)) < keys.at(size_t(b)) ? -1 : keys[size_t(a)] > keys[size_t(b)] ? 1 : 0;
            },
            [&](int a, int b) { std::swap(keys.at(size_t(a)), keys.at(size_t(b))); });
        EXPECT_EQ(keys, want) << want.size();
        // For 5000 keys the limit is 200010. A sort of n log n kind needs around 61000 comparisons
        // and a quadratic one millions, so the bound is loose for the first and out of reach for
        // the second.
        EXPECT_LT(compares, 40L * long(keys.size()) + 10) << want.size();
    }
}

// ---------------------------------------------------------------- texts and colours

TEST(PlotTexts, PaletteAndFields) {
    // The palette has 20 entries and wraps: 20 gives entry 0 and 41 gives entry 1. An index of -1
    // gives the same colour as the last entry.
    const struct {
        int index;
        TColor colour;
    } colours[] = {{0, clRed}, {1, clGreen}, {15, clBlack}, {19, 0xA4A0A0}, {20, clRed}, {41, clGreen}, {-1, 0xA4A0A0}};
    for (const auto& c : colours) EXPECT_EQ(PaletteColor(c.index), c.colour) << c.index;

    // Fields count from 1. A number past the end gives the last field, and 0 gives an empty text.
    // Empty text has no fields at all, yet "a;" has two, the second one empty. The separator may
    // be longer than one character.
    const struct {
        const char* text;
        const char* separator;
        int count;
        int n;
        const char* field;
    } fields[] = {
        {"Jan;Feb;Mar", ";", 3, 2, "Feb"}, {"Jan;Feb;Mar", ";", 3, 5, "Mar"}, {"Jan;Feb;Mar", ";", 3, 1, "Jan"},
        {"Jan;Feb;Mar", ";", 3, 0, ""},    {"", ";", 0, 1, ""},                {"a;;c", ";", 3, 2, ""},
        {"a;", ";", 2, 2, ""},             {"a, b, c", ", ", 3, 3, "c"},      {"one", ",", 1, 4, "one"},
    };
    for (const auto& f : fields) {
        EXPECT_EQ(CountDelimitedFields(f.text, f.separator), f.count) << f.text;
        EXPECT_EQ(ExtractDelimitedField(f.text, f.n, f.separator), f.field) << f.text << " " << f.n;
    }
    // The last argument decides whether the character becomes a blank or disappears.
    EXPECT_EQ(RemoveCharFromString("Horizontal\rBar", '\r', true), "Horizontal Bar");
    EXPECT_EQ(RemoveCharFromString("\rHorizontal\rBar\r", '\r', false), "HorizontalBar");
    EXPECT_EQ(IntegerToString(-1234567890123), "-1234567890123");
}

// The stored form uses a comma for thousands and a point for decimals, whatever the locale. German
// exchanges the two, so they cannot be replaced one after the other: turning commas into points
// and then points into commas would leave "#,##0,###".
TEST(PlotTexts, NumberFormatsFollowTheLocale) {
    TFormatSettings german;
    german.DecimalSeparator = ',';
    german.ThousandSeparator = ".";
    TFormatSettings french = german;
    // A narrow no-break space takes three bytes in UTF-8, so the thousands separator has to be a
    // string and not a single char.
    french.ThousandSeparator = "\u202F";
    const struct {
        const TFormatSettings* settings;
        const char* format;
        const char* local;
    } cases[] = {
        {&german, "#,##0.###", "#.##0,###"},
        {&french, "#,##0.00;(#,##0.00)", "#\u202F##0,00;(#\u202F##0,00)"},
        {&french, "0.0 \"x\"", "0,0 \"x\""},
    };
    for (const auto& c : cases) {
        // Both directions read the current format settings, so the locale has to be in force
        // before either call.
        ScopedFormatSettings scoped(*c.settings);
        EXPECT_EQ(LocalizeNumberFormat(c.format), c.local);
        EXPECT_EQ(DelocalizeNumberFormat(c.local), c.format);
    }
}

// ---------------------------------------------------------------- controls and resources

TEST(PlotControls, CheckBoxGlyph) {
    test::EnsureChartLibrary();
    QImage image(40, 19, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The painter must be gone before the image is saved and read, hence the block around it.
        QPainter painter(&image);
        DrawCheckBoxGlyph(3, 3, painter, false);
        DrawCheckBoxGlyph(23, 3, painter, true);
    }
    // Saving does not make missing folders, so the folder is made first. The picture is there for
    // a person to look at and is not compared with anything.
    QDir().mkpath(SELTRIX_BINARY_DIR "/test-output");
    image.save(SELTRIX_BINARY_DIR "/test-output/chart_checkbox_glyph.png");
    int differ = 0, drawn = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // The two glyphs are 13 pixels square, at x = 3 and x = 23. Nothing may be painted
            // outside these squares, not even by the tick.
            const bool inBox = y >= 3 && y < 16 && ((x >= 3 && x < 16) || (x >= 23 && x < 36));
            if (!inBox) {
                EXPECT_EQ(image.pixel(x, y), qRgb(255, 255, 255)) << "outside the box at " << x << "," << y;
            }
            if (inBox && image.pixel(x, y) != qRgb(255, 255, 255)) ++drawn;
            // Each pixel of the left box is compared with the one 20 further right, its
            // counterpart in the ticked box.
            if (x >= 3 && x < 16 && y >= 3 && y < 16 && image.pixel(x, y) != image.pixel(x + 20, y)) ++differ;
        }
    // Loose lower bounds, so that the exact look of the frame and the tick is left open.
    EXPECT_GT(drawn, 40);  // frames are drawn
    EXPECT_GT(differ, 5);  // and the tick shows
}

TEST(PlotControls, CheckBoxesAndControlHook) {
    test::EnsureChartLibrary();
    QCheckBox a, b;
    // A null entry in the list is skipped, and the box after it is still reached.
    EnableCheckBoxes(false, {&a, nullptr, &b});
    EXPECT_FALSE(a.isEnabled());
    EXPECT_FALSE(b.isEnabled());
    // Boxes that are not listed keep their state, so b stays disabled.
    EnableCheckBoxes(true, {&a});
    EXPECT_TRUE(a.isEnabled());
    EXPECT_FALSE(b.isEnabled());

    ApplyControlHook(&a); // nobody set: nothing happens
    std::vector<QWidget*> seen;
    // The hook is global and this one refers to a local vector, so it has to be cleared before the
    // test returns.
    ControlHook = [&](QWidget* w) { seen.push_back(w); };
    ApplyControlHook(&b);
    ControlHook = nullptr;
    EXPECT_EQ(seen, std::vector<QWidget*>{&b});
}

// The name is tried first and the alternative when the name is empty or unknown. Success replaces
// the whole image, while failure returns false and leaves the caller's bitmap as it was.
TEST(LoadResourceBitmap, NameThenAlternative) {
    const struct {
        const char* name;
        const char* alternative;
        bool found;
    } cases[] = {
        {"TEST_GLYPH", "", true},
        {"TPlotMissing", "TEST_GLYPH", true},
        {"", "TEST_GLYPH", true},
        {"TPlotMissing", "TPlotAlsoMissing", false},
        {"", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "/" + c.alternative);
        // Starts as one white pixel, so both a replaced and an untouched bitmap can be told by
        // their size.
        QImage bitmap(1, 1, QImage::Format_RGB32);
        bitmap.fill(Qt::white);
        EXPECT_EQ(LoadResourceBitmap(bitmap, c.name, c.alternative), c.found);
        if (c.found) {
            // Fatal, because the pixel at (2, 1) exists just in an image of at least this size.
            ASSERT_EQ(bitmap.size(), QSize(3, 2));
            EXPECT_EQ(bitmap.pixel(0, 0), qRgb(255, 0, 0));
            EXPECT_EQ(bitmap.pixel(2, 1), qRgb(255, 0, 255));
        } else {
            EXPECT_EQ(bitmap.size(), QSize(1, 1)); // untouched
        }
    }
}

// ---------------------------------------------------------------- data export

class TextClipboard : public TClipboard {
public:
    // Counts the call and reports success, so the copying code goes on to put its data.
    bool Open() override { return ++opens, true; }
    void Close() override { ++closes; }
    // Other formats wipe the text, as new contents replace the old. Text found after a copy
    // therefore has to come from a PutText with no such call after it.
    void PutDib(const std::vector<uint8_t>&) override { text.clear(); }
    std::optional<TClipboardDib> GetDib() override { return std::nullopt; }
    void PutText(const std::string& t) override { text = t; }
    void PutMetafile(bool, const std::vector<uint8_t>&) override { text.clear(); }
    std::string text;
    int opens = 0, closes = 0;
};

// Supplies just the text; copying and saving come from the base class and build on it. The sample
// has a comma, CR LF line ends and a two-byte UTF-8 letter, so a change of encoding or of line
// ends on the way would show.
class TwoRows : public TPlotExportData {
public:
    std::string AsString() override { return "X;Y\r\n0;1,5\r\nGr\xC3\xBCn;2\r\n"; }
};

TEST(PlotExportData, ClipboardStreamAndFile) {
    TwoRows data;
    TextClipboard clipboard;
    SetClipboard(&clipboard);
    data.CopyToClipboard();
    // The global pointer refers to a local object and is cleared as soon as the copy is done,
    // which also sets up the case without a clipboard below.
    SetClipboard(nullptr);
    EXPECT_EQ(clipboard.text, data.AsString());
    // One open and one close: a clipboard left open would keep others from using it.
    EXPECT_EQ(clipboard.opens, 1);
    EXPECT_EQ(clipboard.closes, 1);
    data.CopyToClipboard(); // no clipboard: nothing happens

    TMemoryStream stream;
    data.SaveToStream(stream);
    EXPECT_EQ(std::string(stream.Data().begin(), stream.Data().end()), data.AsString()); // no terminator

    QTemporaryDir dir;
    const std::string file = dir.filePath("rows.txt").toStdString();
    data.SaveToFile(file);
    data.SaveToFile(file); // created afresh, not appended
    // An outside program reads the file, so the bytes on disk are checked without the stream
    // classes that wrote them. The directory removes itself at the end of the test.
    QProcess cat;
    cat.start("cat", {QString::fromStdString(file)});
    ASSERT_TRUE(cat.waitForFinished(5000));
    EXPECT_EQ(cat.readAllStandardOutput().toStdString(), data.AsString());
    // The folder does not exist and is not made on the way; the failure has to reach the caller as
    // an exception.
    EXPECT_THROW(data.SaveToFile(dir.filePath("missing/rows.txt").toStdString()), Exception);
}

} // namespace
} // namespace sx
