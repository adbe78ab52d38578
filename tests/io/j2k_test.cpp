// The JPEG-2000 adapter: content tests, both containers written and read
// back, precisions scaled to 8 bits, the YCbCr conversion, the rate and
// progression written, and broken input.
#include "iotest.h"

#include "io/codecs/j2k/j2k.h"
#include "io/codecs/j2k/openjpegglue.h"
#include "io/imagingio.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <optional>

using namespace sx;
using namespace iotest;

namespace {

// Big-endian fields of the JP2 boxes and the code stream.
void PutBe32(Bytes& b, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) b.push_back((v >> s) & 0xFF);
}
uint16_t Be16(const Bytes& b, size_t at) { return static_cast<uint16_t>(b[at] << 8 | b[at + 1]); }
uint32_t Be32(const Bytes& b, size_t at) { return uint32_t(Be16(b, at)) << 16 | Be16(b, at + 2); }

Bytes Box(const char* type, const Bytes& body) {
    Bytes b;
    PutBe32(b, static_cast<uint32_t>(8 + body.size()));
    b.insert(b.end(), type, type + 4);
    return Cat(b, body);
}

// The code stream of a JP2 file (its jp2c box).
Bytes InnerCodeStream(const Bytes& jp2) {
    for (size_t at = 0; at + 8 <= jp2.size();) {
        const uint32_t len = Be32(jp2, at);
        if (std::string(jp2.begin() + at + 4, jp2.begin() + at + 8) == "jp2c")
            return Bytes(jp2.begin() + at + 8, len ? jp2.begin() + at + len : jp2.end());
        if (len < 8) break;
        at += len;
    }
    ADD_FAILURE() << "no jp2c box";
    return {};
}

// A lossless code stream of one precision, planes as given (w x h samples each).
Bytes CodeStream(int w, int h, int prec, const std::vector<std::vector<int32_t>>& planes) {
    opjglue::TEncoder enc(w, h, static_cast<int>(planes.size()), prec);
    for (size_t c = 0; c < planes.size(); ++c) std::copy(planes[c].begin(), planes[c].end(), enc.Plane(int(c)));
    TMemoryStream ms;
    opjglue::TEncodeOptions o;
    o.jp2 = false;
    EXPECT_TRUE(enc.Write(ms, o)) << enc.Message();
    return ms.Data();
}

// A JP2 file around a code stream of three 8-bit components in the colour
// space enumCS names (16 sRGB, 17 gray, 18 sYCC, 12 CMYK), with further
// boxes in its header.
Bytes Jp2Around(const Bytes& cs, int w, int h, int comps, uint32_t enumCS, const Bytes& moreHeader = {}) {
    Bytes sig = {0x0D, 0x0A, 0x87, 0x0A}, ftyp = {'j', 'p', '2', ' ', 0, 0, 0, 0, 'j', 'p', '2', ' '}, ihdr, colr;
    PutBe32(ihdr, static_cast<uint32_t>(h));
    PutBe32(ihdr, static_cast<uint32_t>(w));
    ihdr.push_back(0);
    ihdr.push_back(static_cast<uint8_t>(comps));
    ihdr.insert(ihdr.end(), {7, 7, 0, 0});
    colr = {1, 0, 0};
    PutBe32(colr, enumCS);
    return Cat(Cat(Cat(Box("jP  ", sig), Box("ftyp", ftyp)),
                   Box("jp2h", Cat(Cat(Box("ihdr", ihdr), Box("colr", colr)), moreHeader))),
               Box("jp2c", cs));
}

// Decoding in pieces as small as they come while it lives: single tiles in
// bands of five rows.
struct SmallPieces {
    TJ2kBanding was = J2kBanding;
    explicit SmallPieces(int rows = 5) { J2kBanding = TJ2kBanding{0, rows, 1 << 20}; }
    ~SmallPieces() { J2kBanding = was; }
};

struct Read2000 {
    ReadResult r;
    TPxBitmap bmp;
    TIOParamsVals params;
};

void Read(const Bytes& file, Read2000& out) {
    out.r = RunCodec([&](auto& ab) {
        TMemoryStream ms(file);
        TPxProgressRec pr;
        pr.Aborting = &ab;
        ReadJ2000(ms, out.bmp, out.params, pr, false);
    });
}

Bytes Write(TPxBitmap& b, TIOParamsVals& p, int format, ReadResult* result = nullptr) {
    TMemoryStream ms;
    ReadResult r = RunCodec([&](auto& ab) {
        TPxProgressRec pr;
        pr.Aborting = &ab;
        WriteJ2000(ms, b, p, pr, format);
    });
    if (result) *result = r;
    else EXPECT_FALSE(r.aborting) << r.error;
    return ms.Data();
}

// A picture with many levels in each channel, so that a lossy file differs.
void Picture(TPxBitmap& b, int w, int h) {
    std::vector<uint32_t> px;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            px.push_back(uint32_t((x * 37 + y * 11) & 0xFF) << 16 | uint32_t((x * y * 7 + 3) & 0xFF) << 8 |
                         uint32_t((x ^ y) * 5 & 0xFF));
    Make24(b, w, h, px);
}

TEST(J2000, ContentTests) {
    TPxBitmap b;
    Picture(b, 4, 3);
    TIOParamsVals p;
    const Bytes jp2 = Write(b, p, 0), j2k = Write(b, p, 1);
    struct Case {
        const char* name;
        Bytes bytes;
        bool isJP2, isJ2K;
        TPxFileFormatId detected;
    } cases[] = {
        {"jp2", jp2, true, false, iffJP2},
        {"code stream", j2k, false, true, iffJ2K},
        {"jp2 signature alone", Bytes(jp2.begin(), jp2.begin() + 12), true, false, iffJP2},
        {"11 bytes of it", Bytes(jp2.begin(), jp2.begin() + 11), false, false, iffUnknown},
        {"start of code stream without size", {0xFF, 0x4F, 0xFF, 0x52, 0, 0}, false, false, iffUnknown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TMemoryStream ms(c.bytes);
        EXPECT_EQ(IsJP2Stream(ms), c.isJP2);
        EXPECT_EQ(IsJ2KStream(ms), c.isJ2K);
        EXPECT_EQ(ms.Position(), 0);
        EXPECT_EQ(DetectStreamFormat(ms), c.detected);
    }
}

// Every writable kind goes through both containers and back: lossless
// whatever the rate says unless it lies below 1.
TEST(J2000, LosslessRoundTrips) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        bool oneBit;
        int colourSpace;
        double rate;
        int bits, samples; // read back
    } cases[] = {
        {"RGB at rate 1", false, 1, 1.0, 8, 3},  {"RGB at rate 0", false, 1, 0.0, 8, 3},
        {"RGB at rate 3", false, 1, 3.0, 8, 3},  {"RGB at a negative rate", false, 1, -0.5, 8, 3},
        {"RGB at NaN", false, 1, nan, 8, 3},     {"YCbCr written as RGB", false, 2, 1.0, 8, 3},
        {"gray", false, 0, 1.0, 8, 1},           {"one bit", true, 1, 1.0, 1, 1},
    };
    for (int format : {0, 1}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << " format " << format);
            TPxBitmap src;
            Picture(src, 13, 7);
            if (c.colourSpace == 0) { // gray pixels survive the conversion to one component
                for (int y = 0; y < 7; ++y)
                    for (int x = 0; x < 13; ++x) {
                        uint8_t* p = src.Scanline(y) + 3 * x;
                        p[1] = p[2] = p[0];
                    }
            }
            if (c.oneBit) src.SetPixelFormat(Pixel1Bit);
            TIOParamsVals p;
            p.FBitsPerSample = 8;
            p.FJ2000ColorSpace = static_cast<uint8_t>(c.colourSpace);
            p.FJ2000Rate = c.rate;
            const Bytes file = Write(src, p, format);
            Read2000 in;
            Read(file, in);
            ASSERT_FALSE(in.r.aborting) << in.r.error;
            EXPECT_EQ(in.params.FBitsPerSample, c.bits);
            EXPECT_EQ(in.params.FSamplesPerPixel, c.samples);
            EXPECT_EQ(in.params.FWidth, 13);
            EXPECT_EQ(in.bmp.GetPixelFormat(), c.oneBit ? Pixel1Bit : Pixel24RGB);
            EXPECT_EQ(Pixels(in.bmp), Pixels(src));
        }
    }
}

TEST(J2000, Jp2AndItsCodeStreamGiveTheSamePixels) {
    TPxBitmap src;
    Picture(src, 40, 30);
    TIOParamsVals p;
    p.FJ2000Rate = 0.2;
    const Bytes jp2 = Write(src, p, 0);
    Read2000 a, b;
    Read(jp2, a);
    Read(InnerCodeStream(jp2), b);
    ASSERT_FALSE(a.r.aborting) << a.r.error;
    ASSERT_FALSE(b.r.aborting) << b.r.error;
    EXPECT_EQ(Pixels(a.bmp), Pixels(b.bmp));
    EXPECT_GT(MaxDiff(a.bmp, src), 0); // lossy indeed
}

// Precisions other than 8 scale by trunc(v / (2^prec - 1) x 255), past 16
// bits without the table.
TEST(J2000, PrecisionsScaleTo8Bits) {
    struct Case {
        int prec;
        std::vector<int32_t> samples;
        std::vector<uint32_t> gray;
    } cases[] = {
        {12, {0, 16, 2048, 4095}, {0x000000, 0x000000, 0x7F7F7F, 0xFFFFFF}},
        {16, {0, 257, 32768, 65535}, {0x000000, 0x010101, 0x7F7F7F, 0xFFFFFF}},
        {4, {0, 1, 8, 15}, {0x000000, 0x111111, 0x888888, 0xFFFFFF}},
        {20, {0, 1, 1 << 19, (1 << 20) - 1}, {0x000000, 0x000000, 0x7F7F7F, 0xFFFFFF}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.prec);
        Read2000 in;
        Read(CodeStream(2, 2, c.prec, {c.samples}), in);
        ASSERT_FALSE(in.r.aborting) << in.r.error;
        EXPECT_EQ(in.params.FBitsPerSample, c.prec);
        EXPECT_EQ(in.params.FSamplesPerPixel, 1);
        EXPECT_EQ(Pixels(in.bmp), c.gray);
    }
}

// JP2 colour spaces: sYCC through the tables, sRGB and gray as written,
// anything else refused.
TEST(J2000, ColourSpacesOfJp2) {
    const std::vector<std::vector<int32_t>> planes = {{128, 128, 76}, {128, 128, 85}, {128, 255, 255}};
    const Bytes cs = CodeStream(3, 1, 8, planes);
    struct Case {
        uint32_t enumCS;
        std::vector<uint32_t> pixels; // empty: refused
    } cases[] = {
        {18, {0x808080, 0xFF2580, 0xFE0000}},
        {16, {0x808080, 0x8080FF, 0x4C55FF}},
        {17, {0x808080, 0x808080, 0x4C4C4C}},
        {12, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.enumCS);
        Read2000 in;
        Read(Jp2Around(cs, 3, 1, 3, c.enumCS), in);
        if (c.pixels.empty()) {
            EXPECT_TRUE(in.r.aborting);
            EXPECT_NE(in.r.error.find("colour space"), std::string::npos) << in.r.error;
            continue;
        }
        ASSERT_FALSE(in.r.aborting) << in.r.error;
        EXPECT_EQ(Pixels(in.bmp), c.pixels);
    }
}

TEST(J2000, YCbCrTables) {
    const TYCbCrTables& t = YCbCrTables();
    EXPECT_EQ(t.CrToR[128], 0);
    EXPECT_EQ(t.CrToR[255], 178);
    EXPECT_EQ(t.CbToB[0], -227);
    EXPECT_EQ(t.CrToG[255], -91);
    EXPECT_EQ(t.CbToG[0], 44);
}

// Rate 0.5 and RLCP reach the code stream as values, whatever the locale's
// decimal separator: one layer, RLCP, and about half the raw size.
TEST(J2000, RateAndProgressionUnderADecimalComma) {
    const std::string old = std::setlocale(LC_ALL, nullptr);
    bool comma = false;
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"})
        if (std::setlocale(LC_ALL, name)) {
            comma = true;
            break;
        }
    if (comma) {
        EXPECT_EQ(std::string(std::localeconv()->decimal_point), ",");
    }
    TPxBitmap src;
    Picture(src, 64, 64);
    TIOParamsVals p;
    p.FJ2000Rate = 0.5;
    p.FJ2000ScalableBy = 1;
    const Bytes file = Write(src, p, 1);
    std::setlocale(LC_ALL, old.c_str());
    // COD marker: length, Scod, progression order, layers.
    size_t at = 0;
    while (at + 1 < file.size() && !(file[at] == 0xFF && file[at + 1] == 0x52)) ++at;
    ASSERT_LT(at + 8, file.size());
    EXPECT_EQ(file[at + 5], 1); // RLCP
    EXPECT_EQ(Be16(file, at + 6), 1);
    EXPECT_LE(file.size(), 64u * 64 * 3 / 2 + 200);
    EXPECT_GT(file.size(), 64u * 64 * 3 / 4);

    p.FJ2000ScalableBy = 0;
    const Bytes lrcp = Write(src, p, 1);
    at = 0;
    while (at + 1 < lrcp.size() && !(lrcp[at] == 0xFF && lrcp[at + 1] == 0x52)) ++at;
    EXPECT_EQ(lrcp[at + 5], 0);
    if (!comma) GTEST_SKIP() << "no locale with a decimal comma here";
}

TEST(J2000, WriteFailuresSetAbortingWithAMessage) {
    TPxBitmap src;
    Picture(src, 4, 4);
    struct Case {
        const char* name;
        int colourSpace, bits;
    } cases[] = {{"colour space 3", 3, 8}, {"17 bits", 1, 17}, {"no bits", 1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TIOParamsVals p;
        p.FJ2000ColorSpace = static_cast<uint8_t>(c.colourSpace);
        p.FBitsPerSample = c.bits;
        ReadResult r;
        const Bytes out = Write(src, p, 0, &r);
        EXPECT_TRUE(r.aborting);
        EXPECT_FALSE(r.error.empty());
        EXPECT_TRUE(out.empty());
    }
}

TEST(J2000, BrokenFiles) {
    TPxBitmap src;
    Picture(src, 32, 32);
    TIOParamsVals p;
    const Bytes j2k = Write(src, p, 1);
    struct Case {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"neither signature", Str("not a JPEG-2000 file")},
        {"header cut short", Bytes(j2k.begin(), j2k.begin() + 30)},
        {"CMYK", Jp2Around(CodeStream(1, 1, 8, {{1}, {2}, {3}}), 1, 1, 3, 12)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Read2000 in;
        Read(c.bytes, in);
        EXPECT_TRUE(in.r.aborting);
        EXPECT_FALSE(in.r.error.empty());
    }
}

// A stop takes effect between the pieces the library decodes and between
// the rows converted after them: asked for from a progress report, the read
// reports no more, and leaves no image when it stopped while decoding, else
// the rows converted before the stop and the rest cleared.
TEST(J2000, AStopTakesEffectBetweenPiecesAndRows) {
    TPxBitmap src;
    Picture(src, 40, 30);
    TIOParamsVals wp;
    const Bytes single = Write(src, wp, 1);
    const Bytes tiled = FileBytes(iotest::Fixture("j2k", "opj_tiled.jp2")); // 3 x 3 tiles
    struct Case {
        const char* name;
        Bytes file;
        bool bands;  // of five rows
        int stopAt;  // the report that asks for the stop
        int percent; // what that report says
        int rows;    // rows converted; -1: none, no image
    } cases[] = {
        {"after the first of six bands", single, true, 1, 15, -1},
        {"after the fourth band", single, true, 4, 60, -1},
        {"after the first of nine tiles", tiled, false, 1, 10, -1},
        {"after a decoding at once", single, false, 1, 90, -1},
        {"after the third row converted", single, false, 4, 91, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<SmallPieces> small;
        if (c.bands) small.emplace();
        TPxBitmap b;
        TIOParamsVals p;
        int reports = 0, said = -1;
        const ReadResult r = RunCodec([&](std::atomic<bool>& ab) {
            TMemoryStream ms(c.file);
            TPxProgressRec pr;
            pr.Aborting = &ab;
            pr.OnProgress = [&](void*, int percent) {
                if (++reports == c.stopAt) {
                    said = percent;
                    ab = true;
                }
            };
            ReadJ2000(ms, b, p, pr, false);
        });
        EXPECT_TRUE(r.aborting);
        EXPECT_EQ(r.error, "");
        EXPECT_EQ(reports, c.stopAt) << "reported after the stop";
        EXPECT_EQ(said, c.percent);
        if (c.rows < 0) {
            EXPECT_EQ(b.GetWidth(), 0);
            continue;
        }
        ASSERT_EQ(b.GetHeight(), 30);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) ASSERT_EQ(Px(b, x, y), y < c.rows ? Px(src, x, y) : 0u) << x << "," << y;
    }
}

// Channel definitions that swap red and blue hold for the whole picture, also
// where it would be decoded in bands: the library applies them to the first
// piece it decodes only, so such a file is decoded at once.
TEST(J2000, ChannelDefinitionsHoldForEveryRow) {
    const int w = 6, h = 20;
    std::vector<std::vector<int32_t>> planes(3);
    std::vector<uint32_t> plain, swapped;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t r = uint32_t(x * 40), g = uint32_t(y * 12), bl = uint32_t(250 - y * 10);
            planes[0].push_back(int32_t(r));
            planes[1].push_back(int32_t(g));
            planes[2].push_back(int32_t(bl));
            plain.push_back(r << 16 | g << 8 | bl);
            swapped.push_back(bl << 16 | g << 8 | r);
        }
    const Bytes cs = CodeStream(w, h, 8, planes);
    // Channel 0 is the third colour, channel 2 the first.
    const Bytes cdef = Box("cdef", {0, 3, 0, 0, 0, 0, 0, 3, 0, 1, 0, 0, 0, 2, 0, 2, 0, 0, 0, 1});
    SmallPieces small;
    Read2000 a, b;
    Read(Jp2Around(cs, w, h, 3, 16), a);
    Read(Jp2Around(cs, w, h, 3, 16, cdef), b);
    ASSERT_FALSE(a.r.aborting) << a.r.error;
    ASSERT_FALSE(b.r.aborting) << b.r.error;
    EXPECT_EQ(Pixels(a.bmp), plain);
    EXPECT_EQ(Pixels(b.bmp), swapped);
}

// Through the component: the saved depth follows the bitmap, the container
// the entry, and nothing is left in the temporary directory.
TEST(J2000, ComponentEntriesLeaveNoTemporaryFile) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "seltrix_j2k_test";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string keep = PxTempDirectory;
    PxTempDirectory = dir.string();
    TImagingIO io;
    Picture(*io.GetPxBitmap(), 9, 5);
    TMemoryStream ms;
    io.SaveToStreamJ2K(ms);
    ASSERT_FALSE(io.Aborting) << io.LastError();
    const std::string file = (dir / "x.jp2").string();
    io.SaveToFile(file);
    ASSERT_FALSE(io.Aborting) << io.LastError();
    TImagingIO in;
    in.LoadFromFile(file);
    ASSERT_FALSE(in.Aborting) << in.LastError();
    EXPECT_EQ(in.Params.FFileType, iffJP2);
    EXPECT_EQ(Pixels(*in.GetPxBitmap()), Pixels(*io.GetPxBitmap()));
    ms.SetPosition(0);
    in.LoadFromStream(ms);
    ASSERT_FALSE(in.Aborting) << in.LastError();
    EXPECT_EQ(in.Params.FFileType, iffJ2K);
    std::filesystem::remove(file);
    EXPECT_TRUE(std::filesystem::is_empty(dir));
    PxTempDirectory = keep;
    std::filesystem::remove_all(dir);
}

} // namespace

namespace {

// Files that OpenJPEG's own tools wrote (data/make_external_j2k.sh) read to
// the pixels opj_decompress gives.
// Decoded at once or in bands of five rows (tiled files tile by tile either
// way), every fixture gives the same pixels: the pieces go together whole,
// subsampled components and the irreversible transform included.
TEST(J2000External, OpenJpegFilesReadToItsPixels) {
    int checked = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(SELTRIX_TEST_DATA) + "/j2k")) {
        if (entry.path().extension() == ".rgb") continue;
        const Bytes rgb = FileBytes(std::filesystem::path(entry.path()).replace_extension(".rgb").string());
        for (bool bands : {false, true}) {
            SCOPED_TRACE(entry.path().filename().string() + (bands ? " in bands" : " at once"));
            std::optional<SmallPieces> small;
            if (bands) small.emplace();
            Read2000 in;
            Read(FileBytes(entry.path().string()), in);
            ASSERT_FALSE(in.r.aborting) << in.r.error;
            Bytes ours;
            for (uint32_t c : Pixels(in.bmp)) ours.insert(ours.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
            EXPECT_EQ(ours, rgb);
        }
        ++checked;
    }
    EXPECT_GE(checked, 10);
}

// Our files read under opj_decompress to our pixels, and opj_dump shows the
// progression and the one layer asked for.
TEST(J2000External, OpenJpegReadsOurFiles) {
    if (!HaveTool("opj_decompress") || !HaveTool("opj_dump")) GTEST_SKIP() << "OpenJPEG tools not installed";
    struct Case {
        const char* out;
        int colourSpace;
        double rate;
        int scalableBy;
        const char* order; // opj_dump's prg
    } cases[] = {
        {"lossless.jp2", 1, 1.0, 0, "prg=0\n"},
        {"lossless.j2k", 1, 1.0, 1, "prg=0x1"},
        {"gray.jp2", 0, 1.0, 0, "prg=0\n"},
        {"lossy.j2k", 1, 0.1, 1, "prg=0x1"},
    };
    const std::string tmp = TempPath("j2k_");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.out);
        TPxBitmap src;
        Picture(src, 40, 33);
        TIOParamsVals p;
        p.FJ2000ColorSpace = static_cast<uint8_t>(c.colourSpace);
        p.FJ2000Rate = c.rate;
        p.FJ2000ScalableBy = static_cast<uint8_t>(c.scalableBy);
        const std::string path = tmp + c.out;
        {
            TFileStream f(path, TFileStream::fmCreate);
            TMemoryStream ms(Write(src, p, std::string(c.out).ends_with(".jp2") ? 0 : 1));
            ms.SaveToStream(f);
        }
        Read2000 ours;
        Read(FileBytes(path), ours);
        ASSERT_FALSE(ours.r.aborting) << ours.r.error;
        const std::string pnm = path + (c.colourSpace == 0 ? ".pgm" : ".ppm");
        ASSERT_TRUE(RunCommand("opj_decompress -i '" + path + "' -o '" + pnm + "'").has_value());
        TPxBitmap theirs;
        TIOParamsVals tp;
        ASSERT_FALSE(ReadPxm(FileBytes(pnm), theirs, tp).aborting);
        EXPECT_EQ(Pixels(theirs), Pixels(ours.bmp));
        if (c.rate >= 1 && c.colourSpace != 0) {
            EXPECT_EQ(Pixels(ours.bmp), Pixels(src));
        }
        auto dump = RunCommand("opj_dump -i '" + path + "'");
        ASSERT_TRUE(dump.has_value());
        const std::string text(dump->begin(), dump->end());
        EXPECT_NE(text.find(c.order), std::string::npos) << text;
        EXPECT_NE(text.find("numlayers=1"), std::string::npos);
        std::remove(path.c_str());
        std::remove(pnm.c_str());
    }
}

} // namespace
