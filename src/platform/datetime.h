#pragma once
// Dates as the class library holds them: a double counting days since
// 1899-12-30, the fraction the time of day. For a negative value the whole
// part is the day and the fraction's size the time after its midnight
// (-1.25 is 1899-12-29 06:00). Days run from 0001-01-01 to 9999-12-31.
//
// FormatDateTime tokens (letters in either case):
//   d dd          day, 1 or 2 digits       ddd dddd  short, long day name
//   ddddd dddddd  short, long date format  m mm      month, 1 or 2 digits
//   mmm mmmm      short, long month name   yy yyyy   year, 2 or 4 digits
//   h hh          hour (1-12 when the pattern holds am/pm or ampm)
//   n nn          minute                   s ss      second
//   z zzz         millisecond, 1 or 3 digits
//   t tt          short, long time format
//   am/pm         "am" or "pm" in the case written; ampm: the settings' texts
//   /  :          date and time separators of the settings
//   "..." '...'   literal text (an unclosed quote runs to the end)
// "m" or "mm" after an hour token (text between them allowed) is minutes.
// Every other character is literal. An empty pattern writes the short date
// and, unless the time is midnight, the long time.
#include "platform/formatsettings.h"

#include <string>

namespace sx {

constexpr double kMinDateTime = -693593;        // 0001-01-01
constexpr double kMaxDateTime = 2958466;        // 10000-01-01, excluded
constexpr double kMSecsPerDay = 86400000;

bool IsLeapYear(int year);
// 28..31; 0 for a month outside 1..12.
int DaysInMonth(int year, int month);

// False (out untouched) for a date that does not exist or lies outside the
// years 1..9999.
bool TryEncodeDate(int year, int month, int day, double& out);
// Raises EConvertError "Invalid argument to date encode".
double EncodeDate(int year, int month, int day);
// False for hour > 23, minute or second > 59, millisecond > 999.
bool TryEncodeTime(int hour, int minute, int second, int msec, double& out);

struct TDateParts {
    int Year = 0, Month = 0, Day = 0;
    int Hour = 0, Minute = 0, Second = 0, MSec = 0;
    int DayOfWeek = 0; // 1 = Sunday
};
// The time is rounded to the millisecond (23:59:59.9996 is the next day).
// False for NaN, infinities and values outside the years 1..9999.
bool DecodeDateTime(double value, TDateParts& parts);

// An empty text for a value outside the years 1..9999. With the
// process-wide settings, or the given ones.
std::string FormatDateTime(const std::string& format, double value);
std::string FormatDateTime(const std::string& format, double value, const TFormatSettings& settings);

// Reads a date written in the order of the short date format (day, month
// and year between date separators: numbers, the month also as a name of
// the settings; the year may be left out, and two digits name the year
// within fifty of this one), optionally followed by a time as StrToTime
// reads it; or a time alone. Raises EConvertError
// "'text' is not a valid date and time".
double StrToDateTime(const std::string& text);
double StrToDateTime(const std::string& text, const TFormatSettings& settings);
// Reads hours, minutes and optionally seconds and a decimal fraction of a
// second, between time separators, with the AM or PM text (the settings'
// or "AM"/"PM", any case) before or after. An hour alone needs AM or PM.
// Raises EConvertError "'text' is not a valid time".
double StrToTime(const std::string& text);
double StrToTime(const std::string& text, const TFormatSettings& settings);

} // namespace sx
