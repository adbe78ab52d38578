/*
 * Holds the two text tables, fills and empties them, and puts arguments into their patterns in one
 * pass from left to right.
 */
#include "chart/base/chartmessages.h"

namespace sx {

std::array<std::string, kChartMessageCount> ChartMessages;
std::array<std::string, kExtendedTextCount> ExtendedTexts;

void InitChartMessages() {
#define SX_CHART_MESSAGE_FILL(name, text) ChartMessages[msg##name] = text;
    SX_CHART_MESSAGES(SX_CHART_MESSAGE_FILL)
#undef SX_CHART_MESSAGE_FILL
#define SX_EXTENDED_TEXT_FILL(name, text) ExtendedTexts[xt##name] = text;
    SX_EXTENDED_TEXTS(SX_EXTENDED_TEXT_FILL)
#undef SX_EXTENDED_TEXT_FILL
}

void DoneChartMessages() {
    for (std::string& s : ChartMessages) s.clear();
    for (std::string& s : ExtendedTexts) s.clear();
}

std::string TTextArg::Text() const { return FIsText ? FText : std::to_string(FNumber); }

// "Page %d of %d" with 2 and 5 gives "Page 2 of 5"; arguments left over are ignored.
std::string FormatChartText(const std::string& pattern, std::initializer_list<TTextArg> args) {
    std::string out;
    out.reserve(pattern.size() + 16);
    auto next = args.begin();
    for (size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        // A '%' at the very end sees '\0' here and so is copied as it stands.
        const char conv = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
        if (c != '%') {
            out.push_back(c);
        } else if (conv == '%') {
            out.push_back('%');
            ++i;
        } else if ((conv == 's' || conv == 'd') && next != args.end()) {
            out += (next++)->Text();
            ++i;
        } else {
            // Only the '%' is copied; the next character takes its own turn, so "%5d" comes out
            // unchanged.
            out.push_back(c);
        }
    }
    return out;
}

} // namespace sx
