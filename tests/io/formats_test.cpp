/*
 * Checks the table of file formats, the detection of a format from a stream or file, the stream
 * header and the parameter record TIOParamsVals. The table and the LZW hooks are global, so tests
 * that change them put them back at their end for those that follow. Detection is tested through
 * the table's content tests, and the record's descriptions are compared with the full names the
 * table holds.
 */
#include "iotest.h"

#include "io/ioparams.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

using namespace sx;
using namespace iotest;

namespace {

// Ids 1 to 14 must sit at indexes 0 to 13 in that order; the size has only a lower bound, so
// further rows may follow. The lookups fix the edge cases: extensions match in either case but not
// with a leading dot, and an unknown id gives a null row or a count of 0.
TEST(Registry, RowsAndLookups) {
    const auto& reg = FileFormatRegistry();
    ASSERT_GE(reg.size(), 14u);
    for (int i = 0; i < 14; ++i) EXPECT_EQ(reg[i].FormatId, i + 1);
    EXPECT_EQ(FindFileFormat(iffPXM)->FullName, " Portable Pixmap, GreyMap, BitMap");

    EXPECT_EQ(FindFileFormatByExt("JPE")->FormatId, iffJPEG);
    EXPECT_EQ(FindFileFormatByExt("jpe")->FormatId, iffJPEG);
    EXPECT_EQ(FindFileFormatByExt(".jpg"), nullptr);
    EXPECT_EQ(FindFileFormatByExt("pix")->FormatId, iffTGA);
    EXPECT_EQ(FindFileFormat(99), nullptr);

    EXPECT_EQ(GetFileFormatExtCount(iffTGA), 6);
    // The index counts from 0, so 5 is the last of the six extensions and 6, one past the end,
    // gives an empty string.
    EXPECT_EQ(GetFileFormatExt(iffTGA, 5), "PIX");
    EXPECT_EQ(GetFileFormatExt(iffTGA, 6), "");
    EXPECT_EQ(GetFileFormatExtCount(99), 0);

    // ICO, CUR, WMF and EMF can only be read.
    for (TPxFileFormatId id : {iffICO, iffCUR, iffWMF, iffEMF}) EXPECT_EQ(FindFileFormat(id)->WriteHook, nullptr);
    // The BMP and PNM codecs are rows of the table.
    EXPECT_NE(FindFileFormat(iffBMP)->CodecRead, nullptr);
    EXPECT_NE(FindFileFormat(iffPXM)->CodecWrite, nullptr);
}

// The GIF row is readable and writable only while the LZW hooks are set.
TEST(Registry, GifHooksFollowTheLzwHooks) {
    const auto decode = GIFLZWDecodeHook;
    const auto encode = GIFLZWEncodeHook;
    GIFLZWDecodeHook = nullptr;
    GIFLZWEncodeHook = nullptr;
    BuildFileFormatRegistry();
    auto* gif = FindFileFormat(iffGIF);
    ASSERT_NE(gif->WriteHook, nullptr); // both marks until the hooks are consulted
    UpdateGIFFormatHooks();
    EXPECT_EQ(gif->ReadHook, nullptr);
    EXPECT_EQ(gif->WriteHook, nullptr);
    EXPECT_FALSE(FormatCanRead(*gif));
    EXPECT_FALSE(FormatCanWrite(*gif));
    // With an encoder alone the write side comes back while the read side stays null: each
    // direction depends on its own LZW hook.
    GIFLZWEncodeHook = [](TStream&, int, int, bool, const uint8_t*, int) {};
    UpdateGIFFormatHooks();
    EXPECT_EQ(gif->ReadHook, nullptr);
    EXPECT_NE(gif->WriteHook, nullptr);
    EXPECT_TRUE(FormatCanWrite(*gif));
    // The saved hooks must be back before the rebuild, since UpdateGIFFormatHooks sets up the GIF
    // row from their current values.
    GIFLZWDecodeHook = decode;
    GIFLZWEncodeHook = encode;
    BuildFileFormatRegistry(); // back to the start-up table
    UpdateGIFFormatHooks();
}

// Puts the magic at the start of a block of total zero bytes, without its terminator and cut off
// if total is shorter. Header("PCX", 5) gives P, C, X, 0, 0.
Bytes Header(const char* magic, size_t total) {
    Bytes b(total, 0);
    for (size_t i = 0; magic[i] && i < total; ++i) b[i] = static_cast<uint8_t>(magic[i]);
    return b;
}

TEST(Detect, ContentTestsInOrderWithTheirSizeLimits) {
    // Several cases come in pairs around a size limit, one byte apart: JFIF needs 13 bytes and
    // fails with 12, BM needs 15 and fails with 14, this PCX start needs 129 and fails with 128,
    // and II needs 9 and fails with 8.
    Bytes pcx129(129, 0), pcx128(128, 0);
    pcx129[0] = pcx128[0] = 0x0A;
    pcx129[1] = pcx128[1] = 5;
    // The text behind the 12-byte header is no TIFF image, so the result must come from the
    // header's magic alone.
    Bytes tiffHeader = Cat(Header("TIFF", 12), Str("not a tiff at all"));
    struct Case {
        const char* name;
        Bytes data;
        TPxFileFormatId expected;
    } cases[] = {
        {"jfif_header_13", Header("JFIF", 13), iffJPEG},
        {"jfif_header_exactly_12", Header("JFIF", 12), iffUnknown},
        {"gif", Cat(Str("GIF89a"), Bytes(10, 0)), iffGIF},
        {"pcx2_header", Header("PCX2", 13), iffPCX},
        {"old_pcx_header", Header("PCX", 5), iffPCX},
        {"bmp", Cat(Str("BM"), Bytes(13, 0)), iffBMP},
        {"bmp_too_short", Cat(Str("BM"), Bytes(12, 0)), iffUnknown},
        {"pcx_129", pcx129, iffPCX},
        {"pcx_128", pcx128, iffUnknown},
        {"tiff_stream_header", tiffHeader, iffTIFF},
        {"ii_9_bytes", Cat(Str("II"), Bytes(7, 0)), iffTIFF},
        {"ii_8_bytes", Cat(Str("II"), Bytes(6, 0)), iffUnknown},
        {"pnm", Str("P5 2 2 255\n\x01\x02\x03\x04"), iffPXM},
        {"nothing", Str("hello world, nothing here"), iffUnknown},
        {"empty", Bytes{}, iffUnknown},
    };
    for (const auto& c : cases) {
        TMemoryStream ms(c.data);
        EXPECT_EQ(DetectStreamFormat(ms), c.expected) << c.name;
        // The position must be restored for unrecognised and empty streams too, so that a caller
        // can go on reading from where it was.
        EXPECT_EQ(ms.Position(), 0) << c.name;
    }
    // Detection reads from the current position and returns to it (the size
    // limits count the whole stream).
    TMemoryStream ms(Cat(Bytes{9, 9, 9}, Str("P5 2 2 255\n\x01\x02\x03\x04")));
    ms.SetPosition(3);
    EXPECT_EQ(DetectStreamFormat(ms), iffPXM);
    EXPECT_EQ(ms.Position(), 3);
}

TEST(Detect, AddedRowsAreAskedFirst) {
    TPxFileFormatRec rec;
    rec.FormatId = 100;
    rec.FullName = "Test";
    rec.Extensions = "TST";
    // The hook takes one byte and does not put it back, yet the position is 0 after detection, so
    // the rewinding is not the hook's duty. The 22 bytes starting with BM would also pass as a
    // BMP, so the result 100 shows that the added row was asked before the built-in one.
    rec.TestHook = [](TStream& s) {
        uint8_t b = 0;
        s.Read(&b, 1);
        return b == 'B';
    };
    AddFileFormat(rec);
    TMemoryStream ms(Cat(Str("BM"), Bytes(20, 0)));
    EXPECT_EQ(DetectStreamFormat(ms), 100);
    EXPECT_EQ(ms.Position(), 0);
    EXPECT_EQ(FindFileFormatByExt("tst")->FormatId, 100);
    // Drops the added row; left in place, it would claim streams starting with B in later tests.
    BuildFileFormatRegistry();
}

// Write remembers each path it creates and TearDown deletes them. The test framework runs TearDown
// even after a failed assertion, so no files stay behind.
class TempFiles : public ::testing::Test {
protected:
    std::string Write(const std::string& name, const Bytes& data) {
        std::string path = TempPath(name);
        // The temporary stream closes at the end of this statement, so the data is written out
        // before the path is returned.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
        paths_.push_back(path);
        return path;
    }
    void TearDown() override {
        for (auto& p : paths_) std::remove(p.c_str());
    }
    std::vector<std::string> paths_;
};

// Both files hold the same PPM bytes, so only the extension can change the result. With true as
// second argument it has to fit the detected format, in either case; with false the content
// decides. A missing file gives iffUnknown, not an exception.
TEST_F(TempFiles, DetectFileFormatChecksTheExtension) {
    Bytes ppm = Cat(Str("P6 1 1 255\n"), Bytes{1, 2, 3});
    std::string wrong = Write("pixmap.bmp", ppm);
    std::string right = Write("pixmap.PPM", ppm);
    EXPECT_EQ(DetectFileFormat(wrong, false), iffPXM);
    EXPECT_EQ(DetectFileFormat(wrong, true), iffUnknown);
    EXPECT_EQ(DetectFileFormat(right, true), iffPXM);
    EXPECT_EQ(DetectFileFormat(TempPath("missing.bmp"), false), iffUnknown);
}

TEST(StreamHeader, WriteThenRead) {
    TMemoryStream ms;
    WriteStreamHeader(ms, "PCX2", 1234);
    ms.SetPosition(0);
    TPxStreamHeader h;
    ASSERT_TRUE(ReadStreamHeader(ms, h));
    EXPECT_EQ(h.magic, "PCX2");
    EXPECT_EQ(h.length, 1234);
    EXPECT_FALSE(ReadStreamHeader(ms, h)); // nothing more
}

// ---- the parameter record

TEST(IOParams, Defaults) {
    TIOParamsVals p;
    EXPECT_EQ(p.FWidth, 0);
    EXPECT_EQ(p.FHeight, 0);
    EXPECT_EQ(p.FDpiX, 0);
    EXPECT_EQ(p.FDpiY, 0);
    EXPECT_EQ(p.FBitsPerSample, 8);
    EXPECT_EQ(p.FSamplesPerPixel, 3);
    EXPECT_EQ(p.FGIFVersion, "GIF89a");
    EXPECT_EQ(p.FJpegQuality, 80);
    EXPECT_EQ(p.FPNGCompression, 5);
    EXPECT_DOUBLE_EQ(p.FTGAGamma, 2.2);
    EXPECT_EQ(p.FBMPVersion, 1);
    EXPECT_EQ(p.FPCXVersion, 5);
    EXPECT_EQ(p.FICOBackground, (TRGBTriple{255, 255, 255}));
    EXPECT_TRUE(p.FTGACompressed);
    EXPECT_EQ(p.FTGADate, TodayDate());
    EXPECT_GT(p.FTGADate, 45000); // a date of this century
}

TEST(IOParams, ResetKeepsSizeAndClearsTheRest) {
    TIOParamsVals p;
    p.FWidth = 10;
    p.FDpiX = 300;
    p.FCURHotSpotX = 5;
    p.FCURHotSpotY = 7;
    p.FPXMComments = {"x"};
    const TRGBTriple c{1, 2, 3};
    p.SetColorMap(&c, 1);
    p.Reset();
    EXPECT_EQ(p.FWidth, 10);
    EXPECT_EQ(p.FDpiX, 300);
    EXPECT_EQ(p.FCURHotSpotX, 0);
    EXPECT_EQ(p.FCURHotSpotY, 0);
    EXPECT_TRUE(p.FPXMComments.empty());
    EXPECT_EQ(p.FColorMapCount, 0);
}

TEST(IOParams, AssignCopiesIndependently) {
    auto src = std::make_unique<TIOParamsVals>();
    std::vector<TRGBTriple> pal(16);
    // Entry i is (i, 2i, 3i), so entry 15 is (15, 30, 45); no two entries are equal, and a shifted
    // or reordered copy would show.
    for (int i = 0; i < 16; ++i) pal[i] = TRGBTriple{uint8_t(i), uint8_t(2 * i), uint8_t(3 * i)};
    src->SetColorMap(pal.data(), 16);
    src->FJpegWarningTot = 3;
    src->FPXMComments = {"a", "b"};
    TIOParamsVals dst;
    dst.FEXIFThumbnail = std::make_unique<TPxBitmap>();
    dst.FEXIFThumbnail->Allocate(2, 2, Pixel24RGB);
    dst.Assign(*src);
    // The source is destroyed before the checks, so the copy must own its color map and comments
    // and not refer to those of the source.
    src.reset();
    ASSERT_EQ(dst.FColorMapCount, 16);
    EXPECT_EQ(dst.FColorMap, pal);
    EXPECT_EQ(dst.FJpegWarningTot, 0); // not copied
    EXPECT_EQ(dst.FPXMComments, (std::vector<std::string>{"a", "b"}));
    ASSERT_NE(dst.FEXIFThumbnail, nullptr); // a source without thumbnail keeps ours
    EXPECT_EQ(dst.FEXIFThumbnail->GetWidth(), 2);
}

// A record takes the global hook when it is built and again at Reset. Setting the hook in between
// leaves an existing record as it was, which is why early still holds null while late has dec.
TEST(IOParams, LzwHooksAreTakenAtReset) {
    TIOParamsVals early;
    TTIFFLZWDecodeProc dec = [](const uint8_t*, int64_t, int, void*&) -> uint8_t* { return nullptr; };
    TIFFLZWDecodeHook = dec;
    EXPECT_EQ(early.FTIFFLZWDecode, nullptr);
    TIOParamsVals late;
    EXPECT_EQ(late.FTIFFLZWDecode, dec);
    early.Reset();
    EXPECT_EQ(early.FTIFFLZWDecode, dec);
    // Cleared so that records built by later tests do not pick up the stub, which returns null.
    TIFFLZWDecodeHook = nullptr;
}

// One record is reused throughout, so settings of earlier formats stay in it: the uncompressed TGA
// flag and BMP version 2 must not show up in the PXM and JPEG texts.
TEST(IOParams, FileFormatDescription) {
    TIOParamsVals p;
    EXPECT_EQ(TIOParamsVals::GetFileFormatDescription(p), "");
    p.FFileType = iffTGA;
    p.FTGACompressed = false;
    EXPECT_EQ(TIOParamsVals::GetFileFormatDescription(p), "Targa Bitmap (TGA) Uncompressed");
    p.FFileType = iffBMP;
    p.FBMPVersion = 2;
    EXPECT_EQ(TIOParamsVals::GetFileFormatDescription(p), "Windows Bitmap (BMP) OS/2 v.1");
    p.FFileType = iffPXM;
    EXPECT_EQ(TIOParamsVals::GetFileFormatDescription(p), " Portable Pixmap, GreyMap, BitMap (PXM)");
    p.FFileType = iffJPEG;
    p.FJpegColorSpace = 0;
    EXPECT_EQ(TIOParamsVals::GetFileFormatDescription(p), "JPEG Bitmap (JPG)");
}

} // namespace
