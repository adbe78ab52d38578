/*
 * Builds BMP files in memory, decodes them and compares size, pixels and reported parameters with
 * hand-worked values; then checks the encoder by exact bytes and by reading its output back. A
 * TIOParamsVals carries the parameters both ways: the reader fills it, the writer takes its depth,
 * version and compression from it. Pixels are compared as 0xRRGGBB, top row first, though the
 * files mostly store rows bottom-up and bytes as blue, green, red. The round trips rest on the
 * reader, so a fault there can show up as a failing writer test.
 */
#include "iotest.h"

#include <gtest/gtest.h>

using namespace sx;
using namespace iotest;

namespace {

// Pads a stored row to a multiple of 4 bytes.
Bytes Row(Bytes r) {
    while (r.size() % 4) r.push_back(0);
    // Six bytes, two 24-bit pixels, become eight; a row already at a multiple of 4, or empty, is
    // unchanged.
    return r;
}

struct DecodeCase {
    const char* name;
    BmpLayout layout;
    int width, height;
    std::vector<uint32_t> expected; // top row first
    // Expected in FBitsPerSample and FSamplesPerPixel: images with a colour table have one sample
    // of the file's depth, 24 and 32 bits give 8 and 3, and 16 bits gives 5 and 3 even with a
    // 6-bit green mask.
    int bitsPerSample, samplesPerPixel;
};

std::vector<DecodeCase> DecodeCases() {
    std::vector<DecodeCase> cs;
    {
        BmpLayout s;
        s.width = 2; s.height = 2; s.bits = 24;
        // The bytes 03 02 01 are the pixel 0x010203. With a positive height the first stored row
        // is the bottom one, so it comes second in the expected pixels.
        s.data = Cat(Row({0x03, 0x02, 0x01, 0x06, 0x05, 0x04}), Row({0x09, 0x08, 0x07, 0x0C, 0x0B, 0x0A}));
        cs.push_back({"24bit_bottom_up", s, 2, 2, {0x070809, 0x0A0B0C, 0x010203, 0x040506}, 8, 3});
        // The same data with a negative height: the first stored row is now the top one, so the
        // two expected rows change places.
        s.height = -2;
        cs.push_back({"24bit_top_down", s, 2, 2, {0x010203, 0x040506, 0x070809, 0x0A0B0C}, 8, 3});
    }
    {
        BmpLayout s;
        s.width = 2; s.height = 1; s.bits = 32;
        s.data = {0x03, 0x02, 0x01, 0xFF, 0x06, 0x05, 0x04, 0x00};
        cs.push_back({"32bit_drops_fourth_byte", s, 2, 1, {0x010203, 0x040506}, 8, 3});
    }
    {
        BmpLayout s;
        s.width = 3; s.height = 1; s.bits = 8;
        s.palette = {0x112233, 0x445566};
        s.data = Row({1, 0, 200});
        cs.push_back({"8bit_index_beyond_table_reads_0", s, 3, 1, {0x445566, 0x112233, 0}, 8, 1});
    }
    {
        BmpLayout s;
        s.width = 3; s.height = 1; s.bits = 4;
        s.palette = {0x000000, 0xFF0000, 0x00FF00};
        s.data = Row({0x12, 0x00});
        cs.push_back({"4bit_high_nibble_first", s, 3, 1, {0xFF0000, 0x00FF00, 0x000000}, 4, 1});
    }
    {
        BmpLayout s;
        s.width = 3; s.height = 1; s.bits = 1;
        s.palette = {0x000000, 0xFFFFFF};
        // 0xA0 is 1010 0000, read from the highest bit: indices 1, 0, 1.
        s.data = Row({0xA0});
        cs.push_back({"1bit_black_white_table", s, 3, 1, {0xFFFFFF, 0x000000, 0xFFFFFF}, 1, 1});
        s.palette = {0xFFFFFF, 0x000000};
        s.data = Row({0x40}); // the same picture with the table reversed
        cs.push_back({"1bit_white_black_table", s, 3, 1, {0xFFFFFF, 0x000000, 0xFFFFFF}, 1, 1});
    }
    {
        BmpLayout s;
        s.width = 2; s.height = 1; s.bits = 16;
        // The words are little-endian, 0x7FFF and 0x7C00. A full 5-bit sample is shifted, not
        // stretched to 255: 31 << 3 = 248, or 0xF8.
        s.data = Row({0xFF, 0x7F, 0x00, 0x7C}); // white, pure red in 5-5-5
        cs.push_back({"16bit_555_white_is_248", s, 2, 1, {0xF8F8F8, 0xF80000}, 5, 3});
        s.compression = 3;
        // Red, green and blue masks in that order. Green has 6 bits here, so its full value is 63
        // << 2 = 252, or 0xFC.
        s.masks = {0xF800, 0x07E0, 0x001F};
        s.data = Row({0xFF, 0xFF, 0xE0, 0x07}); // white, pure green in 5-6-5
        cs.push_back({"16bit_565_masks", s, 2, 1, {0xF8FCF8, 0x00FC00}, 5, 3});
    }
    {
        BmpLayout s;
        s.width = 2; s.height = 1; s.bits = 8; s.headerSize = 124;
        s.palette = {0x0000FF, 0x00FF00};
        s.data = Row({1, 0});
        cs.push_back({"124_byte_header_table_after_header", s, 2, 1, {0x00FF00, 0x0000FF}, 8, 1});
    }
    {
        // RLE8: run, absolute block (padded), end of line, delta, end of bitmap.
        BmpLayout s;
        s.width = 4; s.height = 3; s.bits = 8; s.compression = 1;
        s.palette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
        s.data = {2, 1, 0, 3, 2, 3, 1, 0, // bottom row: run 1 1, block 2 3 (1 cut), pad
                  0, 0,                   // end of line
                  0, 2, 1, 1,             // delta: right 1, up 1 -> row 2, column 1
                  3, 3,                   // run of 3 (the last one is cut at the row's end)
                  0, 1};
        // The run after the delta starts at column 1 and fills columns 1 to 3 of the top row. The
        // middle row and the top row's column 0 are skipped, and come out 0.
        cs.push_back({"rle8_runs_blocks_delta", s, 4, 3,
                      {0x000000, 0x0000FF, 0x0000FF, 0x0000FF, 0, 0, 0, 0, 0xFF0000, 0xFF0000, 0x00FF00, 0x0000FF},
                      8, 1});
    }
    {
        BmpLayout s;
        s.width = 5; s.height = 1; s.bits = 4; s.compression = 2;
        s.palette = {0x000000, 0xFF0000, 0x00FF00};
        // The block's three nibbles 2, 1, 2 fill two bytes, already an even count, so no pad byte
        // follows. Only two columns are left after the run, so the last nibble is dropped.
        s.data = {3, 0x12, 0, 3, 0x21, 0x20, 0, 1}; // run 1 2 1, block 2 1 (2 cut)
        cs.push_back({"rle4_run_and_block", s, 5, 1, {0xFF0000, 0x00FF00, 0xFF0000, 0x00FF00, 0xFF0000}, 4, 1});
    }
    {
        // Hostile runs and deltas point far outside the image: nothing is written there.
        BmpLayout s;
        s.width = 2; s.height = 2; s.bits = 8; s.compression = 1;
        s.palette = {0x000000, 0xFFFFFF};
        // The first run is cut to the bottom row's two pixels. The delta then moves 255 to the
        // right, so the next run falls outside; after the end of line a delta of 255 rows up puts
        // the last run outside too. The top row stays 0.
        s.data = {255, 1, 0, 2, 255, 0, 255, 1, 0, 0, 0, 2, 0, 255, 9, 1};
        cs.push_back({"rle8_hostile_runs_stay_inside", s, 2, 2, {0, 0, 0xFFFFFF, 0xFFFFFF}, 8, 1});
    }
    return cs;
}

TEST(BmpRead, DecodesEveryDepthAndCompression) {
    for (const auto& c : DecodeCases()) {
        SCOPED_TRACE(c.name);
        TPxBitmap b;
        TIOParamsVals p;
        auto r = ReadBmp(MakeBmp(c.layout), b, p);
        // An ASSERT returns from the whole test, so the cases after a failing one are not run; the
        // trace gives the name of the case that failed.
        ASSERT_FALSE(r.aborting) << r.error;
        ASSERT_EQ(b.GetWidth(), c.width);
        ASSERT_EQ(b.GetHeight(), c.height);
        EXPECT_EQ(Pixels(b), c.expected);
        EXPECT_EQ(p.FBitsPerSample, c.bitsPerSample);
        EXPECT_EQ(p.FSamplesPerPixel, c.samplesPerPixel);
        // Only 1-bit files keep a packed bitmap; the 4, 8 and 16-bit ones are widened to 24-bit
        // RGB.
        EXPECT_EQ(b.GetPixelFormat(), c.layout.bits == 1 ? Pixel1Bit : Pixel24RGB);
    }
}

TEST(BmpRead, ParametersFromTheHeader) {
    BmpLayout s;
    s.width = 1; s.height = 1; s.bits = 24; s.ppmX = 3780; s.ppmY = 0;
    s.data = Row({1, 2, 3});
    TPxBitmap b;
    TIOParamsVals p;
    ASSERT_FALSE(ReadBmp(MakeBmp(s), b, p).aborting);
    // 3780 pixels per metre * 0.0254 = 96.01, rounded to 96.
    EXPECT_EQ(p.FDpiX, 96);
    EXPECT_EQ(p.FDpiY, ScreenDpiY); // 0 in the file
    EXPECT_EQ(p.FBMPVersion, 1);
    EXPECT_EQ(p.FBMPCompression, 0);
    EXPECT_EQ(p.FWidth, 1);

    // p is reused, and the versions go from 1 above to 0, 3 and 0, so a value left over from the
    // read before would fail.
    for (auto [size, version] : {std::pair{108u, 0}, {64u, 3}, {124u, 0}}) {
        s.headerSize = size;
        ASSERT_FALSE(ReadBmp(MakeBmp(s), b, p).aborting);
        EXPECT_EQ(p.FBMPVersion, version) << size;
    }
}

TEST(BmpRead, OS2CoreHeader) {
    Bytes f = Str("BM");
    // The pixel offset is 32: 14 bytes of file header, 12 of core header and two table entries of
    // 3 bytes.
    Put32(f, 0); Put32(f, 0); Put32(f, 14 + 12 + 6);
    Put32(f, 12); Put16(f, 2); Put16(f, 1); Put16(f, 1); Put16(f, 1);
    f.insert(f.end(), {0, 0, 255, 255, 0, 0}); // red, blue (3-byte entries)
    f.insert(f.end(), {0x40, 0, 0, 0});
    TPxBitmap b;
    TIOParamsVals p;
    auto r = ReadBmp(f, b, p);
    ASSERT_FALSE(r.aborting) << r.error;
    EXPECT_EQ(p.FBMPVersion, 2);
    // The 12-byte header has no resolution fields, so the screen's value is used.
    EXPECT_EQ(p.FDpiX, ScreenDpiX);
    EXPECT_EQ(p.FColorMapCount, 2);
    // 0x40 gives indices 0 and 1. A 1-bit bitmap holds just black and white, so the table's red
    // and blue do not show.
    EXPECT_EQ(Pixels(b), (std::vector<uint32_t>{0x000000, 0xFFFFFF}));
}

TEST(BmpRead, RleFromStreamWithoutFileSizeUsesImageSize) {
    BmpLayout s;
    s.width = 2; s.height = 1; s.bits = 8; s.compression = 1;
    s.palette = {0x000000, 0xFFFFFF};
    s.data = {2, 1, 0, 1};
    Bytes f = MakeBmp(s);
    f[2] = f[3] = f[4] = f[5] = 0; // no file size
    // Read as RLE these are a run of two black pixels and an end of bitmap, while the row must
    // come out white.
    f.insert(f.end(), {2, 0, 0, 1}); // bytes of something else behind it
    TPxBitmap b;
    TIOParamsVals p;
    auto r = ReadBmp(f, b, p, 0);
    ASSERT_FALSE(r.aborting) << r.error;
    EXPECT_EQ(Pixels(b), (std::vector<uint32_t>{0xFFFFFF, 0xFFFFFF}));
    EXPECT_EQ(p.FBMPCompression, 1);
}

TEST(BmpRead, ParamsOnlyLeavesTheBitmapAlone) {
    BmpLayout s;
    s.width = 3; s.height = 2; s.bits = 24;
    // Two rows of 9 bytes, each padded to 12.
    s.data = Bytes(24, 0);
    TPxBitmap b;
    TIOParamsVals p;
    TMemoryStream ms(MakeBmp(s));
    std::atomic<bool> ab = false;
    TPxProgressRec pr;
    pr.Aborting = &ab;
    ReadBMPStream(ms, b, 0, p, pr, true);
    EXPECT_EQ(b.GetWidth(), 0);
    EXPECT_EQ(p.FWidth, 3);
    EXPECT_EQ(p.FHeight, 2);
}

TEST(BmpRead, UserAbortStopsBetweenRows) {
    BmpLayout s;
    s.width = 1; s.height = 3; s.bits = 24;
    s.data = Cat(Cat(Row({1, 1, 1}), Row({2, 2, 2})), Row({3, 3, 3}));
    TPxBitmap b;
    TIOParamsVals p;
    TMemoryStream ms(MakeBmp(s));
    std::atomic<bool> ab = false;
    TPxProgressRec pr;
    pr.Aborting = &ab;
    int calls = 0;
    // The flag is set in the second progress call. By then the two lowest rows are stored, 1 at
    // the bottom and 2 above it, and the top row is never decoded.
    pr.OnProgress = [&](void*, int) { if (++calls == 2) ab = true; };
    ReadBMPStream(ms, b, 0, p, pr, false);
    EXPECT_TRUE(ab);
    EXPECT_EQ(Pixels(b), (std::vector<uint32_t>{0, 0x020202, 0x010101})); // the rest stays cleared
}

// ---- writer

TEST(BmpWrite, RleRowEncoding) {
    // A row holds one palette index per byte, for RLE4 too; the encoder packs the nibbles. A block
    // needs at least three pixels, because counts 0 to 2 after a zero byte mean end of line, end
    // of bitmap and delta. Shorter literals are therefore written as runs, and an RLE4 run can
    // hold two different pixels since it alternates its nibbles. Blocks are padded to an even
    // number of bytes.
    struct Case {
        const char* name;
        std::vector<uint8_t> row;
        bool rle4;
        Bytes expected;
    } cases[] = {
        {"rle8_run", {7, 7, 7}, false, {3, 7, 0, 0}},
        {"rle8_single_literal", {5}, false, {1, 5, 0, 0}},
        {"rle8_two_literals_as_runs", {1, 2}, false, {1, 1, 1, 2, 0, 0}},
        {"rle8_block_then_run", {1, 2, 3, 4, 4}, false, {0, 3, 1, 2, 3, 0, 2, 4, 0, 0}},
        {"rle4_two_literals_in_one_run", {1, 2}, true, {2, 0x12, 0, 0}},
        {"rle4_five_literals", {1, 2, 3, 4, 5}, true, {0, 5, 0x12, 0x34, 0x50, 0, 0, 0}},
        {"rle4_run_both_nibbles", {3, 3, 3, 3}, true, {4, 0x33, 0, 0}},
    };
    for (const auto& c : cases) {
        Bytes out;
        if (c.rle4) BMPEncodeRLE4Row(c.row.data(), int(c.row.size()), out);
        else BMPEncodeRLE8Row(c.row.data(), int(c.row.size()), out);
        EXPECT_EQ(out, c.expected) << c.name;
    }
    // Runs longer than 255 are split.
    std::vector<uint8_t> longRow(300, 9);
    Bytes out;
    BMPEncodeRLE8Row(longRow.data(), 300, out);
    // 300 = 255 + 45, with a single end of line after both runs.
    EXPECT_EQ(out, (Bytes{255, 9, 45, 9, 0, 0}));
}

TEST(BmpWrite, HeaderFields) {
    TPxBitmap b;
    Make24(b, 3, 2, {1, 2, 3, 4, 5, 6});
    TIOParamsVals p;
    p.FBMPCompression = 1; // asks for RLE, but 24 bits are never compressed
    p.FDpiX = 96;
    p.FDpiY = 0;
    Bytes f = WriteWith(WriteBMPStream, b, p);
    auto le32 = [&](size_t o) { return uint32_t(f[o]) | uint32_t(f[o + 1]) << 8 | uint32_t(f[o + 2]) << 16 | uint32_t(f[o + 3]) << 24; };
    // Three pixels take 9 bytes, padded to 12 per row. The ASSERT also guards the fixed offsets
    // read below, which reach byte 53.
    ASSERT_EQ(f.size(), 14u + 40u + 2u * 12u);
    EXPECT_EQ(le32(2), f.size());
    EXPECT_EQ(le32(10), 54u);
    EXPECT_EQ(le32(14), 40u);
    EXPECT_EQ(f[28], 24);
    EXPECT_EQ(le32(30), 0u);        // compression
    EXPECT_EQ(le32(34), 24u);       // image size
    // 96 / 0.0254 = 3779.5, rounded up.
    EXPECT_EQ(le32(38), 3780u);     // 96 dpi
    EXPECT_EQ(le32(46), 0u);        // colours used
    EXPECT_EQ(le32(50), 16777216u); // colours important
}

TEST(BmpWrite, RoundTripsEveryWrittenForm) {
    struct Case {
        const char* name;
        int bits, spp, version, compression;
        std::vector<uint32_t> px; // 4 x 3
    };
    std::vector<uint32_t> two = {0, 0xFFFFFF, 0, 0, 0xFFFFFF, 0xFFFFFF, 0, 0xFFFFFF, 0, 0, 0, 0xFFFFFF};
    // Six different colours, which fit a 16-entry table, so the 4-bit and 8-bit forms can be
    // compared exactly.
    std::vector<uint32_t> few = {0xFF0000, 0xFF0000, 0x00FF00, 0x0000FF, 0x123456, 0x123456,
                                 0x123456, 0x123456, 0, 0xFFFFFF, 0xFF0000, 0x00FF00};
    std::vector<uint32_t> many;
    for (int i = 0; i < 12; ++i) many.push_back(uint32_t(i * 0x150B07 + 0x010203) & 0xFFFFFF);
    Case cases[] = {
        {"1bit_two_colours", 1, 1, 1, 0, two},   {"4bit", 4, 1, 1, 0, few},   {"4bit_rle", 4, 1, 1, 1, few},
        {"8bit", 8, 1, 1, 0, few},               {"8bit_rle", 8, 1, 3, 1, few}, {"8bit_os2", 8, 1, 2, 1, few},
        {"24bit", 8, 3, 1, 0, many},             {"24bit_os2", 8, 3, 2, 0, many}, {"24bit_v3", 8, 3, 3, 0, many},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TPxBitmap src;
        Make24(src, 4, 3, c.px);
        TIOParamsVals p;
        p.FBitsPerSample = c.bits;
        p.FSamplesPerPixel = c.spp;
        p.FBMPVersion = static_cast<uint8_t>(c.version);
        p.FBMPCompression = static_cast<uint8_t>(c.compression);
        Bytes f = WriteWith(WriteBMPStream, src, p);
        TPxBitmap back;
        TIOParamsVals q;
        auto r = ReadBmp(f, back, q);
        ASSERT_FALSE(r.aborting) << r.error;
        EXPECT_EQ(Pixels(back), c.px);
        EXPECT_EQ(q.FBMPVersion, c.version);
        // Version 2 and 24-bit files are stored uncompressed whatever was asked: 8bit_os2 asks for
        // 1 and must read back 0.
        EXPECT_EQ(q.FBMPCompression, (c.version == 2 || (c.bits == 8 && c.spp == 3)) ? 0 : c.compression);
    }
}

TEST(BmpWrite, OneBitBitmapKeepsBlackAndWhite) {
    TPxBitmap b;
    b.Allocate(10, 2, Pixel1Bit);
    b.Fill(0);
    b.Scanline(0)[0] = 0x80;
    // Bit 0x40 of the second byte is pixel 8 + 1, so a row cut to its first byte would lose it.
    b.Scanline(1)[1] = 0x40; // pixel 9 of row 1
    TIOParamsVals p;
    p.FBitsPerSample = 1;
    p.FSamplesPerPixel = 1;
    Bytes f = WriteWith(WriteBMPStream, b, p);
    // The writer reports the size of the table it wrote through p.
    EXPECT_EQ(p.FColorMapCount, 2);
    TPxBitmap back;
    TIOParamsVals q;
    ASSERT_FALSE(ReadBmp(f, back, q).aborting);
    EXPECT_EQ(back.GetPixelFormat(), Pixel1Bit);
    EXPECT_EQ(Pixels(back), Pixels(b));
}

TEST(BmpWrite, ManyColoursAt8BitsGoThroughThePalette) {
    TPxBitmap b;
    std::vector<uint32_t> px;
    // The multiplier is odd, so the low 24 bits differ for each i: 4096 different colours, far
    // more than the 256 table entries.
    for (int i = 0; i < 64 * 64; ++i) px.push_back(uint32_t(i * 2654435761u) & 0xFFFFFF);
    Make24(b, 64, 64, px);
    TIOParamsVals p;
    p.FBitsPerSample = 8;
    p.FSamplesPerPixel = 1;
    Bytes f = WriteWith(WriteBMPStream, b, p);
    EXPECT_EQ(p.FColorMapCount, 256);
    TPxBitmap back;
    TIOParamsVals q;
    ASSERT_FALSE(ReadBmp(f, back, q).aborting);
    ASSERT_EQ(back.GetWidth(), 64);
    // Each pixel maps to a palette entry near its colour.
    int far = 0;
    for (int i = 0; i < 64 * 64; ++i) {
        uint32_t a = px[i], c = Px(back, i % 64, i / 64);
        int d = std::abs(int(a >> 16) - int(c >> 16)) + std::abs(int((a >> 8) & 255) - int((c >> 8) & 255)) +
                std::abs(int(a & 255) - int(c & 255));
        // d sums the differences of the three channels, at most 765. Reducing the colours loses
        // some accuracy, so a few pixels may lie beyond 160.
        if (d > 160) ++far;
    }
    // 4096 / 20 is 204 in whole numbers, so at most 203 pixels, just under 5 %, may be far off.
    EXPECT_LT(far, 64 * 64 / 20);
}

} // namespace
