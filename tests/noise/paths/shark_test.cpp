// The escaping-path sharpening members: the path tables against the literal
// loops, the bodies against the reference byte for byte, what sharpening
// does to dots, ties and small images, the dispatchers, names and failures.
#include "pathfixture.h"
#include "shark_oracle.h"

#include "noise/distances.h"
#include "noise/rowpool.h"
#include "platform/exceptions.h"

#include <climits>
#include <cstdlib>
#include <functional>
#include <tuple>

namespace sx::shark_test {
namespace {

struct Body {
    const char* name;
    TSharkBody body;
    int steps;
    bool useMean;
    const char* caption;
    std::function<void(TImagingProcNoise&, int passes, bool toFile, const std::string& out, int norm)> run;
};
const Body kBodies[] = {
    {"SHARK2_2Steps", TSharkBody::Shark2, 2, false, "SHARK2 2 steps",
     [](auto& p, int n, bool f, const std::string& o, int norm) { p.SHARK2_2Steps(n, f, o, norm); }},
    {"SHARK2_3Steps", TSharkBody::Shark2, 3, false, "SHARK2 3steps",
     [](auto& p, int n, bool f, const std::string& o, int norm) { p.SHARK2_3Steps(n, f, o, norm); }},
    {"SHARKVMF_2Steps", TSharkBody::SharkVmf, 2, false, "SHARK VMF 2 steps",
     [](auto& p, int n, bool f, const std::string& o, int norm) { p.SHARKVMF_2Steps(n, f, o, norm, false); }},
    {"SHARKVMF_3Steps", TSharkBody::SharkVmf, 3, false, "SHARK VMF 3 steps",
     [](auto& p, int n, bool f, const std::string& o, int norm) { p.SHARKVMF_3Steps(n, f, o, norm, false); }},
    {"SHARKVMF_2Steps mean", TSharkBody::SharkVmf, 2, true, "SHARK VMF 2 steps",
     [](auto& p, int n, bool f, const std::string& o, int norm) { p.SHARKVMF_2Steps(n, f, o, norm, true); }},
    {"SHARKVMF_3Steps mean", TSharkBody::SharkVmf, 3, true, "SHARK VMF 3 steps",
     [](auto& p, int n, bool f, const std::string& o, int norm) { p.SHARKVMF_3Steps(n, f, o, norm, true); }},
    {"SHARK1", TSharkBody::Shark1, 3, false, "SHARK1 3",
     [](auto& p, int n, bool f, const std::string& o, int norm) { p.SHARK1(n, f, o, norm); }},
};

Img Oracle(Img a, const Body& b, int passes, int norm) {
    TRGBTripleVector list;
    for (int p = 0; p < passes; ++p) a = oracle::SharkPass(a, b.body, b.steps, norm, b.useMean, &list);
    return a;
}

TSharkEngine Engine(const Body& b, int w, int h) {
    TSharkEngine e;
    e.Prepare(TSharkFilter{b.body, b.steps, NormL1, b.useMean}, w, h);
    return e;
}

TEST(SharkPaths, TablesCountWhatTheLoopsCount) {
    for (const Body& b : kBodies) {
        const int inside = b.body == TSharkBody::Shark1 ? 184 : b.steps == 2 ? 32 : 104;
        EXPECT_EQ(Engine(b, 9, 9).Table(4, 4).Paths.PathCount(), inside) << b.name;
        EXPECT_EQ(oracle::SharkPathCount(9, 9, 4, 4, b.body, b.steps), inside) << b.name;
        for (auto [w, h] : {std::pair{2, 2}, {3, 3}, {4, 2}, {5, 5}, {6, 3}, {2, 7}, {8, 9}}) {
            const TSharkEngine e = Engine(b, w, h);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    ASSERT_EQ(e.Table(x, y).Paths.PathCount(), oracle::SharkPathCount(w, h, x, y, b.body, b.steps))
                        << b.name << " " << w << "x" << h << " (" << x << "," << y << ")";
        }
    }
}

// On the top row the step upwards is reflected onto row 1, so the first
// steps below the centre count twice, the upper-left of them first; a second
// step past the left border stays on the first column.
TEST(SharkPaths, TopRowReflectsSideColumnsClamp) {
    const TSharkEngine e = Engine(kBodies[0], 9, 9);
    auto through = [&](int x, int y, int px, int py) {
        int n = 0;
        for (const TPathTable::TLeaf& leaf : e.Table(x, y).Paths.Leaves) n += leaf.AttachX == px && leaf.AttachY == py;
        return n;
    };
    EXPECT_EQ(through(4, 4, 0, 1), 3);
    EXPECT_EQ(through(4, 0, 0, 1), 6);
    EXPECT_EQ(through(4, 0, 0, -1), 0);
    const TPathTable::TLeaf& first = e.Table(4, 0).Paths.Leaves.front();
    EXPECT_EQ(std::pair(int(first.AttachX), int(first.AttachY)), std::pair(-1, 1));
    // From (0, 3) up and to the left, or straight up: both on (0, 2).
    const TSharkTable& left = e.Table(0, 4);
    int onTwo = 0;
    for (size_t i = 0; i < left.Pixels.size(); ++i)
        onTwo += left.Paths.Leaves[i].AttachX == 0 && left.Paths.Leaves[i].AttachY == -1 && left.Pixels[i][1] == -2 * 9;
    EXPECT_EQ(onTwo, 2);
}

// Images up to 3 x 3 (two steps, SHARK1) or 5 x 5 (three steps) have pixels
// without a counted path, which keep their colour; 4 (6) pixels in one
// direction leave none.
TEST(SharkPaths, PixelsWithoutPaths) {
    for (const Body& b : kBodies) {
        const int reach = b.steps == 2 || b.body == TSharkBody::Shark1 ? 4 : 6;
        for (int w = 2; w <= reach; ++w)
            for (int h = 2; h <= reach; ++h) {
                const TSharkEngine e = Engine(b, w, h);
                int without = 0;
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x) without += e.Table(x, y).Paths.PathCount() == 0;
                EXPECT_EQ(without > 0, w < reach && h < reach) << b.name << " " << w << "x" << h;
            }
    }
}

struct Shark : PathFixture {};

TEST_F(Shark, DifferentialAgainstTheReference) {
    const int sizes[][2] = {{2, 2}, {3, 3}, {2, 5}, {5, 5}, {6, 4}, {9, 9}, {17, 5}, {4, 21}};
    unsigned seed = 31;
    for (const auto& s : sizes)
        for (const Body& b : kBodies)
            for (int norm = 0; norm < kDistanceNormCount; ++norm) {
                const Img a = MixedImage(s[0], s[1], seed++);
                const Img want = Oracle(a, b, 2, norm);
                for (int threads : {1, 3}) {
                    ScopedFilterThreads t(threads);
                    Load(a);
                    b.run(*proc, 2, false, "", norm);
                    ASSERT_EQ(Bitmap(), want) << b.name << " " << s[0] << "x" << s[1] << " norm " << norm
                                              << " threads " << threads;
                }
            }
    // Rows between reporting rows a few at a time, the bands run ahead of
    // them on the threads: heights whose last band is short, and runs ahead
    // that end inside the image.
    Listen();
    for (auto [w, h] : {std::pair{7, 30}, {9, 37}, {6, 70}}) {
        const Img a = MixedImage(w, h, seed++);
        for (const Body& b : kBodies) {
            const Img want = Oracle(a, b, 2, NormL2);
            for (int threads : {1, 3, 8}) {
                ScopedFilterThreads t(threads);
                Load(a);
                b.run(*proc, 2, false, "", NormL2);
                ASSERT_EQ(Bitmap(), want) << b.name << " " << w << "x" << h << " threads " << threads;
            }
        }
    }
}

TEST_F(Shark, UniformImageStays) {
    for (auto [w, h] : {std::pair{3, 3}, {7, 6}}) {
        const Img a = Uniform(w, h, TRGBTriple{7, 130, 255});
        for (const Body& b : kBodies)
            for (int norm = 0; norm < kDistanceNormCount; ++norm) {
                // No pixel of 3 x 3 has a path of three steps: see the next test.
                if (w == 3 && b.body == TSharkBody::SharkVmf && b.steps == 3) continue;
                Load(a);
                b.run(*proc, 2, false, "", norm);
                EXPECT_EQ(Bitmap(), a) << b.name << " " << norm;
            }
    }
}

// SHARK-VMF merges a pixel without a path with the candidate list as the
// last pixel with a path left it, black before any: no pixel of 3 x 3 has
// a path of three steps, so the median is black and the mean a quarter of
// the colour, each pass.
TEST_F(Shark, PathlessPixelsMergeTheCarriedList) {
    const Img a = Uniform(3, 3, TRGBTriple{7, 130, 255});
    for (const Body& b : kBodies) {
        if (b.body != TSharkBody::SharkVmf || b.steps != 3) continue;
        for (int passes : {1, 2}) {
            Load(a);
            b.run(*proc, passes, false, "", NormL2);
            const TRGBTriple want = !b.useMean ? TRGBTriple{0, 0, 0}
                                    : passes == 1 ? TRGBTriple{2, 32, 64} // 1.75, 32.5, 63.75
                                                  : TRGBTriple{0, 8, 16}; // 0.5, 8, 16
            EXPECT_EQ(Bitmap(), Uniform(3, 3, want)) << b.name << " passes " << passes;
        }
    }
}

// Bands run in any order and on any thread: a band whose first pixels have
// no path finds the list from the pixels above it, so every split of a pass
// gives the pass's bytes.
TEST(SharkPaths, BandsFindTheCarriedListAbove) {
    for (const Body& b : kBodies) {
        if (b.body != TSharkBody::SharkVmf) continue;
        for (auto [w, h] : {std::pair{2, 3}, {3, 5}, {4, 4}, {5, 5}})
            for (int norm : {NormL1, NormL2, NormCanberra}) {
                const Img a = MixedImage(w, h, static_cast<unsigned>(10 * w + h));
                TSharkEngine e;
                e.Prepare(TSharkFilter{b.body, b.steps, norm, b.useMean}, w, h);
                const Img want = oracle::SharkPass(a, b.body, b.steps, norm, b.useMean);
                for (int split = 1; split < h; ++split) {
                    Img out(w, h);
                    e.Band(a, out, split, h - 1);
                    e.Band(a, out, 0, split - 1);
                    ASSERT_EQ(out, want) << b.name << " " << w << "x" << h << " norm " << norm << " split " << split;
                }
            }
    }
}

// SHARK1 and SHARK2 give a pixel with a counted path the colour of one of
// its neighbours, so a dot of a colour none of them has is gone in one pass.
TEST_F(Shark, FirstStepColoursAndDots) {
    const Img a = RandomImage(8, 7, 5);
    Img dot = Uniform(9, 9, TRGBTriple{40, 40, 40});
    for (int i = 0; i < 9; ++i) dot(i, 4) = TRGBTriple{40, uint8_t(60 + i), 40};
    dot(4, 4) = TRGBTriple{250, 0, 250};
    for (const Body& b : kBodies) {
        if (b.body == TSharkBody::SharkVmf) continue;
        Load(a);
        b.run(*proc, 1, false, "", NormL2);
        const Img r = Bitmap();
        for (int y = 0; y < a.Rows(); ++y)
            for (int x = 0; x < a.Cols(); ++x) {
                bool neighbour = false;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = x + dx, ny = y + dy;
                        if ((dx || dy) && nx >= 0 && ny >= 0 && nx < a.Cols() && ny < a.Rows())
                            neighbour = neighbour || r(x, y) == a(nx, ny);
                    }
                EXPECT_TRUE(neighbour) << b.name << " (" << x << "," << y << ")";
            }
        Load(dot);
        b.run(*proc, 1, false, "", NormL1);
        const Img r2 = Bitmap();
        EXPECT_NE(r2(4, 4), dot(4, 4)) << b.name;
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 9; ++x) EXPECT_NE(r2(x, y), dot(4, 4)) << b.name;
    }
}

// A 7 x 7 image where every escaping path from the centre costs 128 per
// step on Lmax: the path through the upper-left neighbour, met first, wins.
Img EqualCosts() {
    auto rgb = [](int r, int g, int b) { return TRGBTriple{uint8_t(b), uint8_t(g), uint8_t(r)}; };
    Img a(7, 7);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 7; ++x) {
            const int ring = std::max(std::abs(x - 3), std::abs(y - 3));
            a(x, y) = ring == 0 ? rgb(128, 128, 128) : ring == 1 ? rgb(128, 0, 128) : ring == 2 ? rgb(0, 0, 128)
                                                                                                 : rgb(6, 0, 130);
        }
    a(2, 2) = rgb(0, 128, 128);
    return a;
}

TEST_F(Shark, EqualCostsAndMerges) {
    const Img a = EqualCosts();
    auto centre = [&](const Body& b) {
        Load(a);
        b.run(*proc, 1, false, "", NormLmax);
        return Bitmap()(3, 3);
    };
    auto rgb = [](int r, int g, int b) { return TRGBTriple{uint8_t(b), uint8_t(g), uint8_t(r)}; };
    EXPECT_EQ(centre(kBodies[0]), a(2, 2));
    EXPECT_EQ(centre(kBodies[1]), a(2, 2));
    // Centre, upper-left and ring 2 tie in summed distances: the centre stays.
    EXPECT_EQ(centre(kBodies[2]), a(3, 3));
    // Means of 128, 128, 0 and 0 / 128, 0, 0, 6 / 128, 128, 128, 130:
    // 64, 33.5 to 34 and 128.5 to 128.
    EXPECT_EQ(centre(kBodies[5]), rgb(34, 64, 128));
    // Two steps: 128, 0, 0 and 128, 128, 0 and 128, 128, 128.
    EXPECT_EQ(centre(kBodies[4]), rgb(43, 85, 128));
}

TEST_F(Shark, NamesCaptionsAndPasses) {
    for (const Body& b : kBodies) {
        io.saved.clear();
        view.imageChanges = 0;
        Load(MixedImage(6, 5, 2));
        b.run(*proc, 2, true, "dir/out.bmp", NormL1);
        EXPECT_EQ(Caption(), b.caption);
        EXPECT_EQ(io.saved, (std::vector<std::string>{"dir/out_Iter=1.bmp", "dir/out_Iter=2.bmp"})) << b.name;
        EXPECT_EQ(view.imageChanges, 1) << b.name;
        // No pass: the image stays, the notice and the caption come.
        Load(MixedImage(6, 5, 2));
        proc->SetUndoCaption(0, "before");
        b.run(*proc, 0, true, "dir/out.bmp", NormL1);
        EXPECT_EQ(Caption(), b.caption);
        EXPECT_EQ(Bitmap(), MixedImage(6, 5, 2));
    }
}

// The dispatchers read Steps as a byte: 2 and 3 run the bodies (the median
// merge), 1 and 4 show the notice, others do nothing.
TEST_F(Shark, Dispatchers) {
    const Img a = MixedImage(7, 6, 3);
    const TMemberDesc* members[] = {FindMember("SHARK2"), FindMember("SHARKVMF")};
    for (int d = 0; d < 2; ++d) {
        ASSERT_NE(members[d], nullptr);
        for (int steps : {0, 1, 4, 5, 255}) {
            messages.clear();
            io.saved.clear();
            Load(a);
            proc->SetUndoCaption(0, "before");
            members[d]->Entry(*proc, TMemberCall{{2, double(steps), NormL1}, true, "o.bmp"});
            EXPECT_EQ(Bitmap(), a) << steps;
            EXPECT_EQ(Caption(), "before");
            EXPECT_TRUE(io.saved.empty());
            const bool notice = steps == 1 || steps == 4;
            EXPECT_EQ(messages, notice ? std::vector<std::string>{kNotImplemented} : std::vector<std::string>{});
        }
        for (int steps : {2, 3, 258}) {
            const Body& b = kBodies[d * 2 + (steps == 3 ? 1 : 0)];
            Load(a);
            members[d]->Entry(*proc, TMemberCall{{2, double(steps), NormL1}, false, ""});
            EXPECT_EQ(Bitmap(), Oracle(a, b, 2, NormL1)) << b.name;
            EXPECT_EQ(Caption(), b.caption);
        }
    }
}

TEST_F(Shark, Failures) {
    const Img a = RandomImage(6, 5, 9), row = MixedImage(5, 1, 2), column = MixedImage(1, 5, 3);
    const Img tiny = MixedImage(2, 2, 4);
    for (const Body& b : kBodies) {
        for (const auto& [image, norm, message] :
             {std::tuple{a, 8, kNotImplemented}, {a, -1, kNotImplemented},
              {row, NormL1, "Image too small: this filter needs at least 2 x 2 pixels"},
              {column, NormL1, "Image too small: this filter needs at least 2 x 2 pixels"}}) {
            messages.clear();
            io.saved.clear();
            Load(image);
            proc->SetUndoCaption(0, "before");
            EXPECT_THROW(b.run(*proc, 2, true, "f.bmp", norm), EAbort) << b.name << " " << norm;
            EXPECT_EQ(messages, (std::vector<std::string>{message})) << b.name;
            EXPECT_EQ(Bitmap(), image);
            EXPECT_TRUE(io.saved.empty());
            EXPECT_EQ(Caption(), "before");
        }
        // Without any path to cost the norm is never met (the mean merges
        // the black list).
        if (b.body != TSharkBody::Shark1 && b.steps == 3) {
            messages.clear();
            Load(tiny);
            b.run(*proc, 1, false, "", 8);
            EXPECT_TRUE(messages.empty());
            EXPECT_EQ(Bitmap(), Oracle(tiny, b, 1, 8)) << b.name;
            EXPECT_EQ(Bitmap() == tiny, !b.useMean) << b.name;
            EXPECT_EQ(Caption(), b.caption);
        }
    }
}

TEST(SharkPaths, SquaredPixelDistance) {
    struct Case {
        int x1, y1, x2, y2, want;
    };
    for (const Case& c : {Case{0, 0, 0, 0, 0}, {3, 4, 0, 0, 25}, {-2, 5, 1, 1, 25}, {0, 0, 46340, 0, 2147395600}})
        EXPECT_EQ(TImagingProcNoise::SharkSquaredPixelDistance(c.x1, c.y1, c.x2, c.y2), c.want);
    EXPECT_THROW(TImagingProcNoise::SharkSquaredPixelDistance(0, 0, 46341, 0), EIntOverflow);
    EXPECT_THROW(TImagingProcNoise::SharkSquaredPixelDistance(0, 0, 40000, 40000), EIntOverflow);
    EXPECT_THROW(TImagingProcNoise::SharkSquaredPixelDistance(INT_MIN, 0, 1, 0), EIntOverflow);
}

} // namespace
} // namespace sx::shark_test
