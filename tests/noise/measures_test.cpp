/*
 * Exercises the image quality measures end to end, with expected values small enough to work out
 * by hand. Most cases build flat bitmaps, change a few pixels, run the comparison and check both
 * the raw numbers and the semicolon-separated batch row made from them. The first image passed is
 * the reference, so argument order matters wherever an energy ratio is tested. Other cases feed
 * the row accumulator directly, drive the progress and stop handling, or compare against an
 * external tool. Message boxes are captured into a vector by scoped hooks, which must be alive
 * while the measured call runs.
 */
#include "noise/measures.h"

#include "core/pxbitmap.h"
#include "platform/exceptions.h"
#include "platform/messages.h"
#include "platform/numtext.h"
#include "messagecheck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

using namespace sx;

namespace {

std::unique_ptr<TPxBitmap> Solid(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    auto bmp = std::make_unique<TPxBitmap>();
    bmp->Allocate(w, h, Pixel24RGB);
    for (int y = 0; y < h; ++y) {
        TRGBTriple* row = bmp->Scanline<TRGBTriple>(y);
        // The triple is filled by position and stores blue first, hence b, g, r. Passing r, g, b
        // would swap two channels and upset the colour-based results.
        for (int x = 0; x < w; ++x) row[x] = TRGBTriple{b, g, r};
    }
    return bmp;
}

// Changing one channel keeps the arithmetic simple: a red step of d adds d to the absolute sum and
// d * d to the squared sum.
void SetRed(TPxBitmap& bmp, int x, int y, uint8_t r) { bmp.Scanline<TRGBTriple>(y)[x].rgbtRed = r; }

// Collects message boxes of a test.
struct Messages {
    // Must stay declared before hooks: members are built in order and destroyed in reverse, so the
    // vector outlives the hooks that write to it.
    std::vector<std::string> shown;
    ScopedMessageHooks hooks{messagecheck::NewsAndErrors(shown)};
};

// The first argument is the reference. The empty progress argument supplies neither a callback nor
// a stop flag.
TQualityMeasures Measure(TPxBitmap& a, TPxBitmap& b, bool lab = false) {
    TQualityMeasures m;
    // EXPECT rather than ASSERT, because a fatal GoogleTest assertion needs a function returning
    // void.
    EXPECT_TRUE(MeasureImages(a, b, lab, {}, m));
    return m;
}

} // namespace

TEST(Measures, WorkedTwelveByTwelveExample) {
    // Gray reference, one interior pixel with red 110; N = 100.
    auto ref = Solid(12, 12, 100, 100, 100);
    auto img = Solid(12, 12, 100, 100, 100);
    SetRed(*img, 5, 6, 110);
    TQualityMeasures m = Measure(*ref, *img, true);
    // Squared error 10 * 10 = 100, spread over 3 channels of 100 pixels: 100 / 300. MAE is
    // likewise 10 / 300.
    EXPECT_NEAR(m.MSE, 0.333333, 1e-6);
    EXPECT_NEAR(m.RMSE, 0.577350, 1e-6);
    EXPECT_NEAR(m.MAE, 0.033333, 1e-6);
    // Squared error over reference energy: 100 / (300 * 100 * 100). SNR is the same ratio in
    // decibels, 10 * log10(30000) = 44.7712.
    EXPECT_NEAR(m.NMSE, 3.33333e-5, 1e-10);
    EXPECT_NEAR(m.SNR, 44.7712, 1e-4);
    EXPECT_NEAR(m.PSNR, 52.9020, 1e-4);
    EXPECT_NEAR(m.NCD, 0.000639961, 1e-9);
    EXPECT_NEAR(m.NCDLab, 0.000416404, 1e-9);
    // The row scales two of its columns: the first is NMSE times 10000 (3.33333e-5 gives 0.333),
    // the last is NCD times 1000. The first is not MSE, although the digits agree here; the black
    // reference case below tells them apart.
    EXPECT_EQ(BatchStatRow("P", m), "P;0.333;0.577;44.771;52.902;0.640");
    {
        // Changes the decimal sign alone; the field separator stays a semicolon.
        ScopedDecimalSeparator comma(',');
        EXPECT_EQ(BatchStatRow("P", m), "P;0,333;0,577;44,771;52,902;0,640");
    }
}

TEST(Measures, ReferenceRoleDecidesTheDenominators) {
    // Swapping A and B keeps the symmetric errors but changes NMSE and SNR.
    auto dark = Solid(5, 5, 20, 20, 20);
    auto light = Solid(5, 5, 200, 200, 200);
    TQualityMeasures ab = Measure(*dark, *light), ba = Measure(*light, *dark);
    EXPECT_DOUBLE_EQ(ab.MSE, ba.MSE);
    EXPECT_DOUBLE_EQ(ab.MAE, 180.0);
    // The reference is the divisor, so the same error of 180 per channel gives 81 against the dark
    // image but 0.81 against the light one.
    EXPECT_DOUBLE_EQ(ab.NMSE, 180.0 * 180 / (20 * 20));
    EXPECT_DOUBLE_EQ(ba.NMSE, 180.0 * 180 / (200 * 200));
    EXPECT_NE(ab.NCD, ba.NCD);
}

TEST(Measures, LabFunction) {
    // Near this argument the cube root and the linear form 7.787 * t + 16 / 116 meet, both giving
    // about 0.206893, so the value holds whichever branch is taken.
    EXPECT_NEAR(LabF(0.008856), 0.206893, 1e-6);
    EXPECT_DOUBLE_EQ(LabF(0.125), 0.5);
    EXPECT_DOUBLE_EQ(LabF(0.0), 16.0 / 116.0);
}

TEST(Measures, ColourOfBlackAndWhite) {
    TMeasureColour black = MeasureColour(0, 0, 0, true);
    // Exact comparison also rules out NaN, which equals nothing. White gets tolerances, since its
    // results come through rounded floating-point steps.
    EXPECT_EQ(black.L, 0);
    EXPECT_EQ(black.u, 0);
    EXPECT_EQ(black.v, 0);
    EXPECT_EQ(black.a, 0);
    EXPECT_EQ(black.b, 0);
    TMeasureColour white = MeasureColour(255, 255, 255, true);
    EXPECT_NEAR(white.L, 100.0, 1e-4);
    EXPECT_NEAR(white.u, 0.0, 1e-3);
    EXPECT_NEAR(white.v, 0.0, 1e-3);
    EXPECT_NEAR(white.a, 0.0, 1e-3);
    EXPECT_NEAR(white.b, 0.0, 1e-3);
}

TEST(Measures, IdenticalImagesGiveInfinityInTheRow) {
    auto a = Solid(8, 6, 10, 90, 200);
    auto b = Solid(8, 6, 10, 90, 200);
    TQualityMeasures m = Measure(*a, *b, true);
    EXPECT_EQ(m.MSE, 0);
    EXPECT_EQ(m.RMSE, 0);
    EXPECT_EQ(m.MAE, 0);
    EXPECT_EQ(m.NMSE, 0);
    EXPECT_EQ(m.NCD, 0);
    EXPECT_EQ(m.NCDLab, 0);
    EXPECT_TRUE(std::isinf(m.SNR) && m.SNR > 0);
    EXPECT_TRUE(std::isinf(m.PSNR) && m.PSNR > 0);
    // The name is copied as it stands, semicolon included, so such a name adds a field to the row.
    EXPECT_EQ(BatchStatRow("x;1", m), "x;1;0.000;0.000;INF;INF;0.000");
}

TEST(Measures, BorderDifferencesAreLeftOut) {
    auto a = Solid(7, 5, 40, 50, 60);
    auto b = Solid(7, 5, 40, 50, 60);
    // Rows 0 and 4 and columns 0 and 6 frame the 5 x 3 interior, which stays equal in both images.
    for (int x = 0; x < 7; ++x) SetRed(*b, x, 0, 255), SetRed(*b, x, 4, 0);
    for (int y = 0; y < 5; ++y) SetRed(*b, 0, y, 255), SetRed(*b, 6, y, 0);
    TQualityMeasures m = Measure(*a, *b);
    EXPECT_EQ(m.MSE, 0);
    EXPECT_EQ(m.NCD, 0);
    EXPECT_TRUE(std::isinf(m.PSNR));
}

TEST(Measures, ThreeByThreeMeasuresTheCentreOnly) {
    auto a = Solid(3, 3, 0, 0, 0);
    auto b = Solid(3, 3, 0, 0, 0);
    SetRed(*b, 1, 1, 30);
    SetRed(*b, 0, 0, 255);
    // The changed image is the reference here. Its centre has energy 30 * 30 = 900, equal to the
    // squared error, so NMSE is 1; with the black image first the divisor would be zero. The 255
    // in the corner must not count.
    TQualityMeasures m = Measure(*b, *a);
    EXPECT_DOUBLE_EQ(m.MSE, 300.0);
    EXPECT_DOUBLE_EQ(m.MAE, 10.0);
    EXPECT_DOUBLE_EQ(m.NMSE, 1.0);
}

TEST(Measures, DegenerateImagesGiveFixedTokens) {
    // No interior: every result NaN, written "NAN".
    for (auto [w, h] : {std::pair{2, 10}, std::pair{10, 1}, std::pair{0, 0}}) {
        auto a = Solid(w, h, 1, 2, 3);
        auto b = Solid(w, h, 4, 5, 6);
        TQualityMeasures m = Measure(*a, *b, true);
        EXPECT_TRUE(std::isnan(m.MSE) && std::isnan(m.NCD) && std::isnan(m.PSNR) && std::isnan(m.NCDLab));
        EXPECT_EQ(BatchStatRow("p", m), "p;NAN;NAN;NAN;NAN;NAN") << w << "x" << h;
    }
    // A black reference: its zero energy gives infinite NMSE and NCD, SNR -INF.
    auto black = Solid(4, 4, 0, 0, 0);
    auto gray = Solid(4, 4, 9, 9, 9);
    TQualityMeasures m = Measure(*black, *gray, true);
    EXPECT_TRUE(std::isinf(m.NMSE) && std::isinf(m.NCD) && std::isinf(m.NCDLab));
    EXPECT_EQ(m.MSE, 81);
    // MSE is 81, yet the first column reads INF because it follows NMSE. PSNR does not depend on
    // the reference energy and stays finite: 20 * log10(255 / 9) = 29.046.
    EXPECT_EQ(BatchStatRow("p", m), "p;INF;9.000;-INF;29.046;INF");
    // Both black: no error at all.
    auto black2 = Solid(4, 4, 0, 0, 0);
    m = Measure(*black, *black2, true);
    // Error and reference energy are both zero, a plain 0 / 0. The expected result is that of
    // identical images, not NaN.
    EXPECT_EQ(BatchStatRow("p", m), "p;0.000;0.000;INF;INF;0.000");
}

TEST(Measures, AbsoluteDifferenceSumIsWide) {
    // 3 Mpx of inverted difference: D1 = 2.3e9, beyond a 32-bit sum.
    const int w = 3'000'002;
    std::vector<uint8_t> black(3 * static_cast<size_t>(w), 0), white(black.size(), 255);
    TMeasureSums s;
    AccumulateMeasureRow(black.data(), white.data(), 1, w - 2, false, s);
    // 3 * 255 * 3000000 = 2295000000, above the signed 32-bit maximum of 2147483647. The int64_t
    // factor comes first so that the expected value is itself computed in 64 bits.
    EXPECT_EQ(s.D1, int64_t{3} * 255 * (w - 2));
    TQualityMeasures m = FinishMeasures(s);
    EXPECT_DOUBLE_EQ(m.MAE, 255.0);
    EXPECT_DOUBLE_EQ(m.RMSE, 255.0);
    EXPECT_DOUBLE_EQ(m.PSNR, 0.0);
}

TEST(Measures, WrongSizesKeepResultsAndSayWhy) {
    std::vector<std::string> shown;
    ScopedMessageHooks errors(messagecheck::ErrorBoxes(shown));
    auto a = Solid(5, 5, 1, 1, 1);
    auto b = Solid(5, 6, 1, 1, 1);
    TQualityMeasures m;
    // A marker value: a refused comparison must leave the caller's earlier results untouched.
    m.MSE = 42;
    EXPECT_FALSE(MeasureImages(*a, *b, false, {}, m));
    EXPECT_EQ(m.MSE, 42);
    EXPECT_EQ(shown, std::vector<std::string>{"Wrong Image Sizes"});
}

TEST(Measures, ProgressAndStopRequest) {
    // H = 251: S = 2, rows 2, 4, ... 248 report Round(y / 250 * 100), then 0.
    auto a = Solid(4, 251, 1, 1, 1);
    auto b = Solid(4, 251, 2, 2, 2);
    std::vector<int> seen;
    bool esc = true; // a request made before the measure is dropped
    TMeasureProgress p{[&](int per) { seen.push_back(per); }, &esc};
    TQualityMeasures m;
    ASSERT_TRUE(MeasureImages(*a, *b, false, p, m));
    // 124 even rows from 2 to 248, plus the closing 0. Entry k therefore belongs to row 2 * (k +
    // 1).
    ASSERT_EQ(seen.size(), 125u);
    EXPECT_EQ(seen[0], 1);     // row 2: 0.8 -> 1
    EXPECT_EQ(seen[4], 4);     // row 10: 4
    EXPECT_EQ(seen[123], 99);  // row 248: 99.2
    EXPECT_EQ(seen.back(), 0); // reset at the end

    // Esc during the run: "Esc pressed", a silent abort, progress reset.
    Messages msgs;
    seen.clear();
    TMeasureProgress stop{[&](int per) {
                              seen.push_back(per);
                              // First true at row 24, where 9.6 rounds to 10, so the request
                              // arrives in mid-run and is not dropped like one made beforehand.
                              if (per == 10) esc = true;
                          },
                          &esc};
    m.MSE = -1;
    EXPECT_THROW(MeasureImages(*a, *b, false, stop, m), EAbort);
    EXPECT_EQ(m.MSE, -1);
    // The request is consumed by the abort, so it can't stop a later measure.
    EXPECT_FALSE(esc);
    ASSERT_EQ(msgs.shown, std::vector<std::string>{"Esc pressed"});
    EXPECT_EQ(seen.back(), 0);
}

TEST(Measures, OtherPixelFormatsCompareByColour) {
    auto gray = std::make_unique<TPxBitmap>();
    gray->Allocate(5, 5, Pixel8Gray);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) gray->Scanline<uint8_t>(y)[x] = 77;
    auto rgb = Solid(5, 5, 77, 77, 77);
    TQualityMeasures m = Measure(*rgb, *gray);
    EXPECT_EQ(m.MSE, 0);
}

// Our interior MSE against ImageMagick's normalised MSE over the whole image,
// for a pair whose one-pixel border is equal.
TEST(Measures, AgreesWithImageMagickCompare) {
    if (std::system("compare -version >/dev/null 2>&1") != 0) GTEST_SKIP() << "ImageMagick compare not installed";
    const int w = 37, h = 23;
    auto a = Solid(w, h, 0, 0, 0);
    auto b = Solid(w, h, 0, 0, 0);
    uint32_t s = 1234567;
    auto next = [&s] {
        s = s * 1103515245u + 12345u;
        // Takes bits 23 to 30, because the low bits of a generator modulo a power of two repeat
        // after short periods. The fixed seed gives the same images on every run.
        return static_cast<uint8_t>(s >> 23);
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            TRGBTriple t{next(), next(), next()};
            a->Scanline<TRGBTriple>(y)[x] = t;
            bool border = x == 0 || y == 0 || x == w - 1 || y == h - 1;
            // Border pixels keep the shared value; interior ones get a second, independent draw.
            if (!border) t = TRGBTriple{next(), next(), next()};
            b->Scanline<TRGBTriple>(y)[x] = t;
        }
    // One name set per process: test runs of several checkouts share the directory.
    const std::string dir = ::testing::TempDir() + "sx_" + std::to_string(::getpid()) + "_";
    auto writePpm = [&](TPxBitmap& bmp, const std::string& name) {
        std::ofstream f(dir + name, std::ios::binary);
        f << "P6\n" << w << " " << h << "\n255\n";
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                TRGBTriple t = bmp.Scanline<TRGBTriple>(y)[x];
                // PPM wants red, green, blue, the reverse of the order in memory, so the bytes are
                // written one by one.
                f.put(static_cast<char>(t.rgbtRed)).put(static_cast<char>(t.rgbtGreen)).put(static_cast<char>(t.rgbtBlue));
            }
    };
    writePpm(*a, "sx_measure_a.ppm");
    writePpm(*b, "sx_measure_b.ppm");
    const std::string out = dir + "sx_measure_out.txt";
    // The metric goes to the error stream, hence 2>, and null: discards the difference image.
    std::string cmd = "compare -metric MSE " + dir + "sx_measure_a.ppm " + dir + "sx_measure_b.ppm null: 2>" + out;
    (void)std::system(cmd.c_str()); // exit status 1 means "images differ"
    std::ifstream in(out);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Removed before the assertions, which may leave the test early.
    for (const char* name : {"sx_measure_a.ppm", "sx_measure_b.ppm", "sx_measure_out.txt"}) std::remove((dir + name).c_str());
    auto open = text.find('('), close = text.find(')');
    ASSERT_NE(open, std::string::npos) << text;
    // The normalised value is the one in parentheses. Text that is no number parses as 0 and fails
    // the check below.
    const std::string printed = text.substr(open + 1, close - open - 1);
    const double normalised = std::strtod(printed.c_str(), nullptr);
    ASSERT_GT(normalised, 0) << text;

    // Undoes the scaling to 0..1, then moves the mean from 37 * 23 = 851 pixels to the 35 * 21 =
    // 735 interior ones. This works because the equal border adds no error.
    const double mse = normalised * 255.0 * 255.0 * w * h / ((w - 2.0) * (h - 2.0));
    TQualityMeasures m = Measure(*a, *b);
    // compare prints six significant digits.
    const double rel = 1e-5;
    EXPECT_NEAR(m.MSE, mse, mse * rel) << printed;
    EXPECT_NEAR(m.RMSE, std::sqrt(mse), std::sqrt(mse) * rel);
    // A relative MSE error of 1e-5 shifts PSNR by about 4.3e-5 dB, within this tolerance.
    EXPECT_NEAR(m.PSNR, 20 * std::log10(255 / std::sqrt(mse)), 1e-4);
}
