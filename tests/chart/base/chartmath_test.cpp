/*
 * Checks the chart's numeric helpers with tables of inputs and expected results: rounding to an
 * integer or a whole double, truncating division, scaled multiplication and limiting to the pixel
 * range. Ties are the main concern, because the helpers differ: Round, RoundWhole and ClampPixel
 * send a half to the even neighbour, while MulDiv sends it away from zero. The other rows cover
 * NaN, infinities, overflow and zero divisors.
 */
#include "chart/base/chartmath.h"

#include <gtest/gtest.h>

#include <limits>

namespace sx {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(ChartMath, RoundHalvesToEven) {
    const struct {
        double x;
        int64_t want;
    } cases[] = {
        {2.5, 2}, {3.5, 4}, {-2.5, -2}, {-3.5, -4}, {0.5, 0}, {-0.5, 0}, {1.5, 2},
        {2.4999999999999996, 2}, {2.5000000000000004, 3}, {-7.25, -7}, {-7.75, -8},
        // Past the 32 bits of an int, as sizes of long axes are.
        {4294967296.5, 4294967296}, {-6e12 - 0.5, -6000000000000},
        {1e300, std::numeric_limits<int64_t>::max()}, {-kInf, std::numeric_limits<int64_t>::min()}, {kNaN, 0},
    };
    // The rows beside 2.5 are its nearest doubles, so only an exact tie may go to even. Values
    // beyond 64 bits stop at the limits, and NaN gives 0.
    for (const auto& c : cases) EXPECT_EQ(Round(c.x), c.want) << c.x;
}

// The double form keeps whole numbers past 1e15 (and infinities) as they
// are, where the integer form clamps to 64 bits.
TEST(ChartMath, RoundWholeHalvesToEvenAndKeepsWholeNumbers) {
    const struct {
        double x, want;
    } cases[] = {
        {2.5, 2}, {-2.5, -2}, {3.5, 4}, {-3.5, -4}, {0.49999999999999994, 0}, {-1e-300, 0},
        {999999999999999.5, 1e15}, {1e15, 1e15}, {-1e15 - 2, -1e15 - 2}, {1e300, 1e300},
        {kInf, kInf}, {-kInf, -kInf}, {kNaN, 0},
    };
    // 0.49999999999999994 is the largest double below one half; adding 0.5 and taking the floor
    // would wrongly give 1.
    for (const auto& c : cases) EXPECT_EQ(RoundWhole(c.x), c.want) << c.x;
}

TEST(ChartMath, DivTruncatesTowardZero) {
    const struct {
        int64_t a, b, want;
    } cases[] = {{7, 2, 3}, {-7, 2, -3}, {7, -2, -3}, {-7, -2, 3}, {1, 2, 0}, {-1, 2, 0}};
    for (const auto& c : cases) EXPECT_EQ(Div(c.a, c.b), c.want) << c.a << "/" << c.b;
    EXPECT_THROW(Div(5, 0), EDivByZero);
    // The quotient would be 2^63, one more than int64_t can hold.
    EXPECT_THROW(Div(std::numeric_limits<int64_t>::min(), -1), EIntOverflow);
}

TEST(ChartMath, MulDivRoundsHalfAwayFromZero) {
    const struct {
        int a, b, c, want;
    } cases[] = {
        {5, 3, 2, 8}, {-5, 3, 2, -8}, {5, 3, -2, -8}, {-5, -3, -2, -8}, {7, 1, 3, 2}, {8, 1, 3, 3},
        {5, 3, 0, -1},
        // The product takes 64 bits; a result beyond 32 bits is -1.
        {100000, 100000, 100000, 100000}, {2000000000, 2, 3, 1333333333}, {2000000000, 2, 1, -1},
        {std::numeric_limits<int>::min(), 1, 1, std::numeric_limits<int>::min()},
    };
    // 5 * 3 / 2 is 7.5 and gives 8, or -8 when the signs differ. A zero divisor and an overflow
    // both answer -1.
    for (const auto& c : cases) EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.want) << c.a << "*" << c.b << "/" << c.c;
}

TEST(ChartMath, ClampPixel) {
    const struct {
        double x;
        int want;
    } cases[] = {
        {1e12, kMaxPixel}, {-1e12, -kMaxPixel}, {kInf, kMaxPixel}, {-kInf, -kMaxPixel}, {kNaN, 0},
        {67108862.5, 67108862}, {-67108863.4, -kMaxPixel}, {10.5, 10}, {11.5, 12}, {-0.6, -1},
    };
    for (const auto& c : cases) EXPECT_EQ(ClampPixel(c.x), c.want) << c.x;
}

} // namespace
} // namespace sx
