// Per-channel fuzzy median: the production rows against the literal
// reference, the membership table and the run's names and failures.
#include "fuzzymedian_oracle.h"
#include "noise/filterfixture.h"

#include "core/imagingintf.h"
#include "noise/floaterror.h"
#include "noise/fuzzy/fuzzymedian_rgb.h"
#include "noise/imagingprocnoise.h"
#include "noise/rowpool.h"
#include "platform/cpu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace sx {
namespace {

using Img = TRGBTripleDynamicArray;

// Random image with repeated colours and channel values, so ties occur.
Img RandomImage(int w, int h, unsigned seed) {
    std::mt19937 gen(seed);
    Img a(w, h);
    const uint8_t common[4] = {0, 10, 200, 255};
    auto value = [&] { return gen() % 2 ? common[gen() % 4] : uint8_t(gen()); };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) a(x, y) = TRGBTriple{value(), value(), value()};
    return a;
}

struct FuzzyMedianRGB : FilterFixture {};

// Byte-identical to the reference: sizes below and above the window, mask
// sizes 0..3, memberships falling, flat and rising with the difference,
// two passes, whole image and rectangle, one and three threads.
TEST_F(FuzzyMedianRGB, DifferentialAgainstTheReference) {
    const int sizes[][2] = {{1, 1}, {2, 2}, {3, 3}, {9, 7}, {17, 5}};
    const double temps[] = {2.0, 0.0, 0.7, 40.0, -3.0};
    unsigned seed = 1;
    for (int threads : {1, 3}) {
        ScopedFilterThreads t(threads);
        for (const auto& s : sizes)
            for (int m = 0; m <= 3; ++m)
                for (double temp : temps) {
                    const Img a = RandomImage(s[0], s[1], seed++);
                    Load(a);
                    proc.FuzzyMedianRGBChannels(2, uint8_t(m), temp, false, "");
                    const Img once = oracle::FuzzyMedianRGBPass(a, m, temp);
                    EXPECT_EQ(Bitmap(), oracle::FuzzyMedianRGBPass(once, m, temp))
                        << s[0] << "x" << s[1] << " m=" << m << " temp=" << temp << " threads=" << threads;
                }
        // A rectangle reads and writes only itself.
        const Img a = RandomImage(12, 10, seed++);
        for (int m : {1, 2, 5}) {
            Img sub(7, 5);
            for (int y = 0; y < 5; ++y)
                for (int x = 0; x < 7; ++x) sub(x, y) = a(x + 2, y + 3);
            const Img done = oracle::FuzzyMedianRGBPass(sub, m, 4.0);
            Img expect = a;
            for (int y = 0; y < 5; ++y)
                for (int x = 0; x < 7; ++x) expect(x + 2, y + 3) = done(x, y);
            Load(a);
            proc.FuzzyMedianRGBChannelsRect(2, 3, 8, 7, 1, 4.0, uint8_t(m), false, "");
            EXPECT_EQ(Bitmap(), expect) << "m=" << m << " threads=" << threads;
        }
    }
}

// Copies wide enough for the field body (16 + 2 mask size columns and more),
// a channel at a time, at every instruction-set level and thread count:
// Temps 0 (every score tied), negative, 64 (the last the body takes) and past
// it; a tall copy (bands that start inside it).
TEST_F(FuzzyMedianRGB, FieldAgainstTheReference) {
    struct Case {
        int w, h, m;
        double temp;
    };
    std::vector<Case> cases;
    for (int m = 1; m <= 3; ++m)
        for (double temp : {2.0, 0.0, -3.0, 64.0, 65.0}) cases.push_back({17 + 2 * m + m % 2, 2 * m + 4, m, temp});
    cases.push_back({26, 60, 1, 0.7});
    struct Restore {
        ~Restore() { LimitIsa(TIsa::Avx512); }
    } restore;
    unsigned seed = 100;
    for (const Case& c : cases) {
        const Img a = RandomImage(c.w, c.h, seed++);
        const Img expect = oracle::FuzzyMedianRGBPass(a, c.m, c.temp);
        for (TIsa level : {TIsa::Avx512, TIsa::Avx2, TIsa::Sse2}) {
            LimitIsa(level);
            for (int threads : {1, 3}) {
                ScopedFilterThreads t(threads);
                Load(a);
                proc.FuzzyMedianRGBChannels(1, uint8_t(c.m), c.temp, false, "");
                ASSERT_EQ(Bitmap(), expect) << c.w << "x" << c.h << " m=" << c.m << " temp=" << c.temp
                                            << " isa=" << int(level) << " threads=" << threads;
            }
        }
    }
}

TEST(FuzzyMembershipTable, SymmetricWithUnitDiagonal) {
    const TFuzzyMembershipTable t(2.0);
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(t(i, i), 1.0);
        for (int j = 0; j < i; ++j) ASSERT_EQ(t(i, j), t(j, i)) << i << "," << j;
    }
    EXPECT_EQ(t(0, 255), double(std::exp(-2.0L)));
    EXPECT_EQ(t(7, 3), double(std::exp(-2.0L * 4 / 255)));
    const TFuzzyMembershipTable flat(0.0);
    EXPECT_EQ(flat(0, 255), 1.0);
}

// A white pulse in black becomes black; with Temp 0 every membership is 1
// and a window wholly inside keeps its centre.
TEST_F(FuzzyMedianRGB, PulseAndTempZero) {
    Img black(5, 5);
    Img pulse = black;
    pulse(2, 2) = TRGBTriple{255, 255, 255};
    Load(pulse);
    proc.FuzzyMedianRGBChannels(1, 1, 2.0, false, "");
    EXPECT_EQ(Bitmap(), black);
    Load(pulse);
    proc.FuzzyMedianRGBChannelsRect(1, 1, 3, 3, 1, 2.0, 1, false, "");
    EXPECT_EQ(Bitmap(), black);

    const Img a = RandomImage(9, 9, 77);
    for (int m : {1, 2}) {
        Load(a);
        proc.FuzzyMedianRGBChannels(1, uint8_t(m), 0.0, false, "");
        const Img b = Bitmap();
        for (int y = m; y <= 8 - m; ++y)
            for (int x = m; x <= 8 - m; ++x) EXPECT_EQ(b(x, y), a(x, y)) << m << ": " << x << "," << y;
    }
}

// Each channel takes its own winner: the centre becomes blue 100, red 100,
// a colour no pixel of the window has.
TEST_F(FuzzyMedianRGB, ChannelsFromDifferentCandidates) {
    const TRGBTriple p{0, 0, 100}, q{100, 0, 0}, w{255, 0, 100};
    Img a(3, 3);
    const TRGBTriple rows[3][3] = {{p, q, w}, {q, w, q}, {w, w, q}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) a(x, y) = rows[y][x];
    Load(a);
    proc.FuzzyMedianRGBChannels(1, 1, 2.0, false, "");
    EXPECT_EQ(Bitmap()(1, 1), (TRGBTriple{100, 0, 100}));
}

TEST_F(FuzzyMedianRGB, NamesAndCaptions) {
    const Img a = RandomImage(4, 4, 5);
    Load(a);
    proc.FuzzyMedianRGBChannels(2, 1, 2.0, true, "lena.bmp");
    EXPECT_EQ(Caption(), "Fuzzy median");
    Load(a);
    proc.FuzzyMedianRGBChannelsRect(0, 0, 2, 2, 1, 0.5, 2, true, "/out/x.png");
    EXPECT_EQ(Caption(), "Fuzzy median RGB channels");
    EXPECT_EQ(saved, (std::vector<std::string>{"lena_Temp=2_A=1_Iter=1.bmp", "lena_Temp=2_A=1_Iter=2.bmp",
                                                "/out/x_Temp=0.5_A=2_Iter=1.png"}));
    // No pass: the image stays, the caption is still set.
    Load(a);
    proc.FuzzyMedianRGBChannels(0, 1, 2.0, false, "");
    EXPECT_EQ(Bitmap(), a);
    EXPECT_EQ(Caption(), "Fuzzy median");
}

// Memberships beyond a double end the run with the image and caption kept.
TEST_F(FuzzyMedianRGB, MembershipOverflowEndsTheRun) {
    const Img a = RandomImage(6, 6, 3);
    for (double temp : {-1e6, std::numeric_limits<double>::quiet_NaN()}) {
        Load(a);
        EXPECT_THROW(proc.FuzzyMedianRGBChannels(2, 1, temp, false, ""), EFloatError);
        EXPECT_EQ(Bitmap(), a);
        EXPECT_EQ(Caption(), "");
        EXPECT_THROW(proc.FuzzyMedianRGBChannelsRect(1, 1, 4, 4, 1, temp, 2, false, ""), EFloatError);
        EXPECT_EQ(Bitmap(), a);
    }
    // Mask size 0 computes no membership.
    Load(a);
    proc.FuzzyMedianRGBChannels(1, 0, -1e6, false, "");
    EXPECT_EQ(Bitmap(), a);
}

} // namespace
} // namespace sx
