#include "amf_oracle.h"
#include "noise/filterfixture.h"
#include "noise/vector/amf.h"
#include "noise/floaterror.h"
#include "noise/imagingprocnoise.h"
#include "noise/inplacerows.h"
#include "noise/rowpool.h"

#include "core/imagingintf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

using namespace sx;

namespace {

using Img = TRGBTripleDynamicArray;

TRGBTriple Gray(uint8_t g) { return TRGBTriple{g, g, g}; }

// Random image with a few repeated colours, so ties and equal distances occur.
Img RandomImage(int w, int h, unsigned seed) {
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

struct AMFFilters : FilterFixture {};

// White amid eight grays, away from the edge.
Img WhiteAmidGrays() {
    Img a(5, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) a(x, y) = Gray(100);
    a(2, 2) = Gray(255);
    return a;
}

} // namespace

TEST(CLMMFWeights, WorkedValuesAndFailures) {
    const TCLMMFWeights w = CLMMFWeights(1, 2);
    EXPECT_NEAR(w.C1, 0.19597, 5e-6);
    EXPECT_NEAR(w.C2, 0.1005038, 5e-8);
    // Beta 0: both weights are the double nearest 1 / N, bit for bit.
    for (int r = 0; r <= 12; ++r) {
        const TCLMMFWeights mean = CLMMFWeights(r, 0);
        EXPECT_EQ(mean.C1, mean.C2) << r;
        EXPECT_EQ(mean.C2, 1.0 / ((2 * r + 1) * (2 * r + 1))) << r;
    }
    EXPECT_DOUBLE_EQ(CLMMFWeights(0, 5).C1, 1.0);
    EXPECT_THROW(CLMMFWeights(1, -9), EFloatError);  // division by zero
    EXPECT_THROW(CLMMFWeights(1, -20), EFloatError); // root of a negative number
    EXPECT_THROW(CLMMFWeights(1, std::nan("")), EFloatError);
}

TEST_F(AMFFilters, WhiteAmidGraysWorkedValues) {
    Load(WhiteAmidGrays());
    proc.AMF(1, 1, false, "");
    EXPECT_EQ(Bitmap()(2, 2).rgbtRed, 117);
    EXPECT_EQ(Caption(), "AMF");
    Load(WhiteAmidGrays());
    proc.CLMMF(true, 1, 1.0, 2.0, NormL1, 1, false, "");
    EXPECT_EQ(Bitmap()(2, 2).rgbtRed, 116);
    EXPECT_EQ(Bitmap()(2, 2).rgbtBlue, 116);
    EXPECT_EQ(Caption(), "CLMMF");
}

TEST_F(AMFFilters, ZeroMaskAndZeroPassesLeaveTheImage) {
    const Img a = RandomImage(7, 5, 3);
    Load(a);
    proc.AMF(2, 0, false, "");
    proc.CLMMF(false, 2, 1.0, 3.0, NormL2, 0, false, "");
    proc.CLMMFRect(1, 1, 4, 3, 1.0, 3.0, false, 0, NormL2, 2, false, "");
    EXPECT_EQ(Bitmap(), a);
    EXPECT_EQ(Caption(), "CLMMF");
    // An unknown norm fails only when a pass runs, before any pixel changes.
    proc.SetUndoCaption(0, "");
    proc.CLMMF(false, 0, 1.0, 3.0, 99, 1, false, "");
    EXPECT_EQ(Caption(), "CLMMF");
    EXPECT_THROW(proc.CLMMF(false, 1, 1.0, 3.0, 99, 1, false, ""), EInvalidOperation);
    EXPECT_EQ(Bitmap(), a);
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

// Production kernels against the literal reference: sizes below and above
// the window, several passes, all norms, one and three threads, with the
// distance table and (no scratch budget) without it.
TEST_F(AMFFilters, DifferentialAgainstTheReference) {
    const int sizes[][2] = {{1, 1}, {2, 2}, {3, 3}, {9, 7}, {17, 5}};
    unsigned seed = 1;
    for (int threads : {1, 3}) {
        ScopedFilterThreads t(threads);
        for (const auto& sz : sizes)
            for (int r = 0; r <= 3; ++r) {
                const Img a = RandomImage(sz[0], sz[1], seed++);
                Load(a);
                proc.AMF(2, uint8_t(r), false, "");
                EXPECT_EQ(Bitmap(), oracle::AMFPass(oracle::AMFPass(a, r), r)) << "AMF r=" << r;
                for (int norm = 0; norm < kDistanceNormCount; ++norm) {
                    if (r == 3 && norm != 0) continue;
                    // Beta 2, then 2 * 1.5 = 3.
                    const Img expect = oracle::CLMMFPass(oracle::CLMMFPass(a, r, norm, 2.0), r, norm, 3.0);
                    for (uint64_t budget : {FilterScratchBudget(), uint64_t{0}}) {
                        ScopedFilterScratchBudget b(budget);
                        Load(a);
                        proc.CLMMF(true, 2, 1.5, 2.0, norm, uint8_t(r), false, "");
                        EXPECT_EQ(Bitmap(), expect) << sz[0] << "x" << sz[1] << " CLMMF r=" << r << " norm=" << norm
                                                    << " threads=" << threads << " budget=" << budget;
                    }
                }
            }
    }
}

// The mean's rows against the reference at odd widths around the vector
// blocks (rows shorter than a vector, a last vector overlapping the one
// before, whole vectors), one and two rows (every window clamped at both
// edges), and radii on both sides of the 16-bit sums (up to 7) and beyond
// the image.
TEST_F(AMFFilters, MeanAgainstTheReferenceAtEdgesAndOddWidths) {
    unsigned seed = 100;
    for (int threads : {1, 3}) {
        ScopedFilterThreads t(threads);
        for (int w : {1, 2, 3, 5, 6, 16, 17, 63, 65})
            for (int h : {1, 2, 5})
                for (int r : {1, 2, 7, 8, 40}) {
                    const Img a = RandomImage(w, h, seed++);
                    Load(a);
                    proc.AMF(2, uint8_t(r), false, "");
                    ASSERT_EQ(Bitmap(), oracle::AMFPass(oracle::AMFPass(a, r), r))
                        << w << "x" << h << " r=" << r << " threads=" << threads;
                }
    }
    // Every channel sum of a 15 x 15 window at its largest: 225 x 255.
    Img white(20, 20);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) white(x, y) = Gray(255);
    Load(white);
    proc.AMF(1, 7, false, "");
    EXPECT_EQ(Bitmap(), white);
}

// Nobody watching, the mean goes over the image's own rows in bands, with no
// copies; with a progress handler, or on a mapped bitmap (whose rows move),
// it goes through the copies. Either way the bytes are the reference's, and
// the undo step still holds the input.
TEST_F(AMFFilters, MeanInPlaceAndOnCopies) {
    unsigned seed = 300;
    for (int threads : {1, 3, 8})
        for (int way = 0; way < 3; ++way) {
            ScopedFilterThreads t(threads);
            const bool listen = way == 1, mapped = way == 2;
            proc.OnProgressNoise = listen ? TProgressEventNoise([](void*, int) {}) : TProgressEventNoise();
            for (const auto& [w, h, r] : {std::tuple{70, 301, 1}, {33, 257, 2}, {9, 40, 7}, {5, 12, 9}}) {
                const Img a = RandomImage(w, h, seed++);
                view.bitmap.SetMemoryThreshold(mapped ? 1 : uint64_t{1} << 40);
                Load(a);
                ASSERT_EQ(view.bitmap.GetLocation(), mapped ? LocationMappedFile : LocationMemory);
                proc.AMF(2, uint8_t(r), false, "");
                ASSERT_EQ(Bitmap(), oracle::AMFPass(oracle::AMFPass(a, r), r))
                    << w << "x" << h << " r=" << r << " threads=" << threads << " way=" << way;
                proc.Undo();
                ASSERT_EQ(Bitmap(), a) << "undo, way=" << way;
            }
            Img a = RandomImage(20, 30, seed++);
            Load(a);
            proc.AMFRect(3, 2, 8, 26, 1, 2, false, "");
            Img sub(6, 25);
            for (int y = 0; y < 25; ++y)
                for (int x = 0; x < 6; ++x) sub(x, y) = a(x + 3, y + 2);
            sub = oracle::AMFPass(sub, 2);
            for (int y = 0; y < 25; ++y)
                for (int x = 0; x < 6; ++x) a(x + 3, y + 2) = sub(x, y);
            ASSERT_EQ(Bitmap(), a) << "rectangle, way=" << way;
        }
    proc.OnProgressNoise = nullptr;
}

// Rows written over their input cannot be put back: a stop asked for before
// the call leaves every row to run, once.
TEST(InPlaceRowsStop, EveryRowRunsWhenAStopIsRequested) {
    const int w = 5, h = 300;
    Img a = RandomImage(w, h, 41);
    std::vector<TRGBTriple*> rows;
    for (int y = 0; y < h; ++y) rows.push_back(a.Row(y));
    for (int threads : {1, 3}) {
        ScopedFilterThreads t(threads);
        std::unique_ptr<std::atomic<int>[]> calls(new std::atomic<int>[h]());
        TRowStop stop;
        stop.Request();
        const TRowStopScope scope(&stop);
        EXPECT_NO_THROW(InPlaceRows(rows.data(), w, h, 2, [&](const TRGBTriple* const*, TRGBTriple*, int y) {
            calls[static_cast<size_t>(y)].fetch_add(1);
        })) << threads;
        for (int y = 0; y < h; ++y) ASSERT_EQ(calls[static_cast<size_t>(y)].load(), 1) << threads << " row " << y;
    }
}

// Mask sizes far beyond the image: a lone pixel or a one-pixel rectangle
// stays as it is, and a window larger than a small image matches the
// reference with the distance table and without it.
TEST_F(AMFFilters, CLMMFMaskBeyondTheImage) {
    Img one(1, 1);
    one(0, 0) = TRGBTriple{12, 34, 56};
    Load(one);
    proc.CLMMF(true, 1, 1.0, 2.0, NormL2, 255, false, "");
    EXPECT_EQ(Bitmap(), one);
    const Img a = RandomImage(6, 4, 8);
    Load(a);
    proc.CLMMFRect(2, 1, 2, 1, 1.0, 2.0, true, 1, NormL2, 255, false, "");
    EXPECT_EQ(Bitmap(), a);
    EXPECT_EQ(Caption(), "CLMMF");

    const Img small = RandomImage(3, 2, 9);
    const Img expect = oracle::CLMMFPass(small, 9, NormL2, 2.0);
    for (uint64_t budget : {FilterScratchBudget(), uint64_t{0}}) {
        ScopedFilterScratchBudget b(budget);
        Load(small);
        proc.CLMMF(true, 1, 1.0, 2.0, NormL2, 9, false, "");
        EXPECT_EQ(Bitmap(), expect) << budget;
    }
}

// Beta 7, r = 1: the weights 1/3 and 1/12 put blends on halves, where the
// last bit of each weight decides. This window sums to exactly 172.5, which
// rounds to the even 172 (weights evaluated in doubles make it 173).
TEST_F(AMFFilters, CLMMFBetaSevenHalves) {
    const int v[3][3] = {{178, 20, 254}, {101, 146, 212}, {139, 252, 234}};
    Img a(3, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) a(x, y) = Gray(uint8_t(v[y][x]));
    Load(a);
    proc.CLMMF(true, 1, 1.0, 7.0, NormL1, 1, false, "");
    EXPECT_EQ(Bitmap()(1, 1), Gray(172));
    const Img b = RandomImage(40, 30, 7);
    Load(b);
    proc.CLMMF(true, 1, 1.0, 7.0, NormL1, 1, false, "");
    EXPECT_EQ(Bitmap(), oracle::CLMMFPass(b, 1, NormL1, 7.0));
}

TEST_F(AMFFilters, RectangleWorksOnItsOwnArea) {
    const Img a = RandomImage(12, 10, 5);
    Img sub(6, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) sub(x, y) = a(x + 3, y + 2);
    for (int filter = 0; filter < 2; ++filter) {
        Load(a);
        Img expect = a, done = filter ? oracle::CLMMFPass(sub, 1, NormL2, 4.0) : oracle::AMFPass(sub, 1);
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
    EXPECT_EQ(Bitmap(), oracle::AMFPass(a, 1));
    Load(a);
    proc.CLMMF(true, 1, 1.0, 1e12, NormL1, 1, false, ""); // a huge Beta is the vector median
    EXPECT_EQ(Bitmap(), oracle::VMFPass(a, 1, NormL1));
}

TEST_F(AMFFilters, FloatFailureEndsTheRunCleanly) {
    const Img a = RandomImage(6, 6, 4);
    Load(a);
    // Beta 0 then -9: the second pass would divide by zero.
    EXPECT_THROW(proc.CLMMF(false, 3, -9.0, 0.0, NormL1, 1, false, ""), EFloatError);
    EXPECT_EQ(Bitmap(), oracle::AMFPass(a, 1)); // the first pass stays
    Load(a);
    EXPECT_THROW(proc.CLMMF(false, 1, 0.0, 0.0, 8, 1, false, ""), EInvalidOperation);
    EXPECT_EQ(Bitmap(), a);
}

// The names show the entry Beta, whatever the passes make of it.
TEST_F(AMFFilters, FileNamesShowTheEntryBeta) {
    view.bitmap.Allocate(4, 3, Pixel24RGB);
    proc.AMF(1, 1, true, "/out/lena.bmp");
    proc.AMFRect(0, 0, 1, 1, 1, 2, true, "a.b/x");
    proc.CLMMF(true, 2, 1.5, 2.0, NormL1, 1, true, "out.bmp");
    proc.CLMMFRect(0, 0, 2, 2, -1.0, 2.0, false, 3, NormL2, 1, true, "out.png");
    EXPECT_EQ(saved, (std::vector<std::string>{
                         "/out/lena_A=1_Iter=1.bmp", "a.b/x_A=2_Iter=1", "out_gamma=2_AlfaMult=1.5_A=1_Iter=1.bmp",
                         "out_gamma=2_AlfaMult=1.5_A=1_Iter=2.bmp", "out_gamma=2_AlfaAdd=-1_A=1_Iter=1.png",
                         "out_gamma=2_AlfaAdd=-1_A=1_Iter=2.png", "out_gamma=2_AlfaAdd=-1_A=1_Iter=3.png"}));
}
