/*
 * Checks the colour distances against hand-worked values, exact limits and independent long double
 * references. Many comparisons demand equality to the last bit, so the references must round to
 * double at the same point as the tested functions. The same eight distances are reached through
 * direct calls, function tables and compile-time dispatch, and these routes must agree. The
 * remaining tests cover scaling, angles and the packed-pixel sums.
 */
#include "noise/distances.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

using namespace sx;

namespace {

// Takes red first although the triple stores blue first, so test colours read as (r, g, b).
TRGBTriple Px(int r, int g, int b) {
    return TRGBTriple{static_cast<uint8_t>(b), static_cast<uint8_t>(g), static_cast<uint8_t>(r)};
}

TRGBDoubleTriple Real(TRGBTriple t) { return {double(t.rgbtBlue), double(t.rgbtGreen), double(t.rgbtRed)}; }

// Random pixel pairs, with a share of equal channels and extremes.
std::vector<std::pair<TRGBTriple, TRGBTriple>> RandomPairs(int n) {
    // The fixed seed repeats the same pairs on each run, so a failing pair can be reproduced.
    std::mt19937 gen(12345);
    std::uniform_int_distribution<int> byte(0, 255), pick(0, 9);
    auto channel = [&] {
        int k = pick(gen);
        // Two picks in ten force 0 or 255, which uniform bytes alone would give far less often.
        return k == 0 ? 0 : k == 1 ? 255 : byte(gen);
    };
    std::vector<std::pair<TRGBTriple, TRGBTriple>> v;
    for (int i = 0; i < n; ++i) v.push_back({Px(channel(), channel(), channel()), Px(channel(), channel(), channel())});
    return v;
}

using L = long double;

// Independent references: each term in long double, red, green, blue.
double RefCanberra(TRGBTriple a, TRGBTriple b) {
    // The sum stays in long double and is rounded once, on return. Rounding each term would change
    // last bits and break the exact comparisons.
    L s = 0;
    for (auto [x, y] : {std::pair{a.rgbtRed, b.rgbtRed}, {a.rgbtGreen, b.rgbtGreen}, {a.rgbtBlue, b.rgbtBlue}})
        s += std::fabs(L(x) - L(y)) / (L(x) + L(y) + 1);
    return double(s);
}
double RefChiSquare(TRGBTriple a, TRGBTriple b) {
    L s = 0;
    // The added 1 keeps the divisor above 0 when both channels are 0.
    for (auto [x, y] : {std::pair{a.rgbtRed, b.rgbtRed}, {a.rgbtGreen, b.rgbtGreen}, {a.rgbtBlue, b.rgbtBlue}})
        s += (L(x) - L(y)) * (L(x) - L(y)) / (L(x) + L(y) + 1);
    return double(s);
}
double RefChord(TRGBTriple a, TRGBTriple b) {
    L s = 0;
    for (auto [x, y] : {std::pair{a.rgbtRed, b.rgbtRed}, {a.rgbtGreen, b.rgbtGreen}, {a.rgbtBlue, b.rgbtBlue}}) {
        L d = std::sqrt(L(x)) - std::sqrt(L(y));
        s += d * d;
    }
    return double(s);
}

} // namespace

TEST(Distances, ExampleTable) {
    // The channel differences are 30, 0 and 30. Canberra is then 30/51 + 30/31, chi-square 900/51
    // + 900/31, and Czekanowski 60 / (60 + 60). The squared lengths are 1400 and 2000 with dot
    // product 800, so the angle is acos(800 / sqrt(2800000)); the magnitude variant multiplies it
    // by their difference, 600.
    const TRGBTriple a = Px(10, 20, 30), b = Px(40, 20, 0);
    EXPECT_EQ(DistL1(a, b), 60);
    EXPECT_NEAR(DistL2(a, b), 42.42640687, 1e-8);
    EXPECT_EQ(DistLmax(a, b), 30);
    EXPECT_NEAR(DistCanberra(a, b), 1.55597723, 1e-8);
    EXPECT_EQ(DistSquaredL2(a, b), 1800);
    EXPECT_NEAR(DistChiSquare(a, b), 46.67931689, 1e-8);
    EXPECT_NEAR(DistSquaredChord(a, b), 40, 1e-12);
    EXPECT_EQ(DistCzekanowski(a, b), 0.5);
    EXPECT_NEAR(DistL1Norm(a, b), 0.0784314, 1e-7);
    EXPECT_NEAR(DistLmaxNorm(a, b), 0.117647, 1e-6);
    EXPECT_NEAR(DistL2Norm(a, b), 42.42640687 / 765, 1e-10);
    EXPECT_NEAR(DistCanberraNorm(a, b), 1.55597723 / 3, 1e-8);
    EXPECT_NEAR(DistSquaredL2Norm(a, b), 1800.0 / 195075, 1e-15);
    EXPECT_NEAR(DistChiSquareNorm(a, b), 46.67931689 / 765, 1e-10);
    EXPECT_NEAR(DistSquaredChordNorm(a, b), 40.0 / 765, 1e-12);
    EXPECT_NEAR(VectorAngle(a, b), 1.07231589, 1e-8);
    EXPECT_NEAR(VectorAngleMagnitude(a, b), 643.389534, 1e-6);
}

TEST(Distances, MaximaAndScales) {
    const TRGBTriple black = Px(0, 0, 0), white = Px(255, 255, 255);
    EXPECT_EQ(DistL1(black, white), 765);
    EXPECT_NEAR(DistL2(black, white), 441.673, 1e-3);
    EXPECT_EQ(DistLmax(black, white), 255);
    // Three terms of 255/256: the added 1 in the divisor keeps the maximum just under 3. The value
    // is exact in binary, so equality is a fair test.
    EXPECT_EQ(DistCanberra(black, white), 2.98828125);
    EXPECT_EQ(DistSquaredL2(black, white), 195075);
    EXPECT_EQ(DistChiSquare(black, white), 762.01171875);
    EXPECT_NEAR(DistSquaredChord(black, white), 765, 1e-12);
    EXPECT_EQ(DistCzekanowski(black, white), 1);
    for (int n = 0; n < kDistanceNormCount; ++n) {
        EXPECT_EQ(NormToRawScale(n, 1), DistanceNormScale[n]) << n;
        EXPECT_EQ(RawToNormScale(n, DistanceNormScale[n]), 1) << n;
    }
    EXPECT_EQ(NormToRawScale(4, 0.1), 19507.5);
    EXPECT_EQ(NormToRawScale(0, 0.1), 76.5);
    EXPECT_EQ(RawToNormScale(0, 765), 1);
    // Indices outside 0 to 7 yield a scale result of 0 rather than reading past the table.
    EXPECT_EQ(NormToRawScale(8, 0.5), 0);
    EXPECT_EQ(NormToRawScale(-1, 0.5), 0);
    EXPECT_EQ(NormToRawScale(2, 0.2), double(0.2L * 255));
    EXPECT_EQ(RawToNormScale(4, 1), double(1.0L / 255 / 255 / 3));
    EXPECT_STREQ(DistanceNormNames[5], "Squared Chi -Squared distance");
}

TEST(Distances, CzekanowskiOfBlackPixelsIsZero) {
    // Two black pixels make the quotient 0 / 0, so 0 has to be set explicitly. A single unit of
    // blue already gives 1 / 1.
    EXPECT_EQ(DistCzekanowski(Px(0, 0, 0), Px(0, 0, 0)), 0);
    EXPECT_EQ(DistCzekanowski(Px(7, 8, 9), Px(7, 8, 9)), 0);
    EXPECT_EQ(RealDistCzekanowski(Real(Px(0, 0, 0)), Real(Px(0, 0, 0))), 0);
    EXPECT_EQ(DistCzekanowski(Px(0, 0, 0), Px(0, 0, 1)), 1);
}

TEST(Distances, L2MatchesTheExtendedRootForEverySquaredDistance) {
    int differsFromDouble = 0;
    // 195075 is 3 * 255 * 255, the largest squared distance between two byte colours, so the loop
    // covers the whole input range.
    for (int n = 0; n <= 195075; ++n) {
        const double expected = double(std::sqrt(L(n)));
        ASSERT_EQ(L2FromSquared(n), expected) << n;
        differsFromDouble += std::sqrt(double(n)) != expected;
    }
    // The count depends on a long double wider than double; with equal widths both roots would
    // match and it would be 0.
    EXPECT_EQ(differsFromDouble, 48);
    // A pair whose plain double root is one ulp off.
    EXPECT_EQ(DistL2(Px(0, 0, 0), Px(0, 42, 149)), double(std::sqrt(23965.0L)));
    EXPECT_NE(DistL2(Px(0, 0, 0), Px(0, 42, 149)), std::sqrt(23965.0));
    EXPECT_EQ(DistL2(Px(5, 5, 5), Px(5, 5, 5)), 0);
}

TEST(Distances, QuotientDistancesMatchTheExtendedReference) {
    int canberraDoubleDiffers = 0;
    for (auto [a, b] : RandomPairs(200000)) {
        ASSERT_EQ(DistCanberra(a, b), RefCanberra(a, b));
        ASSERT_EQ(DistChiSquare(a, b), RefChiSquare(a, b));
        ASSERT_EQ(DistSquaredChord(a, b), RefChord(a, b));
        // The same Canberra formula with each quotient rounded to double, to show that the exact
        // comparison above can tell the two precisions apart.
        double plain = std::abs(a.rgbtRed - b.rgbtRed) / double(a.rgbtRed + b.rgbtRed + 1) +
                       std::abs(a.rgbtGreen - b.rgbtGreen) / double(a.rgbtGreen + b.rgbtGreen + 1) +
                       std::abs(a.rgbtBlue - b.rgbtBlue) / double(a.rgbtBlue + b.rgbtBlue + 1);
        canberraDoubleDiffers += plain != DistCanberra(a, b);
    }
    // Plain double arithmetic would fail this test on many pairs.
    EXPECT_GT(canberraDoubleDiffers, 10000);
}

TEST(Distances, SymmetricAndConsistentAcrossSelections) {
    for (auto [a, b] : RandomPairs(20000)) {
        for (int n = 0; n < kDistanceNormCount; ++n) {
            const double raw = RawDistanceFunc(n)(a, b);
            ASSERT_EQ(raw, RawDistanceFunc(n)(b, a)) << n;
            ASSERT_EQ(NormDistanceFunc(n)(a, b), NormDistanceFunc(n)(b, a)) << n;
            // The real twins agree with the byte distances on byte values.
            ASSERT_NEAR(RealDistanceFunc(n)(Real(a), Real(b)), raw, 1e-9 * (1 + raw)) << n;
            // Normalised: divided step by step in long double.
            const L divided[] = {L(raw) / 255 / 3, L(raw) / 255 / 3, L(raw) / 255, L(raw) / 3,
                                 L(raw) / 255 / 255 / 3, L(raw) / 255 / 3, L(raw) / 255 / 3, L(raw)};
            // Compared with equality, so the order of the divisions matters: dividing once by
            // 195075 may round differently from dividing by 255, 255 and 3.
            ASSERT_EQ(NormDistanceFunc(n)(a, b), double(divided[n])) << n;
            bool dispatched = DispatchNorm(n, [&](auto norm) {
                // The index arrives in the argument's type, which makes it a constant usable as a
                // template argument.
                constexpr int N = decltype(norm)::value;
                EXPECT_EQ(double(Dist<N>(a, b)), raw);
                EXPECT_EQ(DistNorm<N>(a, b), NormDistanceFunc(n)(a, b));
                EXPECT_EQ(RealDist<N>(Real(a), Real(b)), RealDistanceFunc(n)(Real(a), Real(b)));
            });
            ASSERT_TRUE(dispatched);
        }
        int sad = 0;
        // Blue goes in the low byte, then green and red; the top byte is 0 in both words and adds
        // nothing to the sum.
        MMXSumAbsDiff32(uint32_t(a.rgbtBlue) | uint32_t(a.rgbtGreen) << 8 | uint32_t(a.rgbtRed) << 16,
                        uint32_t(b.rgbtBlue) | uint32_t(b.rgbtGreen) << 8 | uint32_t(b.rgbtRed) << 16, sad);
        ASSERT_EQ(sad, DistL1(a, b));
    }
    // The callback must not run for an index past the last distance, hence the FAIL inside it.
    EXPECT_FALSE(DispatchNorm(8, [](auto) { FAIL(); }));
    EXPECT_EQ(RawDistanceFunc(-1), nullptr);
    EXPECT_EQ(NormDistanceFunc(8), nullptr);
    EXPECT_EQ(RealDistanceFunc(8), nullptr);
}

TEST(Distances, RealTwins) {
    // The differences are 1, 2 and 4, which gives the sum 7, the maximum 4 and the squares 1 + 4 +
    // 16 = 21.
    const TRGBDoubleTriple a{0.5, 2.25, -1.0}, b{1.5, 0.25, 3.0}; // blue, green, red
    EXPECT_EQ(RealDistL1(a, b), 7);
    EXPECT_EQ(RealDistLmax(a, b), 4);
    EXPECT_EQ(RealDistSquaredL2(a, b), 21);
    EXPECT_EQ(RealDistL2(a, b), double(std::sqrt(21.0L)));
    // |a + b + 1| keeps a negative sum's term positive.
    EXPECT_EQ(RealDistCanberra(a, b), double(4.0L / 3 + 2.0L / 3.5L + 1.0L / 3));
    EXPECT_EQ(RealDistL2(Real(Px(9, 9, 9)), Real(Px(9, 9, 9))), 0);
}

TEST(Distances, Angles) {
    const TRGBTriple black = Px(0, 0, 0);
    // Black has length 0 and no direction, so the cosine would divide by zero; the expected result
    // is pi, even for two black pixels.
    EXPECT_EQ(VectorAngle(black, Px(10, 20, 30)), 3.141592653589793);
    EXPECT_EQ(VectorAngle(black, black), 3.141592653589793);
    EXPECT_EQ(VectorAngle(Px(1, 1, 1), Px(2, 2, 2)), 0);
    EXPECT_EQ(VectorAngle(Px(2, 4, 6), Px(3, 6, 9)), 0);
    EXPECT_NEAR(VectorAngle(Px(255, 0, 0), Px(0, 255, 0)), std::numbers::pi / 2, 1e-15);
    EXPECT_NEAR(VectorAngleMagnitude(black, Px(1, 0, 0)), std::numbers::pi, 1e-15);
    EXPECT_EQ(VectorAngleMagnitude(Px(1, 2, 3), Px(3, 2, 1)), 0); // equal lengths
    // Parallel colours: the arc cosine itself gives exactly 0 as well.
    for (int r = 0; r <= 12; ++r)
        for (int g = 0; g <= 12; ++g)
            for (int b = 1; b <= 12; ++b)
                for (int k : {1, 2, 5, 19}) {
                    // p and q are the squared lengths and d is the dot product. Since p * q equals
                    // d * d, the root is exact and the ratio is exactly 1: (1, 2, 2) with k 2
                    // gives 9, 36 and 18, and sqrt(324) is 18. Starting b at 1 excludes black, and
                    // 19 * 12 = 228 still fits a byte.
                    const int p = r * r + g * g + b * b, d = k * p, q = k * k * p;
                    const double m = static_cast<double>(std::sqrt(static_cast<long double>(p) * q));
                    ASSERT_EQ(static_cast<double>(std::acos(static_cast<long double>(d) / m)), 0.0);
                    ASSERT_EQ(VectorAngle(Px(r, g, b), Px(k * r, k * g, k * b)), 0.0);
                }
    // Starting at -1 shows that the sum is stored and not added to the old value, which would give
    // 59.
    int64_t sum64 = -1;
    MMXSumAbsDiff64(0x001E140Au, 0x00001428u, sum64); // (10, 20, 30, 0) and (40, 20, 0, 0)
    EXPECT_EQ(sum64, 60);
}
