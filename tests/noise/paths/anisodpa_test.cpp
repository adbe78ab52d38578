// DPA (1st) with anisotropic weighting and the fast DPA (1st): the bodies
// give the literal references' bytes, both equal DPA (1st) where they should,
// and the blend, the dispatchers, captions, names and failures behave as the
// workbench expects.
#include "anisodpa_oracle.h"
#include "pathfixture.h"

#include "noise/distances.h"
#include "noise/floaterror.h"
#include "noise/rowpool.h"
#include "platform/cpu.h"
#include "platform/exceptions.h"

#include <functional>

namespace sx {
namespace {

using P = TImagingProcNoise;
using TAnisoBody = void (P::*)(int, bool, double, double, double, bool, const std::string&, TDistanceNorm, bool,
                               const std::string&);
using TFastBody = void (P::*)(int, bool, double, double, bool, const std::string&, TDistanceNorm, bool,
                              const std::string&);

// Ties a body to the step count its reference needs and to the undo caption it must set.
struct AnisoRow {
    TAnisoBody body;
    int steps;
    const char* caption;
};
const AnisoRow kAniso[] = {
    {&P::AnisoDPA1st1Step, 1, "Aniso DPA first 1 step"},
    {&P::AnisoDPA1st2Steps, 2, "Aniso DPA first 2 steps"},
    {&P::AnisoDPA1st3Steps, 3, "Aniso DPA first 3 steps"},
    {&P::AnisoDPA1st4Steps, 4, "Aniso DPA first 4 steps"},
};
struct FastRow {
    TFastBody body;
    int steps;
    const char* caption;
};
const FastRow kFast[] = {
    {&P::DPA1stFast2Steps, 2, "GPA_SAW_2STEPS_Fast"},
    {&P::DPA1stFast3Steps, 3, "DPA last 3"},
    {&P::DPA1stFast4Steps, 4, "DPA first 4"},
};

// Passes with Beta times or plus Alpha between them.
template <class Pass>
Img Passes(Img a, int passes, int norm, double beta, double alpha, bool mult, Pass pass) {
    // Repeats the reference as the workbench repeats its bodies. With beta 3, alpha 0.5 and mult
    // set, the passes run on 3 and then 1.5; without mult they would run on 3 and 3.5.
    for (int p = 0; p < passes; ++p) {
        // Beta is stepped on the user's scale and converted for each pass. Adding alpha to an
        // already converted beta would give another result.
        a = pass(a, RawToNormScale(norm, beta));
        beta = mult ? beta * alpha : beta + alpha;
    }
    return a;
}

// The helpers bring the parameters into one order for both families. The two reference functions
// differ just in the pass they hand to Passes, so beta changes between passes in the same way for
// both.
struct AnisoDpa : PathFixture {
    void Aniso(const AnisoRow& b, int passes, double alpha, double beta, double lambda, bool mult, int norm,
               bool toFile = false, const std::string& out = "") {
        (proc.get()->*b.body)(passes, toFile, alpha, beta, lambda, mult, out, norm, false, "");
    }
    Img AnisoOracle(const Img& a, int steps, int passes, int norm, double beta, double alpha, bool mult,
                    double lambda) {
        return Passes(a, passes, norm, beta, alpha, mult,
                      [&](const Img& s, double raw) { return oracle::AnisoDpaPass(s, steps, norm, raw, lambda); });
    }
    Img FastOracle(const Img& a, int steps, int passes, int norm, double beta, double alpha, bool mult) {
        return Passes(a, passes, norm, beta, alpha, mult,
                      [&](const Img& s, double raw) { return oracle::DpaFastPass(s, steps, norm, raw); });
    }
};

// Runs the seven bodies against their references on small images for each norm. The expected image
// is computed once and must then come out under three settings of instruction set and thread
// count.
TEST_F(AnisoDpa, DifferentialAgainstTheReferences) {
    const int sizes[][2] = {{2, 2}, {2, 5}, {3, 3}, {9, 9}, {17, 5}, {4, 21}};
    const double lambdas[] = {0.3, 1, 1.7, -0.4, 0.5};
    // The limit is global state. The destructor lifts it again even when a failed ASSERT_EQ leaves
    // the test early, so later tests do not run at the lower level.
    struct IsaGuard {
        ~IsaGuard() { LimitIsa(TIsa::Avx512); }
    } guard;
    // Three threads are tried at the highest level alone; the Sse2 run uses one.
    const std::pair<TIsa, int> settings[] = {{TIsa::Avx512, 1}, {TIsa::Avx512, 3}, {TIsa::Sse2, 1}};
    unsigned seed = 21;
    for (const auto& s : sizes)
        for (int norm = 0; norm < kDistanceNormCount; ++norm) {
            for (const AnisoRow& b : kAniso) {
                // Four steps need five distinct pixels and a 2 x 2 image has four, so the run
                // would stop instead of giving an image. The Failures test covers that case.
                if (s[0] == 2 && s[1] == 2 && b.steps == 4) continue; // no path there
                // The seed also picks the lambda, so the five values rotate over the cases without
                // another loop. The first seed, 21, gives index 1 and lambda 1.
                const double lambda = lambdas[seed % 5];
                const Img a = MixedImage(s[0], s[1], seed++);
                // Two passes with beta 3 and factor 0.5 run on 3 and 1.5, so the update between
                // passes is checked as well.
                const Img want = AnisoOracle(a, b.steps, 2, norm, 3, 0.5, true, lambda);
                for (auto [level, threads] : settings) {
                    LimitIsa(level);
                    ScopedFilterThreads t(threads);
                    Load(a);
                    Aniso(b, 2, 0.5, 3, lambda, true, norm);
                    ASSERT_EQ(Bitmap(), want) << b.caption << " " << s[0] << "x" << s[1] << " norm " << norm
                                              << " lambda " << lambda << " threads " << threads;
                }
            }
            for (const FastRow& b : kFast) {
                if (s[0] == 2 && s[1] == 2 && b.steps == 4) continue;
                const Img a = MixedImage(s[0], s[1], seed++);
                const Img want = FastOracle(a, b.steps, 2, norm, 3, 0.5, true);
                for (auto [level, threads] : settings) {
                    LimitIsa(level);
                    ScopedFilterThreads t(threads);
                    Load(a);
                    (proc.get()->*b.body)(2, false, 0.5, 3, true, "", norm, false, "");
                    ASSERT_EQ(Bitmap(), want) << b.caption << " " << s[0] << "x" << s[1] << " norm " << norm
                                              << " threads " << threads;
                }
            }
        }
}

// At Lambda 1 the blend is the weighted mean itself, and the fast variant's
// Double prefix costs are DPA (1st)'s costs: three dispatchers, one result.
TEST_F(AnisoDpa, LambdaOneAndFastAreDpa1st) {
    const int sizes[][2] = {{2, 2}, {3, 4}, {6, 6}, {17, 5}};
    unsigned seed = 40;
    for (const auto& s : sizes)
        for (int steps = 2; steps <= 4; ++steps)
            for (int norm = 0; norm < kDistanceNormCount; ++norm) {
                if (s[0] == 2 && s[1] == 2 && steps == 4) continue;
                const Img a = RandomImage(s[0], s[1], seed++);
                Load(a);
                // Alpha 0.5 comes before beta 2, so the two passes run on beta 2 and 1. The calls
                // below use the same values.
                proc->DPA1st(2, uint8_t(steps), 0.5, 2, false, true, "", norm, false, "");
                const Img want = Bitmap();
                Load(a);
                // The extra argument 1 after beta is lambda: (1 - 1) x centre + 1 x mean leaves
                // the mean alone.
                proc->AnisoDPA1st(2, uint8_t(steps), 0.5, 2, 1, false, true, "", norm, false, "");
                ASSERT_EQ(Bitmap(), want) << "aniso " << s[0] << "x" << s[1] << " steps " << steps << " norm " << norm;
                Load(a);
                proc->DPA1stFast(2, uint8_t(steps), 0.5, 2, false, true, "", norm, false, "");
                ASSERT_EQ(Bitmap(), want) << "fast " << s[0] << "x" << s[1] << " steps " << steps << " norm " << norm;
            }
}

// Lambda 0 keeps every pixel; Lambda beyond 0..1 pushes an edge past black
// and white, where it is held.
TEST_F(AnisoDpa, LambdaEnds) {
    const Img a = MixedImage(7, 6, 3);
    PutFile(io, "ref.bmp", a);
    for (const AnisoRow& b : kAniso) {
        io.saved.clear();
        rows.clear();
        Load(a);
        (proc.get()->*b.body)(2, true, 1, 0.5, 0, true, "o.bmp", NormL2, true, "ref.bmp");
        // The image cannot change at lambda 0, yet both passes must still write their file and
        // their statistics row.
        EXPECT_EQ(Bitmap(), a) << b.caption;
        EXPECT_EQ(io.saved.size(), 2u) << b.caption;
        EXPECT_EQ(rows.size(), 2u) << b.caption;
    }
    // White columns 0..4 with a black dot, black columns 5..9 with a white
    // one: each dot's neighbours all have the other colour, so beyond 0..1
    // the blend leaves 0..255 and is held at the end it passed.
    Img dots = Uniform(10, 5, TRGBTriple{255, 255, 255});
    for (int y = 0; y < 5; ++y)
        for (int x = 5; x < 10; ++x) dots(x, y) = TRGBTriple{0, 0, 0};
    dots(2, 2) = TRGBTriple{0, 0, 0};
    dots(7, 2) = TRGBTriple{255, 255, 255};
    for (const AnisoRow& b : kAniso)
        for (double lambda : {1.5, -0.5}) {
            Load(dots);
            Aniso(b, 1, 1, 2, lambda, true, NormL1);
            const Img r = Bitmap();
            // The reference is called directly for the single pass, so beta 2 has to be converted
            // to the raw L1 scale here.
            EXPECT_EQ(r, oracle::AnisoDpaPass(dots, b.steps, NormL1, RawToNormScale(NormL1, 2), lambda))
                << b.caption << " " << lambda;
            // At lambda 1.5 the black dot gives -0.5 x 0 + 1.5 x 255 = 382.5, held to 255, and the
            // white one -0.5 x 255 = -127.5, held to 0. At lambda -0.5 the black dot gives -127.5
            // and the white one 382.5, so both keep their own colour.
            const uint8_t black = lambda > 1 ? 255 : 0, white = lambda > 1 ? 0 : 255;
            EXPECT_EQ(r(2, 2), (TRGBTriple{black, black, black})) << b.caption << " " << lambda;
            EXPECT_EQ(r(7, 2), (TRGBTriple{white, white, white})) << b.caption << " " << lambda;
        }
}

// With equal pixels the mean equals the centre v, and (1 - lambda) v + lambda v is v again for a
// lambda inside or outside 0..1. The value 255 sits at the upper limit, where a small rounding
// error upwards would have to be held.
TEST_F(AnisoDpa, FlatImageStays) {
    const Img a = Uniform(6, 5, TRGBTriple{7, 130, 255});
    for (int norm = 0; norm < kDistanceNormCount; ++norm) {
        for (const AnisoRow& b : kAniso)
            for (double lambda : {0.0, 0.4, 1.0, 1.6, -0.7}) {
                Load(a);
                Aniso(b, 2, 2, 5, lambda, true, norm);
                EXPECT_EQ(Bitmap(), a) << b.caption << " " << norm << " " << lambda;
            }
        for (const FastRow& b : kFast) {
            Load(a);
            (proc.get()->*b.body)(2, false, 2, 5, true, "", norm, false, "");
            EXPECT_EQ(Bitmap(), a) << b.caption << " " << norm;
        }
    }
    // Two black pixels are at distance 0 in every norm, Czekanowski too.
    const Img black = Uniform(5, 5, TRGBTriple{0, 0, 0});
    // The usual Czekanowski formula divides by the sum of both pixels, which is 0 / 0 for black. A
    // NaN cost would spoil the weights, so the distance has to be 0 here.
    Load(black);
    Aniso(kAniso[1], 1, 1, 5, 0.5, true, NormCzekanowski);
    EXPECT_EQ(Bitmap(), black);
    EXPECT_TRUE(messages.empty());
}

// Beta 0 weighs every path 1: a neighbour counts as often as it starts a
// path, inside (edge and diagonal neighbours) and at a corner, where the
// reflected step reaches the diagonal neighbour four times.
TEST_F(AnisoDpa, EqualWeightsCountPaths) {
    // The image is 11 wide and high so that four steps from (5, 5) stay within 1..9 and no border
    // changes the counts.
    const Img a = RandomImage(11, 11, 8);
    struct Case {
        int steps;
        int edge, diagonal; // paths from the edge and the diagonal neighbours
    };
    // Three steps: after the first there are 7 second pixels, each with 7 ways on, less one if it
    // touches the centre. An edge neighbour shares 4 neighbours with the centre, a diagonal one 2,
    // which gives 49 - 4 = 45 and 49 - 2 = 47.
    const Case cases[] = {{1, 1, 1}, {2, 7, 7}, {3, 45, 47}, {4, 287, 297}};
    const int x = 5, y = 5;
    for (const Case& c : cases) {
        int sum = 0, weights = 0;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                if (!dx && !dy) continue;
                const int n = dx && dy ? c.diagonal : c.edge;
                sum += n * a(x + dx, y + dy).rgbtGreen;
                // The counts add up to 8, 56, 368 and 2336 paths for one to four steps.
                weights += n;
            }
        const double mean = double(sum) / weights;
        // Lambda 0.5 halves the way there.
        for (double lambda : {1.0, 0.5}) {
            Load(a);
            Aniso(kAniso[c.steps - 1], 1, 1, 0, lambda, true, NormL2);
            // Repeats the blend in plain arithmetic without holding it to 0..255, which is not
            // needed for a lambda from 0 to 1.
            EXPECT_EQ(Bitmap()(x, y).rgbtGreen,
                      std::nearbyint((1 - lambda) * a(x, y).rgbtGreen + lambda * mean))
                << c.steps << " " << lambda;
        }
        // The fast table has no one-step row and starts at two steps, hence the index steps - 2
        // below.
        if (c.steps == 1) continue;
        Load(a);
        (proc.get()->*kFast[c.steps - 2].body)(1, false, 1, 0, true, "", NormL2, false, "");
        EXPECT_EQ(Bitmap()(x, y).rgbtGreen, std::nearbyint(mean)) << c.steps;
    }
    // The one-step corner: 4 x (1, 1), 2 x (1, 0), 2 x (0, 1).
    Load(a);
    Aniso(kAniso[0], 1, 1, 0, 1, true, NormL2);
    // At (0, 0) an offset of -1 is reflected to 1. The four diagonal offsets therefore all reach
    // (1, 1), and two offsets each reach (1, 0) and (0, 1), eight paths in total.
    const int sum = 4 * a(1, 1).rgbtBlue + 2 * a(1, 0).rgbtBlue + 2 * a(0, 1).rgbtBlue;
    // Dividing by 8.0 keeps the fraction; an integer division would cut it off before rounding.
    EXPECT_EQ(Bitmap()(0, 0).rgbtBlue, std::nearbyint(sum / 8.0));
}

TEST_F(AnisoDpa, CaptionsNamesAndPrefixes) {
    PutFile(io, "ref.bmp", MixedImage(5, 4, 1));
    for (const AnisoRow& b : kAniso) {
        io.saved.clear();
        rows.clear();
        Load(MixedImage(5, 4, 2));
        (proc.get()->*b.body)(2, true, 2, 0.1, 1, true, "C:/out/Output.bmp", NormL1, true, "ref.bmp");
        EXPECT_EQ(Caption(), b.caption);
        // The names carry the beta the run started with, so both say 0.1 although the second pass
        // works on 0.2. The pass number alone tells them apart.
        EXPECT_EQ(io.saved, (std::vector<std::string>{"C:/out/Output_Beta=0.1_Lambda=1_AlfaMult=2_Iter=1.bmp",
                                                       "C:/out/Output_Beta=0.1_Lambda=1_AlfaMult=2_Iter=2.bmp"}))
            << b.caption;
        ASSERT_EQ(rows.size(), 2u) << b.caption;
        // A row of the anisotropic bodies starts with beta, lambda, alpha and the pass number.
        EXPECT_EQ(rows[0].rfind("0.1; 1; 2; 1;", 0), 0u) << rows[0];
        EXPECT_EQ(rows[1].rfind("0.1; 1; 2; 2;", 0), 0u) << rows[1];
    }
    for (const FastRow& b : kFast) {
        io.saved.clear();
        rows.clear();
        Load(MixedImage(5, 4, 2));
        (proc.get()->*b.body)(2, true, 0.5, 2, false, "C:/out/Output.bmp", NormL1, true, "ref.bmp");
        EXPECT_EQ(Caption(), b.caption);
        // With mult off the tag changes from AlfaMult to AlfaAdd, and the fast bodies have no
        // lambda in the name.
        EXPECT_EQ(io.saved, (std::vector<std::string>{"C:/out/Output_Beta=2_AlfaAdd=0.5_Iter=1.bmp",
                                                       "C:/out/Output_Beta=2_AlfaAdd=0.5_Iter=2.bmp"}))
            << b.caption;
        ASSERT_EQ(rows.size(), 2u) << b.caption;
        // Without lambda the prefix is beta 2, alpha 0.5 and pass 2.
        EXPECT_EQ(rows[1].rfind("2; 0.5; 2;", 0), 0u) << rows[1];
    }
    // The second pass runs on Beta 0.2.
    const Img a = MixedImage(6, 5, 3);
    Load(a);
    proc->AnisoDPA1st(2, 3, 2, 0.1, 0.6, false, true, "", NormL2, false, "");
    EXPECT_EQ(Bitmap(), AnisoOracle(a, 3, 2, NormL2, 0.1, 2, true, 0.6));
    const Img afterOne = oracle::AnisoDpaPass(a, 3, NormL2, RawToNormScale(NormL2, 0.1), 0.6);
    // Checks the same result with both betas written out, so an error in the update inside Passes
    // cannot hide in the expected image as well.
    EXPECT_EQ(Bitmap(), oracle::AnisoDpaPass(afterOne, 3, NormL2, RawToNormScale(NormL2, 0.2), 0.6));
}

// AnisoDPA1st answers every count without a body with its notice; DPA1stFast
// runs the one-step filter for 1 and does nothing for the others.
TEST_F(AnisoDpa, Dispatchers) {
    const Img a = MixedImage(6, 5, 3);
    Load(a);
    // This run supplies the image and file names that the fast dispatchers must reproduce for a
    // count of one.
    proc->JumpingParticle(2, 1, 2, 1, true, true, "j.bmp", NormL2, false, "");
    const Img one = Bitmap();
    // A copy is needed because io.saved is cleared before each later run.
    const std::vector<std::string> oneNames = io.saved;
    // Counts just outside 1..4 and the largest uint8_t value.
    for (int steps : {0, 5, 255}) {
        Load(a);
        proc->SetUndoCaption(0, "before");
        messages.clear();
        io.saved.clear();
        proc->AnisoDPA1st(2, uint8_t(steps), 2, 1, 0.5, true, true, "j.bmp", NormL2, false, "");
        EXPECT_EQ(messages, (std::vector<std::string>{"Sorry Not implemented yet"})) << steps;
        messages.clear();
        // Both fast entry points follow the cleared message list, so a notice from either of them
        // would be seen below.
        proc->DPA1stFast(2, uint8_t(steps), 2, 1, true, true, "j.bmp", NormL2, false, "");
        proc->DPA1stFastNoStat(2, uint8_t(steps), 2, 1, true, true, "j.bmp", NormL2);
        EXPECT_TRUE(messages.empty()) << steps;
        EXPECT_EQ(Bitmap(), a) << steps;
        EXPECT_EQ(Caption(), "before");
        // The calls ask for files, so an empty list shows that no pass was run.
        EXPECT_TRUE(io.saved.empty());
    }
    // 257 is 1 for both.
    Load(a);
    // The cast keeps the low eight bits, 257 - 256 = 1, so the one-step body must run.
    proc->AnisoDPA1st(1, uint8_t(257), 1, 1, 0.5, false, true, "", NormL2, false, "");
    EXPECT_EQ(Bitmap(), AnisoOracle(a, 1, 1, NormL2, 1, 1, true, 0.5));
    EXPECT_EQ(Caption(), "Aniso DPA first 1 step");
    // Round 0 tests the entry with statistics arguments and round 1 the one without. Both must
    // give the same images, names and captions.
    for (int d = 0; d < 2; ++d) {
        io.saved.clear();
        Load(a);
        if (d == 0) proc->DPA1stFast(2, uint8_t(257), 2, 1, true, true, "j.bmp", NormL2, false, "");
        else proc->DPA1stFastNoStat(2, 1, 2, 1, true, true, "j.bmp", NormL2);
        EXPECT_EQ(Bitmap(), one);
        EXPECT_EQ(io.saved, oneNames);
        EXPECT_EQ(Caption(), "Jumping Particle");
        for (const FastRow& b : kFast) {
            Load(a);
            if (d == 0) proc->DPA1stFast(2, uint8_t(b.steps), 2, 1, false, true, "", NormL2, false, "");
            else proc->DPA1stFastNoStat(2, uint8_t(b.steps), 2, 1, false, true, "", NormL2);
            // Alpha 2 and beta 1 with mult set make the two passes run on beta 1 and 2.
            EXPECT_EQ(Bitmap(), FastOracle(a, b.steps, 2, NormL2, 1, 2, true)) << b.caption;
            EXPECT_EQ(Caption(), b.caption);
        }
    }
    for (const AnisoRow& b : kAniso) {
        Load(a);
        proc->AnisoDPA1st(2, uint8_t(b.steps), 2, 1, 0.7, false, true, "", NormL2, false, "");
        EXPECT_EQ(Bitmap(), AnisoOracle(a, b.steps, 2, NormL2, 1, 2, true, 0.7)) << b.caption;
        EXPECT_EQ(Caption(), b.caption);
    }
}

// Failures end the run with the last finished pass in the image and its files.
TEST_F(AnisoDpa, Failures) {
    const Img a = RandomImage(6, 5, 9);
    const Img tiny = MixedImage(2, 2, 1), row = MixedImage(5, 1, 2), column = MixedImage(1, 5, 3);
    // The two families have different signatures. Wrapping them in one function type lets a single
    // loop run the failure cases on all seven bodies.
    std::vector<std::pair<const char*, std::function<void(int passes, double alpha, double beta, int norm)>>> bodies;
    // The closures keep a reference to b. This holds after the loop because b refers to an element
    // of the constant table, not to a loop copy.
    for (const AnisoRow& b : kAniso)
        bodies.push_back({b.caption, [this, &b](int passes, double alpha, double beta, int norm) {
                              // Lambda 0.8, multiplied alpha and saving are fixed here; afterOne
                              // below has to use the same lambda and mode.
                              Aniso(b, passes, alpha, beta, 0.8, true, norm, true, "f.bmp");
                          }});
    for (const FastRow& b : kFast)
        bodies.push_back({b.caption, [this, &b](int passes, double alpha, double beta, int norm) {
                              (proc.get()->*b.body)(passes, true, alpha, beta, true, "f.bmp", norm, false, "");
                          }});
    for (size_t i = 0; i < bodies.size(); ++i) {
        const auto& [name, run] = bodies[i];
        // Entries 0 to 3 are the anisotropic bodies with 1 to 4 steps. Entries 4 to 6 are the fast
        // ones, so index 4 gives 4 - 2 = 2 steps.
        const int steps = i < 4 ? int(i) + 1 : int(i) - 2;
        // One pass uses beta 1 alone; the factor 1e6 takes effect after it.
        const Img afterOne = i < 4 ? AnisoOracle(a, steps, 1, NormL1, 1, 1e6, true, 0.8)
                                   : FastOracle(a, steps, 1, NormL1, 1, 1e6, true);
        struct Case {
            const char* what;
            Img image;
            int passes;
            double alpha, beta;
            int norm;
            // The image expected after the failure: the result of the last finished pass, or the
            // loaded image if none was finished.
            Img kept;
            size_t files;
            const char* message;
        };
        const char* small = "Image too small: this filter needs at least 2 x 2 pixels";
        // In the first case pass 1 runs on beta 1 and pass 2 on 1e6, where a pixel whose paths all
        // cost something loses its whole weight. One file and the first result remain, and the
        // third pass is not reached. The other cases are refused before a pass ends, so they keep
        // the loaded image and write nothing.
        std::vector<Case> cases = {
            {"underflow in pass 2", a, 3, 1e6, 1, NormL1, afterOne, 1, "Process stopped"},
            {"norm 8", a, 2, 1, 1, 8, a, 0, "Sorry :(, not implemented yet"},
            {"norm -1", a, 2, 1, 1, -1, a, 0, "Sorry :(, not implemented yet"},
            {"1 x 5", column, 1, 1, 1, NormL1, column, 0, small},
            {"5 x 1", row, 1, 1, 1, NormL1, row, 0, small},
        };
        // The size is large enough for the 2 x 2 check, so this case fails later, when the first
        // pixel turns out to have no path of four steps.
        if (steps == 4) cases.push_back({"2 x 2", tiny, 1, 1, 1, NormL1, tiny, 0, "Process stopped"});
        for (const Case& c : cases) {
            messages.clear();
            io.saved.clear();
            Load(c.image);
            proc->SetUndoCaption(0, "before");
            EXPECT_THROW(run(c.passes, c.alpha, c.beta, c.norm), EAbort) << name << ": " << c.what;
            EXPECT_EQ(messages, (std::vector<std::string>{c.message})) << name << ": " << c.what;
            EXPECT_EQ(Bitmap(), c.kept) << name << ": " << c.what;
            EXPECT_EQ(io.saved.size(), c.files) << name << ": " << c.what;
            // The caption must stay even when one pass was finished, so it may be set only after
            // the whole run has succeeded.
            EXPECT_EQ(Caption(), "before") << name << ": " << c.what;
        }
        // A negative Beta makes the weights overflow.
        Load(a);
        // The exponent turns positive and huge, so the weights leave the range of a double. This
        // must surface as EFloatError and not as EAbort, with the loaded image kept.
        EXPECT_THROW(run(1, 1, -1e6, NormL2), EFloatError) << name;
        EXPECT_EQ(Bitmap(), a);
    }
}

} // namespace
} // namespace sx
