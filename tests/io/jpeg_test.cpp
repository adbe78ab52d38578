// JPEG codec against the pixels djpeg gives for the same files (made by
// data/jpeg/make_fixtures.sh), round trips, options and malformed files.
#include "iotest.h"

#include "io/codecs/jpeg/jpeg.h"
#include "io/imagingio.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>

// Helpers keep to this file when test files are compiled together.
namespace jpeg_test {

using namespace sx;
using namespace iotest;

namespace {

std::string Fx(const std::string& name) { return Fixture("jpeg", name); }

ReadResult ReadFile(TPxCodecReadProc proc, const std::string& name, TPxBitmap& b, TIOParamsVals& p) {
    return ReadBytes(proc, FileBytes(Fx(name)), b, p);
}

// References lie in the same fixture directory as the JPEG files and are read as PNM, gray or
// colour alike.
void LoadRef(const std::string& name, TPxBitmap& b) { LoadPxmFile(Fx(name), b); }

// A stream of two components, a colour space no decoder knows, from the
// library's own compressor.
Bytes TwoComponentJpeg(int w, int h) {
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    // The error handler has to be in place before jpeg_create_compress, which reports its own
    // failures through it. The standard handler exits the process on a fatal error, so no call
    // below returns a failure to test for.
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // A null buffer of size 0 makes the library allocate one and enlarge it as needed; both
    // variables stay referenced until the compression is finished.
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = JDIMENSION(w);
    c.image_height = JDIMENSION(h);
    c.input_components = 2;
    // This must precede jpeg_set_defaults, which derives the stream's colour space from it: an
    // unknown input space is stored as it is, with both components and no conversion.
    c.in_color_space = JCS_UNKNOWN;
    jpeg_set_defaults(&c);
    jpeg_start_compress(&c, TRUE);
    std::vector<JSAMPLE> row(size_t(w) * 2);
    for (int y = 0; y < h; ++y) {
        // Two interleaved samples per pixel. The cast wraps at 256, so for w = 16 and y = 7 the
        // last sample is 31 * 7 + 7 * 13 = 308, stored as 52.
        for (int x = 0; x < 2 * w; ++x) row[size_t(x)] = JSAMPLE(x * 7 + y * 13);
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    // Finishing flushes the rest and sets out and size to their final values, so the copy below
    // can't be made earlier.
    jpeg_finish_compress(&c);
    Bytes b(out, out + size);
    jpeg_destroy_compress(&c);
    // jpeg_destroy_compress leaves the memory destination's buffer to the caller. It came from
    // malloc, hence free; b already holds its own copy.
    std::free(out);
    return b;
}

} // namespace

// Reads each fixture at a given scale and compares it with a reference of the same scale. The
// scale codes 1 to 4 stand for the denominators 1, 2, 4 and 8, so code 3 must report 4. The
// original width stays 37 whatever the scale, while FWidth and FHeight follow the reduced picture.
TEST(JPEGRead, FixturesMatchDjpeg) {
    struct Case {
        const char* file;
        const char* ref;
        // Largest difference allowed from the reference; the CMYK file alone gets 1, the others
        // must match exactly.
        int tolerance;
        int samples, colorSpace;
        bool progressive;
        int scale, denom;
    } cases[] = {
        {"ycc.jpg", "ycc_ref.ppm", 0, 3, 2, false, 1, 1},
        {"ycc.jpg", "ycc_half_ref.ppm", 0, 3, 2, false, 2, 2},
        {"ycc.jpg", "ycc_quarter_ref.ppm", 0, 3, 2, false, 3, 4},
        {"ycc.jpg", "ycc_eighth_ref.ppm", 0, 3, 2, false, 4, 8},
        {"prog.jpg", "prog_ref.ppm", 0, 3, 2, true, 1, 1},
        {"gray.jpg", "gray_ref.pgm", 0, 1, 1, false, 1, 1},
        {"cmyk.jpg", "cmyk_ref.ppm", 1, 4, 4, false, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.ref);
        TPxBitmap b, ref;
        TIOParamsVals p;
        // An input of the read, so it has to be set first; the denominator checked below is what
        // the reader makes of it.
        p.FJpegScale = static_cast<uint8_t>(c.scale);
        auto r = ReadFile(ReadJPEGCodec, c.file, b, p);
        ASSERT_FALSE(r.aborting) << r.error;
        LoadRef(c.ref, ref);
        EXPECT_EQ(b.GetPixelFormat(), Pixel24RGB);
        EXPECT_LE(MaxDiff(b, ref), c.tolerance);
        EXPECT_EQ(p.FSamplesPerPixel, c.samples);
        EXPECT_EQ(p.FJpegProgressive, c.progressive);
        EXPECT_EQ(p.FOriginalWidth, 37);
        EXPECT_EQ(p.FWidth, ref.GetWidth());
        EXPECT_EQ(p.FHeight, ref.GetHeight());
        EXPECT_EQ(p.FJpegScaleDenom, c.denom);
        EXPECT_EQ(p.FJpegWarningTot, 0);
    }
}

TEST(JPEGRead, MalformedFilesFailWithAMessageOrReadWithWarnings) {
    struct Case {
        const char* file;
        // True where both outcomes are accepted: an abort with a message, or a picture of full
        // width with at least one warning counted. The other files must abort.
        bool mayReadWithWarnings;
    } cases[] = {
        {"bad_trunc_half.jpg", true}, {"bad_trunc_header.jpg", false}, {"bad_soi_only.jpg", false},
        {"bad_huge.jpg", false},      {"bad_garbage_scan.jpg", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        TImagingIO io;
        TPxBitmap b;
        io.AttachPxBitmap(&b);
        io.LoadFromFile(Fx(c.file));
        if (c.mayReadWithWarnings && !io.Aborting) {
            EXPECT_GT(io.Params.FJpegWarningTot, 0);
            EXPECT_EQ(b.GetWidth(), 37);
        } else {
            EXPECT_TRUE(io.Aborting);
            EXPECT_FALSE(io.LastError().empty());
        }
    }
}

// The JPEG and binary PNM readers do not clear the image up front: rows a
// stop leaves unread must still come out cleared, and every row's padding too.
TEST(Readers, StoppedEarlyLeaveTheRestClearedAndPaddingZero) {
    TPxBitmap src;
    MakePhoto(src, 37, 19);
    TIOParamsVals wp;
    // wp is changed between the writes, so their order matters: 1 bit and one sample gives P4, 8
    // bits and one sample P5, 8 bits and three samples P6. The P6 file is written while the table
    // below is built, with the last of these settings.
    wp.FBitsPerSample = 1;
    wp.FSamplesPerPixel = 1;
    const Bytes pbm = WriteWith(WritePXMCodec, src, wp);
    wp.FBitsPerSample = 8;
    const Bytes pgm = WriteWith(WritePXMCodec, src, wp);
    wp.FSamplesPerPixel = 3;
    struct Case {
        const char* name;
        TPxCodecReadProc proc;
        Bytes file;
    } cases[] = {
        {"jpeg", ReadJPEGCodec, FileBytes(Fx("ycc.jpg"))},
        {"p6", ReadPXMCodec, WriteWith(WritePXMCodec, src, wp)},
        {"p5", ReadPXMCodec, pgm},
        {"p4", ReadPXMCodec, pbm},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto read = [&](TPxBitmap& b, int stopAfter) {
            {   // leave non-zero bytes where the reader's block is likely to land
                // The bitmap is released at the closing brace, before the reader allocates. Memory
                // that happened to be zero already would hide a row the reader forgot to clear.
                TPxBitmap junk;
                junk.Allocate(37, 37, Pixel24RGB);
                junk.Fill(0xABABAB);
            }
            TIOParamsVals p;
            return RunCodec([&](std::atomic<bool>& ab) {
                TMemoryStream ms(c.file);
                TPxProgressRec pr;
                pr.Aborting = &ab;
                int calls = 0;
                // The count is at least 1 when compared, so a stopAfter of 0 never matches and the
                // file is read whole. Once the flag is set, the short circuit keeps it set and
                // stops the counting.
                pr.OnProgress = [&](void*, int) { ab = ab || ++calls == stopAfter; };
                TPxReadArgs args;
                args.size = static_cast<int64_t>(c.file.size());
                c.proc(ms, b, p, pr, args);
            });
        };
        TPxBitmap full, part;
        ASSERT_FALSE(read(full, 0).aborting);
        // Stopping at the second report leaves two finished rows, which is why the loop below
        // splits at y < 2.
        EXPECT_TRUE(read(part, 2).aborting);
        ASSERT_EQ(part.GetHeight(), full.GetHeight());
        ASSERT_GT(full.GetHeight(), 2);
        const int rowLen = full.GetRowLen();
        // Bytes of a row that hold pixels: at width 37 that is (37 + 7) / 8 = 5 for 1 bit and 111
        // for 24 bits. Without padding after them, the comparison below would be of empty ranges
        // and prove nothing.
        const int used = full.GetPixelFormat() == Pixel1Bit ? (full.GetWidth() + 7) / 8 : full.GetWidth() * 3;
        ASSERT_LT(used, rowLen) << "the case needs row padding";
        const Bytes zeros(static_cast<size_t>(rowLen), 0);
        for (int y = 0; y < full.GetHeight(); ++y) {
            SCOPED_TRACE(y);
            const uint8_t* f = full.Scanline(y);
            const uint8_t* q = part.Scanline(y);
            EXPECT_EQ(Bytes(f + used, f + rowLen), Bytes(zeros.begin() + used, zeros.end()));
            if (y < 2) EXPECT_EQ(Bytes(q, q + rowLen), Bytes(f, f + rowLen));
            else EXPECT_EQ(Bytes(q, q + rowLen), zeros);
        }
    }
}

// In inverted CMYK 255 means no ink, so each colour is its ink value times K / 255: the third
// pixel has green 128 * 200 / 255 = 100 and red 200. The way back takes the largest channel as K
// and scales the others by it, truncating: for 10, 20, 40 that is K = 40, with 20 * 255 / 40 = 127
// and 10 * 255 / 40 = 63. Black is expected with K = 1, not 0.
TEST(JPEGRead, CMYKFormulasBothWays) {
    const uint8_t cmyk[] = {255, 255, 255, 255, 0, 0, 0, 0, 255, 128, 0, 200};
    uint8_t bgr[9];
    InvertedCMYKToBGR(cmyk, bgr, 3);
    EXPECT_EQ(Bytes(bgr, bgr + 9), (Bytes{255, 255, 255, 0, 0, 0, 0, 128 * 200 / 255, 200}));
    const uint8_t in[] = {0, 0, 0, 10, 20, 40};
    uint8_t out[8];
    BGRToInvertedCMYK(in, out, 2);
    EXPECT_EQ(Bytes(out, out + 8), (Bytes{0, 0, 0, 1, 255, 127, 63, 40}));
}

TEST(JPEGRead, StartSearchDensityAndAutomaticScale) {
    const Bytes jpg = FileBytes(Fx("ycc.jpg"));
    // 99 and 100 are the two sides of the limit: a stream starting after 99 foreign bytes is still
    // found, one after 100 is refused. The filler 0x20 can't be taken for a marker, which starts
    // with 0xFF.
    for (int pre : {0, 99, 100}) {
        TPxBitmap b;
        TIOParamsVals p;
        auto r = ReadBytes(ReadJPEGCodec, Cat(Bytes(size_t(pre), 0x20), jpg), b, p);
        EXPECT_EQ(r.aborting, pre >= 100) << pre;
        if (pre >= 100) {
            EXPECT_FALSE(r.error.empty());
        }
    }
    struct Dens {
        uint8_t unit;
        uint16_t x, y;
        int dpiX, dpiY;
    } dens[] = {{2, 100, 100, 254, 254}, {1, 300, 300, 300, 300}, {0, 1, 1, 1, 1}, {1, 72, 96, 72, 96}};
    for (const auto& d : dens) {
        Bytes j = jpg; // JFIF: unit at 13, densities at 14 and 16, big-endian
        // Shows that the JFIF segment directly follows the start marker; otherwise the fixed
        // offsets below would overwrite something else.
        ASSERT_EQ(j[6], 'J');
        j[13] = d.unit;
        j[14] = uint8_t(d.x >> 8), j[15] = uint8_t(d.x);
        j[16] = uint8_t(d.y >> 8), j[17] = uint8_t(d.y);
        TPxBitmap b;
        TIOParamsVals p;
        ASSERT_FALSE(ReadBytes(ReadJPEGCodec, j, b, p, true).aborting);
        EXPECT_EQ(p.FDpiX, d.dpiX);
        EXPECT_EQ(p.FDpiY, d.dpiY);
    }
    // Automatic scale picks the largest reduction that still reaches the request.
    TPxBitmap big;
    big.Allocate(1000, 800, Pixel24RGB);
    big.Fill(0x808080);
    TIOParamsVals wp;
    const Bytes bigJpg = WriteWith(WriteJPEGCodec, big, wp);
    struct Req {
        int w, h, denom, outW;
    } reqs[] = {{100, 100, 8, 125}, {300, 300, 2, 500}, {0, 100, 1, 1000}, {2000, 10, 1, 1000}};
    for (const auto& q : reqs) {
        TPxBitmap b;
        TIOParamsVals p;
        p.FJpegScale = 0;
        // With the automatic scale these two fields carry the requested size into the read and the
        // resulting size out of it.
        p.FWidth = q.w;
        p.FHeight = q.h;
        ASSERT_FALSE(ReadBytes(ReadJPEGCodec, bigJpg, b, p, true).aborting);
        EXPECT_EQ(p.FJpegScaleDenom, q.denom) << q.w << "x" << q.h;
        EXPECT_EQ(p.FWidth, q.outW);
        EXPECT_EQ(b.GetWidth(), 0) << "params only leaves the bitmap alone";
    }
}

TEST(JPEGWrite, OptionsColourSpacesAndMarkers) {
    TPxBitmap src;
    MakePhoto(src, 64, 48);
    auto encode = [&](TIOParamsVals& p) { return WriteWith(WriteJPEGCodec, src, p); };
    TIOParamsVals lo, hi;
    lo.FJpegQuality = 20;
    hi.FJpegQuality = 95;
    const Bytes small = encode(lo), large = encode(hi);
    EXPECT_LT(small.size(), large.size());
    TPxBitmap back;
    TIOParamsVals q;
    ASSERT_FALSE(ReadBytes(ReadJPEGCodec, large, back, q).aborting);
    EXPECT_LE(MaxDiff(src, back), 24);

    struct Case {
        uint8_t colorSpace;
        bool progressive;
        int samples;
    } cases[] = {{0, false, 3}, {1, false, 1}, {2, true, 3}, {3, false, 4}, {4, true, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.colorSpace));
        TIOParamsVals p;
        p.FJpegColorSpace = c.colorSpace;
        p.FJpegProgressive = c.progressive;
        p.FJpegQuality = 95;
        p.FJpegOptimalHuffman = true;
        p.FDpiX = 300;
        p.FDpiY = 200;
        p.FJpegMarkers.push_back(TIOMarker{0xFE, Str("a comment")});
        p.FJpegMarkers.push_back(TIOMarker{0xE0, Str("second app0")});
        TPxBitmap b;
        TIOParamsVals r;
        ASSERT_FALSE(ReadBytes(ReadJPEGCodec, encode(p), b, r).aborting);
        EXPECT_EQ(r.FSamplesPerPixel, c.samples);
        EXPECT_EQ(r.FJpegProgressive, c.progressive);
        // RGB and CMYK streams carry the library's colour marker instead of the JFIF header.
        const bool jfif = c.colorSpace == 1 || c.colorSpace == 2;
        if (jfif) {
            EXPECT_EQ(r.FDpiX, 300);
            EXPECT_EQ(r.FDpiY, 200);
        }
        std::vector<int> types;
        // 0xEE is the library's own colour marker, present for some colour spaces and not others,
        // so it is left out. The list then shows that the written markers keep their order and
        // that the JFIF header is not reported as a further 0xE0.
        for (const auto& m : r.FJpegMarkers)
            if (m.Type != 0xEE) types.push_back(m.Type);
        EXPECT_EQ(types, (std::vector<int>{0xFE, 0xE0}));
        ASSERT_GE(r.FJpegMarkers.size(), 2u);
        // Counted from the end because a colour marker may stand before the written ones.
        EXPECT_EQ(r.FJpegMarkers[r.FJpegMarkers.size() - 2].Data, Str("a comment"));
        // A gray file has lost the colours, so its pixels can't be held against the source.
        if (c.samples != 1) {
            EXPECT_LE(MaxDiff(src, b), 24);
        }
    }

    // A 1-bit bitmap is written as 24-bit without changing the caller's.
    TPxBitmap bw;
    bw.Allocate(16, 8, Pixel1Bit);
    bw.Fill(255);
    TIOParamsVals pb;
    const Bytes j = WriteWith(WriteJPEGCodec, bw, pb);
    EXPECT_EQ(bw.GetPixelFormat(), Pixel1Bit);
    TPxBitmap bwBack;
    TIOParamsVals qb;
    ASSERT_FALSE(ReadBytes(ReadJPEGCodec, j, bwBack, qb).aborting);
    EXPECT_EQ(Px(bwBack, 3, 3), 0xFFFFFFu);
}

TEST(JPEGRead, NothingOfAnEarlierFileSurvivesAFailedOrPlainRead) {
    TPxBitmap src;
    MakePhoto(src, 24, 16);
    TIOParamsVals wp;
    wp.FDpiX = wp.FDpiY = 300;
    wp.FJpegMarkers.push_back(TIOMarker{0xFE, Str("earlier")});
    const Bytes withMarkers = WriteWith(WriteJPEGCodec, src, wp);
    TIOParamsVals rgb;
    rgb.FJpegColorSpace = 0; // an Adobe marker instead of the JFIF header
    struct Case {
        const char* name;
        Bytes file;
        bool fails;
    } cases[] = {
        {"header cut short", FileBytes(Fx("bad_trunc_header.jpg")), true},
        {"frame too large", FileBytes(Fx("bad_huge.jpg")), true},
        {"two components", TwoComponentJpeg(8, 8), true},
        {"no JFIF header", WriteWith(WriteJPEGCodec, src, rgb), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TIOParamsVals p;
        TPxBitmap b;
        // The same p goes through both reads. The first fills it with a marker and a resolution,
        // and the assertions after it make sure there is something that could wrongly survive.
        ASSERT_FALSE(ReadBytes(ReadJPEGCodec, withMarkers, b, p).aborting);
        ASSERT_EQ(p.FJpegMarkers.size(), 1u);
        ASSERT_EQ(p.FDpiX, 300);
        TPxBitmap b2;
        auto r = ReadBytes(ReadJPEGCodec, c.file, b2, p);
        EXPECT_EQ(r.aborting, c.fails) << r.error;
        for (const auto& m : p.FJpegMarkers) EXPECT_NE(m.Data, Str("earlier"));
        if (!c.fails) {
            // No JFIF header: no resolution in the file, the screen's.
            EXPECT_EQ(p.FDpiX, ScreenDpiX);
            EXPECT_EQ(p.FDpiY, ScreenDpiY);
        }
    }
}

TEST(JPEGRead, OutputNeitherGrayNorColourIsRefused) {
    const Bytes jpg = TwoComponentJpeg(16, 8);
    for (bool paramsOnly : {false, true}) {
        SCOPED_TRACE(paramsOnly);
        TPxBitmap b;
        // Size and fill differ from the 16 x 8 file, so a reader that touched the bitmap before
        // refusing would show up in the width or the pixel below.
        b.Allocate(3, 2, Pixel24RGB);
        b.Fill(0x123456);
        const uint32_t before = Px(b, 0, 0);
        TIOParamsVals p;
        auto r = ReadBytes(ReadJPEGCodec, jpg, b, p, paramsOnly);
        EXPECT_TRUE(r.aborting);
        EXPECT_NE(r.error.find("components (2)"), std::string::npos) << r.error;
        EXPECT_EQ(b.GetWidth(), 3);
        EXPECT_EQ(Px(b, 0, 0), before);
    }
}

} // namespace jpeg_test
