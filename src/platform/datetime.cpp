#include "platform/datetime.h"

#include "platform/exceptions.h"

#include <chrono>
#include <cmath>
#include <cstdint>

namespace sx {

namespace {

// Days since 1899-12-30 of a proleptic Gregorian date (days_from_civil).
int64_t DaysFromCivil(int64_t y, int m, int d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468 + 25569;
}

void CivilFromDays(int64_t serial, int& y, int& m, int& d) {
    const int64_t z = serial - 25569 + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool MatchNoCase(const std::string& s, size_t pos, const std::string& what) {
    if (what.empty() || pos + what.size() > s.size()) return false;
    for (size_t i = 0; i < what.size(); ++i)
        if (Lower(s[pos + i]) != Lower(what[i])) return false;
    return true;
}

std::string Padded(int v, int width) {
    std::string s = std::to_string(v);
    if (static_cast<int>(s.size()) < width) s.insert(0, static_cast<size_t>(width) - s.size(), '0');
    return s;
}

// The end of the quoted text that starts at i (an unclosed quote runs on).
size_t QuoteEnd(const std::string& f, size_t i) {
    const size_t end = f.find(f[i], i + 1);
    return end == std::string::npos ? f.size() : end;
}

// Whether the pattern writes am/pm, which makes its hours 1..12.
bool HasAmPm(const std::string& f) {
    for (size_t i = 0; i < f.size(); ++i) {
        if (f[i] == '"' || f[i] == '\'') i = QuoteEnd(f, i);
        else if (MatchNoCase(f, i, "am/pm") || MatchNoCase(f, i, "ampm")) return true;
    }
    return false;
}

class TDateWriter {
public:
    TDateWriter(const TFormatSettings& fs, const TDateParts& p) : FS(fs), P(p) {}

    // Nested formats (ddddd, t, ...) are written at most two levels deep,
    // so that a settings format naming itself cannot loop.
    void Write(const std::string& f, int depth) {
        if (depth > 2) return;
        const bool twelve = HasAmPm(f);
        bool afterHour = false;
        size_t i = 0;
        while (i < f.size()) {
            const char c = f[i];
            const char lc = Lower(c);
            size_t run = 1;
            while (i + run < f.size() && Lower(f[i + run]) == lc) ++run;
            size_t used = 1;
            bool hour = false;
            switch (lc) {
            case '"':
            case '\'': {
                const size_t end = QuoteEnd(f, i);
                Out.append(f, i + 1, end - i - 1);
                used = end + 1 - i;
                hour = afterHour;
                break;
            }
            case 'd':
                used = std::min<size_t>(run, 6);
                if (used <= 2) Out += Padded(P.Day, int(used));
                else if (used == 3) Out += FS.ShortDayNames[P.DayOfWeek - 1];
                else if (used == 4) Out += FS.LongDayNames[P.DayOfWeek - 1];
                else Write(used == 5 ? FS.ShortDateFormat : FS.LongDateFormat, depth + 1);
                break;
            case 'm':
                used = std::min<size_t>(run, 4);
                if (afterHour && used <= 2) Out += Padded(P.Minute, int(used));
                else if (used <= 2) Out += Padded(P.Month, int(used));
                else if (used == 3) Out += FS.ShortMonthNames[P.Month - 1];
                else Out += FS.LongMonthNames[P.Month - 1];
                break;
            case 'y':
                used = run <= 2 ? run : std::min<size_t>(run, 4);
                Out += run <= 2 ? Padded(P.Year % 100, 2) : Padded(P.Year, 4);
                break;
            case 'h': {
                used = std::min<size_t>(run, 2);
                int h = P.Hour;
                if (twelve) h = h % 12 == 0 ? 12 : h % 12;
                Out += Padded(h, int(used));
                hour = true;
                break;
            }
            case 'n':
                used = std::min<size_t>(run, 2);
                Out += Padded(P.Minute, int(used));
                break;
            case 's':
                used = std::min<size_t>(run, 2);
                Out += Padded(P.Second, int(used));
                break;
            case 'z':
                used = run >= 3 ? 3 : 1;
                Out += Padded(P.MSec, used == 3 ? 3 : 1);
                break;
            case 't':
                used = std::min<size_t>(run, 2);
                Write(used == 1 ? FS.ShortTimeFormat : FS.LongTimeFormat, depth + 1);
                break;
            case 'a':
                if (MatchNoCase(f, i, "am/pm")) {
                    used = 5;
                    Out.append(f, P.Hour < 12 ? i : i + 3, 2);
                } else if (MatchNoCase(f, i, "ampm")) {
                    used = 4;
                    Out += P.Hour < 12 ? FS.TimeAMString : FS.TimePMString;
                } else {
                    Out.push_back(c);
                    hour = afterHour; // plain text
                }
                break;
            case '/':
                Out += FS.DateSeparator;
                hour = afterHour;
                break;
            case ':':
                Out += FS.TimeSeparator;
                hour = afterHour;
                break;
            default:
                Out.push_back(c);
                hour = afterHour; // text between an hour and its minutes
                break;
            }
            afterHour = hour;
            i += used;
        }
    }

    std::string Out;

private:
    const TFormatSettings& FS;
    const TDateParts& P;
};

int CurrentYear() {
    const auto today = std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now());
    return static_cast<int>(std::chrono::year_month_day(today).year());
}

std::string Trimmed(const std::string& s) {
    const size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos) return {};
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// Reads dates and times from a text, left to right.
class TDateScanner {
public:
    TDateScanner(const std::string& s, const TFormatSettings& fs) : S(s), FS(fs) {}

    bool AtEnd() {
        SkipBlanks();
        return Pos == S.size();
    }

    bool Date(double& out) {
        SkipBlanks();
        TField f[3];
        int count = 0;
        if (!Field(f[0])) return false;
        count = 1;
        while (count < 3) {
            const size_t save = Pos;
            if (!DateSeparator()) break;
            SkipBlanks();
            if (!Field(f[count])) {
                // A separator that closes the date ("24. 12. 2024.").
                if (count < 2) Pos = save;
                break;
            }
            ++count;
        }
        if (count == 3) DateSeparator(); // closing separator, if any
        if (count < 2) return false;
        // A month written as a name is the month wherever it stands; the
        // numbers take the other places in the short format's order.
        std::string order = Order(count == 3);
        int y = CurrentYear(), m = 0, d = 0, yDigits = 4, names = 0;
        for (int i = 0; i < count; ++i)
            if (f[i].month) {
                m = f[i].value;
                ++names;
            }
        if (names > 1) return false;
        if (names == 1) order.erase(order.find('m'), 1);
        size_t next = 0;
        for (int i = 0; i < count; ++i) {
            if (f[i].month) continue;
            const char place = order[next++];
            if (place == 'y') y = f[i].value, yDigits = f[i].digits;
            else if (place == 'm') m = f[i].value;
            else d = f[i].value;
        }
        if (yDigits <= 2) {
            // Two digits name the year within fifty of this one.
            const int now = CurrentYear();
            y += now - now % 100;
            if (y < now - 50) y += 100;
            else if (y >= now + 50) y -= 100;
        }
        return TryEncodeDate(y, m, d, out);
    }

    bool Time(double& out) {
        SkipBlanks();
        int half = AmPm(); // -1 none, 0 am, 1 pm
        SkipBlanks();
        int h = 0, n = 0, s = 0, ms = 0, digits = 0;
        if (!Number(h, digits)) return false;
        bool minutes = false;
        if (Exact(FS.TimeSeparator)) {
            if (!Number(n, digits)) return false;
            minutes = true;
            if (Exact(FS.TimeSeparator)) {
                if (!Number(s, digits)) return false;
                if (Exact(std::string(1, FS.DecimalSeparator)) || Exact(".")) {
                    // A fraction of a second: its first three digits.
                    size_t start = Pos;
                    while (Pos < S.size() && S[Pos] >= '0' && S[Pos] <= '9') ++Pos;
                    if (Pos == start) return false;
                    std::string f = S.substr(start, std::min<size_t>(Pos - start, 3));
                    f.resize(3, '0');
                    ms = std::stoi(f);
                }
            }
        }
        SkipBlanks();
        if (half < 0) half = AmPm();
        if (!minutes && half < 0) return false;
        if (half >= 0) {
            if (h < 1 || h > 12) return false;
            h = h % 12 + (half == 1 ? 12 : 0);
        }
        return TryEncodeTime(h, n, s, ms, out);
    }

    void Restart() { Pos = 0; }

private:
    void SkipBlanks() {
        while (Pos < S.size() && (S[Pos] == ' ' || S[Pos] == '\t')) ++Pos;
    }

    struct TField {
        int value = 0, digits = 0;
        bool month = false; // written as a month name
    };

    // A number, or a month name of the settings (long names first).
    bool Field(TField& f) {
        if (Number(f.value, f.digits)) return true;
        for (const auto* names : {&FS.LongMonthNames, &FS.ShortMonthNames})
            for (int i = 0; i < 12; ++i)
                if (MatchNoCase(S, Pos, (*names)[i])) {
                    Pos += (*names)[i].size();
                    f = {i + 1, 0, true};
                    return true;
                }
        return false;
    }

    // Up to nine digits; more do not make a date or time.
    bool Number(int& v, int& digits) {
        const size_t start = Pos;
        v = 0;
        while (Pos < S.size() && S[Pos] >= '0' && S[Pos] <= '9' && Pos - start < 9) v = v * 10 + (S[Pos++] - '0');
        digits = static_cast<int>(Pos - start);
        if (digits > 0 && (Pos == S.size() || S[Pos] < '0' || S[Pos] > '9')) return true;
        Pos = start;
        return false;
    }

    bool Exact(const std::string& what) {
        if (what.empty() || S.compare(Pos, what.size(), what) != 0) return false;
        Pos += what.size();
        return true;
    }

    // The date separator, blanks around it allowed.
    bool DateSeparator() {
        const size_t save = Pos;
        SkipBlanks();
        const std::string sep = Trimmed(FS.DateSeparator);
        if (sep.empty() ? Pos > save : Exact(sep)) {
            SkipBlanks();
            return true;
        }
        Pos = save;
        return false;
    }

    int AmPm() {
        const std::string* texts[] = {&FS.TimeAMString, &FS.TimePMString};
        for (int i = 0; i < 2; ++i)
            if (MatchNoCase(S, Pos, *texts[i])) {
                Pos += texts[i]->size();
                return i;
            }
        for (int i = 0; i < 2; ++i)
            if (MatchNoCase(S, Pos, i == 0 ? "AM" : "PM")) {
                Pos += 2;
                return i;
            }
        return -1;
    }

    // The order of day, month and year in the short date format; without
    // the year, the order of the other two.
    std::string Order(bool withYear) const {
        std::string order;
        const std::string& f = FS.ShortDateFormat;
        for (size_t i = 0; i < f.size(); ++i) {
            if (f[i] == '"' || f[i] == '\'') {
                i = QuoteEnd(f, i);
                continue;
            }
            const char c = Lower(f[i]);
            if ((c == 'd' || c == 'm' || c == 'y') && order.find(c) == std::string::npos) order.push_back(c);
        }
        for (char c : std::string("mdy"))
            if (order.find(c) == std::string::npos) order.push_back(c);
        if (!withYear) order.erase(order.find('y'), 1);
        return order;
    }

    const std::string& S;
    const TFormatSettings& FS;
    size_t Pos = 0;
};

} // namespace

bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int DaysInMonth(int year, int month) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    return kDays[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
}

bool TryEncodeDate(int year, int month, int day, double& out) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) return false;
    out = static_cast<double>(DaysFromCivil(year, month, day));
    return true;
}

double EncodeDate(int year, int month, int day) {
    double d = 0;
    if (!TryEncodeDate(year, month, day, d)) throw EConvertError("Invalid argument to date encode");
    return d;
}

bool TryEncodeTime(int hour, int minute, int second, int msec, double& out) {
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0 || msec > 999)
        return false;
    out = (((hour * 60.0 + minute) * 60.0 + second) * 1000.0 + msec) / kMSecsPerDay;
    return true;
}

bool DecodeDateTime(double value, TDateParts& parts) {
    if (!(value > kMinDateTime - 1 && value < kMaxDateTime)) return false; // NaN too
    const double whole = std::trunc(value);
    int64_t days = static_cast<int64_t>(whole);
    int64_t ms = static_cast<int64_t>(std::floor(std::fabs(value - whole) * kMSecsPerDay + 0.5));
    if (ms >= static_cast<int64_t>(kMSecsPerDay)) {
        ms -= static_cast<int64_t>(kMSecsPerDay);
        ++days;
    }
    if (days < kMinDateTime || days >= kMaxDateTime) return false;
    CivilFromDays(days, parts.Year, parts.Month, parts.Day);
    parts.DayOfWeek = static_cast<int>(((days - 1) % 7 + 7) % 7) + 1;
    parts.MSec = static_cast<int>(ms % 1000);
    parts.Second = static_cast<int>(ms / 1000 % 60);
    parts.Minute = static_cast<int>(ms / 60000 % 60);
    parts.Hour = static_cast<int>(ms / 3600000);
    return true;
}

std::string FormatDateTime(const std::string& format, double value) {
    return FormatDateTime(format, value, GetFormatSettings());
}

std::string FormatDateTime(const std::string& format, double value, const TFormatSettings& settings) {
    TDateParts parts;
    if (!DecodeDateTime(value, parts)) return {};
    TDateWriter w(settings, parts);
    if (format.empty()) {
        w.Write(settings.ShortDateFormat, 1);
        if (parts.Hour || parts.Minute || parts.Second || parts.MSec) {
            w.Out.push_back(' ');
            w.Write(settings.LongTimeFormat, 1);
        }
    } else {
        w.Write(format, 0);
    }
    return w.Out;
}

double StrToDateTime(const std::string& text) { return StrToDateTime(text, GetFormatSettings()); }

double StrToDateTime(const std::string& text, const TFormatSettings& settings) {
    TDateScanner scan(text, settings);
    double date = 0, time = 0;
    if (scan.Date(date) && (scan.AtEnd() || (scan.Time(time) && scan.AtEnd())))
        return date >= 0 ? date + time : date - time;
    scan.Restart();
    if (scan.Time(time) && scan.AtEnd()) return time;
    throw EConvertError("'" + text + "' is not a valid date and time");
}

double StrToTime(const std::string& text) { return StrToTime(text, GetFormatSettings()); }

double StrToTime(const std::string& text, const TFormatSettings& settings) {
    TDateScanner scan(text, settings);
    double time = 0;
    if (scan.Time(time) && scan.AtEnd()) return time;
    throw EConvertError("'" + text + "' is not a valid time");
}

} // namespace sx
