// The walks, the triangle paths and the escaping paths: the engine's tables
// and the literal loops count the same paths, the bodies give the
// reference's bytes, and the dispatchers, captions, names and failures
// behave as the workbench expects.
#include "pathfixture.h"
#include "walks_oracle.h"

#include "noise/distances.h"
#include "noise/floaterror.h"
#include "noise/paths/walks.h"
#include "noise/rowpool.h"
#include "platform/cpu.h"
#include "platform/exceptions.h"

#include <functional>

namespace sx::walks_test {
namespace {

using oracle::Walk;
using TBody = TWalkBody;

// Ties one walk of the reference to its table row, its method and the caption that method must
// leave. row is a reference, so the table points at the walkrows entries themselves instead of
// copies.
struct BodyRow {
    const char* name;
    Walk walk;
    const TWalkRow& row;
    TBody body;
    const char* caption;
};
// The rows must stand in the order of oracle::Walk, since Body uses the enumerator as an index. A
// new walk needs its row at the matching place; otherwise the tests would compare one walk's body
// with another's loops.
const BodyRow kBodies[] = {
    {"NormalWalk2Steps", Walk::NormalWalk2Steps, walkrows::kNormalWalk2Steps, &TImagingProcNoise::NormalWalk2Steps,
     "Normal Walk 2"},
    {"NormalWalk3Steps", Walk::NormalWalk3Steps, walkrows::kNormalWalk3Steps, &TImagingProcNoise::NormalWalk3Steps,
     "Normal Walk 3"},
    {"NonReturningWalk", Walk::NonReturningWalk, walkrows::kNonReturningWalk, &TImagingProcNoise::NonReturningWalk,
     "Non comming back 3"},
    {"NonReversingWalk", Walk::NonReversingWalk, walkrows::kNonReversingWalk, &TImagingProcNoise::NonReversingWalk,
     "NRW 3"},
    {"DPARunAway", Walk::DPARunAway, walkrows::kDPARunAway, &TImagingProcNoise::DPARunAway, "DPA RunAway 3"},
    {"TrianglePath", Walk::TrianglePath, walkrows::kTrianglePath, &TImagingProcNoise::TrianglePath,
     "DPA last triangle"},
    {"EscapingPath2Steps", Walk::EscapingPath2Steps, walkrows::kEscapingPath2Steps,
     &TImagingProcNoise::EscapingPath2Steps, "ESC_last 2 steps"},
    {"EscapingPath3Steps", Walk::EscapingPath3Steps, walkrows::kEscapingPath3Steps,
     &TImagingProcNoise::EscapingPath3Steps, "ESC_last 3 steps"},
};
const BodyRow& Body(Walk w) { return kBodies[static_cast<int>(w)]; }

TPathEngine Engine(const BodyRow& b, int w, int h) {
    TPathEngine e;
    e.Prepare(WalkFilter(b.row, NormL1), w, h);
    return e;
}

// Turns counts indexed like the image into counts keyed by the offset from (x, y), the form
// TableCounts is compared in. Offsets that no path reaches have no entry.
Counts OracleCounts(const BodyRow& b, int w, int h, int x, int y) {
    std::vector<int> n;
    oracle::WalkAttachCounts(w, h, x, y, b.walk, n);
    return CountsAround(n, w, h, x, y);
}

// Every pixel of images from 2 x 2 up to past the interior of three steps
// (one-pixel sides for the walk that clamps its first step): the tables
// attach the same paths to the same pixels as the loops.
TEST(WalkPaths, TablesAgreeWithTheLoops) {
    const int sizes[][2] = {{2, 2}, {3, 3}, {2, 9}, {4, 2}, {5, 6}, {9, 8}, {1, 6}, {6, 1}, {1, 1}};
    for (const auto& s : sizes)
        for (const BodyRow& b : kBodies) {
            // All walks but NonReversingWalk mirror their first step at the border, which has
            // nowhere to go on a side of one pixel. On 1 x 1 the clamped first step always lands
            // on the centre, so tables and loops must agree on no paths at all.
            if ((s[0] == 1 || s[1] == 1) && b.walk != Walk::NonReversingWalk) continue;
            const TPathEngine e = Engine(b, s[0], s[1]);
            for (int y = 0; y < s[1]; ++y)
                for (int x = 0; x < s[0]; ++x)
                    ASSERT_EQ(TableCounts(e, x, y), OracleCounts(b, s[0], s[1], x, y))
                        << b.name << " " << s[0] << "x" << s[1] << " (" << x << "," << y << ")";
        }
}

// Path counts inside and at the borders, and with Beta 0 the paths that end
// on each pixel of the window (rows top to bottom), tables and loops alike.
TEST(WalkPaths, CountsInsideAndAtTheBorders) {
    struct Case {
        Walk walk;
        const char* where;
        int w, h, x, y, paths;
        std::vector<int> window; // row by row around the centre, when given
    };
    // Inside, the totals follow from the choices per step: 8 x 8 = 64 and 8 x 8 x 8 = 512. The
    // non-returning walk loses the 24 paths that end on the centre, 488; the non-reversing one has
    // 7 choices after its first step, 8 x 7 x 7 = 392. In a corner, mirroring puts four first
    // steps on the diagonal neighbour, with 8 second steps each, and two on each side neighbour,
    // with 7: 32 + 28 = 60.
    const Case cases[] = {
        {Walk::NormalWalk2Steps, "inside", 11, 11, 5, 5, 64,
         {1, 2, 3, 2, 1, 2, 2, 4, 2, 2, 3, 4, 8, 4, 3, 2, 2, 4, 2, 2, 1, 2, 3, 2, 1}},
        {Walk::NormalWalk3Steps, "inside", 11, 11, 5, 5, 512,
         {1, 3, 6, 7, 6, 3, 1, 3, 6, 12, 12, 12, 6, 3, 6, 12, 27, 27, 27, 12, 6, 7, 12, 27, 24, 27, 12, 7,
          6, 12, 27, 27, 27, 12, 6, 3, 6, 12, 12, 12, 6, 3, 1, 3, 6, 7, 6, 3, 1}},
        {Walk::NonReturningWalk, "inside", 11, 11, 5, 5, 488,
         {1, 3, 6, 7, 6, 3, 1, 3, 6, 12, 12, 12, 6, 3, 6, 12, 27, 27, 27, 12, 6, 7, 12, 27, 0, 27, 12, 7,
          6, 12, 27, 27, 27, 12, 6, 3, 6, 12, 12, 12, 6, 3, 1, 3, 6, 7, 6, 3, 1}},
        {Walk::NonReversingWalk, "inside", 11, 11, 5, 5, 392,
         {1, 3, 6, 7, 6, 3, 1, 3, 6, 12, 12, 12, 6, 3, 6, 12, 12, 12, 12, 12, 6, 7, 12, 12, 24, 12, 12, 7,
          6, 12, 12, 12, 12, 12, 6, 3, 6, 12, 12, 12, 6, 3, 1, 3, 6, 7, 6, 3, 1}},
        {Walk::DPARunAway, "inside", 11, 11, 5, 5, 184,
         {1, 3, 6, 7, 6, 3, 1, 3, 6, 5, 4, 5, 6, 3, 6, 5, 0, 0, 0, 5, 6, 7, 4, 0, 0, 0, 4, 7,
          6, 5, 0, 0, 0, 5, 6, 3, 6, 5, 4, 5, 6, 3, 1, 3, 6, 7, 6, 3, 1}},
        {Walk::TrianglePath, "inside", 11, 11, 5, 5, 24, {2, 4, 2, 4, 0, 4, 2, 4, 2}},
        {Walk::EscapingPath2Steps, "inside", 11, 11, 5, 5, 32, {}},
        {Walk::EscapingPath3Steps, "inside", 11, 11, 5, 5, 104, {}},
        {Walk::NormalWalk2Steps, "corner", 4, 4, 0, 0, 60, {}},
        {Walk::NormalWalk3Steps, "corner", 4, 4, 0, 0, 416, {}},
        {Walk::NonReturningWalk, "corner", 4, 4, 0, 0, 388, {}},
        {Walk::NonReversingWalk, "corner", 4, 4, 0, 0, 165, {}},
        {Walk::DPARunAway, "corner", 4, 4, 0, 0, 152, {}},
        {Walk::TrianglePath, "corner", 3, 3, 0, 0, 16, {}},
        {Walk::TrianglePath, "left column", 5, 5, 0, 2, 20, {}},
        {Walk::TrianglePath, "pixel (1, 1)", 4, 4, 1, 1, 32, {}},
        {Walk::TrianglePath, "left column, row 1", 4, 4, 0, 1, 23, {}},
        {Walk::EscapingPath2Steps, "corner", 6, 6, 0, 0, 32, {}},
        {Walk::EscapingPath2Steps, "second column", 7, 7, 1, 3, 25, {}},
        {Walk::EscapingPath2Steps, "3 x 4, worst pixel", 3, 4, 1, 1, 9, {}},
    };
    for (const Case& c : cases) {
        const BodyRow& b = Body(c.walk);
        SCOPED_TRACE(std::string(b.name) + " " + c.where);
        const Counts table = TableCounts(Engine(b, c.w, c.h), c.x, c.y), loops = OracleCounts(b, c.w, c.h, c.x, c.y);
        // Both sides are held to the written number, so an error that tables and loops share would
        // still show.
        EXPECT_EQ(Total(table), c.paths);
        EXPECT_EQ(Total(loops), c.paths);
        if (c.window.empty()) continue;
        // A window of side 2r + 1 has 9, 25 or 49 entries for r of 1, 2 or 3.
        const int r = c.window.size() == 9 ? 1 : c.window.size() == 25 ? 2 : 3;
        Counts want;
        // Zeros are left out because Counts holds no entry for them, and an added zero would make
        // the maps differ. With r = 1 the offset (0, -1) reads entry 1, which is 4 for the
        // triangles.
        for (int j = -r; j <= r; ++j)
            for (int i = -r; i <= r; ++i)
                if (int n = c.window[static_cast<size_t>((j + r) * (2 * r + 1) + i + r)]) want[{i, j}] = n;
        EXPECT_EQ(table, want);
        EXPECT_EQ(loops, want);
    }
    // Escaping paths end on the ring at distance 2 (3) inside.
    for (Walk w : {Walk::EscapingPath2Steps, Walk::EscapingPath3Steps}) {
        const Counts c = OracleCounts(Body(w), 11, 11, 5, 5);
        const int ring = w == Walk::EscapingPath2Steps ? 2 : 3;
        // The square ring at distance r has 8r pixels, 16 and 24 here, and the size demands that
        // each of them is reached. The centre (5, 5) of 11 x 11 has 5 pixels on every side, so no
        // border takes part.
        EXPECT_EQ(c.size(), static_cast<size_t>(8 * ring));
        for (const auto& [at, n] : c) EXPECT_EQ(std::max(std::abs(at.first), std::abs(at.second)), ring);
    }
}

TEST(WalkPaths, SquaredPixelDistance) {
    EXPECT_EQ(SquaredPixelDistance(0, 0, 3, 4), 25);
    EXPECT_EQ(SquaredPixelDistance(5, 5, 5, 5), 0);
    EXPECT_EQ(SquaredPixelDistance(2, 7, -1, 3), 25);
}

// Adds two ways of running a filter to the fixture: Oracle repeats the reference's pass with Beta
// changing in between, and Run calls a body on proc. The tests compare Bitmap() with what Oracle
// returns.
struct Walks : PathFixture {
    // The reference's passes; a pass that stops leaves the one before.
    static Img Oracle(Img a, Walk w, int passes, int norm, double beta, double alpha, bool mult,
                      bool* stopped = nullptr) {
        if (stopped) *stopped = false;
        for (int p = 0; p < passes; ++p) {
            try {
                // If WalkPass throws, the assignment does not happen, so a still holds the last
                // finished pass, or the input if the first one stopped.
                a = oracle::WalkPass(a, w, norm, RawToNormScale(norm, beta));
            } catch (const oracle::PathStop&) {
                // Without a place to report the stop, the exception goes on to the test, which
                // then fails instead of comparing with an unfinished result.
                if (!stopped) throw;
                *stopped = true;
                return a;
            }
            // Beta changes after a pass, so the first pass uses it as given: 3 with alpha 0.5
            // gives 3 and 1.5 when multiplied, 3 and 3.5 when added.
            beta = mult ? beta * alpha : beta + alpha;
        }
        return a;
    }
    void Run(const BodyRow& b, int passes, double alpha, double beta, bool mult, int norm, bool toFile = false,
             const std::string& out = "") {
        (proc.get()->*b.body)(passes, toFile, alpha, beta, mult, out, norm);
    }
};

// Each image goes through the reference once and through the body under three settings, which must
// all give the same bytes; neither the instruction set limit nor the number of threads may show in
// the result.
TEST_F(Walks, DifferentialAgainstTheReference) {
    // All-border images up to ones with an interior of three steps, images
    // where some pixel has no path, one-pixel sides for the clamping walk;
    // rows enough for several bands and their margins.
    const int sizes[][2] = {{2, 2}, {3, 3}, {4, 2}, {2, 9}, {5, 6}, {9, 9}, {17, 5}, {6, 21}, {1, 6}, {6, 1}};
    // ASSERT_EQ leaves the test by a plain return, so the limit is reset in a destructor;
    // otherwise a failure would leave later tests at the lower level.
    struct IsaGuard {
        ~IsaGuard() { LimitIsa(TIsa::Avx512); }
    } guard;
    const std::pair<TIsa, int> settings[] = {{TIsa::Avx512, 1}, {TIsa::Avx512, 3}, {TIsa::Sse2, 1}};
    unsigned seed = 21;
    for (const auto& s : sizes)
        for (const BodyRow& b : kBodies) {
            if ((s[0] == 1 || s[1] == 1) && b.walk != Walk::NonReversingWalk) continue; // refused below
            for (int norm = 0; norm < kDistanceNormCount; ++norm) {
                const Img a = MixedImage(s[0], s[1], seed++);
                bool stopped;
                const Img want = Oracle(a, b.walk, 2, norm, 3, 0.5, true, &stopped);
                for (auto [level, threads] : settings) {
                    LimitIsa(level);
                    ScopedFilterThreads t(threads);
                    Load(a);
                    messages.clear();
                    const std::string what = std::string(b.name) + " " + std::to_string(s[0]) + "x" +
                                             std::to_string(s[1]) + " norm " + std::to_string(norm) + " threads " +
                                             std::to_string(threads) + " level " + std::to_string(int(level));
                    if (stopped) {
                        EXPECT_THROW(Run(b, 2, 0.5, 3, true, norm), EAbort) << what;
                        EXPECT_EQ(messages, std::vector<std::string>{"Process stopped"}) << what;
                    } else {
                        Run(b, 2, 0.5, 3, true, norm);
                    }
                    // This holds for both outcomes: after a stop, want is the last finished pass,
                    // and the body must leave the same image behind.
                    ASSERT_EQ(Bitmap(), want) << what;
                }
            }
        }
    // Rows between reporting rows one block at a time.
    LimitIsa(TIsa::Avx512);
    Listen();
    const Img a = MixedImage(7, 30, 5);
    for (const BodyRow& b : kBodies) {
        Load(a);
        // Here alpha is added, giving Beta 1 and 3, while the runs above multiply.
        Run(b, 2, 2, 1, false, NormL1);
        EXPECT_EQ(Bitmap(), Oracle(a, b.walk, 2, NormL1, 1, 2, false)) << b.name;
    }
}

// What the images become, and where a run stops before changing anything.
TEST_F(Walks, Behaviour) {
    const TRGBTriple grey{90, 120, 150};
    Img dot = Uniform(7, 7, grey);
    dot(3, 3) = TRGBTriple{250, 0, 10};
    struct Case {
        const char* what;
        Walk walk;
        Img image;
        Img want; // empty: stops with `message`, the image unchanged
        const char* message;
    };
    const char* tooSmall = "Image too small: this filter needs at least 2 x 2 pixels";
    // An escaping path needs a pixel more than 1 (2) away: the centre of 3 x 3 (5 x 5) has none,
    // while one more row gives it some. The run-away needs a squared distance of at least 4 for
    // its third pixel, and the largest from the centre of 3 x 3 or within 2 x 2 is 2. In 4 x 2
    // every pixel has a column two away.
    std::vector<Case> cases = {
        {"deviating pixel", Walk::TrianglePath, dot, Img(), nullptr},
        {"2 steps on 3 x 3", Walk::EscapingPath2Steps, MixedImage(3, 3, 1), {}, "Process stopped"},
        {"2 steps on 3 x 4", Walk::EscapingPath2Steps, MixedImage(3, 4, 2), Img(), nullptr},
        {"3 steps on 5 x 5", Walk::EscapingPath3Steps, MixedImage(5, 5, 3), {}, "Process stopped"},
        {"3 steps on 5 x 6", Walk::EscapingPath3Steps, MixedImage(5, 6, 4), Img(), nullptr},
        {"3 steps on 2 x 9", Walk::EscapingPath3Steps, MixedImage(2, 9, 5), Img(), nullptr},
        {"run-away on 2 x 2", Walk::DPARunAway, MixedImage(2, 2, 6), {}, "Process stopped"},
        {"run-away on 3 x 3", Walk::DPARunAway, MixedImage(3, 3, 7), {}, "Process stopped"},
        {"run-away on 4 x 2", Walk::DPARunAway, MixedImage(4, 2, 8), Img(), nullptr},
        {"non-reversing on 1 x 6", Walk::NonReversingWalk, MixedImage(1, 6, 9), Img(), nullptr},
    };
    // The mean of equal colours is that colour whatever the weights, and 6 x 5 gives every walk a
    // path from each pixel, so uniform images must come through unchanged.
    for (const BodyRow& b : kBodies) {
        cases.push_back({"uniform", b.walk, Uniform(6, 5, grey), Uniform(6, 5, grey), nullptr});
        if (b.walk != Walk::NonReversingWalk)
            cases.push_back({"1 x 6", b.walk, MixedImage(1, 6, 10), {}, tooSmall});
    }
    for (Case& c : cases) {
        const BodyRow& b = Body(c.walk);
        SCOPED_TRACE(std::string(b.name) + ": " + c.what);
        const bool runs = c.message == nullptr;
        // An empty want on a run meant to finish is filled in from the reference with one pass at
        // Beta 2, which is why the loop takes c by plain reference.
        if (runs && c.want.Cols() == 0) c.want = Oracle(c.image, c.walk, 1, NormL2, 2, 1, true);
        messages.clear();
        Load(c.image);
        // A marker for both outcomes: a finished run replaces it by the filter's caption, a
        // stopped one must leave it.
        proc->SetUndoCaption(0, "before");
        if (runs) {
            Run(b, 1, 1, 2, true, NormL2);
            EXPECT_EQ(Caption(), b.caption);
        } else {
            EXPECT_THROW(Run(b, 1, 1, 2, true, NormL2), EAbort);
            EXPECT_EQ(messages, std::vector<std::string>{c.message});
            EXPECT_EQ(Caption(), "before");
        }
        EXPECT_EQ(Bitmap(), runs ? c.want : c.image);
    }
    // Its own colour never enters the triangles' mean, and its neighbours agree.
    Load(dot);
    proc->TrianglePath(1, false, 1, 2, true, "", NormL2);
    EXPECT_EQ(Bitmap()(3, 3), grey);
}

// Every body: its caption and names; no pass still captions and changes the view.
TEST_F(Walks, CaptionsNamesAndNoPass) {
    const Img a = MixedImage(6, 7, 2);
    for (const BodyRow& b : kBodies) {
        for (int passes : {2, 0}) {
            io.saved.clear();
            view.imageChanges = 0;
            Load(a);
            proc->SetUndoCaption(0, "before");
            Run(b, passes, 0.5, 2, false, NormL1, true, "C:/out/Output.bmp");
            EXPECT_EQ(Caption(), b.caption) << b.name;
            EXPECT_EQ(view.imageChanges, 1) << b.name;
            EXPECT_TRUE(rows.empty()) << b.name;
            if (passes == 0) {
                EXPECT_EQ(Bitmap(), a) << b.name;
                EXPECT_TRUE(io.saved.empty()) << b.name;
            } else {
                // Both names carry the starting Beta, although the second pass runs with 2.5; only
                // Iter tells the passes apart.
                EXPECT_EQ(io.saved, (std::vector<std::string>{"C:/out/Output_Beta=2_AlfaAdd=0.5_Iter=1.bmp",
                                                               "C:/out/Output_Beta=2_AlfaAdd=0.5_Iter=2.bmp"}))
                    << b.name;
            }
        }
    }
}

// Steps 1 is the one-step filter with MaskSize 1; 2, 3 the bodies; 4 the
// notice for the escaping paths; any other count leaves everything as it was.
TEST_F(Walks, Dispatchers) {
    const Img a = MixedImage(6, 7, 3);
    using TDispatch = std::function<void(TImagingProcNoise&, int steps)>;
    struct Dispatcher {
        const char* name;
        TDispatch run;
        Walk two, three;
        const char* four; // the message of Steps 4
    };
    const Dispatcher dispatchers[] = {
        {"NormalWalk",
         [](auto& p, int s) { p.NormalWalk(2, uint8_t(s), 2, 1, true, true, "j.bmp", NormL2); },
         Walk::NormalWalk2Steps, Walk::NormalWalk3Steps, nullptr},
        {"EscapingPath",
         [](auto& p, int s) { p.EscapingPath(2, uint8_t(s), 2, 1, true, true, "j.bmp", NormL2); },
         Walk::EscapingPath2Steps, Walk::EscapingPath3Steps, "Sorry :(, not implemented yet"},
    };
    Load(a);
    proc->JumpingParticle(2, 1, 2, 1, true, true, "j.bmp", NormL2, false, "");
    // The direct call sets the standard for Steps 1. Its bytes and file names are copied now,
    // because io.saved is cleared before each dispatcher run.
    const Img one = Bitmap();
    const std::vector<std::string> oneNames = io.saved;
    EXPECT_EQ(oneNames.front(), "j_Beta=1_AlfaMult=2_A=1_Iter=1.bmp");
    for (const Dispatcher& d : dispatchers) {
        SCOPED_TRACE(d.name);
        // Steps travels as a uint8_t, so 255 is the largest count a caller can pass.
        for (int steps : {0, 4, 5, 255}) {
            io.saved.clear();
            progress.clear();
            messages.clear();
            Listen();
            Load(a);
            proc->SetUndoCaption(0, "before");
            d.run(*proc, steps);
            EXPECT_EQ(Bitmap(), a) << steps;
            EXPECT_EQ(Caption(), "before") << steps;
            EXPECT_TRUE(io.saved.empty() && progress.empty()) << steps;
            const char* message = steps == 4 ? d.four : nullptr;
            EXPECT_EQ(messages, message ? std::vector<std::string>{message} : std::vector<std::string>{}) << steps;
            proc->OnProgressNoise = nullptr;
        }
        io.saved.clear();
        Load(a);
        d.run(*proc, 1);
        EXPECT_EQ(Bitmap(), one);
        EXPECT_EQ(io.saved, oneNames);
        EXPECT_EQ(Caption(), "Jumping Particle");
        for (Walk w : {d.two, d.three}) {
            io.saved.clear();
            Load(a);
            d.run(*proc, w == d.two ? 2 : 3);
            // Two passes with Beta 1 and 2. The names of these bodies have no A part, unlike those
            // of the one-step filter.
            EXPECT_EQ(Bitmap(), Oracle(a, w, 2, NormL2, 1, 2, true)) << Body(w).name;
            EXPECT_EQ(Caption(), Body(w).caption);
            EXPECT_EQ(io.saved.front(), "j_Beta=1_AlfaMult=2_Iter=1.bmp");
        }
    }
}

// Failures end the run with the last finished pass in the image and its files.
TEST_F(Walks, Failures) {
    const Img a = RandomImage(6, 7, 9);
    for (const BodyRow& b : kBodies) {
        struct Case {
            const char* what;
            std::function<void()> run;
            Img kept;
            size_t files;
            const char* message;
        };
        // The returned lambda runs after this one has ended, so it copies passes, alpha, beta and
        // norm; capturing them by reference would leave it with dead parameters.
        auto run = [&](int passes, double alpha, double beta, int norm) {
            return [=, this] { Run(b, passes, alpha, beta, true, norm, true, "f.bmp"); };
        };
        // Pass 2 runs with Beta 1e6, where the weights fall to 0. Three passes are asked for, yet
        // only the first one's image and file remain. Norms 8 and -1 stop the run before any pass,
        // so the image is still a and no file is written.
        const Case cases[] = {
            {"underflow in pass 2", run(3, 1e6, 1, NormL1), Oracle(a, b.walk, 1, NormL1, 1, 1e6, true), 1,
             "Process stopped"},
            {"norm 8", run(2, 1, 1, 8), a, 0, "Sorry :(, not implemented yet"},
            {"norm -1", run(2, 1, 1, -1), a, 0, "Sorry :(, not implemented yet"},
        };
        for (const Case& c : cases) {
            messages.clear();
            io.saved.clear();
            view.imageChanges = 0;
            Load(a);
            proc->SetUndoCaption(0, "before");
            EXPECT_THROW(c.run(), EAbort) << b.name << ": " << c.what;
            EXPECT_EQ(messages, (std::vector<std::string>{c.message})) << b.name << ": " << c.what;
            EXPECT_EQ(Bitmap(), c.kept) << b.name << ": " << c.what;
            EXPECT_EQ(io.saved.size(), c.files) << b.name << ": " << c.what;
            // Caption and view belong to a full run: after a failure they must be as before, even
            // where the image already holds a finished pass.
            EXPECT_EQ(Caption(), "before") << b.name << ": " << c.what;
            EXPECT_EQ(view.imageChanges, 0) << b.name << ": " << c.what;
        }
        // A negative Beta makes the weights overflow.
        Load(a);
        // The type is EFloatError, not the EAbort of the cases above, and with a single pass asked
        // for the image must stay as loaded.
        EXPECT_THROW(Run(b, 1, 1, -1e6, true, NormL2), EFloatError) << b.name;
        EXPECT_EQ(Bitmap(), a);
    }
}

} // namespace
} // namespace sx::walks_test
