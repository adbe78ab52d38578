#include "noise/pixelstats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

// Helpers keep to this file when test files are compiled together.
namespace pixelstats_test {

using namespace sx;

namespace {

TRGBTriple Px(int r, int g, int b) {
    return TRGBTriple{static_cast<uint8_t>(b), static_cast<uint8_t>(g), static_cast<uint8_t>(r)};
}

TRGBTripleDynamicArray Filled(int cols, int rows, TRGBTriple c) {
    TRGBTripleDynamicArray a(cols, rows);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x) a(x, y) = c;
    return a;
}

} // namespace

TEST(PixelStats, DiffusionGradientPointsFromSecondToFirst) {
    TPixelGradient g{};
    DiffusionGradient(g, Px(30, 0, 0), Px(0, 0, 0));
    EXPECT_EQ(g.dR, 30);
    EXPECT_EQ(g.dG, 0);
    EXPECT_EQ(g.dB, 0);
    EXPECT_NEAR(g.Magnitude, 17.3205, 1e-4);
    DiffusionGradient(g, Px(0, 10, 255), Px(255, 20, 0));
    EXPECT_EQ(g.dR, -255);
    EXPECT_EQ(g.dG, -10);
    EXPECT_EQ(g.dB, 255);
    EXPECT_EQ(g.Magnitude, double(std::sqrt((255.0L * 255 * 2 + 100) / 3)));
}

TEST(PixelStats, AdaptiveBeta) {
    // Flat windows give 999 anywhere, borders included.
    for (int v : {0, 77, 255}) {
        auto flat = Filled(6, 5, Px(v, v, v));
        for (auto [x, y] : {std::pair{0, 0}, {2, 2}, {5, 4}, {3, 1}}) {
            EXPECT_EQ(AdaptiveBeta(x, y, flat, 5, 4, 1), 999);
            EXPECT_EQ(AdaptiveBetaFDPA(x, y, flat, 5, 4, 1), 999);
        }
    }
    // One outlier in the 5 x 5 window: mean 104, D = 28800, sigma 19.5959.
    auto img = Filled(5, 5, Px(100, 100, 100));
    img(4, 0) = Px(200, 200, 200);
    EXPECT_NEAR(AdaptiveBeta(2, 2, img, 4, 4, 1), 13.0129, 1e-4);
    EXPECT_EQ(AdaptiveBeta(2, 2, img, 4, 4, 1), double(255.0L / double(std::sqrt(28800.0L / 75))));
    EXPECT_NEAR(AdaptiveBeta(2, 2, img, 4, 4, 2), 2 * 13.0129, 2e-4);

    // At x = 0 the columns -2, -1 read column 0: the outlier in column 0
    // counts three times. Means Round(2800 / 25) = 112; D = 3 * (22 * 144 + 3 * 88^2).
    auto edge = Filled(5, 5, Px(100, 100, 100));
    edge(0, 2) = Px(200, 200, 200);
    const double sigma = double(std::sqrt(3.0L * (22 * 144 + 3 * 88 * 88) / 75));
    EXPECT_EQ(AdaptiveBeta(0, 2, edge, 4, 4, 1), double(255.0L / sigma));

    // 3 x 3 window: one outlier among nine; mean Round(1000 / 9) = 111.
    auto small = Filled(3, 3, Px(100, 100, 100));
    small(1, 1) = Px(200, 200, 200);
    const double s9 = double(std::sqrt(3.0L * (8 * 121 + 89 * 89) / 9 / 3));
    EXPECT_EQ(AdaptiveBetaFDPA(1, 1, small, 2, 2, 1), double(255.0L / s9));
}

TEST(PixelStats, PixelVectorMedianAndMean) {
    TRGBTriple res = Px(1, 2, 3);
    const TRGBTriple a = Px(10, 10, 10), b = Px(20, 20, 20);
    for (int norm = 0; norm < kDistanceNormCount; ++norm) {
        PixelVectorMedian({a, b}, norm, res);
        EXPECT_EQ(res, a) << norm; // equal sums: the first wins
        PixelVectorMedian({b, a, a}, norm, res);
        EXPECT_EQ(res, a) << norm;
    }
    // All equal members: the first of them.
    PixelVectorMedian({Px(5, 5, 5), Px(5, 5, 5)}, 1, res);
    EXPECT_EQ(res, Px(5, 5, 5));
    // L1 sums: 210, 200, 390.
    PixelVectorMedian({Px(0, 0, 0), Px(10, 0, 0), Px(200, 0, 0)}, 0, res);
    EXPECT_EQ(res, Px(10, 0, 0));
    PixelVectorMedian({b, a}, 9, res); // no distance: the first member
    EXPECT_EQ(res, b);
    res = Px(1, 2, 3);
    PixelVectorMedian({}, 0, res);
    EXPECT_EQ(res, Px(1, 2, 3));

    PixelVectorMean({Px(10, 0, 255), Px(11, 1, 254)}, res);
    EXPECT_EQ(res, Px(10, 0, 254)); // 10.5, 0.5, 254.5: halves to even
    PixelVectorMean({Px(11, 3, 0), Px(12, 4, 0)}, res);
    EXPECT_EQ(res, Px(12, 4, 0));
    PixelVectorMean({Px(1, 1, 1), Px(1, 1, 1), Px(2, 2, 2)}, res);
    EXPECT_EQ(res, Px(1, 1, 1));
    PixelVectorMean({}, res);
    EXPECT_EQ(res, Px(1, 1, 1));
}

} // namespace pixelstats_test
