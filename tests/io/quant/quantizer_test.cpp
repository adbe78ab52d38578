// The colour quantiser: its choice of method, the cases each method must get
// right, and a differential table against the literal reference.
#include "io/quant/mediancut.h"
#include "io/quant/neuquant.h"
#include "io/quant/quantizer.h"
#include "io/quant/quantizer_oracle.h"
#include "io/iotest.h"

#include "core/pxconvert.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

using namespace sx;
using iotest::Make24;

namespace {

// Packed 0xRRGGBB.
uint32_t Rgb(int r, int g, int b) { return uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b); }

TEST(Quantizer, GrayImageAt256GivesTheIdentityPalette) {
    TPxBitmap b;
    std::vector<uint32_t> px;
    // Forty shades would also fit an exact palette, so this shows that the gray case is chosen
    // first.
    for (int i = 0; i < 40; ++i) px.push_back(Rgb(i * 6, i * 6, i * 6));
    Make24(b, 8, 5, px);
    std::vector<TRGBTriple> pal(256);
    TPxQuantizer q(b, pal.data(), 0x7FFFFFF, 256, -1, 0);
    EXPECT_TRUE(q.IsGrayIdentity());
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(pal[i].rgbtRed, i);
        EXPECT_EQ(pal[i].rgbtBlue, i);
        // Holds for shades the picture lacks as well, such as 1.
        EXPECT_EQ(q.ColorToIndex(Rgb(i, i, i)), i);
    }
}

TEST(Quantizer, FewColoursGiveThemInOrderOfFirstAppearance) {
    TPxBitmap b;
    Make24(b, 3, 2, {Rgb(9, 8, 7), Rgb(9, 8, 7), Rgb(200, 0, 1), Rgb(0, 50, 0), Rgb(200, 0, 1), Rgb(9, 8, 7)});
    // The odd filler makes an entry the quantiser failed to write stand out.
    std::vector<TRGBTriple> pal(16, TRGBTriple{1, 2, 3});
    TPxQuantizer q(b, pal.data(), 0x7FFFFFF, 16, -1, 0);
    ASSERT_TRUE(q.IsExact());
    EXPECT_EQ(TPxQuantizer::PackColour(pal[0]), Rgb(9, 8, 7));
    EXPECT_EQ(TPxQuantizer::PackColour(pal[1]), Rgb(200, 0, 1));
    EXPECT_EQ(TPxQuantizer::PackColour(pal[2]), Rgb(0, 50, 0));
    EXPECT_EQ(TPxQuantizer::PackColour(pal[3]), 0u); // unused entries are black, never left as they were
    EXPECT_EQ(q.ColorToIndex(Rgb(0, 50, 0)), 2);
    EXPECT_EQ(q.ColorToIndex(Rgb(0, 51, 0)), -1);
    EXPECT_EQ(q.IndexOrNearest(Rgb(0, 51, 0)), 2);
    // White-ish is nearest to entry 1: the channel differences add up to 549, against 700 for
    // entry 2 and 726 for entry 0.
    EXPECT_EQ(q.IndexOrNearest(Rgb(250, 250, 250)), 1);
}

// The factor cases sit on both sides of the jump at 2000 pixels and on the cap of 30; the value 15
// is reached once from the pixel count and once from sampling 50. The byte counts are built as
// multiples of 499, then 491, then 487, so that each candidate step in turn is ruled out.
TEST(Quantizer, SamplingFactorsAndSteps) {
    struct Case {
        int sampling;
        int64_t pixels;
        int factor;
    } cases[] = {{-1, 1999, 1},   {-1, 2000, 2},  {-1, 150000, 15}, {-1, 1000 * 1000, 30},
                 {100, 1000000, 1}, {0, 100, 30},  {50, 5000, 15},  {-1, 0, 1}};
    for (const Case& c : cases) EXPECT_EQ(NeuQuantFactor(c.sampling, c.pixels), c.factor) << c.sampling << " " << c.pixels;
    struct Step {
        int64_t bytes;
        int step;
    } steps[] = {{3000, 499}, {499 * 3, 491}, {499LL * 491 * 3, 487}, {499LL * 491 * 487 * 3, 503}};
    for (const Step& s : steps) EXPECT_EQ(NeuQuantStep(s.bytes), s.step) << s.bytes;
}

TEST(Quantizer, MedianCutEntriesAreMultiplesOf8AndEveryIndexFits) {
    TPxBitmap b;
    iotest::MakePhoto(b, 37, 23);
    // 127 is the largest size that still uses median cut; from 128 on the entries need not be
    // multiples of 8.
    for (int n : {2, 5, 16, 64, 127}) {
        // Filled with 1, which is not a multiple of 8, so an entry left unwritten fails the check
        // below. Unused entries set to black pass.
        std::vector<TRGBTriple> pal(n, TRGBTriple{1, 1, 1});
        TPxQuantizer q(b, pal.data(), 0x7FFFFFF, n, -1, 0);
        // An exact palette would hold the picture's own colours and answer -1 for others, so the
        // checks below would mean nothing.
        ASSERT_FALSE(q.IsExact());
        for (const auto& e : pal) {
            EXPECT_EQ(e.rgbtRed % 8, 0);
            EXPECT_EQ(e.rgbtGreen % 8, 0);
            EXPECT_EQ(e.rgbtBlue % 8, 0);
        }
        // The odd stride gives 4100 probes across the whole colour cube and varies all three
        // channels, so most probes are colours the picture does not hold.
        for (int c = 0; c < (1 << 24); c += 4093) {
            const int i = q.ColorToIndex(uint32_t(c));
            EXPECT_GE(i, 0);
            EXPECT_LT(i, n);
        }
    }
}

// ---- differential

enum class TKind { Colours, Gray, Photo };

// Builds a repeatable picture: the generator's sequence is fixed by the standard, and plain modulo
// is used in place of library distributions, whose results may differ between platforms. Colours
// picks from a random set and needs a count above zero; Gray and Photo are ramps with noise and
// ignore the count.
void MakeImage(TPxBitmap& b, TKind kind, int colours, int w, int h, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint32_t> set;
    for (int i = 0; i < colours; ++i) set.push_back(rng() & 0xFFFFFF);
    std::vector<uint32_t> px(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t& p = px[size_t(y) * w + x];
            // Drawn for each pixel, even where Colours does not use it, so taking it out would
            // change the pictures of that kind.
            const int noise = int(rng() % 24);
            switch (kind) {
            case TKind::Colours:
                p = set[rng() % set.size()];
                break;
            case TKind::Gray: {
                // The divisor is kept at 1 or more for a picture one pixel wide. The parts reach
                // at most 127 + 99 + 23 = 249.
                const int v = std::min(255, (x * 255) / std::max(w - 1, 1) / 2 + (y * 7) % 100 + noise);
                p = Rgb(v, v, v);
                break;
            }
            case TKind::Photo:
                p = Rgb(std::min(255, x * 255 / w + noise), std::min(255, y * 255 / h + noise / 2),
                        std::min(255, (x * y) % 256 + noise / 3));
                break;
            }
        }
    Make24(b, w, h, px);
}

// Runs both quantisers on the same picture and compares the whole palette, then the index of many
// colours. The table covers palettes larger and smaller than the colour count, and sizes 127 and
// 128 on either side of the change of method. The 499 x 1 picture has 1497 bytes, a multiple of
// 499, which rules out the first NeuQuant step; the 3 x 2 picture has at most six colours, so it
// stays exact.
TEST(QuantizerDifferential, SamePaletteAndIndexesAsTheReference) {
    struct Case {
        TKind kind;
        int colours;
        int n;
        int sampling;
        int w, h;
    } cases[] = {
        {TKind::Colours, 1, 2, -1, 9, 7},      {TKind::Colours, 3, 2, -1, 9, 7},
        {TKind::Colours, 16, 16, -1, 11, 5},   {TKind::Colours, 64, 16, -1, 20, 20},
        {TKind::Colours, 64, 200, -1, 20, 20}, {TKind::Colours, 64, 32, -1, 20, 20},
        {TKind::Gray, 0, 256, -1, 33, 21},     {TKind::Gray, 0, 16, -1, 33, 21},
        {TKind::Gray, 0, 128, -1, 33, 21},     {TKind::Photo, 0, 2, -1, 31, 17},
        {TKind::Photo, 0, 64, -1, 31, 17},     {TKind::Photo, 0, 127, -1, 40, 30},
        {TKind::Photo, 0, 128, -1, 40, 30},    {TKind::Photo, 0, 256, -1, 50, 45},
        {TKind::Photo, 0, 256, 60, 50, 45},    {TKind::Photo, 0, 256, -1, 499, 1},
        {TKind::Photo, 0, 240, 100, 3, 2},
    };
    // Shared by all the cases, so each one is probed with different colours, the same on each run.
    std::mt19937 probe(7);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.kind) << " colours " << c.colours << " n " << c.n << " "
                                          << c.w << "x" << c.h << " sampling " << c.sampling);
        TPxBitmap b;
        MakeImage(b, c.kind, c.colours, c.w, c.h, uint32_t(c.n * 131 + c.w));
        const auto want = oracle::Quantize(b, c.n, c.sampling);
        std::vector<TRGBTriple> pal(c.n);
        TPxQuantizer q(b, pal.data(), 0x7FFFFFF, c.n, c.sampling, 0);
        // A wrong palette stops the test here, before thousands of index mismatches that would
        // follow from it.
        for (int i = 0; i < c.n; ++i) ASSERT_EQ(TPxQuantizer::PackColour(pal[i]), TPxQuantizer::PackColour(want.palette[i])) << i;
        std::vector<uint32_t> colours = iotest::Pixels(b);
        // Random colours reach answers the picture cannot: -1 from an exact palette, or a
        // median-cut cell outside all boxes.
        for (int i = 0; i < 2000; ++i) colours.push_back(probe() & 0xFFFFFF);
        for (uint32_t col : colours)
            ASSERT_EQ(q.ColorToIndex(col), want.ColorToIndex(int(col >> 16), int((col >> 8) & 255), int(col & 255)))
                << std::hex << col;
    }
}

TEST(Quantizer, InstalledIntoTheCoreConversion) {
    InstallPxQuantizer();
    TPxBitmap b;
    iotest::MakePhoto(b, 30, 20);
    b.SetPixelFormat(Pixel8Palette);
    EXPECT_EQ(b.GetPixelFormat(), Pixel8Palette);
    // The factory is global to the process, so it is cleared for the tests that run after this
    // one.
    SetPxQuantizerFactory(nullptr);
}

} // namespace

namespace {

// Quality is a guard against faults, not a target: on a photo-like plasma the
// mean error of a channel stays within twice what ImageMagick's quantiser
// leaves (data/make_external_quant.sh measured it).
TEST(QuantizerQuality, WithinTwiceImageMagicksError) {
    TPxBitmap b;
    iotest::LoadPxmFile(std::string(SELTRIX_TEST_DATA) + "/quant/plasma.ppm", b);
    std::ifstream f(std::string(SELTRIX_TEST_DATA) + "/quant/plasma_mae.txt");
    int n = 0, checked = 0;
    double theirs = 0;
    // Each pair in the file is a palette size and the mean error measured for it.
    while (f >> n >> theirs) {
        SCOPED_TRACE(n);
        std::vector<TRGBTriple> pal(n);
        TPxQuantizer q(b, pal.data(), 0x7FFFFFF, n, -1, 0);
        TPxBitmap mapped;
        std::vector<uint32_t> px;
        // The index is used unchecked: these are the picture's own colours, so even an exact
        // palette finds them.
        for (uint32_t c : iotest::Pixels(b)) px.push_back(TPxQuantizer::PackColour(pal[q.ColorToIndex(c)]));
        Make24(mapped, b.GetWidth(), b.GetHeight(), px);
        EXPECT_LE(iotest::MeanDiff(b, mapped), 2 * theirs);
        ++checked;
    }
    // A missing or cut-off data file would end the loop early and let the test pass without
    // comparing anything.
    EXPECT_EQ(checked, 2);
}

} // namespace
