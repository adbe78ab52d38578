/*
 * Splits a size argument at its first 'x' and reports bad text by returning false, never by
 * letting a std::stoi exception out.
 */
#pragma once
// Arguments the chart commands share.
#include <exception>
#include <string>

namespace sxtool {

// "600x400" with both sides 1..10000.
inline bool ParseSize(const std::string& text, int& w, int& h) {
    const size_t x = text.find('x');
    if (x == std::string::npos || x == 0 || x + 1 == text.size()) return false;
    try {
        size_t used = 0;
        w = std::stoi(text.substr(0, x), &used);
        // std::stoi stops quietly at the first non-digit: "6a0x400" gives used 1 against x 3 and
        // fails here, with w already overwritten.
        if (used != x) return false;
        h = std::stoi(text.substr(x + 1), &used);
        if (used != text.size() - x - 1) return false;
    } catch (const std::exception&) {
        return false;
    }
    return w > 0 && h > 0 && w <= 10000 && h <= 10000;
}

} // namespace sxtool
