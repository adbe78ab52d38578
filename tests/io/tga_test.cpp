// The TGA codec: orientation, run-length packets, alpha, the extension area
// and footer, every depth written and read back, broken files, and files of
// other tools.
#include "iotest.h"

#include "io/codecs/tga/tga.h"
#include "io/imagingio.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

// Helpers keep to this file when test files are compiled together.
namespace tga_test {

using namespace sx;
using namespace iotest;

namespace {

// The parts of a TGA file before MakeTga joins them. The defaults describe an uncompressed 2 x 2
// picture of 24 bits, stored bottom-up, so a case names just what differs from that. Cases use
// designated initializers, which C++ wants in declaration order, so moving a field here breaks
// those that name it.
struct TgaLayout {
    // A nonzero idLength goes into the header as it stands, whatever id holds; at 0 the header
    // takes the size of id.
    int idLength = 0, mapType = 0, type = 2;
    int firstEntry = 0, mapLength = 0, entryBits = 0;
    int width = 2, height = 2, depth = 24, descriptor = 0;
    Bytes id{}, map{}, data{};
    Bytes extension{};      // appended with a footer pointing at it when given
    uint32_t extOffset = 0; // 0: where the extension lies
};

// Writes the 18-byte header field by field, then ID, colour map and pixel data. Nothing is checked
// against anything else, which lets the broken-file cases declare a size, depth or map length that
// the bytes do not back up.
Bytes MakeTga(const TgaLayout& s) {
    Bytes b = {static_cast<uint8_t>(s.idLength ? s.idLength : s.id.size()), static_cast<uint8_t>(s.mapType),
               static_cast<uint8_t>(s.type)};
    Put16(b, s.firstEntry);
    Put16(b, s.mapLength);
    b.push_back(static_cast<uint8_t>(s.entryBits));
    // The two zeros are the picture's x and y origin, bytes 8 to 11; the width then falls on byte
    // 12 and the depth on byte 16.
    Put16(b, 0);
    Put16(b, 0);
    Put16(b, s.width);
    Put16(b, s.height);
    b.push_back(static_cast<uint8_t>(s.depth));
    b.push_back(static_cast<uint8_t>(s.descriptor));
    b = Cat(Cat(Cat(b, s.id), s.map), s.data);
    if (!s.extension.empty()) {
        // The offset is taken before the extension is appended, so by default it is where the
        // extension begins. A nonzero extOffset replaces it and the extension is still appended,
        // but the footer then points elsewhere.
        const uint32_t at = s.extOffset ? s.extOffset : static_cast<uint32_t>(b.size());
        b = Cat(b, s.extension);
        // The 26-byte footer must be the last thing in the file: extension offset, a zero
        // developer offset, the 17-character signature and a closing zero byte.
        Put32(b, at);
        Put32(b, 0);
        b = Cat(b, Str("TRUEVISION-XFILE."));
        b.push_back(0);
    }
    return b;
}

// Builds a 495-byte extension area with the fields at fixed offsets. The date runs month, day,
// year, hour, minute, second; the ratios are aspect numerator and denominator, then gamma
// numerator and denominator. The author is copied without a length check, so it has to stay short
// enough not to run into the fields behind it.
Bytes Extension(const std::string& author, std::array<int, 6> date, uint32_t argb, std::array<int, 4> ratios) {
    Bytes e(495, 0);
    // The area begins with its own size, low byte first: 0x01EF is 495.
    e[0] = 0xEF;
    e[1] = 0x01;
    std::memcpy(&e[2], author.data(), author.size());
    for (int i = 0; i < 6; ++i) {
        e[367 + 2 * i] = static_cast<uint8_t>(date[i]);
        e[368 + 2 * i] = static_cast<uint8_t>(date[i] >> 8);
    }
    std::memcpy(&e[379], "job", 3);
    // The colour goes out highest byte first, unlike the 16-bit words around it: 0x7F102030
    // becomes 7F 10 20 30, that is alpha, red, green, blue.
    for (int i = 0; i < 4; ++i) e[470 + i] = static_cast<uint8_t>(argb >> (24 - 8 * i));
    for (int i = 0; i < 4; ++i) {
        e[474 + 2 * i] = static_cast<uint8_t>(ratios[i]);
        e[475 + 2 * i] = static_cast<uint8_t>(ratios[i] >> 8);
    }
    return e;
}

// A 2 x 2 picture, rows stored in the order the descriptor gives.
const Bytes kBottomUp = {3, 3, 3, 4, 4, 4, 1, 1, 1, 2, 2, 2};
const Bytes kTopDown = {1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4};
// Pixels from the top left, row by row. The three bytes of each pixel are equal, so these tests
// show row and column order and cannot be upset by channel order.
const std::vector<uint32_t> kPicture = {0x010101, 0x020202, 0x030303, 0x040404};

// Bit 0x20 of the descriptor means the top row comes first, bit 0x10 that each row runs right to
// left. The same bottom-up bytes therefore give 1 2 / 3 4 without the mirror bit and 2 1 / 4 3
// with it.
TEST(TGARead, RowOrderAndMirror) {
    struct Case {
        const char* name;
        int descriptor;
        Bytes data;
        std::vector<uint32_t> pixels;
    } cases[] = {
        {"bottom-up", 0, kBottomUp, kPicture},
        {"top-down", 0x20, kTopDown, kPicture},
        {"0x10 alone mirrors a bottom-up file", 0x10, kBottomUp, {0x020202, 0x010101, 0x040404, 0x030303}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPxBitmap b;
        TIOParamsVals p;
        auto r = ReadBytes(ReadTGACodec, MakeTga({.descriptor = c.descriptor, .data = c.data}), b, p);
        ASSERT_FALSE(r.aborting) << r.error;
        EXPECT_EQ(Pixels(b), c.pixels);
        EXPECT_FALSE(p.FTGACompressed);
        EXPECT_EQ(p.FBitsPerSample, 8);
        EXPECT_EQ(p.FSamplesPerPixel, 3);
    }
}

// A packet that crosses a row goes on in the next one; alpha lands at its pixel.
TEST(TGARead, RunLength32BitWithAlpha) {
    // Top-down 3 x 2: a run of 4 (row 0 and the first of row 1), then 2 raw.
    const Bytes data = {0x83, 1, 2, 3, 10, 0x01, 4, 5, 6, 20, 7, 8, 9, 30};
    // 0x83 is a run of (0x83 & 0x7F) + 1 = 4 pixels and 0x01 a raw packet of 2, together the 6
    // pixels of the picture. Pixel bytes come as blue, green, red, alpha, so 1, 2, 3, 10 reads as
    // 0x030201 with alpha 10.
    TPxBitmap b;
    TIOParamsVals p;
    // Descriptor 0x28 is top-down (0x20) with 8 alpha bits in the low four bits.
    auto r = ReadBytes(ReadTGACodec, MakeTga({.type = 10, .width = 3, .depth = 32, .descriptor = 0x28, .data = data}), b, p);
    ASSERT_FALSE(r.aborting) << r.error;
    EXPECT_TRUE(p.FTGACompressed);
    EXPECT_EQ(p.FSamplesPerPixel, 4);
    EXPECT_EQ(Pixels(b), (std::vector<uint32_t>{0x030201, 0x030201, 0x030201, 0x030201, 0x060504, 0x090807}));
    ASSERT_TRUE(b.HasAlphaChannel());
    const uint8_t* a0 = b.GetAlphaChannel()->Scanline<uint8_t>(0);
    const uint8_t* a1 = b.GetAlphaChannel()->Scanline<uint8_t>(1);
    EXPECT_EQ(Bytes(a0, a0 + 3), (Bytes{10, 10, 10}));
    EXPECT_EQ(Bytes(a1, a1 + 3), (Bytes{10, 20, 30}));

    // Mirrored, the alpha moves with its pixel.
    TPxBitmap m;
    // 0x38 adds the mirror bit 0x10 to the same data. Row 1 has alpha 10, 20, 30 as stored and
    // must come back as 30, 20, 10, with the last stored colour now first.
    ASSERT_FALSE(ReadBytes(ReadTGACodec, MakeTga({.type = 10, .width = 3, .depth = 32, .descriptor = 0x38, .data = data}), m, p).aborting);
    const uint8_t* ma = m.GetAlphaChannel()->Scanline<uint8_t>(1);
    EXPECT_EQ(Bytes(ma, ma + 3), (Bytes{30, 20, 10}));
    EXPECT_EQ(Px(m, 0, 1), 0x090807u);
}

// Five-bit channels are shifted up by three without filling the low bits: map entry 0x7C1F has red
// and blue at 31, and 31 * 8 = 248 gives 0xF800F8, while white 0x7FFF gives 0xF8F8F8. The fourth
// byte of a 32-bit map entry leaves the colour as it is.
TEST(TGARead, ColourMapsGrayAndBits) {
    struct Case {
        const char* name;
        TgaLayout layout;
        std::vector<uint32_t> pixels;
        // The number of entries stored in the file, not the highest index: the map that starts at
        // entry 2 counts 2. There the indexes 2 and 3 reach the stored colours, while 0 and 255
        // lie outside the map and still give a colour instead of a failure.
        int mapCount;
        bool grayed;
    } cases[] = {
        {"24-bit map from entry 2", {.mapType = 1, .type = 1, .firstEntry = 2, .mapLength = 2, .entryBits = 24,
          .depth = 8, .descriptor = 0x20, .map = {1, 2, 3, 4, 5, 6}, .data = {2, 3, 0, 255}},
         {0x030201, 0x060504, 0x1C1C3C, 0xFCFCFC}, 2, false},
        {"16-bit map", {.mapType = 1, .type = 9, .mapLength = 1, .entryBits = 16, .depth = 8, .descriptor = 0x20,
          .map = {0x1F, 0x7C}, .data = {0x83, 0}}, {0xF800F8, 0xF800F8, 0xF800F8, 0xF800F8}, 1, false},
        {"32-bit map", {.mapType = 1, .type = 1, .mapLength = 1, .entryBits = 32, .depth = 8, .descriptor = 0x20,
          .map = {9, 8, 7, 0}, .data = {0, 0, 0, 0}}, {0x070809, 0x070809, 0x070809, 0x070809}, 1, false},
        {"gray without a map", {.type = 3, .depth = 8, .descriptor = 0x20, .data = {0, 9, 200, 255}},
         {0, 0x090909, 0xC8C8C8, 0xFFFFFF}, 0, true},
        {"16-bit pixels", {.depth = 16, .descriptor = 0x20, .data = {0x1F, 0, 0xE0, 0x03, 0, 0x7C, 0xFF, 0x7F}},
         {0x0000F8, 0x00F800, 0xF80000, 0xF8F8F8}, 0, false},
        {"1 bit, first pixel in the top bit", {.type = 3, .width = 10, .depth = 1, .descriptor = 0x20,
          .data = {0x80, 0x40, 0x01, 0xFF}},
         {0xFFFFFF, 0, 0, 0, 0, 0, 0, 0, 0, 0xFFFFFF, 0, 0, 0, 0, 0, 0, 0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF}, 0, false},
    };
    // In the 1-bit case a row of 10 pixels takes two whole bytes. 0x80 0x40 sets pixels 0 and 9;
    // 0x01 0xFF sets pixels 7, 8 and 9, and the last six bits are padding that must not spill into
    // the picture.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPxBitmap b;
        TIOParamsVals p;
        auto r = ReadBytes(ReadTGACodec, MakeTga(c.layout), b, p);
        ASSERT_FALSE(r.aborting) << r.error;
        EXPECT_EQ(Pixels(b), c.pixels);
        EXPECT_EQ(p.FColorMapCount, c.mapCount);
        // Only the 8-bit gray file sets the flag; the 1-bit file has image type 3 as well and
        // leaves it clear.
        EXPECT_EQ(p.FTGAGrayed, c.grayed);
    }
}

TEST(TGARead, FooterAndExtensionArea) {
    const Bytes picture = MakeTga({.data = kBottomUp});
    TPxBitmap b;
    TIOParamsVals p;
    // Values left from an earlier read. The picture has no footer, so the codec must put defaults
    // over them and not let one file's author or aspect ratio pass to the next.
    p.FTGAAspectRatio = 3;
    p.FTGAAuthor = "x";
    p.FTGADate = 1;
    ASSERT_FALSE(ReadBytes(ReadTGACodec, picture, b, p).aborting);
    EXPECT_EQ(p.FTGAAuthor, "");
    EXPECT_EQ(p.FTGAJobName, "");
    EXPECT_EQ(p.FTGADate, TodayDate());
    EXPECT_EQ(p.FTGAAspectRatio, 1.0);
    EXPECT_EQ(p.FTGAGamma, 2.2);
    EXPECT_EQ(p.FTGABackground, (TRGBTriple{0, 0, 0}));

    const Bytes ext = Extension("Ann", {12, 31, 1999, 23, 59, 30}, 0x7F102030, {3, 2, 11, 5});
    ASSERT_FALSE(ReadBytes(ReadTGACodec, MakeTga({.data = kBottomUp, .extension = ext}), b, p).aborting);
    EXPECT_EQ(p.FTGAAuthor, "Ann");
    EXPECT_EQ(p.FTGAJobName, "job");
    // Day 36525 counts from 1899-12-30, and the time is a fraction of a day: 23:59:30 is 86370 of
    // 86400 seconds.
    EXPECT_DOUBLE_EQ(p.FTGADate, 36525 + (23 * 3600 + 59 * 60 + 30) / 86400.0); // 1999-12-31
    // The triple lists blue first, so file bytes 7F 10 20 30 give 0x30, 0x20, 0x10 and the alpha
    // byte does not show.
    EXPECT_EQ(p.FTGABackground, (TRGBTriple{0x30, 0x20, 0x10}));
    EXPECT_DOUBLE_EQ(p.FTGAAspectRatio, 1.5);
    EXPECT_DOUBLE_EQ(p.FTGAGamma, 2.2);
    EXPECT_EQ(Pixels(b), kPicture);

    // A date that is no date, and zero ratios, keep the defaults; so does an
    // extension offset past the end, which is never read.
    const Bytes bad = Extension("", {2, 30, 2001, 0, 0, 0}, 0, {0, 1, 5, 0});
    // 30 February is refused as a date. The aspect ratio 0/1 has a zero numerator and the gamma
    // 5/0 a zero denominator; either zero means the ratio is not given.
    ASSERT_FALSE(ReadBytes(ReadTGACodec, MakeTga({.data = kBottomUp, .extension = bad}), b, p).aborting);
    EXPECT_EQ(p.FTGADate, TodayDate());
    EXPECT_EQ(p.FTGAAspectRatio, 1.0);
    EXPECT_EQ(p.FTGAGamma, 2.2);
    // The extension naming Ann is in the file, but the footer points near the 4 GB mark. The
    // picture must still load, with an empty author.
    auto far = ReadBytes(ReadTGACodec, MakeTga({.data = kBottomUp, .extension = ext, .extOffset = 0xFFFFFF00}), b, p);
    ASSERT_FALSE(far.aborting) << far.error;
    EXPECT_EQ(p.FTGAAuthor, "");
}

// 896 pixels in runs, then a raw packet of 128 with one pixel's bytes: 32
// bytes could hold 900 pixels, these do not.
Bytes SevenRunsThenARawPacketCutShort() {
    Bytes b;
    // 0xFF is a run of 128 pixels in 4 bytes. At that rate the 32 bytes could give 8 * 128 = 1024
    // pixels, enough for 30 x 30 to get past the check on size, so the shortage shows up during
    // decoding.
    for (int i = 0; i < 7; ++i) b.insert(b.end(), {0xFF, 1, 2, 3});
    b.insert(b.end(), {0x7F, 1, 2, 3});
    return b;
}

// The size check uses the best the coding could do: 30 x 30 raw pixels need 2700 bytes and 100 are
// there, while one 4-byte run reaches 128 pixels of 900. The 4-bit case has its full map of 16 * 3
// = 48 bytes, so it is the depth that gets it refused.
TEST(TGARead, BrokenFilesFailWithAMessage) {
    struct Case {
        const char* name;
        Bytes file;
        const char* says;
    } cases[] = {
        {"image type 5", MakeTga({.type = 5, .data = kBottomUp}), "image type 5"},
        {"depth 12", MakeTga({.depth = 12, .data = kBottomUp}), "12 bits"},
        {"4-bit pixels", MakeTga({.mapType = 1, .type = 1, .mapLength = 16, .entryBits = 24, .depth = 4, .map = Bytes(48, 0), .data = {0, 0}}), "4-bit"},
        {"run-length 1-bit", MakeTga({.type = 11, .depth = 1, .data = {0x81, 0}}), "1-bit"},
        // Refused before anything is allocated: the bytes cannot hold the pixels.
        {"pixels cut short", MakeTga({.width = 30, .height = 30, .data = Bytes(100, 7)}), "100 bytes of image data cannot hold 30 x 30"},
        {"runs cut short", MakeTga({.type = 10, .width = 30, .height = 30, .data = {0xFF, 1, 2, 3}}), "4 bytes of image data cannot hold"},
        // Runs a header could hold that end early all the same.
        {"runs end early", MakeTga({.type = 10, .width = 30, .height = 30, .data = SevenRunsThenARawPacketCutShort()}), "end early"},
        {"map cut short", MakeTga({.mapType = 1, .type = 1, .mapLength = 200, .entryBits = 24, .depth = 8, .map = Bytes(10, 0)}), "TGA"},
        {"odd map entries cut short", MakeTga({.mapType = 1, .type = 1, .mapLength = 90, .entryBits = 20, .depth = 8, .map = Bytes(10, 0)}), "TGA"},
        {"header cut short", Bytes{0, 0, 2, 0, 0}, "TGA"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPxBitmap b;
        TIOParamsVals p;
        auto r = ReadBytes(ReadTGACodec, c.file, b, p);
        EXPECT_TRUE(r.aborting);
        // The text has to match as well, so that a file refused for some other reason than the one
        // its case is about does not pass.
        EXPECT_NE(r.error.find(c.says), std::string::npos) << r.error;
    }
}

// ---- writing

Bytes Write(TPxBitmap& b, TIOParamsVals& p) { return WriteWith(WriteTGACodec, b, p); }

TEST(TGAWrite, DepthsAndRoundTrips) {
    TPxBitmap photo, few, two, gray;
    MakePhoto(photo, 37, 9);
    std::vector<uint32_t> pxFew, pxTwo, pxGray;
    for (int i = 0; i < 33; ++i) {
        // Eleven colours, repeated in each row, which fit a 16-entry map and can come back
        // exactly. The top red value is 10 * 0x15 + 0x20 = 0xF2, so no channel carries into the
        // next.
        pxFew.push_back((i % 11) * 0x151515 + 0x200000);
        pxTwo.push_back(i % 3 ? 0x336699 : 0xFFEE00);
        pxGray.push_back((i * 7) * 0x010101);
    }
    Make24(few, 11, 3, pxFew);
    Make24(two, 11, 3, pxTwo);
    Make24(gray, 11, 3, pxGray);
    struct Case {
        const char* name;
        TPxBitmap& src;
        int bits, samples;
        bool compressed, grayed;
        int type, depth, mapLength; // written
        // What the writer leaves in FTGACompressed, which is what it did and not what was asked:
        // the 4-bit and 1-bit cases ask for coding and end with false.
        bool compressedAfter;
        // A negative value marks the 1-bit case, whose two colours come back as black and white
        // and so cannot be compared with the source.
        double meanDiff; // 0: exact
    } cases[] = {
        {"24 bits coded", photo, 8, 3, true, false, 10, 24, 0, true, 0},
        {"24 bits raw", photo, 8, 3, false, false, 2, 24, 0, false, 0},
        {"8 bits mapped, few colours", few, 8, 1, true, false, 9, 8, 256, true, 0},
        {"8 bits mapped, photo", photo, 8, 1, false, false, 1, 8, 256, false, 12},
        {"8 bits gray", gray, 8, 1, true, true, 11, 8, 0, true, 0},
        {"4 bits: 16 colours of 8-bit indexes", few, 4, 1, true, false, 1, 8, 16, false, 0},
        {"16 bits of one sample: 8 bits", few, 16, 1, false, false, 1, 8, 256, false, 0},
        {"1 bit", two, 1, 1, true, false, 3, 1, 0, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TIOParamsVals p;
        p.FBitsPerSample = c.bits;
        p.FSamplesPerPixel = c.samples;
        p.FTGACompressed = c.compressed;
        p.FTGAGrayed = c.grayed;
        const Bytes f = Write(c.src, p);
        ASSERT_GE(f.size(), 18u);
        // Types 1, 2 and 3 are mapped, true colour and gray; run-length coding adds 8, giving 9,
        // 10 and 11.
        EXPECT_EQ(f[2], c.type);
        EXPECT_EQ(f[16], c.depth);
        EXPECT_EQ(f[5] | f[6] << 8, c.mapLength);
        // Top-down rows and no alpha bits.
        EXPECT_EQ(f[17], 0x20);
        EXPECT_EQ(p.FTGACompressed, c.compressedAfter);
        TPxBitmap back;
        TIOParamsVals q;
        auto r = ReadBytes(ReadTGACodec, f, back, q);
        ASSERT_FALSE(r.aborting) << r.error;
        if (c.meanDiff < 0) { // the darker colour is black
            for (int i = 0; i < 33; ++i) EXPECT_EQ(Px(back, i % 11, i / 11), i % 3 ? 0u : 0xFFFFFFu);
        } else if (c.meanDiff == 0) {
            EXPECT_EQ(Pixels(back), Pixels(c.src));
        } else {
            EXPECT_LE(MeanDiff(c.src, back), c.meanDiff);
        }
        EXPECT_EQ(q.FTGAGrayed, c.grayed);
    }
}

// Three samples are asked for, but a bitmap with an alpha channel is written with four, and the
// descriptor becomes 0x20 | 8 = 0x28.
TEST(TGAWrite, AlphaGoesOutAs32Bits) {
    TPxBitmap b;
    Make24(b, 3, 2, {1, 2, 3, 4, 5, 6});
    TPxBitmap* a = b.GetAlphaChannel();
    a->SetFull(false);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) a->Scanline<uint8_t>(y)[x] = static_cast<uint8_t>(40 * y + x);
    TIOParamsVals p;
    p.FBitsPerSample = 8;
    p.FSamplesPerPixel = 3;
    const Bytes f = Write(b, p);
    EXPECT_EQ(f[16], 32);
    EXPECT_EQ(f[17], 0x28);
    EXPECT_EQ(f[2], 2);
    // The flag was left at its default, under which PacketLengths gets run-length packets for 24
    // bits. With alpha the writer stores raw pixels and clears the flag to say so.
    EXPECT_FALSE(p.FTGACompressed);
    TPxBitmap back;
    TIOParamsVals q;
    ASSERT_FALSE(ReadBytes(ReadTGACodec, f, back, q).aborting);
    EXPECT_EQ(Pixels(back), Pixels(b));
    ASSERT_TRUE(back.HasAlphaChannel());
    // The last pixel of row 1 was filled with 40 * 1 + 2 = 42.
    EXPECT_EQ(back.GetAlphaChannel()->Scanline<uint8_t>(1)[2], 42);
}

TEST(TGAWrite, ExtensionFooterAndImageID) {
    TPxBitmap b;
    Make24(b, 2, 2, kPicture);
    TIOParamsVals p;
    p.FBitsPerSample = 8;
    p.FSamplesPerPixel = 3;
    p.FTGAAspectRatio = 1.5;
    p.FTGAGamma = 1.8;
    p.FTGAAuthor = std::string(50, 'a');
    p.FTGAJobName = "night";
    p.FTGABackground = {1, 2, 3};
    p.FTGADate = 36525.5; // 1999-12-31 12:00
    p.FTGAImageID = std::string(300, 'i');
    p.FTGAXPos = 7;
    const Bytes f = Write(b, p);
    EXPECT_EQ(f[0], 255); // the ID cut to 254 characters, its zero byte counted
    // Counted from the end, since the file closes with the 495-byte extension and then the 26-byte
    // footer.
    const size_t ext = f.size() - 26 - 495;
    // Comparing just the low two bytes of the offset is enough while the file stays under 64 KB,
    // as this one does.
    EXPECT_EQ(f[f.size() - 26] | f[f.size() - 25] << 8, int(ext));
    EXPECT_EQ(std::string(f.end() - 18, f.end() - 1), "TRUEVISION-XFILE.");
    // Ratios are written over a fixed denominator of 10000, so 1.5 goes out as 15000 / 10000.
    EXPECT_EQ(f[ext + 474] | f[ext + 475] << 8, 15000);
    EXPECT_EQ(f[ext + 476] | f[ext + 477] << 8, 10000);
    EXPECT_EQ(Bytes(f.begin() + ext + 470, f.begin() + ext + 474), (Bytes{0, 3, 2, 1}));

    TPxBitmap back;
    TIOParamsVals q;
    ASSERT_FALSE(ReadBytes(ReadTGACodec, f, back, q).aborting);
    // Author and image ID are cut to what their fields hold, 40 and 254 characters, and the write
    // does not fail on longer text.
    EXPECT_EQ(q.FTGAAuthor, std::string(40, 'a'));
    EXPECT_EQ(q.FTGAJobName, "night");
    EXPECT_EQ(q.FTGABackground, (TRGBTriple{1, 2, 3}));
    EXPECT_DOUBLE_EQ(q.FTGADate, 36525.5);
    EXPECT_DOUBLE_EQ(q.FTGAAspectRatio, 1.5);
    EXPECT_DOUBLE_EQ(q.FTGAGamma, 1.8);
    EXPECT_EQ(q.FTGAImageID, std::string(254, 'i'));
    EXPECT_EQ(q.FTGAXPos, 7);
    EXPECT_EQ(Pixels(back), kPicture);
}

// Raw packets hold at most 127 pixels, 128 when that ends the row; runs 128.
TEST(TGAWrite, PacketLengths) {
    struct Case {
        int width;
        bool allEqual;
        // The packet headers expected, in file order. For width 129, pixels 0 to 126 go raw (127
        // pixels, header 126) and the equal pixels 127 and 128 form a run of 2 (0x81). For width
        // 130, a run of 128 (0xFF) is followed by a run of 2.
        Bytes headers;
    } cases[] = {
        {128, false, {127}}, {129, false, {126, 0x80 | 1}}, {130, true, {0xFF, 0x80 | 1}}, {3, false, {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        std::vector<uint32_t> px;
        for (int x = 0; x < c.width; ++x) px.push_back(c.allEqual ? 5u : uint32_t(x));
        if (c.width == 129) px[128] = px[127]; // two equal at the end make a run
        TPxBitmap b;
        Make24(b, c.width, 1, px);
        TIOParamsVals p;
        p.FBitsPerSample = 8;
        p.FSamplesPerPixel = 3;
        const Bytes f = Write(b, p);
        Bytes headers;
        // Pixel data begins at 19: the 18-byte header, then the single zero byte that an empty ID
        // still takes. 24-bit files carry no map. The walk stops where the extension begins.
        for (size_t at = 19; at < f.size() - 26 - 495;) {
            const uint8_t h = f[at];
            headers.push_back(h);
            // A run stores one 3-byte pixel whatever its length, a raw packet stores them all. For
            // width 129 the first packet takes 1 + 3 * 127 = 382 bytes, so the next header is read
            // at 401.
            at += 1 + size_t(3) * ((h & 0x80) ? 1 : (h & 0x7F) + 1);
        }
        EXPECT_EQ(headers, c.headers);
    }
}

// ".pix" goes through the registry to the TGA codec, both ways.
TEST(TGAFiles, PixNamesAndDetection) {
    TImagingIO io;
    Make24(*io.GetPxBitmap(), 2, 2, kPicture);
    io.Params.FBitsPerSample = 8;
    io.Params.FSamplesPerPixel = 3;
    io.Params.FDepthChosen = true;
    const std::string path = TempPath("picture.pix");
    io.SaveToFile(path);
    ASSERT_FALSE(io.Aborting) << io.LastError();
    TImagingIO in;
    in.LoadFromFile(path);
    ASSERT_FALSE(in.Aborting) << in.LastError();
    EXPECT_EQ(in.Params.FFileType, iffTGA);
    EXPECT_EQ(Pixels(*in.GetPxBitmap()), kPicture);
    TFileStream f(path, TFileStream::fmOpenRead);
    EXPECT_EQ(DetectStreamFormat(f), iffTGA);
    std::remove(path.c_str());
}

// ---- other tools

TEST(TGAExternal, OurReaderMatchesTheTools) {
    // Counts the files compared, so that an empty or incomplete data directory fails the test at
    // the end instead of passing with nothing checked.
    int checked = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(SELTRIX_TEST_DATA) + "/tga")) {
        if (entry.path().extension() != ".tga") continue;
        SCOPED_TRACE(entry.path().filename().string());
        TImagingIO io;
        io.LoadFromFile(entry.path().string());
        ASSERT_FALSE(io.Aborting) << io.LastError();
        std::filesystem::path ref = entry.path();
        // replace_extension changes ref itself, so the order matters: ref names the .rgb file
        // here, and from the exists test below on it names the .alpha file that is read at the
        // end.
        EXPECT_EQ(RgbBytes(*io.GetPxBitmap()), FileBytes(ref.replace_extension(".rgb")));
        if (std::filesystem::exists(ref.replace_extension(".alpha"))) {
            TPxBitmap* bmp = io.GetPxBitmap();
            ASSERT_TRUE(bmp->HasAlphaChannel());
            Bytes alpha;
            for (int y = 0; y < bmp->GetHeight(); ++y) {
                const uint8_t* a = bmp->GetAlphaChannel()->Scanline<uint8_t>(y);
                alpha.insert(alpha.end(), a, a + bmp->GetWidth());
            }
            EXPECT_EQ(alpha, FileBytes(ref));
        }
        ++checked;
    }
    EXPECT_GE(checked, 13);
}

// Needs at least one of the two tools and compares with whichever is there.
TEST(TGAExternal, ToolsReadOurFiles) {
    const bool im = HaveTool("convert"), nb = HaveTool("tgatoppm");
    if (!im && !nb) GTEST_SKIP() << "neither ImageMagick nor netpbm installed";
    struct Case {
        const char* source;
        int bits, samples;
        bool compressed, grayed;
    } cases[] = {
        {"im_tga24.tga", 8, 3, true, false},  {"im_tga24.tga", 8, 3, false, false},
        {"im_tga24.tga", 8, 1, true, false},  {"im_tga8_map.tga", 8, 1, false, false},
        {"im_tga8_gray.tga", 8, 1, true, true}, {"im_tga24.tga", 4, 1, true, false},
    };
    const std::string path = TempPath("ours.tga");
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.source << " " << c.bits << "/" << c.samples << " rle " << c.compressed);
        TImagingIO io;
        io.LoadFromFile(Fixture("tga", c.source));
        ASSERT_FALSE(io.Aborting) << io.LastError();
        io.Params.FBitsPerSample = c.bits;
        io.Params.FSamplesPerPixel = c.samples;
        io.Params.FTGACompressed = c.compressed;
        io.Params.FTGAGrayed = c.grayed;
        io.Params.FDepthChosen = true;
        io.SaveToFile(path);
        ASSERT_FALSE(io.Aborting) << io.LastError();
        TImagingIO back;
        back.LoadFromFile(path);
        ASSERT_FALSE(back.Aborting) << back.LastError();
        // The tools are held against our own reading of the written file and not against the
        // source, because the mapped depths may change colours on the way out.
        const Bytes ours = RgbBytes(*back.GetPxBitmap());
        if (im) {
            // A command that failed gives no bytes, which compares unequal and is reported as a
            // mismatch.
            EXPECT_EQ(RunCommand("convert '" + path + "' -depth 8 rgb:-"), ours) << "convert";
        }
        if (nb) {
            auto tool = RunCommand("tgatoppm '" + path + "'");
            ASSERT_TRUE(tool.has_value());
            TPxBitmap theirs;
            TIOParamsVals p;
            // tgatoppm puts a PNM header before its pixels, so its output goes through a reader
            // first; convert was asked for bare RGB bytes.
            ASSERT_FALSE(ReadPxm(*tool, theirs, p).aborting);
            EXPECT_EQ(RgbBytes(theirs), ours) << "tgatoppm";
        }
    }
    std::remove(path.c_str());
}

} // namespace

} // namespace tga_test
