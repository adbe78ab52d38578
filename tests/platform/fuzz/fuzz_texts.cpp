// libFuzzer target for the number and date texts (scripts/fuzz.sh texts):
// patterns and value formats come from chart files and edit boxes, date
// texts from the date dialog. The first byte picks a value; the rest is
// used as a number pattern, a date pattern, a short date format and a text
// to read. Each must end in a text or an EConvertError, never a crash, a
// hang or an over-read.
#include "platform/datetime.h"
#include "platform/exceptions.h"
#include "platform/formatfloat.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static const double kValues[] = {0,       -0.5,     1234567.891, 1e300, -1e-300, 45351.75, -693593,
                                     2958465.9999999, -1.25, std::numeric_limits<double>::quiet_NaN(),
                                     std::numeric_limits<double>::infinity(), 0.1, 999.9995, -45351.5};
    const double value = kValues[data[0] % (sizeof kValues / sizeof kValues[0])];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    sx::TFormatSettings settings;
    if (data[0] & 0x80) {
        settings.DecimalSeparator = ',';
        settings.ThousandSeparator = "\xE2\x80\xAF";
        settings.DateSeparator = ". ";
        settings.TimeSeparator = ".";
    }
    (void)sx::FormatFloat(text, value, settings);
    (void)sx::FormatDateTime(text, value, settings);
    for (int round = 0; round < 2; ++round) {
        try {
            (void)sx::StrToDateTime(text, settings);
        } catch (const sx::EConvertError&) {
        }
        try {
            (void)sx::StrToTime(text, settings);
        } catch (const sx::EConvertError&) {
        }
        // The text as the settings' own formats: nested and read in their order.
        settings.ShortDateFormat = settings.LongTimeFormat = settings.ShortTimeFormat = text;
        (void)sx::FormatDateTime("ddddd tt", value, settings);
        (void)sx::FormatDateTime("", value, settings);
    }
    return 0;
}
