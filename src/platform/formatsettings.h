#pragma once
// The format settings that number and date texts are written and read with:
// separators, the short and long date and time formats (in the tokens of
// FormatDateTime), month and day names and the AM/PM texts. Texts are
// UTF-8. The defaults are English with a 24-hour clock; the application
// fills the record from the user's locale at start-up (qtglue/qthooks.h).
// The decimal separator is the one of the number texts (numtext.h): setting
// the record sets it, and reading the record gives its current value.
#include <array>
#include <string>

namespace sx {

struct TFormatSettings {
    char DecimalSeparator = '.';
    std::string ThousandSeparator = ",";
    std::string DateSeparator = "/";
    std::string TimeSeparator = ":";
    std::string ShortDateFormat = "m/d/yyyy";
    std::string LongDateFormat = "dddd, mmmm d, yyyy";
    std::string ShortTimeFormat = "h:nn";
    std::string LongTimeFormat = "h:nn:ss";
    std::string TimeAMString = "AM";
    std::string TimePMString = "PM";
    // January first.
    std::array<std::string, 12> ShortMonthNames{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::array<std::string, 12> LongMonthNames{"January", "February", "March",     "April",   "May",      "June",
                                               "July",    "August",   "September", "October", "November", "December"};
    // Sunday first.
    std::array<std::string, 7> ShortDayNames{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    std::array<std::string, 7> LongDayNames{"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
};

// A copy of the process-wide settings.
TFormatSettings GetFormatSettings();
void SetFormatSettings(const TFormatSettings& settings);

// Sets the settings for the lifetime of the object (tests).
class ScopedFormatSettings {
public:
    explicit ScopedFormatSettings(const TFormatSettings& settings) : FSaved(GetFormatSettings()) {
        SetFormatSettings(settings);
    }
    ~ScopedFormatSettings() { SetFormatSettings(FSaved); }
    ScopedFormatSettings(const ScopedFormatSettings&) = delete;
    ScopedFormatSettings& operator=(const ScopedFormatSettings&) = delete;

private:
    TFormatSettings FSaved;
};

} // namespace sx
