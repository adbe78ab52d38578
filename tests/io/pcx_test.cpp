// The PCX codec: header fields, the run-length coding, every layout read and
// written, the errors of broken files, and the stream header.
#include "iotest.h"

#include "io/codecs/pcx/pcx.h"
#include "io/imagingio.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

// Helpers keep to this file when test files are compiled together.
namespace pcx_test {

using namespace sx;
using namespace iotest;

namespace {

// Describes a small PCX file for MakePcx; the defaults give a raw 2 x 1 image of 8 bits in one
// plane. The tests fill it with designated initializers, which C++ accepts only in declaration
// order, so a field moved here breaks cases that name it.
struct PcxLayout {
    int width = 2, height = 1, bits = 8, planes = 1, encoding = 0;
    int bytesPerLine = 0; // 0: the width's bytes, made even
    int dpiX = 72, dpiY = 72;
    int xmin = 0;
    std::vector<uint32_t> header{}; // up to 16 entries, 0xRRGGBB
    // Copied into the file verbatim after the header: rows must already carry their padding, and
    // their run-length coding when encoding is 1.
    Bytes data{};
    std::vector<uint32_t> palette{}; // 256 entries after the 12 marker when given
};

// Builds the file as header, data, then the optional palette. Nothing is checked, so a case can
// describe a broken file simply by giving odd fields. The header colours start at byte 16 and a
// 17th would run into the bytes from 64 on, hence the limit of 16.
Bytes MakePcx(const PcxLayout& s) {
    Bytes b(128, 0);
    b[0] = 10;
    b[1] = 5;
    b[2] = static_cast<uint8_t>(s.encoding);
    b[3] = static_cast<uint8_t>(s.bits);
    // Header numbers are 16 bits, low byte first: 300 is stored as 0x2C, 0x01.
    auto put = [&](int at, int v) {
        b[at] = static_cast<uint8_t>(v);
        b[at + 1] = static_cast<uint8_t>(v >> 8);
    };
    put(4, s.xmin);
    // The header holds the right edge, not the width. Width -3 with xmin 10 gives 10 - 3 - 1 = 6,
    // an edge left of the start, which the broken-file test relies on.
    put(8, s.xmin + s.width - 1);
    put(10, s.height - 1);
    put(12, s.dpiX);
    put(14, s.dpiY);
    for (size_t i = 0; i < s.header.size(); ++i) {
        b[16 + 3 * i] = static_cast<uint8_t>(s.header[i] >> 16);
        b[17 + 3 * i] = static_cast<uint8_t>(s.header[i] >> 8);
        b[18 + 3 * i] = static_cast<uint8_t>(s.header[i]);
    }
    b[65] = static_cast<uint8_t>(s.planes);
    // Bytes a plane line needs, rounded up: 10 pixels of 1 bit give 17 / 8 = 2, and 3 pixels of 8
    // bits give 3, which the next line makes 4. The clamp keeps a negative width from giving a
    // negative count.
    const int need = std::max((s.width * s.bits + 7) / 8, 0);
    put(66, s.bytesPerLine ? s.bytesPerLine : need + (need & 1));
    put(68, 1);
    b = Cat(b, s.data);
    if (!s.palette.empty()) {
        b.push_back(12);
        for (uint32_t c : s.palette) {
            b.push_back(static_cast<uint8_t>(c >> 16));
            b.push_back(static_cast<uint8_t>(c >> 8));
            b.push_back(static_cast<uint8_t>(c));
        }
    }
    return b;
}

// Entry i is red i, green 255 - i, blue 3i modulo 256, so every entry differs and a wrong index
// shows. Entry 5 is 0x05FA0F, and entry 255 is 0xFF00FD because 765 & 255 is 253.
std::vector<uint32_t> Ramp256() {
    std::vector<uint32_t> p;
    for (uint32_t i = 0; i < 256; ++i) p.push_back(i << 16 | (255 - i) << 8 | (i * 3 & 255));
    return p;
}

TEST(PCXRead, ResolutionAndLayouts) {
    // Two different values, so that swapped axes would be noticed. The first case has dpi 0 across
    // and 300 down, yet expects 96 and 97: one zero makes both axes take the screen's resolution.
    ScreenDpiX = 96;
    ScreenDpiY = 97;
    // Packed pixels start at the high bits: 0x1B is 00 01 10 11, giving indexes 0, 1, 2, 3. With 4
    // planes of 1 bit, the first plane is the lowest bit of the index: the first pixel is set in
    // planes 0 and 2, so 1 + 4 = 5, and the second in planes 1 and 2, so 2 + 4 = 6. With 3 planes,
    // a row holds all reds, then greens, then blues, each line with its pad byte.
    struct Case {
        const char* name;
        PcxLayout layout;
        std::vector<uint32_t> pixels;
        // What the reader reports about the file: 4 planes of 1 bit count as one sample of 4 bits,
        // and a file of 3 planes has no colour map, so mapCount is 0.
        int bits, samples, dpiX, dpiY, mapCount;
    } cases[] = {
        {"8 bits, dpi 0 and 300", {.width = 3, .dpiX = 0, .dpiY = 300, .data = {5, 255, 0, 0}, .palette = Ramp256()},
         {0x05FA0F, 0xFF00FD, 0x00FF00}, 8, 1, 96, 97, 256},
        {"4 bits", {.width = 3, .bits = 4, .header = {0x111111, 0x222222, 0xAB0000}, .data = {0x21, 0x00}},
         {0xAB0000, 0x222222, 0x111111}, 4, 1, 72, 72, 16},
        {"2 bits through the header colours",
         {.width = 5, .bits = 2, .dpiX = 300, .dpiY = 150, .header = {0, 0xFF0000, 0x00FF00, 0x0000FF}, .data = {0x1B, 0x80}},
         {0, 0xFF0000, 0x00FF00, 0x0000FF, 0x00FF00}, 2, 1, 300, 150, 4},
        {"1 bit", {.width = 10, .bits = 1, .data = {0xA0, 0xC0}}, {0xFFFFFF, 0, 0xFFFFFF, 0, 0, 0, 0, 0, 0xFFFFFF, 0xFFFFFF},
         1, 1, 72, 72, 2},
        {"3 planes", {.width = 3, .planes = 3, .bytesPerLine = 4, .data = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0}},
         {0x010407, 0x020508, 0x030609}, 8, 3, 72, 72, 0},
        {"4 planes of 1 bit",
         {.width = 2, .bits = 1, .planes = 4, .header = {0, 0x010101, 0x020202, 0x030303, 0x040404, 0x050505, 0x060606,
                                                         0x070707, 0x080808, 0x090909, 0x0A0A0A, 0x0B0B0B, 0x0C0C0C,
                                                         0x0D0D0D, 0x0E0E0E, 0x0F0F0F},
          .data = {0x80, 0, 0x40, 0, 0xC0, 0, 0, 0}},
         {0x050505, 0x060606}, 4, 1, 72, 72, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPxBitmap b;
        TIOParamsVals p;
        auto r = ReadBytes(ReadPCXCodec, MakePcx(c.layout), b, p);
        ASSERT_FALSE(r.aborting) << r.error;
        EXPECT_EQ(Pixels(b), c.pixels);
        EXPECT_EQ(p.FBitsPerSample, c.bits);
        EXPECT_EQ(p.FSamplesPerPixel, c.samples);
        EXPECT_EQ(p.FDpiX, c.dpiX);
        EXPECT_EQ(p.FDpiY, c.dpiY);
        EXPECT_EQ(p.FColorMapCount, c.mapCount);
        // Only 1-bit files stay at 1 bit; palette images of 2, 4 and 8 bits come back expanded to
        // 24-bit colours.
        EXPECT_EQ(b.GetPixelFormat(), c.bits == 1 ? Pixel1Bit : Pixel24RGB);
    }
}

TEST(PCXRead, PaletteIsTheLast768BytesWhateverTheMarker) {
    Bytes f = MakePcx({.width = 2, .data = {0, 1}, .palette = Ramp256()});
    // The 768 palette bytes end the file, so the marker sits 769 bytes from the end.
    f[f.size() - 769] = 0x55; // no marker
    TPxBitmap b;
    TIOParamsVals p;
    ASSERT_FALSE(ReadBytes(ReadPCXCodec, f, b, p).aborting);
    EXPECT_EQ(Pixels(b), (std::vector<uint32_t>{0x00FF00, 0x01FE03}));
}

TEST(PCXRead, RunsCarryIntoTheNextLine) {
    // 0xC5 7 ends a 3-byte line needing one byte: 1 written, 4 carried on.
    TMemoryStream data(Bytes{1, 2, 0xC5, 7, 9, 10, 99});
    // The 6 limits the coded bytes the decoder may take, so the trailing 99 in the stream must
    // never turn up in a line.
    TPcxLineDecoder d(data, 6, true);
    uint8_t line[3];
    // The run of five 7s is spread over all three lines: one ends the first, three fill the
    // second, and the last begins the third before 9 and 10.
    const Bytes want[] = {{1, 2, 7}, {7, 7, 7}, {7, 9, 10}};
    for (const Bytes& w : want) {
        ASSERT_TRUE(d.DecodeLine(line, 3));
        EXPECT_EQ(Bytes(line, line + 3), w);
    }
    // All 6 coded bytes are used and no run is pending, so even a single byte more has to fail.
    EXPECT_FALSE(d.DecodeLine(line, 1));
}

// A byte with both top bits set reads as a run count, so values from 0xC0 up need a run even when
// alone: 200 becomes 0xC1, 200. The count has six bits, so 70 equal bytes split into 63 (0xFF) and
// 7 (0xC7). An odd number of source bytes gets a 0 at the end.
TEST(PCXWrite, RunLengthCoding) {
    struct Case {
        const char* name;
        Bytes source;
        int stride, first;
        Bytes want;
    } cases[] = {
        {"200 alone", {200, 1}, 1, 0, {0xC1, 200, 1}},
        {"a run and an odd count", {5, 5, 5}, 1, 0, {0xC3, 5, 0}},
        {"every third byte", {1, 9, 9, 2, 9, 9, 2, 9, 9, 0xC0, 9, 9}, 3, 0, {1, 0xC2, 2, 0xC1, 0xC0}},
        {"runs cut at 63", Bytes(70, 4), 1, 0, {0xFF, 4, 0xC7, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Number of bytes picked from first on at every stride, rounded up: 12 bytes at stride 3
        // give (12 + 2) / 3 = 4.
        const int count = static_cast<int>((c.source.size() - c.first + c.stride - 1) / c.stride);
        // Room for the worst case, in which each byte becomes a run of one and takes two bytes,
        // plus the padding. The encoder returns the length actually used, and the buffer is cut to
        // it.
        Bytes out(size_t(count) * 2 + 2);
        out.resize(PcxEncodeLine(out.data(), c.source.data(), count, c.stride, c.first));
        EXPECT_EQ(out, c.want);
    }
}

// Width 5 at 24 bits: 6 bytes a plane line; the coded lines each end with a 0.
TEST(PCXWrite, Width5At24Bits) {
    TPxBitmap src;
    // The values 1 to 15 are all below 0xC0 and no neighbours in a plane are equal, so run-length
    // coding leaves them as they are and the plane order can be read directly in the expected
    // bytes.
    Make24(src, 5, 1, {0x010203, 0x040506, 0x070809, 0x0A0B0C, 0x0D0E0F});
    TIOParamsVals p;
    p.FBitsPerSample = 8;
    p.FSamplesPerPixel = 3;
    p.FDpiX = 300;
    p.FDpiY = 200;
    const Bytes f = WriteWith(WritePCXCodec, src, p);
    ASSERT_GE(f.size(), 128u);
    EXPECT_EQ(f[65], 3);
    EXPECT_EQ(f[66] | f[67] << 8, 6);
    EXPECT_EQ(f[68], 0);
    EXPECT_EQ(f[12] | f[13] << 8, 300);
    EXPECT_EQ(Bytes(f.begin() + 128, f.end()),
              (Bytes{1, 4, 7, 10, 13, 0, 2, 5, 8, 11, 14, 0, 3, 6, 9, 12, 15, 0}));
}

TEST(PCXWrite, RoundTrips) {
    TPxBitmap photo, few, two;
    MakePhoto(photo, 37, 9);
    std::vector<uint32_t> pxFew, pxTwo;
    for (int i = 0; i < 33; ++i) {
        // Eleven colours, few enough for a 4-bit palette, so the 4-bit and 8-bit cases can demand
        // an exact round trip. The largest red is 10 * 0x15 + 0x20 = 0xF2, so no channel overflows
        // into the next.
        pxFew.push_back((i % 11) * 0x151515 + 0x200000);
        pxTwo.push_back(i % 3 ? 0x336699 : 0xFFEE00);
    }
    Make24(few, 11, 3, pxFew);
    Make24(two, 11, 3, pxTwo);
    struct Case {
        const char* name;
        TPxBitmap& src;
        int bits, samples, compression;
        int meanDiff; // mean difference of a channel after the round trip
        int fileBits, planes;
    } cases[] = {
        {"24 bits coded", photo, 8, 3, 1, 0, 8, 3},
        {"24 bits raw", photo, 8, 3, 0, 0, 8, 3},
        {"8 bits, few colours", few, 8, 1, 1, 0, 8, 1},
        {"8 bits raw, photo", photo, 8, 1, 0, 12, 8, 1},
        {"4 bits, few colours", few, 4, 1, 1, 0, 4, 1},
        {"4 bits, photo", photo, 4, 1, 0, 16, 4, 1},
        {"1 bit, two colours keep them", two, 1, 1, 1, 0, 1, 1},
        {"a depth PCX lacks is 24 bits", few, 16, 1, 1, 0, 8, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TIOParamsVals p;
        p.FBitsPerSample = c.bits;
        p.FSamplesPerPixel = c.samples;
        p.FPCXCompression = static_cast<uint8_t>(c.compression);
        const Bytes f = WriteWith(WritePCXCodec, c.src, p);
        ASSERT_GE(f.size(), 128u);
        // Bytes 2, 3 and 65 are the encoding, the bits per pixel of a plane and the plane count.
        // The last case asks for 16 bits and must find 8 bits in 3 planes here.
        EXPECT_EQ(f[2], c.compression);
        EXPECT_EQ(f[3], c.fileBits);
        EXPECT_EQ(f[65], c.planes);
        TPxBitmap back;
        TIOParamsVals q;
        auto r = ReadBytes(ReadPCXCodec, f, back, q);
        ASSERT_FALSE(r.aborting) << r.error;
        if (c.bits == 1) {
            // Colours as the header palette gives them; the bitmap is black and white.
            EXPECT_EQ(q.FColorMap[0], (TRGBTriple{0x99, 0x66, 0x33}));
            EXPECT_EQ(q.FColorMap[1], (TRGBTriple{0x00, 0xEE, 0xFF}));
            for (int i = 0; i < 33; ++i)
                EXPECT_EQ(Px(back, i % 11, i / 11), i % 3 ? 0u : 0xFFFFFFu);
            continue;
        }
        // Zero demands identical pixels; the photo reduced to a palette loses colours, so there
        // only the average error is bounded.
        if (c.meanDiff == 0) EXPECT_EQ(MaxDiff(c.src, back), 0);
        else EXPECT_LE(MeanDiff(c.src, back), c.meanDiff);
    }
}

TEST(PCXWrite, OneBitOfManyColoursHasABlackAndWhitePalette) {
    TPxBitmap photo;
    MakePhoto(photo, 9, 4);
    TIOParamsVals p;
    p.FBitsPerSample = 1;
    const Bytes f = WriteWith(WritePCXCodec, photo, p);
    // Palette entries 0 and 1, three bytes each from offset 16: black, then white.
    EXPECT_EQ(Bytes(f.begin() + 16, f.begin() + 22), (Bytes{0, 0, 0, 255, 255, 255}));
}

TEST(PCXRead, BrokenFilesFailWithAMessage) {
    // A row of 8 pixels at 4 bits needs 4 bytes, but the run 0xC3, 1 yields only 3 before the data
    // ends.
    Bytes shortRun = MakePcx({.width = 8, .bits = 4, .encoding = 1, .data = {0xC3, 1}});
    // Each file has one defect, and says is a piece of the message it must cause. In the palette
    // case the file is 128 + 300 = 428 bytes, so its last 768 bytes would start before the data
    // does.
    struct Case {
        const char* name;
        Bytes file;
        const char* says;
    } cases[] = {
        {"not PCX", Cat(Bytes{11}, Bytes(200, 0)), "not a PCX"},
        {"right edge before the left", MakePcx({.width = -3, .bits = 1, .xmin = 10, .data = Bytes(8, 0)}), "edge"},
        {"palette before the data", Cat(MakePcx({.width = 2, .data = {}}), Bytes(300, 0)), "palette"},
        {"line shorter than the row", MakePcx({.width = 9, .bytesPerLine = 4, .data = Bytes(20, 0)}), "cannot hold"},
        {"runs past the data", shortRun, "end at row 0"},
        // Refused before anything is allocated: 30 bytes cannot hold 4 rows of 3 planes.
        {"raw data too short", MakePcx({.width = 8, .height = 4, .planes = 3, .data = Bytes(30, 0)}), "cannot hold 8 x 4"},
        {"2 planes", MakePcx({.width = 8, .planes = 2, .data = Bytes(40, 0)}), "not supported"},
        {"header cut short", Bytes(shortRun.begin(), shortRun.begin() + 100), "PCX"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPxBitmap b;
        TIOParamsVals p;
        auto r = ReadBytes(ReadPCXCodec, c.file, b, p);
        EXPECT_TRUE(r.aborting);
        // Matching the text makes sure the file was refused for its own defect and not by some
        // other check.
        EXPECT_NE(r.error.find(c.says), std::string::npos) << r.error;
    }
}

// With StreamHeaders a JPEG and a PCX share one stream and come back in order.
TEST(PCXStream, AfterAJpegInOneStream) {
    TImagingIO out;
    out.StreamHeaders = true;
    MakePhoto(*out.GetPxBitmap(), 16, 8);
    TMemoryStream ms;
    out.SaveToStreamJPEG(ms);
    const int64_t jpegEnd = ms.Position();
    out.Params.FBitsPerSample = 8;
    out.Params.FSamplesPerPixel = 3;
    out.Params.FDepthChosen = true;
    out.SaveToStreamPCX(ms);
    ASSERT_FALSE(out.Aborting) << out.LastError();
    // The PCX header must start exactly where the JPEG part ended.
    EXPECT_EQ(std::string(ms.Data().begin() + jpegEnd, ms.Data().begin() + jpegEnd + 4), "PCX2");

    TImagingIO in;
    in.StreamHeaders = true;
    ms.SetPosition(0);
    in.LoadFromStream(ms);
    ASSERT_FALSE(in.Aborting) << in.LastError();
    EXPECT_EQ(in.Params.FFileType, iffJPEG);
    // The first load has to stop at the end of the JPEG part, since the second one reads on from
    // this position without seeking.
    EXPECT_EQ(ms.Position(), jpegEnd);
    in.LoadFromStream(ms);
    ASSERT_FALSE(in.Aborting) << in.LastError();
    EXPECT_EQ(in.Params.FFileType, iffPCX);
    EXPECT_EQ(ms.Position(), ms.Size());
    // The 24-bit PCX is lossless, so the pixels must match exactly.
    EXPECT_EQ(Pixels(*in.GetPxBitmap()), Pixels(*out.GetPxBitmap()));
}

TEST(PCXStream, HeaderForms) {
    const Bytes pcx = MakePcx({.width = 2, .data = {0, 1}, .palette = Ramp256()});
    // Builds the 12-byte stream header: the magic padded with zeros to 8 bytes, then the length,
    // low byte first. The magic may have at most 8 characters.
    auto header = [](const char* magic, int32_t len) {
        Bytes h(12, 0);
        std::memcpy(h.data(), magic, std::strlen(magic));
        for (int i = 0; i < 4; ++i) h[8 + i] = static_cast<uint8_t>(len >> (8 * i));
        return h;
    };
    struct Case {
        const char* name;
        Bytes stream;
        bool aborting;
        // Where the stream must stand after the load. The PCX is 128 + 2 + 769 = 899 bytes, so the
        // PCX2 case ends at 911 and leaves its 3 extra bytes unread; the 4-byte form carries no
        // length and ends at 903. When the header is missing, the load fails with the 12 bytes
        // consumed.
        int64_t position;
        bool streamHeaders = true;
    } cases[] = {
        {"no header, none expected", pcx, false, int64_t(pcx.size()), false},
        {"PCX2 with its length", Cat(Cat(header("PCX2", int32_t(pcx.size())), pcx), Bytes{1, 2, 3}), false, 12 + int64_t(pcx.size())},
        {"the older 4-byte PCX", Cat(Bytes{'P', 'C', 'X', 0}, pcx), false, 4 + int64_t(pcx.size())},
        {"no header", pcx, true, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TImagingIO in;
        in.StreamHeaders = c.streamHeaders;
        TMemoryStream ms(c.stream);
        in.LoadFromStreamPCX(ms);
        EXPECT_EQ(in.Aborting, c.aborting) << in.LastError();
        EXPECT_EQ(ms.Position(), c.position);
        if (!c.aborting) {
            EXPECT_EQ(Pixels(*in.GetPxBitmap()), (std::vector<uint32_t>{0x00FF00, 0x01FE03}));
        }
    }
}

// A failed write leaves the placeholder: the header is patched only after success.
TEST(PCXStream, NoHeaderAfterAFailedWrite) {
    TImagingIO io;
    io.StreamHeaders = true;
    // An image without pixels makes the write fail.
    io.GetPxBitmap()->Allocate(0, 0, Pixel24RGB);
    TMemoryStream ms;
    io.SaveToStreamPCX(ms);
    EXPECT_TRUE(io.Aborting);
    // Exactly the 12 zero bytes: no part of the PCX may follow the placeholder either.
    EXPECT_EQ(ms.Data(), Bytes(12, 0));
}

// ---- other tools

// Files netpbm and ImageMagick wrote (data/make_external_pcx.sh) give the
// pixels pcxtoppm decodes.
TEST(PCXExternal, OurReaderMatchesTheTools) {
    int checked = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(SELTRIX_TEST_DATA) + "/pcx")) {
        if (entry.path().extension() != ".pcx") continue;
        SCOPED_TRACE(entry.path().filename().string());
        TImagingIO io;
        io.LoadFromFile(entry.path().string());
        ASSERT_FALSE(io.Aborting) << io.LastError();
        // Every .pcx needs a .rgb of the same stem beside it, holding the expected pixels as plain
        // RGB bytes.
        EXPECT_EQ(RgbBytes(*io.GetPxBitmap()), FileBytes(std::filesystem::path(entry.path()).replace_extension(".rgb")));
        ++checked;
    }
    // Without this minimum, a directory with no fixtures would pass unnoticed.
    EXPECT_GE(checked, 9);
}

TEST(PCXExternal, PcxtoppmReadsOurFiles) {
    if (!HaveTool("pcxtoppm")) GTEST_SKIP() << "netpbm not installed";
    // Ours read back as the tools read them (pixels of a palette may differ
    // from the source, the file is what counts).
    struct Case {
        const char* source;
        int bits, samples, compression;
    } cases[] = {
        {"nb_pcx24.pcx", 8, 3, 1}, {"nb_pcx24.pcx", 8, 3, 0}, {"nb_pcx24.pcx", 8, 1, 1}, {"nb_pcx8.pcx", 8, 1, 0},
        {"nb_pcx24.pcx", 4, 1, 1}, {"nb_pcx4packed.pcx", 4, 1, 0}, {"nb_pcx1.pcx", 1, 1, 1}, {"nb_pcx1.pcx", 1, 1, 0},
    };
    // One path serves all cases: each save replaces the file of the case before, and it is removed
    // after the loop.
    const std::string path = TempPath("ours.pcx");
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.source << " " << c.bits << "/" << c.samples << " rle " << c.compression);
        TImagingIO io;
        io.LoadFromFile(Fixture("pcx", c.source));
        ASSERT_FALSE(io.Aborting) << io.LastError();
        // Set after the load, because reading fills Params with the values of the source file.
        io.Params.FBitsPerSample = c.bits;
        io.Params.FSamplesPerPixel = c.samples;
        io.Params.FPCXCompression = static_cast<uint8_t>(c.compression);
        io.Params.FDepthChosen = true;
        io.SaveToFile(path);
        ASSERT_FALSE(io.Aborting) << io.LastError();
        TImagingIO back;
        back.LoadFromFile(path);
        ASSERT_FALSE(back.Aborting) << back.LastError();
        // pcxtoppm reads run-length coded files only.
        if (c.compression == 1) {
            auto tool = RunCommand("pcxtoppm '" + path + "'");
            ASSERT_TRUE(tool.has_value());
            TPxBitmap theirs;
            TIOParamsVals p;
            ASSERT_FALSE(ReadPxm(*tool, theirs, p).aborting);
            EXPECT_EQ(RgbBytes(theirs), RgbBytes(*back.GetPxBitmap())) << "pcxtoppm";
        }
        // ImageMagick takes a set bit as black whatever the palette says.
        if (c.bits != 1 && HaveTool("convert")) {
            // RunCommand returns an optional; an empty one never equals the bytes, so a failed run
            // fails the check without a test of its own.
            EXPECT_EQ(RunCommand("convert '" + path + "' -depth 8 rgb:-"), RgbBytes(*back.GetPxBitmap())) << "convert";
        }
    }
    std::remove(path.c_str());
}

} // namespace

} // namespace pcx_test
