// DPA (last) and DPA (1st) on two to four steps: the path tables and the
// literal loops count the same paths, the bodies give the reference's bytes,
// and the dispatchers, captions, names and failures behave as the workbench
// expects.
#include "dpa_oracle.h"
#include "pathfixture.h"

#include "noise/distances.h"
#include "noise/floaterror.h"
#include "noise/paths/pathengine.h"
#include "noise/rowpool.h"
#include "platform/cpu.h"
#include "platform/exceptions.h"

#include <cstdlib>
#include <map>
#include <random>

namespace sx::dpa_test {
namespace {

using TBody = void (TImagingProcNoise::*)(int, bool, double, double, bool, const std::string&, TDistanceNorm, bool,
                                          const std::string&);
struct BodyRow {
    const char* name;
    TBody body;
    int steps;
    bool last;
    const char* caption;
};
const BodyRow kBodies[] = {
    {"DPALast2Steps", &TImagingProcNoise::DPALast2Steps, 2, true, "DPA Last 2"},
    {"DPALast3Steps", &TImagingProcNoise::DPALast3Steps, 3, true, "DPA Last 3"},
    {"DPALast4Steps", &TImagingProcNoise::DPALast4Steps, 4, true, "DPA last 4"},
    {"DPA1st2Steps", &TImagingProcNoise::DPA1st2Steps, 2, false, "DPA 1st 2"},
    {"DPA1st3Steps", &TImagingProcNoise::DPA1st3Steps, 3, false, "DPA 1st 3"},
    {"DPA1st4Steps", &TImagingProcNoise::DPA1st4Steps, 4, false, "DPA 1st 4"},
};

TPathEngine Engine(int w, int h, int steps, bool last) {
    TPathEngine e;
    e.Prepare(TPathFilter{TPathRule::SelfAvoiding, steps, last ? TPathAttach::Last : TPathAttach::First}, w, h);
    return e;
}

Counts TableCounts(int w, int h, int x, int y, int steps, bool last) {
    return TableCounts(Engine(w, h, steps, last), x, y);
}

Counts OracleCounts(int w, int h, int x, int y, int steps, bool last) {
    std::vector<int> n;
    oracle::DpaAttachCounts(w, h, x, y, steps, last, n);
    return CountsAround(n, w, h, x, y);
}

// Every pixel of every image from 2 x 2 up to past the interior of four
// steps: the tables attach the same paths to the same pixels as the loops.
TEST(DpaPaths, TablesAgreeWithTheLoops) {
    const int sizes[][2] = {{2, 2}, {3, 3}, {2, 7}, {5, 3}, {10, 9}};
    for (const auto& s : sizes)
        for (int steps = 2; steps <= 4; ++steps)
            for (bool last : {true, false}) {
                const TPathEngine e = Engine(s[0], s[1], steps, last);
                for (int y = 0; y < s[1]; ++y)
                    for (int x = 0; x < s[0]; ++x)
                        ASSERT_EQ(TableCounts(e, x, y), OracleCounts(s[0], s[1], x, y, steps, last))
                            << s[0] << "x" << s[1] << " (" << x << "," << y << ") steps " << steps << " last " << last;
            }
}

TEST(DpaPaths, CountsInsideAndAtTheBorders) {
    struct Case {
        const char* where;
        int w, h, x, y;
        int paths[3]; // two, three, four steps
    };
    const Case cases[] = {
        {"interior", 11, 11, 5, 5, {56, 368, 2336}},
        {"first column", 6, 11, 0, 5, {52, 316, 1856}},
        {"corner", 5, 5, 0, 0, {48, 272, 1476}},
        {"2 x 2", 2, 2, 1, 0, {28, 40, 0}},
        {"3 x 3 corner", 3, 3, 2, 2, {-1, 216, -1}},
        {"3 x 3 edge middle", 3, 3, 1, 0, {-1, 164, -1}},
        {"3 x 3 centre", 3, 3, 1, 1, {-1, 136, -1}},
    };
    for (const Case& c : cases)
        for (int steps = 2; steps <= 4; ++steps) {
            const int want = c.paths[steps - 2];
            if (want < 0) continue;
            EXPECT_EQ(Total(TableCounts(c.w, c.h, c.x, c.y, steps, true)), want) << c.where << " " << steps;
            EXPECT_EQ(oracle::DpaPathCount(c.w, c.h, c.x, c.y, steps), want) << c.where << " " << steps;
        }
}

// With equal weights: the continuations of each first pixel, and the paths
// that end on each pixel of the window.
TEST(DpaPaths, AttachedPixelsInside) {
    for (auto counts : {static_cast<Counts (*)(int, int, int, int, int, bool)>(TableCounts), OracleCounts}) {
        for (int steps = 2; steps <= 4; ++steps) {
            const Counts first = counts(11, 11, 5, 5, steps, false);
            const int diagonal[] = {7, 47, 297}, edge[] = {7, 45, 287};
            ASSERT_EQ(first.size(), 8u);
            for (const auto& [at, n] : first)
                EXPECT_EQ(n, at.first && at.second ? diagonal[steps - 2] : edge[steps - 2]) << steps;
        }
        const Counts two = counts(11, 11, 5, 5, 2, true);
        EXPECT_EQ(two.size(), 24u);
        for (const auto& [at, n] : two) {
            const int a = std::abs(at.first), b = std::abs(at.second);
            const int want = a + b == 1 ? 4 : (a == 2 && b == 2) ? 1 : (a == 2 || b == 2) && a * b == 0 ? 3 : 2;
            EXPECT_EQ(n, want) << at.first << "," << at.second;
        }
        const Counts four = counts(11, 11, 5, 5, 4, true);
        EXPECT_EQ(four.size(), 80u);
        for (int a : {-4, 4})
            for (int b : {-4, 4}) EXPECT_EQ(four.at({a, b}), 1);
        for (auto at : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) EXPECT_EQ(four.at(at), 44);
        EXPECT_EQ(counts(11, 11, 5, 5, 3, true).size(), 48u);
    }
}

struct Dpa : PathFixture {
    static Img Oracle(Img a, const BodyRow& b, int passes, int norm, double beta, double alpha, bool mult) {
        for (int p = 0; p < passes; ++p) {
            a = oracle::DpaPass(a, b.steps, b.last, norm, RawToNormScale(norm, beta));
            beta = mult ? beta * alpha : beta + alpha;
        }
        return a;
    }
    void Run(const BodyRow& b, int passes, double alpha, double beta, bool mult, int norm, bool toFile = false,
             const std::string& out = "") {
        (proc.get()->*b.body)(passes, toFile, alpha, beta, mult, out, norm, false, "");
    }
};

TEST_F(Dpa, DifferentialAgainstTheReference) {
    // All-border images up to ones with an interior of four steps; rows
    // enough for several bands and their margins.
    const int sizes[][2] = {{2, 2}, {2, 5}, {3, 3}, {9, 9}, {17, 5}, {4, 21}};
    struct IsaGuard {
        ~IsaGuard() { LimitIsa(TIsa::Avx512); }
    } guard;
    const std::pair<TIsa, int> settings[] = {{TIsa::Avx512, 1}, {TIsa::Avx512, 3}, {TIsa::Sse2, 1}};
    unsigned seed = 11;
    for (const auto& s : sizes)
        for (const BodyRow& b : kBodies)
            for (int norm = 0; norm < kDistanceNormCount; ++norm) {
                if (s[0] == 2 && s[1] == 2 && b.steps == 4) continue; // no path: the failures below
                const Img a = MixedImage(s[0], s[1], seed++);
                const Img want = Oracle(a, b, 2, norm, 3, 0.5, true);
                for (auto [level, threads] : settings) {
                    LimitIsa(level);
                    ScopedFilterThreads t(threads);
                    Load(a);
                    Run(b, 2, 0.5, 3, true, norm);
                    ASSERT_EQ(Bitmap(), want)
                        << b.name << " " << s[0] << "x" << s[1] << " norm " << norm << " threads " << threads
                        << " level " << int(level);
                }
            }
    // Rows between reporting rows one block at a time.
    LimitIsa(TIsa::Avx512);
    Listen();
    const Img a = MixedImage(7, 30, 5);
    for (const BodyRow& b : kBodies) {
        Load(a);
        Run(b, 2, 2, 1, false, NormL1);
        EXPECT_EQ(Bitmap(), Oracle(a, b, 2, NormL1, 1, 2, false)) << b.name;
    }
}

// Every build (the AVX2 one too, which the table above leaves out) with
// Betas that put path weights past the vector exponential's fast range
// (|Beta' x cost| from 512 up to where weights vanish) and at the other
// end, on rows long enough for eight pixels of a class side by side.
TEST_F(Dpa, ExtremeBetasAtEveryLevel) {
    struct IsaGuard {
        ~IsaGuard() { LimitIsa(TIsa::Avx512); }
    } guard;
    std::mt19937 gen(3);
    Img a(17, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 17; ++x)
            a(x, y) = TRGBTriple{uint8_t(gen() % 41), uint8_t(gen() % 41), uint8_t(gen() % 41)};
    const std::pair<int, double> cases[] = {
        {NormL1, 3}, {NormL2, 2000}, {NormL2, -1500}, {NormCanberra, 150}, {NormSquaredL2, 1e-300}};
    for (const BodyRow& b : kBodies)
        for (auto [norm, beta] : cases) {
            const Img want = Oracle(a, b, 1, norm, beta, 1, true);
            for (TIsa level : {TIsa::Avx512, TIsa::Avx2, TIsa::Sse2}) {
                LimitIsa(level);
                Load(a);
                Run(b, 1, 1, beta, true, norm);
                ASSERT_EQ(Bitmap(), want) << b.name << " norm " << norm << " beta " << beta << " level " << int(level);
            }
        }
}

TEST_F(Dpa, UniformImageStays) {
    const Img a = Uniform(6, 5, TRGBTriple{7, 130, 255});
    for (const BodyRow& b : kBodies)
        for (int norm = 0; norm < kDistanceNormCount; ++norm) {
            Load(a);
            Run(b, 2, 2, 5, true, norm);
            EXPECT_EQ(Bitmap(), a) << b.name << " " << norm;
        }
}

// Beta 0 weighs every path 1: DPA (1st) on two steps is the mean of the
// eight neighbours, DPA (last) the mean of the 5 x 5 window by path counts.
TEST_F(Dpa, EqualWeightsInside) {
    const Img a = RandomImage(8, 7, 4);
    Load(a);
    proc->JumpingParticle(1, 1, 1, 0, false, true, "", NormL2, false, "");
    const Img one = Bitmap();
    Load(a);
    proc->DPA1st2Steps(1, false, 1, 0, true, "", NormL2, false, "");
    const Img first = Bitmap();
    Load(a);
    proc->DPALast2Steps(1, false, 1, 0, true, "", NormL2, false, "");
    const Img last = Bitmap();
    auto paths = [](int a, int b) {
        a = std::abs(a), b = std::abs(b);
        return a + b == 1 ? 4 : (a == 2 && b == 2) ? 1 : (a == 2 || b == 2) && a * b == 0 ? 3 : 2;
    };
    for (int y = 2; y < 5; ++y)
        for (int x = 2; x < 6; ++x) {
            EXPECT_EQ(first(x, y), one(x, y)) << x << "," << y;
            int sum = 0, weights = 0;
            for (int b = -2; b <= 2; ++b)
                for (int c = -2; c <= 2; ++c)
                    if (b || c) {
                        sum += paths(c, b) * a(x + c, y + b).rgbtGreen;
                        weights += paths(c, b);
                    }
            EXPECT_EQ(weights, 56);
            EXPECT_EQ(last(x, y).rgbtGreen, std::nearbyint(sum / 56.0)) << x << "," << y;
        }
}

// Every path from a white dot in black costs at least 765 on L1: it turns
// black, and the paths through it weigh too little to lighten its neighbours.
TEST_F(Dpa, WhiteDotTurnsBlack) {
    Img a = Uniform(9, 9, TRGBTriple{0, 0, 0});
    const Img black = a;
    a(4, 4) = TRGBTriple{255, 255, 255};
    for (const BodyRow& b : kBodies) {
        Load(a);
        Run(b, 1, 1, 20, true, NormL1);
        EXPECT_EQ(Bitmap(), black) << b.name;
    }
}

TEST_F(Dpa, CaptionsNamesAndPrefixes) {
    PutFile(io, "ref.bmp", MixedImage(5, 4, 1));
    for (const BodyRow& b : kBodies) {
        io.saved.clear();
        rows.clear();
        view.imageChanges = 0;
        Load(MixedImage(5, 4, 2));
        (proc.get()->*b.body)(2, true, 0.5, 2, false, "C:/out/Output.bmp", NormL1, true, "ref.bmp");
        EXPECT_EQ(Caption(), b.caption);
        EXPECT_EQ(io.saved, (std::vector<std::string>{"C:/out/Output_Beta=2_AlfaAdd=0.5_Iter=1.bmp",
                                                       "C:/out/Output_Beta=2_AlfaAdd=0.5_Iter=2.bmp"}))
            << b.name;
        ASSERT_EQ(rows.size(), 2u) << b.name;
        EXPECT_EQ(rows[1].rfind("2; 0.5; 2;", 0), 0u) << rows[1];
        // Without a progress handler too.
        EXPECT_EQ(view.imageChanges, 1) << b.name;
    }
}

// Steps 1 is the one-step filter with MaskSize 1; 2..4 the bodies; any other
// count leaves everything as it was.
TEST_F(Dpa, Dispatchers) {
    const Img a = MixedImage(6, 5, 3);
    using TDispatch = std::function<void(TImagingProcNoise&, int steps, const std::string& out)>;
    const TDispatch dispatchers[] = {
        [](auto& p, int s, const std::string& o) { p.DPALast(2, uint8_t(s), 2, 1, true, true, o, NormL2, false, ""); },
        [](auto& p, int s, const std::string& o) { p.DPA1st(2, uint8_t(s), 2, 1, true, true, o, NormL2, false, ""); },
        [](auto& p, int s, const std::string& o) { p.DPA1stNoStat(2, uint8_t(s), 2, 1, true, true, o, NormL2); },
    };
    Load(a);
    proc->JumpingParticle(2, 1, 2, 1, true, true, "j.bmp", NormL2, false, "");
    const Img one = Bitmap();
    const std::vector<std::string> oneNames = io.saved;
    for (size_t d = 0; d < 3; ++d) {
        for (int steps : {0, 5, 255}) {
            io.saved.clear();
            progress.clear();
            Listen();
            Load(a);
            proc->SetUndoCaption(0, "before");
            dispatchers[d](*proc, steps, "j.bmp");
            EXPECT_EQ(Bitmap(), a) << d << " " << steps;
            EXPECT_EQ(Caption(), "before");
            EXPECT_TRUE(io.saved.empty() && progress.empty() && messages.empty());
            proc->OnProgressNoise = nullptr;
        }
        io.saved.clear();
        Load(a);
        dispatchers[d](*proc, 1, "j.bmp");
        EXPECT_EQ(Bitmap(), one) << d;
        EXPECT_EQ(io.saved, oneNames);
        EXPECT_EQ(Caption(), "Jumping Particle");
        for (int steps = 2; steps <= 4; ++steps) {
            const BodyRow& b = kBodies[(d == 0 ? 0 : 3) + steps - 2];
            Load(a);
            dispatchers[d](*proc, steps, "j.bmp");
            EXPECT_EQ(Bitmap(), Oracle(a, b, 2, NormL2, 1, 2, true)) << b.name;
            EXPECT_EQ(Caption(), b.caption);
        }
    }
    EXPECT_EQ(oneNames.front(), "j_Beta=1_AlfaMult=2_A=1_Iter=1.bmp");
}

// Failures end the run with the last finished pass in the image and its
// files; only DPA (last) on three steps returns normally from a pixel without
// weight.
TEST_F(Dpa, Failures) {
    const Img a = RandomImage(6, 5, 9);
    for (const BodyRow& b : kBodies) {
        struct Case {
            const char* what;
            Img image;
            std::function<void()> run;
            Img kept;
            size_t files;
            const char* message;
            bool returns;
        };
        const Img afterOne = Oracle(a, b, 1, NormL1, 1, 1e6, true);
        auto run = [&](int passes, double alpha, double beta, int norm) {
            return [=, this] { Run(b, passes, alpha, beta, true, norm, true, "f.bmp"); };
        };
        const Img tiny = MixedImage(2, 2, 1), row = MixedImage(5, 1, 2), column = MixedImage(1, 5, 3);
        std::vector<Case> cases = {
            {"underflow in pass 2", a, run(3, 1e6, 1, NormL1), afterOne, 1, "Process stopped", b.steps == 3 && b.last},
            {"norm 8", a, run(2, 1, 1, 8), a, 0, "Sorry :(, not implemented yet", false},
            {"norm -1", a, run(2, 1, 1, -1), a, 0, "Sorry :(, not implemented yet", false},
            {"1 x 5", column, run(1, 1, 1, NormL1), column, 0, "Image too small: this filter needs at least 2 x 2 pixels",
             false},
            {"5 x 1", row, run(1, 1, 1, NormL1), row, 0, "Image too small: this filter needs at least 2 x 2 pixels",
             false},
        };
        if (b.steps == 4) {
            cases.push_back({"2 x 2", tiny, run(1, 1, 1, NormL1), tiny, 0, "Process stopped", false});
            cases.push_back({"2 x 2, norm 8", tiny, run(1, 1, 1, 8), tiny, 0, "Process stopped", false});
        }
        for (const Case& c : cases) {
            messages.clear();
            io.saved.clear();
            view.imageChanges = 0;
            Load(c.image);
            proc->SetUndoCaption(0, "before");
            if (c.returns) EXPECT_NO_THROW(c.run()) << b.name << ": " << c.what;
            else EXPECT_THROW(c.run(), EAbort) << b.name << ": " << c.what;
            EXPECT_EQ(messages, (std::vector<std::string>{c.message})) << b.name << ": " << c.what;
            EXPECT_EQ(Bitmap(), c.kept) << b.name << ": " << c.what;
            EXPECT_EQ(io.saved.size(), c.files) << b.name << ": " << c.what;
            EXPECT_EQ(Caption(), "before") << b.name << ": " << c.what;
            EXPECT_EQ(view.imageChanges, 0) << b.name << ": " << c.what;
        }
        // A negative Beta makes the weights overflow.
        Load(a);
        EXPECT_THROW(Run(b, 1, 1, -1e6, true, NormL2), EFloatError) << b.name;
        EXPECT_EQ(Bitmap(), a);
    }
}

} // namespace
} // namespace sx::dpa_test
