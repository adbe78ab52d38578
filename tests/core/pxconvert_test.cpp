/*
 * Checks that converting an image between pixel formats gives exact, predictable values in each
 * supported storage. Most tests build a tiny image from raw values with Make, change its format
 * through SetPixelFormat or a copy, and read the result back with Row or GetRaw. Tests on the
 * fixture run once per storage, while the PxConvertPlatform tests run once and work directly on
 * platform bitmaps. The memory threshold and the quantizer factory are static settings shared by
 * the tests, so the fixture sets the first before each test and resets both afterwards.
 */
#include "core/pxbitmap.h"
#include "core/colour/reduce.h"
#include "core/pxconvert.h"
#include "core/pxhelpers.h"
#include "core/pxmask.h"
#include "core/pxprogress.h"
#include "core/tbitmap.h"
#include "platform/exceptions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace sx;

namespace {

enum class Storage { Heap, Mapped };

// Conversions read one bitmap and write another row by row; both storages
// (heap rows bottom-up, mapped file with stale-row checks) must give the same.
class PxConvertTest : public ::testing::TestWithParam<Storage> {
protected:
    // The huge threshold keeps these tiny images on the heap, and a threshold of 1 pushes them
    // into mapped files. It has to be in force before a test creates its bitmaps.
    void SetUp() override { TPxBitmap::SetDefaultMemoryThreshold(GetParam() == Storage::Heap ? UINT64_MAX / 2 : 1); }
    // Both settings outlive the test object. A factory left installed would make the refused
    // palette conversion in RefusedConversionsLeaveTheImageAlone succeed.
    void TearDown() override {
        TPxBitmap::SetDefaultMemoryThreshold(std::nullopt);
        SetPxQuantizerFactory(nullptr);
    }
};

// The lambda turns the parameter into the test name suffix, so a failure names its storage.
INSTANTIATE_TEST_SUITE_P(Storages, PxConvertTest, ::testing::Values(Storage::Heap, Storage::Mapped),
                         [](const auto& info) { return info.param == Storage::Heap ? "Heap" : "Mapped"; });

// Red takes the high byte, so Rgb(1, 2, 3) is 0x010203. Nothing is clamped: each argument must lie
// in 0..255 or it spills into its neighbour.
uint32_t Rgb(int r, int g, int b) { return uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b); }

// Raw pixel values: the bit, the index, the gray byte, the word, or the packed colour.
void SetRaw(TPxBitmap& b, int x, int y, uint32_t v) {
    // The row is fetched again for each pixel, so no row pointer is held from one call to the
    // next.
    uint8_t* row = b.Scanline(y);
    switch (b.GetPixelFormat()) {
    case Pixel1Bit:
        // The leftmost pixel is the top bit of its byte. For x = 9 this is byte 1 with mask 0x80
        // >> 1 = 0x40. Any nonzero value sets the bit.
        if (v) row[x >> 3] |= uint8_t(0x80 >> (x & 7));
        else row[x >> 3] &= uint8_t(~(0x80 >> (x & 7)));
        break;
    case Pixel8Palette:
    case Pixel8Gray: row[x] = uint8_t(v); break;
    // The low byte comes first: 51200 is 0xC800 and is stored as 0x00, 0xC8.
    case Pixel16Gray: row[2 * x] = uint8_t(v); row[2 * x + 1] = uint8_t(v >> 8); break;
    // Bytes lie in the order blue, green, red, which is why the low byte of the packed colour goes
    // first.
    case Pixel24RGB: row[3 * x] = uint8_t(v); row[3 * x + 1] = uint8_t(v >> 8); row[3 * x + 2] = uint8_t(v >> 16); break;
    // Formats without a case are left unwritten, and GetRaw answers 0 for them.
    default: break;
    }
}

// Exact inverse of SetRaw for the formats both handle. For a palette image it gives the index, not
// the colour behind it, so palettes need checks of their own.
uint32_t GetRaw(TPxBitmap& b, int x, int y) {
    const uint8_t* row = b.Scanline(y);
    switch (b.GetPixelFormat()) {
    // For x = 9, byte 1 is shifted right by 6, which brings the 0x40 bit down to bit 0.
    case Pixel1Bit: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case Pixel8Palette:
    case Pixel8Gray: return row[x];
    case Pixel16Gray: return uint32_t(row[2 * x] | row[2 * x + 1] << 8);
    case Pixel24RGB: return Rgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
    default: return 0;
    }
}

// A one-row image (plus a second row, reversed, to catch row mix-ups).
std::unique_ptr<TPxBitmap> Make(TPxBitmapPixelFormat f, const std::vector<uint32_t>& values) {
    auto b = std::make_unique<TPxBitmap>();
    const int w = int(values.size());
    b->Allocate(w, 2, f);
    // The whole stored row is cleared, including bits and bytes past the width. In 1-bit images
    // SetRaw changes a single bit and would otherwise leave its neighbours undefined.
    for (int y = 0; y < 2; ++y) std::memset(b->Scanline(y), 0, size_t(b->GetRowLen()));
    for (int x = 0; x < w; ++x) {
        SetRaw(*b, x, 0, values[size_t(x)]);
        // Row 1 is the mirror of row 0: {1, 0, 1, 1} gives {1, 1, 0, 1}. Both rows hold the same
        // set of values, so the mean of the image equals the mean of the list passed in.
        SetRaw(*b, w - 1 - x, 1, values[size_t(x)]);
    }
    // The entries are chosen to have distinct grays. Entries 4 to 255 stay black from the memset.
    if (f == Pixel8Palette) {
        TRGBTriple* p = b->GetPalette();
        std::memset(p, 0, sizeof(TRGBTriple) * 256);
        p[0] = CreateRGB(255, 0, 0);
        p[1] = CreateRGB(255, 255, 255);
        p[2] = CreateRGB(10, 20, 30);
        p[3] = CreateRGB(0, 0, 0);
    }
    return b;
}

std::vector<uint32_t> Row(TPxBitmap& b, int y) {
    std::vector<uint32_t> v;
    for (int x = 0; x < b.GetWidth(); ++x) v.push_back(GetRaw(b, x, y));
    return v;
}

// Quantizer stand-in: a two-entry palette, dark colours to 0 and light to 1.
class TwoLevelQuantizer : public TPxQuantizerBase {
public:
    // By gray, white (255) goes to 1, while red (53) and (10, 20, 30) with gray 18 go to 0.
    int ColorToIndex(uint32_t c) override { return TripleToGray(c) >= 128 ? 1 : 0; }
};

// Installs a factory that also checks the arguments a 24-bit to palette conversion passes. It
// fills the caller's palette in place, entries 0 and 1 only, and hands over a new quantizer that
// is then asked for each colour's index. It stays installed until TearDown.
void InstallTwoLevelQuantizer() {
    SetPxQuantizerFactory([](TPxBitmap& bmp, TRGBTriple* palette, int limit, int count, int sampling, int method) {
        EXPECT_EQ(bmp.GetPixelFormat(), Pixel24RGB);
        EXPECT_EQ(limit, 255);
        EXPECT_EQ(count, 256);
        EXPECT_EQ(sampling, -1);
        EXPECT_EQ(method, 0);
        // The three components differ, so swapped colour channels would show in the palette check.
        palette[0] = CreateRGB(1, 2, 3);
        palette[1] = CreateRGB(250, 251, 252);
        return std::unique_ptr<TPxQuantizerBase>(new TwoLevelQuantizer);
    });
}

} // namespace

// The conversion table in every direction between the multi-level formats
// and from 1 bit. Palette of the 8-bit palette sources: 0 red, 1 white,
// 2 (10, 20, 30), 3 black.
TEST_P(PxConvertTest, ConversionTable) {
    // The lists describe row 0, before and after. Row 1 is expected to be the reverse of the
    // output.
    struct Case {
        TPxBitmapPixelFormat from;
        std::vector<uint32_t> in;
        TPxBitmapPixelFormat to;
        std::vector<uint32_t> out;
    };
    const uint32_t white = Rgb(255, 255, 255), red = Rgb(255, 0, 0), dark = Rgb(10, 20, 30);
    // Gray widens by moving the byte into the high byte, so 200 becomes 200 x 256 = 51200 and
    // white 65280, whereas white from 1 bit becomes 65535. Narrowing keeps the high byte: 511 is
    // 0x01FF and gives 1.
    const Case cases[] = {
        {Pixel1Bit, {1, 0, 1, 1}, Pixel8Palette, {1, 0, 1, 1}},
        {Pixel1Bit, {1, 0, 1, 1}, Pixel8Gray, {255, 0, 255, 255}},
        {Pixel1Bit, {1, 0, 1, 1}, Pixel16Gray, {65535, 0, 65535, 65535}},
        {Pixel1Bit, {1, 0, 1, 1}, Pixel24RGB, {white, 0, white, white}},
        // red: (255 x 21) div 100 = 53; (10, 20, 30): 1870 div 100 = 18.
        {Pixel8Palette, {0, 1, 2, 3}, Pixel8Gray, {53, 255, 18, 0}},
        // 255 x 54,272 div 1,000 = 13,839; white 65,280; (10, 20, 30) 4,769.
        {Pixel8Palette, {0, 1, 2, 3}, Pixel16Gray, {13839, 65280, 4769, 0}},
        {Pixel8Palette, {0, 1, 2, 3}, Pixel24RGB, {red, white, dark, 0}},
        {Pixel8Gray, {0, 100, 200, 255}, Pixel8Palette, {0, 100, 200, 255}},
        {Pixel8Gray, {0, 100, 200, 255}, Pixel16Gray, {0, 25600, 51200, 65280}},
        {Pixel8Gray, {0, 100, 200, 255}, Pixel24RGB, {0, Rgb(100, 100, 100), Rgb(200, 200, 200), white}},
        {Pixel16Gray, {0, 511, 51200, 65535}, Pixel8Palette, {0, 1, 200, 255}},
        {Pixel16Gray, {0, 511, 51200, 65535}, Pixel8Gray, {0, 1, 200, 255}},
        {Pixel16Gray, {0, 511, 51200, 65535}, Pixel24RGB, {0, Rgb(1, 1, 1), Rgb(200, 200, 200), white}},
        {Pixel24RGB, {white, red, 0, dark}, Pixel8Gray, {255, 53, 0, 18}},
        {Pixel24RGB, {white, red, 0, dark}, Pixel16Gray, {65280, 13839, 0, 4769}},
        {Pixel24RGB, {white, red, 0, dark}, Pixel8Palette, {1, 0, 0, 0}},
    };
    // Needed by the 24-bit to palette case, which throws when no factory is installed.
    InstallTwoLevelQuantizer();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.from) << " -> " << int(c.to));
        auto b = Make(c.from, c.in);
        b->SetPixelFormat(c.to);
        // These are assertions that stop the test because Row reads by the current format and
        // width. With either one wrong, the comparisons below would mean nothing.
        ASSERT_EQ(b->GetPixelFormat(), c.to);
        ASSERT_EQ(b->GetWidth(), 4);
        ASSERT_EQ(b->GetHeight(), 2);
        EXPECT_EQ(Row(*b, 0), c.out);
        std::vector<uint32_t> reversed(c.out.rbegin(), c.out.rend());
        EXPECT_EQ(Row(*b, 1), reversed);
        // Raw indices prove little without their colours. A 1-bit source must give black and
        // white, a 24-bit source the quantizer's palette, and a gray source a ramp where entry i
        // is (i, i, i), sampled at 200.
        if (c.to == Pixel8Palette) {
            TRGBTriple e{};
            if (c.from == Pixel1Bit) {
                b->GetPaletteEntry(0, e);
                EXPECT_EQ(e, CreateRGB(0, 0, 0));
                b->GetPaletteEntry(1, e);
                EXPECT_EQ(e, CreateRGB(255, 255, 255));
            } else if (c.from == Pixel24RGB) {
                b->GetPaletteEntry(1, e);
                EXPECT_EQ(e, CreateRGB(250, 251, 252));
            } else {
                b->GetPaletteEntry(200, e);
                EXPECT_EQ(e, CreateRGB(200, 200, 200));
            }
        }
    }
}

TEST_P(PxConvertTest, GrayRoundTripsThroughSixteenBits) {
    auto b = Make(Pixel8Gray, {200, 0, 255, 1});
    b->SetPixelFormat(Pixel16Gray);
    EXPECT_EQ(GetRaw(*b, 0, 0), 51200u);
    // Going back takes the high byte, 51200 div 256 = 200, so no 8-bit gray is lost on the way.
    b->SetPixelFormat(Pixel8Gray);
    EXPECT_EQ(Row(*b, 0), (std::vector<uint32_t>{200, 0, 255, 1}));
}

// Ordered dither (FBWConversion 0) meets the 0..63 matrix with gray div 4,
// byte div 4 or word div 1,024.
TEST_P(PxConvertTest, OrderedDitherOfGray128AndOfWhite) {
    struct Case { TPxBitmapPixelFormat from; uint32_t value; bool white; };
    const Case cases[] = {
        {Pixel24RGB, Rgb(128, 128, 128), false}, {Pixel8Gray, 128, false}, {Pixel16Gray, 32768, false},
        {Pixel24RGB, Rgb(255, 255, 255), true},  {Pixel8Gray, 255, true},  {Pixel16Gray, 65535, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.from) << " value " << c.value);
        auto b = Make(c.from, std::vector<uint32_t>(16, c.value));
        // Make builds only two rows. The image is grown to 16 and then every pixel is written, so
        // nothing depends on what the added rows contain.
        b->SetHeight(16);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) SetRaw(*b, x, y, c.value);
        b->FBWConversion = 0;
        b->SetPixelFormat(Pixel1Bit);
        ASSERT_EQ(b->GetPixelFormat(), Pixel1Bit);
        // The matrix repeats every 8 pixels in both directions, so each of the four 8 x 8 tiles
        // must show the same pattern.
        for (int by = 0; by < 16; by += 8)
            for (int bx = 0; bx < 16; bx += 8) {
                int whites = 0;
                for (int y = by; y < by + 8; ++y)
                    for (int x = bx; x < bx + 8; ++x) {
                        const bool bit = GetRaw(*b, x, y) != 0;
                        whites += bit;
                        // A pixel turns white when its matrix entry is below the scaled gray.
                        // White scales to 255 div 4 = 63 (or 65535 div 1,024 = 63), and as the
                        // comparison is strict, the one cell holding 63 stays black even in a
                        // white image. Gray 128 scales to 32, as does the word 32768.
                        if (c.white) EXPECT_EQ(bit, !(x % 8 == 7 && y % 8 == 0)) << x << "," << y;
                        else EXPECT_EQ(bit, DitherMatrix8[x % 8][y % 8] < 32) << x << "," << y;
                    }
                // Entries 0 to 31 pass for gray 128, giving 32 whites, and entries 0 to 62 pass
                // for white, giving 63.
                EXPECT_EQ(whites, c.white ? 63 : 32);
            }
    }
}

// Threshold at the mean gray (FBWConversion 1, the default): below black, else white.
TEST_P(PxConvertTest, ThresholdAtTheMeanGray) {
    struct Case { TPxBitmapPixelFormat from; std::vector<uint32_t> in; std::vector<uint32_t> out; };
    const Case cases[] = {
        // mean gray 127: 126 black, 127 and up white.
        {Pixel8Gray, {0, 254, 126, 128}, {0, 1, 0, 1}},
        // compared on the high byte, mean of high bytes (0 + 2 + 1 + 1) div 4 = 1.
        {Pixel16Gray, {0x00FF, 0x0200, 0x0100, 0x01FF}, {0, 1, 1, 1}},
        // palette: red 53, white 255, dark 18, black 0: mean colour (130, 68, 71) -> gray 81.
        {Pixel8Palette, {0, 1, 2, 3}, {0, 1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.from));
        auto b = Make(c.from, c.in);
        // The mode is left at its default here. The threshold comes from the whole image, but the
        // mirrored second row does not shift it: (0 + 254 + 126 + 128) div 4 is 127 for one row or
        // both.
        b->SetPixelFormat(Pixel1Bit);
        EXPECT_EQ(Row(*b, 0), c.out);
    }
}

// What cannot be produced is refused before anything changes.
TEST_P(PxConvertTest, RefusedConversionsLeaveTheImageAlone) {
    auto b = Make(Pixel24RGB, {Rgb(1, 2, 3), Rgb(4, 5, 6)});
    EXPECT_THROW(b->SetPixelFormat(Pixel8Palette), EInvalidOperation); // no quantizer installed
    // Mode 2 is refused for a 1-bit target, unlike the modes 0 and 1 used above.
    b->FBWConversion = 2;
    EXPECT_THROW(b->SetPixelFormat(Pixel1Bit), EInvalidOperation);
    EXPECT_THROW(b->SetPixelFormat(TPxBitmapPixelFormat(9)), EInvalidOperation);
    // PixelNone is refused as a target, although the next test accepts it as a source.
    EXPECT_THROW(b->SetPixelFormat(PixelNone), EInvalidOperation);
    // Checked after all four refusals, so a change made by any one of them and not undone would
    // show up here.
    EXPECT_EQ(b->GetPixelFormat(), Pixel24RGB);
    EXPECT_EQ(Row(*b, 0), (std::vector<uint32_t>{Rgb(1, 2, 3), Rgb(4, 5, 6)}));
}

// A PixelNone image that has a size converts to black, not to whatever the
// new storage held.
TEST_P(PxConvertTest, NoneSourceConvertsToBlack) {
    TPxBitmap b;
    // Allocating with PixelNone still records the width and height, which the conversion then uses
    // for the new storage.
    b.Allocate(5, 3, PixelNone);
    b.SetPixelFormat(Pixel24RGB);
    ASSERT_EQ(b.GetPixelFormat(), Pixel24RGB);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(GetRaw(b, x, y), 0u);
}

TEST_P(PxConvertTest, ConversionKeepsTheAlphaChannel) {
    auto b = Make(Pixel24RGB, {Rgb(9, 9, 9), Rgb(200, 200, 200), 0});
    TPxBitmap* a = b->GetAlphaChannel();
    // Only pixel 1 is written. Pixel 0 is expected to read 255 at the end, so a newly made channel
    // must start out opaque.
    a->Scanline(0)[1] = 77;
    // Full stands for a channel that is 255 throughout, so the flag is turned off to agree with
    // the 77 written directly into the row.
    a->SetFull(false);
    b->SetPixelFormat(Pixel8Gray);
    ASSERT_TRUE(b->HasAlphaChannel());
    // The channel is asked for again instead of using the earlier pointer, so the test does not
    // require the conversion to keep the same object.
    EXPECT_EQ(b->GetAlphaChannel()->Scanline(0)[1], 77);
    EXPECT_EQ(b->GetAlphaChannel()->Scanline(0)[0], 255);
}

// The function returns a new 1-bit image and reports the colours of bits 0 and 1 through c0 and
// c1, the darker one as c0. The result is null when the image does not hold exactly two colours.
TEST_P(PxConvertTest, TwoColoursTo1Bit) {
    TRGBTriple c0, c1;
    // White met first: black becomes colour 0 and the bits turn over, so that 1 is white.
    auto bw = Make(Pixel24RGB, {Rgb(255, 255, 255), Rgb(0, 0, 0), Rgb(0, 0, 0)});
    auto one = ConvertTwoColorsTo1Bit(*bw, c0, c1);
    ASSERT_TRUE(one);
    EXPECT_EQ(one->GetPixelFormat(), Pixel1Bit);
    EXPECT_EQ(c0, CreateRGB(0, 0, 0));
    EXPECT_EQ(c1, CreateRGB(255, 255, 255));
    EXPECT_EQ(Row(*one, 0), (std::vector<uint32_t>{1, 0, 0}));
    // The second row must be turned over as well, not just the row in which the first colour was
    // met.
    EXPECT_EQ(Row(*one, 1), (std::vector<uint32_t>{0, 0, 1}));
    // The darker met first keeps bit 0; any format is read by its colours.
    auto pal = Make(Pixel8Palette, {2, 1, 2, 2});
    one = ConvertTwoColorsTo1Bit(*pal, c0, c1);
    ASSERT_TRUE(one);
    EXPECT_EQ(c0, CreateRGB(10, 20, 30));
    // Index 2 is the dark colour and becomes bit 0, while index 1 is white and becomes bit 1. The
    // order of the indices plays no part.
    EXPECT_EQ(Row(*one, 0), (std::vector<uint32_t>{0, 1, 0, 0}));
    // One colour, or more than two: nothing.
    EXPECT_FALSE(ConvertTwoColorsTo1Bit(*Make(Pixel24RGB, {Rgb(5, 5, 5), Rgb(5, 5, 5)}), c0, c1));
    // Three colours that differ only in blue, by one step each, must still count as three.
    EXPECT_FALSE(ConvertTwoColorsTo1Bit(*Make(Pixel24RGB, {Rgb(0, 0, 0), Rgb(0, 0, 1), Rgb(0, 0, 0), Rgb(0, 0, 2)}), c0, c1));
}

// Conversions of an image held in a platform bitmap re-format that bitmap
// (a wrapped one in place) and keep what the table computes.
TEST(PxConvertPlatform, WrappedBitmapConvertsInPlace) {
    // The platform bitmap is declared before the wrapper, so the wrapper is destroyed first.
    auto tb = NewMemoryTBitmap();
    tb->SetPixelFormat(pf24bit);
    tb->SetSize(4, 2);
    TPxBitmap b;
    b.WrapTBitmap(tb.get(), true);
    ASSERT_EQ(b.GetPixelFormat(), Pixel24RGB);
    const uint32_t in[4] = {Rgb(255, 255, 255), 0, Rgb(255, 0, 0), Rgb(200, 200, 200)};
    // Only row 0 is filled. The later checks count on row 1 being black as SetSize left it.
    for (int x = 0; x < 4; ++x) SetRaw(b, x, 0, in[x]);

    b.GetAlphaChannel()->Scanline(0)[3] = 9;
    b.SetPixelFormat(Pixel8Gray);
    EXPECT_EQ(tb->PixelFormat(), pf8bit);
    ASSERT_TRUE(b.HasAlphaChannel());
    EXPECT_EQ(b.GetAlphaChannel()->Scanline(0)[3], 9);
    // Read through the platform bitmap rather than the wrapper, to show that the result landed in
    // the wrapped object: red has gray 53.
    EXPECT_EQ(tb->ScanLine(0)[2], 53);
    EXPECT_EQ(Row(b, 0), (std::vector<uint32_t>{255, 0, 53, 200}));

    b.SetPixelFormat(Pixel1Bit); // mean gray: row 0 gives 127, the black row 1 0: 63
    EXPECT_EQ(tb->PixelFormat(), pf1bit);
    b.SetPixelFormat(Pixel24RGB);
    EXPECT_EQ(tb->PixelFormat(), pf24bit);
    // Against the threshold of 63, gray 53 fell to black and 200 rose to white. Going back to 24
    // bits cannot restore the red or the light gray.
    EXPECT_EQ(Row(b, 0), (std::vector<uint32_t>{Rgb(255, 255, 255), 0, 0, Rgb(255, 255, 255)}));
    EXPECT_EQ(Row(b, 1), (std::vector<uint32_t>{0, 0, 0, 0}));

    // 16-bit gray is refused while a platform bitmap holds the image, and the format must stay as
    // it was.
    EXPECT_THROW(b.SetPixelFormat(Pixel16Gray), EInvalidOperation);
    EXPECT_EQ(b.GetPixelFormat(), Pixel24RGB);
}

TEST(PxConvertPlatform, OneBitPlatformBitmapTo24) {
    auto src = NewMemoryTBitmap();
    src->SetPixelFormat(pf1bit);
    src->SetSize(10, 1);
    // 0xA0 is binary 1010 0000. Ten pixels need two bytes, so pixel 9 is the second bit of byte 1.
    src->ScanLine(0)[0] = 0xA0; // pixels 0 and 2
    src->ScanLine(0)[1] = 0x40; // pixel 9
    auto dst = NewMemoryTBitmap();
    TPxProgressRec progress;
    Convert1BitTBitmapTo24(*src, *dst, progress);
    ASSERT_EQ(dst->PixelFormat(), pf24bit);
    ASSERT_EQ(dst->Width(), 10);
    // One byte per pixel is enough, since black and white have three equal components.
    for (int x = 0; x < 10; ++x)
        EXPECT_EQ(dst->ScanLine(0)[3 * x], (x == 0 || x == 2 || x == 9) ? 255 : 0) << x;
}

// Every image format into a platform bitmap and back.
TEST_P(PxConvertTest, PlatformBitmapRoundTrip) {
    // The field back is the format after the return trip, which can differ from the start. Both
    // gray formats travel as 8-bit palette bitmaps and come back as palette images, and 16-bit
    // gray keeps only its high byte: 0x80FF returns as 128.
    struct Case { TPxBitmapPixelFormat f; std::vector<uint32_t> in; TPixelFormat pf; TPxBitmapPixelFormat back; std::vector<uint32_t> out; };
    const Case cases[] = {
        {Pixel1Bit, {1, 0, 1, 1, 0}, pf1bit, Pixel1Bit, {1, 0, 1, 1, 0}},
        {Pixel8Palette, {0, 1, 2, 3, 2}, pf8bit, Pixel8Palette, {0, 1, 2, 3, 2}},
        {Pixel8Gray, {0, 7, 128, 255, 1}, pf8bit, Pixel8Palette, {0, 7, 128, 255, 1}},
        {Pixel16Gray, {0, 0x0700, 0x80FF, 0xFFFF, 0x0100}, pf8bit, Pixel8Palette, {0, 7, 128, 255, 1}},
        {Pixel24RGB, {Rgb(1, 2, 3), 0, Rgb(255, 128, 7), Rgb(9, 8, 7), Rgb(255, 255, 255)}, pf24bit, Pixel24RGB,
         {Rgb(1, 2, 3), 0, Rgb(255, 128, 7), Rgb(9, 8, 7), Rgb(255, 255, 255)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.f));
        auto b = Make(c.f, c.in);
        auto tb = NewMemoryTBitmap();
        TPxBitmap::CopyToTBitmap(*b, *tb);
        EXPECT_EQ(tb->PixelFormat(), c.pf);
        EXPECT_EQ(tb->Width(), 5);
        EXPECT_EQ(tb->Height(), 2);
        TPxBitmap back;
        back.CopyFromTBitmap(*tb);
        ASSERT_EQ(back.GetPixelFormat(), c.back);
        EXPECT_EQ(Row(back, 0), c.out);
        std::vector<uint32_t> reversed(c.out.rbegin(), c.out.rend());
        EXPECT_EQ(Row(back, 1), reversed);
        // Entry 2 tells the two kinds of palette apart. A palette image brings its own (10, 20,
        // 30) along, while a gray image is given a ramp, so index 2 means (2, 2, 2).
        if (c.back == Pixel8Palette) {
            TRGBTriple e{};
            back.GetPaletteEntry(2, e);
            EXPECT_EQ(e, c.f == Pixel8Palette ? CreateRGB(10, 20, 30) : CreateRGB(2, 2, 2));
        }
    }
}

// Platform formats without a TPxBitmap twin become palette or 24-bit images.
TEST_P(PxConvertTest, CopyFromPlatformFormats) {
    // Both bitmaps are reused throughout, so each copy must also replace the format, size and
    // palette left by the one before.
    auto tb = NewMemoryTBitmap();
    TPxBitmap b;

    tb->SetPixelFormat(pf16bit);
    tb->SetSize(2, 1);
    tb->ScanLine(0)[0] = 0xFF; tb->ScanLine(0)[1] = 0xFF; // 0xFFFF
    tb->ScanLine(0)[2] = 0x1F; tb->ScanLine(0)[3] = 0x00; // blue only
    b.CopyFromTBitmap(*tb);
    ASSERT_EQ(b.GetPixelFormat(), Pixel24RGB);
    // The word splits into 5, 6 and 5 bits, each shifted up with zeros below: 31 x 8 = 248 and 63
    // x 4 = 252. Full intensity therefore does not reach 255.
    EXPECT_EQ(GetRaw(b, 0, 0), Rgb(248, 252, 248));
    EXPECT_EQ(GetRaw(b, 1, 0), Rgb(0, 0, 248));

    tb->SetPixelFormat(pf15bit);
    tb->SetSize(1, 1);
    tb->ScanLine(0)[0] = 0xFF; tb->ScanLine(0)[1] = 0x7F;
    b.CopyFromTBitmap(*tb);
    // 0x7FFF holds three fields of 5 bits, so green also stops at 31 x 8 = 248.
    EXPECT_EQ(GetRaw(b, 0, 0), Rgb(248, 248, 248));

    tb->SetPixelFormat(pf32bit);
    tb->SetSize(1, 1);
    std::memcpy(tb->ScanLine(0), "\x01\x02\x03\x04", 4);
    b.CopyFromTBitmap(*tb);
    // The bytes are blue 1, green 2 and red 3. The fourth byte is dropped.
    EXPECT_EQ(GetRaw(b, 0, 0), Rgb(3, 2, 1));

    tb->SetPixelFormat(pf4bit);
    tb->SetSize(3, 1);
    const TRGBTriple pal[2] = {CreateRGB(0, 0, 0), CreateRGB(1, 2, 3)};
    // Writes entries 14 and 15 only, so entry 15 is the second colour, (1, 2, 3).
    tb->SetPaletteEntries(14, 2, pal);
    // The high half of each byte is the left pixel: 0xF1 gives 15 and 1, and 0xE0 gives 14 with
    // its low half beyond the width of 3.
    tb->ScanLine(0)[0] = 0xF1;
    tb->ScanLine(0)[1] = 0xE0;
    b.CopyFromTBitmap(*tb);
    ASSERT_EQ(b.GetPixelFormat(), Pixel8Palette);
    EXPECT_EQ(Row(b, 0), (std::vector<uint32_t>{15, 1, 14}));
    TRGBTriple e{};
    b.GetPaletteEntry(15, e);
    EXPECT_EQ(e, CreateRGB(1, 2, 3));

    // A two-colour bitmap that is not black and white keeps its colours.
    tb->SetPixelFormat(pf1bit);
    tb->SetSize(2, 1);
    const TRGBTriple two[2] = {CreateRGB(255, 0, 0), CreateRGB(0, 0, 255)};
    tb->SetPaletteEntries(0, 2, two);
    tb->ScanLine(0)[0] = 0x40;
    b.CopyFromTBitmap(*tb);
    // Pixel1Bit would lose the red and blue, so the copy widens to a palette image. A black and
    // white pf1bit bitmap stays 1-bit in the round trip above.
    ASSERT_EQ(b.GetPixelFormat(), Pixel8Palette);
    EXPECT_EQ(Row(b, 0), (std::vector<uint32_t>{0, 1}));
    b.GetPaletteEntry(1, e);
    EXPECT_EQ(e, CreateRGB(0, 0, 255));
    EXPECT_FALSE(b.GetFull());

    // Device-dependent: nothing happens.
    tb->SetPixelFormat(pfDevice);
    b.CopyFromTBitmap(*tb);
    // The image still has the format from the previous copy.
    EXPECT_EQ(b.GetPixelFormat(), Pixel8Palette);
}

// Alpha channels and masks exchange rows; the box of a mask filled here stays empty.
TEST_P(PxConvertTest, MaskExchange) {
    TPxBitmap alpha;
    alpha.Allocate(3, 2, Pixel8Gray);
    alpha.Fill(7);
    // A null mask stands for full opacity: the size stays 3 x 2 and the earlier fill of 7 is
    // replaced by 255.
    alpha.CopyFromMask(nullptr);
    EXPECT_TRUE(alpha.GetFull());
    EXPECT_EQ(alpha.Scanline(1)[2], 255);

    TPxMask m8;
    m8.Allocate(5, 4, 8);
    // The far corner is set because it shows up a wrong width, height or row order.
    m8.SetPixel(4, 3, 77);
    alpha.CopyFromMask(&m8);
    ASSERT_EQ(alpha.GetPixelFormat(), Pixel8Gray);
    ASSERT_EQ(alpha.GetWidth(), 5);
    EXPECT_EQ(alpha.Scanline(3)[4], 77);
    EXPECT_EQ(alpha.Scanline(0)[0], 0);
    EXPECT_FALSE(alpha.GetFull());

    TPxMask m1;
    m1.Allocate(10, 2, 1);
    m1.SetPixel(9, 1, 1);
    alpha.CopyFromMask(&m1);
    // The alpha image takes its depth and size from the mask, so it goes from 5 x 4 gray to 10 x 2
    // at 1 bit. Pixel 9 lies in the second byte, and pixel 8 beside it must stay clear.
    ASSERT_EQ(alpha.GetPixelFormat(), Pixel1Bit);
    EXPECT_EQ(GetRaw(alpha, 9, 1), 1u);
    EXPECT_EQ(GetRaw(alpha, 8, 1), 0u);

    TPxMask back;
    TPxBitmap::CopyToMask(alpha, back);
    EXPECT_EQ(back.BitsPerPixel(), 1);
    EXPECT_EQ(back.GetPixel(9, 1), 1);
    // IsEmpty goes by the box and not by the pixels, so it is true here although pixel (9, 1) was
    // just read as 1.
    EXPECT_TRUE(back.IsEmpty());
    TPxBitmap full;
    full.Allocate(4, 4, Pixel8Gray);
    full.Fill(255);
    // The mask still holds the 10 x 2 1-bit content and must be given a new size and depth by the
    // copy.
    TPxBitmap::CopyToMask(full, back);
    EXPECT_EQ(back.BitsPerPixel(), 8);
    EXPECT_EQ(back.GetPixel(3, 3), 255);
    EXPECT_TRUE(back.Full());
    // Other formats leave the mask alone.
    TPxBitmap colour;
    colour.Allocate(2, 2, Pixel24RGB);
    TPxBitmap::CopyToMask(colour, back);
    // A width of 4 rather than 2 shows that the mask from the previous copy was kept.
    EXPECT_EQ(back.Width(), 4);
}
