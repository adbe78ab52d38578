/*
 * Computes the weight of a source pixel from its distance to the centre, for each kernel in the
 * table. The functions keep no state and return 0 outside their range; the table pairs each with
 * the radius that BuildContributors searches. A support smaller than a kernel's non-zero range
 * would drop taps.
 */
#include "core/resample/filters.h"

#include <cmath>
#include <numbers>

namespace sx {

double TriangleFilter(double x) {
    x = std::fabs(x);
    return x < 1 ? 1 - x : 0;
}

double HermiteFilter(double x) {
    x = std::fabs(x);
    return x < 1 ? (2 * x - 3) * x * x + 1 : 0;
}

double BellFilter(double x) {
    x = std::fabs(x);
    if (x < 0.5) return 0.75 - x * x;
    if (x < 1.5) {
        x -= 1.5;
        return 0.5 * x * x;
    }
    return 0;
}

double BSplineFilter(double x) {
    x = std::fabs(x);
    if (x < 1) return 0.5 * x * x * x - x * x + 2.0 / 3.0;
    if (x < 2) {
        x = 2 - x;
        return x * x * x / 6;
    }
    return 0;
}

namespace {
double Sinc(double x) {
    // Avoids 0 / 0 at the centre, where the limit is 1.
    if (x == 0) return 1;
    x *= std::numbers::pi;
    return std::sin(x) / x;
}
} // namespace

double Lanczos3Filter(double x) {
    x = std::fabs(x);
    return x < 3 ? Sinc(x) * Sinc(x / 3) : 0;
}

double MitchellFilter(double x) {
    x = std::fabs(x);
    const double x2 = x * x;
    // The Mitchell-Netravali cubic with B = C = 1/3; both pieces give 1/18 at x = 1.
    if (x < 1) return (7 * x * x2 - 12 * x2 + 16.0 / 3.0) / 6;
    if (x < 2) return (-7.0 / 3.0 * x * x2 + 12 * x2 - 20 * x + 32.0 / 3.0) / 6;
    return 0;
}

double BoxFilter(double x) { return x > -0.5 && x <= 0.5 ? 1 : 0; }

double LinearFilter(double x) {
    if (x < -1 || x >= 1) return 0;
    return 1 - std::fabs(x);
}

// The order must follow TResampleFilter, whose value is the index.
const TResampleKernel ResampleFilterTable[12] = {
    {nullptr, 0},          {TriangleFilter, 1.0}, {HermiteFilter, 1.0}, {BellFilter, 1.5},
    {BSplineFilter, 2.0},  {Lanczos3Filter, 3.0}, {MitchellFilter, 2.0}, {BoxFilter, 1.0},
    {LinearFilter, 1.0},   {nullptr, 0},          {nullptr, 0},          {nullptr, 0},
};

} // namespace sx
