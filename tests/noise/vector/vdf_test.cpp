// Vector directional and vector angle impulse filters: the members against
// the reference filters byte for byte, the worked windows, names, captions
// and the overflow of a negative Beta.
#include "noise/imagingprocnoise.h"

#include "core/imagingintf.h"
#include "noise/floaterror.h"
#include "noise/rowpool.h"
#include "noise/vector/vdf.h"
#include "vdf_oracle.h"
#include "noise/filterfixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace sx {
namespace {

using Img = TRGBTripleDynamicArray;

TRGBTriple Px(int r, int g, int b) { return TRGBTriple{uint8_t(b), uint8_t(g), uint8_t(r)}; }

// Random pixels; on even seeds from a small palette with black, parallel
// greys and equal-length colours, so that ties and the special angles occur.
Img RandomImage(int w, int h, unsigned seed) {
    std::mt19937 rng(seed);
    Img img(w, h);
    const TRGBTriple palette[] = {Px(0, 0, 0),       Px(100, 100, 100), Px(255, 255, 255), Px(255, 0, 0),
                                  Px(0, 255, 0),     Px(20, 40, 60),    Px(60, 40, 20),    Px(40, 80, 120)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img(x, y) = seed % 2 == 0 ? palette[rng() % 8] : Px(int(rng() % 256), int(rng() % 256), int(rng() % 256));
    return img;
}

Img Filled(int w, int h, TRGBTriple p) {
    Img img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img(x, y) = p;
    return img;
}

struct VdfMembers : FilterFixture {};

// The production rows against the literal reference: sizes down to one
// pixel and taller than the pair band, mask sizes 0..3, every filter type (3
// acts as OtherDDF), whole image and rectangle, both Beta updates, one and
// three threads (with a progress handler, so rows come in small blocks).
TEST_F(VdfMembers, MatchTheReferenceFilters) {
    struct Size {
        int w, h;
    };
    const Size sizes[] = {{1, 1}, {2, 2}, {3, 3}, {9, 7}, {17, 5}, {6, 41}};
    struct Weights {
        double alpha, beta;
        bool mult;
    };
    const Weights weights[] = {{0.5, 10, true}, {5, 0, false}, {2, 40, true}, {-1, 1.5, false}};
    for (int threads : {1, 3}) {
        ScopedFilterThreads pool(threads);
        if (threads > 1) proc.OnProgressNoise = [](void*, int) {};
        unsigned seed = 1;
        for (const Size& s : sizes)
            for (int mask = 0; mask <= 3; ++mask) {
                for (int type = 0; type <= 3; ++type) {
                    const Img img = RandomImage(s.w, s.h, ++seed);
                    Img want = img;
                    oracle::VDFRun(want, 2, mask, type);
                    Load(img);
                    proc.VDF(2, uint8_t(mask), TVDFType(type), false, "out.bmp");
                    ASSERT_EQ(Bitmap(), want) << "VDF type " << type << " mask " << mask << " size " << s.w << "x"
                                           << s.h << " threads " << threads;
                }
                for (const Weights& wt : weights)
                    for (bool whole : {true, false}) {
                        const Img img = RandomImage(s.w, s.h, ++seed);
                        // The rectangle leaves a column and a row out on each side where it can.
                        const int x1 = whole ? 0 : std::min(1, s.w - 1), y1 = whole ? 0 : std::min(1, s.h - 1);
                        const int x2 = whole ? s.w - 1 : std::max(x1, s.w - 2);
                        const int y2 = whole ? s.h - 1 : std::max(y1, s.h - 2);
                        Img want = img;
                        oracle::VectorDirectionImpulseRun(want, x1, y1, x2, y2, 3, wt.alpha, wt.beta, mask, wt.mult);
                        Load(img);
                        if (whole)
                            proc.VectorDirectionImpulse(3, uint8_t(mask), wt.alpha, wt.beta, false, wt.mult, "o.bmp");
                        else
                            proc.VectorDirectionImpulseRect(x1, y1, x2, y2, 3, wt.alpha, wt.beta, uint8_t(mask), false,
                                                             wt.mult, "o.bmp");
                        ASSERT_EQ(Bitmap(), want) << "impulse beta " << wt.beta << " alpha " << wt.alpha << " mask "
                                               << mask << " size " << s.w << "x" << s.h << " whole " << whole
                                               << " threads " << threads;
                    }
            }
    }
}

// An image taller than the pair band's steps of rows: later steps measure
// into the slots of earlier ones, with a progress handler and without.
TEST_F(VdfMembers, TallImagesGoThroughThePairBandInSteps) {
    unsigned seed = 900;
    for (int threads : {1, 3}) {
        ScopedFilterThreads pool(threads);
        proc.OnProgressNoise = threads > 1 ? TProgressEventNoise([](void*, int) {}) : TProgressEventNoise();
        for (int type = 0; type <= 3; ++type) {
            const Img img = RandomImage(5, 150, ++seed);
            Img want = img;
            oracle::VDFRun(want, 2, 1, type);
            Load(img);
            proc.VDF(2, 1, TVDFType(type), false, "out.bmp");
            ASSERT_EQ(Bitmap(), want) << "VDF type " << type << " threads " << threads;
        }
        const Img img = RandomImage(5, 150, ++seed);
        Img want = img;
        oracle::VectorDirectionImpulseRun(want, 0, 0, 4, 149, 2, 0.5, 10, 1, true);
        Load(img);
        proc.VectorDirectionImpulse(2, 1, 0.5, 10, false, true, "o.bmp");
        ASSERT_EQ(Bitmap(), want) << "impulse, threads " << threads;
    }
    proc.OnProgressNoise = nullptr;
}

// The row kernels (windows larger than the pass-wide band serves), with
// their sliding pair table and without it.
TEST(VdfRows, WithAndWithoutThePairTable) {
    TVDFScratch scratch;
    for (int slots : {1024, 0})
    for (int mask : {1, 2, 4}) {
        scratch.TableSlots = slots;
        const Img img = RandomImage(9, 7, unsigned(20 + mask));
        for (int type = 0; type <= 2; ++type) {
            Img want = img, got = img;
            oracle::VDFRun(want, 1, mask, type);
            for (int y = 0; y < 7; ++y) VDFRow(img, got, y, mask, TVDFType(type), scratch);
            EXPECT_EQ(got, want) << type << " " << mask << " " << slots;
        }
        Img want = img, got = img;
        oracle::VectorDirectionImpulseRun(want, 0, 0, 8, 6, 1, 1, 3.5, mask, true);
        for (int y = 0; y < 7; ++y) VectorDirectionImpulseRow(img, got, y, mask, 3.5, scratch);
        EXPECT_EQ(got, want) << mask << " " << slots;
    }
}

TEST_F(VdfMembers, WhiteAmidGrey) {
    const TRGBTriple grey = Px(100, 100, 100), white = Px(255, 255, 255);
    Img img = Filled(5, 5, grey);
    img(2, 2) = white;
    // Same direction: every measure is 0 and the top-left candidate wins:
    // grey at the centre, the white pixel at its lower right.
    for (int type = 0; type <= 3; ++type) {
        Load(img);
        proc.VDF(1, 1, TVDFType(type), false, "");
        Img want = Filled(5, 5, grey);
        want(3, 3) = white;
        EXPECT_EQ(Bitmap(), want) << type;
    }
    // Every term is 1: the centre's 8 terms outweigh a neighbour's 7.
    Load(img);
    proc.VectorDirectionImpulse(1, 1, 1, 10, false, true, "");
    EXPECT_EQ(Bitmap(), img);
}

TEST_F(VdfMembers, AnglesOfTheWorkedWindows) {
    // Equal lengths, different directions: magnitude 0, weight 1 for any Beta.
    EXPECT_EQ(VectorDirectionWeight(Px(255, 0, 0), Px(0, 255, 0), 50), 1.0);
    EXPECT_LT(VectorDirectionWeight(Px(255, 0, 0), Px(0, 250, 0), 50), 1.0);
    // BVDF: black is at Pi from everything, so one colour among black wins...
    const TRGBTriple black = Px(0, 0, 0), c = Px(30, 60, 90);
    Img img = Filled(3, 3, black);
    img(0, 0) = c;
    Load(img);
    proc.VDF(1, 1, BVDF, false, "");
    EXPECT_EQ(Bitmap()(1, 1), c);
    // ...and black comes out only of an all-black window.
    Load(Filled(3, 3, black));
    proc.VDF(1, 1, BVDF, false, "");
    EXPECT_EQ(Bitmap(), Filled(3, 3, black));
}

TEST_F(VdfMembers, IdentitiesOfMaskZeroAndBetaZero) {
    const Img img = RandomImage(9, 7, 3);
    for (int type = 0; type <= 2; ++type) {
        Load(img);
        proc.VDF(2, 0, TVDFType(type), false, "");
        EXPECT_EQ(Bitmap(), img) << type;
    }
    Load(img);
    proc.VectorDirectionImpulse(2, 0, 0.5, -1e6, false, true, ""); // no terms at all
    EXPECT_EQ(Bitmap(), img);
    // Beta 0 keeps every pixel away from the edge (8 terms against 7).
    Load(img);
    proc.VectorDirectionImpulse(1, 1, 1, 0, false, true, "");
    const Img b = Bitmap();
    for (int y = 1; y <= 5; ++y)
        for (int x = 1; x <= 7; ++x) EXPECT_EQ(b(x, y), img(x, y)) << x << "," << y;
}

TEST_F(VdfMembers, AdditiveBetaSequenceAndNames) {
    const Img img = RandomImage(9, 7, 5);
    Img want = img;
    for (double beta : {10.0, 15.0, 20.0}) oracle::VectorDirectionImpulseRun(want, 0, 0, 8, 6, 1, 0, beta, 1, false);
    Load(img);
    proc.VectorDirectionImpulse(3, 1, 5, 10, true, false, "dir/out.bmp");
    EXPECT_EQ(Bitmap(), want);
    EXPECT_EQ(Caption(), "Imp noise Vector Angle");
    proc.VectorDirectionImpulse(1, 1, 0.5, 10, true, true, "out.bmp");
    proc.VectorDirectionImpulseRect(1, 1, 3, 3, 1, 0.25, 1e-6, 2, true, true, "r.png");
    EXPECT_EQ(Caption(), "Imp Noise Vector Angle");
    proc.VDF(2, 1, DDF, true, "v.bmp");
    EXPECT_EQ(Caption(), "VDF");
    const std::vector<std::string> names = {"dir/out_Beta=10_AlfaAdd=5_A=1_Iter=1.bmp",
                                            "dir/out_Beta=10_AlfaAdd=5_A=1_Iter=2.bmp",
                                            "dir/out_Beta=10_AlfaAdd=5_A=1_Iter=3.bmp",
                                            "out_Beta=10_AlfaMult=0.5_A=1_Iter=1.bmp",
                                            "r_Beta=1E-6_AlfaMult=0.25_A=2_Iter=1.png",
                                            "v_A=1_Iter=1.bmp",
                                            "v_A=1_Iter=2.bmp"};
    EXPECT_EQ(saved, names);
}

TEST_F(VdfMembers, NoPassesStillCaptions) {
    const Img img = RandomImage(4, 3, 7);
    Load(img);
    proc.VDF(0, 1, BVDF, true, "v.bmp");
    EXPECT_EQ(Caption(), "VDF");
    Load(img);
    proc.VectorDirectionImpulseRect(0, 0, 3, 2, 0, 1, 1, 1, true, true, "v.bmp");
    EXPECT_EQ(Caption(), "Imp Noise Vector Angle");
    EXPECT_EQ(Bitmap(), img);
    EXPECT_TRUE(saved.empty());
    EXPECT_EQ(view.imageChanges, 2);
}

// A negative Beta makes the weights grow with the distance until they leave
// the range of a double: a clear error, the image kept, the run cleaned up.
TEST_F(VdfMembers, NegativeBetaOverflowEndsTheRun) {
    const Img img = RandomImage(9, 7, 9);
    std::vector<int> reported;
    proc.OnProgressNoise = [&](void*, int per) { reported.push_back(per); };
    for (int threads : {1, 3}) {
        ScopedFilterThreads pool(threads);
        Load(img);
        try {
            proc.VectorDirectionImpulse(2, 1, 1, -1000, true, true, "out.bmp");
            ADD_FAILURE() << "no error";
        } catch (const EFloatError& e) {
            EXPECT_NE(e.Message().find("vector direction weight overflow"), std::string::npos) << e.Message();
        }
        EXPECT_EQ(Bitmap(), img);
        EXPECT_EQ(Caption(), "");
        ASSERT_FALSE(reported.empty());
        EXPECT_EQ(reported.back(), 0);
        Img ref = img;
        EXPECT_THROW(oracle::VectorDirectionImpulseRun(ref, 0, 0, 8, 6, 1, 1, -1000, 1, true), EFloatError);
    }
    // Growing into the overflow only in the second pass: the first pass stays.
    Load(img);
    Img once = img;
    oracle::VectorDirectionImpulseRun(once, 0, 0, 8, 6, 1, 1e6, -1, 1, true);
    EXPECT_THROW(proc.VectorDirectionImpulse(2, 1, 1e6, -1, false, true, ""), EFloatError);
    EXPECT_EQ(Bitmap(), once);
    EXPECT_TRUE(saved.empty());
}

} // namespace
} // namespace sx
