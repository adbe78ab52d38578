// The one-step path members, vector and per channel: the production rows
// against the literal references, the window and its border rule, names and
// failures.
#include "jumpingparticle_oracle.h"
#include "pathfixture.h"

#include "noise/distances.h"
#include "noise/paths/jumpingparticle.h"
#include "noise/rowpool.h"
#include "platform/exceptions.h"

#include <limits>

namespace sx {
namespace {

// Adds multi-pass references to the fixture by running the one-pass oracle repeatedly, each pass
// on the result of the one before.
struct JumpingParticle : PathFixture {
    // Passes of the vector member, the schedule applied as the frame does.
    static Img VectorOracle(Img a, int passes, int m, int norm, double beta, double alpha, bool mult) {
        // Beta is stepped after the pass, so the first pass runs at the given value: Beta 2.5 with
        // Alpha 3 multiplied gives 2.5, then 7.5. The schedule works on the plain Beta, and the
        // norm's scale is applied afresh to each pass's value.
        for (int p = 0; p < passes; ++p) {
            a = oracle::JumpingParticlePass(a, m, norm, RawToNormScale(norm, beta));
            beta = mult ? beta * alpha : beta + alpha;
        }
        return a;
    }
    // Beta goes to the pass as it is, since there is no norm to scale it for. Beta 4 with Alpha
    // -0.5 added gives 4, then 3.5.
    static Img ChannelOracle(Img a, int passes, int m, double beta, double alpha, bool mult) {
        for (int p = 0; p < passes; ++p) {
            a = oracle::JumpingParticleRGBPass(a, m, beta);
            beta = mult ? beta * alpha : beta + alpha;
        }
        return a;
    }
};

TEST_F(JumpingParticle, DifferentialAgainstTheReference) {
    // Several of these images are narrower or lower than the window, so that with m = 3 a row of
    // offsets clamps at both borders at once.
    const int sizes[][2] = {{1, 1}, {1, 7}, {7, 1}, {2, 2}, {3, 3}, {9, 7}, {17, 5}};
    unsigned seed = 1;
    for (int threads : {1, 3}) {
        ScopedFilterThreads t(threads);
        for (const auto& s : sizes)
            for (int m = 1; m <= 3; ++m) {
                // A new seed for each size and mask gives different pixels each time, while a
                // failure can still be repeated because the sequence of seeds is fixed.
                const Img a = MixedImage(s[0], s[1], seed++);
                for (int norm = 0; norm < kDistanceNormCount; ++norm) {
                    Load(a);
                    // The member takes Alpha before Beta, the reference Beta before Alpha: both
                    // run here with Beta 2.5 and Alpha 3.
                    proc->JumpingParticle(2, uint8_t(m), 3, 2.5, false, true, "", norm, false, "");
                    ASSERT_EQ(Bitmap(), VectorOracle(a, 2, m, norm, 2.5, 3, true))
                        << s[0] << "x" << s[1] << " m=" << m << " norm=" << norm << " threads=" << threads;
                }
                Load(a);
                proc->JumpingParticleRGBChannels(2, uint8_t(m), -0.5, 4, false, false, "");
                ASSERT_EQ(Bitmap(), ChannelOracle(a, 2, m, 4, -0.5, false))
                    << s[0] << "x" << s[1] << " m=" << m << " threads=" << threads;
            }
    }
    // Large enough for the table of squared differences.
    const Img a = MixedImage(80, 60, 99);
    // With a single pass Alpha is never applied, so its value 1 has no effect on the expected
    // image.
    for (int norm : {NormL2, NormSquaredL2}) {
        Load(a);
        proc->JumpingParticle(1, 3, 1, 5, false, true, "", norm, false, "");
        EXPECT_EQ(Bitmap(), VectorOracle(a, 1, 3, norm, 5, 1, true)) << norm;
    }
    // Rows between reporting rows a few at a time, the rows run ahead of
    // them on the threads, in runs that end inside the image.
    Listen();
    for (auto [w, h] : {std::pair{9, 37}, {6, 70}}) {
        const Img b = MixedImage(w, h, seed++);
        // The references are computed once, outside the loop over thread counts, because the
        // result must be the same bits for 1, 3 and 8 threads.
        const Img vector = VectorOracle(b, 2, 2, NormL2, 2.5, 3, true), channels = ChannelOracle(b, 2, 1, 4, -0.5, false);
        for (int threads : {1, 3, 8}) {
            ScopedFilterThreads t(threads);
            Load(b);
            proc->JumpingParticle(2, 2, 3, 2.5, false, true, "", NormL2, false, "");
            ASSERT_EQ(Bitmap(), vector) << w << "x" << h << " threads=" << threads;
            Load(b);
            proc->JumpingParticleRGBChannels(2, 1, -0.5, 4, false, false, "");
            ASSERT_EQ(Bitmap(), channels) << w << "x" << h << " threads=" << threads;
        }
    }
}

TEST_F(JumpingParticle, UniformImageStays) {
    // All neighbours have the centre's colour, so each cost is 0 and each weight 1, however large
    // Beta is. The mean is then the colour itself, and even Beta 1e6, doubled after each pass,
    // cannot bring the sum of weights to zero.
    const Img a = Uniform(5, 4, TRGBTriple{7, 130, 255});
    for (double beta : {0.0, 1.0, 1e6}) {
        for (int norm = 0; norm < kDistanceNormCount; ++norm) {
            Load(a);
            proc->JumpingParticle(3, 2, 2, beta, false, true, "", norm, false, "");
            EXPECT_EQ(Bitmap(), a) << beta << " " << norm;
        }
        Load(a);
        proc->JumpingParticleRGBChannels(3, 2, 2, beta, false, true, "");
        EXPECT_EQ(Bitmap(), a) << beta;
    }
}

// Beta 0: every weight 1. The interior pixel is the mean of its window
// without itself, halves rounded to even; the corner counts itself 3 times,
// its right and lower neighbours twice and the diagonal one once.
TEST_F(JumpingParticle, WindowAndBorderRule) {
    Img a(3, 3);
    const int red[3][3] = {{0, 8, 40}, {16, 255, 2}, {32, 4, 1}};
    const int green[3][3] = {{0, 8, 40}, {16, 9, 2}, {32, 1, 1}}; // 100 / 8 = 12.5
    const int blue[3][3] = {{0, 8, 40}, {16, 9, 2}, {32, 4, 6}};  // 108 / 8 = 13.5
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            a(x, y) = TRGBTriple{uint8_t(blue[y][x]), uint8_t(green[y][x]), uint8_t(red[y][x])};
    // Adding 0.5 and cutting off in the conversion to int rounds to nearest: 12.875 + 0.5 = 13.375
    // gives 13. The shortcut holds because the mean is not a half.
    const int centre = (0 + 8 + 40 + 16 + 2 + 32 + 4 + 1) / 8.0 + 0.5; // 103 / 8 = 12.875
    const int corner = std::nearbyint((3 * 0 + 2 * 8 + 2 * 16 + 255) / 8.0); // 303 / 8 = 37.875
    for (int member = 0; member < 2; ++member) {
        // Two very different reds at the centre show whether it is counted by mistake: with it the
        // mean would be 358 / 9, about 40, for 255 and 103 / 9, about 11, for 0, instead of 13
        // both times.
        for (int own : {255, 0}) {
            Img b = a;
            b(1, 1).rgbtRed = uint8_t(own);
            Load(b);
            if (member == 0) {
                proc->JumpingParticle(1, 1, 1, 0, false, true, "", NormL2, false, "");
            } else {
                proc->JumpingParticleRGBChannels(1, 1, 1, 0, false, true, "");
            }
            const Img r = Bitmap();
            EXPECT_EQ(r(1, 1).rgbtRed, centre) << member; // never its own colour
            EXPECT_EQ(r(1, 1).rgbtGreen, 12) << member;
            EXPECT_EQ(r(1, 1).rgbtBlue, 14) << member;
            // The corner's window contains the centre pixel, so its expected value 38 holds only
            // while that pixel's red is 255; with 0 the mean would be 48 / 8 = 6.
            if (own == 255) {
                EXPECT_EQ(r(0, 0).rgbtRed, corner) << member;
            }
        }
    }
}

TEST_F(JumpingParticle, TinyImagesRun) {
    // With one pixel and m = 3 all 48 offsets clamp to the pixel itself. Each has cost 0 and
    // weight 1, so the vector member finds a sum of 48 and does not stop with a message.
    const Img one = Uniform(1, 1, TRGBTriple{1, 2, 3});
    Load(one);
    proc->JumpingParticle(2, 3, 1, 1, false, true, "", NormL1, false, "");
    EXPECT_EQ(Bitmap(), one);
    Load(one);
    proc->JumpingParticleRGBChannels(2, 3, 1, 1, false, true, "");
    EXPECT_EQ(Bitmap(), one);
    EXPECT_TRUE(messages.empty());
}

// A channel constant over the window keeps its value, whatever the others do.
TEST_F(JumpingParticle, ConstantChannelKeepsItsValue) {
    Img a = MixedImage(6, 5, 8);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) a(x, y).rgbtGreen = 77;
    Load(a);
    // Each channel is weighed by its own differences. Green's are all 0, so its weights stay 1 at
    // Beta 30 while red and blue have different ones.
    proc->JumpingParticleRGBChannels(2, 2, 1, 30, false, true, "");
    const Img r = Bitmap();
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) ASSERT_EQ(r(x, y).rgbtGreen, 77) << x << "," << y;
}

TEST_F(JumpingParticle, NamesCaptionsAndNotices) {
    Load(MixedImage(4, 3, 2));
    // Both file names carry the starting Beta 2, although the second pass runs at 2.5; only the
    // Iter part tells the passes apart.
    proc->JumpingParticle(2, 1, 0.5, 2, true, false, "C:/out/Output.bmp", NormL1, false, "");
    EXPECT_EQ(io.saved, (std::vector<std::string>{"C:/out/Output_Beta=2_AlfaAdd=0.5_A=1_Iter=1.bmp",
                                                   "C:/out/Output_Beta=2_AlfaAdd=0.5_A=1_Iter=2.bmp"}));
    EXPECT_EQ(Caption(), "Jumping Particle");
    // The vector member's image-changed notice needs a progress handler.
    EXPECT_EQ(view.imageChanges, 0);
    Listen();
    proc->JumpingParticleNoStat(1, 1, 1, 1, false, true, "", NormL1);
    EXPECT_EQ(view.imageChanges, 1);
    // With the handler removed again, the count still has to rise from 1 to 2 below: the
    // per-channel member gives its notice without one.
    proc->OnProgressNoise = nullptr;
    io.saved.clear();
    Load(MixedImage(4, 3, 2));
    proc->JumpingParticleRGBChannels(1, 3, 2, 0.25, true, true, "rgb.png");
    EXPECT_EQ(io.saved, (std::vector<std::string>{"rgb_Beta=0.25_AlfaMult=2_A=3_Iter=1.png"}));
    EXPECT_EQ(view.imageChanges, 2);
    EXPECT_EQ(Caption(), "Jumping Particle");
    // No pass: unchanged, captioned.
    const Img a = MixedImage(4, 3, 5);
    Load(a);
    proc->JumpingParticleRGBChannels(0, 1, 2, 1, false, true, "");
    EXPECT_EQ(Bitmap(), a);
    EXPECT_EQ(Caption(), "Jumping Particle");
}

TEST_F(JumpingParticle, StatisticsRows) {
    const Img ref = MixedImage(5, 4, 6);
    PutFile(io, "ref.bmp", ref);
    Load(MixedImage(5, 4, 7));
    proc->JumpingParticle(2, 1, 1, 2, false, true, "", NormL1, true, "ref.bmp");
    ASSERT_EQ(rows.size(), 2u);
    // rfind with position 0 tests for a prefix, so the measures that follow in the row are not
    // compared. The third number is the pass.
    EXPECT_EQ(rows[0].rfind("2; 1; 1;", 0), 0u);
    EXPECT_EQ(rows[1].rfind("2; 1; 2;", 0), 0u);
    // An unreadable reference ends the run before the first pass.
    const Img a = Bitmap();
    EXPECT_THROW(proc->JumpingParticle(1, 1, 1, 2, false, true, "", NormL1, true, "none.bmp"), EInOutError);
    EXPECT_EQ(Bitmap(), a);
}

// Failures end the run with the last finished pass in the image and its file.
TEST_F(JumpingParticle, Failures) {
    const Img a = RandomImage(6, 5, 3);
    // Equal to a but a separate object: the cases refer to it by reference, and its address marks
    // those in which no pass finishes.
    const Img none = a;
    // The images expected when the first pass, at Beta 1, succeeds and a later one fails. Alpha
    // does not matter for a single pass.
    const Img l2 = VectorOracle(a, 1, 1, NormL2, 1, 1, true);
    const Img canberra = VectorOracle(a, 1, 1, NormCanberra, 1, 1, true);
    const Img channels = ChannelOracle(a, 1, 1, 1, 1, true);
    struct Case {
        const char* what;
        std::function<void(TImagingProcNoise&)> run;
        const Img& kept;
        const char* message; // shown before the silent abort, else the EFloatError's text
        // Each case sets exactly one of message and error, and the loop below chooses its kind of
        // check by whether message is null.
        const char* error;
    };
    // Failures before the first finished pass keep the loaded image. In the underflow case pass 1
    // runs at Beta 1 and pass 2 at 1e6, which L2 scales to about 1307: a neighbour at distance 1
    // then weighs exp(-1307), which is 0 in a Double. In the additive Canberra case Beta goes from
    // 1 to -1999999, and the weights overflow in pass 2.
    const Case cases[] = {
        {"mask 0", [](auto& p) { p.JumpingParticle(2, 0, 1, 1, true, true, "f.bmp", NormL1, false, ""); }, none,
         "Process stopped", nullptr},
        {"norm 8", [](auto& p) { p.JumpingParticle(2, 1, 1, 1, true, true, "f.bmp", 8, false, ""); }, none,
         "Sorry, Not implemented yet", nullptr},
        {"norm -1", [](auto& p) { p.JumpingParticle(2, 1, 1, 1, true, true, "f.bmp", -1, false, ""); }, none,
         "Sorry, Not implemented yet", nullptr},
        {"underflow", [](auto& p) { p.JumpingParticle(3, 1, 1e6, 1, true, true, "f.bmp", NormL2, false, ""); }, l2,
         "Process stopped", nullptr},
        {"negative beta", [](auto& p) { p.JumpingParticle(2, 1, 1, -1e6, true, true, "f.bmp", NormL1, false, ""); },
         none, nullptr, "Floating point overflow"},
        {"schedule turns negative",
         [](auto& p) { p.JumpingParticle(2, 1, -2e6, 1, true, false, "f.bmp", NormCanberra, false, ""); }, canberra,
         nullptr, "Floating point overflow"},
        {"channels, mask 0", [](auto& p) { p.JumpingParticleRGBChannels(2, 0, 1, 1, true, true, "f.bmp"); }, none,
         nullptr, "Invalid floating point operation"},
        {"channels, underflow", [](auto& p) { p.JumpingParticleRGBChannels(2, 1, 1e9, 1, true, true, "f.bmp"); },
         channels, nullptr, "Invalid floating point operation"},
        {"channels, negative beta",
         [](auto& p) { p.JumpingParticleRGBChannels(2, 1, 1, -1e6, true, true, "f.bmp"); }, none, nullptr,
         "Floating point overflow"},
    };
    for (const Case& c : cases) {
        // The cases share one fixture, so the notes of the previous case must go before the counts
        // and texts are compared.
        messages.clear();
        io.saved.clear();
        Load(a);
        if (c.message) {
            EXPECT_THROW(c.run(*proc), EAbort) << c.what;
            EXPECT_EQ(messages, (std::vector<std::string>{c.message})) << c.what;
        } else {
            // A try block instead of EXPECT_THROW, because the text of the exception is checked
            // too. Reaching the line after the call means that nothing was thrown.
            try {
                c.run(*proc);
                ADD_FAILURE() << c.what;
            } catch (const EFloatError& e) {
                EXPECT_EQ(std::string(e.what()), c.error) << c.what;
            }
            EXPECT_TRUE(messages.empty()) << c.what;
        }
        EXPECT_EQ(Bitmap(), c.kept) << c.what;
        // Compares addresses, not pixels: cases that keep none must have saved no file, the others
        // just the file of pass 1.
        EXPECT_EQ(io.saved.size(), &c.kept == &none ? 0u : 1u) << c.what;
        // Load pushes a new undo step for each case, and a run that fails must leave that step
        // without a caption.
        EXPECT_EQ(Caption(), "") << c.what;
    }
}

} // namespace
} // namespace sx
