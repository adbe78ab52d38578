/*
 * Pins how serial day numbers, calendar parts and text convert into one another. Serials are
 * doubles whose whole part counts days from 1899-12-30 and whose fraction is the time of day. The
 * tests check decoding first, then formatting against fixed texts, then reading back what
 * formatting wrote, and last the errors for unreadable text. Formatting and parsing get their
 * settings as an argument, so each test builds its own and shares no state with the others.
 */
#include "platform/datetime.h"

#include "platform/exceptions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace sx {
namespace {

// Adding the time is right only from serial 0 on: before that the fraction still counts forward
// from midnight, so 6:00 on 1899-12-29 is -1.25, not -0.75. A time out of range is reported as a
// failure, but the date then comes back at midnight.
double At(int y, int m, int d, int h = 0, int n = 0, int s = 0, int ms = 0) {
    double date = EncodeDate(y, m, d), time = 0;
    EXPECT_TRUE(TryEncodeTime(h, n, s, ms, time));
    return date + time;
}

// Serials checked against `date -u -d '1899-12-30 +N days'`.
TEST(DateTime, SerialsAndCalendarDates) {
    // Days of the week run from 1 for Sunday to 7 for Saturday. Serials 60 and 61 sit on either
    // side of the end of February 1900, which has no 29th.
    const struct {
        double serial;
        int y, m, d, dayOfWeek;
    } cases[] = {
        {0, 1899, 12, 30, 7},       {1, 1899, 12, 31, 1},   {2, 1900, 1, 1, 2},     {60, 1900, 2, 28, 4},
        {61, 1900, 3, 1, 5},        {36526, 2000, 1, 1, 7}, {45351, 2024, 2, 29, 5}, {-693593, 1, 1, 1, 2},
        {2958465, 9999, 12, 31, 6}, {-1, 1899, 12, 29, 6},
    };
    for (const auto& c : cases) {
        TDateParts p;
        ASSERT_TRUE(DecodeDateTime(c.serial, p)) << c.serial;
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        EXPECT_EQ((std::array{p.Year, p.Month, p.Day, p.DayOfWeek}), (std::array{c.y, c.m, c.d, c.dayOfWeek})) << c.serial;
        EXPECT_EQ(EncodeDate(c.y, c.m, c.d), c.serial);
    }
    double out = 0;
    // 1900 is no leap year, being divisible by 100 but not by 400; years 0 and 10000 lie just
    // outside the range.
    for (auto [y, m, d] : {std::array{1900, 2, 29}, {2023, 2, 29}, {2024, 4, 31}, {0, 1, 1}, {10000, 1, 1}, {2024, 13, 1}})
        EXPECT_FALSE(TryEncodeDate(y, m, d, out)) << y << "-" << m << "-" << d;
    EXPECT_THROW(EncodeDate(2023, 2, 29), EConvertError);
}

TEST(DateTime, TimeOfDayRoundsToTheMillisecond) {
    // 0.99999999999 is under a microsecond short of midnight, so rounding carries into day 31.
    // With -1.99999999999 the day is the 29th, and the same carry moves it on to the 30th.
    const struct {
        double value;
        int day, h, n, s, ms;
    } cases[] = {
        {0.5, 30, 12, 0, 0, 0},
        {-1.25, 29, 6, 0, 0, 0},                        // negative: the day, then the time after its midnight
        {1.0 / 3, 30, 8, 0, 0, 0},
        {0.99999999999, 31, 0, 0, 0, 0},                // rounds to the next midnight
        {-1.99999999999, 30, 0, 0, 0, 0},
        {(3600000.0 * 13 + 61007) / 86400000, 30, 13, 1, 1, 7},
    };
    for (const auto& c : cases) {
        TDateParts p;
        ASSERT_TRUE(DecodeDateTime(c.value, p));
        EXPECT_EQ((std::array{p.Day, p.Hour, p.Minute, p.Second, p.MSec}), (std::array{c.day, c.h, c.n, c.s, c.ms})) << c.value;
    }
}

TEST(DateTime, FormatTokens) {
    // Month 2 and minute 5 differ, so the text shows which of the two an "m" was taken for.
    const double leapDay = At(2024, 2, 29, 13, 5, 9, 7); // a Thursday
    const struct {
        const char* format;
        double value;
        const char* text;
    } cases[] = {
        {"hh:mm", 0.5, "12:00"},
        {"yyyy-mm-dd", leapDay, "2024-02-29"},
        {"d/m/yy", leapDay, "29/2/24"},
        {"y yyy", At(5, 1, 1), "05 0005"},
        {"mmm mmmm ddd dddd", leapDay, "Feb February Thu Thursday"},
        {"DDDD, MMMM D", leapDay, "Thursday, February 29"},
        // "m" after an hour is minutes, with text between; any other token ends that.
        {"h:m", leapDay, "13:5"},
        {"hh:mm:ss", leapDay, "13:05:09"},
        {"hh 'h' mm", leapDay, "13 h 05"},
        {"hh dd mm", leapDay, "13 29 02"},
        {"h mmm", leapDay, "13 Feb"},
        {"mm hh", leapDay, "02 13"},
        {"n nn s ss z zzz", leapDay, "5 05 9 09 7 007"},
        {"h:nn am/pm", leapDay, "1:05 pm"},
        {"h:nn AM/PM", At(2024, 1, 1, 0, 30), "12:30 AM"},
        {"hh ampm", At(2024, 1, 1, 12, 0), "12 PM"},
        {"hh", At(2024, 1, 1, 0, 30), "00"},
        {"ddddd|dddddd", leapDay, "2/29/2024|Thursday, February 29, 2024"},
        {"t|tt", leapDay, "13:05|13:05:09"},
        {"", leapDay, "2/29/2024 13:05:09"},
        {"", At(2024, 2, 29), "2/29/2024"},
        // Quoted text, an unclosed quote, and letters that are no token.
        {"yyyy \"year\" 'd'", leapDay, "2024 year d"},
        {"dd \"mm", leapDay, "29 mm"},
        {"yyyy'", leapDay, "2024"},
        {"Today: d", leapDay, "13:05o29a24: 29"}, // letters are tokens in any case
        {"a b", leapDay, "a b"},
        // Out of the years 1..9999: nothing.
        {"yyyy-mm-dd", -693594, ""},
        {"yyyy-mm-dd", 2958466, ""},
        {"yyyy-mm-dd", 1e20, ""},
        {"yyyy-mm-dd", std::numeric_limits<double>::quiet_NaN(), ""},
        {"yyyy-mm-dd", -std::numeric_limits<double>::infinity(), ""},
        {"yyyy-mm-dd hh:nn", -1.25, "1899-12-29 06:00"},
        {"yyyy-mm-dd hh:nn", 2958465.99999, "9999-12-31 23:59"},
    };
    // The default settings supply the separators, names and nested formats expected above. An
    // empty format writes the short date and the long time, leaving the time out at midnight.
    const TFormatSettings english;
    for (const auto& c : cases) EXPECT_EQ(FormatDateTime(c.format, c.value, english), c.text) << c.format;
}

TEST(DateTime, SettingsSeparatorsNamesAndNestedFormats) {
    TFormatSettings s;
    s.DateSeparator = ".";
    s.TimeSeparator = "h";
    s.ShortDateFormat = "dd/mm/yyyy";
    // For "t" the outer level writes the date and a space; in the copy nested inside it, "ddddd"
    // and "t" give nothing but the space between them stays, hence the two trailing spaces
    // expected below.
    s.ShortTimeFormat = "ddddd t"; // names itself: written two levels deep, then nothing
    // Month names are indexed from 0, so 1 is February.
    s.LongMonthNames[1] = "Februar";
    s.TimeAMString = "vorm.";
    s.TimePMString = "nachm.";
    const double leapDay = At(2024, 2, 29, 13, 5, 9);
    EXPECT_EQ(FormatDateTime("d/m/yyyy hh:nn", leapDay, s), "29.2.2024 13h05");
    EXPECT_EQ(FormatDateTime("d. mmmm", leapDay, s), "29. Februar");
    EXPECT_EQ(FormatDateTime("h ampm", leapDay, s), "1 nachm.");
    EXPECT_EQ(FormatDateTime("t", leapDay, s), "29.02.2024  ");
}

TEST(DateTime, ReadsBackWhatItWrote) {
    TFormatSettings us;
    us.LongTimeFormat = "h:nn:ss AMPM";
    TFormatSettings german;
    german.DateSeparator = ".";
    german.ShortDateFormat = "dd/mm/yy";
    german.LongTimeFormat = "hh:nn:ss";
    TFormatSettings iso;
    iso.DateSeparator = "-";
    iso.ShortDateFormat = "yyyy/mm/dd";
    iso.LongTimeFormat = "hh:nn:ss.zzz";
    TFormatSettings korean; // the AM/PM text first, a separator that closes the date
    korean.DateSeparator = ". ";
    korean.ShortDateFormat = "yy/m/d/";
    korean.LongTimeFormat = "ampm h:nn:ss";
    korean.TimeAMString = "\xEC\x98\xA4\xEC\xA0\x84";
    korean.TimePMString = "\xEC\x98\xA4\xED\x9B\x84";
    // The german and korean formats write two-digit years, so 2031 and 1990 must come back from
    // "31" and "90" in the right century.
    const double values[] = {At(2024, 2, 29, 13, 5, 9, 250), At(2031, 12, 31), At(1990, 7, 1, 0, 0, 1),
                             At(2024, 1, 1, 12, 30), At(2024, 1, 1, 23, 59, 59, 999)};
    for (const TFormatSettings* s : {&us, &german, &iso, &korean}) {
        const bool millis = s == &iso;
        for (double v : values) {
            const std::string text = FormatDateTime("ddddd tt", v, *s);
            const double back = StrToDateTime(text, *s);
            // Formats without milliseconds cut them off, so 23:59:59.999 is expected back as
            // 23:59:59. The 1e-6 keeps a whole second from dropping to the one before: near 3.9e9
            // seconds, neighbouring doubles are about 5e-7 apart.
            const double want = millis ? v : std::floor(v * 86400 + 1e-6) / 86400;
            // 1e-9 of a day is about 0.09 ms, tight enough to notice a single lost millisecond.
            EXPECT_NEAR(back, want, 1e-9) << text;
            const std::string time = FormatDateTime("tt", v, *s);
            // StrToTime gives the fraction alone, so the day is taken off the expected value.
            EXPECT_NEAR(StrToTime(time, *s), want - std::floor(want), 1e-9) << time;
        }
    }
}

TEST(DateTime, ReadsDatesAndTimes) {
    const TFormatSettings english;
    // A time without a date reads as a fraction of day 0. With an AM/PM text, 12 am is hour 0 and
    // 12 pm stays 12, and the text may stand before or after the time.
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"12:30", 0.5 + 1.0 / 48},
        {" 1:05 PM ", (13 * 60 + 5) / 1440.0},
        {"12:00 am", 0},
        {"12:00 PM", 0.5},
        {"5 pm", 17 / 24.0},
        {"PM 5:00", 17 / 24.0},
        {"0:00:01.5", 1.5 / 86400},
        {"2/29/2024", 45351},
        {"2/29/2024 6:00", 45351.25},
        {"12/29/1899 6:00", -1.25}, // before the epoch the time counts forward from the day's midnight
        {"1/1/0001", -693593},
    };
    for (const auto& c : cases) EXPECT_NEAR(StrToDateTime(c.text, english), c.value, 1e-9) << c.text;
    EXPECT_NEAR(StrToTime("23:59:59", english), 1 - 1 / 86400.0, 1e-12);
}

TEST(DateTime, BadTextRaisesConvertError) {
    const TFormatSettings english;
    // The default order is month first, so "13/1/2024" fails on month 13. A date without its year
    // is refused, as is anything left over after the time.
    const char* notDates[] = {"", "  ", "abc", "2/30/2024", "13/1/2024", "2/29/2024 25:00", "2/29/2024 x",
                              "2/29", "1/2/3/4", "2/29/2024 12:00 13:00", "99999999999/1/1", "1/1/10000"};
    for (const char* t : notDates) {
        try {
            StrToDateTime(t, english);
            ADD_FAILURE() << "no error for '" << t << "'";
        } catch (const EConvertError& e) {
            // The message quotes the input unchanged, even when it is empty or only blanks.
            EXPECT_EQ(e.Message(), std::string("'") + t + "' is not a valid date and time");
        }
    }
    // A bare "12" is no time. Beside an AM/PM text the hour must be 1 to 12, which rules out
    // "13:00 PM" and "0:30 am"; a date is refused here although StrToDateTime takes it.
    const char* notTimes[] = {"", "12", "24:00", "12:60", "12:00:60", "13:00 PM", "0:30 am", "12:", "12:30 xyz",
                              "12:30:00.", "1/1/2024", "-1:00"};
    for (const char* t : notTimes) {
        try {
            StrToTime(t, english);
            ADD_FAILURE() << "no error for '" << t << "'";
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), std::string("'") + t + "' is not a valid time");
        }
    }
}

} // namespace
} // namespace sx
