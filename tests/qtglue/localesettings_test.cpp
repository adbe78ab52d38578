#include "platform/datetime.h"
#include "platform/formatfloat.h"
#include "platform/numtext.h"
#include "qtglue/qthooks.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <cmath>

namespace sx {
namespace {

// Qt's own locale data, so no system locale is needed.
TEST(LocaleFormatSettings, GermanRecord) {
    const TFormatSettings s = FormatSettingsFromLocale(QLocale("de_DE"));
    EXPECT_EQ(s.DecimalSeparator, ',');
    EXPECT_EQ(s.ThousandSeparator, ".");
    EXPECT_EQ(s.DateSeparator, ".");
    EXPECT_EQ(s.TimeSeparator, ":");
    EXPECT_EQ(s.ShortDateFormat, "dd/mm/yy");
    EXPECT_EQ(s.LongDateFormat, "dddd, d. mmmm yyyy");
    EXPECT_EQ(s.ShortTimeFormat, "hh:nn");
    EXPECT_EQ(s.LongTimeFormat, "hh:nn:ss"); // the time zone is not written
    EXPECT_EQ(s.LongMonthNames[2], "M\xC3\xA4rz");
    EXPECT_EQ(s.LongDayNames[0], "Sonntag");
    const double leapDay = EncodeDate(2024, 2, 29) + (13 * 3600 + 5 * 60 + 9) / 86400.0;
    EXPECT_EQ(FormatDateTime("ddddd tt", leapDay, s), "29.02.24 13:05:09");
    EXPECT_EQ(FormatDateTime("dddddd", leapDay, s), "Donnerstag, 29. Februar 2024");
    EXPECT_EQ(FormatFloat("#,##0.###", 1234567.891, s), "1.234.567,891");
}

TEST(LocaleFormatSettings, PatternsInTokens) {
    const struct {
        const char* locale;
        const char* shortDate;
        const char* dateSeparator;
        const char* shortTime;
        const char* longTime;
        const char* timeSeparator;
    } cases[] = {
        {"en_US", "m/d/yy", "/", "h:nn ampm", "h:nn:ss ampm", ":"},
        // AM/PM first, a separator that closes the date, units in the long time.
        {"ko_KR", "yy/m/d.", ". ", "ampm h:nn", "ampm h:nn:ss", ":"},
        {"fi_FI", "d/m/yyyy", ".", "h:nn", "h:nn:ss", "."},
        {"C", "d/mmm/yyyy", " ", "hh:nn:ss", "hh:nn:ss", ":"},
    };
    for (const auto& c : cases) {
        const TFormatSettings s = FormatSettingsFromLocale(QLocale(c.locale));
        EXPECT_EQ(s.ShortDateFormat, c.shortDate) << c.locale;
        EXPECT_EQ(s.DateSeparator, c.dateSeparator) << c.locale;
        EXPECT_EQ(s.ShortTimeFormat, c.shortTime) << c.locale;
        EXPECT_EQ(s.LongTimeFormat, c.longTime) << c.locale;
        EXPECT_EQ(s.TimeSeparator, c.timeSeparator) << c.locale;
    }
}

// Whatever the locale writes, StrToDateTime and StrToTime read back.
TEST(LocaleFormatSettings, DateTextsReadBack) {
    const double values[] = {EncodeDate(2024, 2, 29) + (13 * 3600 + 5 * 60 + 9) / 86400.0, EncodeDate(1999, 12, 31),
                             EncodeDate(2030, 7, 4) + 0.25};
    for (const char* name : {"de_DE", "en_US", "en_GB", "fr_FR", "fi_FI", "ko_KR", "zh_CN", "ar_EG", "C"}) {
        const TFormatSettings s = FormatSettingsFromLocale(QLocale(name));
        for (double v : values) {
            const std::string text = FormatDateTime("ddddd tt", v, s);
            try {
                EXPECT_NEAR(StrToDateTime(text, s), v, 1e-9) << name << " " << text;
                const std::string time = FormatDateTime("tt", v, s);
                EXPECT_NEAR(StrToTime(time, s), v - std::floor(v), 1e-9) << name << " " << time;
            } catch (const std::exception& e) {
                ADD_FAILURE() << name << ": " << e.what();
            }
        }
    }
}

TEST(LocaleFormatSettings, InstalledFromTheSystemLocale) {
    const TFormatSettings saved = GetFormatSettings();
    InstallLocaleFormatSettings();
    const TFormatSettings want = FormatSettingsFromLocale(QLocale::system());
    const TFormatSettings got = GetFormatSettings();
    EXPECT_EQ(got.ShortDateFormat, want.ShortDateFormat);
    EXPECT_EQ(got.LongTimeFormat, want.LongTimeFormat);
    EXPECT_EQ(got.LongMonthNames, want.LongMonthNames);
    EXPECT_EQ(DecimalSeparator(), want.DecimalSeparator);
    SetFormatSettings(saved);
}

} // namespace
} // namespace sx
