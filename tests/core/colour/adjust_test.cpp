/*
 * Runs the colour kernels on tiny images and compares each pixel with values worked out by hand,
 * chosen to show truncation, rounding to even and clamping. An area runs up to but not including
 * its right and bottom edges and is clipped to the image, so the 9, 9 passed with the one-row
 * images means all of them. Other tests check that pixels outside the area, unsupported formats
 * and progress reports behave as expected. The TEST_P tests take their storage from the suite's
 * parameter, while AverageRGB runs as a plain test.
 */
#include "core/colour/adjust.h"
#include "core/colour/equalize.h"

#include "colourtest.h"

#include <gtest/gtest.h>

using namespace sx;
using namespace colourtest;

namespace {

class ColourAdjustTest : public StorageTest {};
COLOUR_STORAGE_SUITE(ColourAdjustTest);

const TPxProgressEvent kNoProgress;

// A 4 x 3 image of distinct colours.
std::unique_ptr<TPxBitmap> Sample() {
    // No component leaves 0..255: red peaks at 30 x 3 + 7 x 2 = 104, green falls no lower than 130
    // and blue peaks at 123.
    return Image24(4, 3, [](int x, int y) { return Rgb(30 * x + 7 * y, 250 - 40 * x, 60 * y + 3); });
}

} // namespace

// Each kernel's own rule on chosen pixels; the whole area of one pixel row.
TEST_P(ColourAdjustTest, PerComponentKernels) {
    // One image row holds the pixels of in, and out must list the same number of pixels as they
    // stand after run.
    struct Case {
        const char* name;
        std::function<void(TPxBitmap&)> run;
        std::vector<uint32_t> in, out;
    };
    const TRGBTriple black = Triple(0), white = Triple(Rgb(255, 255, 255));
    // Contrast works on the distance from the mean. At 10, red 150 goes to 100 + 50 x 2 = 200 and
    // green 30 to -40, clamped to 0. At -1, both 99 and 101 become 100, as a distance of 1
    // truncates to 0; rounding down would leave 99 alone. Gray truncates too: (10 x 21 + 20 x 71 +
    // 30 x 8) / 100 = 18.7 gives 18.
    const Case cases[] = {
        {"contrast 0 keeps", [](TPxBitmap& b) { ContrastKernel(b, 0, 100, 100, 100, 0, 0, 9, 9, kNoProgress, nullptr); },
         {Rgb(0, 99, 255), Rgb(7, 200, 101)}, {Rgb(0, 99, 255), Rgb(7, 200, 101)}},
        {"contrast -100 flattens to the means",
         [](TPxBitmap& b) { ContrastKernel(b, -100, 10, 20, 30, 0, 0, 9, 9, kNoProgress, nullptr); },
         {Rgb(0, 99, 255), Rgb(7, 200, 101)}, {Rgb(10, 20, 30), Rgb(10, 20, 30)}},
        // m = 2 x 65536; with m < 1, -100 x 58982 div 65536 truncates to -89.
        {"contrast 10 doubles about the mean",
         [](TPxBitmap& b) { ContrastKernel(b, 10, 100, 100, 100, 0, 0, 9, 9, kNoProgress, nullptr); },
         {Rgb(150, 30, 101)}, {Rgb(200, 0, 102)}},
        {"contrast -1 truncates toward zero",
         [](TPxBitmap& b) { ContrastKernel(b, -1, 100, 100, 100, 0, 0, 9, 9, kNoProgress, nullptr); },
         {Rgb(99, 101, 0)}, {Rgb(100, 100, 11)}},
        {"offsets clamp per channel",
         [](TPxBitmap& b) { RGBAdjustKernel(b, 10, -10, 0, 0, 0, 9, 9, kNoProgress, nullptr); },
         {Rgb(250, 5, 100), Rgb(1, 100, 255)}, {Rgb(255, 0, 100), Rgb(11, 90, 255)}},
        {"gray 21/71/8", [](TPxBitmap& b) { GrayKernel(b, 0, 0, 9, 9, kNoProgress, nullptr); },
         {Rgb(255, 0, 0), Rgb(10, 20, 30)}, {Rgb(53, 53, 53), Rgb(18, 18, 18)}},
        {"negative", [](TPxBitmap& b) { NegativeKernel(b, 0, 0, 9, 9, kNoProgress, nullptr); },
         {Rgb(0, 1, 255)}, {Rgb(255, 254, 0)}},
        {"threshold black to white limits changes nothing",
         [&](TPxBitmap& b) { ThresholdKernel(b, 0, 0, black, white, white, black, 9, 9, kNoProgress, nullptr); },
         {Rgb(0, 128, 255)}, {Rgb(0, 128, 255)}},
        {"threshold down tests, then up tests",
         [](TPxBitmap& b) {
             // The arguments are the down limits, the up limits, the down values and the up
             // values. Red 10 equals its down limit and still becomes 1, so that limit is
             // inclusive. Green 25 lies between its limits and stays, and blue 230 is above 220
             // and becomes 7.
             ThresholdKernel(b, 0, 0, Triple(Rgb(10, 20, 50)), Triple(Rgb(200, 210, 220)), Triple(Rgb(1, 2, 255)),
                             Triple(Rgb(251, 252, 7)), 9, 9, kNoProgress, nullptr);
         },
         // blue 40 takes the down value 255, which is above its up limit: 7.
         {Rgb(10, 25, 230), Rgb(201, 20, 40)}, {Rgb(1, 25, 7), Rgb(251, 2, 7)}},
        {"range black to white is the identity",
         [&](TPxBitmap& b) { EqualizeRangeKernel(b, 0, 0, black, white, 9, 9, kNoProgress, nullptr); },
         {Rgb(0, 77, 255), Rgb(1, 128, 254)}, {Rgb(0, 77, 255), Rgb(1, 128, 254)}},
        // red (155 - 55) / 200 x 255 = 127.5 and green 64 / 128 x 255 = 127.5 both round to even 128.
        {"range stretches low and high",
         [](TPxBitmap& b) {
             // Levels outside the range clamp: red 40 lies below 55 and gives 0, green 200 lies
             // above 128 and gives 255. Blue spans 0..255 and stays as it is.
             EqualizeRangeKernel(b, 0, 0, Triple(Rgb(55, 0, 0)), Triple(Rgb(255, 128, 255)), 9, 9, kNoProgress, nullptr);
         },
         {Rgb(155, 64, 9), Rgb(40, 200, 255)}, {Rgb(128, 128, 9), Rgb(0, 255, 255)}},
        // high raised to (1, 1, 1): every level above 0 becomes 255.
        {"range with a black high",
         [&](TPxBitmap& b) { EqualizeRangeKernel(b, 0, 0, black, black, 9, 9, kNoProgress, nullptr); },
         {Rgb(0, 1, 77)}, {Rgb(0, 255, 255)}},
        {"range with low equal to the raised high does nothing",
         [](TPxBitmap& b) { EqualizeRangeKernel(b, 0, 0, Triple(Rgb(1, 1, 1)), Triple(0), 9, 9, kNoProgress, nullptr); },
         {Rgb(0, 1, 77)}, {Rgb(0, 1, 77)}},
    };
    for (const Case& c : cases) {
        auto b = Image24(int(c.in.size()), 1, [&](int x, int) { return c.in[size_t(x)]; });
        c.run(*b);
        EXPECT_EQ(Pixels(*b), c.out) << c.name;
    }
}

// The area is clipped, only its pixels change, and other formats are left alone.
TEST_P(ColourAdjustTest, AreaAndFormat) {
    auto b = Sample();
    auto before = Pixels(*b);
    GrayKernel(*b, -5, 1, 2, 99, kNoProgress, nullptr); // columns 0, 1 of rows 1, 2
    auto after = Pixels(*b);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            const uint32_t was = before[size_t(4 * y + x)], now = after[size_t(4 * y + x)];
            // Multiplying Rgb(1, 1, 1) by a level of at most 255 puts it in all three components
            // without a carry. Pixel (0, 1) is Rgb(7, 250, 63), whose gray is 184, so each
            // component must be 184.
            if (y >= 1 && x < 2) EXPECT_EQ(now, Rgb(1, 1, 1) * uint32_t(TripleToGray(was))) << x << "," << y;
            else EXPECT_EQ(now, was) << x << "," << y;
        }
    std::vector<int> seen;
    TPxProgressEvent ev = [&](void*, int per) { seen.push_back(per); };
    TPxBitmap gray;
    gray.Allocate(4, 3, Pixel8Gray);
    for (int y = 0; y < 3; ++y) std::memset(gray.Scanline(y), 9, size_t(gray.GetRowLen()));
    const auto bytes = Bytes(gray);
    RGBAdjustKernel(gray, 5, 5, 5, 0, 0, 4, 3, ev, nullptr);
    HSVAdjustKernel(gray, 5, 5, 5, 0, 0, 4, 3, ev, nullptr);
    EqualizeKernel(gray, 0, 0, 4, 3, ev, nullptr);
    EXPECT_EQ(Bytes(gray), bytes);
    // An unsupported format must not report progress either, not just leave the bytes alone.
    EXPECT_TRUE(seen.empty());
    // Rows of a 3-row area report Trunc(rows x 100 / 2.5).
    GrayKernel(*b, 0, 0, 4, 3, ev, nullptr);
    // The last report is above 100, so a progress handler cannot take 100 as the upper bound.
    EXPECT_EQ(seen, (std::vector<int>{40, 80, 120}));
}

// The percentage is the weight of the image being changed: 100 keeps it and 0 replaces it with the
// other one. At 50, blue 0 against 255 gives 127.5, which rounds to 128.
TEST_P(ColourAdjustTest, Merge) {
    auto other = Image24(2, 1, [](int x, int) { return x ? Rgb(0, 2, 255) : Rgb(1, 0, 99); });
    struct Case { int percent; std::vector<uint32_t> out; };
    const Case cases[] = {
        {100, {Rgb(1, 1, 100), Rgb(1, 1, 100), Rgb(0, 1, 0), Rgb(0, 1, 0)}},
        // The other image stretched to the four columns.
        {0, {Rgb(1, 0, 99), Rgb(1, 0, 99), Rgb(0, 2, 255), Rgb(0, 2, 255)}},
        // Halves round to even: 0.5 + 0 -> 0, 0.5 + 0.5 -> 1, 0.5 + 1 -> 2, 50 + 49.5 -> 100.
        {50, {Rgb(1, 0, 100), Rgb(1, 0, 100), Rgb(0, 2, 128), Rgb(0, 2, 128)}},
    };
    for (const Case& c : cases) {
        auto b = Image24(4, 1, [](int x, int) { return x < 2 ? Rgb(1, 1, 100) : Rgb(0, 1, 0); });
        MergeKernel(*b, *other, c.percent, 0, 0, 4, 1, kNoProgress, nullptr);
        EXPECT_EQ(Pixels(*b), c.out) << c.percent;
    }
    // A 1-bit other image is read as its black and white.
    auto bits = Bits({"10"});
    auto b = Filled24(4, 2, Rgb(9, 9, 9));
    // The area reaches one column past the image. The two source pixels are stretched over the
    // area and not over the whole image, otherwise column 2 would already be black.
    MergeKernel(*b, *bits, 0, 1, 1, 5, 2, kNoProgress, nullptr);
    const uint32_t w = Rgb(255, 255, 255), k = Rgb(9, 9, 9);
    EXPECT_EQ(Pixels(*b), (std::vector<uint32_t>{k, k, k, k, k, w, w, 0}));
}

TEST_P(ColourAdjustTest, NegativeTwiceRestores) {
    auto b = Sample();
    const auto original = Bytes(*b);
    NegativeKernel(*b, 1, 1, 3, 3, kNoProgress, nullptr);
    // Index 5 is pixel (1, 1), the first one inside the area, and index 4 is its left neighbour
    // just outside. Subtracting whole pixels works because no component exceeds 255, so nothing is
    // borrowed from the next one.
    EXPECT_EQ(Pixels(*b)[5], Rgb(255, 255, 255) - Pixels(*Sample())[5]);
    EXPECT_EQ(Pixels(*b)[4], Pixels(*Sample())[4]);
    NegativeKernel(*b, 1, 1, 3, 3, kNoProgress, nullptr);
    EXPECT_EQ(Bytes(*b), original);

    // 1 bit: columns 3..16 span a partial byte, a whole one and a partial one.
    auto bits = Bits({"10110011101000111100", "00000000000000000000"});
    NegativeKernel(*bits, 3, 1, 17, 2, kNoProgress, nullptr);
    EXPECT_EQ(BitRows(*bits), (std::vector<std::string>{"10110011101000111100", "00011111111111111000"}));
    // Inverts both rows, which clears row 1 again but flips row 0. The next call covers row 0
    // alone and restores it.
    NegativeKernel(*bits, 3, 0, 17, 2, kNoProgress, nullptr);
    NegativeKernel(*bits, 3, 0, 17, 1, kNoProgress, nullptr);
    EXPECT_EQ(BitRows(*bits), (std::vector<std::string>{"10110011101000111100", "00000000000000000000"}));
    // Padding included.
    InvertAllBits(*bits);
    // Twenty pixels fill two and a half bytes, so byte 3 holds padding only. Unlike NegativeKernel
    // with its area, InvertAllBits flips it as well.
    EXPECT_EQ(bits->Scanline(1)[3], 0xFF);
    EXPECT_EQ(BitRows(*bits)[0], "01001100010111000011");
}

TEST_P(ColourAdjustTest, Equalize) {
    // One colour of 256 pixels: its level runs from 0 to 255 and the mean
    // is the pixel itself.
    auto one = Filled24(16, 16, Rgb(40, 80, 120));
    EqualizeKernel(*one, 0, 0, 16, 16, kNoProgress, nullptr);
    EXPECT_EQ(Pixels(*one), std::vector<uint32_t>(256, Rgb(40, 80, 120)));
    // Nine pixels walk in steps of one: level 100 spans 0..8 and the mean
    // (100) lies above 8, so each component c becomes Right[c] = 8.
    auto small = Filled24(3, 3, Rgb(100, 100, 100));
    EqualizeKernel(*small, 0, 0, 3, 3, kNoProgress, nullptr);
    EXPECT_EQ(Pixels(*small), std::vector<uint32_t>(9, Rgb(8, 8, 8)));

    std::array<int32_t, 256> counts{};
    counts[10] = 300;
    counts[20] = 250;
    // 300 pixels in steps of 2 end at 300 / 2 - 1 = 149, just as nine pixels in steps of one end
    // at 8 above. The next level that has pixels starts where this one ended, so Left[20] equals
    // Right[10].
    const TEqualizeLevels levels = EqualizeLevels(counts, 550); // steps of 2
    EXPECT_EQ(levels.Left[10], 0);
    EXPECT_EQ(levels.Right[10], 149);
    EXPECT_EQ(levels.Left[20], 149);
    EXPECT_EQ(levels.Right[20], 255); // 149 + 125, clamped
    // Level 255 has no pixels but still gets a position: the walk already stands at the top after
    // level 20.
    EXPECT_EQ(levels.Left[255], 255);
}

TEST(ColourAdjust, AverageRGB) {
    // The three results are reused by all calls below, so each call has to write them itself, even
    // for an empty bitmap.
    int r, g, b;
    auto c = Image24(2, 2, [](int x, int) { return x ? Rgb(21, 40, 60) : Rgb(10, 20, 30); });
    AverageRGB(*c, r, g, b);
    EXPECT_EQ(r, 15); // 31 div 2 per row
    EXPECT_EQ(g, 30);
    EXPECT_EQ(b, 45);
    TPxBitmap w;
    w.Allocate(2, 1, Pixel16Gray);
    // Each word is stored low byte first.
    const uint8_t words[4] = {0xE8, 0x03, 0xB8, 0x0B}; // 1000 and 3000
    std::memcpy(w.Scanline(0), words, 4);
    AverageRGB(w, r, g, b);
    // The result can exceed 255 for 16-bit gray, so a caller may not assume a byte.
    EXPECT_EQ(r, 2000); // words unscaled
    auto bits = Bits({"1000"});
    AverageRGB(*bits, r, g, b);
    // One white pixel out of four: 255 / 4 = 63.75, truncated.
    EXPECT_EQ(b, 63);
    TPxBitmap empty;
    // Without pixels there is nothing to divide by, and the answer is the middle level 128 for
    // each component.
    AverageRGB(empty, r, g, b);
    EXPECT_EQ(r, 128);
    EXPECT_EQ(g, 128);
    EXPECT_EQ(b, 128);
}
