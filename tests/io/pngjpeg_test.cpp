// PNG and JPEG codecs against pixels other decoders give for the same files
// (made by data/png/ and data/jpeg/make_fixtures.sh), round trips, options and a
// corpus of malformed files.
#include "iotest.h"

#include "io/imagingio.h"
#include "io/codecs/jpeg/jpeg.h"
#include "io/codecs/png/png.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <jpeglib.h>
#include <zlib.h>

using namespace sx;
using namespace iotest;

namespace {

// A fixture of data/png/ or, failing that, data/jpeg/.
std::string Fx(const std::string& name) {
    // The PNG folder wins when both hold the name. The fallback path isn't checked, so a name
    // found in neither folder still yields a path under jpeg/.
    const std::string png = std::string(SELTRIX_TEST_DATA) + "/png/" + name;
    return std::filesystem::exists(png) ? png : std::string(SELTRIX_TEST_DATA) + "/jpeg/" + name;
}

// Binary mode keeps line-ending bytes intact. A file that can't be opened gives an empty vector
// rather than an error, so a missing fixture shows up as a failure in the codec that reads it.
Bytes FileBytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), {});
}

// Runs a reader over an in-memory copy of the file and returns what RunCodec reports. The params
// go both ways: callers set options such as FJpegScale in them beforehand and read the decoded
// properties afterwards. The abort flag comes from RunCodec and is wired into the progress record,
// so a test sees a failed read through the result's aborting field.
ReadResult ReadBytes(TPxCodecReadProc proc, const Bytes& bytes, TPxBitmap& b, TIOParamsVals& p,
                     bool paramsOnly = false) {
    return RunCodec([&](bool& ab) {
        TMemoryStream ms(bytes);
        TPxProgressRec pr;
        pr.Aborting = &ab;
        TPxReadArgs args;
        args.paramsOnly = paramsOnly;
        // The codec is told the full length of the data, which here equals the stream's size
        // because reading starts at position 0.
        args.size = static_cast<int64_t>(bytes.size());
        proc(ms, b, p, pr, args);
    });
}

ReadResult ReadFile(TPxCodecReadProc proc, const std::string& name, TPxBitmap& b, TIOParamsVals& p) {
    return ReadBytes(proc, FileBytes(Fx(name)), b, p);
}

// Largest difference of any channel of any pixel; sizes must agree.
int MaxDiff(TPxBitmap& a, TPxBitmap& b) {
    EXPECT_EQ(a.GetWidth(), b.GetWidth());
    EXPECT_EQ(a.GetHeight(), b.GetHeight());
    // EXPECT lets the function run on, so this return is what keeps the loop below from indexing
    // past the smaller picture. 999 lies above the largest possible channel difference of 255 and
    // so fails whatever tolerance the caller compares it with.
    if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight()) return 999;
    int worst = 0;
    auto pa = Pixels(a), pb = Pixels(b);
    // The two pixel lists are walked in step, and the shifts 0, 8 and 16 pick out the three colour
    // bytes. Alpha takes no part in the result, so tests that care about it compare the alpha
    // plane separately.
    for (size_t i = 0; i < pa.size(); ++i)
        for (int sh = 0; sh < 24; sh += 8)
            worst = std::max(worst, std::abs(int((pa[i] >> sh) & 0xFF) - int((pb[i] >> sh) & 0xFF)));
    return worst;
}

// A failed ASSERT leaves just this helper, not the calling test. The caller then goes on with
// whatever is in the bitmap, and for a fresh one the size check in MaxDiff reports the mismatch.
void LoadRef(const std::string& name, TPxBitmap& b) {
    TIOParamsVals p;
    auto r = ReadFile(ReadPXMCodec, name, b, p);
    ASSERT_FALSE(r.aborting) << name << ": " << r.error;
}

// A smooth picture with some texture, like a photograph.
void MakePhoto(TPxBitmap& b, int w, int h) {
    b.Allocate(w, h, Pixel24RGB);
    // The fixed seed makes the picture depend on its size alone, so repeated runs encode the same
    // pixels and size or tolerance checks stay reproducible.
    uint32_t seed = 12345;
    for (int y = 0; y < h; ++y) {
        uint8_t* row = b.Scanline(y);
        for (int x = 0; x < w; ++x) {
            seed = seed * 1664525u + 1013904223u;
            // The top three bits of the generator give noise from 0 to 7. The ramps below stop at
            // 240 or 200, so the largest sum is 247 and the cast to a byte cannot wrap and create
            // a hard edge.
            const int n = int(seed >> 29);
            // The max guards the division for a picture one pixel wide, and the next line does the
            // same for one pixel high.
            row[3 * x] = uint8_t(x * 240 / std::max(w - 1, 1) + n);
            row[3 * x + 1] = uint8_t(y * 200 / std::max(h - 1, 1) + n);
            row[3 * x + 2] = uint8_t((x + y) * 240 / (w + h) + n);
        }
    }
}

// Chunks of a PNG file in order, as (type, data).
std::vector<std::pair<std::string, Bytes>> Chunks(const Bytes& png) {
    std::vector<std::pair<std::string, Bytes>> out;
    // Skips the 8-byte signature. A chunk takes 12 bytes besides its data: 4 of length, 4 of type
    // and 4 of checksum, so fewer than 12 remaining bytes end the walk.
    for (size_t i = 8; i + 12 <= png.size();) {
        const size_t n = size_t(png[i]) << 24 | size_t(png[i + 1]) << 16 | size_t(png[i + 2]) << 8 | png[i + 3];
        // A length that runs past the end of the file stops the walk and keeps the chunks found so
        // far. Checksums are not looked at.
        if (i + 12 + n > png.size()) break;
        out.emplace_back(std::string(png.begin() + long(i) + 4, png.begin() + long(i) + 8),
                         Bytes(png.begin() + long(i) + 8, png.begin() + long(i + 8 + n)));
        i += 12 + n;
    }
    return out;
}

// The filter-type byte of every row of an 8-bit PNG with `bpp` bytes a
// pixel, pass by pass for Adam7, from the inflated image data.
std::vector<int> RowFilters(const Bytes& png, int bpp) {
    // One zlib stream may be split over several IDAT chunks, so their data is joined in file order
    // before inflating. An empty result from this function means the header or the image data
    // could not be used.
    Bytes idat, ihdr;
    for (const auto& [type, data] : Chunks(png)) {
        if (type == "IHDR") ihdr = data;
        if (type == "IDAT") idat.insert(idat.end(), data.begin(), data.end());
    }
    if (ihdr.size() != 13) return {};
    auto be32 = [&](int i) { return int(ihdr[i]) << 24 | int(ihdr[i + 1]) << 16 | int(ihdr[i + 2]) << 8 | ihdr[i + 3]; };
    const int w = be32(0), h = be32(4);
    struct Pass { int x0, y0, dx, dy; };
    std::vector<Pass> passes = {{0, 0, 1, 1}};
    // Byte 12 of IHDR is the interlace method. When it is set, the single full-size pass is
    // replaced by Adam7's seven, given as first column, first row, column step and row step.
    if (ihdr[12]) passes = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    std::vector<std::pair<int, int>> rows; // (row count, row bytes with the filter byte)
    size_t total = 0;
    for (const Pass& ps : passes) {
        // Rounds up so that a partly filled last step still counts. For a width of 53 the second
        // pass starts at column 4 with step 8: (53 - 4 + 7) / 8 = 7 columns, namely 4, 12 and so
        // on up to 52.
        const int pw = (w - ps.x0 + ps.dx - 1) / ps.dx, ph = (h - ps.y0 + ps.dy - 1) / ps.dy;
        // A pass without pixels has no rows in the stream, not even filter bytes, so counting it
        // would shift the later offsets.
        if (pw <= 0 || ph <= 0) continue;
        rows.emplace_back(ph, 1 + pw * bpp);
        total += size_t(ph) * size_t(1 + pw * bpp);
    }
    // The spare byte exposes a stream that is too long: one extra byte makes len differ from
    // total, and more than one makes uncompress fail for lack of room.
    Bytes raw(total + 1);
    uLongf len = static_cast<uLongf>(raw.size());
    if (uncompress(raw.data(), &len, idat.data(), static_cast<uLong>(idat.size())) != Z_OK || len != total) return {};
    std::vector<int> filters;
    size_t at = 0;
    // Steps from row start to row start; the byte found there is the row's filter type. With 53
    // pixels of 3 bytes, a row of a non-interlaced file advances the offset by 160.
    for (const auto& [count, bytes] : rows)
        for (int r = 0; r < count; ++r, at += size_t(bytes)) filters.push_back(raw[at]);
    return filters;
}

// A stream of two components, a colour space no decoder knows, from the
// library's own compressor.
Bytes TwoComponentJpeg(int w, int h) {
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    // The error manager has to be in place before jpeg_create_compress, which may already report
    // errors through it.
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    // Starting from a null buffer makes jpeg_mem_dest allocate one and grow it as needed. It then
    // belongs to this function, which frees it at the end.
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = JDIMENSION(w);
    c.image_height = JDIMENSION(h);
    c.input_components = 2;
    // The input colour space must be set before jpeg_set_defaults, which derives the stream's
    // colour space and its components from it.
    c.in_color_space = JCS_UNKNOWN;
    jpeg_set_defaults(&c);
    jpeg_start_compress(&c, TRUE);
    // Two samples a pixel, interleaved. The values assigned below wrap at 256, which is harmless
    // because the tests using this stream expect it to be refused.
    std::vector<JSAMPLE> row(size_t(w) * 2);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < 2 * w; ++x) row[size_t(x)] = JSAMPLE(x * 7 + y * 13);
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    // The pointer and the size are final once jpeg_finish_compress has flushed the output. The
    // copy must be taken before the free below, as jpeg_destroy_compress does not release this
    // buffer.
    Bytes b(out, out + size);
    jpeg_destroy_compress(&c);
    std::free(out);
    return b;
}

} // namespace

// Decodes each fixture and compares it with a reference picture loaded through the PNM reader,
// then checks the reported depth, sample count and interlacing. The 16-bit file is allowed a
// difference of 1, since reducing samples to 8 bits can round either way.
TEST(PNGRead, FixturesMatchOtherDecoders) {
    struct Case {
        const char* file;
        const char* ref;
        int tolerance;
        TPxBitmapPixelFormat format;
        int bits, samples;
        bool interlaced;
    } cases[] = {
        {"rgb8.png", "base.ppm", 0, Pixel24RGB, 8, 3, false},
        {"rgb8_adam7.png", "base.ppm", 0, Pixel24RGB, 8, 3, true},
        {"gray8.png", "gray8_ref.pgm", 0, Pixel24RGB, 8, 1, false},
        {"gray1.png", "gray1_ref.pbm", 0, Pixel1Bit, 1, 1, false},
        {"pal4.png", "pal4_src.ppm", 0, Pixel24RGB, 4, 1, false},
        {"rgb16.png", "rgb16_ref.ppm", 1, Pixel24RGB, 16, 3, false},
        {"rgba.png", "base.ppm", 0, Pixel24RGB, 8, 4, false},
        {"rgba_adam7.png", "base.ppm", 0, Pixel24RGB, 8, 4, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        TPxBitmap b, ref;
        TIOParamsVals p;
        auto r = ReadFile(ReadPNGCodec, c.file, b, p);
        ASSERT_FALSE(r.aborting) << r.error;
        LoadRef(c.ref, ref);
        EXPECT_EQ(b.GetPixelFormat(), c.format);
        EXPECT_LE(MaxDiff(b, ref), c.tolerance);
        EXPECT_EQ(p.FBitsPerSample, c.bits);
        EXPECT_EQ(p.FSamplesPerPixel, c.samples);
        EXPECT_EQ(p.FPNGInterlaced, c.interlaced);
        // An alpha plane must exist for the four-sample files and must be absent for the others,
        // so a reader that adds an opaque plane by default fails here.
        EXPECT_EQ(b.HasAlphaChannel(), c.samples == 4);
        if (c.samples == 4) {
            TPxBitmap alpha;
            LoadRef("alpha.pgm", alpha);
            TPxBitmap* a = b.GetAlphaChannel();
            // The flag must be false after reading a file with varying alpha. The plane holds one
            // byte a pixel, and it is compared with the low channel of the gray reference.
            EXPECT_FALSE(a->GetFull());
            for (int y = 0; y < b.GetHeight(); ++y)
                for (int x = 0; x < b.GetWidth(); ++x)
                    ASSERT_EQ(a->Scanline(y)[x], Px(alpha, x, y) & 0xFF) << x << "," << y;
        }
    }
    // The palette file keeps its colour table.
    TPxBitmap b;
    TIOParamsVals p;
    ReadFile(ReadPNGCodec, "pal4.png", b, p);
    // The pixels arrive as 24-bit, so the table in the params is where the file's 12 palette
    // entries can still be seen. The count and the vector's length have to agree.
    EXPECT_EQ(p.FColorMapCount, 12);
    EXPECT_EQ(p.FColorMap.size(), 12u);
}

// Covers baseline, progressive, gray and CMYK files, and the same file at four scales. The scale
// option is an index and not a divisor: 1, 2, 3 and 4 stand for denominators 1, 2, 4 and 8.
TEST(JPEGRead, FixturesMatchDjpeg) {
    struct Case {
        const char* file;
        const char* ref;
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
        p.FJpegScale = static_cast<uint8_t>(c.scale);
        auto r = ReadFile(ReadJPEGCodec, c.file, b, p);
        ASSERT_FALSE(r.aborting) << r.error;
        LoadRef(c.ref, ref);
        EXPECT_EQ(b.GetPixelFormat(), Pixel24RGB);
        EXPECT_LE(MaxDiff(b, ref), c.tolerance);
        EXPECT_EQ(p.FSamplesPerPixel, c.samples);
        EXPECT_EQ(p.FJpegProgressive, c.progressive);
        // The original width stays 37 at every scale, while FWidth and FHeight follow the reduced
        // output and so must match the reference's size.
        EXPECT_EQ(p.FOriginalWidth, 37);
        EXPECT_EQ(p.FWidth, ref.GetWidth());
        EXPECT_EQ(p.FHeight, ref.GetHeight());
        EXPECT_EQ(p.FJpegScaleDenom, c.denom);
        EXPECT_EQ(p.FJpegWarningTot, 0);
    }
}

// The JPEG and binary PNM readers do not clear the image up front: rows a
// stop leaves unread must still come out cleared, and every row's padding too.
TEST(Readers, StoppedEarlyLeaveTheRestClearedAndPaddingZero) {
    TPxBitmap src;
    MakePhoto(src, 37, 19);
    TIOParamsVals wp;
    // The same params are changed in steps to get three formats from one picture: 1 bit with one
    // sample for P4, 8 bits with one sample for P5, and 8 bits with three samples for P6. Each
    // file has to be written before the next change, and the P6 one is written while the table
    // below is built.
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
                // The inner scope frees this bitmap before the reader runs, so a row left
                // uncleared has a good chance of showing 0xAB bytes instead of zeros that were
                // there by luck.
                TPxBitmap junk;
                junk.Allocate(37, 37, Pixel24RGB);
                junk.Fill(0xABABAB);
            }
            TIOParamsVals p;
            return RunCodec([&](bool& ab) {
                TMemoryStream ms(c.file);
                TPxProgressRec pr;
                pr.Aborting = &ab;
                int calls = 0;
                // Raises the abort flag on the given callback and keeps it raised afterwards. The
                // count is 1 at the first call, so a stopAfter of 0 matches no call and the
                // picture is read to its end.
                pr.OnProgress = [&](void*, int) { ab = ab || ++calls == stopAfter; };
                TPxReadArgs args;
                args.size = static_cast<int64_t>(c.file.size());
                c.proc(ms, b, p, pr, args);
            });
        };
        TPxBitmap full, part;
        ASSERT_FALSE(read(full, 0).aborting);
        // Stopping at the second callback must leave exactly two finished rows, which ties this
        // test to one progress call per row. A reader that reported less often would need
        // different numbers here.
        EXPECT_TRUE(read(part, 2).aborting);
        ASSERT_EQ(part.GetHeight(), full.GetHeight());
        ASSERT_GT(full.GetHeight(), 2);
        const int rowLen = full.GetRowLen();
        // Bytes of a row that carry pixels: for a width of 37 that is 5 at 1 bit and 111 at 24
        // bits. Whatever follows up to the row length is padding and has to be zero.
        const int used = full.GetPixelFormat() == Pixel1Bit ? (full.GetWidth() + 7) / 8 : full.GetWidth() * 3;
        ASSERT_LT(used, rowLen) << "the case needs row padding";
        const Bytes zeros(static_cast<size_t>(rowLen), 0);
        for (int y = 0; y < full.GetHeight(); ++y) {
            SCOPED_TRACE(y);
            const uint8_t* f = full.Scanline(y);
            const uint8_t* q = part.Scanline(y);
            EXPECT_EQ(Bytes(f + used, f + rowLen), Bytes(zeros.begin() + used, zeros.end()));
            // The first two rows must equal the full read, padding included, and the remaining
            // ones must be zero over their whole length.
            if (y < 2) EXPECT_EQ(Bytes(q, q + rowLen), Bytes(f, f + rowLen));
            else EXPECT_EQ(Bytes(q, q + rowLen), zeros);
        }
    }
}

TEST(JPEGRead, CMYKFormulasBothWays) {
    // The samples are inverted, so 255 means no ink. The third pixel gives red 255 * 200 / 255 =
    // 200, green 128 * 200 / 255 = 100 and blue 0, stored in the order blue, green, red.
    const uint8_t cmyk[] = {255, 255, 255, 255, 0, 0, 0, 0, 255, 128, 0, 200};
    uint8_t bgr[9];
    InvertedCMYKToBGR(cmyk, bgr, 3);
    EXPECT_EQ(Bytes(bgr, bgr + 9), (Bytes{255, 255, 255, 0, 0, 0, 0, 128 * 200 / 255, 200}));
    const uint8_t in[] = {0, 0, 0, 10, 20, 40};
    uint8_t out[8];
    BGRToInvertedCMYK(in, out, 2);
    // The black value is the pixel's largest channel and the others are scaled to it. For blue 10,
    // green 20, red 40 that is 40, then 40 * 255 / 40 = 255, 20 * 255 / 40 = 127 and 10 * 255 / 40
    // = 63, cut to whole numbers. A black pixel expects 1 rather than 0 as its last sample, and
    // still converts back to black.
    EXPECT_EQ(Bytes(out, out + 8), (Bytes{0, 0, 0, 1, 255, 127, 63, 40}));
}

TEST(JPEGRead, StartSearchDensityAndAutomaticScale) {
    const Bytes jpg = FileBytes(Fx("ycc.jpg"));
    // Puts filler bytes in front of the start marker: 99 of them are skipped, while 100 make the
    // read fail with a message. The two values pin the limit from both sides.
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
        // Checks that the JFIF header comes first in the file. The fixed offsets patched below
        // would otherwise overwrite some other marker's data.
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
        // Zero asks for the automatic choice, with FWidth and FHeight as the request. The reader
        // overwrites both with the resulting size, so each case needs fresh params.
        p.FJpegScale = 0;
        p.FWidth = q.w;
        p.FHeight = q.h;
        ASSERT_FALSE(ReadBytes(ReadJPEGCodec, bigJpg, b, p, true).aborting);
        EXPECT_EQ(p.FJpegScaleDenom, q.denom) << q.w << "x" << q.h;
        EXPECT_EQ(p.FWidth, q.outW);
        EXPECT_EQ(b.GetWidth(), 0) << "params only leaves the bitmap alone";
    }
}

// Loads the damaged files through the component instead of calling a codec, so format detection
// and error reporting are covered as well.
TEST(Malformed, EveryBadFileFailsWithAMessageOrReadsWithWarnings) {
    struct Case {
        const char* file;
        bool mayReadWithWarnings;
    } cases[] = {
        {"bad_trunc_half.png", false}, {"bad_trunc_header.png", false}, {"bad_bad_idat_crc.png", false},
        {"bad_zero_width.png", false}, {"bad_huge.png", false},         {"bad_bad_depth.png", false},
        {"bad_no_idat.png", false},    {"bad_trunc_half.jpg", true},     {"bad_trunc_header.jpg", false},
        {"bad_soi_only.jpg", false},   {"bad_huge.jpg", false},          {"bad_garbage_scan.jpg", true},
        {"bad_bad_ihdr_crc.png", false}, {"bad_bad_plte_crc.png", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        TImagingIO io;
        TPxBitmap b;
        io.AttachPxBitmap(&b);
        io.LoadFromFile(Fx(c.file));
        // A file marked true has two acceptable outcomes: it aborts with a message, or it reads at
        // full width and counts at least one warning. One marked false has to abort.
        if (c.mayReadWithWarnings && !io.Aborting) {
            EXPECT_GT(io.Params.FJpegWarningTot, 0);
            EXPECT_EQ(b.GetWidth(), 37);
        } else {
            EXPECT_TRUE(io.Aborting);
            EXPECT_FALSE(io.LastError().empty());
        }
    }
}

TEST(PNGWrite, LosslessRoundTripsForEveryOption) {
    TPxBitmap src;
    MakePhoto(src, 53, 31);
    // Runs 24 combinations. Filter and level may change the file's size but not a pixel, so the
    // allowed difference is zero even for this noisy picture.
    for (bool interlaced : {false, true})
        for (int filter : {0, 1, 2, 3})
            for (int level : {0, 5, 9}) {
                SCOPED_TRACE(testing::Message() << interlaced << " " << filter << " " << level);
                TIOParamsVals p;
                p.FPNGInterlaced = interlaced;
                p.FPNGFilter = uint8_t(filter);
                p.FPNGCompression = level;
                p.FDpiX = p.FDpiY = 300;
                Bytes png = WriteWith(WritePNGCodec, src, p);
                TPxBitmap back;
                TIOParamsVals q;
                ASSERT_FALSE(ReadBytes(ReadPNGCodec, png, back, q).aborting);
                EXPECT_EQ(MaxDiff(src, back), 0);
                EXPECT_EQ(q.FPNGInterlaced, interlaced);
                // PNG stores whole pixels per metre, so 300 per inch is written as 11811 and
                // converts back to 299.9994. The expected 300 therefore needs rounding on reading,
                // not truncation.
                EXPECT_EQ(q.FDpiX, 300);
            }
}

TEST(PNGWrite, ChunksAtTheImageDepth) {
    TPxBitmap src;
    MakePhoto(src, 20, 10);
    TIOParamsVals p;
    p.FDpiX = 300;
    p.FDpiY = 150;
    p.FPNGBackground = TRGBTriple{30, 20, 10}; // blue, green, red
    const Bytes png = WriteWith(WritePNGCodec, src, p);
    // Returns the offset of the chunk's data, just behind its 4-byte type. Zero can stand for "not
    // found" because a hit lies at 12 or later.
    auto find = [&](const char* tag) {
        for (size_t i = 8; i + 8 <= png.size(); ++i)
            if (std::equal(tag, tag + 4, png.begin() + long(i))) return i + 4;
        return size_t(0);
    };
    auto be32 = [&](size_t i) { return uint32_t(png[i]) << 24 | uint32_t(png[i + 1]) << 16 | png[i + 2] << 8 | png[i + 3]; };
    size_t phys = find("pHYs");
    ASSERT_NE(phys, 0u);
    // 300 / 0.0254 is 11811.02 and 150 / 0.0254 is 5905.51. The second value is the telling one:
    // it is expected as 5906, so the writer must round to nearest.
    EXPECT_EQ(be32(phys), 11811u);
    EXPECT_EQ(be32(phys + 4), 5906u);
    // Unit 1 marks the two densities as pixels per metre; with 0 they would be a mere aspect
    // ratio.
    EXPECT_EQ(png[phys + 8], 1);
    size_t bkgd = find("bKGD");
    ASSERT_NE(bkgd, 0u);
    // bKGD holds red, green and blue as 16-bit numbers even in an 8-bit file. The values must stay
    // at the 8-bit scale, so red 10 is stored as 0, 10 and not spread over both bytes.
    EXPECT_EQ(Bytes(png.begin() + long(bkgd), png.begin() + long(bkgd) + 6), (Bytes{0, 10, 0, 20, 0, 30}));
}

TEST(PNGWrite, PaletteOneBitAndAlpha) {
    // At most 255 colours: a palette whose entry 0 is the background and exact colours behind it.
    TPxBitmap src;
    Make24(src, 4, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0x123456, 0xFF0000, 0xFFFFFF, 0x000000, 0x0000FF});
    TIOParamsVals p;
    p.FSamplesPerPixel = 1;
    p.FBitsPerSample = 8;
    p.FPNGBackground = TRGBTriple{1, 2, 3};
    Bytes png = WriteWith(WritePNGCodec, src, p);
    TPxBitmap back;
    TIOParamsVals q;
    ASSERT_FALSE(ReadBytes(ReadPNGCodec, png, back, q).aborting);
    EXPECT_EQ(Pixels(back), Pixels(src));
    EXPECT_EQ(q.FSamplesPerPixel, 1);
    // The eight pixels hold six distinct colours, and the background adds a seventh entry that no
    // pixel uses.
    ASSERT_GE(q.FColorMapCount, 7);
    // The triple lists blue first, so the background 1, 2, 3 has red 3 and blue 1. Checking both
    // ends catches swapped channels.
    EXPECT_EQ(q.FColorMap[0].rgbtRed, 3);
    EXPECT_EQ(q.FColorMap[0].rgbtBlue, 1);

    // Black and white stays 1 bit both ways.
    TPxBitmap bw;
    Make24(bw, 11, 3, std::vector<uint32_t>(33, 0xFFFFFF));
    bw.ConvertPixelFormat(Pixel1Bit);
    // The mix of black and white pixels would reveal a reader or writer that swaps the two values,
    // which a plain white picture could hide from a format check alone.
    bw.FillRect(2, 0, 5, 1, 0);
    TIOParamsVals p1;
    p1.FBitsPerSample = 1;
    p1.FSamplesPerPixel = 1;
    png = WriteWith(WritePNGCodec, bw, p1);
    TPxBitmap bwBack;
    TIOParamsVals q1;
    ASSERT_FALSE(ReadBytes(ReadPNGCodec, png, bwBack, q1).aborting);
    EXPECT_EQ(bwBack.GetPixelFormat(), Pixel1Bit);
    EXPECT_EQ(Pixels(bwBack), Pixels(bw));

    // An alpha channel goes out as RGBA and comes back.
    TPxBitmap rgba;
    MakePhoto(rgba, 9, 7);
    TPxBitmap* a = rgba.GetAlphaChannel();
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 9; ++x) a->Scanline(y)[x] = uint8_t(x * 30 + y);
    a->SetFull(false);
    TIOParamsVals p2;
    // The params are left at their defaults: the fourth sample is written because the bitmap has
    // an alpha channel, not because an option asks for it.
    png = WriteWith(WritePNGCodec, rgba, p2);
    TPxBitmap rgbaBack;
    TIOParamsVals q2;
    ASSERT_FALSE(ReadBytes(ReadPNGCodec, png, rgbaBack, q2).aborting);
    EXPECT_EQ(q2.FSamplesPerPixel, 4);
    EXPECT_EQ(MaxDiff(rgba, rgbaBack), 0);
    ASSERT_TRUE(rgbaBack.HasAlphaChannel());
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 9; ++x) EXPECT_EQ(rgbaBack.GetAlphaChannel()->Scanline(y)[x], uint8_t(x * 30 + y));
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
        // One comment marker and one extra APP0. The latter shares its code with the JFIF header,
        // so the reader must keep it while leaving the header itself out of the marker list.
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
        // The APP14 colour marker that the library adds to some streams is left out of the
        // comparison. The two markers supplied by the caller must come back in the order they were
        // given.
        for (const auto& m : r.FJpegMarkers)
            if (m.Type != 0xEE) types.push_back(m.Type);
        EXPECT_EQ(types, (std::vector<int>{0xFE, 0xE0}));
        ASSERT_GE(r.FJpegMarkers.size(), 2u);
        // Counted from the end, because an APP14 marker in front of the caller's two would shift
        // the indices from the start.
        EXPECT_EQ(r.FJpegMarkers[r.FJpegMarkers.size() - 2].Data, Str("a comment"));
        // A gray stream has lost its colours, so comparing it with the coloured source would say
        // nothing about the codec.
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

TEST(Component, PNGSaveAndReloadIsPixelIdenticalAndDetected) {
    TPxBitmap src;
    MakePhoto(src, 41, 27);
    const std::string png = TempPath("pngjpeg_roundtrip.png");
    const std::string jpg = TempPath("pngjpeg_roundtrip.jpg");
    {
        // The saver is confined to this scope, and the file is loaded by a second component into
        // another bitmap, so no pixels or params can carry over from the first.
        TImagingIO io;
        io.AttachPxBitmap(&src);
        io.SaveToFile(png);
        ASSERT_FALSE(io.Aborting) << io.LastError();
        io.SaveToFile(jpg);
        ASSERT_FALSE(io.Aborting) << io.LastError();
    }
    TPxBitmap back;
    TImagingIO io;
    io.AttachPxBitmap(&back);
    io.LoadFromFile(png);
    ASSERT_FALSE(io.Aborting) << io.LastError();
    EXPECT_EQ(back.GetPixelFormat(), Pixel24RGB);
    EXPECT_EQ(MaxDiff(src, back), 0);
    for (const auto& f : {png, jpg}) {
        TFileStream s(f, TFileStream::fmOpenRead);
        // Detection gets an open stream and no file name, so the result has to come from the bytes
        // written.
        EXPECT_EQ(DetectStreamFormat(s), f == png ? iffPNG : iffJPEG);
    }
    std::remove(png.c_str());
    std::remove(jpg.c_str());
}

TEST(PNGRead, CriticalChunkCRCErrorsFailAncillaryOnesAreDropped) {
    for (const char* f : {"bad_bad_ihdr_crc.png", "bad_bad_plte_crc.png"}) {
        SCOPED_TRACE(f);
        TPxBitmap b;
        TIOParamsVals p;
        auto r = ReadFile(ReadPNGCodec, f, b, p);
        EXPECT_TRUE(r.aborting);
        // The message must name the checksum. A generic failure would not show that the check
        // itself stopped the read.
        EXPECT_NE(r.error.find("CRC"), std::string::npos) << r.error;
    }
    // A wrong gAMA checksum costs that chunk, not the picture.
    Bytes png = FileBytes(Fx("rgb8.png"));
    const auto at = std::search(png.begin(), png.end(), std::begin("gAMA"), std::begin("gAMA") + 4);
    ASSERT_NE(at, png.end());
    // The iterator points at the chunk type. Four type bytes and the four data bytes of gAMA
    // precede the checksum, so index 8 is its first byte, and flipping one bit there leaves the
    // gamma value intact.
    at[4 + 4] ^= 0x01;
    TPxBitmap b, ref;
    TIOParamsVals p;
    auto r = ReadBytes(ReadPNGCodec, png, b, p);
    ASSERT_FALSE(r.aborting) << r.error;
    LoadRef("base.ppm", ref);
    EXPECT_EQ(MaxDiff(b, ref), 0);
}

// Cuts an interlaced file in the middle and expects an error together with the pixels already
// decoded, with and without alpha.
TEST(PNGRead, ErrorInALaterPassKeepsTheEarlierPasses) {
    for (bool alpha : {false, true}) {
        SCOPED_TRACE(alpha);
        TPxBitmap src;
        MakePhoto(src, 200, 120);
        if (alpha) {
            TPxBitmap* a = src.GetAlphaChannel();
            for (int y = 0; y < 120; ++y)
                for (int x = 0; x < 200; ++x) a->Scanline(y)[x] = uint8_t(x + 3 * y);
            a->SetFull(false);
        }
        TIOParamsVals wp;
        wp.FPNGInterlaced = true;
        wp.FPNGCompression = 0; // stored: the file's first half holds the first half of the passes' data
        Bytes png = WriteWith(WritePNGCodec, src, wp);
        // The cut falls at about half the data, well behind the first five passes, so a correct
        // reader has all of them before it meets the end.
        png.resize(png.size() / 2);
        TPxBitmap b;
        TIOParamsVals p;
        auto r = ReadBytes(ReadPNGCodec, png, b, p);
        EXPECT_TRUE(r.aborting);
        EXPECT_FALSE(r.error.empty());
        // The bitmap must keep its full size and its alpha channel after the failure, otherwise
        // the pixel checks below would read outside it.
        ASSERT_EQ(b.GetWidth(), 200);
        ASSERT_EQ(b.HasAlphaChannel(), alpha);
        // Passes 1 to 5 (a quarter of the data) deliver every pixel of even x and y.
        for (int y = 0; y < 120; y += 2)
            for (int x = 0; x < 200; x += 2) {
                ASSERT_EQ(Px(b, x, y), Px(src, x, y)) << x << "," << y;
                if (alpha) {
                    ASSERT_EQ(b.GetAlphaChannel()->Scanline(y)[x], uint8_t(x + 3 * y)) << x << "," << y;
                }
            }
    }
}

TEST(PNGDetect, TheFirstFourSignatureBytesDecide) {
    const Bytes sig = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    struct Case {
        Bytes bytes;
        bool png;
    } cases[] = {
        {sig, true},
        {Bytes{0x89, 'P', 'N', 'G', 0, 0, 0, 0, 0}, true},
        {Bytes{0x89, 'P', 'N', 'G'}, true},
        {Bytes{0x89, 'P', 'N', 'g', '\r', '\n', 0x1A, '\n'}, false},
        {Bytes{0x89, 'P', 'N'}, false},
    };
    for (const auto& c : cases) {
        // Three foreign bytes in front make sure that detection looks at the current position
        // instead of the stream's start. The position must be back at 3 afterwards, so that the
        // next detector or the reader begins at the same place.
        TMemoryStream ms(Cat(Bytes{1, 2, 3}, c.bytes));
        ms.SetPosition(3);
        EXPECT_EQ(IsPNGStream(ms), c.png) << c.bytes.size();
        EXPECT_EQ(ms.Position(), 3);
    }
    // The rest of a damaged signature is the reader's to report.
    Bytes png = FileBytes(Fx("rgb8.png"));
    // Byte 6 lies behind the four that detection compares, so this file still counts as PNG, and
    // the reader has to refuse it with a message.
    png[6] = 0;
    TPxBitmap b;
    TIOParamsVals p;
    auto r = ReadBytes(ReadPNGCodec, png, b, p);
    EXPECT_TRUE(r.aborting);
    EXPECT_FALSE(r.error.empty());
}

TEST(PNGWrite, FilterOptionHoldsForEveryRowAndTheLevelMatters) {
    TPxBitmap src;
    MakePhoto(src, 53, 31);
    struct Case {
        int option, filterType;
    } cases[] = {{0, 0}, {1, 1}, {2, 4}};
    for (bool interlaced : {false, true})
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << interlaced << " " << c.option);
            TIOParamsVals p;
            p.FPNGInterlaced = interlaced;
            p.FPNGFilter = uint8_t(c.option);
            const std::vector<int> filters = RowFilters(WriteWith(WritePNGCodec, src, p), 3);
            // An empty list from RowFilters would equal the empty expected list below and pass
            // unnoticed. This picture has 31 rows, or 59 when its seven passes are counted
            // separately.
            ASSERT_GE(filters.size(), 31u);
            EXPECT_EQ(filters, std::vector<int>(filters.size(), c.filterType));
        }
    TPxBitmap smooth;
    smooth.Allocate(64, 64, Pixel24RGB);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            uint8_t* px = smooth.Scanline(y) + 3 * x;
            px[0] = uint8_t(x * 4), px[1] = uint8_t(y * 4), px[2] = 90;
        }
    TIOParamsVals stored, best;
    stored.FPNGCompression = 0;
    best.FPNGCompression = 9;
    const size_t storedSize = WriteWith(WritePNGCodec, smooth, stored).size();
    // Uncompressed output must exceed the 12288 bytes of pixels, since filter bytes, block headers
    // and chunks come on top. The smooth ramps then let level 9 get below three quarters of that
    // size.
    EXPECT_GT(storedSize, 64u * 64u * 3u);
    EXPECT_LT(WriteWith(WritePNGCodec, smooth, best).size(), storedSize * 3 / 4);
}

TEST(PNGWrite, OneBitOutputOnlyWhenOneBitIsAsked) {
    TPxBitmap bw;
    Make24(bw, 11, 3, std::vector<uint32_t>(33, 0xFFFFFF));
    bw.ConvertPixelFormat(Pixel1Bit);
    bw.FillRect(2, 0, 5, 1, 0);
    const auto want = Pixels(bw);
    struct Case {
        int bits, samples;
        uint8_t depth, colorType; // IHDR
        TPxBitmapPixelFormat readBack;
        bool interlaced; // packed rows filled in by seven passes
    } cases[] = {{1, 1, 1, 0, Pixel1Bit, false}, {1, 1, 1, 0, Pixel1Bit, true}, {8, 3, 8, 2, Pixel24RGB, false},
                 {8, 1, 8, 3, Pixel24RGB, false}, {4, 1, 8, 3, Pixel24RGB, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " " << c.samples << " " << c.interlaced);
        TIOParamsVals p;
        p.FBitsPerSample = c.bits;
        p.FSamplesPerPixel = c.samples;
        p.FPNGInterlaced = c.interlaced;
        const Bytes png = WriteWith(WritePNGCodec, bw, p);
        ASSERT_GT(png.size(), 26u);
        // Signature, chunk length, chunk type, width and height take 24 bytes, so the depth is
        // byte 24 and the colour type byte 25.
        EXPECT_EQ(png[24], c.depth);
        EXPECT_EQ(png[25], c.colorType);
        EXPECT_EQ(bw.GetPixelFormat(), Pixel1Bit);
        TPxBitmap back;
        TIOParamsVals q;
        ASSERT_FALSE(ReadBytes(ReadPNGCodec, png, back, q).aborting);
        EXPECT_EQ(back.GetPixelFormat(), c.readBack);
        EXPECT_EQ(Pixels(back), want);
    }
    // Two colours asked for at 1 bit: the darker becomes 0.
    TPxBitmap two;
    // 0x2040A0 is the darker of the two, so it must read back as black and both 0xF0E0D0 pixels as
    // white.
    Make24(two, 3, 1, {0xF0E0D0, 0x2040A0, 0xF0E0D0});
    TIOParamsVals p;
    p.FBitsPerSample = 1;
    p.FSamplesPerPixel = 1;
    TPxBitmap back;
    TIOParamsVals q;
    ASSERT_FALSE(ReadBytes(ReadPNGCodec, WriteWith(WritePNGCodec, two, p), back, q).aborting);
    EXPECT_EQ(back.GetPixelFormat(), Pixel1Bit);
    EXPECT_EQ(Pixels(back), (std::vector<uint32_t>{0xFFFFFF, 0, 0xFFFFFF}));
}

TEST(PNGWrite, LibraryErrorsKeepTheLibrarysText) {
    TPxBitmap wide; // libpng refuses rows wider than its default limit of 1,000,000 pixels
    wide.Allocate(1000001, 1, Pixel24RGB);
    TIOParamsVals p;
    std::string msg;
    try {
        WriteWith(WritePNGCodec, wide, p);
    } catch (const EPxImageError& e) {
        msg = e.Message();
    }
    const std::string head = "Error on creating PNG: ";
    // When nothing was thrown the message is still empty, and substr then returns an empty string
    // that fails the comparison, so a missing error is noticed too.
    EXPECT_EQ(msg.substr(0, head.size()), head) << msg;
    EXPECT_NE(msg.find("width"), std::string::npos) << msg; // libpng's own words on what is wrong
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
        // These params are deliberately shared by both reads: the first fills them with a marker
        // and a density, and the second has to replace or clear them even when it fails.
        TIOParamsVals p;
        TPxBitmap b;
        ASSERT_FALSE(ReadBytes(ReadJPEGCodec, withMarkers, b, p).aborting);
        // Confirms that there is something to leave behind. Without it the checks after the second
        // read could pass on params that were empty all along.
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
        // The small filled bitmap shows that the refusal comes before any allocation: its size and
        // its colour must be the same after the failed read, in both modes.
        b.Allocate(3, 2, Pixel24RGB);
        b.Fill(0x123456);
        const uint32_t before = Px(b, 0, 0);
        TIOParamsVals p;
        auto r = ReadBytes(ReadJPEGCodec, jpg, b, p, paramsOnly);
        EXPECT_TRUE(r.aborting);
        // The text has to give the number of components found, so that a user can tell an unusual
        // file from a damaged one.
        EXPECT_NE(r.error.find("components (2)"), std::string::npos) << r.error;
        EXPECT_EQ(b.GetWidth(), 3);
        EXPECT_EQ(Px(b, 0, 0), before);
    }
}
