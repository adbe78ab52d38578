#include "fuzzymedian_oracle.h"
#include "noise/filterfixture.h"
#include "noise/floaterror.h"
#include "noise/fuzzy/fuzzymedian.h"
#include "noise/imagingprocnoise.h"
#include "noise/rowpool.h"
#include "platform/cpu.h"
#include "platform/messages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace sx;

namespace {

using Img = TRGBTripleDynamicArray;

struct FuzzyVectorMedianFilter : FilterFixture {};

// Channels from a few levels side by side (0, 1, 2, 127, 128, 253, 254, 255)
// and colours repeated: whole windows of equal scores, near ties of
// different colours, and memberships near 1 and near 0.
Img FewLevels(int w, int h, unsigned seed) {
    std::mt19937 gen(seed);
    const uint8_t levels[] = {0, 1, 2, 127, 128, 253, 254, 255};
    const TRGBTriple repeated[] = {{1, 2, 0}, {254, 255, 255}, {127, 128, 127}};
    Img a(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            a(x, y) = gen() % 3 == 0 ? repeated[gen() % 3]
                                     : TRGBTriple{levels[gen() % 8], levels[gen() % 8], levels[gen() % 8]};
    return a;
}

struct IsaGuard {
    ~IsaGuard() { LimitIsa(TIsa::Avx512); }
};

} // namespace

TEST_F(FuzzyVectorMedianFilter, PulseInBlackBecomesBlack) {
    Img a(5, 5);
    a(2, 2) = TRGBTriple{255, 255, 255};
    Load(a);
    proc.FuzzyVectorMedian(1, 1, 2.0, false, "", NormL1);
    EXPECT_EQ(Bitmap(), Img(5, 5));
    EXPECT_EQ(Caption(), "Fuzzy Vector Median ");
    Load(a);
    proc.FuzzyVectorMedianRect(1, 1, 3, 3, 1, 2.0, 1, false, "", NormL1);
    EXPECT_EQ(Bitmap(), Img(5, 5));
    EXPECT_EQ(Caption(), "Fuzzy Vector Median");
}

TEST_F(FuzzyVectorMedianFilter, TempZeroAndMaskZeroKeepTheImage) {
    const Img a = RandomWithRepeatedColours(9, 9, 2);
    Load(a);
    proc.FuzzyVectorMedian(1, 0, 3.0, false, "", 99); // no membership: no message
    EXPECT_EQ(Bitmap(), a);
    proc.FuzzyVectorMedian(1, 2, 0.0, false, "", NormL2);
    const Img b = Bitmap();
    for (int y = 2; y <= 6; ++y)
        for (int x = 2; x <= 6; ++x) EXPECT_EQ(b(x, y), a(x, y)) << x << "," << y;
}

// Production rows against the literal reference: all norms, mask sizes,
// several passes, edges, both thread counts.
TEST_F(FuzzyVectorMedianFilter, DifferentialAgainstTheReference) {
    for (int m = 1; m <= 5; ++m)
        for (int norm = 0; norm < kDistanceNormCount; ++norm) {
            if (m >= 3 && norm % 3 != 0) continue;
            const Img a = RandomWithRepeatedColours(m >= 4 ? 13 : 8 + m, m >= 4 ? 6 : 7, unsigned(m * 31 + norm));
            const double temp = norm < 4 ? 2.5 : 7.0;
            const Img once = oracle::FuzzyVectorMedianPass(a, m, norm, temp);
            const Img twice = oracle::FuzzyVectorMedianPass(once, m, norm, temp);
            // With the membership cache and (no scratch budget) without it.
            for (uint64_t budget : {FilterScratchBudget(), uint64_t{0}}) {
                ScopedFilterScratchBudget b(budget);
                Load(a);
                proc.FuzzyVectorMedian(2, uint8_t(m), temp, false, "", norm);
                EXPECT_EQ(Bitmap(), twice) << "m=" << m << " norm=" << norm << " budget=" << budget;
            }
        }
    // A rectangle reads and writes only itself.
    const Img a = RandomWithRepeatedColours(12, 10, 9);
    Img sub(7, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) sub(x, y) = a(x + 2, y + 3);
    const Img done = oracle::FuzzyVectorMedianPass(sub, 2, NormL1, 4.0);
    Img expect = a;
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) expect(x + 2, y + 3) = done(x, y);
    Load(a);
    proc.FuzzyVectorMedianRect(2, 3, 8, 7, 1, 4.0, 2, false, "", NormL1);
    EXPECT_EQ(Bitmap(), expect);
}

// The field body (radius 1 to 3, copies at least 16 + 2R wide) against the
// reference at every instruction-set level and thread count: every norm, the
// Temps of its near memberships (0: every membership 1 and every score tied;
// negative: memberships above 1; 64, the last it takes) and one past them,
// images of few levels where scores tie and nearly tie, a tall image (bands
// that start inside it) and wide ones (several tiles at radius 3).
TEST_F(FuzzyVectorMedianFilter, FieldAgainstTheReference) {
    struct Case {
        int w, h, m, norm;
        double temp;
        bool few;
    };
    std::vector<Case> cases;
    for (int m = 1; m <= 3; ++m)
        for (int norm = 0; norm < kDistanceNormCount; ++norm)
            for (double temp : {2.0, 0.0, -1.5, 64.0}) cases.push_back({16 + 2 * m + norm % 3, 2 * m + 3, m, norm, temp, norm % 4 != 3});
    cases.push_back({20, 6, 1, NormL2, 64.5, true});
    cases.push_back({40, 70, 1, NormL2, 2.0, true});
    cases.push_back({37, 45, 2, NormChiSquare, 5.0, true});
    cases.push_back({240, 8, 3, NormSquaredL2, 2.0, true});
    cases.push_back({229, 7, 3, NormCanberra, 3.0, false});
    IsaGuard guard;
    unsigned seed = 1;
    for (const Case& c : cases) {
        const Img a = c.few ? FewLevels(c.w, c.h, seed++) : RandomWithRepeatedColours(c.w, c.h, seed++);
        const Img expect = oracle::FuzzyVectorMedianPass(a, c.m, c.norm, c.temp);
        for (TIsa level : {TIsa::Avx512, TIsa::Avx2, TIsa::Sse2}) {
            LimitIsa(level);
            for (int threads : {1, 3}) {
                ScopedFilterThreads t(threads);
                Load(a);
                proc.FuzzyVectorMedian(1, uint8_t(c.m), c.temp, false, "", c.norm);
                ASSERT_EQ(Bitmap(), expect) << c.w << "x" << c.h << " m=" << c.m << " norm=" << c.norm
                                            << " temp=" << c.temp << " isa=" << int(level) << " threads=" << threads;
            }
        }
    }
    // A rectangle wide enough for the body reads and writes only itself.
    const Img a = FewLevels(30, 12, seed++);
    Img sub(22, 8), expect = a;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 22; ++x) sub(x, y) = a(x + 3, y + 2);
    const Img done = oracle::FuzzyVectorMedianPass(sub, 2, NormL2, 2.0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 22; ++x) expect(x + 3, y + 2) = done(x, y);
    Load(a);
    proc.FuzzyVectorMedianRect(3, 2, 24, 9, 1, 2.0, 2, false, "", NormL2);
    EXPECT_EQ(Bitmap(), expect);
}

// Every key's membership in the call's table is the membership of a pair of
// colours with that key, as made and as read back.
TEST(FuzzyKeyTable, EveryKeyIsThePairsMembership) {
    // A colour (r, g, b) from black for each squared distance a colour has.
    std::vector<TRGBTriple> bySquare(FuzzyKeyCount(NormSquaredL2), TRGBTriple{0, 0, 0});
    std::vector<bool> has(bySquare.size());
    for (int r = 0; r < 256; ++r)
        for (int g = 0; g <= r; ++g)
            for (int b = 0; b <= g; ++b) {
                const size_t key = size_t(r * r + g * g + b * b);
                if (!has[key]) has[key] = true, bySquare[key] = TRGBTriple{uint8_t(b), uint8_t(g), uint8_t(r)};
            }
    const TRGBTriple black{0, 0, 0};
    for (double temp : {2.0, -0.75}) {
        const TFuzzyKeyTable l1(NormL1, temp), lmax(NormLmax, temp), l2(NormL2, temp), sq(NormSquaredL2, temp);
        for (int k = 0; k <= 765; ++k) {
            const TRGBTriple c{uint8_t(std::min(k, 255)), uint8_t(std::clamp(k - 255, 0, 255)), uint8_t(std::max(k - 510, 0))};
            ASSERT_EQ(l1(k), FuzzyMembership<NormL1>(black, c, temp)) << k;
            if (k < 256) {
                ASSERT_EQ(lmax(k), FuzzyMembership<NormLmax>(black, TRGBTriple{0, uint8_t(k), 0}, temp)) << k;
            }
        }
        // L2's and squared L2's made as met, then read as stored.
        for (int pass = 0; pass < 2; ++pass)
            for (size_t k = 0; k < bySquare.size(); ++k) {
                if (!has[k]) continue;
                ASSERT_EQ(l2(int(k)), FuzzyMembership<NormL2>(black, bySquare[k], temp)) << k << " pass " << pass;
                ASSERT_EQ(sq(int(k)), FuzzyMembership<NormSquaredL2>(black, bySquare[k], temp)) << k << " pass " << pass;
            }
    }
}

// Mask sizes far beyond the image: a lone pixel or a one-pixel rectangle
// has no membership to compute, so it stays and even an unknown norm
// completes the run; a window larger than a small image matches the
// reference with the cache and without it.
TEST_F(FuzzyVectorMedianFilter, MaskBeyondTheImage) {
    std::vector<std::string> shown;
    MessageHooks h;
    h.showMessage = [&](const std::string& s) { shown.push_back(s); };
    ScopedMessageHooks hooks(h);
    Img one(1, 1);
    one(0, 0) = TRGBTriple{12, 34, 56};
    for (int norm : {int(NormL1), 8}) {
        Load(one);
        proc.FuzzyVectorMedian(1, 255, 2.0, false, "", norm);
        EXPECT_EQ(Bitmap(), one) << norm;
        EXPECT_EQ(Caption(), "Fuzzy Vector Median ") << norm;
    }
    const Img a = RandomWithRepeatedColours(6, 4, 8);
    for (int norm : {int(NormL1), 8}) {
        Load(a);
        proc.FuzzyVectorMedianRect(2, 1, 2, 1, 1, 2.0, 255, false, "", norm);
        EXPECT_EQ(Bitmap(), a) << norm;
        EXPECT_EQ(Caption(), "Fuzzy Vector Median") << norm;
    }
    EXPECT_TRUE(shown.empty());

    const Img small = RandomWithRepeatedColours(3, 2, 9);
    const Img expect = oracle::FuzzyVectorMedianPass(small, 9, NormL2, 2.0);
    for (uint64_t budget : {FilterScratchBudget(), uint64_t{0}}) {
        ScopedFilterScratchBudget b(budget);
        Load(small);
        proc.FuzzyVectorMedian(1, 9, 2.0, false, "", NormL2);
        EXPECT_EQ(Bitmap(), expect) << budget;
    }
}

TEST_F(FuzzyVectorMedianFilter, FailuresEndTheRunWithTheImageKept) {
    const Img a = RandomWithRepeatedColours(6, 6, 5);
    Load(a);
    EXPECT_THROW(proc.FuzzyVectorMedian(1, 1, -1e6, false, "", NormL1), EFloatError);
    EXPECT_EQ(Bitmap(), a);
    std::vector<std::string> shown;
    MessageHooks h;
    h.showMessage = [&](const std::string& s) { shown.push_back(s); };
    ScopedMessageHooks hooks(h);
    EXPECT_THROW(proc.FuzzyVectorMedian(1, 1, 1.0, false, "", 8), EAbort);
    EXPECT_EQ(shown, std::vector<std::string>{"Sorry, Not implemented yet"});
    EXPECT_EQ(Bitmap(), a);
}

// Names carry Temp and the mask size, never the norm; no pass leaves the
// image and still captions the undo entry (with the whole image's trailing blank).
TEST_F(FuzzyVectorMedianFilter, FileNamesAndZeroPasses) {
    const Img a = RandomWithRepeatedColours(5, 4, 3);
    Load(a);
    proc.FuzzyVectorMedian(2, 1, 0.5, true, "out.bmp", NormL2);
    proc.FuzzyVectorMedianRect(0, 0, 2, 2, 1, 3.0, 2, true, "r.png", NormL1);
    EXPECT_EQ(saved, (std::vector<std::string>{"out_Temp=0.5_A=1_Iter=1.bmp", "out_Temp=0.5_A=1_Iter=2.bmp",
                                               "r_Temp=3_A=2_Iter=1.png"}));
    for (bool whole : {true, false}) {
        Load(a);
        if (whole) proc.FuzzyVectorMedian(0, 2, 1.0, true, "z.bmp", NormL1);
        else proc.FuzzyVectorMedianRect(0, 0, 4, 3, 0, 1.0, 2, true, "z.bmp", NormL1);
        EXPECT_EQ(Bitmap(), a);
        EXPECT_EQ(Caption(), whole ? "Fuzzy Vector Median " : "Fuzzy Vector Median");
    }
    EXPECT_EQ(saved.size(), 3u);
}
