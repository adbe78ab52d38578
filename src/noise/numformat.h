#pragma once
// Number texts of file names, batch rows and the statistics windows: the
// general and fixed formats of platform/numtext.h with the low exponents of
// their uses.
#include "platform/numtext.h"

#include <string>

namespace sx {

// Smallest plain-notation magnitude as a power of ten: 1E-5 for file names
// and batch prefixes, 1E-4 for the statistics windows.
constexpr int kNameNumberLowExp = -5;
constexpr int kStatNumberLowExp = -4;

// Names and batch-row prefixes (Beta, Alpha, ...).
inline std::string FormatNameNumber(double value) { return FormatGeneral(value, kNameNumberLowExp); }
// Plain lines of the statistics windows.
inline std::string FormatStatNumber(double value) { return FormatGeneral(value, kStatNumberLowExp); }

} // namespace sx
