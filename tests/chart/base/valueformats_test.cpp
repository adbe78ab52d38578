// The value formats the chart offers its users, written by FormatFloat with
// English settings and with those Qt gives for German (a decimal comma).
#include "platform/formatfloat.h"
#include "qtglue/qthooks.h"

#include <gtest/gtest.h>

#include <QLocale>

namespace sx {
namespace {

TEST(ValueFormats, EnglishAndGerman) {
    const double values[4] = {1234567.891, -0.5, 0, 12.345}; // 12.345 is stored just above
    const struct {
        const char* format;
        const char* english[4];
        const char* german[4];
    } rows[] = {
        {"#,##0.###", {"1,234,567.891", "-0.5", "0", "12.345"}, {"1.234.567,891", "-0,5", "0", "12,345"}},
        {"0", {"1234568", "-1", "0", "12"}, {"1234568", "-1", "0", "12"}},
        {"0.0", {"1234567.9", "-0.5", "0.0", "12.3"}, {"1234567,9", "-0,5", "0,0", "12,3"}},
        {"0.#", {"1234567.9", "-0.5", "0", "12.3"}, {"1234567,9", "-0,5", "0", "12,3"}},
        {"#.#", {"1234567.9", "-.5", "", "12.3"}, {"1234567,9", "-,5", "", "12,3"}},
        {"#,##0.00;(#,##0.00)", {"1,234,567.89", "(0.50)", "0.00", "12.35"}, {"1.234.567,89", "(0,50)", "0,00", "12,35"}},
        {"00e-0", {"12e5", "-50e-2", "00e0", "12e0"}, {"12e5", "-50e-2", "00e0", "12e0"}},
        {"#.0 \"x10\" E+0",
         {"1.2 x10 E+6", "-5.0 x10 E-1", "0.0 x10 E+0", "1.2 x10 E+1"},
         {"1,2 x10 E+6", "-5,0 x10 E-1", "0,0 x10 E+0", "1,2 x10 E+1"}},
        // Unquoted, the "0" of "x10" is a digit placeholder.
        {"#.# x10E-#", {"1.2 x13E6", "-5.0 x10E-1", "0.0 x10E0", "1.2 x13E1"}, {"1,2 x13E6", "-5,0 x10E-1", "0,0 x10E0", "1,2 x13E1"}},
    };
    const TFormatSettings english;
    const TFormatSettings german = FormatSettingsFromLocale(QLocale("de_DE"));
    for (const auto& r : rows)
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(FormatFloat(r.format, values[i], english), r.english[i]) << r.format << " " << values[i];
            EXPECT_EQ(FormatFloat(r.format, values[i], german), r.german[i]) << r.format << " " << values[i];
        }
}

} // namespace
} // namespace sx
