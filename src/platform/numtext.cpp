/*
 * Converts integers and reals to and from text, sharing one process-wide decimal separator. The
 * parsers trim blanks, require the whole text to be a number and leave the output untouched on
 * failure; the throwing versions wrap them. The formatters settle NaN, infinity and zero first,
 * take the digits of the absolute value, round them, then build plain or scientific text from a
 * digit string and the decimal exponent of its first digit.
 */
#include "platform/numtext.h"

#include "platform/decimaldigits.h"
#include "platform/exceptions.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace sx {
namespace {
// Atomic, so one thread may set it while others parse or format.
std::atomic<char> g_sep{'.'};

std::string Trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return {};
    size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}
} // namespace

char DecimalSeparator() { return g_sep.load(); }
void SetDecimalSeparator(char c) { g_sep.store(c); }

std::string IntToStr(int64_t v) { return std::to_string(v); }

bool TryStrToInt(const std::string& text, int& out) {
    std::string s = Trim(text);
    if (s.empty()) return false;
    const char* b = s.data();
    const char* e = b + s.size();
    // from_chars takes a leading '-' but no '+', so the plus is skipped here.
    if (*b == '+') ++b;
    if (b == e) return false;
    int v = 0;
    auto r = std::from_chars(b, e, v);
    // Fails on overflow and on leftover text: "12x" stops at the 'x', short of e.
    if (r.ec != std::errc() || r.ptr != e) return false;
    out = v;
    return true;
}

int StrToInt(const std::string& s) {
    int v = 0;
    if (!TryStrToInt(s, v)) throw EConvertError("'" + s + "' is not a valid integer value");
    return v;
}

bool TryStrToFloat(const std::string& text, double& out) {
    std::string s = Trim(text);
    if (s.empty()) return false;
    char sep = DecimalSeparator();
    // Only the current separator is accepted as the decimal mark.
    for (char& c : s) {
        // With ',' as separator "1,5" becomes "1.5" for from_chars, while "1.5" is refused.
        if (c == sep) c = '.';
        else if (c == '.' && sep != '.') return false;
    }
    const char* b = s.data();
    const char* e = b + s.size();
    if (*b == '+') ++b;
    double v = 0;
    auto r = std::from_chars(b, e, v);
    // from_chars also reads "inf" and "nan", which are refused here.
    if (r.ec != std::errc() || r.ptr != e || !std::isfinite(v)) return false;
    out = v;
    return true;
}

double StrToFloat(const std::string& s) {
    double v = 0;
    if (!TryStrToFloat(s, v)) throw EConvertError("'" + s + "' is not a valid floating point value");
    return v;
}

// ---------------------------------------------------------------- formats

namespace {

// Plain notation: integer part ("0" below 1), then the fraction digits.
void AppendPlain(std::string& s, const std::string& d, int exp, int minDecimals) {
    std::string intPart, frac;
    if (exp >= 0) {
        for (int i = 0; i <= exp; ++i) intPart.push_back(i < static_cast<int>(d.size()) ? d[i] : '0');
        if (static_cast<int>(d.size()) > exp + 1) frac = d.substr(static_cast<size_t>(exp) + 1);
    } else {
        intPart = "0";
        frac.assign(static_cast<size_t>(-exp - 1), '0');
        frac += d;
    }
    while (static_cast<int>(frac.size()) < minDecimals) frac.push_back('0');
    s += intPart;
    if (!frac.empty()) {
        s.push_back(DecimalSeparator());
        s += frac;
    }
}

// Needs at least one digit; the exponent is left to the caller, as the two formats write it
// differently.
void AppendMantissa(std::string& s, const std::string& d) {
    s.push_back(d[0]);
    if (d.size() > 1) {
        s.push_back(DecimalSeparator());
        s.append(d, 1);
    }
    s.push_back('E');
}

bool NonFinite(double value, std::string& s) {
    if (std::isnan(value)) { s = "NAN"; return true; }
    if (std::isinf(value)) { s = value > 0 ? "INF" : "-INF"; return true; }
    return false;
}

} // namespace

std::string FormatGeneral(double value, int lowExp) {
    std::string s;
    if (NonFinite(value, s)) return s;
    if (value == 0) return "0";
    std::string exact, d;
    int exp0, exp;
    detail::DecimalDigits(std::fabs(value), 15, exact, exp0);
    detail::RoundAway(exact, exp0, 15, d, exp);
    if (value < 0) s.push_back('-');
    if (exp >= lowExp && exp < 15) {
        AppendPlain(s, d, exp, 0);
    } else {
        AppendMantissa(s, d);
        if (exp < 0) s.push_back('-');
        s += std::to_string(std::abs(exp));
    }
    return s;
}

std::string FormatFixed(double value) {
    std::string s;
    if (NonFinite(value, s)) return s;
    // Zero, and what rounds to it, take the locale's separator like every other value.
    const std::string zero = std::string("0") + DecimalSeparator() + "000";
    if (value == 0) return zero;
    std::string exact, d;
    int exp0, exp;
    detail::DecimalDigits(std::fabs(value), 5, exact, exp0);
    // 1234.56 has exp0 3, so one decimal and five digits are kept; 0.0012 has exp0 -3, so three
    // decimals leave one digit.
    const int decimals = std::min(3, 4 - exp0);
    detail::RoundAway(exact, exp0, exp0 + 1 + decimals, d, exp);
    // Tested before the sign is written, so -0.0001 gives no "-0.000".
    if (d.empty()) return zero;
    if (value < 0) s.push_back('-');
    // Uses the exponent after rounding: 99999.6 carries to 100000 and is written "1E005".
    if (exp >= 5) {
        AppendMantissa(s, d);
        std::string e = std::to_string(exp);
        if (e.size() < 3) e = std::string(3 - e.size(), '0') + e;
        s += e;
    } else {
        AppendPlain(s, d, exp, 3);
    }
    return s;
}

} // namespace sx
