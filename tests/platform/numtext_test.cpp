/*
 * Checks the texts made from doubles against tables of exact strings. The general form drops
 * trailing zeros and turns to an exponent outside a range whose low end the caller gives; the
 * fixed form fills up to three decimals until the number is too large for it. Most tables rely on
 * the point as the current decimal separator, and the last test puts a comma in its place for its
 * own scope.
 */
#include "platform/numtext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// Helpers keep to this file when test files are compiled together.
namespace numtext_test {

using namespace sx;

namespace {

struct Case {
    double value;
    const char* text;
};

} // namespace

// The low exponents of file names (-5) and of the statistics windows (-4).
TEST(NumFormat, GeneralFromTenToTheMinusFive) {
    // The second argument is the lowest power of ten still written plainly: at -5, 0.00001 stays
    // as it is and 9e-6 becomes 9E-6. The upper limit is fixed at 15 digits, so 1e15 is the first
    // power of ten with an exponent.
    const Case cases[] = {
        {0, "0"},           {-0.0, "0"},        {2, "2"},           {0.5, "0.5"},
        {1.1, "1.1"},       {-2.25, "-2.25"},   {300, "300"},       {0.00001, "0.00001"},
        {0.000012, "0.000012"}, {0.000001, "1E-6"}, {9e-6, "9E-6"}, {2.5e20, "2.5E20"},
        {1e15, "1E15"},     {999999999999999, "999999999999999"},
        {1.0 / 3, "0.333333333333333"}, {2.0 / 3, "0.666666666666667"},
        {0.1 + 0.2, "0.3"}, // 0.30000000000000004 at 15 digits
        {123456789.123456789, "123456789.123457"},
        {-1.25e-7, "-1.25E-7"},
        {999999999999999.9, "1E15"},        // rounds up to 16 digits: scientific
        {100000000000000.5, "100000000000001"}, // exact half: away from zero
        {std::numeric_limits<double>::denorm_min(), "4.94065645841247E-324"},
        {std::numeric_limits<double>::max(), "1.79769313486232E308"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatGeneral(c.value, -5), c.text) << c.value;
}

TEST(NumFormat, GeneralFromTenToTheMinusFour) {
    // The range is tested after rounding to 15 digits: the double just below 0.0001 rounds up to
    // it and stays plain.
    const Case cases[] = {
        {0.0001, "0.0001"}, {0.00009, "9E-5"}, {12.5, "12.5"}, {0.000099999999999999995, "0.0001"},
        {1e-5, "1E-5"},     {0, "0"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatGeneral(c.value, -4), c.text) << c.value;
}

TEST(NumFormat, FixedResultRows) {
    // At most five significant digits and three decimals, so 1234.5678 gives 1234.600. Rounding
    // happens once: 1.23449 taken through 1.2345 would end as 1.235.
    const Case cases[] = {
        {12.3456, "12.346"},  {123.46, "123.460"},  {1.23449, "1.234"},   {0.0006, "0.001"},
        {0.0004, "0.000"},    {-0.0004, "0.000"},   {0.333333, "0.333"},  {1.0 / 3, "0.333"},
        {0, "0.000"},         {-0.0, "0.000"},      {1500000, "1.5E006"}, {999999.6, "1E006"},
        {99999.4, "99999.000"}, {99999.5, "1E005"}, {12345.67, "12346.000"}, {9999.95, "10000.000"},
        {1234.5678, "1234.600"}, {-7.5, "-7.500"}, {0.0005, "0.001"}, {2.5, "2.500"},
        {0.125, "0.125"}, {0.0625, "0.063"}, // exact halves go away from zero
        {123456.7, "1.2346E005"}, {1e20, "1E020"}, {1.7976931348623157e308, "1.7977E308"},
        {std::numeric_limits<double>::infinity(), "INF"},
        {-std::numeric_limits<double>::infinity(), "-INF"},
        {std::nan(""), "NAN"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatFixed(c.value), c.text) << c.value;
}

TEST(NumFormat, FixedRoundsTheExactBinaryValue) {
    // 1.0005 is stored just below the half, 1.0625 exactly on it.
    EXPECT_EQ(FormatFixed(1.0005), "1.000");
    EXPECT_EQ(FormatFixed(1.0625), "1.063");
    // Rounding halves upward instead of away from zero would give -1.062 here.
    EXPECT_EQ(FormatFixed(-1.0625), "-1.063");
}

TEST(NumFormat, CommaLocale) {
    ScopedDecimalSeparator comma(',');
    EXPECT_EQ(FormatGeneral(0.5, -5), "0,5");
    EXPECT_EQ(FormatGeneral(2.5e20, -5), "2,5E20");
    EXPECT_EQ(FormatGeneral(2, -5), "2");
    EXPECT_EQ(FormatGeneral(1.25e-7, -4), "1,25E-7");
    EXPECT_EQ(FormatFixed(12.3456), "12,346");
    EXPECT_EQ(FormatFixed(1500000), "1,5E006");
    // Values that round to zero lose their minus.
    for (double zero : {0.0, -0.0, 0.0004, -0.0004}) EXPECT_EQ(FormatFixed(zero), "0,000") << zero;
    EXPECT_EQ(FormatFixed(std::numeric_limits<double>::infinity()), "INF");
}

} // namespace numtext_test
