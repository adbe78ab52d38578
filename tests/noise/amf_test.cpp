/*
 * Checks the AMF and CLMMF noise filters of TImagingProcNoise against hand-worked pixel values and
 * slow reference filters written straight from the window sums. A test builds an image, Load
 * copies it into the processor's bitmap and pushes an undo state, the filter runs in place, and
 * Bitmap reads the result back for an exact comparison. Since a run changes the bitmap, an image
 * must be loaded again before an independent second run. The references take their distance
 * functions from the included headers, so they check windowing, median choice, weighting and
 * rounding, not the distances themselves.
 */
#include "noise/amf.h"
#include "noise/floaterror.h"
#include "noise/imagingprocnoise.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

using namespace sx;

namespace {

using Img = TRGBTripleDynamicArray;

TRGBTriple Gray(uint8_t g) { return TRGBTriple{g, g, g}; }

// Maps the norm number the filters take to its distance function. Numbers outside 0 to 6 fall to
// Czekanowski, so a norm added after 7 needs its own case here or the reference would measure it
// with the wrong distance.
double RawDist(int norm, TRGBTriple a, TRGBTriple b) {
    switch (norm) {
    case 0: return DistL1(a, b);
    case 1: return DistL2(a, b);
    case 2: return DistLmax(a, b);
    case 3: return DistCanberra(a, b);
    case 4: return DistSquaredL2(a, b);
    case 5: return DistChiSquare(a, b);
    case 6: return DistSquaredChord(a, b);
    default: return DistCzekanowski(a, b);
    }
}

// Literal reference passes over a whole copy, windows clamped to it.
Img OracleAMF(const Img& src, int r) {
    // Sums read src while results go to out, so a filtered pixel never feeds its neighbour's
    // window.
    Img out = src;
    const int mx = src.Cols() - 1, my = src.Rows() - 1, n = (2 * r + 1) * (2 * r + 1);
    for (int y = 0; y <= my; ++y)
        for (int x = 0; x <= mx; ++x) {
            int b = 0, g = 0, rd = 0;
            for (int ey = -r; ey <= r; ++ey)
                for (int ex = -r; ex <= r; ++ex) {
                    // Clamping repeats border pixels instead of shrinking the window, so n stays
                    // the divisor everywhere. At a corner with r = 1 the corner pixel counts four
                    // times.
                    const TRGBTriple p = src(std::clamp(x + ex, 0, mx), std::clamp(y + ey, 0, my));
                    b += p.rgbtBlue;
                    g += p.rgbtGreen;
                    rd += p.rgbtRed;
                }
            // n is odd, so a mean never falls exactly on a half and the rule for rounding halves
            // cannot matter here.
            out(x, y) = TRGBTriple{uint8_t(std::lround(double(b) / n)), uint8_t(std::lround(double(g) / n)),
                                   uint8_t(std::lround(double(rd) / n))};
        }
    return out;
}

// Vector median offset of (x, y) by the raw distance of norm.
void OracleMedian(const Img& src, int x, int y, int r, int norm, int& bdy, int& bdx) {
    const int mx = src.Cols() - 1, my = src.Rows() - 1;
    double best = 0;
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx) {
            const TRGBTriple q = src(std::clamp(x + dx, 0, mx), std::clamp(y + dy, 0, my));
            double d = 0.0;
            for (int ey = -r; ey <= r; ++ey)
                for (int ex = -r; ex <= r; ++ex)
                    d += RawDist(norm, q, src(std::clamp(x + ex, 0, mx), std::clamp(y + ey, 0, my)));
            // The first offset is taken whatever its distance, which makes the initial best
            // irrelevant. After that only a strictly smaller sum wins, so ties go to the earliest
            // offset, rows first and then columns; the filter must break ties the same way to
            // match.
            if ((dy == -r && dx == -r) || d < best) {
                best = d;
                bdy = dy;
                bdx = dx;
            }
        }
}

Img OracleVMF(const Img& src, int r, int norm) {
    Img out = src;
    const int mx = src.Cols() - 1, my = src.Rows() - 1;
    for (int y = 0; y <= my; ++y)
        for (int x = 0; x <= mx; ++x) {
            int dy = 0, dx = 0;
            OracleMedian(src, x, y, r, norm, dy, dx);
            // The chosen offset may point outside the image, so it is clamped just as it was when
            // its distance was measured.
            out(x, y) = src(std::clamp(x + dx, 0, mx), std::clamp(y + dy, 0, my));
        }
    return out;
}

Img OracleCLMMF(const Img& src, int r, int norm, double beta) {
    Img out = src;
    const int mx = src.Cols() - 1, my = src.Rows() - 1, n = (2 * r + 1) * (2 * r + 1);
    // c1 + (n - 1) * c2 is 1, so a flat area keeps its value. With n = 9 and beta 2 the root is
    // sqrt(99), giving c2 of about 0.1005 and c1 of about 0.196.
    const double c1 = 1 - (n - 1) / std::sqrt((n + beta) * n), c2 = 1 / std::sqrt((n + beta) * n);
    for (int y = 0; y <= my; ++y)
        for (int x = 0; x <= mx; ++x) {
            int bdy = 0, bdx = 0;
            OracleMedian(src, x, y, r, norm, bdy, bdx);
            double s[3] = {0.0, 0.0, 0.0};
            for (int ey = -r; ey <= r; ++ey)
                for (int ex = -r; ex <= r; ++ex) {
                    const TRGBTriple p = src(std::clamp(x + ex, 0, mx), std::clamp(y + ey, 0, my));
                    // The median is matched by offset, not by colour: exactly one window position
                    // gets c1, even when equal colours or clamped copies of the same pixel appear
                    // elsewhere in the window.
                    const double w = (ey == bdy && ex == bdx) ? c1 : c2;
                    s[0] += p.rgbtBlue * w;
                    s[1] += p.rgbtGreen * w;
                    s[2] += p.rgbtRed * w;
                }
            // Rounds in the current floating-point mode, by default halves to even, then keeps the
            // low byte. A sum outside 0 to 255 wraps instead of saturating: 256 becomes 0 and -1
            // becomes 255.
            auto byte = [](double v) { return uint8_t(int64_t(std::nearbyint(v)) & 0xFF); };
            out(x, y) = TRGBTriple{byte(s[0]), byte(s[1]), byte(s[2])};
        }
    return out;
}

// Random image with a few repeated colours, so ties and equal distances occur.
Img RandomImage(int w, int h, unsigned seed) {
    // The generator's raw output is used without a distribution, so a seed gives the same image
    // with any standard library.
    std::mt19937 gen(seed);
    Img a(w, h);
    std::vector<TRGBTriple> palette;
    for (int i = 0; i < 6; ++i) palette.push_back(TRGBTriple{uint8_t(gen()), uint8_t(gen()), uint8_t(gen())});
    palette.push_back(Gray(0));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            a(x, y) = gen() % 3 == 0 ? palette[gen() % palette.size()]
                                     : TRGBTriple{uint8_t(gen()), uint8_t(gen()), uint8_t(gen())};
    return a;
}

// Owns a fresh processor per test and moves whole images in and out of its bitmap row by row.
class AMFFilters : public ::testing::Test {
protected:
    TImagingProcNoise proc;
    void Load(const Img& a) {
        TPxBitmap& b = *proc.GetPxBitmap();
        b.Allocate(a.Cols(), a.Rows(), Pixel24RGB);
        for (int y = 0; y < a.Rows(); ++y) std::copy(a.Row(y), a.Row(y) + a.Cols(), b.Scanline<TRGBTriple>(y));
        proc.PushUndo(UndoBitmap);
    }
    Img Bitmap() {
        TPxBitmap& b = *proc.GetPxBitmap();
        Img a(b.GetWidth(), b.GetHeight());
        for (int y = 0; y < a.Rows(); ++y) std::copy(b.Scanline<TRGBTriple>(y), b.Scanline<TRGBTriple>(y) + a.Cols(), a.Row(y));
        return a;
    }
    // Index 0 is the entry the tests expect to name the latest run.
    std::string Caption() {
        std::string s;
        proc.GetUndoCaption(0, s);
        return s;
    }
};

// White amid eight grays, away from the edge.
Img WhiteAmidGrays() {
    Img a(5, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) a(x, y) = Gray(100);
    a(2, 2) = Gray(255);
    return a;
}

} // namespace

// For a radius of 1, n is 9, so Beta must stay above -9 for the root to be real and nonzero. A
// radius of 0 leaves one pixel, which takes the whole weight.
TEST(CLMMFWeights, WorkedValuesAndFailures) {
    const TCLMMFWeights w = CLMMFWeights(1, 2);
    EXPECT_NEAR(w.C1, 0.19597, 5e-6);
    EXPECT_NEAR(w.C2, 0.1005038, 5e-8);
    EXPECT_DOUBLE_EQ(CLMMFWeights(1, 0).C2, 1.0 / 9);
    EXPECT_DOUBLE_EQ(CLMMFWeights(0, 5).C1, 1.0);
    EXPECT_THROW(CLMMFWeights(1, -9), EFloatError);  // division by zero
    EXPECT_THROW(CLMMFWeights(1, -20), EFloatError); // root of a negative number
    // NaN compares false with everything, so a plain test for a negative or zero value would not
    // catch it.
    EXPECT_THROW(CLMMFWeights(1, std::nan("")), EFloatError);
}

TEST_F(AMFFilters, WhiteAmidGraysWorkedValues) {
    Load(WhiteAmidGrays());
    proc.AMF(1, 1, false, "");
    // (8 * 100 + 255) / 9 = 117.2.
    EXPECT_EQ(Bitmap()(2, 2).rgbtRed, 117);
    EXPECT_EQ(Caption(), "AMF");
    Load(WhiteAmidGrays());
    proc.CLMMF(true, 1, 1.0, 2.0, NormL1, 1, false, "");
    // The median is a gray 100, weighted 0.196; the seven other grays and the white share 0.1005
    // each: 19.6 + 955 * 0.1005 = 115.6, rounded to 116.
    EXPECT_EQ(Bitmap()(2, 2).rgbtRed, 116);
    EXPECT_EQ(Bitmap()(2, 2).rgbtBlue, 116);
    EXPECT_EQ(Caption(), "CLMMF");
}

// The three runs follow each other on one bitmap with no reload. A mask of 0 makes a window of one
// pixel with weight 1, while the rectangle call has a real mask but 0 passes. The caption is still
// expected.
TEST_F(AMFFilters, ZeroMaskAndZeroPassesLeaveTheImage) {
    const Img a = RandomImage(7, 5, 3);
    Load(a);
    proc.AMF(2, 0, false, "");
    proc.CLMMF(false, 2, 1.0, 3.0, NormL2, 0, false, "");
    proc.CLMMFRect(1, 1, 4, 3, 1.0, 3.0, false, 0, NormL2, 2, false, "");
    EXPECT_EQ(Bitmap(), a);
    EXPECT_EQ(Caption(), "CLMMF");
}

TEST_F(AMFFilters, AMFCornerWeights) {
    Img a(3, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) a(x, y) = Gray(0);
    a(0, 0) = Gray(90); // counts four times at the corner
    a(1, 0) = Gray(45); // twice
    a(1, 1) = Gray(9);  // once
    Load(a);
    proc.AMF(1, 1, false, "");
    EXPECT_EQ(Bitmap()(0, 0).rgbtGreen, (360 + 90 + 9 + 4) / 9); // Round(459/9) = 51
}

// Production kernels against the literal reference, several passes, all norms.
TEST_F(AMFFilters, DifferentialAgainstTheReference) {
    for (int r = 0; r <= 3; ++r)
        for (unsigned seed : {1u, 2u}) {
            // Sizes vary with r and seed, for example 12 by 9 for r = 3 and seed 2.
            const Img a = RandomImage(9 + r, 7 + seed, seed * 17 + r);
            Load(a);
            proc.AMF(2, uint8_t(r), false, "");
            // The nested call is the second pass, which works on the rounded output of the first.
            EXPECT_EQ(Bitmap(), OracleAMF(OracleAMF(a, r), r)) << "AMF r=" << r;
            for (int norm = 0; norm < kDistanceNormCount; ++norm) {
                // At r = 3 the reference needs 49 * 49 = 2401 distances per pixel, so only norm 0
                // runs there.
                if (r == 3 && norm != 0) continue;
                Load(a);
                // Beta 2, then 2 * 1.5 = 3.
                proc.CLMMF(true, 2, 1.5, 2.0, norm, uint8_t(r), false, "");
                EXPECT_EQ(Bitmap(), OracleCLMMF(OracleCLMMF(a, r, norm, 2.0), r, norm, 3.0))
                    << "CLMMF r=" << r << " norm=" << norm;
            }
        }
}

// The corners are inclusive: 3 to 8 and 2 to 6 make 6 by 5 pixels. The reference filters that
// cutout alone, so windows must clamp to the rectangle's edge and not read the pixels around it,
// which must also stay unchanged.
TEST_F(AMFFilters, RectangleWorksOnItsOwnArea) {
    const Img a = RandomImage(12, 10, 5);
    Img sub(6, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) sub(x, y) = a(x + 3, y + 2);
    for (int filter = 0; filter < 2; ++filter) {
        Load(a);
        Img expect = a, done = filter ? OracleCLMMF(sub, 1, NormL2, 4.0) : OracleAMF(sub, 1);
        if (filter) proc.CLMMFRect(3, 2, 8, 6, 1.0, 4.0, false, 1, NormL2, 1, false, "");
        else proc.AMFRect(3, 2, 8, 6, 1, 1, false, "");
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 6; ++x) expect(x + 3, y + 2) = done(x, y);
        EXPECT_EQ(Bitmap(), expect) << filter;
    }
}

TEST_F(AMFFilters, CLMMFLimits) {
    const Img a = RandomImage(8, 8, 11);
    Load(a);
    proc.CLMMF(true, 1, 1.0, 0.0, NormL1, 1, false, ""); // Beta 0 is the mean
    EXPECT_EQ(Bitmap(), OracleAMF(a, 1));
    Load(a);
    proc.CLMMF(true, 1, 1.0, 1e12, NormL1, 1, false, ""); // a huge Beta is the vector median
    // With n = 9 and this Beta, C2 is about 3.3e-7, so the other eight pixels add less than 0.001
    // and rounding leaves the median itself.
    EXPECT_EQ(Bitmap(), OracleVMF(a, 1, NormL1));
}

TEST_F(AMFFilters, FloatFailureEndsTheRunCleanly) {
    const Img a = RandomImage(6, 6, 4);
    Load(a);
    // Beta 0 then -9: the second pass would divide by zero.
    EXPECT_THROW(proc.CLMMF(false, 3, -9.0, 0.0, NormL1, 1, false, ""), EFloatError);
    // With the first argument false the step is added to Beta between passes, so pass two has n +
    // Beta = 9 - 9 = 0. Pass one, at Beta 0, is the plain mean.
    EXPECT_EQ(Bitmap(), OracleAMF(a, 1)); // the first pass stays
    Load(a);
    // Norm 8 is one past the last number RawDist lists; the refusal must come before any pixel
    // changes.
    EXPECT_THROW(proc.CLMMF(false, 1, 0.0, 0.0, 8, 1, false, ""), EInvalidOperation);
    EXPECT_EQ(Bitmap(), a);
}
