// The path layer of the frame: the Beta schedule, names and prefixes, the
// weights, the zero-weight policies, the size refusal and the step dispatch.
#include "pathfixture.h"

#include "noise/paths/pathframe.h"
#include "platform/exceptions.h"
#include "platform/numtext.h"

#include <cmath>
#include <functional>

namespace sx {
namespace {

// The order must match the values given to ParamValues in TestMember: passes, Alpha, Beta, the
// multiply flag, norm.
constexpr TParamDesc kTestParams[] = {kParamPasses, kParamAlpha, kParamBeta, kParamAlphaMult, kParamNorm};
// These parts appear in this order in the file names and at the start of the batch rows.
constexpr TNamePartDesc kTestParts[] = {kPartBeta, kPartAlpha, kPartIter};
constexpr TMemberDesc kTestMember{"TestMember", "Test Member", "copies the image, red plus one", kTestParams,
                                  kTestParts, nullptr};

// Runs the frame with a member so simple that the results can be told in advance: each finished
// pass adds one to red, so the image shows how many passes were kept.
struct PathFrame : PathFixture {
    std::vector<double> betas, rawBetas; // in use per pass

    // A member with Alpha and Beta and no tags of its own that copies the
    // image; the policy applies at pixel (1, 0) of pass `stopPass`.
    void TestMember(const TPathParams& p, int minSide = 0, int stopPass = 0,
                    TZeroWeight policy = TZeroWeight::Stop) {
        // The row code below captures the schedule by reference and reads it again in each pass,
        // so it sees the value that the frame has stepped to.
        TBetaSchedule beta(p.Norm, p.Beta, p.Alpha, p.AlphaMult);
        Img in, out;
        TFilterRun run =
            PathRun(kTestMember, ParamValues(p.Passes, p.Alpha, p.Beta, p.AlphaMult, p.Norm), p, beta, minSide);
        run.Rows = [&](int pass, int y0, int y1) {
            // A pass may arrive in several runs of rows, both ends included. Only the run with row
            // 0 notes the coefficients, which gives one entry per pass.
            if (y0 == 0) {
                betas.push_back(beta.Beta);
                rawBetas.push_back(beta.RawBeta);
            }
            for (int y = y0; y <= y1; ++y)
                for (int x = 0; x < in.Cols(); ++x) {
                    TPathSums s;
                    // Leaving out the only Add gives this pixel a zero weight, which is what the
                    // policy reacts to. Passes count from 1, so the default stopPass 0 never
                    // matches.
                    if (!(pass == stopPass && x == 1 && y == 0)) s.Add(1, in(x, y));
                    TRGBTriple c = PathMean(s, policy);
                    // The cast wraps red from 255 to 0; the increment in the expected images below
                    // wraps the same way.
                    out(x, y) = TRGBTriple{c.rgbtBlue, c.rgbtGreen, uint8_t(c.rgbtRed + 1)};
                }
        };
        proc->RunFilterOnCopies(run, in, out);
    }
};

TEST_F(PathFrame, ScheduleNamesAndPrefixes) {
    PutFile(io, "ref.bmp", Uniform(3, 2, TRGBTriple{1, 2, 3}));
    Load(RandomImage(3, 2, 1));
    TPathParams p{3, 2, 1, true, true, "/o/run.bmp", NormL2, true, "ref.bmp"};
    TestMember(p);
    EXPECT_EQ(betas, (std::vector<double>{1, 2, 4}));
    // The plain schedule doubles 1, 2, 4, and each value is divided by 765 for the L2 norm after
    // the step, not before.
    EXPECT_EQ(rawBetas, (std::vector<double>{1 / 765.0, 2 / 765.0, 4 / 765.0}));
    EXPECT_EQ(io.saved, (std::vector<std::string>{"/o/run_Beta=1_AlfaMult=2_Iter=1.bmp",
                                                   "/o/run_Beta=1_AlfaMult=2_Iter=2.bmp",
                                                   "/o/run_Beta=1_AlfaMult=2_Iter=3.bmp"}));
    ASSERT_EQ(rows.size(), 3u);
    // The rows begin with the starting Beta 1 and Alpha 2 in each pass, though Beta in use is 2
    // and then 4; only the third number changes.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(rows[i].rfind("1; 2; " + std::to_string(i + 1) + ";", 0), 0u) << rows[i];
    EXPECT_EQ(Caption(), "Test Member");

    // Additive, and the same names for the common passes of a second call.
    io.saved.clear();
    // TestMember appends to betas, so the values of the first call must be removed before the next
    // comparison.
    betas.clear();
    Load(RandomImage(3, 2, 1));
    TestMember({2, 0.9, 0.05, true, false, "out.bmp", NormL1});
    // The second value is written as a sum because the Double result of 0.05 + 0.9 need not equal
    // the literal 0.95.
    EXPECT_EQ(betas, (std::vector<double>{0.05, 0.05 + 0.9}));
    EXPECT_EQ(io.saved.back(), "out_Beta=0.05_AlfaAdd=0.9_Iter=2.bmp");
    ScopedDecimalSeparator comma(',');
    TestMember({2, 0.9, 0.05, true, true, "out.bmp", NormL1});
    EXPECT_EQ(io.saved.back(), "out_Beta=0,05_AlfaMult=0,9_Iter=2.bmp");
}

// No pass: the caption is still set, the reference loaded and freed.
TEST_F(PathFrame, NoPassStillCaptionsAndLoadsTheReference) {
    PutFile(io, "ref.bmp", Uniform(3, 2, TRGBTriple{1, 2, 3}));
    // A negative count must behave like zero.
    for (int passes : {0, -3}) {
        const Img a = RandomImage(3, 2, 2);
        Load(a);
        // Cleared after Load so that the list holds the events of the run alone, which are
        // compared whole and in order.
        io.events.clear();
        TestMember({passes, 2, 1, true, true, "x.bmp", NormL1, true, "ref.bmp"});
        EXPECT_EQ(Bitmap(), a);
        EXPECT_EQ(Caption(), "Test Member");
        EXPECT_EQ(io.events, (std::vector<std::string>{"bitmap", "load ref.bmp", "noview", "nobitmap"}));
        EXPECT_TRUE(io.saved.empty());
        EXPECT_TRUE(rows.empty());
    }
}

TEST_F(PathFrame, ZeroWeightPolicies) {
    const Img a = RandomImage(4, 3, 3);
    Load(a);
    // Stop: the message, the silent abort, pass 1 kept.
    EXPECT_THROW(TestMember({3, 1, 1, true, true, "s.bmp"}, 0, 2, TZeroWeight::Stop), EAbort);
    EXPECT_EQ(messages, (std::vector<std::string>{"Process stopped"}));
    // Pass 1 has written its file before pass 2 stops, so exactly one remains.
    EXPECT_EQ(io.saved.size(), 1u);
    EXPECT_EQ(Caption(), "");
    Img once = a;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) once(x, y).rgbtRed++;
    EXPECT_EQ(Bitmap(), once);
    // Stop and return: no abort, no caption, no image-changed notice.
    messages.clear();
    Load(a);
    // The count runs on through the whole test, so the run is compared with the value before it,
    // not with zero.
    const int changes = view.imageChanges;
    TestMember({3, 1, 1}, 0, 2, TZeroWeight::StopReturn);
    EXPECT_EQ(messages, (std::vector<std::string>{"Process stopped"}));
    EXPECT_EQ(Bitmap(), once);
    EXPECT_EQ(Caption(), "");
    EXPECT_EQ(view.imageChanges, changes);
    // Black: the pixel only.
    Load(a);
    TestMember({1, 1, 1}, 0, 1, TZeroWeight::Black);
    // PathMean returns black and the member then adds one to red, so the pixel is (0, 0, 1) in the
    // order blue, green, red. The other pixels are as after one normal pass.
    once(1, 0) = TRGBTriple{0, 0, 1};
    EXPECT_EQ(Bitmap(), once);
    EXPECT_EQ(Caption(), "Test Member");
}

TEST_F(PathFrame, ReflectingMemberRefusesAThinImage) {
    // One short side is enough for the refusal, so a thin image is tried in both directions.
    for (auto [w, h] : {std::pair{1, 7}, std::pair{7, 1}, std::pair{1, 1}}) {
        messages.clear();
        const Img a = RandomImage(w, h, 4);
        Load(a);
        EXPECT_THROW(TestMember({2, 1, 1, true, true, "t.bmp"}, 2), EAbort);
        EXPECT_EQ(messages, (std::vector<std::string>{"Image too small: this filter needs at least 2 x 2 pixels"}));
        EXPECT_EQ(Bitmap(), a);
        EXPECT_EQ(Caption(), "");
        EXPECT_TRUE(io.saved.empty());
    }
    // Only the width 5 is below 6 here, and the message must name the minimum of this member, not
    // a fixed 2.
    Load(RandomImage(5, 6, 4));
    messages.clear();
    EXPECT_THROW(TestMember({1, 1, 1}, 6), EAbort);
    EXPECT_EQ(messages, (std::vector<std::string>{"Image too small: this filter needs at least 6 x 6 pixels"}));
    // A side equal to the minimum is accepted.
    Load(RandomImage(2, 2, 4));
    TestMember({1, 1, 1}, 2);
    EXPECT_EQ(Caption(), "Test Member");
}

// A coefficient schedule that overflows (Beta or K times Alpha)
// raises "Floating point overflow" after the pass it follows: the image keeps
// that pass, and no pass runs with an infinite coefficient.
TEST_F(PathFrame, AnOverflowingScheduleRaisesAndKeepsTheLastWholePass) {
    using Run = std::function<void(TImagingProcNoise&, int passes, double alpha, double beta, bool mult)>;
    struct Case {
        const char* name;
        Run run;
    } cases[] = {
        {"DPA (1st), 3 steps",
         [](TImagingProcNoise& p, int n, double a, double b, bool m) { p.DPA1st3Steps(n, false, a, b, m, "", NormL2, false, "non"); }},
        {"fuzzy test, 3 steps",
         [](TImagingProcNoise& p, int n, double a, double b, bool m) { p.FuzzyTest1_3Steps(n, false, a, b, m, "", NormL2, false, "non"); }},
        {"anisotropic diffusion",
         [](TImagingProcNoise& p, int n, double a, double b, bool m) {
             p.AnisotropicDiffusion(n, false, a, b, 1.5, 0.2, m, "", 0, 0, false, "non");
         }},
    };
    const Img a = RandomImage(9, 7, 11);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Load(a);
        // Alpha first acts after pass 1, so one pass with Alpha 1 gives the image that the
        // overflowing run must keep.
        c.run(*proc, 1, 1, 10, true);
        const Img once = Bitmap();
        // If the pass changed nothing, the last comparison could not tell a kept pass from a run
        // that never began.
        ASSERT_NE(once, a);
        Load(a);
        try {
            // Pass 1 runs at Beta 10; the step after it gives 10 * 1e308, beyond the largest
            // Double of about 1.8e308.
            c.run(*proc, 2, 1e308, 10, true);
            ADD_FAILURE() << "no overflow";
        } catch (const EFloatError& e) {
            EXPECT_EQ(e.Message(), "Floating point overflow");
        }
        EXPECT_EQ(Bitmap(), once);
        EXPECT_EQ(Caption(), "");
    }
}

TEST(PathWeights, TableEqualsTheHelper) {
    for (double raw : {0.0, 1 / 765.0, 2.5, -0.01, -3.0}) {
        TCostWeights t;
        t.Fill(raw, 765);
        ASSERT_EQ(t.MaxCost(), 765);
        for (int c = 0; c <= 765; ++c) ASSERT_EQ(t[c], PathWeight(raw, c)) << raw << " " << c;
    }
    EXPECT_EQ(PathWeight(0, 100), 1.0);
    EXPECT_EQ(PathWeight(1, 0), 1.0);
    EXPECT_EQ(PathWeight(1000, 765), 0.0); // underflow is silent
    // The helper returns infinity without raising; the failure comes only when PathMean uses such
    // a sum, as the next test shows.
    EXPECT_TRUE(std::isinf(PathWeight(-1000, 765)));
}

TEST(PathMeans, RoundingAndFailures) {
    TPathSums s;
    s.Add(1, TRGBTriple{1, 2, 3});
    s.Add(1, TRGBTriple{2, 3, 4});
    EXPECT_EQ(PathMean(s, TZeroWeight::Stop), (TRGBTriple{2, 2, 4})); // 1.5, 2.5, 3.5 halves to even
    // The policy covers missing weight only: an infinite sum raises even under Black, which would
    // accept a zero one.
    TPathSums inf;
    inf.Add(PathWeight(-1000, 765), TRGBTriple{0, 1, 2});
    EXPECT_THROW(PathMean(inf, TZeroWeight::Black), EFloatError);
    // A NaN weight is treated like a zero one under Stop: it ends the run by EFilterStop, not by
    // EFloatError.
    TPathSums nan;
    nan.Add(std::nan(""), TRGBTriple{1, 1, 1});
    EXPECT_THROW(PathMean(nan, TZeroWeight::Stop), EFilterStop);
    EXPECT_EQ(PathMean(TPathSums{}, TZeroWeight::Black), (TRGBTriple{0, 0, 0}));
}

TEST(StepDispatch, LowByteAndMissingCounts) {
    std::vector<std::string> messages;
    MessageHooks h;
    h.showMessage = [&](const std::string& t) { messages.push_back(t); };
    ScopedMessageHooks scoped(h);
    std::vector<int> ran;
    const std::array<std::function<void()>, 4> bodies = {[&] { ran.push_back(1); }, [&] { ran.push_back(2); }, {},
                                                         [&] { ran.push_back(4); }};
    // Only the low byte counts, so 257 runs body 1 again. The empty third body shows the text,
    // while 0, 5 and 255 lie outside the table and do nothing, which leaves one message.
    for (int steps : {1, 257, 2, 4, 3, 0, 5, 255}) DispatchSteps(steps, bodies, kNotImplemented);
    EXPECT_EQ(ran, (std::vector<int>{1, 1, 2, 4}));
    EXPECT_EQ(messages, (std::vector<std::string>{kNotImplemented}));
    // With the last argument true, counts outside the table show the text as well, which brings
    // the total from 1 to 3.
    for (int steps : {0, 5}) DispatchSteps(steps, bodies, kNotImplementedShort, true);
    EXPECT_EQ(messages.size(), 3u);
    // A null text makes a missing body silent.
    DispatchSteps(3, bodies, nullptr);
    EXPECT_EQ(messages.size(), 3u);
}

} // namespace
} // namespace sx
