// Anisotropic diffusion: the reference's bytes for every function and
// direction, what each conduction function does to simple images, the
// names, prefixes and caption, and the runs that end with an error.
#include "diffusion_oracle.h"

#include "noise/paths/pathfixture.h"

#include "noise/rowpool.h"
#include "platform/exceptions.h"

namespace sx {
namespace {

struct Diffusion : PathFixture {
    // Passes with K changing by Alpha, as the member runs them.
    static Img Oracle(Img a, int passes, int function, int direction, double k, double beta2, double lambda,
                      double alpha, bool mult) {
        for (int p = 0; p < passes; ++p) {
            a = oracle::DiffusionPass(a, function, direction, k, beta2, lambda);
            k = mult ? k * alpha : k + alpha;
        }
        return a;
    }
    void Run(int passes, int function, int direction, double k, double beta2, double lambda, double alpha = 1,
             bool mult = true, bool toFile = false, const std::string& out = "", bool stat = false) {
        proc->AnisotropicDiffusion(passes, toFile, alpha, k, beta2, lambda, mult, out, function, direction, stat,
                                   stat ? "ref.bmp" : "non");
    }
    Img Filtered(const Img& a, int function, int direction, double k, double lambda, double beta2 = 1.5) {
        Load(a);
        Run(1, function, direction, k, beta2, lambda);
        return Bitmap();
    }
};

Img Gray(int w, int h, uint8_t v) { return Uniform(w, h, TRGBTriple{v, v, v}); }

TEST_F(Diffusion, DifferentialAgainstTheReference) {
    // Two-pixel sides (every neighbour reflected) up to rows for several
    // threads; small images so that large n take the computed path.
    const int sizes[][2] = {{2, 2}, {2, 5}, {3, 3}, {9, 9}, {17, 6}, {40, 31}};
    unsigned seed = 3;
    for (const auto& s : sizes)
        for (int function = 0; function <= 6; ++function)
            for (int direction = 0; direction <= 2; ++direction) {
                const Img a = MixedImage(s[0], s[1], seed++);
                // K 40 then 20: weights from near 1 to near 0.
                const Img want = Oracle(a, 2, function, direction, 40, 1.5, 0.2, 0.5, true);
                for (int threads : {1, 3}) {
                    ScopedFilterThreads t(threads);
                    Load(a);
                    Run(2, function, direction, 40, 1.5, 0.2, 0.5, true);
                    ASSERT_EQ(Bitmap(), want) << "function " << function << " direction " << direction << " "
                                              << s[0] << "x" << s[1] << " threads " << threads;
                }
            }
    // Rows in blocks between progress reports; additive Alpha.
    Listen();
    const Img a = MixedImage(7, 30, 5);
    for (int function = 0; function <= 5; ++function) {
        Load(a);
        Run(2, function, 0, 20, 0.5, 0.3, 15, false);
        EXPECT_EQ(Bitmap(), Oracle(a, 2, function, 0, 20, 0.5, 0.3, 15, false)) << function;
    }
}

// All differences are 0: any function and direction keeps a flat image, and
// Lambda 0 or a function outside the list keeps any image.
TEST_F(Diffusion, ImagesThatStay) {
    const Img flat = Gray(6, 5, 77), mixed = MixedImage(6, 5, 8);
    struct Case {
        const Img* image;
        int function;
        double lambda;
    };
    std::vector<Case> cases;
    for (int function = 0; function <= 6; ++function) cases.push_back({&flat, function, 2});
    for (int function = 0; function <= 5; ++function) cases.push_back({&mixed, function, 0});
    for (int function : {6, -1, 1000}) cases.push_back({&mixed, function, 3});
    PutFile(io, "ref.bmp", mixed);
    for (const Case& c : cases)
        for (int direction = 0; direction <= 3; ++direction) {
            io.saved.clear();
            rows.clear();
            Load(*c.image);
            Run(2, c.function, direction, 30, 1.5, c.lambda, 0.5, true, true, "o.bmp", true);
            EXPECT_EQ(Bitmap(), *c.image) << c.function << " " << c.lambda << " " << direction;
            EXPECT_EQ(io.saved.size(), 2u);
            EXPECT_EQ(rows.size(), 2u);
        }
}

TEST_F(Diffusion, DirectionTwoIsForward) {
    const Img a = MixedImage(8, 7, 2);
    for (int function = 0; function <= 5; ++function)
        EXPECT_EQ(Filtered(a, function, 2, 50, 0.3), Filtered(a, function, 0, 50, 0.3)) << function;
}

// Function 4 weighs a difference of exactly K with 0: a gray impulse 30
// above its flat surround stays at K 30 and spreads at K 31.
TEST_F(Diffusion, TruncatedFunctionAtK) {
    Img a = Gray(5, 5, 100);
    a(2, 2) = TRGBTriple{130, 130, 130};
    EXPECT_EQ(Filtered(a, 4, 0, 30, 0.2), a);
    EXPECT_NE(Filtered(a, 4, 0, 31, 0.2), a);
}

// Function 5 with every d <= K weighs each neighbour 1 / K: with
// Lambda = K / 8 a pixel becomes the mean of its eight neighbours, rounded
// halves to even, the reflected row counted twice at the border.
TEST_F(Diffusion, ReciprocalFunctionGivesTheNeighbourMean) {
    struct Case {
        const char* what;
        Img image;
        int x, y;
        uint8_t want;
    };
    auto ring = [](uint8_t centre, uint8_t low, uint8_t high) {
        Img a = Gray(3, 3, low);
        for (int i = 0; i < 4; ++i) a(i % 3, i / 3 * 2) = TRGBTriple{high, high, high}; // four of the ring
        a(1, 1) = TRGBTriple{centre, centre, centre};
        return a;
    };
    Img top = Gray(3, 3, 100);
    for (int x = 0; x < 3; ++x) top(x, 1) = TRGBTriple{108, 108, 108};
    const Case cases[] = {
        {"2.5 to 2", ring(2, 2, 3), 1, 1, 2},
        {"3.5 to 4", ring(3, 3, 4), 1, 1, 4},
        // Rows -1 and 1 are both row 1: (6 x 108 + 2 x 100) / 8.
        {"top row", top, 1, 0, 106},
    };
    for (const Case& c : cases) {
        const Img out = Filtered(c.image, 5, 0, 8, 1);
        EXPECT_EQ(out(c.x, c.y), (TRGBTriple{c.want, c.want, c.want})) << c.what;
    }
}

TEST_F(Diffusion, BackwardClampsAtBothEnds) {
    Img a = Gray(6, 4, 50);
    for (int y = 0; y < 4; ++y)
        for (int x = 3; x < 6; ++x) a(x, y) = TRGBTriple{200, 200, 200};
    const Img out = Filtered(a, 1, 1, 40, 100);
    for (int y = 0; y < 4; ++y) {
        EXPECT_EQ(out(2, y), (TRGBTriple{0, 0, 0}));
        EXPECT_EQ(out(3, y), (TRGBTriple{255, 255, 255}));
        EXPECT_EQ(out(0, y), a(0, y));
    }
}

// Names and prefixes show the entry values; Beta2 only for functions above 1.
TEST_F(Diffusion, NamesPrefixesAndCaption) {
    const Img a = MixedImage(6, 5, 4);
    PutFile(io, "ref.bmp", a);
    struct Case {
        int function;
        const char* parts;
        const char* prefix;
    };
    const Case cases[] = {
        {1, "_Beta=40_Lambda=0.1_AlfaMult=0.5_Iter=", "40; 0.1; 0.5; "},
        {4, "_Beta=40_Beta2=1.5_Lambda=0.1_AlfaMult=0.5_Iter=", "40; 1.5; 0.1; 0.5; "},
    };
    for (const Case& c : cases) {
        io.saved.clear();
        rows.clear();
        view.imageChanges = 0;
        Load(a);
        Run(3, c.function, 0, 40, 1.5, 0.1, 0.5, true, true, "C:/out/Output.bmp", true);
        EXPECT_EQ(Bitmap(), Oracle(a, 3, c.function, 0, 40, 1.5, 0.1, 0.5, true)); // K 40, 20, 10
        ASSERT_EQ(io.saved.size(), 3u);
        ASSERT_EQ(rows.size(), 3u);
        for (int pass = 1; pass <= 3; ++pass) {
            const std::string n = std::to_string(pass);
            EXPECT_EQ(io.saved[pass - 1], "C:/out/Output" + std::string(c.parts) + n + ".bmp");
            EXPECT_EQ(rows[pass - 1].rfind(c.prefix + n + ";", 0), 0u) << rows[pass - 1];
        }
        EXPECT_EQ(Caption(), "Aniso");
        EXPECT_EQ(view.imageChanges, 1);
    }
    // Additive Alpha.
    io.saved.clear();
    Load(a);
    Run(1, 0, 0, 2.5, 1, 0.25, -0.5, false, true, "o.bmp");
    EXPECT_EQ(io.saved, (std::vector<std::string>{"o_Beta=2.5_Lambda=0.25_AlfaAdd=-0.5_Iter=1.bmp"}));
}

// A division by zero ends the run at its pixel with the last finished pass
// kept (never black pixels from a NaN); so does a too small image.
TEST_F(Diffusion, Failures) {
    const Img a = MixedImage(6, 5, 6);
    Img flatPatch = a;
    flatPatch(2, 2) = flatPatch(3, 2); // d = 0 for one pair
    struct Case {
        const char* what;
        Img image;
        int passes, function;
        double k, beta2, alpha;
        int kept; // passes in the image afterwards
    };
    const Case cases[] = {
        {"K 0", a, 2, 0, 0, 1.5, 1, 0},
        {"K 0, function 4", flatPatch, 2, 4, 0, 1.5, 1, 0},
        {"Beta2 0, function 2", a, 2, 2, 20, 0, 1, 0},
        {"Beta2 0, function 3", a, 2, 3, 20, 0, 1, 0},
        {"K -1, function 5, d 0", flatPatch, 2, 5, -1, 1.5, 1, 0},
        {"K 0 in pass 2", a, 3, 1, 20, 1.5, 0, 1},
    };
    for (const Case& c : cases) {
        io.saved.clear();
        view.imageChanges = 0;
        Load(c.image);
        proc->SetUndoCaption(0, "before");
        try {
            Run(c.passes, c.function, 0, c.k, c.beta2, 0.2, c.alpha, true, true, "f.bmp");
            ADD_FAILURE() << c.what << ": no error";
        } catch (const EFloatError& e) {
            EXPECT_EQ(e.Message(), "Floating point division by zero") << c.what;
        }
        const Img kept = Oracle(c.image, c.kept, c.function, 0, c.k, c.beta2, 0.2, c.alpha, true);
        EXPECT_EQ(Bitmap(), kept) << c.what;
        EXPECT_EQ(io.saved.size(), size_t(c.kept)) << c.what;
        EXPECT_EQ(Caption(), "before") << c.what;
        EXPECT_EQ(view.imageChanges, 0) << c.what;
        EXPECT_THROW(oracle::DiffusionPass(kept, c.function, 0, c.kept ? 0 : c.k, c.beta2, 0.2), oracle::FloatFault)
            << c.what;
    }
    for (const Img& thin : {Gray(1, 5, 9), Gray(5, 1, 9)}) {
        messages.clear();
        Load(thin);
        EXPECT_THROW(Run(1, 0, 0, 30, 1.5, 0.1), EAbort);
        EXPECT_EQ(messages, (std::vector<std::string>{"Image too small: this filter needs at least 2 x 2 pixels"}));
        EXPECT_EQ(Bitmap(), thin);
    }
}

} // namespace
} // namespace sx
