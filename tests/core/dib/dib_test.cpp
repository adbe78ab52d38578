/*
 * Checks that packed DIB blocks decode to the right pixels, that broken ones are refused with
 * EDibError, and that clipboard blocks made from bitmaps hold the right bytes and colours. The
 * reading tests describe a block as a DibLayout, turn it into bytes with MakeDib and compare the
 * decoded rows, flattened by Pixels, with colours worked out by hand. The writing tests start from
 * a bitmap filled by FillPattern; some look at the raw bytes, others send the block back through
 * ReadDIBToPxBitmap, so those depend on the reader being right as well.
 */
#include "core/dib/dibread.h"
#include "core/dib/dibwrite.h"
#include "core/dib/yuv.h"
#include "core/dib/dibtest.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>

namespace sx {
namespace {

using namespace dibtest;

// Pixels top row first as 0xRRGGBB; a 1-bit raster gives black or white.
std::vector<uint32_t> Pixels(TPxBaseBitmap& b) {
    std::vector<uint32_t> out;
    for (int y = 0; y < b.GetHeight(); ++y) {
        const auto* r = static_cast<const uint8_t*>(b.GetScanline(y));
        for (int x = 0; x < b.GetWidth(); ++x) {
            // The leftmost pixel is the top bit of its byte: x = 10 reads byte 1 shifted right by
            // 5. Any other depth is taken as three bytes per pixel in blue, green, red order, so
            // only 1-bit and 24-bit rasters may be passed in.
            if (b.GetBitCount() == 1) out.push_back((r[x >> 3] >> (7 - (x & 7)) & 1) ? 0xFFFFFF : 0);
            else out.push_back(uint32_t(r[3 * x + 2]) << 16 | uint32_t(r[3 * x + 1]) << 8 | r[3 * x]);
        }
    }
    return out;
}

uint32_t Le32At(const Bytes& b, size_t at) {
    uint32_t v;
    // Copied instead of cast because the offset need not be aligned. The bytes are taken in host
    // order, so the name holds on a little-endian host.
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

// ---------------------------------------------------------------- reading

struct ReadCase {
    const char* name;
    DibLayout layout;
    std::vector<uint32_t> expected; // top row first
    TPxBitmapPixelFormat format = Pixel24RGB;
};

std::vector<ReadCase> ReadCases() {
    std::vector<ReadCase> cs;
    auto add = [&](const char* name, DibLayout s, std::vector<uint32_t> e, TPxBitmapPixelFormat f = Pixel24RGB) {
        cs.push_back({name, std::move(s), std::move(e), f});
    };
    {
        DibLayout s;
        s.width = 2; s.height = 2;
        // Each row is 6 bytes of blue, green, red, padded to 8. With a positive height the first
        // stored row is the bottom one, so 3, 2, 1 becomes 0x010203 in the second image row.
        s.data = Cat({Row({3, 2, 1, 6, 5, 4}), Row({9, 8, 7, 12, 11, 10})});
        add("24 bits bottom-up", s, {0x070809, 0x0A0B0C, 0x010203, 0x040506});
        // Only the sign of the height changes; the same bytes now run from the top, which swaps
        // the two expected rows.
        s.height = -2;
        add("24 bits top-down", s, {0x010203, 0x040506, 0x070809, 0x0A0B0C});
    }
    {
        DibLayout s;
        s.width = 2; s.bits = 32;
        // The fourth byte is 0xFF in one pixel and 0 in the other, to show that its value does not
        // reach the result.
        s.data = {3, 2, 1, 0xFF, 6, 5, 4, 0};
        add("32 bits drop the fourth byte", s, {0x010203, 0x040506});
        s.compression = 3;
        s.masks = {0xFF0000, 0xFF00, 0xFF};
        add("32 bits with bit fields after a 40-byte header", s, {0x010203, 0x040506});
    }
    {
        DibLayout s;
        s.width = 3; s.bits = 16;
        // The little-endian words 0x7FFF, 0x7C00 and 0x001F. A full 5-bit field is 31, which is
        // shifted up to 0xF8 and not stretched to 0xFF.
        s.data = Row({0xFF, 0x7F, 0x00, 0x7C, 0x1F, 0x00});
        add("16 bits 5-5-5", s, {0xF8F8F8, 0xF80000, 0x0000F8});
        s.compression = 3;
        s.masks = {0xF800, 0x07E0, 0x001F};
        // The words 0xF800, 0x07E0 and 0xFFFF. Green has six bits here, so its maximum of 63
        // becomes 0xFC while red and blue still end at 0xF8.
        s.data = Row({0x00, 0xF8, 0xE0, 0x07, 0xFF, 0xFF});
        add("16 bits 5-6-5", s, {0xF80000, 0x00FC00, 0xF8FCF8});
        // A 10-bit red field keeps its top eight bits; an empty one reads 0.
        s.width = 1;
        s.masks = {0xFFC0, 0x0000, 0x003F};
        s.data = Row({0xFF, 0xFF});
        add("16 bits wide and empty fields", s, {0xFF00FC});
    }
    {
        DibLayout s;
        // The masks list stays empty, as it would add bytes after the header and shift the pixels;
        // DecodesEachLayout writes the masks into the header itself.
        s.headerSize = 124; // the masks sit inside the larger header
        s.width = 1; s.bits = 16; s.compression = 3;
        s.data = Row({0x00, 0xF8});
        add("16 bits with masks in a 124-byte header", s, {0xF80000});
    }
    {
        DibLayout s;
        s.width = 5; s.bits = 4;
        s.table = {0x000000, 0x112233, 0x445566};
        s.colours = 3;
        // The high nibble is the left pixel, so the bytes give indexes 1, 2, 0, 1, 2. The low
        // nibble of the third byte is left over by the odd width.
        s.data = Row({0x12, 0x01, 0x20});
        add("4 bits of odd width fill every pixel", s, {0x112233, 0x445566, 0x000000, 0x112233, 0x445566});
    }
    {
        DibLayout s;
        s.width = 3; s.bits = 8; s.colours = 2;
        s.table = {0x0A0B0C, 0x102030};
        s.data = Row({1, 0, 200});
        add("8 bits: an index past the table reads entry 0", s, {0x102030, 0x0A0B0C, 0x0A0B0C});
    }
    {
        DibLayout s;
        s.width = 10; s.height = 2; s.bits = 1;
        s.table = {0x000000, 0xFFFFFF};
        // The bottom row comes first: 0xC0, 0x40 sets pixels 0, 1 and 9, and the top row's 0x80
        // sets pixel 0 alone. Ten pixels need a second byte, of which two bits are used.
        s.data = Cat({Row({0xC0, 0x40}), Row({0x80, 0x00})});
        add("1 bit black and white", s,
            {0xFFFFFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFFFFFF, 0xFFFFFF, 0, 0, 0, 0, 0, 0, 0, 0xFFFFFF}, Pixel1Bit);
        s.height = 1;
        // With the entries reversed a set bit means black, so the bits cannot be taken over as
        // they are and the result is expected as 24-bit colours.
        s.table = {0xFFFFFF, 0x000000};
        s.data = Row({0x80, 0x40});
        add("1 bit white then black goes through its table", s,
            {0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0});
        s.width = 2; s.colours = 1;
        s.table = {0x00FF00};
        // The bits are 0 and 1; index 1 lies past the one-entry table and falls back to entry 0,
        // so both pixels are green.
        s.data = Row({0x40});
        add("1 bit with a single entry", s, {0x00FF00, 0x00FF00});
    }
    return cs;
}

TEST(ReadDIB, DecodesEachLayout) {
    for (const ReadCase& c : ReadCases()) {
        SCOPED_TRACE(c.name);
        Bytes dib = MakeDib(c.layout);
        // A larger header holds its three masks at offsets 40, 44 and 48, which MakeDib leaves
        // zero. The 40-byte cases got theirs appended after the header and must not be overwritten
        // here.
        if (c.layout.headerSize >= 52 && c.layout.compression == 3) {
            Put32(dib, 40, 0xF800);
            Put32(dib, 44, 0x07E0);
            Put32(dib, 48, 0x001F);
        }
        TPxBitmap bitmap;
        // The return value is the depth of the stored block, not of the bitmap: a 4-bit block
        // returns 4 although it is decoded to Pixel24RGB.
        EXPECT_EQ(ReadDIBToPxBitmap(dib.data(), dib.size(), bitmap), c.layout.bits);
        EXPECT_EQ(bitmap.GetPixelFormat(), c.format);
        EXPECT_EQ(bitmap.GetWidth(), c.layout.width);
        EXPECT_EQ(Pixels(bitmap), c.expected);
        // The DIB raster takes the same rows.
        TPxDibbitmap raster;
        EXPECT_EQ(ReadDIBToDibbitmap(dib.data(), dib.size(), raster), c.layout.bits);
        EXPECT_EQ(raster.GetBitCount(), c.format == Pixel1Bit ? 1 : 24);
        EXPECT_EQ(Pixels(raster), c.expected);
    }
}

TEST(ReadDIB, TakesThePixelsFromAGivenBlock) {
    DibLayout s;
    s.width = 1; s.height = 2;
    const Bytes dib = MakeDib(s); // no rows of its own
    const Bytes rows = Cat({Row({1, 2, 3}), Row({4, 5, 6})});
    TPxBitmap bitmap;
    ReadDIBToPxBitmap(dib.data(), dib.size(), bitmap, {rows.data(), rows.size()});
    // Rows from a separate block follow the same order rule: the height is positive, so the second
    // stored row comes out on top.
    EXPECT_EQ(Pixels(bitmap), (std::vector<uint32_t>{0x060504, 0x030201}));
}

// Every refusal names its fault and leaves the bitmap as it was.
TEST(ReadDIB, RefusesMalformedBlocks) {
    DibLayout good;
    good.width = 2; good.height = 2;
    good.data = Cat({Row({1, 2, 3, 4, 5, 6}), Row({1, 2, 3, 4, 5, 6})});
    struct Case {
        const char* message;
        std::function<void(DibLayout&)> change;
        size_t cut = 0;                      // bytes dropped from the end
        // Patched in after MakeDib, which sizes its buffer by the layout's headerSize and then
        // writes fields up to offset 35; a header of 12 bytes could not be built that way.
        uint32_t headerSize = 40;            // written over the block's first field
    };
    // The unchanged layout has two rows of 8 bytes, so dropping one byte leaves 15 of 16. The size
    // cases reach 2^31 and 2^29 bytes (2^28 rows of 8, and 2^27 pixels of 4), which a 32-bit
    // signed product of the first kind would overflow.
    const Case cases[] = {
        {"header size 12", [](DibLayout&) {}, 0, 12},
        {"header size 4000", [](DibLayout&) {}, 0, 4000},
        {"2 planes", [](DibLayout& s) { s.planes = 2; }},
        {"width 0", [](DibLayout& s) { s.width = 0; }},
        {"width -3", [](DibLayout& s) { s.width = -3; }},
        {"height 0", [](DibLayout& s) { s.height = 0; }},
        {"height -2147483648", [](DibLayout& s) { s.height = INT32_MIN; }},
        {"width 2000000000 is too large", [](DibLayout& s) { s.width = 2000000000; }},
        {"7 bits per pixel", [](DibLayout& s) { s.bits = 7; }},
        {"run-length compression", [](DibLayout& s) { s.bits = 8; s.compression = 1; }},
        {"run-length compression", [](DibLayout& s) { s.bits = 4; s.compression = 2; }},
        {"compression 4 is not supported", [](DibLayout& s) { s.compression = 4; }},
        {"compression \"abcd\" is not supported", [](DibLayout& s) { s.compression = MakeFourCC("abcd"); }},
        {"a YUV frame (\"YUY2\") without its pixel data", [](DibLayout& s) { s.compression = MakeFourCC("YUY2"); }},
        {"bit fields with 24 bits", [](DibLayout& s) { s.compression = 3; s.masks = {1, 2, 3}; }},
        {"bit-field masks lie past the end", [](DibLayout& s) { s.bits = 16; s.compression = 3; s.data.clear(); }},
        {"17 colours for 4 bits", [](DibLayout& s) { s.bits = 4; s.colours = 17; }},
        {"colour table of 256 entries runs past", [](DibLayout& s) { s.bits = 8; }},
        {"the rows need 16 bytes, the block holds 15", [](DibLayout&) {}, 1},
        {"the rows need 2147483648 bytes", [](DibLayout& s) { s.height = 1 << 28; }},
        {"the rows need 536870912 bytes", [](DibLayout& s) { s.width = 1 << 27; s.bits = 32; s.height = 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        DibLayout s = good;
        c.change(s);
        Bytes dib = MakeDib(s);
        dib.resize(dib.size() - c.cut);
        Put32(dib, 0, c.headerSize);
        TPxBitmap bitmap;
        // A size and format that no case describes, so that any change made before the refusal
        // shows up in the checks after the catch.
        bitmap.Allocate(3, 1, Pixel8Gray);
        try {
            ReadDIBToPxBitmap(dib.data(), dib.size(), bitmap);
            ADD_FAILURE() << "read";
        } catch (const EDibError& e) {
            // Only a part of the message has to match, so wording around it may change freely.
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
        EXPECT_EQ(bitmap.GetWidth(), 3);
        EXPECT_EQ(bitmap.GetPixelFormat(), Pixel8Gray);
    }
    TPxBitmap bitmap;
    EXPECT_THROW(ReadDIBToPxBitmap(nullptr, 0, bitmap), EDibError);
    // One byte less than a 40-byte header needs, so the length alone must lead to the refusal.
    EXPECT_THROW(ReadDIBToPxBitmap(good.data.data(), 39, bitmap), EDibError);
}

// The generated corpus of broken blocks (tests/core/data/make_malformed_dib.py).
TEST(ReadDIB, MalformedCorpusIsRefused) {
    const std::filesystem::path dir = std::filesystem::path(SELTRIX_TEST_DATA) / "dib";
    // Counted so that an emptied data directory fails the test instead of passing with no file
    // checked.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        SCOPED_TRACE(entry.path().string());
        std::ifstream in(entry.path(), std::ios::binary);
        const Bytes dib{std::istreambuf_iterator<char>(in), {}};
        ++files;
        // With and without a bits block (the same bytes behind the header).
        for (bool withBits : {false, true}) {
            TPxBitmap bitmap;
            TPxDibbitmap raster;
            // A block of 40 bytes or fewer has nothing behind the header, so its second pass runs
            // without a bits block too.
            const TDibBits bits = withBits && dib.size() > 40 ? TDibBits{dib.data() + 40, dib.size() - 40} : TDibBits{};
            EXPECT_THROW(ReadDIBToPxBitmap(dib.data(), dib.size(), bitmap, bits), EDibError);
            EXPECT_THROW(ReadDIBToDibbitmap(dib.data(), dib.size(), raster, bits), EDibError);
            EXPECT_EQ(bitmap.GetWidth(), 0);
            EXPECT_EQ(raster.GetWidth(), 0);
        }
    }
    EXPECT_GE(files, 10);
}

// ---------------------------------------------------------------- writing

void FillPattern(TPxBitmap& b) {
    for (int y = 0; y < b.GetHeight(); ++y) {
        auto* r = b.Scanline<uint8_t>(y);
        // Neighbouring bytes differ by 11 and the same column in neighbouring rows by 37, modulo
        // 256, so a swapped row or shifted column changes the values compared.
        for (int i = 0; i < b.GetRowLen(); ++i) r[i] = static_cast<uint8_t>(y * 37 + i * 11 + 5);
    }
}

TEST(CreateClipboardDIB, TwentyFourBitBlockIsBottomUp) {
    TPxBitmap b;
    b.Allocate(3, 2, Pixel24RGB);
    FillPattern(b);
    const Bytes dib = CreateClipboardDIB(b, 0, 0, 0, 0);
    // The 40-byte header, two rows of 9 bytes padded to 12, and 4 more bytes. The rows checked
    // below start at 40 and 52, so those 4 bytes lie at the end.
    ASSERT_EQ(dib.size(), 68u);
    EXPECT_EQ(Le32At(dib, 0), 40u);
    EXPECT_EQ(Le32At(dib, 4), 3u);
    EXPECT_EQ(Le32At(dib, 8), 2u);
    EXPECT_EQ(dib[12], 1);
    EXPECT_EQ(dib[14], 24);
    EXPECT_EQ(Le32At(dib, 16), 0u);
    // The first stored row is image row 1.
    EXPECT_TRUE(std::equal(dib.begin() + 40, dib.begin() + 49, b.Scanline<uint8_t>(1)));
    EXPECT_TRUE(std::equal(dib.begin() + 52, dib.begin() + 61, b.Scanline<uint8_t>(0)));
}

TEST(CreateClipboardDIB, OneBitKeepsBlackAndWhite) {
    TPxBitmap b;
    b.Allocate(11, 3, Pixel1Bit);
    FillPattern(b);
    const Bytes dib = CreateClipboardDIB(b, 0, 0, 0, 0);
    EXPECT_EQ(dib[14], 1);
    EXPECT_EQ(Le32At(dib, 40), 0x00000000u);
    EXPECT_EQ(Le32At(dib, 44), 0xFFFFFFFFu);
    // Eleven pixels fit in 2 bytes, padded to 4, for three rows. The 12 bytes before that cover
    // the two 4-byte table entries and 4 bytes more.
    EXPECT_EQ(dib.size(), 40u + 12u + 4u * 3u);
    TPxBitmap back;
    EXPECT_EQ(ReadDIBToPxBitmap(dib.data(), dib.size(), back), 1);
    // The black-then-white table is what lets the reader keep one bit per pixel.
    EXPECT_EQ(back.GetPixelFormat(), Pixel1Bit);
    EXPECT_EQ(Pixels(back), Pixels(b));
}

// Gray, paletted and 16-bit images go as their 24-bit colours; a rectangle
// reads back as that part of the image.
TEST(CreateClipboardDIB, EveryFormatReadsBackAsItsColours) {
    struct Case { TPxBitmapPixelFormat format; int bits; };
    for (Case c : {Case{Pixel24RGB, 24}, Case{Pixel8Gray, 24}, Case{Pixel8Palette, 24}, Case{Pixel16Gray, 24},
                   Case{Pixel1Bit, 1}}) {
        SCOPED_TRACE(int(c.format));
        TPxBitmap b;
        b.Allocate(9, 5, c.format);
        FillPattern(b);
        // Right and bottom are exclusive, so 2, 1, 7, 4 is 5 by 3 pixels. The left edges 2 and 3
        // fall inside a byte, which makes the 1-bit case shift its bits.
        for (auto [x1, y1, x2, y2] : {std::array{0, 0, 0, 0}, std::array{2, 1, 7, 4}, std::array{3, 0, 9, 5}}) {
            const Bytes dib = CreateClipboardDIB(b, x1, y1, x2, y2);
            ASSERT_FALSE(dib.empty());
            EXPECT_EQ(dib[14], c.bits);
            TPxBitmap back;
            ReadDIBToPxBitmap(dib.data(), dib.size(), back);
            // A zero right or bottom edge stands for the full 9 by 5 image, as in the first
            // rectangle.
            const int w = (x2 ? x2 : 9) - x1, h = (y2 ? y2 : 5) - y1;
            ASSERT_EQ(back.GetWidth(), w);
            ASSERT_EQ(back.GetHeight(), h);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    TRGBTriple want{}, got{};
                    b.GetPixelRGB(x + x1, y + y1, want);
                    back.GetPixelRGB(x, y, got);
                    ASSERT_EQ(got, want) << x << "," << y;
                }
        }
    }
    TPxBitmap empty;
    EXPECT_TRUE(CreateClipboardDIB(empty, 0, 0, 0, 0).empty());
}

TEST(MaskedClipboardDIB, HoldsBackgroundOutsideTheSelection) {
    TPxBitmap b;
    b.Allocate(6, 5, Pixel24RGB);
    FillPattern(b);
    TPxMask mask;
    mask.Allocate(6, 5, 1);
    // The two selected pixels span columns 1 to 3 and rows 1 to 2, and the block is expected to be
    // cut to that 3 by 2 box.
    mask.SetPixel(1, 1, 1);
    mask.SetPixel(3, 2, 1);
    const Bytes dib = MaskedClipboardDIB(b, mask, 0x0000FF);
    TPxBitmap back;
    ReadDIBToPxBitmap(dib.data(), dib.size(), back);
    ASSERT_EQ(back.GetWidth(), 3);
    ASSERT_EQ(back.GetHeight(), 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            // The triple is ordered blue, green, red, so the background 0x0000FF is pure red: the
            // colour argument keeps red in its low byte.
            TRGBTriple want{0, 0, 255}, got{};
            // The box starts at (1, 1), hence the offset into mask and source. Only (0, 0) and (2,
            // 1) of the result show the image.
            if (mask.GetPixel(x + 1, y + 1)) b.GetPixelRGB(x + 1, y + 1, want);
            back.GetPixelRGB(x, y, got);
            EXPECT_EQ(got, want) << x << "," << y;
        }
}

} // namespace
} // namespace sx
