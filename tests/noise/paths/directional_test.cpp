// Directional DPA, with Alpha and Beta and with a beta per pixel: the bodies
// give the reference's bytes, the closed forms of a line hold, the held
// centre shares paths at the borders, and the dispatchers, names, size limit
// and failures behave as the workbench expects.
#include "directional_oracle.h"
#include "pathfixture.h"

#include "noise/distances.h"
#include "noise/rowpool.h"
#include "platform/exceptions.h"

#include <cmath>

namespace sx {
namespace {

// Oracle and Run take the same arguments and must describe the same run: Run hands the body Alpha
// 0.5 as a factor, and Oracle repeats that schedule by hand around single reference passes.
struct Directional : PathFixture {
    // adaptive: beta from Gamma; else Beta 3, Alpha 0.5 (AlphaMult).
    static Img Oracle(Img a, bool adaptive, int mode, int passes, int norm, double value) {
        // Only the Alpha and Beta variant uses this running value: a start of 3 gives passes with
        // 3, 1.5 and 0.75. Gamma goes unchanged into each adaptive pass.
        double beta = value;
        for (int p = 0; p < passes; ++p) {
            a = adaptive ? oracle::DirectionalAdaptivePass(a, mode, norm, value)
                         : oracle::DirectionalPass(a, mode, norm, RawToNormScale(norm, beta));
            beta *= 0.5;
        }
        return a;
    }
    void Run(bool adaptive, int mode, int passes, int norm, double value, bool toFile = false,
             const std::string& out = "") {
        if (adaptive) proc->DirDPA2StepsAdaptive(passes, toFile, value, out, norm, uint8_t(mode));
        else proc->DirDPA2Steps(passes, toFile, 0.5, value, true, out, norm, uint8_t(mode), false, "non");
    }
};

// Two passes make the second one read the rounded output of the first, so a wrong byte in pass 1
// can spread. The result must not depend on the thread count either.
TEST_F(Directional, DifferentialAgainstTheReference) {
    // 6 x 6 is the smallest size the filter accepts. There the held centre can only be column or
    // row 2 or 3.
    const int sizes[][2] = {{6, 6}, {7, 9}, {17, 9}, {6, 21}};
    unsigned seed = 31;
    for (const auto& s : sizes)
        for (bool adaptive : {false, true})
            for (int mode : {1, 2})
                for (int norm = 0; norm < kDistanceNormCount; ++norm) {
                    const double value = adaptive ? 0.7 : 3;
                    const Img a = MixedImage(s[0], s[1], seed++);
                    const Img want = Oracle(a, adaptive, mode, 2, norm, value);
                    for (int threads : {1, 3}) {
                        ScopedFilterThreads t(threads);
                        // The run overwrites the bitmap, so the input is loaded again for each
                        // thread count.
                        Load(a);
                        Run(adaptive, mode, 2, norm, value);
                        ASSERT_EQ(Bitmap(), want) << s[0] << "x" << s[1] << " adaptive " << adaptive << " mode "
                                                  << mode << " norm " << norm << " threads " << threads;
                    }
                }
    // Rows between reporting rows one block at a time.
    Listen();
    // Thirty rows give the run many more rows than the smaller sizes above, now with a listener
    // attached.
    const Img a = MixedImage(7, 30, 5);
    for (bool adaptive : {false, true}) {
        Load(a);
        Run(adaptive, 2, 2, NormL1, 2);
        EXPECT_EQ(Bitmap(), Oracle(a, adaptive, 2, 2, NormL1, 2)) << adaptive;
    }
}

// A one-pixel vertical line of A on B, Mode 1, D = d(A, B), e = Exp(-beta' D):
// a line pixel keeps its north and south paths at cost 0, the six others
// leave the line; a pixel beside it crosses the line on three paths.
TEST_F(Directional, ClosedFormsOfALine) {
    // The channels stand in the order blue, green, red, so on L1 D = 20 + 80 + 190 = 290.
    const TRGBTriple A{50, 100, 200}, B{30, 20, 10};
    Img a = Uniform(9, 9, B);
    for (int y = 0; y < 9; ++y) a(4, y) = A;
    // Beta goes through the same scaling as in Oracle, so e is the weight of a path that changes
    // colour once.
    const double beta = 1.5, e = std::exp(-RawToNormScale(NormL1, beta) * DistL1(A, B));
    Load(a);
    proc->DirDPA2Steps(1, false, 1, beta, true, "", NormL1, 1, false, "non");
    const Img r = Bitmap();
    auto channel = [](const TRGBTriple& p, int c) { return c == 0 ? p.rgbtBlue : c == 1 ? p.rgbtGreen : p.rgbtRed; };
    for (int c = 0; c < 3; ++c) {
        // The six paths that leave the line cost D on the first step and 0 on the second, B to B.
        // Each weighs e and contributes its first pixel, B, against two paths of weight 1 that
        // contribute A.
        EXPECT_EQ(channel(r(4, 4), c), std::nearbyint((2 * channel(A, c) + 6 * e * channel(B, c)) / (2 + 6 * e))) << c;
        // East, north-east and south-east step onto the line and off again, so they cost 2D, weigh
        // e * e and contribute A. The other five stay in B at cost 0.
        EXPECT_EQ(channel(r(3, 4), c), std::nearbyint((5 * channel(B, c) + 3 * e * e * channel(A, c)) / (5 + 3 * e * e)))
            << c;
    }
    // The other side of the line is its mirror image.
    EXPECT_EQ(r(5, 4), r(3, 4));
    // With beta' D large the line stays sharp.
    Load(a);
    // The whole image is compared, borders included: columns 7 and 8 take the paths of column 5,
    // whose own pixel is B as well.
    proc->DirDPA2Steps(1, false, 1, 1000, true, "", NormL1, 1, false, "non");
    EXPECT_EQ(Bitmap(), a);
}

// Columns 0, 1 and 2 take the paths of column 2, columns MaxX - 3, MaxX - 1
// and MaxX those of MaxX - 3; rows likewise. With a beta per pixel the same
// paths give different results.
TEST_F(Directional, HeldCentre) {
    // With 9 columns and 8 rows, MaxX is 8 and MaxY is 7, so the held column on the right is 5 and
    // the held row at the bottom is 4.
    const Img a = RandomImage(9, 8, 14);
    for (bool adaptive : {false, true})
        for (int mode : {1, 2}) {
            Load(a);
            Run(adaptive, mode, 1, NormL2, adaptive ? 0.3 : 2);
            const Img r = Bitmap();
            // One differing pixel in columns 0 and 1 is enough to show that beta follows the
            // output pixel. Without a beta per pixel the flag stays false, and the direct
            // comparisons do the checking.
            bool differ = false;
            for (int y = 0; y < 8; ++y) {
                for (int x : {0, 1}) {
                    if (adaptive) differ = differ || !(r(x, y) == r(2, y));
                    else EXPECT_EQ(r(x, y), r(2, y)) << x << "," << y;
                }
                if (!adaptive) {
                    EXPECT_EQ(r(8, y), r(5, y)) << y;
                    EXPECT_EQ(r(7, y), r(5, y)) << y;
                }
            }
            for (int x = 0; x < 9 && !adaptive; ++x) {
                // Rows 0 and 1 are held at row 2, and rows 6 and 7 at row 4. Row 5 is MaxY - 2 and
                // keeps its own paths, so it is not compared.
                EXPECT_EQ(r(x, 0), r(x, 2));
                EXPECT_EQ(r(x, 1), r(x, 2));
                EXPECT_EQ(r(x, 7), r(x, 4));
                EXPECT_EQ(r(x, 6), r(x, 4));
            }
            EXPECT_EQ(differ, adaptive) << mode;
        }
}

// All eight paths of a pixel cost the same here, so their weights are equal and the mean gives the
// colour back, whatever the norm or beta.
TEST_F(Directional, UniformImageStays) {
    const Img a = Uniform(7, 6, TRGBTriple{7, 130, 255});
    for (bool adaptive : {false, true})
        for (int norm = 0; norm < kDistanceNormCount; ++norm) {
            Load(a);
            Run(adaptive, 2, 2, norm, 5);
            EXPECT_EQ(Bitmap(), a) << adaptive << " " << norm;
        }
}

// The suffix goes between the base name and the extension, and the folder is kept. Each pass
// writes its own file.
TEST_F(Directional, NamesPrefixesAndCaptions) {
    PutFile(io, "ref.bmp", MixedImage(6, 6, 1));
    for (int mode : {1, 2}) {
        io.saved.clear();
        rows.clear();
        Load(MixedImage(6, 6, 2));
        proc->DirDPA2Steps(2, true, 0.5, 2, false, "C:/out/Output.bmp", NormL1, uint8_t(mode), true, "ref.bmp");
        // Alpha is added here, yet both names carry the starting Beta 2; only the Iter part tells
        // the passes apart.
        EXPECT_EQ(io.saved, (std::vector<std::string>{"C:/out/Output_Beta=2_AlfaAdd=0.5_Iter=1.bmp",
                                                       "C:/out/Output_Beta=2_AlfaAdd=0.5_Iter=2.bmp"}));
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[1].rfind("2; 0.5; 2;", 0), 0u) << rows[1];
        // The caption does not depend on the mode.
        EXPECT_EQ(Caption(), "DIR DPA last 2 steps");

        io.saved.clear();
        // The run before has changed the bitmap, so this one starts from a fresh image.
        Load(MixedImage(6, 6, 2));
        proc->DirDPA2StepsAdaptive(2, true, 0.75, "out.bmp", NormL1, uint8_t(mode));
        EXPECT_EQ(io.saved, (std::vector<std::string>{"out_Gamma=0.75_Iter=1.bmp", "out_Gamma=0.75_Iter=2.bmp"}));
        EXPECT_EQ(Caption(), "DIR DPA last");
    }
}

// Steps 2 runs the body in the entry's mode; 1, 3 and 4 show the notice;
// other counts do nothing.
TEST_F(Directional, Dispatchers) {
    const Img a = MixedImage(7, 6, 3);
    struct Entry {
        std::function<void(TImagingProcNoise&, uint8_t)> run;
        bool adaptive;
        int mode;
    };
    // Each entry pairs a public dispatcher with the variant and mode its body must use. The modes
    // are 1 for the 1st entries and 2 for the Last ones.
    const Entry entries[] = {
        {[](auto& p, uint8_t s) { p.DirDPA1st(1, s, 0.5, 3, false, true, "", NormL2, false, ""); }, false, 1},
        {[](auto& p, uint8_t s) { p.DirDPA1stNoStat(1, s, 0.5, 3, false, true, "", NormL2); }, false, 1},
        {[](auto& p, uint8_t s) { p.DirDPALast(1, s, 0.5, 3, false, true, "", NormL2, false, ""); }, false, 2},
        {[](auto& p, uint8_t s) { p.DirDPALastNoStat(1, s, 0.5, 3, false, true, "", NormL2); }, false, 2},
        {[](auto& p, uint8_t s) { p.DirDPA1stAdaptive(1, s, 0.7, false, "", NormL2); }, true, 1},
        {[](auto& p, uint8_t s) { p.DirDPALastAdaptive(1, s, 0.7, false, "", NormL2); }, true, 2},
    };
    for (const Entry& e : entries) {
        Load(a);
        e.run(*proc, 2);
        // With a single pass Beta is never halved, so the reference needs only the starting value
        // 3, or Gamma 0.7.
        EXPECT_EQ(Bitmap(), Oracle(a, e.adaptive, e.mode, 1, NormL2, e.adaptive ? 0.7 : 3));
        EXPECT_EQ(Caption(), e.adaptive ? "DIR DPA last" : "DIR DPA last 2 steps");
        // 2 is left out because it is the one count that filters; 255 is the largest value a
        // uint8_t can carry.
        for (int steps : {0, 1, 3, 4, 5, 255}) {
            messages.clear();
            Load(a);
            // A caption set after loading shows whether the call touched the undo entry, even
            // where the image stays the same.
            proc->SetUndoCaption(0, "before");
            e.run(*proc, uint8_t(steps));
            EXPECT_EQ(Bitmap(), a) << steps;
            EXPECT_EQ(Caption(), "before");
            const bool notice = steps >= 1 && steps <= 4;
            EXPECT_EQ(messages,
                      notice ? std::vector<std::string>{"Sorry :(, not implemented yet"} : std::vector<std::string>{})
                << steps;
        }
    }
}

// A failing run must leave image, files and undo caption as they were and show exactly one message
// before it aborts.
TEST_F(Directional, Failures) {
    // The two small images each miss the limit in one direction only, so width and height are
    // checked separately.
    const Img a = RandomImage(7, 6, 9), narrow = MixedImage(5, 9, 3), low = MixedImage(9, 5, 2);
    const char* tooSmall = "Image too small: this filter needs at least 6 x 6 pixels";
    struct Case {
        const char* what;
        const Img* image;
        int norm;
        // Used as Beta or as Gamma, depending on the variant under test.
        double value;
        const char* message;
    };
    // A huge beta: every weight of some pixel underflows.
    const Case cases[] = {
        {"underflow", &a, NormL1, 1e7, "Process stopped"},
        {"norm 8", &a, 8, 1, "Sorry :(, not implemented yet"},
        {"norm -1", &a, -1, 1, "Sorry :(, not implemented yet"},
        {"5 x 9", &narrow, NormL1, 1, tooSmall},
        {"9 x 5", &low, NormL1, 1, tooSmall},
    };
    for (bool adaptive : {false, true}) {
        for (const Case& c : cases) {
            messages.clear();
            io.saved.clear();
            Load(*c.image);
            proc->SetUndoCaption(0, "before");
            // File output is switched on, so the empty list of saved files below shows that the
            // run stopped before its first pass was written.
            EXPECT_THROW(Run(adaptive, 1, 2, c.norm, c.value, true, "f.bmp"), EAbort) << adaptive << ": " << c.what;
            EXPECT_EQ(messages, (std::vector<std::string>{c.message})) << adaptive << ": " << c.what;
            EXPECT_EQ(Bitmap(), *c.image) << adaptive << ": " << c.what;
            EXPECT_TRUE(io.saved.empty());
            EXPECT_EQ(Caption(), "before") << adaptive << ": " << c.what;
        }
        // The smallest accepted size must still run normally after the failures.
        Load(MixedImage(6, 6, 4));
        EXPECT_NO_THROW(Run(adaptive, 1, 1, NormL1, 1));
    }
}

} // namespace
} // namespace sx
