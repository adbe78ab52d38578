// The fuzzy-DPA test filters: the bodies give the reference's bytes, the
// window weighs as the least path costs say, and the dispatchers, captions,
// names and the runs that stop behave as the workbench expects.
#include "fuzzydpa_oracle.h"
#include "pathfixture.h"

#include "noise/distances.h"
#include "noise/rowpool.h"
#include "platform/exceptions.h"

#include <cmath>

namespace sx::fuzzydpa_test {
namespace {

using P = TImagingProcNoise;
using TBody = void (P::*)(int, bool, double, double, bool, const std::string&, TDistanceNorm, bool,
                          const std::string&);
struct BodyRow {
    const char* name;
    TBody body;
    int test, steps;
    const char* caption;
};
const BodyRow kBodies[] = {
    {"FuzzyTest1_2Steps", &P::FuzzyTest1_2Steps, 1, 2, "DPA Last Fuzzy 2 Steps"},
    {"FuzzyTest1_3Steps", &P::FuzzyTest1_3Steps, 1, 3, "DPA_Last_Fuzzy1_3Steps"},
    {"FuzzyTest2_2Steps", &P::FuzzyTest2_2Steps, 2, 2, "DPA_Last_Fuzzy2_2_Steps"},
    {"FuzzyTest2_3Steps", &P::FuzzyTest2_3Steps, 2, 3, "DPA_Last_Fuzzy2_3Steps"},
    {"FuzzyTest3_2Steps", &P::FuzzyTest3_2Steps, 3, 2, "DPA_Last_Fuzzy3_2Steps"},
    {"FuzzyTest3_3Steps", &P::FuzzyTest3_3Steps, 3, 3, "DPA_Last_Fuzzy3_3Steps"},
    {"FuzzyTest4_2Steps", &P::FuzzyTest4_2Steps, 4, 2, "DPA_Last_Fuzzy4_2_Steps"},
    {"FuzzyTest4_3Steps", &P::FuzzyTest4_3Steps, 4, 3, "DPA_Last_Fuzzy4_3Steps"},
};

struct FuzzyDpa : PathFixture {
    static Img Oracle(Img a, const BodyRow& b, int passes, int norm, double beta, double alpha, bool mult) {
        for (int p = 0; p < passes; ++p) {
            a = oracle::FuzzyDpaPass(a, b.test, b.steps, norm, RawToNormScale(norm, beta));
            beta = mult ? beta * alpha : beta + alpha;
        }
        return a;
    }
    void Run(const BodyRow& b, int passes, double alpha, double beta, bool mult, int norm, bool toFile = false,
             const std::string& out = "", bool stat = false) {
        (proc.get()->*b.body)(passes, toFile, alpha, beta, mult, out, norm, stat, stat ? "ref.bmp" : "non");
    }
    Img Filtered(const Img& a, const BodyRow& b, int norm, double beta) {
        Load(a);
        Run(b, 1, 1, beta, true, norm);
        return Bitmap();
    }
};

TEST_F(FuzzyDpa, DifferentialAgainstTheReference) {
    // All-border images up to ones with an interior of three steps; rows
    // enough for several bands and their margins.
    const int sizes[][2] = {{2, 2}, {2, 5}, {3, 4}, {9, 9}, {5, 20}};
    unsigned seed = 21;
    for (const auto& s : sizes)
        for (const BodyRow& b : kBodies)
            for (int norm = 0; norm < kDistanceNormCount; ++norm) {
                const Img a = MixedImage(s[0], s[1], seed++);
                const Img want = Oracle(a, b, 2, norm, 3, 0.5, true);
                for (int threads : {1, 3}) {
                    ScopedFilterThreads t(threads);
                    Load(a);
                    Run(b, 2, 0.5, 3, true, norm);
                    ASSERT_EQ(Bitmap(), want)
                        << b.name << " " << s[0] << "x" << s[1] << " norm " << norm << " threads " << threads;
                }
            }
    // Rows between reporting rows one block at a time; additive Alpha.
    Listen();
    const Img a = MixedImage(7, 30, 5);
    for (const BodyRow& b : kBodies) {
        Load(a);
        Run(b, 2, 2, 1, false, NormL2);
        EXPECT_EQ(Bitmap(), Oracle(a, b, 2, NormL2, 1, 2, false)) << b.name;
    }
}

// Beta 0 weighs every cell 1, reached or not: the plain mean of the whole
// window, centre included, border pixels repeated as the clamped reads give
// them. A uniform image stays with any Beta >= 0.
TEST_F(FuzzyDpa, EqualWeightsAndUniformImages) {
    const Img a = RandomImage(8, 7, 4);
    for (const BodyRow& b : kBodies) {
        const Img out = Filtered(a, b, NormL2, 0);
        const int r = b.steps, n = (2 * r + 1) * (2 * r + 1);
        for (int y = 0; y < a.Rows(); ++y)
            for (int x = 0; x < a.Cols(); ++x) {
                int sum = 0;
                for (int dx = -r; dx <= r; ++dx)
                    for (int dy = -r; dy <= r; ++dy)
                        sum += a(std::clamp(x + dx, 0, a.Cols() - 1), std::clamp(y + dy, 0, a.Rows() - 1)).rgbtGreen;
                ASSERT_EQ(out(x, y).rgbtGreen, std::nearbyint(double(sum) / n)) << b.name << " " << x << "," << y;
            }
    }
    const Img flat = Uniform(7, 6, TRGBTriple{7, 130, 255});
    for (const BodyRow& b : kBodies)
        for (int norm = 0; norm < kDistanceNormCount; ++norm)
            for (double beta : {0.0, 5.0, 1e6}) EXPECT_EQ(Filtered(flat, b, norm, beta), flat) << b.name << " " << norm;
}

// An impulse at L1 distance D = 60 from a flat surround: every reached cell
// costs the same, so with its own cell unreached it takes the surround's
// colour; the three-step test 4 files d(C, C) = 0 under the centre and keeps
// the share 1 / (1 + 48 Exp(-beta' D)).
TEST_F(FuzzyDpa, ImpulseInAFlatSurround) {
    Img a = Uniform(9, 9, TRGBTriple{100, 100, 100});
    a(4, 4) = TRGBTriple{100, 100, 160};
    const double beta = 25, w = std::exp(-RawToNormScale(NormL1, beta) * 60);
    const double red = (160 + 48 * w * 100) / (1 + 48 * w);
    for (const BodyRow& b : kBodies) {
        const Img out = Filtered(a, b, NormL1, beta);
        const bool keeps = b.test == 4 && b.steps == 3;
        const uint8_t want = keeps ? uint8_t(std::nearbyint(red)) : 100;
        EXPECT_EQ(out(4, 4), (TRGBTriple{100, 100, want})) << b.name;
    }
    EXPECT_EQ(std::nearbyint(red), 108);
}

// At a white dot on black every weight underflows on L1 with Beta 1000: the
// two-step bodies abort, the three-step tests 1 to 3 stop and return, the
// three-step test 4 keeps the dot's own cell and goes on. A negative Beta
// overflows at the first pixel, which always has unreached cells.
TEST_F(FuzzyDpa, StopsAndOverflows) {
    Img dot = Uniform(9, 9, TRGBTriple{0, 0, 0});
    dot(4, 4) = TRGBTriple{255, 255, 255};
    for (const BodyRow& b : kBodies) {
        messages.clear();
        io.saved.clear();
        view.imageChanges = 0;
        Load(dot);
        proc->SetUndoCaption(0, "before");
        auto run = [&] { Run(b, 2, 1, 1000, true, NormL1, true, "f.bmp"); };
        if (b.steps == 2) {
            EXPECT_THROW(run(), EAbort) << b.name;
        } else {
            EXPECT_NO_THROW(run()) << b.name;
        }
        if (b.test == 4 && b.steps == 3) {
            EXPECT_TRUE(messages.empty()) << b.name;
            EXPECT_EQ(Caption(), b.caption);
            EXPECT_EQ(io.saved.size(), 2u);
            EXPECT_EQ(Bitmap(), Oracle(dot, b, 2, NormL1, 1000, 1, true));
        } else {
            EXPECT_EQ(messages, (std::vector<std::string>{"Process stopped"})) << b.name;
            EXPECT_EQ(Caption(), "before") << b.name;
            EXPECT_TRUE(io.saved.empty()) << b.name;
            EXPECT_EQ(view.imageChanges, 0) << b.name;
            EXPECT_EQ(Bitmap(), dot) << b.name;
        }
        const Img a = MixedImage(6, 5, 3);
        Load(a);
        try {
            Run(b, 1, 1, -1, true, NormL2);
            ADD_FAILURE() << b.name << ": no overflow";
        } catch (const EFloatError& e) {
            EXPECT_EQ(e.Message(), "Floating point overflow") << b.name;
        }
        EXPECT_EQ(Bitmap(), a) << b.name;
    }
}

TEST_F(FuzzyDpa, BadNormAndSmallImages) {
    const Img a = MixedImage(5, 4, 2), row = MixedImage(5, 1, 2), column = MixedImage(1, 5, 3);
    struct Case {
        const char* what;
        const Img* image;
        int norm;
        const char* message;
    };
    const Case cases[] = {
        {"norm 8", &a, 8, "Sorry :(, not implemented yet"},
        {"norm -1", &a, -1, "Sorry :(, not implemented yet"},
        {"5 x 1", &row, NormL1, "Image too small: this filter needs at least 2 x 2 pixels"},
        {"1 x 5", &column, NormL1, "Image too small: this filter needs at least 2 x 2 pixels"},
    };
    for (const BodyRow& b : kBodies)
        for (const Case& c : cases) {
            messages.clear();
            Load(*c.image);
            EXPECT_THROW(Run(b, 2, 1, 1, true, c.norm), EAbort) << b.name << " " << c.what;
            EXPECT_EQ(messages, (std::vector<std::string>{c.message})) << b.name << " " << c.what;
            EXPECT_EQ(Bitmap(), *c.image) << b.name << " " << c.what;
        }
}

TEST_F(FuzzyDpa, CaptionsNamesAndPrefixes) {
    PutFile(io, "ref.bmp", MixedImage(5, 4, 1));
    for (const BodyRow& b : kBodies) {
        io.saved.clear();
        rows.clear();
        Load(MixedImage(5, 4, 2));
        Run(b, 2, 0.5, 2, false, NormL1, true, "C:/out/Output.bmp", true);
        EXPECT_EQ(Caption(), b.caption);
        EXPECT_EQ(io.saved, (std::vector<std::string>{"C:/out/Output_Beta=2_AlfaAdd=0.5_Iter=1.bmp",
                                                       "C:/out/Output_Beta=2_AlfaAdd=0.5_Iter=2.bmp"}))
            << b.name;
        ASSERT_EQ(rows.size(), 2u) << b.name;
        EXPECT_EQ(rows[1].rfind("2; 0.5; 2;", 0), 0u) << rows[1];
    }
}

// Steps 2 and 3 run the bodies; 1 and 4 show the notice and change nothing;
// other counts do nothing at all.
TEST_F(FuzzyDpa, Dispatchers) {
    using TDispatch = void (P::*)(int, uint8_t, double, double, bool, bool, const std::string&, TDistanceNorm, bool,
                                  const std::string&);
    using TNoStat = void (P::*)(int, uint8_t, double, double, bool, bool, const std::string&, TDistanceNorm);
    struct Row {
        TDispatch dispatch;
        TNoStat noStat;
    };
    const Row dispatchers[] = {{&P::FuzzyTest1, &P::FuzzyTest1NoStat},
                               {&P::FuzzyTest2, &P::FuzzyTest2NoStat},
                               {&P::FuzzyTest3, &P::FuzzyTest3NoStat},
                               {&P::FuzzyTest4, &P::FuzzyTest4NoStat}};
    const Img a = MixedImage(6, 5, 3);
    for (int t = 0; t < 4; ++t)
        for (bool noStat : {false, true}) {
            const Row& d = dispatchers[t];
            auto run = [&](int steps) {
                if (noStat) (proc.get()->*d.noStat)(1, uint8_t(steps), 1, 2, true, true, "d.bmp", NormL2);
                else (proc.get()->*d.dispatch)(1, uint8_t(steps), 1, 2, true, true, "d.bmp", NormL2, false, "");
            };
            for (int steps : {0, 1, 4, 5, 255}) {
                messages.clear();
                io.saved.clear();
                Load(a);
                proc->SetUndoCaption(0, "before");
                run(steps);
                EXPECT_EQ(Bitmap(), a) << t << " " << steps;
                EXPECT_EQ(Caption(), "before");
                EXPECT_TRUE(io.saved.empty());
                const bool notice = steps == 1 || steps == 4;
                EXPECT_EQ(messages, notice ? std::vector<std::string>{"Sorry :(, not implemented yet"}
                                           : std::vector<std::string>{})
                    << t << " " << steps;
            }
            for (int steps : {2, 3}) {
                const BodyRow& b = kBodies[2 * t + steps - 2];
                Load(a);
                run(steps);
                EXPECT_EQ(Bitmap(), Oracle(a, b, 1, NormL2, 2, 1, true)) << b.name;
                EXPECT_EQ(Caption(), b.caption);
            }
        }
}

} // namespace
} // namespace sx::fuzzydpa_test
