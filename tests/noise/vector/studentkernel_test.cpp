// Heavy-tailed kernel test filters: the production rows against the literal
// reference, and the behaviours the kernel's factor implies.
#include "studentkernel_oracle.h"
#include "noise/filterfixture.h"

#include "core/imagingintf.h"
#include "noise/imagingprocnoise.h"
#include "noise/rowpool.h"
#include "noise/vector/studentkernel.h"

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

TRGBTriple Gray(uint8_t g) { return TRGBTriple{g, g, g}; }

struct StudentKernelFilters : FilterFixture {
    void Run(int r, int passes, double beta, bool toFile = false, const std::string& name = "") {
        if (r == 1) proc.StudentKernelTestR1(passes, toFile, beta, name);
        else proc.StudentKernelTestR2(passes, toFile, beta, name);
    }
};

// Byte-identical to the reference: sizes smaller and larger than the
// window, both radii, factors positive, zero, negative, infinite kernels
// and NaN, two passes,
// one and three threads.
TEST_F(StudentKernelFilters, DifferentialAgainstTheReference) {
    const int sizes[][2] = {{1, 1}, {2, 2}, {3, 3}, {9, 7}, {17, 5}};
    const double betas[] = {1.0, 10.0, 0.25, -3.0, -3.5, -20.0, 1e308, std::numeric_limits<double>::quiet_NaN()};
    unsigned seed = 1;
    for (int threads : {1, 3}) {
        ScopedFilterThreads t(threads);
        for (const auto& s : sizes)
            for (int r : {1, 2})
                for (double beta : betas) {
                    const Img a = RandomWithRepeatedColours(s[0], s[1], seed++);
                    Load(a);
                    Run(r, 2, beta);
                    const Img once = oracle::StudentKernelTestPass(a, r, beta);
                    EXPECT_EQ(Bitmap(), oracle::StudentKernelTestPass(once, r, beta))
                        << s[0] << "x" << s[1] << " r=" << r << " beta=" << beta << " threads=" << threads;
                }
    }
}

// Any factor above 0 scales all costs alike: Beta 1 and 10 agree; an
// impulse in a flat area is removed.
TEST_F(StudentKernelFilters, PositiveFactorChoosesTheSamePixels) {
    for (int r : {1, 2}) {
        const Img a = RandomWithRepeatedColours(11, 9, 40u + unsigned(r));
        Load(a);
        Run(r, 1, 1.0);
        const Img one = Bitmap();
        Load(a);
        Run(r, 1, 10.0);
        EXPECT_EQ(Bitmap(), one) << "r=" << r;

        Img flat(7, 7);
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 7; ++x) flat(x, y) = TRGBTriple{40, 90, 160};
        Img pulse = flat;
        pulse(3, 3) = TRGBTriple{255, 0, 255};
        Load(pulse);
        Run(r, 1, 1.0);
        EXPECT_EQ(Bitmap(), flat) << "r=" << r;
    }
}

// Beta -3: every cost is 0 and the first candidate wins, so each pass moves
// the image R pixels right and down, repeating the top row and left column.
TEST_F(StudentKernelFilters, FactorZeroShiftsByTheRadius) {
    const Img a = RandomWithRepeatedColours(9, 7, 5);
    for (int r : {1, 2}) {
        Load(a);
        Run(r, 2, -3.0);
        Img want(9, 7);
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 9; ++x) want(x, y) = a(std::max(x - 2 * r, 0), std::max(y - 2 * r, 0));
        EXPECT_EQ(Bitmap(), want) << "r=" << r;
    }
}

// A negative factor picks the most outlying pixel: an impulse spreads over
// every window that holds it.
TEST_F(StudentKernelFilters, NegativeFactorSpreadsAnImpulse) {
    Img a(7, 7);
    a(3, 3) = Gray(255);
    Load(a);
    Run(1, 1, -5.0);
    const Img b = Bitmap();
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 7; ++x)
            EXPECT_EQ(b(x, y), Gray(std::abs(x - 3) <= 1 && std::abs(y - 3) <= 1 ? 255 : 0)) << x << "," << y;
}

// At a corner with R = 1 the corner pixel is four of the nine window
// pixels: it keeps its value, where counting each position once would pick
// gray 40.
TEST_F(StudentKernelFilters, CornerCountsFourTimes) {
    Img a(2, 2);
    a(0, 0) = Gray(0);
    a(1, 0) = Gray(40);
    a(0, 1) = Gray(90);
    a(1, 1) = Gray(40);
    Load(a);
    Run(1, 1, 1.0);
    EXPECT_EQ(Bitmap()(0, 0), Gray(0));
}

TEST_F(StudentKernelFilters, NamesCaptionAndZeroPasses) {
    const Img a = RandomWithRepeatedColours(5, 4, 9);
    Load(a);
    proc.SetUndoCaption(0, "kept");
    proc.StudentKernelTestR1(2, true, 1.5, "/out/lena.bmp");
    proc.StudentKernelTestR2(1, true, 1.5, "/out/lena.bmp");
    proc.StudentKernelTestR2(1, true, -0.000001, "x.png");
    EXPECT_EQ(saved, (std::vector<std::string>{"/out/lena_V=1.5_Iter=1.bmp", "/out/lena_V=1.5_Iter=2.bmp",
                                                "/out/lena_V=1.5_Iter=1.bmp", "x_V=-1E-6_Iter=1.png"}));
    std::string caption;
    proc.GetUndoCaption(0, caption);
    EXPECT_EQ(caption, "kept");

    Load(a);
    const int changes = view.imageChanges;
    Run(2, 0, 1.0);
    EXPECT_EQ(Bitmap(), a);
    EXPECT_EQ(view.imageChanges, changes + 1);
}

TEST(StudentKernel, ShapeFactorTimesTheLogarithm) {
    EXPECT_EQ(StudentKernel(TRGBTriple{7, 8, 9}, TRGBTriple{7, 8, 9}, 255, 1), 0);
    EXPECT_EQ(StudentKernel(TRGBTriple{7, 8, 9}, TRGBTriple{7, 8, 9}, 0, 1), 0); // no 0 / 0
    EXPECT_NEAR(StudentKernel(Gray(0), Gray(1), 3, 1), 0.60206, 1e-5);
    EXPECT_EQ(StudentKernel(Gray(0), Gray(1), 3, 1), double(2 * std::log10(2.0L)));
    EXPECT_EQ(StudentKernel(Gray(1), Gray(0), 3, 1), StudentKernel(Gray(0), Gray(1), 3, 1));
}

} // namespace
} // namespace sx
