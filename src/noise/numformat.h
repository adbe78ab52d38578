#pragma once
// Number texts of file names, batch rows and the statistics windows. Both
// formats round the exact binary value of the double, halves away from zero,
// and use the process-wide decimal separator (platform/numtext.h).
#include <string>

namespace sx {

// Smallest plain-notation magnitude as a power of ten: 1E-5 for file names
// and batch prefixes, 1E-4 for the statistics windows.
constexpr int kNameNumberLowExp = -5;
constexpr int kStatNumberLowExp = -4;

// General format: 15 significant digits, trailing zeros dropped. Plain
// notation for 0 and for 10^lowExp <= |rounded value| < 10^15, otherwise
// scientific with the shortest exponent ("1E-6", "2.5E20", "9E-5").
// Infinities give "INF" / "-INF", NaN gives "NAN".
std::string FormatGeneral(double value, int lowExp);

// Names and batch-row prefixes (Beta, Alpha, ...).
inline std::string FormatNameNumber(double value) { return FormatGeneral(value, kNameNumberLowExp); }
// Plain lines of the statistics windows.
inline std::string FormatStatNumber(double value) { return FormatGeneral(value, kStatNumberLowExp); }

// Fixed format of the result rows: rounded to at most 5 significant digits
// and at most 3 decimals (whichever keeps fewer), written with exactly 3
// decimals ("12.346", "123.460", "0.001"); from 100000 on scientific with an
// exponent of at least three digits ("1.5E006"). A value that rounds to zero
// has no sign. Infinities give "INF" / "-INF", NaN gives "NAN".
std::string FormatFixed(double value);

} // namespace sx
