// The effect kernels on the cases that show their rules: the user filter and
// its file, the lens, the waves, the morphology and the bump map's light.
#include "core/effects/bumpmap.h"
#include "core/effects/lens.h"
#include "core/effects/morph.h"
#include "core/effects/userfilter.h"
#include "core/effects/wave.h"
#include "platform/exceptions.h"

#include "effectstest.h"
#include "filelimit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace sx;
using namespace effectstest;

namespace {

namespace fs = std::filesystem;

class UserFilterFile : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(dir_); }
    void TearDown() override { fs::remove_all(dir_); }
    std::string Path(const char* name) const { return (dir_ / name).string(); }
    void Write(const char* name, const std::string& bytes) const {
        std::ofstream(Path(name), std::ios::binary) << bytes;
    }
    fs::path dir_ = fs::path(::testing::TempDir()) / ("seltrix_flt_" + std::to_string(::getpid()));
};

const TPxUserFilter kIdentity{{0, 0, 0, 0, 1, 0, 0, 0, 0}, 0};

std::string FileBytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

void Filter(TPxBitmap& b, const TPxUserFilter& f) {
    TPxProgressRec progress;
    UserFilterKernel(b, f, 0, 0, b.GetWidth(), b.GetHeight(), progress);
}

int Channel(TPxBitmap& b, int x, int y) { return b.Scanline(y)[3 * x]; }

} // namespace

TEST_F(UserFilterFile, IdentityFilterAndItsFile) {
    auto b = RandomImage(13, 7, 1, false);
    const auto before = Bytes(*b);
    Filter(*b, kIdentity);
    EXPECT_EQ(Bytes(*b), before);

    SaveUserFilter(Path("id.flt"), kIdentity);
    const std::string bytes = FileBytes(Path("id.flt"));
    ASSERT_EQ(bytes.size(), size_t(43));
    EXPECT_EQ(bytes.substr(0, 3), std::string("\x01\x03\x03", 3));
    EXPECT_EQ(bytes.substr(3 + 16, 4), std::string("\x01\0\0\0", 4)); // the centre weight
    TPxUserFilter loaded{{9, 9, 9, 9, 9, 9, 9, 9, 9}, 9};
    LoadUserFilter(Path("id.flt"), loaded);
    EXPECT_EQ(std::vector<int32_t>(loaded.Weights, loaded.Weights + 9), std::vector<int32_t>(kIdentity.Weights, kIdentity.Weights + 9));
    EXPECT_EQ(loaded.Divisor, 0);
}

// Foreign headers and short files leave the filter as it was; a longer file
// under the right header is read from its first 43 bytes.
TEST_F(UserFilterFile, ForeignShortAndLongFiles) {
    SaveUserFilter(Path("g.flt"), {{1, -2, 3, -4, 5, -6, 7, -8, 9}, -10});
    const std::string good = FileBytes(Path("g.flt"));
    struct Case { const char* name; std::string bytes; bool read; };
    const Case cases[] = {{"foreign.flt", "\x02" + good.substr(1), false},
                          {"short.flt", good.substr(0, 42), false},
                          {"empty.flt", "", false},
                          {"long.flt", good + "trailing bytes", true}};
    for (const Case& c : cases) {
        Write(c.name, c.bytes);
        TPxUserFilter f = kIdentity;
        LoadUserFilter(Path(c.name), f);
        EXPECT_EQ(f.Weights[1], c.read ? -2 : 0) << c.name;
        EXPECT_EQ(f.Divisor, c.read ? -10 : 0) << c.name;
    }
}

TEST_F(UserFilterFile, UnreadableAndUnwritableFilesNameThemselves) {
    TPxUserFilter f = kIdentity;
    try {
        LoadUserFilter(Path("missing.flt"), f);
        FAIL() << "no error";
    } catch (const EInOutError& e) {
        EXPECT_NE(e.Message().find("missing.flt"), std::string::npos) << e.Message();
    }
    try {
        SaveUserFilter(Path("no/such/dir.flt"), f);
        FAIL() << "no error";
    } catch (const EInOutError& e) {
        EXPECT_NE(e.Message().find("dir.flt"), std::string::npos) << e.Message();
    }

    // A disk that fills part-way: the file with the system's reason, and an
    // older filter of that name whole, with nothing beside it.
    SaveUserFilter(Path("edges.flt"), kIdentity);
    const std::string older = FileBytes(Path("edges.flt"));
    try {
        const sx::test::TFileSizeLimit full(20);
        SaveUserFilter(Path("edges.flt"), {{-1, -1, -1, -1, 8, -1, -1, -1, -1}, 1});
        ADD_FAILURE() << "no error";
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.Message(), "Stream write error in \"" + Path("edges.flt") + "\". File too large");
    }
    EXPECT_EQ(FileBytes(Path("edges.flt")), older);
    EXPECT_EQ(sx::test::FolderListing(dir_), std::set<std::string>{"edges.flt"});
}

// Neighbours are clamped to the image: the first row is its own upper
// neighbour, and neighbours outside the area but inside the image count.
TEST(UserFilterKernel, EdgesClampToTheImageNotTheArea) {
    auto b = Image24(4, 4, [](int x, int y) { return Gray(10 * y + x); });
    const TPxUserFilter up{{0, 1, 0, 0, 0, 0, 0, 0, 0}, 1};
    Filter(*b, up);
    for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(Channel(*b, x, 0), x);
        EXPECT_EQ(Channel(*b, x, 1), x);
        EXPECT_EQ(Channel(*b, x, 3), 20 + x);
    }
    auto c = Image24(4, 4, [](int x, int y) { return Gray(10 * y + x); });
    TPxProgressRec progress;
    UserFilterKernel(*c, up, 1, 2, 3, 3, progress);
    EXPECT_EQ(Channel(*c, 1, 2), 11);
    EXPECT_EQ(Channel(*c, 0, 2), 20);
}

// Weights whose sums overflow 32 bits are summed in 64 before the divisor.
TEST(UserFilterKernel, LargeWeightsSumIn64Bits) {
    auto b = Image24(5, 3, [](int x, int) { return Gray(50 * x + 5); });
    const auto before = Bytes(*b);
    Filter(*b, {{0, 0, 0, 0, 2000000000, 0, 0, 0, 0}, 2000000000});
    EXPECT_EQ(Bytes(*b), before);
}

TEST(LensKernel, RefractionOneOrBelowKeepsTheImage) {
    for (double n : {1.0, 0.5, -3.0}) {
        auto b = RandomImage(30, 20, 2, false);
        const auto before = Bytes(*b);
        TPxProgressRec progress;
        LensKernel(*b, 15, 10, 20, 16, n, progress);
        EXPECT_EQ(Bytes(*b), before) << n;
    }
}

// A centred lens on a picture symmetric about the box's centre magnifies
// symmetrically; the pixels at the centre are not moved. The box of a lens
// 40 wide at 20 covers columns and rows 0..39, centred on 19.5.
TEST(LensKernel, CentredLensMagnifiesSymmetrically) {
    auto b = Image24(41, 41, [](int x, int y) { return Gray(3 * std::abs(2 * x - 39) + std::abs(2 * y - 39)); });
    const auto before = Bytes(*b);
    std::vector<int> reports;
    TPxProgressRec progress;
    progress.OnProgress = [&](void*, int p) { reports.push_back(p); };
    LensKernel(*b, 20, 20, 40, 40, 2, progress);
    EXPECT_NE(Bytes(*b), before);
    for (auto [x, y] : {std::pair{19, 19}, {20, 20}, {19, 20}})
        EXPECT_EQ(Channel(*b, x, y), 3 * std::abs(2 * x - 39) + std::abs(2 * y - 39));
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            ASSERT_EQ(Channel(*b, x, y), Channel(*b, 39 - x, y)) << x << "," << y;
            ASSERT_EQ(Channel(*b, x, y), Channel(*b, x, 39 - y)) << x << "," << y;
        }
    // Magnified: a pixel between centre and rim shows one nearer the centre.
    EXPECT_LT(Channel(*b, 10, 19), 3 * 19 + 1);
    // The share of the box's 40 columns done after each.
    ASSERT_EQ(reports.size(), size_t(40));
    EXPECT_EQ(reports.front(), 2);
    EXPECT_EQ(reports.back(), 100);
}

TEST(LensKernel, BoxesNarrowerThanTwoPixelsChangeNothing) {
    for (auto [w, h] : {std::pair{1, 10}, {10, 1}, {2, 3}}) {
        auto b = RandomImage(w, h, 3, false);
        const auto before = Bytes(*b);
        TPxProgressRec progress;
        LensKernel(*b, 0, 0, 8, 8, 2, progress);
        EXPECT_EQ(Bytes(*b), before) << w << "x" << h;
    }
}

// Reflective with amplitude 1 samples between the centre (sine 0) and the
// pixel itself (sine 1): on a horizontal ramp the value lies between theirs.
TEST(WaveKernel, ReflectiveAmplitudeOneSamplesTowardsTheCentre) {
    auto ramp = [](int x) { return 5 * x; };
    auto b = Image24(33, 33, [&](int x, int) { return Gray(ramp(x)); });
    TPxProgressRec progress;
    WaveKernel(*b, 1, 6, 0, true, progress);
    int moved = 0;
    for (int y = 0; y < 33; ++y)
        for (int x = 0; x < 32; ++x) {
            const int v = Channel(*b, x, y), lo = std::min(ramp(16), ramp(x)), hi = std::max(ramp(16), ramp(x));
            ASSERT_GE(v, lo - 1) << x << "," << y;
            ASSERT_LE(v, hi) << x << "," << y;
            moved += v != ramp(x);
        }
    EXPECT_GT(moved, 100);
}

TEST(WaveKernel, ZeroAmplitudeOrWavelengthAndOnePixelSides) {
    auto b = RandomImage(9, 7, 4, false);
    const auto before = Bytes(*b);
    TPxProgressRec progress;
    WaveKernel(*b, 0, 5, 0, false, progress);
    WaveKernel(*b, 5, 0, 0, false, progress);
    EXPECT_EQ(Bytes(*b), before);
    // One column: the right-hand neighbours lie outside and count as 0.
    auto column = Image24(1, 6, [](int, int) { return Gray(200); });
    std::vector<int> reports;
    progress.OnProgress = [&](void*, int p) { reports.push_back(p); };
    WaveKernel(*column, 2, 3, 30, false, progress);
    for (int y = 0; y < 6; ++y) EXPECT_LE(Channel(*column, 0, y), 200);
    EXPECT_EQ(reports, (std::vector<int>{0, 16, 33, 50, 66, 83}));
}

TEST(MorphKernel, OneWhitePixel) {
    auto dot = [] { return Image24(7, 7, [](int x, int y) { return x == 3 && y == 3 ? Gray(255) : 0u; }); };
    struct Case { int type, radius; int white; };
    for (const Case c : {Case{0, 1, 9}, {0, 2, 25}, {1, 1, 0}, {2, 1, 0}, {3, 1, 1}, {0, -1, 1}, {9, 1, 1}, {0, 0, 1}}) {
        auto b = dot();
        MorphKernel(*b, c.radius, c.type, 0, 0, 7, 7, {}, nullptr);
        int white = 0;
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 7; ++x) {
                const bool on = Channel(*b, x, y) == 255;
                white += on;
                if (on) { EXPECT_TRUE(std::abs(x - 3) <= std::max(c.radius, 0) && std::abs(y - 3) <= std::max(c.radius, 0)); }
            }
        EXPECT_EQ(white, c.white) << "type " << c.type << " radius " << c.radius;
    }
}

// The winner gives its full colour; among equal gray levels the first in
// scan order wins: 7F7F7F at (2, 1) and 7E807E at (1, 2) are both gray 127.
TEST(MorphKernel, FirstExtremeInScanOrderGivesItsColour) {
    auto b = Image24(4, 4, [](int x, int y) { return x == 2 && y == 1 ? 0x7F7F7Fu : x == 1 && y == 2 ? 0x7E807Eu : 0u; });
    MorphKernel(*b, 1, 0, 0, 0, 4, 4, {}, nullptr);
    auto colour = [&](int x, int y) {
        const uint8_t* p = b->Scanline(y) + 3 * x;
        return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    };
    EXPECT_EQ(colour(1, 1), 0x7F7F7Fu);
    EXPECT_EQ(colour(2, 2), 0x7F7F7Fu);
    EXPECT_EQ(colour(0, 2), 0x7E807Eu);
    EXPECT_EQ(colour(0, 3), 0x7E807Eu);
}

TEST(MorphKernel, TwoPassesReportOverBothHalves) {
    auto b = RandomImage(6, 10, 5, true);
    std::vector<int> reports;
    MorphKernel(*b, 1, 3, 0, 0, 6, 10, [&](void*, int p) { reports.push_back(p); }, nullptr);
    ASSERT_EQ(reports.size(), size_t(20));
    EXPECT_EQ(reports[9], 52);  // Trunc(10 x 100 / 9.5 / 2)
    EXPECT_EQ(reports[19], 105);
}

TEST(BumpMapKernel, ZeroLightSizeAndOtherFormatsChangeNothing) {
    auto b = RandomImage(8, 8, 6, false);
    const auto before = Bytes(*b);
    TPxProgressRec progress;
    BumpMapKernel(*b, 2, 2, 0, 5, 50, TRGBTriple{255, 255, 255}, 0, 0, 8, 8, progress);
    BumpMapKernel(*b, 2, 2, 5, 0, 50, TRGBTriple{255, 255, 255}, 0, 0, 8, 8, progress);
    EXPECT_EQ(Bytes(*b), before);
    // A flat image under a white light: brightest under the light's centre.
    auto flat = Image24(21, 21, [](int, int) { return 0u; });
    BumpMapKernel(*flat, 10, 10, 10, 10, 0, TRGBTriple{255, 255, 255}, 0, 0, 21, 21, progress);
    EXPECT_EQ(Channel(*flat, 10, 10), 255);
    EXPECT_LT(Channel(*flat, 14, 10), 255);
    EXPECT_EQ(Channel(*flat, 14, 10), Channel(*flat, 6, 10));
}
