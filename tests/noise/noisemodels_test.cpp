/*
 * Runs the noise generators from fixed seeds and checks both the pixels they leave and the state
 * the random generator ends in. Each draw advances RandSeed by one step, so the final seed tells
 * how many draws were made, even where no pixel changed. Most tests sweep a row kernel over the
 * in-memory image Rows and compare seeds with StateAfter; the later ones call the rectangle and
 * whole-image functions on real bitmaps. RandSeed is shared by all of them, so a test sets it
 * before drawing and does not rely on the test before it.
 */
#include "noise/noisemodels.h"

#include "core/pxbitmap.h"

#include "platform/random.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

using namespace sx;

namespace {

// A small image as rows of blue-green-red triples.
struct Rows {
    int w, h;
    std::vector<std::vector<uint8_t>> rows;
    // Colours are passed as red, green, blue but stored as blue, green, red, the byte order the
    // kernels work on. Rows have no padding.
    Rows(int w_, int h_, uint8_t r, uint8_t g, uint8_t b) : w(w_), h(h_), rows(h_) {
        for (auto& row : rows) {
            row.resize(size_t(3) * size_t(w));
            for (int x = 0; x < w; ++x) {
                row[3 * x] = b;
                row[3 * x + 1] = g;
                row[3 * x + 2] = r;
            }
        }
    }
    uint8_t R(int x, int y) const { return rows[y][3 * x + 2]; }
    uint8_t G(int x, int y) const { return rows[y][3 * x + 1]; }
    uint8_t B(int x, int y) const { return rows[y][3 * x]; }
    // Hands the kernel each row from top to bottom with an inclusive last column, so draws are
    // consumed in scan order. The kernel is taken by value and may be a lambda or a function
    // pointer.
    template <class F> void Sweep(F kernel) {
        for (auto& row : rows) kernel(row.data(), 0, w - 1);
    }
};

// The generator's states from seed 0, worked out by hand.
constexpr uint32_t kStates[] = {1u, 134775814u, 3698175007u, 870078620u, 1172187917u, 2884733762u};

// Steps the generator without touching RandSeed. The unsigned product wraps modulo 2^32, which is
// part of the recurrence: from 0 the first step gives 1 and the second 134775814.
uint32_t StateAfter(uint32_t seed, int draws) {
    for (int i = 0; i < draws; ++i) seed = seed * 134775813u + 1u;
    return seed;
}

} // namespace

TEST(NoiseModels, GeneratorStatesFromSeedZero) {
    RandSeed = 0;
    for (uint32_t s : kStates) {
        double u = Random();
        EXPECT_EQ(RandSeed, s);
        // Exact equality is right here: a 32-bit state fits a double and dividing by a power of
        // two loses nothing.
        EXPECT_EQ(u, s / 4294967296.0);
    }
    // Uniform mode 0 with P = 1 from seed 0: decision 1/2^32, value Round(u2 * 255).
    RandSeed = 0;
    Rows img(3, 1, 1, 2, 3);
    img.Sweep([](uint8_t* r, int a, int b) { UniformNoiseRow(r, a, b, 1.0, ncAchromatic); });
    const uint8_t expect[] = {8, 52, 171}; // Round(state * 255 / 2^32) of states 2, 4, 6
    for (int x = 0; x < 3; ++x) {
        EXPECT_EQ(img.R(x, 0), expect[x]);
        EXPECT_EQ(img.G(x, 0), expect[x]);
        EXPECT_EQ(img.B(x, 0), expect[x]);
    }
    // Three pixels at two draws each, a decision and a value, end on the sixth state. The first
    // pixel's value comes from state 2: 134775814 * 255 / 2^32 is 8.002, hence 8.
    EXPECT_EQ(RandSeed, kStates[5]);
}

TEST(NoiseModels, GaussianDrawsArePolarFromSeed) {
    // Polar method deviates from seed 0, each from a fresh pair (second deviate dropped).
    RandSeed = 0;
    // Seed 0 also exercises rejection. The first pair maps to about (-1, -0.937), outside the unit
    // circle, and is thrown away; the second, (0.722, -0.595), has a squared radius of 0.875 and
    // gives 0.722 * 0.552 = 0.398.
    const double expect[] = {0.39843524921440865, -1.1974612106548923, -0.4861238702734175, -1.908432352272552};
    for (double e : expect) EXPECT_NEAR(RandomGaussian(2.0), 2.0 * e, 1e-13);
    // The final state pins the total number of draws, rejected pairs included.
    EXPECT_EQ(RandSeed, 1828254910u);
}

TEST(NoiseModels, GaussianChannelRoundsHalfEvenAndClamps) {
    struct Case { uint8_t c; double g; uint8_t want; };
    // 10 + 2.5 and 11 + 2.5 are both ties and go to the even neighbours 12 and 14, where rounding
    // half up would give 13 and 14. The 1e300 cases lie far outside the range of int, so the clamp
    // has to work before any narrowing.
    const Case cases[] = {
        {250, 7.3, 255}, {10, -10.5, 0}, {10, 2.5, 12}, {11, 2.5, 14}, {0, -1e300, 0}, {0, 1e300, 255}, {7, 0.0, 7},
    };
    for (const Case& k : cases) EXPECT_EQ(GaussianChannel(k.c, k.g), k.want) << int(k.c) << " + " << k.g;
}

TEST(NoiseModels, ZeroProbabilityConsumesDrawsAndKeepsImage) {
    struct Case { const char* name; int drawsPerPixel; void (*run)(uint8_t*, int, int); };
    // The middle column is the number of draws a pixel costs when nothing is hit: one decision for
    // the pixel or for a single channel, three when each channel decides for itself. The two rows
    // with 0 use a mode those kernels do not handle, so they draw nothing even at full strength.
    const Case cases[] = {
        {"uniform 0", 1, [](uint8_t* r, int a, int b) { UniformNoiseRow(r, a, b, 0.0, ncAchromatic); }},
        {"uniform 1", 3, [](uint8_t* r, int a, int b) { UniformNoiseRow(r, a, b, 0.0, ncColor); }},
        {"uniform 2", 1, [](uint8_t* r, int a, int b) { UniformNoiseRow(r, a, b, 0.0, ncRed); }},
        {"uniform 5", 1, [](uint8_t* r, int a, int b) { UniformNoiseRow(r, a, b, 0.0, ncColor2); }},
        {"impulsive 0", 1, [](uint8_t* r, int a, int b) { ImpulsiveNoiseRow(r, a, b, 0.0, 0.0, ncAchromatic); }},
        {"impulsive 1", 3, [](uint8_t* r, int a, int b) { ImpulsiveNoiseRow(r, a, b, 0.0, 0.0, ncColor); }},
        {"impulsive 4", 1, [](uint8_t* r, int a, int b) { ImpulsiveNoiseRow(r, a, b, 0.0, 0.0, ncBlue); }},
        {"impulsive 5", 0, [](uint8_t* r, int a, int b) { ImpulsiveNoiseRow(r, a, b, 1.0, 1.0, ncColor2); }},
        {"gaussian 5", 0, [](uint8_t* r, int a, int b) { GaussianNoiseRow(r, a, b, 50.0, ncColor2); }},
        {"impulsive 2", 1, [](uint8_t* r, int a, int b) { ImpulsiveNoise2Row(r, a, b, 0.0, 0.3, 0.3, 0.3); }},
        {"correlated", 1, [](uint8_t* r, int a, int b) { CorrelatedImpulsiveNoiseRow(r, a, b, 0.0, 1.0); }},
    };
    for (const Case& k : cases) {
        Rows img(5, 4, 90, 120, 150);
        RandSeed = 12345;
        img.Sweep(k.run);
        // The 5 x 4 image has 20 pixels, so a three-draw mode must stand 60 steps past the seed. A
        // kernel that skipped its decision at zero probability would shift every later value for
        // the same seed.
        EXPECT_EQ(RandSeed, StateAfter(12345, k.drawsPerPixel * 20)) << k.name;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x)
                ASSERT_TRUE(img.R(x, y) == 90 && img.G(x, y) == 120 && img.B(x, y) == 150) << k.name;
    }
}

TEST(NoiseModels, UniformFullProbabilityModes) {
    // Mode 0 turns every pixel into a gray level; mode 2 touches only red.
    Rows gray(16, 8, 10, 200, 77), red(16, 8, 10, 200, 77);
    RandSeed = 7;
    gray.Sweep([](uint8_t* r, int a, int b) { UniformNoiseRow(r, a, b, 1.0, ncAchromatic); });
    red.Sweep([](uint8_t* r, int a, int b) { UniformNoiseRow(r, a, b, 1.0, ncRed); });
    int changedRed = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) {
            EXPECT_TRUE(gray.R(x, y) == gray.G(x, y) && gray.G(x, y) == gray.B(x, y));
            EXPECT_TRUE(red.G(x, y) == 200 && red.B(x, y) == 77);
            // A drawn value can happen to equal the original 10, so the bound below asks for more
            // than 100 of the 128 pixels, not all.
            changedRed += red.R(x, y) != 10;
        }
    EXPECT_GT(changedRed, 100);
}

TEST(NoiseModels, ImpulsiveOverlappingRatiosGiveOnlyBlackOrWhite) {
    Rows img(32, 16, 100, 150, 200);
    RandSeed = 99;
    // Together the ratios exceed 1, so every draw is a hit. Black starts at 1 - 0.6 = 0.4 and
    // takes the overlap, which leaves white about 205 of the 512 pixels and black about 307; the
    // bounds below are loose on purpose of chance.
    img.Sweep([](uint8_t* r, int a, int b) { ImpulsiveNoiseRow(r, a, b, 0.6, 0.6, ncAchromatic); });
    int white = 0, black = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x) {
            uint8_t v = img.R(x, y);
            ASSERT_TRUE((v == 0 || v == 255) && img.G(x, y) == v && img.B(x, y) == v);
            (v ? white : black)++;
        }
    // Draws up to 0.4 give white, the rest black.
    EXPECT_GT(white, 100);
    EXPECT_GT(black, 200);
}

TEST(NoiseModels, ImpulsiveWhiteThenBlackFromKnownDraws) {
    // From seed 0 the draws are 2.3e-10 (white) and 0.031 (black with PPepper = 0.97).
    RandSeed = 0;
    Rows img(2, 1, 50, 60, 70);
    // Black is taken from the top of the range: its threshold is 1 - 0.97 = 0.03, which the second
    // draw of 0.031 just passes.
    img.Sweep([](uint8_t* r, int a, int b) { ImpulsiveNoiseRow(r, a, b, 0.01, 0.97, ncGreen); });
    EXPECT_EQ(img.G(0, 0), 255);
    EXPECT_EQ(img.G(1, 0), 0);
    EXPECT_TRUE(img.R(0, 0) == 50 && img.B(1, 0) == 70);
}

TEST(NoiseModels, Impulsive2WithZeroSharesHitsAllChannelsAlike) {
    Rows img(20, 10, 100, 110, 120);
    RandSeed = 3;
    // With P = 1 every pixel is hit, and with no share for a single channel each hit falls to the
    // remaining case, where one impulse value goes to all three.
    img.Sweep([](uint8_t* r, int a, int b) { ImpulsiveNoise2Row(r, a, b, 1.0, 0.0, 0.0, 0.0); });
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) {
            uint8_t v = img.R(x, y);
            ASSERT_TRUE((v == 0 || v == 255) && img.G(x, y) == v && img.B(x, y) == v);
        }
}

TEST(NoiseModels, Impulsive2SharesPickSingleChannels) {
    // With ShareR = 1 every hit changes red only.
    Rows img(20, 10, 100, 110, 120);
    RandSeed = 4;
    img.Sweep([](uint8_t* r, int a, int b) { ImpulsiveNoise2Row(r, a, b, 1.0, 1.0, 0.0, 0.0); });
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_TRUE((img.R(x, y) == 0 || img.R(x, y) == 255) && img.G(x, y) == 110 && img.B(x, y) == 120);
}

TEST(NoiseModels, CorrelatedImpulses) {
    // C = 0: exactly one channel of each hit pixel (none for v >= 0.9999).
    Rows img(40, 20, 128, 128, 128);
    RandSeed = 11;
    img.Sweep([](uint8_t* r, int a, int b) { CorrelatedImpulsiveNoiseRow(r, a, b, 1.0, 0.0); });
    int single = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x) {
            int changed = (img.R(x, y) != 128) + (img.G(x, y) != 128) + (img.B(x, y) != 128);
            ASSERT_LE(changed, 1);
            single += changed;
        }
    // Of 800 pixels about 0.08 are expected to draw v >= 0.9999, so fewer than ten untouched ones
    // is a generous allowance.
    EXPECT_GT(single, 790);

    // C = 1 keeps the decimal thresholds: a green-first pixel always takes red
    // as its second channel (v < 0.3333 never holds in that band), never blue.
    Rows two(200, 20, 128, 128, 128);
    RandSeed = 12;
    two.Sweep([](uint8_t* r, int a, int b) { CorrelatedImpulsiveNoiseRow(r, a, b, 1.0, 1.0); });
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 200; ++x) {
            int changed = (two.R(x, y) != 128) + (two.G(x, y) != 128) + (two.B(x, y) != 128);
            // Zero is allowed for the rare v >= 0.9999, about 0.4 of these 4000 pixels; one or
            // three changed channels would break the model.
            ASSERT_TRUE(changed == 2 || changed == 0);
        }
}

TEST(NoiseModels, CorrelatedBandsFollowTheSecondDraw) {
    // Seeds whose second draw falls in each band, C = 1 (thresholds 0.16665 / 0.6666 for red first).
    for (uint32_t seed = 0; seed < 400; ++seed) {
        // The first draw decides the hit and the second picks the channels. Seed 0 gives v =
        // 0.031, so red and green change; seed 1 gives 0.861, so blue and green do.
        uint32_t s1 = StateAfter(seed, 2);
        double v = s1 / 4294967296.0;
        Rows px(1, 1, 128, 128, 128);
        RandSeed = seed;
        px.Sweep([](uint8_t* r, int a, int b) { CorrelatedImpulsiveNoiseRow(r, a, b, 1.0, 1.0); });
        bool r = px.R(0, 0) != 128, g = px.G(0, 0) != 128, b = px.B(0, 0) != 128;
        // Only the red band splits, at its middle, between green and blue as the second channel.
        // The green band always adds red and the blue band always adds green.
        if (v < 0.16665) EXPECT_TRUE(r && g && !b) << v;
        else if (v < 0.3333) EXPECT_TRUE(r && b && !g) << v;
        else if (v < 0.6666) EXPECT_TRUE(g && r && !b) << v;
        else if (v < 0.9999) EXPECT_TRUE(b && g && !r) << v;
        else EXPECT_TRUE(!r && !g && !b) << v;
    }
}

namespace {
std::unique_ptr<TPxBitmap> Gray24(int w, int h, uint8_t v) {
    auto bmp = std::make_unique<TPxBitmap>();
    bmp->Allocate(w, h, Pixel24RGB);
    // Filled row by row through GetScanline, so nothing is assumed about the distance between
    // rows.
    for (int y = 0; y < h; ++y) std::memset(bmp->GetScanline(y), v, 3 * static_cast<size_t>(w));
    return bmp;
}
} // namespace

TEST(NoiseModels, RectangleSweepTouchesOnlyItsBoxInScanOrder) {
    // Rows 2..4, columns 1..3 of a 6 x 6 image, P = 1: exactly that box changes,
    // and with the draws of a row-kernel sweep over the same box.
    auto bmp = Gray24(6, 6, 128);
    Rows box(3, 3, 128, 128, 128);
    RandSeed = 5;
    box.Sweep([](uint8_t* r, int a, int b) { ImpulsiveNoise2Row(r, a, b, 1.0, 0.2, 0.2, 0.2); });
    RandSeed = 5;
    // Corners come as left, top, right, bottom, all inclusive, so this is the same 3 x 3 area as
    // the box above. From the same seed, image pixel (1, 2) must match box pixel (0, 0) and so on
    // in scan order.
    AddImpulsiveNoise2Rect(*bmp, 1, 2, 3, 4, 1.0, 0.2, 0.2, 0.2);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) {
            const TRGBTriple t = bmp->Scanline<TRGBTriple>(y)[x];
            if (x >= 1 && x <= 3 && y >= 2 && y <= 4)
                ASSERT_TRUE(t.rgbtRed == box.R(x - 1, y - 2) && t.rgbtGreen == box.G(x - 1, y - 2) &&
                            t.rgbtBlue == box.B(x - 1, y - 2));
            else
                ASSERT_TRUE(t == (TRGBTriple{128, 128, 128})) << x << "," << y;
        }
}

TEST(NoiseModels, RectangleIsClippedAndOtherFormatsAreLeftAlone) {
    // A box reaching past every edge changes exactly the whole image.
    auto bmp = Gray24(5, 4, 128);
    RandSeed = 8;
    AddUniformNoiseRect(*bmp, -3, -2, 9, 7, 1.0, ncColor2);
    // Clipping must come before drawing: 20 pixels at four draws, a decision and three channel
    // values, make 80. The unclipped 13 x 10 box would have used 520.
    EXPECT_EQ(RandSeed, StateAfter(8, 4 * 20));
    // An empty box changes nothing and draws nothing.
    RandSeed = 8;
    // Left column 3 lies beyond right column 2, which makes the box empty.
    AddGaussianNoiseRect(*bmp, 3, 0, 2, 3, 10.0, ncColor);
    EXPECT_EQ(RandSeed, 8u);
    // Only 24-bit images take noise.
    TPxBitmap gray;
    gray.Allocate(4, 4, Pixel8Gray);
    for (int y = 0; y < 4; ++y) std::memset(gray.GetScanline(y), 50, 4);
    AddCorrelatedImpulsiveNoise(gray, 1.0, 1.0);
    // The seed is still 8 from the empty-box check, so the 8-bit image was turned away before the
    // first draw.
    EXPECT_EQ(RandSeed, 8u);
    EXPECT_EQ(gray.Scanline<uint8_t>(2)[2], 50);
}

TEST(NoiseModels, RandomImpulseByte) {
    RandSeed = 77;
    int salt = 0;
    for (int i = 0; i < 1000; ++i) {
        EXPECT_EQ(RandomImpulseByte(0), 0);
        EXPECT_EQ(RandomImpulseByte(1), 255);
        // The argument is the chance of 255, so about 500 of the 1000 are expected; the seed is
        // fixed, which makes the count the same on each run.
        salt += RandomImpulseByte(0.5) == 255;
    }
    EXPECT_GT(salt, 400);
    EXPECT_LT(salt, 600);
    // One draw per call.
    RandSeed = 5;
    RandomImpulseByte(0.5);
    uint32_t after = RandSeed;
    RandSeed = 5;
    NextRandState();
    EXPECT_EQ(RandSeed, after);
}
