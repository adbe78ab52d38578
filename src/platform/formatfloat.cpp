#include "platform/formatfloat.h"

#include "platform/decimaldigits.h"
#include "platform/numtext.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace sx {

namespace {

// One section of a pattern, read into items.
struct TItem {
    enum Kind { Literal, IntDigit, FracDigit, Point, Exponent };
    explicit TItem(Kind k, std::string t = {}) : kind(k), text(std::move(t)) {}
    Kind kind;
    std::string text;      // Literal
    bool zero = false;     // IntDigit, FracDigit: "0" rather than "#"
    char letter = 'E';     // Exponent: as written
    bool plus = false;     // Exponent: "+" writes the sign always
    int expDigits = 0;     // Exponent: least number of digits
};

struct TSection {
    std::vector<TItem> items;
    bool thousands = false;
    bool scientific = false;
    int intDigits = 0;     // placeholders before the point
    int fracDigits = 0;    // placeholders after it
    int minInt = 0;        // from the first "0" before the point on
    int minFrac = 0;       // up to the last "0" after the point
};

// Splits at ";" outside quotes.
std::vector<std::string> SplitSections(const std::string& format) {
    std::vector<std::string> sections(1);
    char quote = 0;
    for (char c : format) {
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == ';') {
            sections.emplace_back();
            continue;
        }
        sections.back().push_back(c);
    }
    return sections;
}

TSection ParseSection(const std::string& s) {
    TSection sec;
    bool afterPoint = false;
    auto literal = [&](const std::string& text) {
        if (!sec.items.empty() && sec.items.back().kind == TItem::Literal) sec.items.back().text += text;
        else sec.items.emplace_back(TItem::Literal, text);
    };
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '"' || c == '\'') {
            const size_t end = s.find(c, i + 1);
            const size_t stop = end == std::string::npos ? s.size() : end;
            literal(s.substr(i + 1, stop - i - 1));
            i = stop;
        } else if (c == '0' || c == '#') {
            TItem item(afterPoint ? TItem::FracDigit : TItem::IntDigit);
            item.zero = c == '0';
            if (afterPoint) {
                ++sec.fracDigits;
                if (item.zero) sec.minFrac = sec.fracDigits;
            } else {
                ++sec.intDigits;
                if (item.zero && sec.minInt == 0) sec.minInt = 1;
                else if (sec.minInt > 0) ++sec.minInt;
            }
            sec.items.push_back(item);
        } else if (c == '.') {
            if (!afterPoint) sec.items.emplace_back(TItem::Point);
            afterPoint = true;
        } else if (c == ',') {
            sec.thousands = true;
        } else if ((c == 'E' || c == 'e') && !sec.scientific && i + 1 < s.size() && (s[i + 1] == '+' || s[i + 1] == '-')) {
            TItem item(TItem::Exponent);
            item.letter = c;
            item.plus = s[i + 1] == '+';
            i += 2;
            int zeros = 0;
            for (; i < s.size() && (s[i] == '0' || s[i] == '#'); ++i)
                if (s[i] == '0') ++zeros;
            --i;
            item.expDigits = std::min(zeros, 4);
            sec.items.push_back(item);
            sec.scientific = true;
        } else {
            literal(std::string(1, c));
        }
    }
    return sec;
}

// The digits of |value| for the section: integer digits (at least minInt),
// fraction digits (at least minFrac, trailing zeros beyond dropped) and the
// exponent to write in scientific notation.
struct TDigits {
    std::string intPart, fracPart;
    int exponent = 0;
    bool zero = true;
};

TDigits MakeDigits(const TSection& sec, double a) {
    TDigits r;
    std::string exact, d;
    int exp0 = 0, exp = 0;
    if (sec.scientific) {
        const int sig = sec.intDigits + sec.fracDigits;
        if (a != 0) {
            detail::DecimalDigits(a, sig, exact, exp0);
            detail::RoundAway(exact, exp0, sig, d, exp);
        }
        r.zero = d.empty();
        if (!r.zero) {
            d.resize(std::max<size_t>(d.size(), static_cast<size_t>(sig)), '0');
            r.intPart = d.substr(0, static_cast<size_t>(sec.intDigits));
            r.fracPart = d.substr(static_cast<size_t>(sec.intDigits));
            r.exponent = exp + 1 - sec.intDigits;
        } else if (sec.intDigits > 0) {
            r.intPart = "0";
            r.fracPart.assign(static_cast<size_t>(sec.fracDigits), '0');
        }
    } else {
        if (a != 0) {
            detail::DecimalDigits(a, 1, exact, exp0);
            // Rounded at the last decimal place: as many digits as the
            // magnitude asks for.
            const int sig = exp0 + 1 + sec.fracDigits;
            if (sig > 1) detail::DecimalDigits(a, sig, exact, exp0);
            detail::RoundAway(exact, exp0, sig, d, exp);
        }
        r.zero = d.empty();
        if (!r.zero) {
            if (exp >= 0) {
                for (int i = 0; i <= exp; ++i) r.intPart.push_back(i < static_cast<int>(d.size()) ? d[i] : '0');
                if (static_cast<int>(d.size()) > exp + 1) r.fracPart = d.substr(static_cast<size_t>(exp) + 1);
            } else {
                r.fracPart.assign(static_cast<size_t>(-exp - 1), '0');
                r.fracPart += d;
            }
        }
        r.fracPart.resize(static_cast<size_t>(sec.fracDigits), '0');
    }
    if (static_cast<int>(r.intPart.size()) < sec.minInt)
        r.intPart.insert(0, static_cast<size_t>(sec.minInt) - r.intPart.size(), '0');
    while (static_cast<int>(r.fracPart.size()) > sec.minFrac && r.fracPart.back() == '0') r.fracPart.pop_back();
    return r;
}

std::string Render(const TSection& sec, const TDigits& dg, bool minus, const TFormatSettings& fs) {
    std::string out;
    if (minus) out.push_back('-');
    const int len = static_cast<int>(dg.intPart.size());
    const bool groups = sec.thousands && !sec.scientific;
    int next = 0; // next integer digit to write
    auto writeInt = [&](int upTo) {
        for (; next < upTo; ++next) {
            out.push_back(dg.intPart[next]);
            const int below = len - 1 - next;
            if (groups && below > 0 && below % 3 == 0) out += fs.ThousandSeparator;
        }
    };
    int intSeen = 0, fracSeen = 0;
    for (const TItem& item : sec.items) {
        switch (item.kind) {
        case TItem::Literal:
            out += item.text;
            break;
        case TItem::IntDigit:
            ++intSeen;
            // Placeholder k of n takes digit len - n + k; the first takes
            // every digit before it too.
            writeInt(len - sec.intDigits + intSeen);
            break;
        case TItem::Point:
            writeInt(len); // a pattern without integer placeholders (".##")
            if (!dg.fracPart.empty()) out.push_back(fs.DecimalSeparator);
            break;
        case TItem::FracDigit:
            if (fracSeen < static_cast<int>(dg.fracPart.size())) out.push_back(dg.fracPart[fracSeen]);
            ++fracSeen;
            break;
        case TItem::Exponent: {
            writeInt(len);
            out.push_back(item.letter);
            if (dg.exponent < 0) out.push_back('-');
            else if (item.plus) out.push_back('+');
            std::string e = std::to_string(std::abs(dg.exponent));
            if (static_cast<int>(e.size()) < item.expDigits) e.insert(0, item.expDigits - e.size(), '0');
            out += e;
            break;
        }
        }
    }
    return out;
}

} // namespace

std::string FormatFloat(const std::string& format, double value) { return FormatFloat(format, value, GetFormatSettings()); }

std::string FormatFloat(const std::string& format, double value, const TFormatSettings& settings) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
    if (format.empty()) {
        std::string s = FormatGeneral(value, -5);
        std::replace(s.begin(), s.end(), DecimalSeparator(), settings.DecimalSeparator);
        return s;
    }
    const std::vector<std::string> sections = SplitSections(format);
    auto has = [&](size_t i) { return i < sections.size() && !sections[i].empty(); };
    size_t pick = 0;
    if (value < 0 && has(1)) pick = 1;
    else if (value == 0 && has(2)) pick = 2;
    const TSection sec = ParseSection(sections[pick]);
    const TDigits digits = MakeDigits(sec, std::fabs(value));
    // The negative section writes its own sign; nothing is written for a
    // value that rounds to zero or for a pattern without placeholders.
    const bool minus = value < 0 && pick == 0 && !digits.zero && sec.intDigits + sec.fracDigits > 0;
    return Render(sec, digits, minus, settings);
}

} // namespace sx
