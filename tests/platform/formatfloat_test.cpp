#include "platform/formatfloat.h"

#include <gtest/gtest.h>

#include <limits>

namespace sx {
namespace {

struct Case {
    const char* format;
    double value;
    const char* text;
};

// The class library's own examples: four values under nine patterns.
TEST(FormatFloat, PatternsOnFourValues) {
    const struct {
        const char* format;
        const char* texts[4]; // 1234, -1234, 0.5, 0
    } rows[] = {
        {"", {"1234", "-1234", "0.5", "0"}},
        {"0", {"1234", "-1234", "1", "0"}},
        {"0.00", {"1234.00", "-1234.00", "0.50", "0.00"}},
        {"#.##", {"1234", "-1234", ".5", ""}},
        {"#,##0.00", {"1,234.00", "-1,234.00", "0.50", "0.00"}},
        {"#,##0.00;(#,##0.00)", {"1,234.00", "(1,234.00)", "0.50", "0.00"}},
        {"#,##0.00;;Zero", {"1,234.00", "-1,234.00", "0.50", "Zero"}},
        {"0.000E+00", {"1.234E+03", "-1.234E+03", "5.000E-01", "0.000E+00"}},
        {"#.###E-0", {"1.234E3", "-1.234E3", "5E-1", "0E0"}},
    };
    const TFormatSettings english;
    const double values[4] = {1234, -1234, 0.5, 0};
    for (const auto& r : rows)
        for (int i = 0; i < 4; ++i) EXPECT_EQ(FormatFloat(r.format, values[i], english), r.texts[i]) << r.format << " " << values[i];
}

TEST(FormatFloat, Patterns) {
    const Case cases[] = {
        {"#,##0.###", 1234567.891, "1,234,567.891"},
        {"##0.## %", 12.5, "12.5 %"}, // "%" is text, no scaling
        {"#,##0.00;(#,##0.00)", -1234.5, "(1,234.50)"},
        {"#,##0", 1e20, "100,000,000,000,000,000,000"},
        {"0,000", 5, "0,005"},
        {"000", 7, "007"},
        {"#", 12345, "12345"},     // digits beyond the placeholders go to the first
        {"00-00", 1234, "12-34"},  // text between placeholders stays in place
        {"#-#", 5, "-5"},
        {".##", 12.5, "12.5"},
        {"0.#", 3, "3"},           // no decimal: no separator
        {"0.0#", 3.14159, "3.14"},
        {"00e-0", 1234, "12e2"},
        {"#.0 \"x10\" E+0", 1234.5, "1.2 x10 E+3"},
        // Unquoted, the "0" of "x10" is a placeholder like any other.
        {"#.# x10E-#", 1234.5, "1.2 x13E3"},
        {"0.00E+0000", 1.5e-300, "1.50E-0300"},
        {"0.0e-00", 0.000123, "1.2e-04"},
        {"0.0E+0", 9.96, "1.0E+1"}, // the carry moves the exponent
        // Quotes: either kind, ";" inside them is text, an unclosed one runs to the end.
        {"0 \"units\"", 5, "5 units"},
        {"'#'0", 5, "#5"},
        {"0\";\"0", 12, "1;2"},
        {"0 \"open", 5, "5 open"},
        {"0;\"minus\" 0", -3, "minus 3"},
        {"Fixed", 3, "Fixed"},
        {"Fixed", -3, "Fixed"},
        {"0.0;;", 0, "0.0"}, // an empty zero section falls back to the first
    };
    const TFormatSettings english;
    for (const Case& c : cases) EXPECT_EQ(FormatFloat(c.format, c.value, english), c.text) << c.format << " " << c.value;
}

TEST(FormatFloat, RoundsTheExactBinaryValueHalvesAway) {
    const Case cases[] = {
        {"0.00", 1.005, "1.00"},  // stored just below the half
        {"0.0", 0.25, "0.3"},     // exactly on it
        {"0", 2.5, "3"},
        {"0", -2.5, "-3"},
        {"0.0", 9.96, "10.0"},
        {"0", -0.4, "0"},         // rounds to zero: no sign
        {"0.00", -0.001, "0.00"},
        {"0.00", 1e-300, "0.00"},
        {"0.000000000000000000000", 0.1, "0.100000000000000005551"},
        {"0", 4503599627370497.0, "4503599627370497"},
        {"0.0", std::numeric_limits<double>::quiet_NaN(), "NAN"},
        {"0.0", std::numeric_limits<double>::infinity(), "INF"},
        {"0.0", -std::numeric_limits<double>::infinity(), "-INF"},
    };
    const TFormatSettings english;
    for (const Case& c : cases) EXPECT_EQ(FormatFloat(c.format, c.value, english), c.text) << c.format << " " << c.value;
}

TEST(FormatFloat, SeparatorsOfTheSettings) {
    TFormatSettings german;
    german.DecimalSeparator = ',';
    german.ThousandSeparator = ".";
    TFormatSettings french = german;
    french.ThousandSeparator = "\u202F";
    const struct {
        const TFormatSettings* settings;
        Case c;
    } cases[] = {
        {&german, {"#,##0.00", 1234567.5, "1.234.567,50"}},
        {&german, {"0.000E+00", 1234, "1,234E+03"}},
        {&german, {"", 0.5, "0,5"}},
        {&german, {"\"a.b,c\" 0.0", 2, "a.b,c 2,0"}},
        {&french, {"#,##0.##", -1234.5, "-1\u202F234,5"}},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatFloat(c.c.format, c.c.value, *c.settings), c.c.text) << c.c.format;

    // Without settings: the process-wide ones, whose decimal separator is the number texts'.
    ScopedFormatSettings scoped(german);
    EXPECT_EQ(FormatFloat("#,##0.###", 1234.5), "1.234,5");
    EXPECT_EQ(FloatToStr(0.25), "0,25");
    {
        ScopedDecimalSeparator point('.');
        EXPECT_EQ(GetFormatSettings().DecimalSeparator, '.');
        EXPECT_EQ(FormatFloat("0.0", 2.5), "2.5");
    }
}

} // namespace
} // namespace sx
