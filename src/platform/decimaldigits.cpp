#include "platform/decimaldigits.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>

namespace sx::detail {

namespace {

// `count` leading digits, correctly rounded.
void PrintDigits(double a, int count, std::string& digits, int& exp) {
    char buf[1000];
    auto res = std::to_chars(buf, buf + sizeof buf - 1, a, std::chars_format::scientific, count - 1);
    *res.ptr = '\0';
    digits.clear();
    const char* p = buf;
    for (; p < res.ptr && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') digits.push_back(*p);
    exp = (p < res.ptr) ? std::atoi(p + 1) : 0;
}

} // namespace

// The exact expansion of a double has at most 767 significant digits. For
// up to 16 digits forty decide the rounding unless digits 17 on are all 0
// or all 9 (an exact short value, or a print that carried): then, as for
// longer roundings, print them all.
void DecimalDigits(double a, int sig, std::string& digits, int& exp) {
    if (sig <= 16) {
        PrintDigits(a, 40, digits, exp);
        bool zeros = true, nines = true;
        for (size_t i = 17; i < digits.size(); ++i) {
            zeros = zeros && digits[i] == '0';
            nines = nines && digits[i] == '9';
        }
        if (!zeros && !nines) return;
    }
    PrintDigits(a, 780, digits, exp);
}

void RoundAway(const std::string& digits, int exp, int sig, std::string& out, int& outExp) {
    out.clear();
    outExp = exp;
    if (sig < 0) return; // below a tenth of the rounding unit
    const int len = static_cast<int>(digits.size());
    bool up = sig < len && digits[sig] >= '5';
    if (sig == 0) {
        if (up) {
            out.push_back('1');
            outExp = exp + 1;
        }
        return;
    }
    out.assign(digits, 0, static_cast<size_t>(std::min(sig, len)));
    if (up) {
        int i = static_cast<int>(out.size()) - 1;
        while (i >= 0 && out[i] == '9') out[i--] = '0';
        if (i < 0) {
            out[0] = '1'; // 99.9 -> 100.0: the zeros go below
            ++outExp;
        } else {
            ++out[i];
        }
    }
    while (!out.empty() && out.back() == '0') out.pop_back();
}

} // namespace sx::detail
