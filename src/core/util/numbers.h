#pragma once
// Number parsing with either decimal separator, and powers in extended
// precision.
#include <string>

namespace sx {

// The text as a real by StrToFloat; failing that, with the first ',' made
// '.' (or, without a ',', the first '.' made ','); failing that, def.
double StrToFloatAnySep(const std::string& text, double def);

// base^exponent by squaring over |exponent|; the reciprocal for a negative
// exponent. Raises EFloatError when the result is not finite (0 to a
// negative power, overflow).
long double IntPowerIE(long double base, long long exponent);

// 1 for exponent 0; 0 for base 0 and a positive exponent; IntPowerIE for a
// whole exponent up to 2^31 - 1 in size; otherwise 2^(exponent x log2(base)).
// Raises EFloatError for a negative base with a fractional exponent, 0 to a
// fractional negative power, and overflow.
long double PowerIE(long double base, long double exponent);

} // namespace sx
