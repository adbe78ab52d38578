#pragma once
// Numbers written by a pattern, as the chart's value formats are:
//   ";"          up to three sections: positive (and the rest), negative,
//                zero; an empty or missing section falls back to the first,
//                which then writes a "-" before a negative value
//   "0" / "#"    digit placeholders: "0" always writes a digit, "#" only a
//                significant one; integer digits beyond the placeholders go
//                to the first
//   "."          the decimal separator, written when a decimal follows
//   ","          anywhere: thousands separators in the integer part
//   "E+" "E-" "e+" "e-"  scientific notation; "+" always writes the
//                exponent's sign, "-" only a minus; up to four "0" after it
//                give the exponent's least number of digits
//   "..." '...'  literal text (an unclosed quote runs to the end)
// Every other character is literal: "%" does not scale. Digits come from the
// exact binary value, rounded halves away from zero; a value that rounds to
// zero has no sign. An empty pattern gives FormatGeneral(value, -5).
// Infinities give "INF" / "-INF" and NaN "NAN".
#include "platform/formatsettings.h"
#include "platform/numtext.h"

#include <string>

namespace sx {

// With the process-wide settings.
std::string FormatFloat(const std::string& format, double value);
std::string FormatFloat(const std::string& format, double value, const TFormatSettings& settings);

// The shortest general text: 15 significant digits, plain from 1E-5 up.
inline std::string FloatToStr(double value) { return FormatGeneral(value, -5); }

} // namespace sx
