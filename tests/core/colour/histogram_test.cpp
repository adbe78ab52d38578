/*
 * Checks the tables of level counts, the colour count and the splitting of an image into channel
 * pictures, both as kernels and through the image processor. Small pictures with known levels go
 * in, and single entries and column sums are compared; a sum equal to the pixel count shows that
 * no pixel was missed or counted twice. The tables are handed over with leftovers in them, so a
 * missing reset would show in the counts. Gray levels are (21 red + 71 green + 8 blue) / 100,
 * truncated.
 */
#include "core/colour/histogram.h"
#include "core/imagingproc.h"

#include "colourtest.h"
#include "../fakeview.h"

#include <gtest/gtest.h>

#include <numeric>

using namespace sx;
using namespace colourtest;

namespace {

class ColourHistogramTest : public StorageTest {};
COLOUR_STORAGE_SUITE(ColourHistogramTest);

// The pointer to member picks the column, so one loop serves red, green, blue and gray.
int ColumnSum(const TPxHistogram& h, int32_t TPxHistogramEntry::*column) {
    int sum = 0;
    for (const auto& e : h) sum += e.*column;
    return sum;
}

TPxHistogram Stale() {
    TPxHistogram h;
    h.fill(TPxHistogramEntry{7, 7, 7, 7});
    return h;
}

} // namespace

TEST_P(ColourHistogramTest, FourColoursOfTwoByTwo) {
    const uint32_t colours[4] = {Rgb(255, 0, 0), Rgb(0, 255, 0), Rgb(10, 20, 30), Rgb(10, 20, 31)};
    auto b = Image24(2, 2, [&](int x, int y) { return colours[2 * y + x]; });
    TPxHistogram h = Stale();
    HistogramKernel(*b, h, 0, 0, 2, 2);
    for (auto column : {&TPxHistogramEntry::Red, &TPxHistogramEntry::Green, &TPxHistogramEntry::Blue,
                        &TPxHistogramEntry::Gray})
        EXPECT_EQ(ColumnSum(h, column), 4);
    EXPECT_EQ(h[255].Red, 1);
    EXPECT_EQ(h[10].Red, 2);
    EXPECT_EQ(h[0].Blue, 2);
    // Red gives 5355 / 100 = 53 and green 18105 / 100 = 181. The dark pair, 1870 and 1878, both
    // end at 18, so gray has three levels where the colour count finds four.
    EXPECT_EQ(h[53].Gray, 1);  // red
    EXPECT_EQ(h[181].Gray, 1); // green
    EXPECT_EQ(h[18].Gray, 2);  // both dark ones
    EXPECT_EQ(CountColorsKernel(*b, 0, 0, 2, 2), 4);
    // Clipping leaves column 1, which holds the second and the fourth colour.
    EXPECT_EQ(CountColorsKernel(*b, 1, 0, 9, 9), 2); // clipped
    TImagingProc p;
    p.GetPxBitmap()->Assign(*b);
    EXPECT_EQ(p.CountColors(), 4);
    // Other formats leave the table alone.
    TPxBitmap gray;
    gray.Allocate(2, 2, Pixel8Gray);
    TPxHistogram kept = Stale();
    HistogramKernel(gray, kept, 0, 0, 2, 2);
    EXPECT_EQ(kept[3].Gray, 7);
    EXPECT_EQ(CountColorsKernel(gray, 0, 0, 2, 2), 0);
}

// The selection's bounding box counts whole, selected or not.
TEST_P(ColourHistogramTest, SelectionBoxCountsWhole) {
    FakeView v;
    // Red holds the column and green the row, so a red entry counts one column of the box. No two
    // pixels share a colour, which is why CountColors below equals the number of pixels in the
    // box.
    v.px->Assign(*Image24(8, 6, [](int x, int y) { return Rgb(x, y, 0); }));
    v.selected = true;
    v.mask.Allocate(8, 6, 1);
    const TPxPoint triangle[] = {{2, 1}, {6, 1}, {2, 4}};
    v.mask.FillPolygon(1, triangle, 3);
    TImagingProc p;
    p.SetAttachedImaging(&v);
    TPxHistogram h = Stale();
    p.GetHistogram(h);
    // X2 and Y2 are the last column and row inside the box, hence the + 1.
    const int boxWidth = v.mask.X2 - v.mask.X1 + 1, boxHeight = v.mask.Y2 - v.mask.Y1 + 1;
    ASSERT_GT(boxWidth, 2);
    ASSERT_FALSE(v.mask.IsPointInside(v.mask.X2, v.mask.Y2)); // the triangle leaves a corner out
    EXPECT_EQ(ColumnSum(h, &TPxHistogramEntry::Red), boxWidth * boxHeight);
    EXPECT_EQ(h[size_t(v.mask.X2)].Red, boxHeight); // the box's right column, whole
    EXPECT_EQ(h[size_t(v.mask.X2 + 1)].Red, 0);     // outside the box
    const int boxPixels = boxWidth * boxHeight;
    EXPECT_EQ(p.CountColors(), boxPixels);
    EXPECT_EQ(p.UndoCount(), 0);
    EXPECT_EQ(v.imageChanges, 0);
}

// Other formats count as their 24-bit copy, in a table zeroed first.
TEST_P(ColourHistogramTest, GetHistogramOfOtherFormats) {
    auto bits = Bits({"1100"});
    TPxBitmap gray, palette, words;
    gray.Allocate(4, 1, Pixel8Gray);
    const uint8_t grays[4] = {0, 100, 100, 255};
    std::memcpy(gray.Scanline(0), grays, 4);
    palette.Allocate(4, 1, Pixel8Palette);
    // Indexes 3 and 9 stand for colours with gray levels 18 and 53; counting the raw indexes would
    // fill entries 3 and 9 instead.
    palette.GetPalette()[3] = CreateRGB(10, 20, 30);
    palette.GetPalette()[9] = CreateRGB(255, 0, 0);
    const uint8_t indexes[4] = {3, 3, 9, 3};
    std::memcpy(palette.Scanline(0), indexes, 4);
    words.Allocate(4, 1, Pixel16Gray);
    // A 16-bit level counts by its high byte: 255 (0x00FF) goes to 0 and 25855 (0x64FF) to 100.
    // Dividing by 257 with rounding would give 1 and 101.
    const uint8_t le[8] = {0xFF, 0x00, 0x00, 0x64, 0xFF, 0x64, 0xFF, 0xFF}; // 255, 25600, 25855, 65535
    std::memcpy(words.Scanline(0), le, 8);

    struct Case { const char* name; TPxBitmap* b; std::vector<std::pair<int, int>> red, gray; };
    const Case cases[] = {
        {"1-bit", bits.get(), {{255, 2}, {0, 2}}, {{255, 2}, {0, 2}}},
        {"8-bit gray", &gray, {{0, 1}, {100, 2}, {255, 1}}, {{0, 1}, {100, 2}, {255, 1}}},
        {"palette", &palette, {{10, 3}, {255, 1}}, {{18, 3}, {53, 1}}},
        {"16-bit gray", &words, {{0, 1}, {100, 2}, {255, 1}}, {{0, 1}, {100, 2}, {255, 1}}},
    };
    for (const Case& c : cases) {
        TImagingProc p;
        p.GetPxBitmap()->Assign(*c.b);
        TPxHistogram h = Stale();
        p.GetHistogram(h);
        int red = 0, grayCount = 0;
        for (auto [level, n] : c.red) EXPECT_EQ(h[size_t(level)].Red, n) << c.name << " red " << level;
        for (auto [level, n] : c.gray) EXPECT_EQ(h[size_t(level)].Gray, n) << c.name << " gray " << level;
        // The sums rule out counts in entries that the case doesn't list, such as leftover 7s.
        for (const auto& e : h) red += e.Red, grayCount += e.Gray;
        EXPECT_EQ(red, 4) << c.name;
        EXPECT_EQ(grayCount, 4) << c.name;
        EXPECT_EQ(p.GetPxBitmap()->GetPixelFormat(), c.b->GetPixelFormat()) << c.name;
    }
    // Colour counting: any 1-bit image has two, other formats none.
    TImagingProc p;
    EXPECT_EQ(p.CountColors(), 0);
    p.GetPxBitmap()->Assign(*Bits({"1111"}));
    EXPECT_EQ(p.CountColors(), 2);
    p.GetPxBitmap()->Assign(gray);
    EXPECT_EQ(p.CountColors(), 0);
}

// One table goes through the four calls with no reset in between, so GrayHistogram has to clear it
// itself. The last call shows that it does so even for a format with nothing to count, where
// HistogramKernel leaves its table as it was.
TEST_P(ColourHistogramTest, GrayHistogramByFormat) {
    TGrayHistogram counts;
    counts.fill(5);
    GrayHistogram(*Bits({"10", "11"}), counts);
    EXPECT_EQ(counts[0], 1);
    EXPECT_EQ(counts[255], 3);
    EXPECT_EQ(std::accumulate(counts.begin(), counts.end(), 0), 4);
    TPxBitmap words;
    words.Allocate(1, 1, Pixel16Gray);
    words.Scanline(0)[0] = 0xFF;
    words.Scanline(0)[1] = 0x64;
    GrayHistogram(words, counts);
    EXPECT_EQ(counts[100], 1);
    GrayHistogram(*Filled24(3, 1, Rgb(10, 20, 30)), counts);
    EXPECT_EQ(counts[18], 3);
    TPxBitmap none;
    none.Allocate(2, 2, PixelNone);
    GrayHistogram(none, counts);
    EXPECT_EQ(std::accumulate(counts.begin(), counts.end(), 0), 0);
}

// Hue is stretched from 0..359, and saturation and value from 0..99, to 0..255 with truncation.
// Each level is then written as equal red, green and blue into a 24-bit target.
TEST_P(ColourHistogramTest, ChannelSplits) {
    struct Case { const char* name; uint32_t colour; bool hsv; uint8_t levels[3]; };
    const Case cases[] = {
        {"HSV of red", Rgb(255, 0, 0), true, {0, 255, 255}},
        {"HSV of blue", Rgb(0, 0, 255), true, {170, 255, 255}}, // 240 / 359 x 255 = 170.47
        {"HSV of gray", Rgb(128, 128, 128), true, {0, 0, 128}}, // value 50 / 99 x 255 = 128.8
        {"RGB of (10, 20, 30)", Rgb(10, 20, 30), false, {10, 20, 30}},
    };
    for (const Case& c : cases) {
        auto source = Filled24(5, 3, c.colour);
        TPxBitmap t[3];
        t[1].Allocate(1, 1, Pixel8Gray); // previous contents are discarded
        std::vector<int> seen;
        TPxProgressEvent ev = [&](void*, int per) { seen.push_back(per); };
        if (c.hsv) HSVChannelsKernel(*source, t[0], t[1], t[2], ev, nullptr);
        else RGBChannelsKernel(*source, t[0], t[1], t[2], ev, nullptr);
        for (int k = 0; k < 3; ++k) {
            ASSERT_EQ(t[k].GetPixelFormat(), Pixel24RGB) << c.name;
            // Multiplying 0x010101 by a level up to 255 repeats it in the three channels without a
            // carry: 170 becomes 0xAAAAAA.
            EXPECT_EQ(Pixels(t[k]), std::vector<uint32_t>(15, Rgb(1, 1, 1) * c.levels[k])) << c.name << " " << k;
        }
        // From 0 up to Trunc((Height - 1) x 100 / Height).
        EXPECT_EQ(seen, (std::vector<int>{0, 33, 66})) << c.name;
    }
    // The source as one of its own targets, and another format.
    auto b = Filled24(2, 2, Rgb(10, 20, 30));
    TPxBitmap g, bl;
    // Source and first target are the same bitmap. Blue must still come out as 30, so it has to be
    // taken from the original pixels and not from the red picture that replaces them.
    RGBChannelsKernel(*b, *b, g, bl, {}, nullptr);
    EXPECT_EQ(Pixels(*b)[3], Rgb(10, 10, 10));
    EXPECT_EQ(Pixels(bl)[3], Rgb(30, 30, 30));
    TPxBitmap gray, out1, out2, out3;
    gray.Allocate(2, 2, Pixel8Gray);
    HSVChannelsKernel(gray, out1, out2, out3, {}, nullptr);
    // An 8-bit source leaves the targets alone, so out1 is still empty.
    EXPECT_EQ(out1.GetWidth(), 0);
    // Through the processor: the whole image whatever the selection.
    TImagingProc p;
    p.GetPxBitmap()->Assign(*Filled24(3, 2, Rgb(0, 0, 255)));
    p.GetRGBChannels(out1, out2, out3);
    EXPECT_EQ(Pixels(out3), std::vector<uint32_t>(6, Rgb(255, 255, 255)));
    // The targets still hold the RGB pictures of the call before, and the new ones must replace
    // them.
    p.GetHSVChannels(out1, out2, out3);
    EXPECT_EQ(Pixels(out1)[5], Rgb(170, 170, 170));
}
