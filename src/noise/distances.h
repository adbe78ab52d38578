#pragma once
// The eight colour distances selected by the norm index, their normalised
// forms on the 0..1 scale, real-valued twins, the scale conversions, the
// angle distances and the packed absolute-difference sum.
//
// Quotients, roots and sums of quotients are evaluated in long double (the
// 80-bit format on x86-64) and only the result is rounded to double: plain
// double arithmetic gives different last bits for many pixel pairs, and the
// filters compare and sum these values, so every bit counts.
//
// Filters pick a distance once per run, not per pixel: DispatchNorm calls a
// generic lambda with the norm as a compile-time constant, so the inner loops
// call Dist<N> directly:
//     DispatchNorm(norm, [&](auto n) { RunPass<decltype(n)::value>(...); });
#include "noise/noisetypes.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <type_traits>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace sx {

// Index of the norm lists: 0..kDistanceNormCount - 1.
using TDistanceNorm = int;
enum : TDistanceNorm {
    NormL1 = 0,
    NormL2 = 1,
    NormLmax = 2,
    NormCanberra = 3,
    NormSquaredL2 = 4,
    NormChiSquare = 5,
    NormSquaredChord = 6,
    NormCzekanowski = 7,
};
constexpr int kDistanceNormCount = 8;
inline bool IsValidNorm(TDistanceNorm norm) { return norm >= 0 && norm < kDistanceNormCount; }

// The texts of the norm lists, by index.
extern const char* const DistanceNormNames[kDistanceNormCount];
// The same in a few words, for help texts and tables.
extern const char* const DistanceNormShortNames[kDistanceNormCount];
// The scale of each norm: the factor of NormToRawScale.
extern const double DistanceNormScale[kDistanceNormCount];

namespace distdetail {

template <size_t... I>
constexpr std::array<long double, sizeof...(I)> MakeSqrtByte(std::index_sequence<I...>) {
    return {__builtin_sqrtl(static_cast<long double>(I))...};
}
// Square roots of 0..255 in long double.
inline constexpr auto SqrtByte = MakeSqrtByte(std::make_index_sequence<256>{});

constexpr int kMaxSquaredL2 = 195075;

// The squared distances whose root, taken in extended precision and rounded
// to double, is not the correctly rounded double root (found by comparing
// all 195076 values; a test checks the list exhaustively).
inline constexpr int kExtendedRootList[] = {
    2435,   9740,   10809,  15974,  19713,  23965,  29419,  31626,  37545,  38960,
    40982,  43236,  43355,  48211,  60763,  63896,  64779,  65733,  70373,  78852,
    80302,  88601,  91491,  93635,  95860,  100337, 117676, 121813, 126504, 131993,
    137446, 140677, 147149, 147850, 150180, 155840, 163898, 163928, 167546, 169434,
    171211, 171259, 172944, 173420, 176961, 186522, 191239, 192844,
};

constexpr auto MakeL2Bits() {
    std::array<uint64_t, kMaxSquaredL2 / 64 + 1> bits{};
    for (int n : kExtendedRootList) bits[static_cast<size_t>(n >> 6)] |= uint64_t{1} << (n & 63);
    return bits;
}
inline constexpr auto L2ExtendedRootBits = MakeL2Bits();

inline bool L2NeedsExtendedRoot(int squared) {
    return (L2ExtendedRootBits[static_cast<size_t>(squared >> 6)] >> (squared & 63)) & 1u;
}

inline int Diff(int a, int b) { return a > b ? a - b : b - a; }

} // namespace distdetail

// ---- Raw distances of byte pixels.

inline int DistL1(TRGBTriple a, TRGBTriple b) {
    return distdetail::Diff(a.rgbtRed, b.rgbtRed) + distdetail::Diff(a.rgbtGreen, b.rgbtGreen) +
           distdetail::Diff(a.rgbtBlue, b.rgbtBlue);
}

inline int DistLmax(TRGBTriple a, TRGBTriple b) {
    int r = distdetail::Diff(a.rgbtRed, b.rgbtRed);
    int g = distdetail::Diff(a.rgbtGreen, b.rgbtGreen);
    int bl = distdetail::Diff(a.rgbtBlue, b.rgbtBlue);
    int m = r > g ? r : g;
    return m > bl ? m : bl;
}

// Summed squared differences as an integer, 0..195075.
inline int SquaredL2Int(TRGBTriple a, TRGBTriple b) {
    int r = a.rgbtRed - b.rgbtRed, g = a.rgbtGreen - b.rgbtGreen, bl = a.rgbtBlue - b.rgbtBlue;
    return r * r + g * g + bl * bl;
}

inline double DistSquaredL2(TRGBTriple a, TRGBTriple b) { return SquaredL2Int(a, b); }

// The root of a squared distance 0..195075 as the extended computation gives
// it: the correctly rounded double root except at 48 listed values.
inline double L2FromSquared(int squared) {
    if (distdetail::L2NeedsExtendedRoot(squared))
        return static_cast<double>(std::sqrt(static_cast<long double>(squared)));
    return std::sqrt(static_cast<double>(squared));
}

inline double DistL2(TRGBTriple a, TRGBTriple b) {
    if (a == b) return 0;
    return L2FromSquared(SquaredL2Int(a, b));
}

inline double DistCanberra(TRGBTriple a, TRGBTriple b) {
    using distdetail::Diff;
    long double s = static_cast<long double>(Diff(a.rgbtRed, b.rgbtRed)) / (a.rgbtRed + b.rgbtRed + 1);
    s += static_cast<long double>(Diff(a.rgbtGreen, b.rgbtGreen)) / (a.rgbtGreen + b.rgbtGreen + 1);
    s += static_cast<long double>(Diff(a.rgbtBlue, b.rgbtBlue)) / (a.rgbtBlue + b.rgbtBlue + 1);
    return static_cast<double>(s);
}

inline double DistChiSquare(TRGBTriple a, TRGBTriple b) {
    int r = a.rgbtRed - b.rgbtRed, g = a.rgbtGreen - b.rgbtGreen, bl = a.rgbtBlue - b.rgbtBlue;
    long double s = static_cast<long double>(r * r) / (a.rgbtRed + b.rgbtRed + 1);
    s += static_cast<long double>(g * g) / (a.rgbtGreen + b.rgbtGreen + 1);
    s += static_cast<long double>(bl * bl) / (a.rgbtBlue + b.rgbtBlue + 1);
    return static_cast<double>(s);
}

inline double DistSquaredChord(TRGBTriple a, TRGBTriple b) {
    using distdetail::SqrtByte;
    long double r = SqrtByte[a.rgbtRed] - SqrtByte[b.rgbtRed];
    long double g = SqrtByte[a.rgbtGreen] - SqrtByte[b.rgbtGreen];
    long double bl = SqrtByte[a.rgbtBlue] - SqrtByte[b.rgbtBlue];
    long double s = r * r;
    s += g * g;
    s += bl * bl;
    return static_cast<double>(s);
}

// 1 - 2 * (sum of channel minima) / (sum of all six values); 0 for two
// black pixels, where the quotient is 0 / 0.
inline double DistCzekanowski(TRGBTriple a, TRGBTriple b) {
    auto mn = [](int x, int y) { return x < y ? x : y; };
    int s = mn(a.rgbtRed, b.rgbtRed) + mn(a.rgbtGreen, b.rgbtGreen) + mn(a.rgbtBlue, b.rgbtBlue);
    int t = a.rgbtRed + a.rgbtGreen + a.rgbtBlue + b.rgbtRed + b.rgbtGreen + b.rgbtBlue;
    if (t == 0) return 0;
    return static_cast<double>(1.0L - static_cast<long double>(2 * s) / t);
}

// ---- Normalised distances: the raw distance divided by its scale.

namespace distdetail {
inline double Div765(long double x) { return static_cast<double>(x / 255 / 3); }
} // namespace distdetail

inline double DistL1Norm(TRGBTriple a, TRGBTriple b) { return distdetail::Div765(DistL1(a, b)); }
inline double DistL2Norm(TRGBTriple a, TRGBTriple b) { return distdetail::Div765(DistL2(a, b)); }
inline double DistLmaxNorm(TRGBTriple a, TRGBTriple b) {
    return static_cast<double>(static_cast<long double>(DistLmax(a, b)) / 255);
}
inline double DistCanberraNorm(TRGBTriple a, TRGBTriple b) {
    return static_cast<double>(static_cast<long double>(DistCanberra(a, b)) / 3);
}
inline double DistSquaredL2Norm(TRGBTriple a, TRGBTriple b) {
    return static_cast<double>(static_cast<long double>(DistSquaredL2(a, b)) / 255 / 255 / 3);
}
inline double DistChiSquareNorm(TRGBTriple a, TRGBTriple b) { return distdetail::Div765(DistChiSquare(a, b)); }
inline double DistSquaredChordNorm(TRGBTriple a, TRGBTriple b) {
    return distdetail::Div765(DistSquaredChord(a, b));
}

// ---- Real-valued twins (same formulas on doubles, red, green, blue).

double RealDistL1(const TRGBDoubleTriple& a, const TRGBDoubleTriple& b);
double RealDistL2(const TRGBDoubleTriple& a, const TRGBDoubleTriple& b);
double RealDistLmax(const TRGBDoubleTriple& a, const TRGBDoubleTriple& b);
double RealDistCanberra(const TRGBDoubleTriple& a, const TRGBDoubleTriple& b);
double RealDistSquaredL2(const TRGBDoubleTriple& a, const TRGBDoubleTriple& b);
double RealDistChiSquare(const TRGBDoubleTriple& a, const TRGBDoubleTriple& b);
double RealDistSquaredChord(const TRGBDoubleTriple& a, const TRGBDoubleTriple& b);
// 0 when the six values sum to 0.
double RealDistCzekanowski(const TRGBDoubleTriple& a, const TRGBDoubleTriple& b);

// ---- Scales. Thresholds and betas are entered on the 0..1 scale.

// X times the scale of the norm; 0 for an index outside the list.
double NormToRawScale(TDistanceNorm norm, double x);
// X divided by the scale of the norm; X unchanged for an index outside the list.
double RawToNormScale(TDistanceNorm norm, double x);

// ---- Angle distances of the direction filters.

// The angle between the colour vectors in radians; Pi when one is black.
double VectorAngle(TRGBTriple a, TRGBTriple b);
// |squared length of A - squared length of B| times the angle.
double VectorAngleMagnitude(TRGBTriple a, TRGBTriple b);

// ---- Packed sum of the absolute differences of the four bytes of A and B.

int SumAbsDiff4(uint32_t a, uint32_t b);
inline void MMXSumAbsDiff32(uint32_t a, uint32_t b, int& sum) { sum = SumAbsDiff4(a, b); }
// Inline: the packed timing test of the vector median calls it 21 times a pixel.
inline void MMXSumAbsDiff64(uint32_t a, uint32_t b, int64_t& sum) {
#if defined(__SSE2__)
    sum = _mm_cvtsi128_si32(_mm_sad_epu8(_mm_cvtsi32_si128(static_cast<int>(a)), _mm_cvtsi32_si128(static_cast<int>(b))));
#else
    sum = SumAbsDiff4(a, b);
#endif
}

// ---- Selection by index.

// Raw distance with its own result type (int for L1 and Lmax, else double).
template <int N>
inline auto Dist(TRGBTriple a, TRGBTriple b) {
    static_assert(N >= 0 && N < kDistanceNormCount);
    if constexpr (N == NormL1) return DistL1(a, b);
    else if constexpr (N == NormL2) return DistL2(a, b);
    else if constexpr (N == NormLmax) return DistLmax(a, b);
    else if constexpr (N == NormCanberra) return DistCanberra(a, b);
    else if constexpr (N == NormSquaredL2) return DistSquaredL2(a, b);
    else if constexpr (N == NormChiSquare) return DistChiSquare(a, b);
    else if constexpr (N == NormSquaredChord) return DistSquaredChord(a, b);
    else return DistCzekanowski(a, b);
}

// Normalised distance (Czekanowski is its own normalised form).
template <int N>
inline double DistNorm(TRGBTriple a, TRGBTriple b) {
    static_assert(N >= 0 && N < kDistanceNormCount);
    if constexpr (N == NormL1) return DistL1Norm(a, b);
    else if constexpr (N == NormL2) return DistL2Norm(a, b);
    else if constexpr (N == NormLmax) return DistLmaxNorm(a, b);
    else if constexpr (N == NormCanberra) return DistCanberraNorm(a, b);
    else if constexpr (N == NormSquaredL2) return DistSquaredL2Norm(a, b);
    else if constexpr (N == NormChiSquare) return DistChiSquareNorm(a, b);
    else if constexpr (N == NormSquaredChord) return DistSquaredChordNorm(a, b);
    else return DistCzekanowski(a, b);
}

template <int N>
inline double RealDist(const TRGBDoubleTriple& a, const TRGBDoubleTriple& b) {
    static_assert(N >= 0 && N < kDistanceNormCount);
    if constexpr (N == NormL1) return RealDistL1(a, b);
    else if constexpr (N == NormL2) return RealDistL2(a, b);
    else if constexpr (N == NormLmax) return RealDistLmax(a, b);
    else if constexpr (N == NormCanberra) return RealDistCanberra(a, b);
    else if constexpr (N == NormSquaredL2) return RealDistSquaredL2(a, b);
    else if constexpr (N == NormChiSquare) return RealDistChiSquare(a, b);
    else if constexpr (N == NormSquaredChord) return RealDistSquaredChord(a, b);
    else return RealDistCzekanowski(a, b);
}

// Calls f(std::integral_constant<int, norm>{}) and returns true; returns
// false without calling f for an index outside the norm list.
template <typename F>
bool DispatchNorm(TDistanceNorm norm, F&& f) {
    return [&]<int... N>(std::integer_sequence<int, N...>) {
        return ((norm == N && (f(std::integral_constant<int, N>{}), true)) || ...);
    }(std::make_integer_sequence<int, kDistanceNormCount>{});
}

// The same selections as plain function pointers, for code off the hot
// path; nullptr for an index outside the list. L1 and Lmax come as doubles.
using TDistanceFunc = double (*)(TRGBTriple, TRGBTriple);
using TRealDistanceFunc = double (*)(const TRGBDoubleTriple&, const TRGBDoubleTriple&);
TDistanceFunc RawDistanceFunc(TDistanceNorm norm);
TDistanceFunc NormDistanceFunc(TDistanceNorm norm);
TRealDistanceFunc RealDistanceFunc(TDistanceNorm norm);

} // namespace sx
