/*
 * Parses reals with either decimal separator and raises long doubles to powers. PowerIE settles
 * the zero cases, hands whole exponents to IntPowerIE and takes the rest through base-2
 * logarithms. Computed powers pass through Finite, which turns NaN and infinity into EFloatError.
 */
#include "core/util/numbers.h"

#include "platform/exceptions.h"
#include "platform/numtext.h"

#include <cmath>
#include <cstdlib>

namespace sx {

double StrToFloatAnySep(const std::string& text, double def) {
    double v = 0;
    if (TryStrToFloat(text, v)) return v;
    std::string other = text;
    const size_t comma = other.find(',');
    if (comma != std::string::npos) {
        other[comma] = '.';
    } else {
        const size_t dot = other.find('.');
        if (dot != std::string::npos) other[dot] = ',';
    }
    return TryStrToFloat(other, v) ? v : def;
}

namespace {
long double Finite(long double v) {
    if (std::isnan(v)) throw EFloatError("Invalid floating point operation");
    if (std::isinf(v)) throw EFloatError("Floating point overflow");
    return v;
}
} // namespace

long double IntPowerIE(long double base, long long exponent) {
    // Negated as unsigned, because the magnitude of the lowest long long does not fit the signed
    // type.
    unsigned long long n = exponent < 0 ? 0ull - static_cast<unsigned long long>(exponent)
                                        : static_cast<unsigned long long>(exponent);
    long double result = 1;
    long double square = base;
    while (n) {
        if (n & 1) result *= square;
        n >>= 1;
        // Stops before an unused square could overflow: exponent 5 multiplies in base and base^4
        // and never forms base^8.
        if (n) square *= square;
    }
    if (exponent < 0) {
        if (result == 0) throw EFloatError("Floating point division by zero");
        result = 1 / result;
    }
    return Finite(result);
}

long double PowerIE(long double base, long double exponent) {
    if (exponent == 0) return 1;
    if (base == 0 && exponent > 0) return 0;
    if (exponent == std::trunc(exponent) && std::fabs(exponent) <= 2147483647.0L)
        return IntPowerIE(base, static_cast<long long>(exponent));
    // Whole exponents have left by now, so a negative base has no real result.
    if (base < 0) throw EFloatError("Invalid floating point operation: a negative number to a fractional power");
    if (base == 0) throw EFloatError("Floating point division by zero");
    return Finite(std::exp2(exponent * std::log2(base)));
}

} // namespace sx
