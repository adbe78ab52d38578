#pragma once
// The chart's arithmetic: points and rectangles, rounding halves to even,
// division truncating toward zero, the platform's MulDiv, and pixel
// positions clamped to what 32-bit drawing coordinates hold. Every double -> int pixel conversion
// goes through ClampPixel.
#include "core/pxtypes.h"
#include "platform/exceptions.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace sx {

// An integer division by zero, as the class library raises it.
class EDivByZero : public Exception {
public:
    EDivByZero() : Exception("Division by zero") {}
};

// A colour not chosen yet: replaced by the palette or a default when drawn.
constexpr TColor clPlotColor = clDefault;

// Points and rectangles of the chart in pixels; a rectangle's right and
// bottom are exclusive.
struct TPoint {
    int X = 0, Y = 0;
    friend bool operator==(const TPoint&, const TPoint&) = default;
};
struct TRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    friend bool operator==(const TRect&, const TRect&) = default;
};

// The largest pixel position a chart draws at (and its negative).
constexpr int kMaxPixel = 67108863;

// The one rounding of the chart: x to the nearest whole number, halves to
// even (2.5 -> 2, 3.5 -> 4, -2.5 -> -2), whatever the FPU's rounding mode,
// as a double. Below 1e15 the truncated value and the fraction are exact,
// and the work has no branches: the fractions of pixel offsets are random,
// and mispredicted jumps would cost an axis more than its logarithms.
// Beyond, doubles are whole numbers already (infinities stay); NaN gives 0.
inline double RoundWhole(double x) {
    if (!(std::fabs(x) < 1e15)) return std::isnan(x) ? 0 : x;
    const int64_t t = static_cast<int64_t>(x);
    const double f = x - double(t);
    const int64_t odd = t & 1;
    const int64_t up = int64_t(f > 0.5) | (int64_t(f == 0.5) & odd);
    const int64_t down = int64_t(f < -0.5) | (int64_t(f == -0.5) & odd);
    return double(t + up - down);
}

// Nearest integer, halves to even (RoundWhole). NaN gives 0; values beyond
// 64 bits clamp.
inline int64_t Round(double x) {
    if (x >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
    if (x <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(RoundWhole(x));
}

// Integer division truncating toward zero. Raises EDivByZero for a zero
// divisor and EIntOverflow for the one quotient that does not fit.
inline int64_t Div(int64_t a, int64_t b) {
    if (b == 0) throw EDivByZero();
    if (b == -1 && a == std::numeric_limits<int64_t>::min()) throw EIntOverflow();
    return a / b;
}

// a * b / c with a 64-bit product, the quotient rounded half away from zero.
// As the platform routine: -1 for a zero divisor or a result beyond 32 bits.
inline int MulDiv(int a, int b, int c) {
    if (c == 0) return -1;
    const int64_t p = int64_t(a) * int64_t(b);
    const uint64_t absP = p < 0 ? 0 - uint64_t(p) : uint64_t(p);
    const uint64_t absC = c < 0 ? 0 - uint64_t(int64_t(c)) : uint64_t(c);
    uint64_t q = absP / absC;
    if (2 * (absP % absC) >= absC) ++q;
    const int64_t r = (p < 0) != (c < 0) ? -int64_t(q) : int64_t(q);
    if (r > std::numeric_limits<int>::max() || r < std::numeric_limits<int>::min()) return -1;
    return static_cast<int>(r);
}

// A sum or product of pixel sizes made in 64 bits, clamped to +-kMaxPixel:
// huge stored sizes draw at the device's edge instead of overflowing.
inline int ClampPixelInt(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, -kMaxPixel, kMaxPixel)); }

// A rectangle whose corners are clamped to +-kMaxPixel.
inline TRect ClampPixelRect(const TRect& r) {
    return {ClampPixelInt(r.Left), ClampPixelInt(r.Top), ClampPixelInt(r.Right), ClampPixelInt(r.Bottom)};
}

// A pixel position: rounded halves to even and clamped to +-kMaxPixel;
// NaN gives 0.
inline int ClampPixel(double x) {
    if (x >= kMaxPixel) return kMaxPixel;
    if (!(x > -kMaxPixel)) return std::isnan(x) ? 0 : -kMaxPixel;
    return static_cast<int>(RoundWhole(x));
}

} // namespace sx
