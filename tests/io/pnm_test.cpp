/*
 * Feeds hand-built PBM, PGM and PPM bytes to the reader and compares pixels, parameter record and
 * error text, then writes bitmaps and compares the bytes that come out. Expected colours are
 * 0xRRGGBB numbers, apart from the byte order of a bitmap row. ReadPxm and WriteWith wrap the
 * stream calls, while the checks of stream position and tokens use a TMemoryStream directly. The
 * last tests send what the writer produced back through the reader.
 */
#include "iotest.h"

#include <gtest/gtest.h>

using namespace sx;
using namespace iotest;

namespace {

// Samples are clamped to maxval and scale to v * 255 / maxval, truncated: 32768 of 65535 gives 127
// (0x7F), 255 of 256 gives 254 (0xFE), and 200 of 100 becomes 255. In P1 and P4 a 1 is black, so
// the bytes 0x80 0x40 over ten pixels make the first and the last one black.
TEST(PnmRead, AllSixForms) {
    struct Case {
        const char* name;
        Bytes file;
        int w, h;
        std::vector<uint32_t> px;
        // What the record says about the file, which can differ from the bitmap: P2 and P5 report
        // 8 bits and one sample, yet the bitmap is 24-bit with equal channels.
        int bits, spp;
        TPxBitmapPixelFormat pf;
    } cases[] = {
        {"p1_without_separators", Str("P1\n4 1\n0101"), 4, 1, {0xFFFFFF, 0, 0xFFFFFF, 0}, 1, 1, Pixel1Bit},
        {"p1_with_blanks_and_comment", Str("P1 # c\n2 2\n1 0\n0 1\n"), 2, 2, {0, 0xFFFFFF, 0xFFFFFF, 0}, 1, 1, Pixel1Bit},
        {"p2_scaled", Str("P2 2 1 10\n0 10"), 2, 1, {0, 0xFFFFFF}, 8, 1, Pixel24RGB},
        {"p3_maxval_65535", Str("P3 1 1 65535 65535 32768 0"), 1, 1, {0xFF7F00}, 8, 3, Pixel24RGB},
        {"p3_sample_above_maxval_clamps", Str("P3 1 1 100 200 50 0"), 1, 1, {0xFF7F00}, 8, 3, Pixel24RGB},
        {"p4_file_one_is_black", Cat(Str("P4 10 1\n"), Bytes{0x80, 0x40}), 10, 1,
         {0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0}, 1, 1, Pixel1Bit},
        {"p5_maxval_15", Cat(Str("P5\n# made by hand\n2 1\n15\n"), Bytes{0, 15}), 2, 1, {0, 0xFFFFFF}, 8, 1, Pixel24RGB},
        {"p6_rgb_to_bgr", Cat(Str("P6 2 1 255\n"), Bytes{1, 2, 3, 4, 5, 6}), 2, 1, {0x010203, 0x040506}, 8, 3, Pixel24RGB},
        {"p6_maxval_15_scaled", Cat(Str("P6 1 1 15\n"), Bytes{15, 0, 1}), 1, 1, {0xFF0011}, 8, 3, Pixel24RGB},
        {"p5_maxval_1", Cat(Str("P5 3 1 1\n"), Bytes{0, 1, 9}), 3, 1, {0, 0xFFFFFF, 0xFFFFFF}, 8, 1, Pixel24RGB},
        // Above 255 two bytes a sample, most significant first.
        {"p5_maxval_65535", Cat(Str("P5 2 1 65535\n"), Bytes{0xFF, 0xFF, 0x80, 0x00}), 2, 1, {0xFFFFFF, 0x7F7F7F}, 8, 1,
         Pixel24RGB},
        {"p6_maxval_256", Cat(Str("P6 1 1 256\n"), Bytes{0x01, 0x00, 0x00, 0x80, 0x00, 0xFF}), 1, 1, {0xFF7FFE}, 8, 3,
         Pixel24RGB},
        {"p6_maxval_4095_sample_above", Cat(Str("P6 1 1 4095\n"), Bytes{0xFF, 0xFF, 0x08, 0x00, 0x00, 0x01}), 1, 1,
         {0xFF7F00}, 8, 3, Pixel24RGB},
        {"p2_huge_sample_clamps", Str("P2 3 1 255\n99999999999999999 123456789012345678901234567890 7"), 3, 1,
         {0xFFFFFF, 0xFFFFFF, 0x070707}, 8, 1, Pixel24RGB},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TPxBitmap b;
        TIOParamsVals p;
        auto r = ReadPxm(c.file, b, p);
        ASSERT_FALSE(r.aborting) << r.error;
        ASSERT_EQ(b.GetWidth(), c.w);
        ASSERT_EQ(b.GetHeight(), c.h);
        EXPECT_EQ(b.GetPixelFormat(), c.pf);
        EXPECT_EQ(Pixels(b), c.px);
        EXPECT_EQ(p.FBitsPerSample, c.bits);
        EXPECT_EQ(p.FSamplesPerPixel, c.spp);
        // A PNM header has no field for the resolution, so the record must come out with the
        // screen's.
        EXPECT_EQ(p.FDpiX, ScreenDpiX);
    }
}

TEST(PnmRead, MaximumValueOutOfRangeIsRefused) {
    struct Case {
        const char* file;
        const char* error;
    } cases[] = {
        {"P5 1 1 0\n\1", "PBM/PGM/PPM: maximum value 0 is outside 1..65535"},
        {"P6 1 1 65536\n123456", "PBM/PGM/PPM: maximum value 65536 is outside 1..65535"},
        {"P2 1 1 99999999999999999999999999 1", "PBM/PGM/PPM: maximum value 99999999999999999999... is outside 1..65535"},
        {"P3 1 1 max 1 1 1", "PBM/PGM/PPM: maximum value max is outside 1..65535"},
        {"P5 1 1", "PBM/PGM/PPM: the maximum value is missing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        TPxBitmap b;
        // The target starts with two known pixels, which must still be there after the refusal: a
        // bad header may not touch the caller's bitmap.
        Make24(b, 2, 1, {0x123456, 0x654321});
        TIOParamsVals p;
        auto r = ReadPxm(Str(c.file), b, p);
        EXPECT_TRUE(r.aborting);
        EXPECT_EQ(r.error, c.error);
        EXPECT_EQ(Pixels(b), (std::vector<uint32_t>{0x123456, 0x654321}));
    }
}

// Two-byte rows that cross the reader's 64 KB buffer, gray and colour, with
// samples of every value: each level is trunc(v / maxval x 255).
TEST(PnmRead, TwoByteSamplesAcrossTheReadBuffer) {
    for (int form : {5, 6}) {
        for (int maxval : {65535, 1000}) {
            SCOPED_TRACE(testing::Message() << "P" << form << " maxval " << maxval);
            // One gray row takes 10000 bytes, so the seventh crosses the 65536-byte mark; a colour
            // row takes 30000 bytes and the third crosses it.
            const int spp = form == 6 ? 3 : 1, w = 5000, h = 7;
            Bytes file = Str("P" + std::to_string(form) + " " + std::to_string(w) + " " + std::to_string(h) + " " +
                             std::to_string(maxval) + "\n");
            std::vector<uint32_t> px;
            uint32_t seed = 99;
            for (int i = 0; i < w * h; ++i) {
                uint32_t c = 0;
                for (int k = 0; k < spp; ++k) {
                    seed = seed * 1664525u + 1013904223u;
                    // The shift drops the low bits, which repeat quickly in such a generator; the
                    // modulus maxval + 1 keeps maxval itself reachable.
                    const uint32_t v = (seed >> 8) % (maxval + 1);
                    file.push_back(uint8_t(v >> 8));
                    file.push_back(uint8_t(v));
                    // The largest product, 65535 * 255, fits in 32 bits. With maxval 1000 a sample
                    // of 500 gives 127500 / 1000 = 127.
                    c = c << 8 | uint32_t(v * 255 / maxval);
                }
                px.push_back(spp == 1 ? c * 0x010101 : c);
            }
            TPxBitmap b;
            TIOParamsVals p;
            auto r = ReadPxm(file, b, p);
            ASSERT_FALSE(r.aborting) << r.error;
            EXPECT_EQ(Pixels(b), px);
            EXPECT_EQ(p.FBitsPerSample, 8);

            // One byte short cuts the last sample in half, and the read must abort.
            file.pop_back();
            EXPECT_TRUE(ReadPxm(file, b, p).aborting);
        }
    }
}

TEST(PnmRead, CommentsAreKeptTrimmed) {
    TPxBitmap b;
    TIOParamsVals p;
    // A carriage return ends a comment just as a newline does, so the 1 after "second" is read as
    // the height.
    ASSERT_FALSE(ReadPxm(Cat(Str("P5\n#  first  \n2 # second\r1 255\n"), Bytes{1, 2}), b, p).aborting);
    EXPECT_EQ(p.FPXMComments, (std::vector<std::string>{"first", "second"}));
}

TEST(PnmRead, StreamStopsBehindTheImage) {
    TMemoryStream ms(Cat(Str("P5 1 1 255\n"), Bytes{7, 'P', '5'}));
    TPxBitmap b;
    TIOParamsVals p;
    std::atomic<bool> ab = false;
    TPxProgressRec pr;
    pr.Aborting = &ab;
    ReadPXMStream(ms, b, p, pr, false);
    // The header is 11 bytes and the image one, so the stream must stand at 12, on the next "P5",
    // however far the reader buffers ahead.
    EXPECT_EQ(ms.Position(), 12);
}

TEST(PnmDetect, IsPXMStream) {
    struct Case {
        const char* text;
        bool expected;
    } cases[] = {
        {"P6 640 480 255\n", true}, {"P1\n# c\n3 2\n", true}, {"P7 1 1 255\n", false},
        {"P6 0 10 255\n", false},   {"P6 x 10 255\n", false}, {"", false},
    };
    for (const auto& c : cases) {
        TMemoryStream ms(Str(c.text));
        ms.SetPosition(0);
        EXPECT_EQ(IsPXMStream(ms), c.expected) << c.text;
        // Detection only looks: the position must be back at the start whether the answer is yes
        // or no, and for the empty stream too.
        EXPECT_EQ(ms.Position(), 0);
    }
}

TEST(PnmDetect, ReadToken) {
    TMemoryStream ms(Str("  P6#x\n# a comment \r12,34"));
    std::vector<std::string> toks;
    for (std::string t; PXMReadToken(ms, t), !t.empty();) toks.push_back(t);
    // The byte that ends a token is consumed, even a "#".
    EXPECT_EQ(toks, (std::vector<std::string>{"P6", "x", "#a comment", "12", "34"}));
}

TEST(PnmWrite, HeadersAndForms) {
    TPxBitmap b;
    Make24(b, 2, 1, {0x102030, 0xFFFFFF});
    TIOParamsVals p;
    Bytes f = WriteWith(WritePXMStream, b, p);
    EXPECT_EQ(f, Cat(Str("P6 2 1 255\n"), Bytes{0x10, 0x20, 0x30, 255, 255, 255}));

    p.FPXMComments = {"one", "two"};
    p.FBitsPerSample = 8;
    p.FSamplesPerPixel = 1;
    f = WriteWith(WritePXMStream, b, p);
    // 336 + 2272 + 384 = 2992, divided by 100 and truncated to 29. The weights add up to 100, so
    // white stays 255.
    int gray = (0x10 * 21 + 0x20 * 71 + 0x30 * 8) / 100;
    EXPECT_EQ(f, Cat(Str("P5 \n# one\n\n# two\n2 1 255\n"), Bytes{uint8_t(gray), 255}));

    TPxBitmap one;
    one.Allocate(3, 1, Pixel1Bit);
    one.Fill(0);
    one.Scanline(0)[0] = 0x40; // black, white, black
    p.FPXMComments.clear();
    f = WriteWith(WritePXMStream, one, p); // 1-bit: always P4, whatever the record says
    // Set bits are white in the bitmap and black in the file: 010 becomes 101. The five unused
    // bits are zero in the file, which gives 0xA0 and not the 0xBF of a plain inversion.
    EXPECT_EQ(f, Cat(Str("P4 3 1\n"), Bytes{0xA0}));
}

TEST(PnmWrite, RoundTrips) {
    TPxBitmap b;
    std::vector<uint32_t> px;
    for (int i = 0; i < 15; ++i) px.push_back(uint32_t(i * 0x110A03));
    Make24(b, 5, 3, px);
    TIOParamsVals p;
    TPxBitmap back;
    TIOParamsVals q;
    ASSERT_FALSE(ReadPxm(WriteWith(WritePXMStream, b, p), back, q).aborting);
    EXPECT_EQ(Pixels(back), px);

    std::vector<uint32_t> grays;
    for (int i = 0; i < 15; ++i) grays.push_back(uint32_t(i * 17) * 0x010101);
    Make24(b, 5, 3, grays);
    p.FBitsPerSample = 8;
    p.FSamplesPerPixel = 1;
    ASSERT_FALSE(ReadPxm(WriteWith(WritePXMStream, b, p), back, q).aborting);
    EXPECT_EQ(Pixels(back), grays);
    EXPECT_EQ(q.FSamplesPerPixel, 1);
}

// Row widths on both sides of the writer's and reader's five-pixel shuffle
// step, rows that cross the reader's 64 KB buffer and rows long enough to go
// out in several batches: the file holds red, green, blue, the bitmap blue,
// green, red.
TEST(PnmWrite, WideRowsKeepChannelOrder) {
    struct Size {
        int w, h;
    } sizes[] = {{1, 2},  {5, 2},  {6, 2},  {7, 2},  {10, 2},   {11, 2},
                 {12, 2}, {16, 2}, {17, 2}, {33, 2}, {40, 2}, {1000, 30}, {40000, 5}};
    for (const auto [w, h] : sizes) {
        SCOPED_TRACE(w);
        std::vector<uint32_t> px;
        // The channels step by 11, 7 and 3 from pixel to pixel and start at 0x10, 0x20 and 0x30,
        // so a swapped or shifted channel shows. The product may wrap; the mask keeps 24 bits.
        for (int i = 0; i < w * h; ++i) px.push_back((uint32_t(i) * 0x0B0703u + 0x102030u) & 0xFFFFFF);
        TPxBitmap b;
        Make24(b, w, h, px);
        TIOParamsVals p;
        const Bytes file = WriteWith(WritePXMStream, b, p);
        const Bytes header = Str("P6 " + std::to_string(w) + " " + std::to_string(h) + " 255\n");
        ASSERT_EQ(file.size(), header.size() + px.size() * 3);
        // The file's bytes are checked by themselves, because a writer and a reader that both
        // swapped red and blue would still pass the round trip.
        for (size_t i = 0; i < px.size(); ++i) {
            const uint8_t* rgb = file.data() + header.size() + 3 * i;
            EXPECT_EQ(uint32_t(rgb[0] << 16 | rgb[1] << 8 | rgb[2]), px[i]) << i;
        }
        TPxBitmap back;
        TIOParamsVals q;
        ASSERT_FALSE(ReadPxm(file, back, q).aborting);
        EXPECT_EQ(Pixels(back), px);
    }
}

} // namespace
