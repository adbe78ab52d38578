#pragma once
// Decimal digits of a double's exact binary value, for the number formats
// (numtext, formatfloat), which round halves away from zero.
#include <string>

namespace sx::detail {

// Leading digits of a finite a > 0 and the power of ten of the first one
// (a = d0.d1d2... * 10^exp), enough of them, exactly, to round a correctly
// to `sig` significant digits with RoundAway.
void DecimalDigits(double a, int sig, std::string& digits, int& exp);

// Rounds the value given by its digits to `sig` significant digits, halves
// away from zero. The result has no trailing zeros; empty means 0 (sig < 1
// and the value below half a unit of the last place kept).
void RoundAway(const std::string& digits, int exp, int sig, std::string& out, int& outExp);

} // namespace sx::detail
