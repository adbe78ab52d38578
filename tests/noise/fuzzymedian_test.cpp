/*
 * Runs the fuzzy vector median through the processor on small bitmaps and compares the resulting
 * bytes with images built by hand or by the reference pass. A test loads an image, calls the
 * whole-image or the rectangle form, then reads back the bitmap, the undo caption or the list of
 * saved names. Several passes are checked by feeding the reference its own output, rectangles by
 * pasting a filtered cut-out into an untouched copy.
 */
#include "fuzzymedian_oracle.h"
#include "filterfixture.h"
#include "noise/floaterror.h"
#include "noise/fuzzymedian.h"
#include "noise/imagingprocnoise.h"
#include "noise/rowpool.h"
#include "platform/messages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

using namespace sx;

namespace {

using Img = TRGBTripleDynamicArray;

struct FuzzyVectorMedianFilter : FilterFixture {};

} // namespace

TEST_F(FuzzyVectorMedianFilter, PulseInBlackBecomesBlack) {
    // The array is relied on to start out black: an untouched one of the same size is also the
    // expected result.
    Img a(5, 5);
    a(2, 2) = TRGBTriple{255, 255, 255};
    Load(a);
    proc.FuzzyVectorMedian(1, 1, 2.0, false, "", NormL1);
    EXPECT_EQ(Bitmap(), Img(5, 5));
    EXPECT_EQ(Caption(), "Fuzzy Vector Median ");
    Load(a);
    // After the corners this form takes passes, Temp, mask size; the whole-image form takes
    // passes, mask size, Temp.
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
    // Only these centres have an unclamped 5 x 5 window: 2 - 2 = 0 and 6 + 2 = 8, the last index.
    for (int y = 2; y <= 6; ++y)
        for (int x = 2; x <= 6; ++x) EXPECT_EQ(b(x, y), a(x, y)) << x << "," << y;
}

// Production rows against the literal reference: all norms, mask sizes,
// several passes, edges, both thread counts.
TEST_F(FuzzyVectorMedianFilter, DifferentialAgainstTheReference) {
    for (int m = 1; m <= 5; ++m)
        for (int norm = 0; norm < kDistanceNormCount; ++norm) {
            if (m >= 3 && norm % 3 != 0) continue;
            // At mask sizes 4 and 5 the window is 9 or 11 rows tall against 6 in the image, so
            // each window is clamped vertically.
            const Img a = RandomWithRepeatedColours(m >= 4 ? 13 : 8 + m, m >= 4 ? 6 : 7, unsigned(m * 31 + norm));
            const double temp = norm < 4 ? 2.5 : 7.0;
            Load(a);
            proc.FuzzyVectorMedian(2, uint8_t(m), temp, false, "", norm);
            const Img once = oracle::FuzzyVectorMedianPass(a, m, norm, temp);
            EXPECT_EQ(Bitmap(), oracle::FuzzyVectorMedianPass(once, m, norm, temp)) << "m=" << m << " norm=" << norm;
        }
    // A rectangle reads and writes only itself.
    const Img a = RandomWithRepeatedColours(12, 10, 9);
    // Corners are inclusive: columns 2 to 8 make 7, rows 3 to 7 make 5. The reference clamps to
    // this cut-out, so a production read outside the rectangle would show as a difference.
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

TEST_F(FuzzyVectorMedianFilter, FailuresEndTheRunWithTheImageKept) {
    const Img a = RandomWithRepeatedColours(6, 6, 5);
    Load(a);
    EXPECT_THROW(proc.FuzzyVectorMedian(1, 1, -1e6, false, "", NormL1), EFloatError);
    EXPECT_EQ(Bitmap(), a);
    std::vector<std::string> shown;
    MessageHooks h;
    h.showMessage = [&](const std::string& s) { shown.push_back(s); };
    // Installed after the overflow case, so the list holds only what the unknown norm shows before
    // its abort.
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
    // Saving was requested in both zero-pass runs, yet the three earlier names remain the only
    // ones.
    EXPECT_EQ(saved.size(), 3u);
}
