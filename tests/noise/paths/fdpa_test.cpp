// FDPA, GFDPA and the adaptive FDPA: the window-restricted path tables and
// the literal loops count the same paths, the bodies give the reference's
// bytes, and the dispatchers, captions, names and failures behave as the
// workbench expects.
#include "dpa_oracle.h"
#include "fdpa_oracle.h"
#include "pathfixture.h"

#include "noise/distances.h"
#include "noise/floaterror.h"
#include "noise/paths/pathengine.h"
#include "noise/rowpool.h"
#include "platform/cpu.h"
#include "platform/exceptions.h"

#include <map>
#include <optional>
#include <set>

namespace sx::fdpa_test {
namespace {

using TBody = void (TImagingProcNoise::*)(int, bool, double, double, bool, const std::string&, TDistanceNorm, uint8_t,
                                          bool, const std::string&);
// Pairs a member function with the step count the oracle needs and the caption it should leave, so
// one test loop covers all the step counts.
struct BodyRow {
    const char* name;
    TBody body;
    int steps;
    const char* caption;
};
// The order matters: tests pick kBodies[0] as the two-step body and kBodies[2] as the four-step
// one.
const BodyRow kBodies[] = {
    {"FDPA2Steps", &TImagingProcNoise::FDPA2Steps, 2, "FDPA 2 steps"},
    {"FDPA3Steps", &TImagingProcNoise::FDPA3Steps, 3, "FDPA 3 steps"},
    {"FDPA4Steps", &TImagingProcNoise::FDPA4Steps, 4, "FDPA 4 steps"},
};

// Prepare has to run before Table is asked for a pixel, as it receives the filter and the image
// size. The weight sits on the last pixel, which is what the end lists below compare.
TPathEngine Engine(int w, int h, int steps, int mask) {
    TPathFilter f{TPathRule::Window, steps, TPathAttach::Last};
    f.MaskSize = mask;
    TPathEngine e;
    e.Prepare(f, w, h);
    return e;
}

// The last pixels of the table's paths, absolute, in table order.
std::vector<std::pair<int, int>> TableEnds(const TPathEngine& e, int x, int y) {
    std::vector<std::pair<int, int>> ends;
    // A leaf stores its pixel relative to the centre, so (x, y) is added to match the oracle's
    // absolute coordinates.
    for (const TPathTable::TLeaf& leaf : e.Table(x, y).Leaves) ends.emplace_back(x + leaf.AttachX, y + leaf.AttachY);
    return ends;
}

// Duplicates and order are kept, so comparing with TableEnds checks the number and sequence of
// paths too. Pixels in the middle of a path are not compared.
std::vector<std::pair<int, int>> OracleEnds(int w, int h, int x, int y, int steps, int mask) {
    std::vector<std::pair<int, int>> ends;
    for (const oracle::FdpaPath& p : oracle::FdpaPaths(w, h, x, y, steps, mask)) ends.push_back(p.back());
    return ends;
}

// Every pixel of images from 2 x 2 up to an interior of four steps, every
// window: the tables end the same paths on the same pixels in the same order.
TEST(FdpaPaths, TablesAgreeWithTheLoops) {
    // 2 x 2 is the smallest size on which reflection stays inside. In 2 x 6 each column is a
    // border while some rows are not. In 10 x 9 the pixel (4, 4) has four pixels on every side, so
    // four steps reach no border.
    const int sizes[][2] = {{2, 2}, {3, 3}, {2, 6}, {10, 9}};
    for (const auto& s : sizes)
        for (int steps = 2; steps <= 4; ++steps)
            for (int mask = 0; mask <= 5; ++mask) {
                const TPathEngine e = Engine(s[0], s[1], steps, mask);
                for (int y = 0; y < s[1]; ++y)
                    for (int x = 0; x < s[0]; ++x)
                        ASSERT_EQ(TableEnds(e, x, y), OracleEnds(s[0], s[1], x, y, steps, mask))
                            << s[0] << "x" << s[1] << " (" << x << "," << y << ") steps " << steps << " mask " << mask;
            }
}

TEST(FdpaPaths, CountsInside) {
    // The row is the mask, the column steps - 2. Without a window two steps give 8 x 7 = 56 paths,
    // the centre being barred for the second. With mask 1, four edge neighbours have 4
    // continuations each and four diagonal ones 2 each: 16 + 8 = 24. A column stops growing once
    // the mask reaches the step count, since a path cannot get farther than that.
    const int counts[][3] = {{0, 0, 0}, {24, 56, 96}, {56, 264, 1056}, {56, 368, 2016}, {56, 368, 2336}, {56, 368, 2336}};
    for (int mask = 0; mask <= 5; ++mask)
        for (int steps = 2; steps <= 4; ++steps) {
            const int want = counts[mask][steps - 2];
            // (6, 6) has six pixels on every side, more than the longest path covers, so neither
            // reflection nor clamping plays a part.
            EXPECT_EQ(Engine(13, 13, steps, mask).Table(6, 6).PathCount(), want) << mask << " " << steps;
            EXPECT_EQ(int(oracle::FdpaPaths(13, 13, 6, 6, steps, mask).size()), want) << mask << " " << steps;
        }
    // The corner's window holds three other pixels: no path of four steps.
    const int corner[] = {16, 16, 0};
    // From the corner, eight of the nine first steps leave it, and each has two continuations in
    // the window: 16 paths. The third step can only take the one pixel left over, so the count
    // stays 16, and a fourth finds nothing.
    for (int steps = 2; steps <= 4; ++steps) {
        EXPECT_EQ(Engine(13, 13, steps, 1).Table(0, 0).PathCount(), corner[steps - 2]) << steps;
        EXPECT_EQ(int(oracle::FdpaPaths(13, 13, 0, 0, steps, 1).size()), corner[steps - 2]) << steps;
    }
}

// MaskSize 1 on two steps near the border: reflected first steps and clamped
// second steps repeat pixel sequences, each repetition a path of its own.
TEST(FdpaPaths, RepeatedSequencesNearTheBorder) {
    // paths counts with repetitions, sequences counts the distinct ones; the gap is what the
    // border adds.
    struct Case {
        const char* where;
        int x, y, paths, sequences;
    };
    // At (1, 1) no first step is reflected, but the second step from (0, 1) to (0, 0) arises from
    // dx -1 and from dx 0. Such doubles raise 24 sequences to 32 paths. A table that merged equal
    // paths would change the weights near the border and fail here.
    const Case cases[] = {
        {"corner", 0, 0, 16, 6}, {"first row", 3, 0, 20, 12}, {"(1, 1)", 1, 1, 32, 24}, {"inside", 4, 3, 24, 24}};
    const TPathEngine e = Engine(8, 7, 2, 1);
    for (const Case& c : cases) {
        const auto paths = oracle::FdpaPaths(8, 7, c.x, c.y, 2, 1);
        EXPECT_EQ(int(paths.size()), c.paths) << c.where;
        EXPECT_EQ(int(std::set<oracle::FdpaPath>(paths.begin(), paths.end()).size()), c.sequences) << c.where;
        EXPECT_EQ(e.Table(c.x, c.y).PathCount(), c.paths) << c.where;
    }
    // The corner's: (1, 1) four times, (1, 0) and (0, 1) twice each.
    std::map<std::pair<int, int>, int> first;
    // Counts whole paths by their first pixel. Each first step goes on in two ways, so four
    // arrivals at (1, 1) give 8 paths and two at each edge neighbour give 4, together the corner's
    // 16.
    for (const auto& p : oracle::FdpaPaths(8, 7, 0, 0, 2, 1)) ++first[p.front()];
    EXPECT_EQ(first, (std::map<std::pair<int, int>, int>{{{1, 1}, 8}, {{1, 0}, 4}, {{0, 1}, 4}}));
}

// With Beta 0 a pixel inside is the mean of its eight neighbours weighted by
// the paths that end on them: 4 and 2 (edge and diagonal) on two steps, 8
// and 6 on three.
TEST(FdpaPaths, EqualWeightsInside) {
    // The expected counts add up to the totals for mask 1: 4 x 4 + 4 x 2 = 24 paths on two steps
    // and 4 x 8 + 4 x 6 = 56 on three.
    for (auto [steps, edge, diagonal] : {std::tuple{2, 4, 2}, std::tuple{3, 8, 6}}) {
        std::map<std::pair<int, int>, int> n;
        for (const auto& p : oracle::FdpaPaths(9, 9, 4, 4, steps, 1)) ++n[p.back()];
        // Eight ends and not nine, because a path never comes back to the centre.
        ASSERT_EQ(n.size(), 8u) << steps;
        // A neighbour is diagonal when both its coordinates differ from the centre's 4.
        for (const auto& [at, k] : n)
            EXPECT_EQ(k, at.first != 4 && at.second != 4 ? diagonal : edge) << steps << " " << at.first << "," << at.second;
    }
}

// Oracle works out the expected image with the literal loops and Run calls the filter under test.
// Mind the argument order: Oracle takes beta before alpha, Run takes alpha before beta.
struct Fdpa : PathFixture {
    // The oracle's passes, or the stop's message.
    static std::optional<Img> Oracle(Img a, int steps, int mask, int passes, int norm, double beta, double alpha,
                                     bool mult) {
        try {
            for (int p = 0; p < passes; ++p) {
                // Beta changes between passes, so it is rescaled for the norm in each pass;
                // FdpaPass takes the scaled value.
                a = oracle::FdpaPass(a, steps, mask, norm, RawToNormScale(norm, beta));
                // The update comes after the pass, so the first pass uses beta as given. With beta
                // 3 and alpha 0.5 the second uses 1.5 when multiplying and 3.5 when adding.
                beta = mult ? beta * alpha : beta + alpha;
            }
        } catch (const oracle::PathStop&) {
            // A stop in a later pass also gives nullopt, and the passes done before it are lost. A
            // test that expects them in the image asks for fewer passes.
            return std::nullopt;
        }
        return a;
    }
    // Statistics are off here, so no reference image is needed. The mask is narrowed to a byte and
    // has to be within 0..255.
    void Run(const BodyRow& b, int passes, double alpha, double beta, bool mult, int norm, int mask,
             bool toFile = false, const std::string& out = "") {
        (proc.get()->*b.body)(passes, toFile, alpha, beta, mult, out, norm, uint8_t(mask), false, "");
    }
};

TEST_F(Fdpa, DifferentialAgainstTheReference) {
    const int sizes[][2] = {{2, 3}, {9, 9}, {17, 6}};
    // The limit set by LimitIsa outlives the test, and a failed ASSERT returns from the middle of
    // the loops. The destructor lifts the limit on that way out too.
    struct IsaGuard {
        ~IsaGuard() { LimitIsa(TIsa::Avx512); }
    } guard;
    // The three settings must give identical bytes: neither the split into rows over threads nor
    // the instruction set may change a rounding.
    const std::pair<TIsa, int> settings[] = {{TIsa::Avx512, 1}, {TIsa::Avx512, 3}, {TIsa::Sse2, 1}};
    unsigned seed = 21;
    for (const auto& s : sizes)
        for (const BodyRow& b : kBodies)
            for (int norm = 0; norm < kDistanceNormCount; ++norm)
                for (int mask = 0; mask <= 5; ++mask) {
                    // Each combination gets its own image, and the fixed starting seed makes a
                    // failure repeatable. Adding a size, body or norm shifts the seeds of those
                    // that follow.
                    const Img a = MixedImage(s[0], s[1], seed++);
                    // Empty is an ordinary outcome here: mask 0 leaves no path at all, and mask 1
                    // leaves the corner none of four steps.
                    const std::optional<Img> want = Oracle(a, b.steps, mask, 2, norm, 3, 0.5, true);
                    for (auto [level, threads] : settings) {
                        LimitIsa(level);
                        ScopedFilterThreads t(threads);
                        messages.clear();
                        // The previous setting left its result in the image, so the source is
                        // loaded again.
                        Load(a);
                        const std::string what = std::string(b.name) + " " + std::to_string(s[0]) + "x" +
                                                 std::to_string(s[1]) + " norm " + std::to_string(norm) + " mask " +
                                                 std::to_string(mask) + " threads " + std::to_string(threads);
                        if (want) {
                            Run(b, 2, 0.5, 3, true, norm, mask);
                            ASSERT_EQ(Bitmap(), *want) << what;
                        } else {
                            ASSERT_THROW(Run(b, 2, 0.5, 3, true, norm, mask), EAbort) << what;
                            // messages was cleared before the run, so equality also proves that
                            // the stop is reported once, with three threads as well.
                            ASSERT_EQ(messages, std::vector<std::string>{"Process stopped"}) << what;
                        }
                    }
                }
}

// A window at least as wide as the paths are long cuts nothing: the results
// are DPA (last)'s.
TEST_F(Fdpa, WideWindowIsDpaLast) {
    const Img a = MixedImage(8, 7, 3);
    Load(a);
    // Passes, alpha, beta, multiplying and norm match the Run call below; only the window differs.
    proc->DPALast2Steps(2, false, 0.5, 2, true, "", NormL2, false, "");
    const Img dpa = Bitmap();
    // Two steps get at most two pixels away, so 2 is the smallest mask that cuts nothing; 255 is
    // the largest a byte holds.
    for (int mask : {2, 5, 255}) {
        Load(a);
        Run(kBodies[0], 2, 0.5, 2, true, NormL2, mask);
        EXPECT_EQ(Bitmap(), dpa) << mask;
    }
}

// Between equal pixels the cost is zero, so all paths weigh the same and the mean is the colour
// itself. Mask 2 is needed because with mask 1 the four-step body would stop at the corner.
TEST_F(Fdpa, UniformImageStays) {
    const Img a = Uniform(6, 5, TRGBTriple{7, 130, 255});
    for (const BodyRow& b : kBodies)
        for (int norm = 0; norm < kDistanceNormCount; ++norm) {
            Load(a);
            Run(b, 2, 2, 5, true, norm, 2);
            EXPECT_EQ(Bitmap(), a) << b.name << " " << norm;
        }
}

TEST_F(Fdpa, CaptionsNamesAndPrefixes) {
    // Statistics are switched on in this test, so the reference image has to be in place before
    // the first run.
    PutFile(io, "ref.bmp", MixedImage(5, 4, 1));
    for (const BodyRow& b : kBodies) {
        for (int mask : {2, 3}) {
            // One fixture serves all the turns of the loop, so files, rows and the change count
            // are reset to keep the exact counts below true.
            io.saved.clear();
            rows.clear();
            view.imageChanges = 0;
            Load(MixedImage(5, 4, 2));
            (proc.get()->*b.body)(2, true, 0.5, 2, false, "C:/out/Output.bmp", NormL1, uint8_t(mask), true, "ref.bmp");
            EXPECT_EQ(Caption(), b.caption);
            // No "_A=": both masks write the same names.
            EXPECT_EQ(io.saved, (std::vector<std::string>{"C:/out/Output_Beta=2_AlfaAdd=0.5_Iter=1.bmp",
                                                           "C:/out/Output_Beta=2_AlfaAdd=0.5_Iter=2.bmp"}))
                << b.name;
            ASSERT_EQ(rows.size(), 2u) << b.name;
            // Adding 0.5 has brought beta to 2.5 by the second pass, yet the prefix, like the file
            // names, starts with the initial 2.
            EXPECT_EQ(rows[1].rfind("2; 0.5; 2;", 0), 0u) << rows[1];
            // Two passes, but one image change: the view is told once per run, not once per pass.
            EXPECT_EQ(view.imageChanges, 1) << b.name;
        }
    }
}

// Steps 1 is the one-step filter on the 3 x 3 window whatever MaskSize, with
// its names and caption and without statistics; 2..4 the bodies; any other
// count leaves everything as it was.
TEST_F(Fdpa, Dispatcher) {
    const Img a = MixedImage(6, 5, 3);
    PutFile(io, "ref.bmp", a);
    // MaskSize is 3 and statistics are requested in every call, so the one-step case below shows
    // that it ignores both: its names say A=1 and no rows appear.
    auto fdpa = [&](int steps) { proc->FDPA(2, uint8_t(steps), 2, 1, true, true, "g.bmp", NormL2, 3, true, "ref.bmp"); };
    Load(a);
    // A direct call of the one-step filter supplies the expected image; its files are cleared
    // afterwards so that only the dispatcher's are compared.
    proc->JumpingParticle(2, 1, 2, 1, true, true, "g.bmp", NormL2, false, "");
    const Img one = Bitmap();
    io.saved.clear();
    Load(a);
    fdpa(1);
    EXPECT_EQ(Bitmap(), one);
    EXPECT_EQ(io.saved, (std::vector<std::string>{"g_Beta=1_AlfaMult=2_A=1_Iter=1.bmp", "g_Beta=1_AlfaMult=2_A=1_Iter=2.bmp"}));
    EXPECT_EQ(Caption(), "Jumping Particle");
    EXPECT_TRUE(rows.empty());
    for (const BodyRow& b : kBodies) {
        rows.clear();
        Load(a);
        fdpa(b.steps);
        // Dereferencing the optional relies on mask 3 leaving each pixel of a 6 x 5 image some
        // path. Beta 1 and alpha 2 stand here in the oracle's order.
        EXPECT_EQ(Bitmap(), *Oracle(a, b.steps, 3, 2, NormL2, 1, 2, true)) << b.name;
        EXPECT_EQ(Caption(), b.caption);
        EXPECT_EQ(rows.size(), 2u);
    }
    // The values just outside 1..4 on both sides, and the largest byte.
    for (int steps : {0, 5, 255}) {
        io.saved.clear();
        progress.clear();
        Listen();
        Load(a);
        // A caption of its own makes an untouched caption distinguishable from an empty or
        // rewritten one.
        proc->SetUndoCaption(0, "before");
        fdpa(steps);
        EXPECT_EQ(Bitmap(), a) << steps;
        EXPECT_EQ(Caption(), "before");
        EXPECT_TRUE(io.saved.empty() && progress.empty() && messages.empty());
        // The progress handler is taken off again before the next count.
        proc->OnProgressNoise = nullptr;
    }
}

// Failures end the run with the last finished pass in the image and its
// files, and no caption.
TEST_F(Fdpa, Failures) {
    const Img a = RandomImage(6, 5, 9);
    const Img row = MixedImage(5, 1, 2);
    for (const BodyRow& b : kBodies) {
        // kept is the image expected after the stop and files the number saved by then; both
        // depend on how many passes were finished.
        struct Case {
            const char* what;
            Img image;
            int passes, norm, mask;
            double alpha;
            Img kept;
            size_t files;
            const char* message;
        };
        // In the first case pass 1 runs with beta 1 and pass 2 with 1e6, whose weights all vanish:
        // one pass remains in the image and one file is written. Norm 8 is tried with mask 1, so
        // the four-step body meets the corner without paths and stops there, while the shorter
        // ones get as far as the unknown norm. Norm -1 uses mask 2, and all three bodies report
        // the norm.
        const Case cases[] = {
            {"underflow in pass 2", a, 3, NormL1, 2, 1e6, *Oracle(a, b.steps, 2, 1, NormL1, 1, 1e6, true), 1,
             "Process stopped"},
            {"MaskSize 0", a, 2, NormL1, 0, 1, a, 0, "Process stopped"},
            {"norm 8", a, 2, 8, 1, 1, a, 0, b.steps == 4 ? "Process stopped" : "Sorry :(, not implemented yet"},
            {"norm -1", a, 2, -1, 2, 1, a, 0, "Sorry :(, not implemented yet"},
            {"5 x 1", row, 1, NormL1, 2, 1, row, 0, "Image too small: this filter needs at least 2 x 2 pixels"},
        };
        for (const Case& c : cases) {
            messages.clear();
            io.saved.clear();
            Load(c.image);
            proc->SetUndoCaption(0, "before");
            EXPECT_THROW(Run(b, c.passes, c.alpha, 1, true, c.norm, c.mask, true, "f.bmp"), EAbort)
                << b.name << ": " << c.what;
            EXPECT_EQ(messages, (std::vector<std::string>{c.message})) << b.name << ": " << c.what;
            EXPECT_EQ(Bitmap(), c.kept) << b.name << ": " << c.what;
            EXPECT_EQ(io.saved.size(), c.files) << b.name << ": " << c.what;
            EXPECT_EQ(Caption(), "before") << b.name << ": " << c.what;
        }
        Load(a);
        // A large negative beta makes the exponent positive and the weight overflows. That
        // surfaces as EFloatError, not as the EAbort of a stop, and the image is untouched all the
        // same.
        EXPECT_THROW(Run(b, 1, 1, -1e6, true, NormL2, 2), EFloatError) << b.name;
        EXPECT_EQ(Bitmap(), a);
    }
    // MaskSize 1 leaves the corner no path of four steps, on any image.
    for (const Img& img : {a, Uniform(9, 9, TRGBTriple{1, 2, 3})}) {
        messages.clear();
        Load(img);
        // The uniform image rules out underflow as the cause: its costs are zero, so only the
        // missing paths can stop the run.
        EXPECT_THROW(Run(kBodies[2], 1, 1, 1, true, NormL1, 1), EAbort);
        EXPECT_EQ(messages, std::vector<std::string>{"Process stopped"});
        EXPECT_EQ(Bitmap(), img);
    }
}

using TAdaptiveBody = void (TImagingProcNoise::*)(int, bool, double, const std::string&, TDistanceNorm, uint8_t, bool,
                                                  const std::string&);
// Unlike BodyRow's functions, these take a single gamma in place of alpha, beta and the multiply
// flag.
struct AdaptiveRow {
    const char* name;
    TAdaptiveBody body;
    int steps;
    const char* caption;
};
// Captions are compared exactly, so the small "adapt" of the two-step row has to stay. The
// Failures test picks the four-step body as kAdaptive[2].
const AdaptiveRow kAdaptive[] = {
    {"FDPAAdaptive2Steps", &TImagingProcNoise::FDPAAdaptive2Steps, 2, "FDPA adapt 2 steps"},
    {"FDPAAdaptive3Steps", &TImagingProcNoise::FDPAAdaptive3Steps, 3, "FDPA Adapt 3 steps"},
    {"FDPAAdaptive4Steps", &TImagingProcNoise::FDPAAdaptive4Steps, 4, "FDPA Adapt 4 steps"},
};

struct FdpaAdaptive : PathFixture {
    static std::optional<Img> Oracle(Img a, int steps, int mask, int passes, int norm, double gamma) {
        try {
            // Gamma is the same for each pass, but the pixel betas are not: they are taken from
            // the image the previous pass produced.
            for (int p = 0; p < passes; ++p) a = oracle::FdpaAdaptivePass(a, steps, mask, norm, gamma);
        } catch (const oracle::PathStop&) {
            return std::nullopt;
        }
        return a;
    }
    // The reference name is passed even with statistics off; a test that sets stat must put
    // ref.bmp in place first.
    void Run(const AdaptiveRow& b, int passes, double gamma, int norm, int mask, bool toFile = false,
             const std::string& out = "", bool stat = false) {
        (proc.get()->*b.body)(passes, toFile, gamma, out, norm, uint8_t(mask), stat, "ref.bmp");
    }
};

TEST_F(FdpaAdaptive, DifferentialAgainstTheReference) {
    const int sizes[][2] = {{2, 3}, {9, 9}, {13, 6}};
    unsigned seed = 41;
    for (const auto& s : sizes)
        for (const AdaptiveRow& b : kAdaptive)
            for (int norm = 0; norm < kDistanceNormCount; ++norm)
                for (int mask = 0; mask <= 5; ++mask) {
                    const Img a = MixedImage(s[0], s[1], seed++);
                    const double gamma = 0.5;
                    // Worked out once per image and compared for both thread counts. As with the
                    // fixed beta, empty means that a stop is the right result.
                    const std::optional<Img> want = Oracle(a, b.steps, mask, 2, norm, gamma);
                    for (int threads : {1, 3}) {
                        ScopedFilterThreads t(threads);
                        messages.clear();
                        Load(a);
                        const std::string what = std::string(b.name) + " " + std::to_string(s[0]) + "x" +
                                                 std::to_string(s[1]) + " norm " + std::to_string(norm) + " mask " +
                                                 std::to_string(mask) + " threads " + std::to_string(threads);
                        if (want) {
                            Run(b, 2, gamma, norm, mask);
                            ASSERT_EQ(Bitmap(), *want) << what;
                        } else {
                            ASSERT_THROW(Run(b, 2, gamma, norm, mask), EAbort) << what;
                            ASSERT_EQ(messages, std::vector<std::string>{"Process stopped"}) << what;
                        }
                    }
                }
}

// With all costs zero the pixel's beta has no say in the weights, so an unchanged image is
// expected from each norm.
TEST_F(FdpaAdaptive, UniformImageStays) {
    const Img a = Uniform(6, 5, TRGBTriple{7, 130, 255});
    for (const AdaptiveRow& b : kAdaptive)
        for (int norm = 0; norm < kDistanceNormCount; ++norm) {
            Load(a);
            Run(b, 2, 5, norm, 2);
            EXPECT_EQ(Bitmap(), a) << b.name << " " << norm;
        }
}

// Gamma stays over the passes: the names and prefixes show it and the pass.
TEST_F(FdpaAdaptive, CaptionsNamesAndPrefixes) {
    PutFile(io, "ref.bmp", MixedImage(5, 4, 1));
    for (const AdaptiveRow& b : kAdaptive) {
        io.saved.clear();
        rows.clear();
        Load(MixedImage(5, 4, 2));
        Run(b, 3, 2, NormL1, 2, true, "C:/out/Output.bmp", true);
        EXPECT_EQ(Caption(), b.caption);
        EXPECT_EQ(io.saved, (std::vector<std::string>{"C:/out/Output_Gamma=2_Iter=1.bmp", "C:/out/Output_Gamma=2_Iter=2.bmp",
                                                       "C:/out/Output_Gamma=2_Iter=3.bmp"}))
            << b.name;
        ASSERT_EQ(rows.size(), 3u) << b.name;
        // rows[2] belongs to the third pass: gamma 2, then pass number 3.
        EXPECT_EQ(rows[2].rfind("2; 3;", 0), 0u) << rows[2];
    }
}

// Steps 1 shows the notice and changes nothing; 2..4 the bodies; other
// counts nothing at all.
TEST_F(FdpaAdaptive, Dispatcher) {
    const Img a = MixedImage(6, 5, 3);
    // The dispatcher takes gamma before the file flag, the bodies the file flag before gamma.
    // Saving is on, so the empty file list below means something.
    auto adaptive = [&](int steps) { proc->FDPAAdaptive(2, uint8_t(steps), 0.5, true, "g.bmp", NormL2, 2, false, "non"); };
    for (const AdaptiveRow& b : kAdaptive) {
        Load(a);
        adaptive(b.steps);
        EXPECT_EQ(Bitmap(), *Oracle(a, b.steps, 2, 2, NormL2, 0.5)) << b.name;
        EXPECT_EQ(Caption(), b.caption);
    }
    // 257 is there for the byte conversion: it arrives as 1 and must act like 1, which the % 256
    // in the expected message repeats.
    for (int steps : {1, 0, 5, 257}) {
        messages.clear();
        io.saved.clear();
        Load(a);
        proc->SetUndoCaption(0, "before");
        // The notice for one step does not abort, whereas an unknown norm shows the same text and
        // throws EAbort.
        EXPECT_NO_THROW(adaptive(steps)) << steps;
        EXPECT_EQ(Bitmap(), a) << steps;
        EXPECT_EQ(Caption(), "before");
        EXPECT_TRUE(io.saved.empty());
        EXPECT_EQ(messages, steps % 256 == 1 ? std::vector<std::string>{"Sorry :(, not implemented yet"}
                                              : std::vector<std::string>{})
            << steps;
    }
}

TEST_F(FdpaAdaptive, Failures) {
    const Img a = RandomImage(6, 5, 9);
    const Img row = MixedImage(1, 5, 2);
    for (const AdaptiveRow& b : kAdaptive) {
        // No kept image or file count is needed: gamma is constant over the passes, so these cases
        // fail in the first one and leave the source image and no files.
        struct Case {
            const char* what;
            Img image;
            double gamma;
            int norm, mask;
            const char* message;
        };
        // Norm 8 is paired with mask 2, which leaves the corner paths of four steps, so all three
        // bodies get as far as the norm and give the same message.
        const Case cases[] = {
            {"every weight underflows", a, 1e6, NormL1, 2, "Process stopped"},
            {"MaskSize 0", a, 1, NormL1, 0, "Process stopped"},
            {"norm 8", a, 1, 8, 2, "Sorry :(, not implemented yet"},
            {"1 x 5", row, 1, NormL1, 2, "Image too small: this filter needs at least 2 x 2 pixels"},
        };
        for (const Case& c : cases) {
            messages.clear();
            io.saved.clear();
            Load(c.image);
            proc->SetUndoCaption(0, "before");
            EXPECT_THROW(Run(b, 2, c.gamma, c.norm, c.mask, true, "f.bmp"), EAbort) << b.name << ": " << c.what;
            EXPECT_EQ(messages, (std::vector<std::string>{c.message})) << b.name << ": " << c.what;
            EXPECT_EQ(Bitmap(), c.image) << b.name << ": " << c.what;
            EXPECT_TRUE(io.saved.empty()) << b.name << ": " << c.what;
            EXPECT_EQ(Caption(), "before") << b.name << ": " << c.what;
        }
        Load(a);
        // A large negative gamma turns the exponent positive, and the overflow is raised as
        // EFloatError instead of a stop.
        EXPECT_THROW(Run(b, 1, -1e6, NormL2, 2), EFloatError) << b.name;
        EXPECT_EQ(Bitmap(), a);
    }
    // MaskSize 1 leaves the corner no path of four steps; 2 runs.
    messages.clear();
    Load(a);
    EXPECT_THROW(Run(kAdaptive[2], 1, 1, NormL1, 1), EAbort);
    EXPECT_EQ(messages, std::vector<std::string>{"Process stopped"});
    Load(a);
    // The same image and gamma with a window one pixel wider: the corner now has paths, which
    // shows that the window alone caused the stop above.
    Run(kAdaptive[2], 1, 1, NormL1, 2);
    EXPECT_EQ(Bitmap(), *Oracle(a, 4, 2, 1, NormL1, 1));
}

} // namespace
} // namespace sx::fdpa_test
