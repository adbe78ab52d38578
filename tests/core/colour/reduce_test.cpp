/*
 * Checks colour reduction from the kernels up: thresholds, ordered dither and the way back from 1
 * bit on tiny bitmaps, then the same work through TImagingProc with its undo steps, captions and
 * progress, then the palette, bit and row helpers. Expected pixels are worked out by hand and
 * written as strings of bits or packed colours. The quantizer is reached through an installed
 * factory, so the Operations test has to check the refusal without one before it installs
 * ThreeGrays.
 */
#include "core/colour/reduce.h"
#include "core/imagingproc.h"
#include "core/pxconvert.h"
#include "core/pxhelpers.h"

#include "colourtest.h"

#include "platform/exceptions.h"

#include <gtest/gtest.h>

using namespace sx;
using namespace colourtest;

namespace {

class ColourReduceTest : public StorageTest {};
COLOUR_STORAGE_SUITE(ColourReduceTest);

uint32_t Gray(int g) { return Rgb(g, g, g); }

// Reads entry 0 of the undo list, which the tests use as the step taken last.
std::string Caption(TImagingProc& p) {
    std::string c;
    p.GetUndoCaption(0, c);
    return c;
}

// A quantizer stand-in: black, gray 128 and white, by the pixel's gray third.
class ThreeGrays : public TPxQuantizerBase {
public:
    // Grays 0 to 85 give index 0, 86 to 170 give 1 and 171 to 255 give 2; 85 * 3 = 255 is still
    // below 256.
    int ColorToIndex(uint32_t c) override { return TripleToGray(c) * 3 / 256; }
};

void InstallThreeGrays() {
    // The checks inside the factory pin down the arguments that the conversion passes on; they run
    // each time a quantizer is made.
    SetPxQuantizerFactory([](TPxBitmap& bmp, TRGBTriple* palette, int limit, int count, int sampling, int method) {
        EXPECT_EQ(bmp.GetPixelFormat(), Pixel24RGB);
        EXPECT_EQ(limit, 0x7FFFFFF);
        EXPECT_EQ(sampling, -1);
        EXPECT_EQ(method, 0);
        // Three entries come out as 0, 128 and 255: the third would be 256 without the cap.
        for (int i = 0; i < count; ++i) palette[i] = Triple(Gray(std::min(255, 128 * i)));
        return std::unique_ptr<TPxQuantizerBase>(new ThreeGrays);
    });
}

} // namespace

TEST_P(ColourReduceTest, BlackAndWhiteThresholds) {
    // Eight levels from 20 and eight from 200, one pixel each, leave a wide empty gap between the
    // clusters.
    std::vector<uint32_t> bimodal;
    for (int i = 0; i < 8; ++i) bimodal.push_back(Gray(20 + i));
    for (int i = 0; i < 8; ++i) bimodal.push_back(Gray(200 + i));
    // A threshold of 0 or more is the level itself, -1 takes the gray of the mean colour and -2
    // looks for maximum entropy. A pixel at the level turns white: gray 128 at threshold 128 gives
    // bit 1, gray 127 gives 0.
    struct Case { const char* name; std::vector<uint32_t> in; int threshold; std::string bits; };
    const Case cases[] = {
        {"128", {Gray(127), Gray(128), Rgb(255, 0, 0), Rgb(0, 255, 0)}, 128, "0101"},
        {"127", {Gray(126), Gray(127), Gray(0), Gray(255)}, 127, "0101"},
        // Mean colour (100, 100, 100): gray 100.
        {"mean", {Gray(0), Gray(99), Gray(100), Gray(201)}, -1, "0011"},
        {"maximum entropy of two levels: all white", {Gray(10), Gray(240), Gray(10), Gray(240)}, -2, "1111"},
        {"maximum entropy of one level: all white", {Gray(10), Gray(10)}, -2, "11"},
        // Every level between the two clusters gives the same measure: the first wins.
        {"maximum entropy of two clusters", bimodal, -2, "0000000011111111"},
    };
    for (const Case& c : cases) {
        auto b = Image24(int(c.in.size()), 1, [&](int x, int) { return c.in[size_t(x)]; });
        std::vector<int> seen;
        TPxProgressRec progress;
        progress.OnProgress = [&](void*, int per) { seen.push_back(per); };
        BWThresholdKernel(*b, c.threshold, progress);
        ASSERT_EQ(b->GetPixelFormat(), Pixel1Bit) << c.name;
        EXPECT_EQ(BitRows(*b)[0], c.bits) << c.name;
        EXPECT_EQ(seen, std::vector<int>{66}) << c.name; // 100 / (1 + 0.5)
        // Per1 keeps the fraction, 66.67, while the callback receives it cut to 66.
        EXPECT_DOUBLE_EQ(progress.Per1, 100 / 1.5) << c.name;
    }
    // Other formats are left alone by the kernels.
    TPxBitmap gray;
    gray.Allocate(2, 2, Pixel8Gray);
    TPxProgressRec none;
    BWThresholdKernel(gray, 128, none);
    OrderedDitherKernel(gray, none);
    EXPECT_EQ(gray.GetPixelFormat(), Pixel8Gray);
}

TEST_P(ColourReduceTest, OrderedDitherAndExpansion) {
    TPxProgressRec none;
    // Nine pixels a side go one past the 8 x 8 matrix, so its repetition is tested too. A pixel
    // turns white only above its matrix entry, so black, with gray div 4 = 0, stays black
    // everywhere.
    auto black = Filled24(9, 9, 0);
    OrderedDitherKernel(*black, none);
    ASSERT_EQ(black->GetPixelFormat(), Pixel1Bit);
    EXPECT_EQ(BitRows(*black), std::vector<std::string>(9, "000000000"));
    // White: gray div 4 = 63 meets the matrix's 63 at (7, 0) only.
    auto white = Filled24(9, 9, Gray(255));
    OrderedDitherKernel(*white, none);
    EXPECT_EQ(BitRows(*white)[0], "111111101");
    // Row 8 is matrix row 0 again, with the same black pixel in column 7.
    EXPECT_EQ(BitRows(*white)[8], "111111101");
    EXPECT_EQ(BitRows(*white)[1], "111111111");

    // Ten pixels need a second byte per row, of which just two bits are used.
    auto bits = Bits({"1000000001", "0111111110"});
    TPxBitmap out;
    std::vector<int> seen;
    TPxProgressRec progress;
    progress.OnProgress = [&](void*, int per) { seen.push_back(per); };
    Convert1BitTo24Kernel(*bits, out, progress);
    ASSERT_EQ(out.GetPixelFormat(), Pixel24RGB);
    const uint32_t w = Gray(255);
    EXPECT_EQ(Pixels(out), (std::vector<uint32_t>{w, 0, 0, 0, 0, 0, 0, 0, 0, w, 0, w, w, w, w, w, w, w, w, 0}));
    // Ten pixels fill bytes 0 to 29, so byte 30 is the first one after the last pixel.
    EXPECT_EQ(out.Scanline(1)[30], 0); // padding
    // Two rows make a step of 100 / (2 + 0.5) = 40, reported after each row.
    EXPECT_EQ(seen, (std::vector<int>{40, 80}));
}

TEST_P(ColourReduceTest, Operations) {
    // Row 0 holds grays 0, 60, 120 and 180, row 1 one more in each column. Their mean is 724 / 8 =
    // 90.5, cut to 90, so a mean threshold parts columns 0 and 1 from columns 2 and 3.
    auto image = [] { return Image24(4, 2, [](int x, int y) { return Gray(60 * x + y); }); };
    TImagingProc p;
    p.SetUndoLimit(9);
    p.GetPxBitmap()->Assign(*image());
    // Two colours thresholded at the mean gray (90), then back to 24 bits.
    p.ConvertTo(2, true);
    EXPECT_EQ(Caption(p), "ConvertTo 2");
    ASSERT_EQ(p.GetPxBitmap()->GetPixelFormat(), Pixel1Bit);
    EXPECT_EQ(BitRows(*p.GetPxBitmap()), (std::vector<std::string>{"0011", "0011"}));
    p.ConvertTo24Bit();
    EXPECT_EQ(Caption(p), "ConvertTo24Bit");
    ASSERT_EQ(p.GetPxBitmap()->GetPixelFormat(), Pixel24RGB);
    const uint32_t w = Gray(255);
    EXPECT_EQ(Pixels(*p.GetPxBitmap()), (std::vector<uint32_t>{0, 0, w, w, 0, 0, w, w}));
    p.ConvertTo24Bit(); // not 1-bit: no step
    EXPECT_EQ(p.UndoCount(), 2);

    // Above 1024 colours: a step and nothing else.
    p.ConvertTo(2000, false);
    EXPECT_EQ(Caption(p), "ConvertTo 2000");
    EXPECT_EQ(p.UndoCount(), 3);
    EXPECT_EQ(Pixels(*p.GetPxBitmap()), (std::vector<uint32_t>{0, 0, w, w, 0, 0, w, w}));

    // Through the quantizer: refused before the step while none is installed.
    p.GetPxBitmap()->Assign(*image());
    EXPECT_THROW(p.ConvertTo(3, false), EInvalidOperation);
    EXPECT_EQ(p.UndoCount(), 3);
    EXPECT_EQ(Pixels(*p.GetPxBitmap()), Pixels(*image()));
    // The factory stays set from here on, and the call of ConvertToPalette for three colours below
    // uses it too.
    InstallThreeGrays();
    std::vector<int> seen;
    p.OnProgress = [&](void*, int per) { seen.push_back(per); };
    p.ConvertTo(3, false);
    EXPECT_EQ(Caption(p), "ConvertTo 3");
    const uint32_t g = Gray(128);
    // Grays 0 and 60 fall in the lowest third, 120 in the middle one and 180 in the highest, hence
    // black, black, 128 and white.
    EXPECT_EQ(Pixels(*p.GetPxBitmap()), (std::vector<uint32_t>{0, 0, g, w, 0, 0, g, w}));
    EXPECT_EQ(seen, (std::vector<int>{40, 80}));

    // The palette variant returns what fits of the palette.
    TRGBTriple palette[4] = {Triple(7), Triple(7), Triple(7), Triple(7)};
    p.GetPxBitmap()->Assign(*image());
    p.ConvertToPalette(3, std::span<TRGBTriple>(palette, 2), false);
    EXPECT_EQ(Caption(p), "ConvertToPalette");
    EXPECT_EQ(Packed(palette[1]), g);
    // Three colours were made but the span holds two, so entry 2 keeps its filler value 7.
    EXPECT_EQ(Packed(palette[2]), 7u);
    p.GetPxBitmap()->Assign(*image());
    p.ConvertToPalette(1, palette, false);
    // A request for one colour still gives a 1-bit image, and the palette comes back with both
    // black and white.
    EXPECT_EQ(p.GetPxBitmap()->GetPixelFormat(), Pixel1Bit);
    EXPECT_EQ(Packed(palette[0]), 0u);
    EXPECT_EQ(Packed(palette[1]), w);
    const int steps = p.UndoCount();
    p.ConvertToPalette(0, palette, false);
    // A request for no colours takes no undo step.
    EXPECT_EQ(p.UndoCount(), steps);

    p.GetPxBitmap()->Assign(*image());
    p.ConvertToBWOrdered();
    EXPECT_EQ(Caption(p), "ConvertToBWOrdered");
    EXPECT_EQ(p.GetPxBitmap()->GetPixelFormat(), Pixel1Bit);
    p.GetPxBitmap()->Assign(*image());
    p.ConvertToBWThreshold(-2);
    EXPECT_EQ(Caption(p), "ConvertToBWThreshold -2");
    p.ConvertToBWThreshold(-1); // already 1-bit: nothing
    // The top caption is still that of the -2 call, which shows that the second call pushed no
    // step.
    EXPECT_EQ(Caption(p), "ConvertToBWThreshold -2");
}

// Exactly two colours give a bitmap; with one or three the result is null, yet the colour
// arguments may have been changed by then. Colours are numbered in the order they are met, unless
// white comes first.
TEST_P(ColourReduceTest, TwoColoursToOneBit) {
    struct Case {
        const char* name;
        std::vector<uint32_t> in;
        bool found;
        uint32_t colour0, colour1;
        std::string bits;
    };
    const uint32_t w = Gray(255), red = Rgb(255, 0, 0), blue = Rgb(0, 0, 255);
    const Case cases[] = {
        {"one colour", {red, red, red}, false, red, 1, ""}, // colour 1 as it was
        // White met first: inverted so that black is colour 0 and 1 means white.
        {"white then black", {w, 0, 0, w}, true, 0, w, "1001"},
        {"dark first keeps its bits", {blue, red, red}, true, blue, red, "011"},
        {"three colours", {blue, red, w}, false, blue, w, ""}, // each new colour after the first
    };
    for (const Case& c : cases) {
        auto b = Image24(int(c.in.size()), 1, [&](int x, int) { return c.in[size_t(x)]; });
        // Both start as packed value 1, a colour none of the images uses, so an argument left
        // alone can be told from one that was set.
        TRGBTriple c0 = Triple(1), c1 = Triple(1);
        auto bits = ConvertTwoColorsTo1Bit(*b, c0, c1);
        EXPECT_EQ(bits != nullptr, c.found) << c.name;
        EXPECT_EQ(Packed(c0), c.colour0) << c.name;
        EXPECT_EQ(Packed(c1), c.colour1) << c.name;
        if (bits) {
            EXPECT_EQ(BitRows(*bits)[0], c.bits) << c.name;
        }
    }
}

TEST(ColourReduceHelpers, PaletteAndGrayHelpers) {
    const TRGBTriple palette[] = {Triple(Rgb(10, 10, 10)), Triple(Rgb(30, 10, 10)), Triple(Rgb(20, 20, 10)),
                                  Triple(Rgb(20, 10, 0))};
    EXPECT_EQ(NearestPaletteIndex(palette, 4, Rgb(20, 10, 10)), 0); // 10 from 0, 1, 2 and 3: the first
    EXPECT_EQ(NearestPaletteIndex(palette, 4, Rgb(21, 10, 1)), 3);
    // The distance is the sum of the absolute channel differences: 225 + 245 + 245 for entry 1,
    // 235 + 235 + 245 for entry 2. Squared differences would choose entry 2 (170,475 against
    // 170,675), so this line also fixes the measure.
    EXPECT_EQ(NearestPaletteIndex(palette, 4, Rgb(255, 255, 255)), 1); // 715 from 1 and 2
    // With an empty palette the answer is 0, so a caller cannot tell it from a real match on entry
    // 0.
    EXPECT_EQ(NearestPaletteIndex(palette, 0, Rgb(1, 2, 3)), 0);
    TRGBTriple swapped[2] = {Triple(Rgb(1, 2, 3)), Triple(Rgb(4, 5, 6))};
    // The count is 1, so the second entry has to keep its order.
    SwapPaletteRB(swapped, 1);
    EXPECT_EQ(Packed(swapped[0]), Rgb(3, 2, 1));
    EXPECT_EQ(Packed(swapped[1]), Rgb(4, 5, 6));

    EXPECT_TRUE(IsGray24(*Image24(3, 2, [](int x, int y) { return Gray(x * 40 + y); })));
    // Only the very last pixel is off gray, by one in blue, so a check that stops early or allows
    // a tolerance fails here.
    EXPECT_FALSE(IsGray24(*Image24(3, 2, [](int x, int y) { return x == 2 && y == 1 ? Rgb(5, 5, 6) : 0; })));
    TPxBitmap gray;
    gray.Allocate(1, 1, Pixel8Gray);
    // An 8-bit gray bitmap is refused for its format, whatever its pixels hold.
    EXPECT_FALSE(IsGray24(gray));

    uint8_t row[2] = {0x00, 0xFF};
    SetBit(row, 0, true);
    // Bit 0 is the highest bit of byte 0. Bit 9 is therefore 0x40 of byte 1, and clearing it turns
    // 0xFF into 0xBF.
    SetBit(row, 9, false);
    EXPECT_EQ(row[0], 0x80);
    EXPECT_EQ(row[1], 0xBF);
    EXPECT_EQ(GetBit(row, 0), 0x80);
    EXPECT_EQ(GetBit(row, 8), 0x80);
    EXPECT_EQ(GetBit(row, 9), 0);
    // GetBit returns the bit in its place in the byte, not 0 or 1, so callers have to test for
    // nonzero.
    EXPECT_EQ(GetBit(row, 15), 0x01);
}

// Every pair of depths on ten pixels; the destination starts zeroed.
TEST(ColourReduceHelpers, ConvertRowBitDepth) {
    const std::vector<TRGBTriple> palette = {Triple(Rgb(1, 2, 3)), Triple(Rgb(4, 5, 6)), Triple(Rgb(7, 8, 9))};
    const TRGBTriple A = palette[0], B = palette[1], C = palette[2], K = Triple(0);
    auto triples = [](std::initializer_list<TRGBTriple> ts) {
        std::vector<uint8_t> v;
        // Rows store blue first, then green, then red.
        for (const TRGBTriple& t : ts) v.insert(v.end(), {t.rgbtBlue, t.rgbtGreen, t.rgbtRed});
        return v;
    };
    const std::vector<uint8_t> bits = {0xA5, 0x40};                         // 1010 0101 01
    const std::vector<uint8_t> nibbles = {0x01, 0x20, 0xF1, 0x00, 0x12};    // 0 1 2 0 15 1 0 0 1 2
    // The 2 in third place has to become a set bit on the way to 1 bit, just as a 1 does, and
    // palette colour C on the way to 24.
    const std::vector<uint8_t> bytes = {1, 0, 2, 0, 0, 1, 0, 1, 0, 1};
    const std::vector<uint8_t> rgb = triples({A, B, C, A, B, C, A, B, C, K});
    std::vector<uint8_t> rgba;
    // The fourth byte is filled with 0xEE so that it shows up in the result if it is not dropped.
    for (int i = 0; i < 10; ++i) rgba.insert(rgba.end(), {rgb[size_t(3 * i)], rgb[size_t(3 * i + 1)], rgb[size_t(3 * i + 2)], 0xEE});
    class Level : public TPxQuantizerBase {
    public:
        int ColorToIndex(uint32_t c) override { return int(c & 0xFF) / 3; } // blue 3, 6, 9 -> 1, 2, 3; 0 -> 0
    } quantizer;
    struct Case {
        int from, to;
        const std::vector<uint8_t>* source;
        // The result is the number of bytes that ten pixels take at the target depth: 2, 5, 10 or
        // 30. It is worked out even for 4 -> 1, where nothing is written; the unknown target depth
        // 16 gives 0.
        int result;
        std::vector<uint8_t> dest;
    };
    const Case cases[] = {
        {1, 1, &bits, 2, {0xA5, 0x40}},
        {1, 4, &bits, 5, {0x10, 0x10, 0x01, 0x01, 0x01}},
        {1, 8, &bits, 10, {1, 0, 1, 0, 0, 1, 0, 1, 0, 1}},
        {1, 24, &bits, 30, triples({B, A, B, A, A, B, A, B, A, B})},
        {4, 4, &nibbles, 5, nibbles},
        {4, 8, &nibbles, 10, {0, 1, 2, 0, 15, 1, 0, 0, 1, 2}},
        {4, 24, &nibbles, 30, triples({A, B, C, A, K, B, A, A, B, C})}, // 15 is past the palette: black
        {8, 1, &bytes, 2, {0xA5, 0x40}},
        {8, 8, &bytes, 10, bytes},
        {8, 24, &bytes, 30, triples({B, A, C, A, A, B, A, B, A, B})},
        {24, 4, &rgb, 5, {0x12, 0x31, 0x23, 0x12, 0x30}},
        {24, 8, &rgb, 10, {1, 2, 3, 1, 2, 3, 1, 2, 3, 0}},
        {24, 24, &rgb, 30, rgb},
        {32, 24, &rgba, 30, rgb},
        {4, 1, &nibbles, 2, {0, 0}},      // no such conversion: nothing written
        {8, 16, &bytes, 0, {}},
    };
    for (const Case& c : cases) {
        // The buffer is longer than the longest result, 30 bytes, so that the zeros after it
        // reveal a write past the end.
        std::vector<uint8_t> dest(40, 0);
        const int n = ConvertRowBitDepth(c.source->data(), dest.data(), c.from, c.to, 10, palette, &quantizer);
        EXPECT_EQ(n, c.result) << c.from << " -> " << c.to;
        EXPECT_EQ(std::vector<uint8_t>(dest.begin(), dest.begin() + n), c.dest) << c.from << " -> " << c.to;
        EXPECT_TRUE(std::all_of(dest.begin() + n, dest.end(), [](uint8_t v) { return v == 0; }))
            << c.from << " -> " << c.to;
    }
}
