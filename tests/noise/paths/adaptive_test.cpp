// Adaptive-beta DPA on two steps: the sliding beta equals AdaptiveBeta, the
// bodies give the reference's bytes, and the captions, names, underflow and
// failures behave as the workbench expects.
#include "adaptive_oracle.h"
#include "dpa_oracle.h"
#include "pathfixture.h"

#include "noise/distances.h"
#include "noise/floaterror.h"
#include "noise/paths/adaptiveframe.h"
#include "noise/pixelstats.h"
#include "noise/rowpool.h"
#include "platform/exceptions.h"

namespace sx::adaptive_test {
namespace {

// Compares both row functions with their per-pixel helpers for exact equality of doubles, so a row
// version that rounds differently fails. The sizes include a single row, a single column and 2 x
// 2, where border handling counts most.
TEST(AdaptiveBetaRow, EqualsTheHelperAtEveryPixel) {
    const int sizes[][2] = {{2, 2}, {1, 6}, {6, 1}, {3, 3}, {5, 2}, {4, 7}, {17, 5}};
    unsigned seed = 3;
    for (const auto& s : sizes)
        for (bool mixed : {false, true})
            for (double gamma : {1.0, 2.5, 0.013}) {
                const Img a = mixed ? MixedImage(s[0], s[1], seed++) : RandomImage(s[0], s[1], seed++);
                std::vector<double> beta(static_cast<size_t>(s[0])), fdpa(beta.size());
                for (int y = 0; y < s[1]; ++y) {
                    AdaptiveBetaRow(a, y, gamma, beta.data());
                    AdaptiveBetaFDPARow(a, y, gamma, fdpa.data());
                    for (int x = 0; x < s[0]; ++x) {
                        ASSERT_EQ(beta[size_t(x)], AdaptiveBeta(x, y, a, s[0] - 1, s[1] - 1, gamma))
                            << s[0] << "x" << s[1] << " (" << x << "," << y << ")";
                        ASSERT_EQ(fdpa[size_t(x)], AdaptiveBetaFDPA(x, y, a, s[0] - 1, s[1] - 1, gamma))
                            << s[0] << "x" << s[1] << " (" << x << "," << y << ")";
                    }
                }
            }
    // A flat window, and one impulse in it.
    Img flat = Uniform(7, 7, TRGBTriple{100, 100, 100});
    std::vector<double> beta(7);
    AdaptiveBetaRow(flat, 3, 1, beta.data());
    // A window without variation is expected to give this fixed value, not an infinite beta.
    EXPECT_EQ(beta[3], 999);
    flat(3, 3) = TRGBTriple{200, 200, 200};
    AdaptiveBetaRow(flat, 3, 1, beta.data());
    // 13.0129 is 255 / 19.596, and 19.596 is the standard deviation of 25 values, 24 of them 100
    // and one 200: sqrt(10000 x 24 / 625).
    EXPECT_NEAR(beta[3], 13.0129, 1e-4);
}

// The two bodies differ in which path pixel gets the weight, so the tests loop over this table and
// pass last on to the reference.
struct BodyRow {
    const char* name;
    bool last;
    const char* caption;
    const char* tag;
};
const BodyRow kBodies[] = {
    {"DPALast2StepsAdaptive", true, "DPA Last 2 Adaptive", "_Gamma="},
    {"DPA1st2StepsAdaptive", false, "DPA first 2 steps", "_Beta="},
};

struct AdaptiveDpa : PathFixture {
    // Takes the image by value and feeds each pass the result of the one before. The betas are
    // therefore computed afresh from the current image in each pass, while gamma stays the same.
    static Img Oracle(Img a, const BodyRow& b, int passes, int norm, double gamma) {
        for (int p = 0; p < passes; ++p) a = oracle::AdaptiveDpaPass(a, b.last, norm, gamma);
        return a;
    }
    // Hides the different parameter lists: the last-pixel body also takes a flag and a reference
    // name for statistics, which are switched off here.
    void Run(const BodyRow& b, int passes, double gamma, int norm, bool toFile = false, const std::string& out = "") {
        if (b.last) proc->DPALast2StepsAdaptive(passes, toFile, gamma, out, norm, false, "non");
        else proc->DPA1st2StepsAdaptive(passes, toFile, gamma, out, norm);
    }
};

// The bytes must match the reference for both bodies, for each norm and with one or three threads.
// Two passes are run so that an error in handing the first result to the second shows too.
TEST_F(AdaptiveDpa, DifferentialAgainstTheReference) {
    const int sizes[][2] = {{2, 2}, {2, 5}, {3, 3}, {9, 9}, {17, 9}, {4, 21}};
    unsigned seed = 21;
    for (const auto& s : sizes)
        for (const BodyRow& b : kBodies)
            for (int norm = 0; norm < kDistanceNormCount; ++norm) {
                const Img a = MixedImage(s[0], s[1], seed++);
                // The reference is computed once per image and shared by both thread counts, so a
                // difference between threads also fails here.
                const Img want = Oracle(a, b, 2, norm, 0.7);
                for (int threads : {1, 3}) {
                    ScopedFilterThreads t(threads);
                    Load(a);
                    Run(b, 2, 0.7, norm);
                    ASSERT_EQ(Bitmap(), want) << b.name << " " << s[0] << "x" << s[1] << " norm " << norm
                                              << " threads " << threads;
                }
            }
    // Rows between reporting rows one block at a time.
    Listen();
    const Img a = MixedImage(7, 30, 5);
    for (const BodyRow& b : kBodies) {
        Load(a);
        Run(b, 2, 3, NormL2);
        EXPECT_EQ(Bitmap(), Oracle(a, b, 2, NormL2, 3)) << b.name;
    }
}

// Gamma 0 weighs every path 1, as DPA does with Beta 0: the same paths,
// attached to the same pixels, inside and at every border (56 paths inside,
// 48 at a corner).
TEST_F(AdaptiveDpa, EqualWeightsAsDpa) {
    const Img a = RandomImage(7, 6, 8);
    for (const BodyRow& b : kBodies) {
        Load(a);
        Run(b, 1, 0, NormL2);
        // The arguments are two steps and beta 0. Both filters then reduce to a plain mean over
        // the same paths, which checks path enumeration apart from the adaptive beta.
        EXPECT_EQ(Bitmap(), oracle::DpaPass(a, 2, b.last, NormL2, 0)) << b.name;
    }
}

// On a flat image the paths cost 0 and a weighted mean of equal colours is that colour. The three
// channels differ, so swapped channels would show.
TEST_F(AdaptiveDpa, UniformImageStays) {
    const Img a = Uniform(6, 5, TRGBTriple{7, 130, 255});
    for (const BodyRow& b : kBodies)
        for (int norm = 0; norm < kDistanceNormCount; ++norm) {
            Load(a);
            Run(b, 2, 5, norm);
            EXPECT_EQ(Bitmap(), a) << b.name << " " << norm;
        }
}

// Every path from a black dot in white costs exactly 1 on L1 (one full step,
// one of none): all its weights are equal, so it turns white, unless Gamma is
// so large that they all underflow; then it stays black, without a message.
TEST_F(AdaptiveDpa, BlackDot) {
    const TRGBTriple black{0, 0, 0}, white{255, 255, 255};
    EXPECT_EQ(NormalisedCost(NormL1, DistL1(black, white) + DistL1(white, white)), 1);
    Img a = Uniform(9, 9, white);
    a(4, 4) = black;
    for (const BodyRow& b : kBodies) {
        Load(a);
        Run(b, 1, 0.5, NormL1);
        // A path cannot return to the dot, so its first and its last pixel are both white and
        // either body gives white.
        EXPECT_EQ(Bitmap()(4, 4), white) << b.name;
        Load(a);
        Run(b, 1, 1e6, NormL1);
        // The whole image is compared, not just the dot: a white pixel next to the dot still has
        // paths of cost 0 that avoid it, and these keep their weight when the others underflow.
        EXPECT_EQ(Bitmap(), a) << b.name;
        EXPECT_TRUE(messages.empty());
        EXPECT_EQ(Caption(), b.caption);
    }
}

// L1 and L2 distances agree when only the red channel differs.
TEST_F(AdaptiveDpa, RedOnlyImageSameWithL1AndL2) {
    Img a = RandomImage(8, 7, 12);
    // Green and blue are constant, so their differences are 0. A red difference d then gives |d|
    // in L1 and sqrt(d x d) = |d| in L2.
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 8; ++x) a(x, y).rgbtGreen = a(x, y).rgbtBlue = 90;
    for (const BodyRow& b : kBodies) {
        Load(a);
        Run(b, 2, 0.8, NormL1);
        const Img l1 = Bitmap();
        Load(a);
        Run(b, 2, 0.8, NormL2);
        EXPECT_EQ(Bitmap(), l1) << b.name;
        // Guards against a trivial match: two runs that left the image alone would agree as well.
        EXPECT_NE(l1, a);
    }
}

TEST_F(AdaptiveDpa, PassesNamesPrefixesAndCaptions) {
    PutFile(io, "ref.bmp", MixedImage(6, 5, 1));
    const Img a = MixedImage(6, 5, 2);
    Load(a);
    proc->DPALast2StepsAdaptive(2, false, 2.5, "", NormL2, false, "non");
    // Kept to compare with the second of the three files saved below, so an intermediate file must
    // hold exactly what a run of two passes ends with.
    const Img two = Bitmap();
    Load(a);
    proc->DPALast2StepsAdaptive(3, true, 2.5, "C:/out/lena.bmp", NormL2, true, "ref.bmp");
    EXPECT_EQ(io.saved, (std::vector<std::string>{"C:/out/lena_Gamma=2.5_Iter=1.bmp", "C:/out/lena_Gamma=2.5_Iter=2.bmp",
                                                   "C:/out/lena_Gamma=2.5_Iter=3.bmp"}));
    ASSERT_EQ(io.savedPixels.size(), 3u);
    // 30 is 6 x 5 pixels, read in one stretch from the first row on.
    EXPECT_EQ(io.savedPixels[1], std::vector<TRGBTriple>(two.Row(0), two.Row(0) + 30));
    ASSERT_EQ(rows.size(), 3u);
    // A statistics row starts with gamma and the pass number, so the third row starts with 2.5 and
    // 3.
    EXPECT_EQ(rows[2].rfind("2.5; 3;", 0), 0u) << rows[2];
    EXPECT_EQ(Caption(), "DPA Last 2 Adaptive");

    io.saved.clear();
    Load(a);
    proc->DPA1st2StepsAdaptive(2, true, 0.25, "out.bmp", NormL1);
    // This body writes its gamma behind the tag _Beta=, unlike the last-pixel body, which uses
    // _Gamma=.
    EXPECT_EQ(io.saved, (std::vector<std::string>{"out_Beta=0.25_Iter=1.bmp", "out_Beta=0.25_Iter=2.bmp"}));
    EXPECT_EQ(Caption(), "DPA first 2 steps");

    // No pass: the image stays, the view hears of a change, the caption is set.
    for (const BodyRow& b : kBodies) {
        Load(a);
        view.imageChanges = 0;
        // A known caption is set first, so the check below proves that a run of no passes still
        // replaces it.
        proc->SetUndoCaption(0, "before");
        Run(b, 0, 1, NormL1);
        EXPECT_EQ(Bitmap(), a);
        EXPECT_EQ(view.imageChanges, 1);
        EXPECT_EQ(Caption(), b.caption);
    }
}

// Steps 2 is the one body; 1, 3 and 4 show the entry's own notice; other
// counts do nothing.
TEST_F(AdaptiveDpa, Dispatcher) {
    const Img a = MixedImage(6, 5, 3);
    Load(a);
    proc->DPA1stAdaptive(2, 2, 0.5, false, "", NormL2);
    // kBodies[1] is the row that weights the first path pixel, the one body this dispatcher is
    // expected to reach.
    EXPECT_EQ(Bitmap(), Oracle(a, kBodies[1], 2, NormL2, 0.5));
    EXPECT_EQ(Caption(), "DPA first 2 steps");
    // Step count 2 is left out because it was run above; 255 is the largest value the uint8_t
    // parameter can hold.
    for (int steps : {0, 1, 3, 4, 5, 255}) {
        messages.clear();
        Load(a);
        proc->SetUndoCaption(0, "before");
        proc->DPA1stAdaptive(2, uint8_t(steps), 0.5, false, "", NormL2);
        EXPECT_EQ(Bitmap(), a) << steps;
        // An unchanged undo caption shows that the dispatcher turned the count down before a
        // filter started its work.
        EXPECT_EQ(Caption(), "before");
        // With 2 not in the list, this is true for 1, 3 and 4.
        const bool notice = steps >= 1 && steps <= 4;
        EXPECT_EQ(messages, notice ? std::vector<std::string>{"Sorry Not implemented yet"} : std::vector<std::string>{})
            << steps;
    }
}

// A refused run must show one message, throw EAbort and leave image, files and caption as they
// were. The cases cover a norm past either end of the valid range and an image too thin in either
// direction.
TEST_F(AdaptiveDpa, Failures) {
    const Img a = RandomImage(6, 5, 9), column = MixedImage(1, 5, 3), row = MixedImage(5, 1, 2);
    struct Case {
        const char* what;
        const Img* image;
        int norm;
        double gamma;
        const char* message;
    };
    const Case cases[] = {
        {"norm 8", &a, 8, 1, "Sorry :(, not implemented yet"},
        {"norm -1", &a, -1, 1, "Sorry :(, not implemented yet"},
        {"1 x 5", &column, NormL1, 1, "Image too small: this filter needs at least 2 x 2 pixels"},
        {"5 x 1", &row, NormL1, 1, "Image too small: this filter needs at least 2 x 2 pixels"},
    };
    for (const BodyRow& b : kBodies) {
        for (const Case& c : cases) {
            messages.clear();
            io.saved.clear();
            Load(*c.image);
            proc->SetUndoCaption(0, "before");
            // Saving is switched on here, so the empty file list below means that the run stopped
            // before its first pass was written.
            EXPECT_THROW(Run(b, 2, c.gamma, c.norm, true, "f.bmp"), EAbort) << b.name << ": " << c.what;
            EXPECT_EQ(messages, (std::vector<std::string>{c.message})) << b.name << ": " << c.what;
            EXPECT_EQ(Bitmap(), *c.image) << b.name << ": " << c.what;
            EXPECT_TRUE(io.saved.empty());
            EXPECT_EQ(Caption(), "before") << b.name << ": " << c.what;
        }
        // A negative Gamma makes the weights overflow.
        Load(a);
        // The weight grows with exp of a large positive number here, which leaves the range of a
        // double. The run must end with EFloatError, not EAbort, and keep the loaded image.
        EXPECT_THROW(Run(b, 1, -1e6, NormL2), EFloatError) << b.name;
        EXPECT_EQ(Bitmap(), a);
    }
}

} // namespace
} // namespace sx::adaptive_test
