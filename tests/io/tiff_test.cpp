// TIFF reader: fixtures made by libtiff's tools and ImageMagick against the
// pixels ImageMagick decodes (data/tiff/make_fixtures.sh), and hand-made
// files for the layouts, fields and damage the tools do not produce.
#include "iotest.h"
#include "tiffbuild.h"

#include "io/codecs/tiff/tifflzw.h"
#include "io/codecs/tiff/tiffread.h"
#include "io/imagingio.h"

#include <gtest/gtest.h>

// Helpers keep to this file when test files are compiled together.
namespace tiff_test {

using namespace sx;
using namespace iotest;

namespace {

std::string Fx(const std::string& name) { return Fixture("tiff", name); }

// The application's LZW routine, as its main window installs it.
struct Hooks {
    // The member initializer runs before the constructor body, so the routine installed earlier is
    // stored before line one of the body replaces it. The destructor puts it back even when an
    // ASSERT leaves the test early.
    TTIFFLZWDecodeProc saved = TIFFLZWDecodeHook;
    Hooks() { TIFFLZWDecodeHook = TIFFLZWDecode; }
    ~Hooks() { TIFFLZWDecodeHook = saved; }
};

// RunCodec supplies the abort flag, which is handed to the reader through the progress record, and
// the outcome comes back as a ReadResult. The bitmap and the parameter record belong to the
// caller, so a test can still look at what a failed read left in them.
ReadResult Read(const Bytes& bytes, TPxBitmap& b, TIOParamsVals& p, bool noAlpha = false) {
    return RunCodec([&](std::atomic<bool>& ab) {
        TMemoryStream ms(bytes);
        TPxProgressRec pr;
        pr.Aborting = &ab;
        TPxReadArgs args;
        args.noAlpha = noAlpha;
        ReadTIFFCodec(ms, b, p, pr, args);
    });
}

// One page of w x h over `data` with extra entries (replacing same-tag ones).
Bytes OnePage(int w, int h, int samples, int bits, int photometric, const Bytes& data, int compression = 1,
              std::vector<TiffEntry> extra = {}, bool intel = true) {
    TiffBuilder t(intel);
    // The data go in before the page because StripPage needs their offset for its entries.
    const uint32_t at = t.Data(data);
    auto entries = StripPage(w, h, samples, bits, photometric, at, uint32_t(data.size()), compression);
    for (auto& e : extra) {
        // Entries of type 0, as made by Without, stop here: the tag is erased and nothing takes
        // its place. Other entries are appended in any order, since TiffBuilder::Page sorts by
        // tag.
        std::erase_if(entries, [&](const TiffEntry& x) { return x.tag == e.tag; });
        if (e.type != 0) entries.push_back(e);
    }
    t.Page(entries);
    return t.Get();
}

// An entry that removes the tag from a page.
TiffEntry Without(uint16_t tag) { return {tag, 0, {}}; }

Bytes LzwOf(const Bytes& raw) {
    TMemoryStream ms;
    void* state = nullptr;
    TIFFLZWEncode(raw.data(), int(raw.size()), &ms, state);
    // The call with null data and no bytes ends the code stream; without it the last codes would
    // not reach the stream and the encoder's state would stay allocated.
    TIFFLZWEncode(nullptr, 0, &ms, state);
    return ms.Data();
}

} // namespace

TEST(TIFFRead, FixturesMatchImageMagick) {
    Hooks hooks;
    struct Case {
        const char* name;
        int tolerance;
        int bits, samples;
    };
    const Case cases[] = {
        {"rgb_none", 0, 8, 3},     {"rgb_packbits", 0, 8, 3}, {"rgb_lzw", 0, 8, 3},   {"rgb_lzw_pred", 0, 8, 3},
        {"rgb_tiles", 0, 8, 3},    {"rgb_planes", 0, 8, 3},   {"rgb_rows1", 0, 8, 3}, {"rgb_jpeg", 3, 8, 3},
        {"rgb_jpeg_rgb", 3, 8, 3}, {"gray8", 0, 8, 1},
        // 4-bit levels are scaled by 16, not 17; 16-bit levels and colour
        // map entries are shifted right by 8, not rounded.
        {"gray4", 15, 4, 1},       {"gray16", 1, 16, 1},      {"palette", 1, 4, 1},
        {"cmyk", 1, 8, 4},         {"graya", 0, 8, 2},        {"rgba", 0, 8, 4},
        {"rgb16", 0, 16, 3},       {"bilevel", 0, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPxBitmap b, ref;
        TIOParamsVals p;
        auto r = Read(FileBytes(Fx(std::string(c.name) + ".tif")), b, p);
        ASSERT_FALSE(r.aborting) << r.error;
        LoadPxmFile(Fx(std::string(c.name) + ".ppm"), ref);
        // The tolerance bounds the largest difference found, so 0 demands identical pixels. The
        // JPEG fixtures get 3 because two decoders may round differently.
        EXPECT_LE(MaxDiff(b, ref), c.tolerance);
        EXPECT_EQ(p.FBitsPerSample, c.bits);
        EXPECT_EQ(p.FSamplesPerPixel, c.samples);
        EXPECT_EQ(p.FTIFFImageCount, 1);
    }
}

TEST(TIFFRead, OrientationsMatchAutoOrient) {
    Hooks hooks;
    // Orientation 1 is the upright one and needs no turning, so the loop starts at 2.
    for (int n = 2; n <= 8; ++n) {
        SCOPED_TRACE(n);
        TPxBitmap b, ref, plain;
        TIOParamsVals p, q;
        p.FTIFFAutoOrientation = true;
        const Bytes file = FileBytes(Fx("orient" + std::to_string(n) + ".tif"));
        ASSERT_FALSE(Read(file, b, p).aborting);
        LoadPxmFile(Fx("orient" + std::to_string(n) + "_auto.ppm"), ref);
        EXPECT_EQ(MaxDiff(b, ref), 0);
        // The record reports the tag's value even though the pixels have already been turned.
        EXPECT_EQ(p.FTIFFOrientation, n);
        // Without the switch the page stays as stored.
        ASSERT_FALSE(Read(file, plain, q).aborting);
        // Orientations 5 to 8 exchange width and height when applied, so a page that was turned
        // anyway would show its stored height here.
        EXPECT_EQ(plain.GetWidth(), 37);
    }
}

TEST(TIFFRead, PagesByIndex) {
    Hooks hooks;
    const Bytes file = FileBytes(Fx("pages3.tif"));
    TPxBitmap second, ref;
    LoadPxmFile(Fx("pages3_1.ppm"), ref);
    struct Case {
        int index;
        bool loads;
    };
    // A page the file does not hold is an error, never an empty image.
    for (Case c : {Case{1, true}, Case{2, true}, Case{3, false}}) {
        SCOPED_TRACE(c.index);
        TPxBitmap b;
        TIOParamsVals p;
        // The index counts from 0, so the fixture's three pages are 0, 1 and 2, and index 3 is the
        // first one past the end.
        p.FTIFFImageIndex = c.index;
        auto r = Read(file, b, p);
        EXPECT_EQ(r.aborting, !c.loads) << r.error;
        // The message counts pages from 1, so index 3 is reported as page 4.
        if (!c.loads) { EXPECT_EQ(r.error, "Error reading TIFF: the file holds 3 pages, no page 4"); }
        // The page count is filled in for the failing index too, so a caller can learn the valid
        // range from a refused read.
        EXPECT_EQ(p.FTIFFImageCount, 3);
        EXPECT_EQ(b.GetWidth(), c.loads ? 37 : 0);
        // The reference picture belongs to index 1; the other index that loads is checked by its
        // width alone.
        if (c.index == 1) {
            EXPECT_EQ(MaxDiff(b, ref), 0);
        }
    }
    TMemoryStream ms(file);
    EXPECT_EQ(CountTIFFPages(ms), 3);
}

TEST(TIFFRead, ChainsEndAtCycles) {
    for (int cycle : {1, 2}) {
        SCOPED_TRACE(cycle);
        TiffBuilder t;
        const uint32_t at = t.Data({1, 2, 3});
        const uint32_t first = t.Page(StripPage(1, 1, 3, 8, 2, at, 3));
        if (cycle == 2) t.Page(StripPage(1, 1, 3, 8, 2, at, 3));
        // With one page the link points back to the page itself; with two, the second points to
        // the first. A reader that followed links without remembering where it had been would
        // never return, and the count must equal the number of distinct pages.
        t.LinkLastTo(first);
        TMemoryStream ms(t.Get());
        EXPECT_EQ(CountTIFFPages(ms), cycle);
    }
}

TEST(TIFFRead, HandMadeLayouts) {
    struct Case {
        const char* name;
        Bytes file;
        std::vector<uint32_t> pixels; // 0xRRGGBB
        bool noAlpha;
        std::vector<uint8_t> alpha; // expected alpha channel; empty: none
    };
    std::vector<Case> cases;
    auto add = [&](const char* name, Bytes file, std::vector<uint32_t> pixels, bool noAlpha = false,
                   std::vector<uint8_t> alpha = {}) {
        cases.push_back(Case{name, std::move(file), std::move(pixels), noAlpha, std::move(alpha)});
    };
    // No photometric tag on a bilevel page: WhiteIsZero, so the stored bits are inverted.
    add("bilevel without photometric", OnePage(8, 1, 1, 1, 2, {0xF0}, 1, {Without(262)}),
                     {0, 0, 0, 0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF});
    // Little-endian samples keep their high byte: FF 0F is 0x0FFF and gives 0x0F, 00 80 is 0x8000
    // and gives 0x80.
    add("16-bit gray", OnePage(3, 1, 1, 16, 1, {0xFF, 0xFF, 0xFF, 0x0F, 0x00, 0x80}),
                     {0xFFFFFF, 0x0F0F0F, 0x808080});
    // With this Software text the samples are taken as 12-bit values and shifted right by 4, not
    // 8: 0x0FFF gives 0xFF and 0x0100 gives 0x10.
    add("16-bit gray of Look@Molli", OnePage(2, 1, 1, 16, 1, {0xFF, 0x0F, 0x00, 0x01}, 1,
                                                          {Ascii(305, "Look@Molli v1.1 beta")}),
                     {0xFFFFFF, 0x101010});
    // In Motorola order 00 FF is 0x00FF, whose high byte is 0; WhiteIsZero inverts that to 0xFF.
    add("16-bit gray, Motorola, WhiteIsZero", OnePage(1, 1, 1, 16, 0, {0x00, 0xFF}, 1, {}, false),
                     {0xFFFFFF});
    {
        // 2-bit indices: 5 pixels in 2 bytes.
        std::vector<uint32_t> map(12, 0);
        // A ColorMap holds all reds, then all greens, then all blues. The four reds become 0,
        // 0x5500, 0xAA00 and 0xFF00, the greens stay 0 and every blue is 0xFF00.
        for (int i = 0; i < 4; ++i) map[size_t(i)] = uint32_t(i * 0x5500), map[size_t(8 + i)] = 0xFF00;
        // The first byte holds indices 0, 1, 2, 3 from the top bits down; the fifth pixel, index
        // 1, sits in the top two bits of the second byte and the rest is padding.
        add("2-bit palette", OnePage(5, 1, 1, 2, 3, {0b00011011, 0b01000000}, 1, {Short(320, map)}),
                         {0x0000FF, 0x5500FF, 0xAA00FF, 0xFF00FF, 0x5500FF});
    }
    const Bytes rgba = {10, 20, 30, 40, 50, 60, 70, 80};
    add("RGBA alpha", OnePage(2, 1, 4, 8, 2, rgba, 1, {Short(338, {2})}), {0x0A141E, 0x323C46}, false,
                     {40, 80});
    // The same file as above: without alpha the colours must come out unchanged, not blended with
    // the fourth sample.
    add("RGBA noAlpha", OnePage(2, 1, 4, 8, 2, rgba, 1, {Short(338, {2})}), {0x0A141E, 0x323C46}, true);
    const Bytes diffs = {10, 20, 30, 1, 2, 3, 1, 2, 3};
    // Each sample adds to the same channel of the pixel to its left: red runs 10, 11, 12, which is
    // 0x0A, 0x0B, 0x0C.
    add("predictor under LZW", OnePage(3, 1, 3, 8, 2, LzwOf(diffs), 5, {Short(317, {2})}),
                     {0x0A141E, 0x0B1621, 0x0C1824});
    // Alpha is predicted like the colours and wraps at 256: 40 + 250 = 290, stored as 34.
    add("RGBA predictor under LZW",
        OnePage(2, 1, 4, 8, 2, LzwOf({10, 20, 30, 40, 1, 2, 3, 250}), 5, {Short(338, {2}), Short(317, {2})}),
        {0x0A141E, 0x0B1621}, false, {40, 34});
    add("predictor uncompressed is taken as stored", OnePage(3, 1, 3, 8, 2, diffs, 1, {Short(317, {2})}),
                     {0x0A141E, 0x010203, 0x010203});
    // The sums must be made on whole 16-bit words before the low byte is dropped. Red is 0x10FF +
    // 0x0001 = 0x1100, so the carry reaches the high byte; green is 0x2000 + 0xFF00, which wraps
    // to 0x1F00.
    add("16-bit RGB predictor in the file's byte order",
                     OnePage(2, 1, 3, 16, 2, LzwOf({0x10, 0xFF, 0x20, 0x00, 0x30, 0x00, 0x00, 0x01, 0xFF, 0x00, 0, 0}),
                             5, {Short(317, {2})}, false),
                     {0x102030, 0x111F30});
    // 0xFE is -2 and repeats the next byte three times, 0x80 does nothing, and 0x00 copies one
    // literal byte.
    add("PackBits runs", OnePage(4, 1, 1, 8, 1, {0xFE, 0x7F, 0x80, 0x00, 0x10}, 32773),
                     {0x7F7F7F, 0x7F7F7F, 0x7F7F7F, 0x101010});
    // Black 51 leaves 255 - 51 = 204 (0xCC) of red and blue, while full magenta takes green to 0.
    add("CMYK", OnePage(1, 1, 4, 8, 5, {0, 255, 0, 51}), {0xCC00CC});
    Hooks hooks;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPxBitmap b;
        TIOParamsVals p;
        auto r = Read(c.file, b, p, c.noAlpha);
        ASSERT_FALSE(r.aborting) << r.error;
        EXPECT_EQ(Pixels(b), c.pixels);
        // This has to be an ASSERT: the loop below dereferences the alpha channel, which must
        // exist whenever values are expected.
        ASSERT_EQ(b.HasAlphaChannel(), !c.alpha.empty());
        for (size_t x = 0; x < c.alpha.size(); ++x) EXPECT_EQ(b.GetAlphaChannel()->Scanline(0)[x], c.alpha[x]);
    }
}

TEST(TIFFRead, Fields) {
    const Bytes file = OnePage(1, 1, 1, 8, 1, {0}, 1,
                               {Ascii(269, "ab"), Short(296, {3}), Rational(282, 118, 1), Rational(283, 0, 1),
                                Rational(286, 10, 1), Short(297, {2, 7}), Ascii(271, "Cam"), Short(274, {6})});
    TPxBitmap b;
    TIOParamsVals p;
    ASSERT_FALSE(Read(file, b, p).aborting);
    EXPECT_EQ(p.FTIFFDocumentName, "ab"); // 3 bytes with the zero: in the value field
    // 118 * 2.54 = 299.72, cut to 299 and not rounded to 300.
    EXPECT_EQ(p.FDpiX, 299);              // 118 per centimetre
    EXPECT_EQ(p.FDpiY, ScreenDpiY);       // a resolution of 0
    EXPECT_EQ(p.FTIFFXPos, 25);
    EXPECT_EQ(p.FTIFFPageNumber, 2);
    EXPECT_EQ(p.FTIFFPageCount, 7);
    EXPECT_EQ(p.FEXIFMake, "Cam");
    EXPECT_EQ(p.FTIFFOrientation, 6);
    // The record numbers compressions in its own way: tag value 1, uncompressed, is 0 here.
    EXPECT_EQ(p.FTIFFCompression, 0);
    EXPECT_EQ(p.FTIFFPhotometric, 1);
}

TEST(TIFFRead, DamageEndsWithAMessage) {
    Hooks hooks;
    struct Case {
        const char* name;
        Bytes file;
        const char* message;
    };
    // A tile of 1,048,576 x 16 pixels for a page of one pixel, with one byte of data: the size has
    // to be refused from the tags, not tried.
    TiffBuilder big(true);
    big.Page({Long(256, {1}), Long(257, {1}), Long(322, {1u << 20}), Long(323, {16}), Long(324, {8}),
              Long(325, {1})});
    // The LZW case packs 9-bit codes: 80 4B 00 is 100000000 (256, Clear) and then 100101100 (300),
    // which no table entry backs right after a Clear. In the PackBits case 0x7F announces 128
    // literals where one byte follows.
    const Case cases[] = {
        {"truncated strip", OnePage(4, 4, 1, 8, 1, {1, 2, 3, 4, 5, 6}), "truncated TIFF data"},
        {"PackBits past the strip", OnePage(4, 1, 1, 8, 1, {0x7F, 1}, 32773), "truncated TIFF data"},
        {"code 300 after Clear", OnePage(4, 1, 1, 8, 1, {0x80, 0x4B, 0x00}, 5), "LZW"},
        {"huge tile", big.Get(), "65536"},
        {"deflate", OnePage(1, 1, 1, 8, 1, {0}, 8), "deflate"},
        {"8-bit fax", OnePage(8, 1, 1, 8, 1, {0}, 4), "CCITT Group 4 fax pages of photometric 1"},
        {"2-bit gray", OnePage(4, 1, 1, 2, 1, {0}), "photometric 1, 1 samples of 2 bits"},
        {"BigTIFF", {'I', 'I', 43, 0, 8, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0}, "BigTIFF"},
        {"no byte order", {'X', 'X', 42, 0, 8, 0, 0, 0}, "byte-order"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPxBitmap b;
        TIOParamsVals p;
        auto r = Read(c.file, b, p);
        EXPECT_TRUE(r.aborting);
        EXPECT_NE(r.error.find(c.message), std::string::npos) << r.error;
    }
    // The rows the strip held are kept, the rest are black.
    TPxBitmap b;
    TIOParamsVals p;
    // The read fails again, but the bitmap keeps what was decoded. The strip has 6 of 16 bytes:
    // row 0 is whole, so its last pixel is 4, while row 1 has only two of its four bytes and stays
    // black altogether.
    Read(cases[0].file, b, p);
    EXPECT_EQ(Px(b, 3, 0), 0x040404u);
    EXPECT_EQ(Px(b, 0, 1), 0u);
}

TEST(TIFFRead, ThroughTheComponent) {
    Hooks hooks;
    const Bytes file = FileBytes(Fx("pages3.tif"));
    const std::string path = TempPath("pages3.tif");
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the component opens it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    TImagingIO io;
    EXPECT_EQ(io.LoadFromFileTIFF(path), 3);
    EXPECT_FALSE(io.Aborting);
    EXPECT_EQ(io.GetTIFFPageCount(path), 3);
    io.Params.FTIFFImageIndex = 2;
    io.LoadFromFile(path);
    EXPECT_EQ(io.Params.FTIFFImageCount, 3);
    EXPECT_EQ(io.Params.FFileType, iffTIFF);
    std::remove(path.c_str());

    // A headed TIFF inside a stream: its offsets are stream positions.
    TiffBuilder t(true, 12);
    // The builder was given a prefix of 12, so this offset and those in the IFD already count the
    // header's bytes.
    const uint32_t at = t.Data({1, 2, 3});
    t.Page(StripPage(1, 1, 3, 8, 2, at, 3));
    Bytes& headed = t.Edit();
    const auto length = uint32_t(headed.size() - 12);
    Bytes header = Cat(Str("TIFF"), Bytes(4, 0));
    Put32(header, length);
    // The header is 4 letters, 4 zero bytes and a 32-bit length, 12 bytes that overwrite the
    // prefix. The length leaves out the header itself.
    std::copy(header.begin(), header.end(), headed.begin());
    TMemoryStream ms(Cat(headed, Str("tail")));
    TImagingIO sio;
    sio.StreamHeaders = true;
    EXPECT_EQ(sio.LoadFromStreamTIFF(ms), 1);
    EXPECT_FALSE(sio.Aborting) << sio.LastError();
    EXPECT_EQ(Px(*sio.GetPxBitmap(), 0, 0), 0x010203u);
    // The reader must leave the stream right behind the TIFF, at the first byte of "tail", so that
    // whatever follows can be read next. An IFD reader jumps about, so this position comes from
    // the header's length.
    EXPECT_EQ(ms.Position(), int64_t(12 + length));
    // A stream without the header: refused, 12 bytes on.
    TMemoryStream wrong(Cat(Str("JFIF"), Bytes(8, 0)));
    EXPECT_EQ(sio.LoadFromStreamTIFF(wrong), 0);
    EXPECT_TRUE(sio.Aborting);
    EXPECT_EQ(wrong.Position(), 12);
}

} // namespace tiff_test
