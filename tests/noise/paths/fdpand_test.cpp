// The unrolled two-step window filter and its noise-detecting form: the
// black frame, the detection rule, the sliding table and the frame's
// protocol on framed rows.
#include "fdpa_oracle.h"
#include "pathfixture.h"

#include "noise/distances.h"
#include "noise/floaterror.h"
#include "noise/paths/fdpand.h"
#include "noise/rowpool.h"
#include "platform/exceptions.h"

#include <cstdlib>
#include <optional>

namespace sx {
namespace {

struct FdpaNd : PathFixture {
    // FDPA_ND when kappa is given, else FDPA2StepsTest.
    void Run(std::optional<int> kappa, uint32_t thr, int passes, double alpha, double beta, bool mult, int norm,
             bool toFile = false, const std::string& out = "", bool stat = false) {
        if (kappa) proc->FDPA_ND(uint8_t(*kappa), thr, alpha, beta, passes, toFile, mult, out, norm, stat, "ref.bmp");
        else proc->FDPA2StepsTest(passes, toFile, alpha, beta, mult, out, norm, stat, "ref.bmp");
    }
    static Img Oracle(Img a, std::optional<int> kappa, uint32_t thr, int passes, double alpha, double beta, bool mult) {
        for (int p = 0; p < passes; ++p) {
            a = oracle::FdpaNdPass(a, kappa.has_value(), kappa.value_or(0), thr, RawToNormScale(NormL1, beta));
            beta = mult ? beta * alpha : beta + alpha;
        }
        return a;
    }
};

TEST_F(FdpaNd, DifferentialAgainstTheReference) {
    struct Case {
        int w, h;
        std::optional<int> kappa;
        uint32_t thr;
    };
    const Case cases[] = {{1, 1, {}, 0},  {1, 4, {}, 0},   {7, 1, {}, 0},   {9, 8, {}, 0},   {13, 21, {}, 0},
                          {9, 8, 0, 0},   {9, 8, 2, 100},  {13, 21, 3, 50}, {13, 21, 1, 300}, {5, 3, 8, 0},
                          {13, 21, 4, 765}, {2, 2, 3, 10}};
    unsigned seed = 31;
    for (const Case& c : cases) {
        const Img a = MixedImage(c.w, c.h, seed++);
        const Img want = Oracle(a, c.kappa, c.thr, 2, 0.5, 3, true);
        for (int threads : {1, 3}) {
            ScopedFilterThreads t(threads);
            Load(a);
            Run(c.kappa, c.thr, 2, 0.5, 3, true, NormL1);
            ASSERT_EQ(Bitmap(), want) << c.w << "x" << c.h << " kappa " << c.kappa.value_or(-1) << " thr " << c.thr
                                      << " threads " << threads;
        }
    }
    // Rows between reporting rows one block at a time.
    Listen();
    const Img a = MixedImage(11, 30, 5);
    Load(a);
    Run(2, 40, 2, 2, 1, false, NormL1);
    EXPECT_EQ(Bitmap(), Oracle(a, 2, 40, 2, 2, 1, false));
}

// The history of the sliding table never shows in the bytes.
TEST_F(FdpaNd, WholeTablesChangeNothing) {
    const Img a = MixedImage(15, 9, 8);
    Img in(a.Cols() + 2, a.Rows() + 2);
    for (int y = 0; y < a.Rows(); ++y)
        for (int x = 0; x < a.Cols(); ++x) in(x + 1, y + 1) = a(x, y);
    for (bool detect : {false, true}) {
        TFdpaNdPass sliding, whole;
        for (TFdpaNdPass* p : {&sliding, &whole}) {
            p->Detect = detect;
            p->Kappa = 2;
            p->Thr = 120;
            p->Begin(RawToNormScale(NormL1, 2));
        }
        whole.WholeTables = true;
        Img one(in.Cols(), in.Rows()), two(in.Cols(), in.Rows());
        for (int Y = 1; Y <= a.Rows(); ++Y) {
            FdpaNdRow(sliding, in, one, Y);
            FdpaNdRow(whole, in, two, Y);
        }
        EXPECT_EQ(one, two) << detect;
    }
}

// Flat white with every weight 1: the black frame starts 8 of the 24 paths
// at an edge pixel and 14 at a corner.
TEST_F(FdpaNd, BlackFramePullsTheBorder) {
    Load(Uniform(6, 5, TRGBTriple{255, 255, 255}));
    Run({}, 0, 1, 1, 0, true, NormL1);
    const Img b = Bitmap();
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) {
            const bool edgeX = x == 0 || x == 5, edgeY = y == 0 || y == 4;
            const uint8_t want = edgeX && edgeY ? 106 : edgeX || edgeY ? 170 : 255;
            EXPECT_EQ(b(x, y), (TRGBTriple{want, want, want})) << x << "," << y;
        }
}

// Which pixels the detector filters: those with more than Kappa window
// pixels, the black frame included, farther than Thr.
TEST_F(FdpaNd, Detection) {
    const TRGBTriple grey{100, 100, 100};
    Img dot = Uniform(7, 7, grey);
    dot(3, 3) = TRGBTriple{250, 250, 250};
    struct Case {
        const char* what;
        Img image;
        int kappa;
        uint32_t thr;
        std::vector<std::pair<int, int>> filtered;
    };
    // Grey 300 from black: an edge pixel differs from 3 frame pixels, a
    // corner from 5.
    const std::vector<std::pair<int, int>> corners = {{0, 0}, {6, 0}, {0, 6}, {6, 6}};
    std::vector<std::pair<int, int>> border;
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 7; ++x)
            if (x == 0 || y == 0 || x == 6 || y == 6) border.emplace_back(x, y);
    const Case cases[] = {
        {"impulse, Kappa 1", dot, 1, 400, {{3, 3}}},
        {"edges and corners, Kappa 2", Uniform(7, 7, grey), 2, 299, border},
        {"corners, Kappa 4", Uniform(7, 7, grey), 4, 299, corners},
        {"nothing, Kappa 5", Uniform(7, 7, grey), 5, 299, {}},
        {"Thr 300 is not exceeded", Uniform(7, 7, grey), 0, 300, {}},
        {"Thr 765", RandomImage(7, 7, 2), 0, 765, {}},
        {"Kappa 8", RandomImage(7, 7, 3), 8, 0, {}},
    };
    for (const Case& c : cases) {
        Load(c.image);
        Run(c.kappa, c.thr, 1, 1, 1, true, NormL1);
        const Img b = Bitmap(), all = oracle::FdpaNdPass(c.image, false, 0, 0, RawToNormScale(NormL1, 1));
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 7; ++x) {
                const bool filtered = std::find(c.filtered.begin(), c.filtered.end(), std::pair{x, y}) != c.filtered.end();
                EXPECT_EQ(b(x, y), filtered ? all(x, y) : c.image(x, y)) << c.what << " " << x << "," << y;
            }
    }
}

// Every pixel that FDPA_ND changes has more than Kappa window pixels
// farther than Thr.
TEST_F(FdpaNd, ChangesOnlyDetectedPixels) {
    const Img a = MixedImage(16, 12, 4);
    for (auto [kappa, thr] : {std::pair{2, 200u}, {4, 60u}, {6, 400u}}) {
        Load(a);
        Run(kappa, thr, 1, 1, 2, true, NormL1);
        const Img b = Bitmap();
        int changed = 0;
        for (int y = 0; y < a.Rows(); ++y)
            for (int x = 0; x < a.Cols(); ++x) {
                if (b(x, y) == a(x, y)) continue;
                ++changed;
                int n = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const bool inside = x + dx >= 0 && y + dy >= 0 && x + dx < a.Cols() && y + dy < a.Rows();
                        const TRGBTriple p = inside ? a(x + dx, y + dy) : TRGBTriple{0, 0, 0};
                        n += uint32_t(DistL1(p, a(x, y))) > thr;
                    }
                EXPECT_GT(n, kappa) << x << "," << y;
            }
        EXPECT_GT(changed, 0) << kappa;
    }
}

// Files, rows and the caption come also when nothing is filtered; progress
// counts framed rows, so the last row reports past 100; a norm outside the
// list scales Beta as L1 does.
TEST_F(FdpaNd, Protocol) {
    const Img a = MixedImage(6, 5, 6);
    PutFile(io, "ref.bmp", a);
    for (std::optional<int> kappa : {std::optional<int>{}, std::optional<int>{8}}) {
        io.saved.clear();
        rows.clear();
        view.imageChanges = 0;
        Load(a);
        Run(kappa, 0, 2, 0.5, 2, false, NormL2, true, "C:/o/Out.bmp", true);
        EXPECT_EQ(Caption(), "FDPA 2 steps");
        EXPECT_EQ(io.saved, (std::vector<std::string>{"C:/o/Out_Beta=2_AlfaAdd=0.5_Iter=1.bmp",
                                                       "C:/o/Out_Beta=2_AlfaAdd=0.5_Iter=2.bmp"}));
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[1].rfind("2; 0.5; 2;", 0), 0u) << rows[1];
        EXPECT_EQ(view.imageChanges, 1);
    }
    Listen();
    Load(a);
    Run({}, 0, 1, 1, 2, true, NormL1);
    EXPECT_EQ(progress, (std::vector<int>{25, 50, 75, 100, 125, 0}));
    progress.clear();
    Load(a);
    // Step 2 (a row a hundredth, two passes): framed rows 2 and 4.
    Run(3, 40, 2, 1, 2, true, NormL1);
    EXPECT_EQ(progress, (std::vector<int>{25, 50, 75, 100, 0}));
    proc->OnProgressNoise = nullptr;
    for (int norm : {8, -1}) {
        Load(a);
        Run(2, 30, 1, 1, 2, true, norm);
        EXPECT_EQ(Bitmap(), Oracle(a, 2, 30, 1, 1, 2, true)) << norm;
    }
    Load(a);
    Run({}, 0, 1, 1, 2, true, NormLmax);
    EXPECT_EQ(Bitmap(), oracle::FdpaNdPass(a, false, 0, 0, RawToNormScale(NormLmax, 2)));
}

TEST_F(FdpaNd, Failures) {
    const Img a = RandomImage(6, 5, 9);
    const Img afterOne = oracle::FdpaNdPass(a, false, 0, 0, RawToNormScale(NormL1, 1));
    io.saved.clear();
    Load(a);
    proc->SetUndoCaption(0, "before");
    EXPECT_THROW(Run({}, 0, 3, 1e6, 1, true, NormL1, true, "f.bmp"), EAbort);
    EXPECT_EQ(messages, std::vector<std::string>{"Process stopped"});
    EXPECT_EQ(Bitmap(), afterOne);
    EXPECT_EQ(io.saved.size(), 1u);
    EXPECT_EQ(Caption(), "before");
    Load(a);
    EXPECT_THROW(Run(0, 0, 1, 1, -1e6, true, NormL1), EFloatError);
    EXPECT_EQ(Bitmap(), a);
}

} // namespace
} // namespace sx
