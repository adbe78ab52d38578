#include "fuzzymedian_oracle.h"
#include "noise/filterfixture.h"
#include "noise/floaterror.h"
#include "noise/fuzzy/fuzzymedian.h"
#include "noise/imagingprocnoise.h"
#include "noise/rowpool.h"
#include "platform/messages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

using namespace sx;

namespace {

using Img = TRGBTripleDynamicArray;

struct FuzzyVectorMedianFilter : FilterFixture {};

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
