/*
 * Turns a value into a pixel with plain double arithmetic. AxisPosition takes a depth, a linear or
 * a logarithmic path; each scales the distance from a limit to the pixel span and gives the centre
 * when the range is 0. Pixel then clamps and rounds, and the logarithmic path has already rounded
 * its offset before that.
 */
#include "chart/axis/axis_oracle.h"

#include <cfenv>
#include <cmath>

namespace sx::oracle {

namespace {
constexpr double kClamp = 67108863;

// Halves to even, in the default rounding mode.
double RoundEven(double x) { return std::isnan(x) ? 0 : std::nearbyint(x); }

int Pixel(double x) {
    // Has to come first: NaN compares false with both bounds and would reach the integer cast,
    // which is undefined for it.
    if (std::isnan(x)) return 0;
    if (x > kClamp) x = kClamp;
    if (x < -kClamp) x = -kClamp;
    return static_cast<int>(RoundEven(x));
}
} // namespace

int AxisPosition(const AxisCase& a, double x) {
    const double range = a.Maximum - a.Minimum;
    const int size = a.End - a.Start;
    const double scale = range == 0 ? 0 : size / range;
    const int centre = (a.Start + a.End) / 2;
    if (a.Depth) {
        if (range == 0) return centre;
        return a.Inverted ? Pixel(scale * (a.Maximum - x)) : Pixel((x - a.Minimum) * scale);
    }
    if (!a.Logarithmic) {
        if (range == 0) return centre;
        const double d = (x - a.Minimum) * scale;
        double p;
        if (a.Horizontal) p = a.Inverted ? a.End - d : a.Start + d;
        else p = a.Inverted ? a.Start + d : a.End - d;
        return Pixel(p);
    }
    // A limit of 0 or below has no logarithm and counts as 1, whose logarithm is 0.
    const double logMin = a.Minimum > 0 ? std::log(a.Minimum) : 0;
    const double logMax = a.Maximum > 0 ? std::log(a.Maximum) : 0;
    const double logRange = logMax - logMin;
    const double logScale = logRange == 0 ? 0 : size / logRange;
    if (logRange == 0) return centre;
    if (a.Horizontal) {
        if (x <= 0) return a.Inverted ? a.End : a.Start;
        if (a.Inverted) return Pixel(a.Start + RoundEven(logScale * (logMax - std::log(x))));
        // For 10 on 1..1000 over 100..500 this is 100 + Round(400 / 3) = 233.
        return Pixel(a.Start + RoundEven(logScale * (std::log(x) - logMin)));
    }
    if (x <= 0) return a.Inverted ? a.Start : a.End;
    if (a.Inverted) return Pixel(a.End - RoundEven(logScale * (logMax - std::log(x))));
    return Pixel(a.End - RoundEven(logScale * (std::log(x) - logMin)));
}

} // namespace sx::oracle
