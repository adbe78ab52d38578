/*
 * Measures how far two colours lie apart under eight norms, and by the angle between them as
 * vectors. The name lists, the scale list and the function tables are all indexed by the same norm
 * number, so a change of order has to be made in all of them. Callers that know the norm only at
 * run time get a function pointer from one of the three lookups at the end, which wrap the
 * compile-time templates. Sums on double triples are formed in long double and rounded when
 * returned.
 */
#include "noise/distances.h"

#include <algorithm>
#include <numbers>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace sx {

const char* const DistanceNormNames[kDistanceNormCount] = {
    "L1 (Manhatan distance)",
    "L2 (Euclidean distance)",
    "Lmax (Chessboard Distance)",
    "Canberra Distance",
    "Squared L2",
    "Squared Chi -Squared distance",
    "Squared Chord Distance",
    "Czekanowski Coefficient Distance",
};
const char* const DistanceNormShortNames[kDistanceNormCount] = {
    "L1", "L2", "Lmax", "Canberra", "squared L2", "chi-squared", "squared chord", "Czekanowski",
};

// Indexed by norm, these are the factors NormToRawScale applies to 1: 765 is 3 x 255 and 195075 is
// 3 x 255 x 255.
const double DistanceNormScale[kDistanceNormCount] = {765, 765, 255, 3, 195075, 765, 765, 1};

namespace {
using L = long double;
} // namespace

double RealDistL1(const TRGBDoubleTriple& a, const TRGBDoubleTriple& b) {
    // Widening one operand before the subtraction forms the difference itself in long double, not
    // only the sum.
    L s = std::fabs(L(a.rgbRed) - b.rgbRed);
    s += std::fabs(L(a.rgbGreen) - b.rgbGreen);
    s += std::fabs(L(a.rgbBlue) - b.rgbBlue);
    return static_cast<double>(s);
}

double RealDistSquaredL2(const TRGBDoubleTriple& a, const TRGBDoubleTriple& b) {
    L r = L(a.rgbRed) - b.rgbRed, g = L(a.rgbGreen) - b.rgbGreen, bl = L(a.rgbBlue) - b.rgbBlue;
    L s = r * r;
    s += g * g;
    s += bl * bl;
    return static_cast<double>(s);
}

double RealDistL2(const TRGBDoubleTriple& a, const TRGBDoubleTriple& b) {
    L r = L(a.rgbRed) - b.rgbRed, g = L(a.rgbGreen) - b.rgbGreen, bl = L(a.rgbBlue) - b.rgbBlue;
    L s = r * r;
    s += g * g;
    s += bl * bl;
    return static_cast<double>(std::sqrt(s));
}

double RealDistLmax(const TRGBDoubleTriple& a, const TRGBDoubleTriple& b) {
    double r = std::fabs(a.rgbRed - b.rgbRed);
    double g = std::fabs(a.rgbGreen - b.rgbGreen);
    double bl = std::fabs(a.rgbBlue - b.rgbBlue);
    double m = r > g ? r : g;
    return m > bl ? m : bl;
}

double RealDistCanberra(const TRGBDoubleTriple& a, const TRGBDoubleTriple& b) {
    // The added 1 keeps two black channels from dividing 0 by 0. For 0 against 255 the term is
    // 255/256, so three channels stay just below 3.
    auto term = [](double x, double y) { return std::fabs(L(x) - y) / std::fabs(L(x) + y + 1); };
    L s = term(a.rgbRed, b.rgbRed);
    s += term(a.rgbGreen, b.rgbGreen);
    s += term(a.rgbBlue, b.rgbBlue);
    return static_cast<double>(s);
}

double RealDistChiSquare(const TRGBDoubleTriple& a, const TRGBDoubleTriple& b) {
    auto term = [](double x, double y) {
        L d = L(x) - y;
        // The 1 again avoids 0/0 for black; 0 against 255 gives 65025/256, about 254.
        return d * d / (L(x) + y + 1);
    };
    L s = term(a.rgbRed, b.rgbRed);
    s += term(a.rgbGreen, b.rgbGreen);
    s += term(a.rgbBlue, b.rgbBlue);
    return static_cast<double>(s);
}

double RealDistSquaredChord(const TRGBDoubleTriple& a, const TRGBDoubleTriple& b) {
    auto term = [](double x, double y) {
        // The channels must not be negative, or the root is NaN. For 0 against 255 the term is
        // 255.
        L d = std::sqrt(L(x)) - std::sqrt(L(y));
        return d * d;
    };
    L s = term(a.rgbRed, b.rgbRed);
    s += term(a.rgbGreen, b.rgbGreen);
    s += term(a.rgbBlue, b.rgbBlue);
    return static_cast<double>(s);
}

double RealDistCzekanowski(const TRGBDoubleTriple& a, const TRGBDoubleTriple& b) {
    // One minus twice the shared amount over the total: (100, 0, 0) and (50, 0, 0) share 50 of
    // 150, giving 1 - 100/150, about 0.33. Colours with nothing in common give 1.
    L s = L(std::min(a.rgbRed, b.rgbRed)) + std::min(a.rgbGreen, b.rgbGreen);
    s += std::min(a.rgbBlue, b.rgbBlue);
    L t = L(a.rgbRed) + a.rgbGreen;
    t += a.rgbBlue;
    t += b.rgbRed;
    t += b.rgbGreen;
    t += b.rgbBlue;
    // Two black colours are equal, and without this test they would divide 0 by 0.
    if (t == 0) return 0;
    return static_cast<double>(1 - 2 * s / t);
}

// The inverse of RawToNormScale, apart from rounding: 0.1 in L1 becomes 76.5. An unknown norm
// gives 0, not an error.
double NormToRawScale(TDistanceNorm norm, double x) {
    L v = x;
    switch (norm) {
    case NormL1: case NormL2: case NormChiSquare: case NormSquaredChord: return static_cast<double>(v * 255 * 3);
    case NormLmax: return static_cast<double>(v * 255);
    case NormCanberra: return static_cast<double>(v * 3);
    case NormSquaredL2: return static_cast<double>(v * 255 * 255 * 3);
    case NormCzekanowski: return x;
    default: return 0;
    }
}

// L2 shares the divisor of L1, so its scaled values do not reach 1: black against white is about
// 441.7, which becomes 0.58.
double RawToNormScale(TDistanceNorm norm, double x) {
    L v = x;
    switch (norm) {
    case NormL1: case NormL2: case NormChiSquare: case NormSquaredChord: return static_cast<double>(v / 255 / 3);
    case NormLmax: return static_cast<double>(v / 255);
    case NormCanberra: return static_cast<double>(v / 3);
    case NormSquaredL2: return static_cast<double>(v / 255 / 255 / 3);
    case NormCzekanowski: return x;
    default: return 0;
    }
}

namespace {

struct AngleParts {
    int d, p, q;
    double m;
};

AngleParts Parts(TRGBTriple a, TRGBTriple b) {
    AngleParts r;
    r.d = a.rgbtRed * b.rgbtRed + a.rgbtGreen * b.rgbtGreen + a.rgbtBlue * b.rgbtBlue;
    r.p = a.rgbtRed * a.rgbtRed + a.rgbtGreen * a.rgbtGreen + a.rgbtBlue * a.rgbtBlue;
    r.q = b.rgbtRed * b.rgbtRed + b.rgbtGreen * b.rgbtGreen + b.rgbtBlue * b.rgbtBlue;
    // p * q reaches 3.8E10: formed in floating point.
    r.m = static_cast<double>(std::sqrt(L(r.p) * r.q));
    return r;
}

// The angle in extended precision; Pi for a black pixel. d <= m always
// (parallel vectors give d * d = p * q exactly), so no NaN.
L Angle(const AngleParts& r) {
    if (r.m == 0) return std::numbers::pi_v<long double>;
    // Parallel vectors (equal colours, greys): d / m is exactly 1 and the
    // angle exactly 0; the arc cosine, the dearest step, is not needed.
    if (int64_t{r.d} * r.d == int64_t{r.p} * r.q) return 0;
    return std::acos(L(r.d) / r.m);
}

} // namespace

double VectorAngle(TRGBTriple a, TRGBTriple b) {
    AngleParts r = Parts(a, b);
    if (r.m == 0) return std::numbers::pi;
    return static_cast<double>(Angle(r));
}

double VectorAngleMagnitude(TRGBTriple a, TRGBTriple b) {
    AngleParts r = Parts(a, b);
    if (r.p == r.q) return 0; // equal lengths: 0 times a finite angle
    // The difference of the squared lengths times the angle: (10, 0, 0) against black is 100 x Pi.
    // Colours that differ only in brightness, such as (10, 0, 0) and (20, 0, 0), give 0 because
    // their angle is 0.
    return static_cast<double>(L(std::abs(r.p - r.q)) * Angle(r));
}

int SumAbsDiff4(uint32_t a, uint32_t b) {
#if defined(__SSE2__)
    // The instruction sums eight byte differences, but the moves clear the upper bytes, so only
    // the four packed ones count: 0x01020304 against 0x04030201 gives 3 + 1 + 1 + 3 = 8.
    __m128i s = _mm_sad_epu8(_mm_cvtsi32_si128(static_cast<int>(a)), _mm_cvtsi32_si128(static_cast<int>(b)));
    return _mm_cvtsi128_si32(s);
#else
    int s = 0;
    for (int i = 0; i < 32; i += 8) s += distdetail::Diff((a >> i) & 0xFF, (b >> i) & 0xFF);
    return s;
#endif
}

namespace {
// These wrappers give every norm the same signature, so that one pointer type fits the whole
// table.
template <int N> double RawAsDouble(TRGBTriple a, TRGBTriple b) { return Dist<N>(a, b); }
template <int N> double NormAsDouble(TRGBTriple a, TRGBTriple b) { return DistNorm<N>(a, b); }
template <int N> double RealAsDouble(const TRGBDoubleTriple& a, const TRGBDoubleTriple& b) { return RealDist<N>(a, b); }

// One entry per norm, in the order of the norm lists.
template <class Fn, class Make> constexpr auto PerNorm(Make make) {
    // Expands the norm numbers 0 to kDistanceNormCount - 1 into one call of make each, so the
    // entry at index N is always the function for norm N.
    return [&]<int... N>(std::integer_sequence<int, N...>) {
        return std::array<Fn, kDistanceNormCount>{make(std::integral_constant<int, N>{})...};
    }(std::make_integer_sequence<int, kDistanceNormCount>{});
}

} // namespace

// The table is built at compile time. An invalid norm gives a null pointer, so callers must test
// the result before calling through it; the two lookups below behave the same.
TDistanceFunc RawDistanceFunc(TDistanceNorm norm) {
    static constexpr auto t = PerNorm<TDistanceFunc>([](auto n) { return &RawAsDouble<decltype(n)::value>; });
    return IsValidNorm(norm) ? t[static_cast<size_t>(norm)] : nullptr;
}

TDistanceFunc NormDistanceFunc(TDistanceNorm norm) {
    static constexpr auto t = PerNorm<TDistanceFunc>([](auto n) { return &NormAsDouble<decltype(n)::value>; });
    return IsValidNorm(norm) ? t[static_cast<size_t>(norm)] : nullptr;
}

TRealDistanceFunc RealDistanceFunc(TDistanceNorm norm) {
    static constexpr auto t = PerNorm<TRealDistanceFunc>([](auto n) { return &RealAsDouble<decltype(n)::value>; });
    return IsValidNorm(norm) ? t[static_cast<size_t>(norm)] : nullptr;
}

} // namespace sx
