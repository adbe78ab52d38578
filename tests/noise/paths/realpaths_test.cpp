// The real-valued path members: the production passes against the literal
// references (unrounded between passes), the byte members they equal on a
// first L1 pass, the dispatcher, names and failures.
#include "pathfixture.h"
#include "realpaths_oracle.h"

#include "noise/distances.h"
#include "noise/floaterror.h"
#include "noise/paths/realpaths.h"
#include "noise/rowpool.h"
#include "platform/exceptions.h"

namespace sx {
namespace {

using Real = TRGBDoubleTripleDynamicArray;

// A member as the tests call it: steps 1 is the one-step member with mask m.
struct Member {
    const char* name;
    int steps, m;
    const char* caption;
};
const Member kMembers[] = {
    {"JumpingParticleRealData", 1, 1, "DPA Last Real Data"},
    {"JumpingParticleRealData m=2", 1, 2, "DPA Last Real Data"},
    {"DPALastRealData2Steps", 2, 0, "Jumping Particle 2 real Data"},
    {"DPALastRealData3Steps", 3, 0, "Jumping Particle 3 real Data"},
};

struct RealPaths : PathFixture {
    // Passes kept as Doubles, the schedule applied as the frame does.
    static Real Oracle(Real a, const Member& mb, int passes, int norm, double beta, double alpha, bool mult) {
        for (int p = 0; p < passes; ++p) {
            const double raw = RawToNormScale(norm, beta);
            a = mb.steps == 1 ? oracle::JumpingParticleRealPass(a, mb.m, norm, raw)
                              : oracle::DpaLastRealPass(a, mb.steps, norm, raw);
            beta = mult ? beta * alpha : beta + alpha;
        }
        return a;
    }
    static Img Want(const Img& a, const Member& mb, int passes, int norm, double beta, double alpha, bool mult) {
        return oracle::Rounded(Oracle(oracle::ToReal(a), mb, passes, norm, beta, alpha, mult));
    }
    void Run(const Member& mb, int passes, double alpha, double beta, bool mult, int norm, bool toFile = false,
             const std::string& out = "", bool calcStat = false, const std::string& org = "") {
        if (mb.steps == 1)
            proc->JumpingParticleRealData(passes, uint8_t(mb.m), alpha, beta, toFile, mult, out, norm);
        else if (mb.steps == 2)
            proc->DPALastRealData2Steps(passes, toFile, alpha, beta, mult, out, norm, calcStat, org);
        else
            proc->DPALastRealData3Steps(passes, toFile, alpha, beta, mult, out, norm, calcStat, org);
    }
};

TEST_F(RealPaths, DifferentialAgainstTheReference) {
    const int sizes[][2] = {{2, 2}, {2, 5}, {3, 3}, {9, 9}, {17, 5}, {4, 21}};
    unsigned seed = 21;
    for (const auto& s : sizes)
        for (const Member& mb : kMembers)
            for (int norm = 0; norm < kDistanceNormCount; ++norm) {
                const Img a = MixedImage(s[0], s[1], seed++);
                const Img want = Want(a, mb, 2, norm, 3, 0.5, true);
                for (int threads : {1, 3}) {
                    ScopedFilterThreads t(threads);
                    Load(a);
                    Run(mb, 2, 0.5, 3, true, norm);
                    ASSERT_EQ(Bitmap(), want) << mb.name << " " << s[0] << "x" << s[1] << " norm " << norm
                                              << " threads " << threads;
                }
            }
    // The one-step member runs on images of one row or column.
    for (const auto& s : {std::pair{1, 6}, std::pair{6, 1}, std::pair{1, 1}}) {
        const Img a = MixedImage(s.first, s.second, seed++);
        Load(a);
        Run(kMembers[0], 2, 0.5, 3, true, NormL2);
        EXPECT_EQ(Bitmap(), Want(a, kMembers[0], 2, NormL2, 3, 0.5, true)) << s.first << "x" << s.second;
    }
    // Rows between reporting rows a few at a time, the bands or rows run
    // ahead of them on the threads: heights whose last band is short, and
    // runs ahead that end inside the image.
    Listen();
    for (auto [w, h] : {std::pair{7, 30}, {9, 37}, {6, 70}}) {
        const Img a = MixedImage(w, h, seed++);
        for (const Member& mb : kMembers) {
            const Img want = Want(a, mb, 2, NormCzekanowski, 1, 2, false);
            for (int threads : {1, 3, 8}) {
                ScopedFilterThreads t(threads);
                Load(a);
                Run(mb, 2, 2, 1, false, NormCzekanowski);
                ASSERT_EQ(Bitmap(), want) << mb.name << " " << w << "x" << h << " threads " << threads;
            }
        }
    }
}

// Czekanowski adds up the channels of its first colour first, so on real
// colours its two argument orders can round apart: each step is costed from
// the pixel it leaves, as the literal loops cost it. A steep beta', a power
// of two, carries the last bit of a cost into the weights.
TEST(RealPathEngine, StepsCostedFromThePixelTheyLeave) {
    const TRGBDoubleTriple a{75.75, 0.00015042300000000001, 0.00013910100000000001},
        b{77.75, 3.2760000000000005e-05, 5.6880000000000004e-06};
    ASSERT_NE(RealDistCzekanowski(a, b), RealDistCzekanowski(b, a));
    Real in(3, 2);
    for (int x = 0; x < 3; ++x) {
        in(x, 0) = x % 2 ? b : a;
        in(x, 1) = x % 2 ? a : b;
    }
    for (int steps : {2, 3}) {
        TRealPathEngine engine;
        engine.Prepare(steps, NormCzekanowski, 3, 2);
        Real out(3, 2);
        engine.Rows(in, out, 0, 1, 4096);
        EXPECT_EQ(out, oracle::DpaLastRealPass(in, steps, NormCzekanowski, 4096)) << steps;
    }
}

// The second pass reads the unrounded first: on this image that differs
// from filtering the rounded bitmap again.
TEST_F(RealPaths, PassesReadUnroundedValues) {
    const Img a = RandomImage(9, 8, 17);
    for (const Member& mb : kMembers) {
        Load(a);
        Run(mb, 2, 1, 2, true, NormL2);
        const Img rounded = Want(Want(a, mb, 1, NormL2, 2, 1, true), mb, 1, NormL2, 2, 1, true);
        EXPECT_EQ(Bitmap(), Want(a, mb, 2, NormL2, 2, 1, true)) << mb.name;
        EXPECT_NE(Bitmap(), rounded) << mb.name;
    }
}

// Beta 0 weighs every neighbour 1: four of 127 and four of 128 give 127.5,
// which the bitmap shows as 128.
TEST_F(RealPaths, HalfwayMeanRoundsToEvenInTheBitmapOnly) {
    Img a = Uniform(3, 3, TRGBTriple{127, 127, 127});
    for (auto [x, y] : {std::pair{0, 0}, {2, 0}, {0, 2}, {2, 2}}) a(x, y) = TRGBTriple{128, 128, 128};
    a(1, 1) = TRGBTriple{0, 0, 0};
    const Real in = oracle::ToReal(a);
    Real out(3, 3);
    JumpingParticleRealRows(1, NormL1, 0, in, out, 0, 2);
    EXPECT_EQ(out(1, 1), (TRGBDoubleTriple{127.5, 127.5, 127.5}));
    Load(a);
    proc->JumpingParticleRealData(1, 1, 1, 0, false, true, "", NormL1);
    EXPECT_EQ(Bitmap()(1, 1), (TRGBTriple{128, 128, 128}));
}

// On integer colours every cost, weight and sum of a first L1 pass is that
// of the byte member.
TEST_F(RealPaths, FirstL1PassEqualsTheByteMember) {
    const Img a = RandomImage(11, 9, 3);
    for (const Member& mb : kMembers) {
        Load(a);
        if (mb.steps == 1) proc->JumpingParticle(1, uint8_t(mb.m), 1, 4, false, true, "", NormL1, false, "");
        else if (mb.steps == 2) proc->DPALast2Steps(1, false, 1, 4, true, "", NormL1, false, "");
        else proc->DPALast3Steps(1, false, 1, 4, true, "", NormL1, false, "");
        const Img bytes = Bitmap();
        Load(a);
        Run(mb, 1, 1, 4, true, NormL1);
        EXPECT_EQ(Bitmap(), bytes) << mb.name;
    }
}

TEST_F(RealPaths, UniformImageStays) {
    const Img a = Uniform(6, 5, TRGBTriple{7, 130, 255});
    for (const Member& mb : kMembers)
        for (int norm = 0; norm < kDistanceNormCount; ++norm) {
            Load(a);
            Run(mb, 2, 2, 5, true, norm);
            EXPECT_EQ(Bitmap(), a) << mb.name << " " << norm;
        }
}

TEST_F(RealPaths, CaptionsNamesAndPrefixes) {
    PutFile(io, "ref.bmp", MixedImage(5, 4, 1));
    for (const Member& mb : kMembers) {
        io.saved.clear();
        rows.clear();
        view.imageChanges = 0;
        Load(MixedImage(5, 4, 2));
        Run(mb, 2, 0.5, 2, false, NormL1, true, "C:/out/Output.bmp", true, "ref.bmp");
        EXPECT_EQ(Caption(), mb.caption);
        const std::string a = mb.steps == 1 ? "_A=" + std::to_string(mb.m) : "";
        EXPECT_EQ(io.saved, (std::vector<std::string>{"C:/out/Output_Beta=2_AlfaAdd=0.5" + a + "_Iter=1.bmp",
                                                       "C:/out/Output_Beta=2_AlfaAdd=0.5" + a + "_Iter=2.bmp"}))
            << mb.name;
        // Batch rows from the path members only; the one-step member tells
        // the view of the change only while somebody listens.
        if (mb.steps == 1) {
            EXPECT_TRUE(rows.empty());
            EXPECT_EQ(view.imageChanges, 0);
        } else {
            ASSERT_EQ(rows.size(), 2u) << mb.name;
            EXPECT_EQ(rows[1].rfind("2; 0.5; 2;", 0), 0u) << rows[1];
            EXPECT_EQ(view.imageChanges, 1) << mb.name;
        }
    }
    Listen();
    view.imageChanges = 0;
    Load(MixedImage(5, 4, 2));
    proc->JumpingParticleRealData(1, 1, 1, 2, false, true, "", NormL1);
    EXPECT_EQ(view.imageChanges, 1);
}

// Steps 1 is the one-step member with MaskSize 1 and no rows; 2 and 3 the
// bodies; 4 only the notice; any other count nothing at all.
TEST_F(RealPaths, Dispatcher) {
    PutFile(io, "ref.bmp", MixedImage(6, 5, 1));
    const Img a = MixedImage(6, 5, 3);
    auto dispatch = [&](int steps) {
        proc->DPALastRealData(2, uint8_t(steps), 2, 1, true, true, "j.bmp", NormL2, true, "ref.bmp");
    };
    for (int steps : {0, 4, 5, 255}) {
        io.saved.clear();
        progress.clear();
        messages.clear();
        Listen();
        Load(a);
        proc->SetUndoCaption(0, "before");
        dispatch(steps);
        EXPECT_EQ(Bitmap(), a) << steps;
        EXPECT_EQ(Caption(), "before");
        EXPECT_TRUE(io.saved.empty() && progress.empty() && rows.empty());
        EXPECT_EQ(messages, steps == 4 ? std::vector<std::string>{kNotImplemented} : std::vector<std::string>{});
        proc->OnProgressNoise = nullptr;
    }
    for (int steps = 1; steps <= 3; ++steps) {
        const Member& mb = kMembers[steps == 1 ? 0 : steps];
        io.saved.clear();
        rows.clear();
        Load(a);
        dispatch(steps);
        EXPECT_EQ(Bitmap(), Want(a, mb, 2, NormL2, 1, 2, true)) << mb.name;
        EXPECT_EQ(Caption(), mb.caption);
        EXPECT_EQ(rows.size(), steps == 1 ? 0u : 2u) << mb.name;
        ASSERT_EQ(io.saved.size(), 2u);
        EXPECT_EQ(io.saved[0], steps == 1 ? "j_Beta=1_AlfaMult=2_A=1_Iter=1.bmp" : "j_Beta=1_AlfaMult=2_Iter=1.bmp");
    }
}

// Failures end the run with the last finished pass in the image and its files.
TEST_F(RealPaths, Failures) {
    const Img a = RandomImage(6, 5, 9);
    const Img row = MixedImage(5, 1, 2), column = MixedImage(1, 5, 3);
    for (const Member& mb : kMembers) {
        struct Case {
            const char* what;
            Img image;
            int passes;
            double alpha, beta;
            int norm, maskSize;
            Img kept;
            size_t files;
            std::string message;
        };
        const char* notImplemented = mb.steps == 1 ? kNotImplementedShort : kNotImplemented;
        const std::string tooSmall = "Image too small: this filter needs at least 2 x 2 pixels";
        std::vector<Case> cases = {
            {"underflow in pass 2", a, 3, 1e6, 1, NormL1, mb.m, Want(a, mb, 1, NormL1, 1, 1e6, true), 1,
             kProcessStopped},
            {"norm 8", a, 2, 1, 1, 8, mb.m, a, 0, notImplemented},
            {"norm -1", a, 2, 1, 1, -1, mb.m, a, 0, notImplemented},
        };
        if (mb.steps == 1) {
            cases.push_back({"mask 0", a, 1, 1, 1, NormL1, 0, a, 0, kProcessStopped});
            cases.push_back({"mask 0, norm 8", a, 1, 1, 1, 8, 0, a, 0, kProcessStopped});
        } else {
            cases.push_back({"1 x 5", column, 1, 1, 1, NormL1, 0, column, 0, tooSmall});
            cases.push_back({"5 x 1", row, 1, 1, 1, NormL1, 0, row, 0, tooSmall});
        }
        for (const Case& c : cases) {
            messages.clear();
            io.saved.clear();
            view.imageChanges = 0;
            Load(c.image);
            proc->SetUndoCaption(0, "before");
            Member m = mb;
            m.m = c.maskSize;
            EXPECT_THROW(Run(m, c.passes, c.alpha, c.beta, true, c.norm, true, "f.bmp"), EAbort)
                << mb.name << ": " << c.what;
            EXPECT_EQ(messages, (std::vector<std::string>{c.message})) << mb.name << ": " << c.what;
            EXPECT_EQ(Bitmap(), c.kept) << mb.name << ": " << c.what;
            EXPECT_EQ(io.saved.size(), c.files) << mb.name << ": " << c.what;
            EXPECT_EQ(Caption(), "before") << mb.name << ": " << c.what;
            EXPECT_EQ(view.imageChanges, 0) << mb.name << ": " << c.what;
        }
        // A negative Beta makes the weights overflow.
        Load(a);
        EXPECT_THROW(Run(mb, 1, 1, -1e6, true, NormL2), EFloatError) << mb.name;
        EXPECT_EQ(Bitmap(), a);
    }
}

} // namespace
} // namespace sx
