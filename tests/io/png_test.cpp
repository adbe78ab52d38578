// PNG codec against pixels other decoders give for the same files (made by
// data/png/make_fixtures.sh), round trips, options and malformed files.
#include "iotest.h"

#include "io/codecs/png/png.h"
#include "io/imagingio.h"

#include <gtest/gtest.h>

#include <zlib.h>

// Helpers keep to this file when test files are compiled together.
namespace png_test {

using namespace sx;
using namespace iotest;

namespace {

std::string Fx(const std::string& name) { return Fixture("png", name); }

ReadResult ReadFile(TPxCodecReadProc proc, const std::string& name, TPxBitmap& b, TIOParamsVals& p) {
    return ReadBytes(proc, FileBytes(Fx(name)), b, p);
}

void LoadRef(const std::string& name, TPxBitmap& b) { LoadPxmFile(Fx(name), b); }

// Chunks of a PNG file in order, as (type, data).
std::vector<std::pair<std::string, Bytes>> Chunks(const Bytes& png) {
    std::vector<std::pair<std::string, Bytes>> out;
    // Chunks start after the 8-byte signature. Each one takes 12 bytes besides its data: 4 of
    // length, 4 of type and 4 of CRC. The CRC is stepped over without a check.
    for (size_t i = 8; i + 12 <= png.size();) {
        const size_t n = size_t(png[i]) << 24 | size_t(png[i + 1]) << 16 | size_t(png[i + 2]) << 8 | png[i + 3];
        // A length that runs past the end of the file stops the walk, so a cut file yields the
        // whole chunks before the cut.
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
    Bytes idat, ihdr;
    for (const auto& [type, data] : Chunks(png)) {
        if (type == "IHDR") ihdr = data;
        // The zlib stream may be split between IDAT chunks at any byte, so their data has to be
        // joined in file order before it can be inflated.
        if (type == "IDAT") idat.insert(idat.end(), data.begin(), data.end());
    }
    // IHDR data is 13 bytes: width at 0, height at 4, and the interlace method in the last byte,
    // index 12.
    if (ihdr.size() != 13) return {};
    auto be32 = [&](int i) { return int(ihdr[i]) << 24 | int(ihdr[i + 1]) << 16 | int(ihdr[i + 2]) << 8 | ihdr[i + 3]; };
    const int w = be32(0), h = be32(4);
    struct Pass { int x0, y0, dx, dy; };
    std::vector<Pass> passes = {{0, 0, 1, 1}};
    // The seven Adam7 passes as first column, first row, column step and row step, in the order
    // their rows follow one another in the stream.
    if (ihdr[12]) passes = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    std::vector<std::pair<int, int>> rows; // (row count, row bytes with the filter byte)
    size_t total = 0;
    for (const Pass& ps : passes) {
        // Rounds up to count the columns x0, x0 + dx, ... below w. For w = 53 the second pass has
        // (53 - 4 + 7) / 8 = 7 columns, 4 to 52.
        const int pw = (w - ps.x0 + ps.dx - 1) / ps.dx, ph = (h - ps.y0 + ps.dy - 1) / ps.dy;
        // A pass without pixels has no rows in the stream, not even filter bytes. An image 1 pixel
        // wide gives (1 - 4 + 7) / 8 = 0 columns for the second pass.
        if (pw <= 0 || ph <= 0) continue;
        rows.emplace_back(ph, 1 + pw * bpp);
        total += size_t(ph) * size_t(1 + pw * bpp);
    }
    // With one spare byte, a stream one byte too long shows up as len != total, and a longer one
    // fails in uncompress. Either way the result is empty, so callers have to check the size
    // before they compare filters.
    Bytes raw(total + 1);
    uLongf len = static_cast<uLongf>(raw.size());
    if (uncompress(raw.data(), &len, idat.data(), static_cast<uLong>(idat.size())) != Z_OK || len != total) return {};
    std::vector<int> filters;
    size_t at = 0;
    // The first byte of each row is its filter type. The offset advances by the row length of the
    // pass being read, which differs from pass to pass.
    for (const auto& [count, bytes] : rows)
        for (int r = 0; r < count; ++r, at += size_t(bytes)) filters.push_back(raw[at]);
    return filters;
}

} // namespace

TEST(PNGRead, FixturesMatchOtherDecoders) {
    // The format of the bitmap and the depth reported in the parameters are separate matters:
    // pal4.png reports 4 bits and 1 sample, yet loads as 24-bit. The 16-bit file may be off by 1 a
    // channel after its reduction to 8 bits.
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
        // ASSERT leaves the whole test, so the cases after a failed one do not run. The trace
        // names the file at fault.
        ASSERT_FALSE(r.aborting) << r.error;
        LoadRef(c.ref, ref);
        EXPECT_EQ(b.GetPixelFormat(), c.format);
        EXPECT_LE(MaxDiff(b, ref), c.tolerance);
        EXPECT_EQ(p.FBitsPerSample, c.bits);
        EXPECT_EQ(p.FSamplesPerPixel, c.samples);
        EXPECT_EQ(p.FPNGInterlaced, c.interlaced);
        EXPECT_EQ(b.HasAlphaChannel(), c.samples == 4);
        if (c.samples == 4) {
            TPxBitmap alpha;
            LoadRef("alpha.pgm", alpha);
            TPxBitmap* a = b.GetAlphaChannel();
            EXPECT_FALSE(a->GetFull());
            // The mask holds one byte a pixel. The reference is a gray image with equal channels,
            // so the low byte of its pixel is the expected alpha.
            for (int y = 0; y < b.GetHeight(); ++y)
                for (int x = 0; x < b.GetWidth(); ++x)
                    ASSERT_EQ(a->Scanline(y)[x], Px(alpha, x, y) & 0xFF) << x << "," << y;
        }
    }
    // The palette file keeps its colour table.
    TPxBitmap b;
    TIOParamsVals p;
    ReadFile(ReadPNGCodec, "pal4.png", b, p);
    // The count is the number of entries the file has, not the 16 that 4 bits could address.
    EXPECT_EQ(p.FColorMapCount, 12);
    EXPECT_EQ(p.FColorMap.size(), 12u);
}

TEST(PNGRead, MalformedFilesFailWithAMessage) {
    for (const char* file : {"bad_trunc_half.png", "bad_trunc_header.png", "bad_bad_idat_crc.png", "bad_zero_width.png",
                             "bad_huge.png", "bad_bad_depth.png", "bad_no_idat.png", "bad_bad_ihdr_crc.png",
                             "bad_bad_plte_crc.png"}) {
        SCOPED_TRACE(file);
        // A fresh component for each file keeps an earlier failure from showing up as this one's.
        // The failure has to arrive through Aborting and LastError, since an exception leaving
        // LoadFromFile would fail the test.
        TImagingIO io;
        TPxBitmap b;
        io.AttachPxBitmap(&b);
        io.LoadFromFile(Fx(file));
        EXPECT_TRUE(io.Aborting);
        EXPECT_FALSE(io.LastError().empty());
    }
}

TEST(PNGWrite, LosslessRoundTripsForEveryOption) {
    TPxBitmap src;
    MakePhoto(src, 53, 31);
    // Filter and compression level may change the size of the file but not its pixels, so all 24
    // combinations have to give the source back exactly.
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
                // PNG stores whole pixels per metre: 300 dpi becomes 11811, which is 299.9994 dpi
                // on the way back. The reader has to round, as cutting off the fraction would give
                // 299.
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
    auto find = [&](const char* tag) {
        // Returns the offset of the data that follows the tag. Since the search starts at 8, a hit
        // is 12 or more, which leaves 0 free to mean not found.
        for (size_t i = 8; i + 8 <= png.size(); ++i)
            if (std::equal(tag, tag + 4, png.begin() + long(i))) return i + 4;
        return size_t(0);
    };
    auto be32 = [&](size_t i) { return uint32_t(png[i]) << 24 | uint32_t(png[i + 1]) << 16 | png[i + 2] << 8 | png[i + 3]; };
    size_t phys = find("pHYs");
    ASSERT_NE(phys, 0u);
    // 300 / 0.0254 = 11811.02 pixels per metre, and 150 / 0.0254 = 5905.51, which rounds up to
    // 5906. Different values for x and y also catch a swap of the two.
    EXPECT_EQ(be32(phys), 11811u);
    EXPECT_EQ(be32(phys + 4), 5906u);
    // Unit 1 means pixels per metre.
    EXPECT_EQ(png[phys + 8], 1);
    size_t bkgd = find("bKGD");
    ASSERT_NE(bkgd, 0u);
    // For an RGB image bKGD has two bytes a sample, high byte first, even at 8 bits. The file
    // order is red, green, blue, while TRGBTriple is filled blue first, so {30, 20, 10} is stored
    // as 10, 20, 30.
    EXPECT_EQ(Bytes(png.begin() + long(bkgd), png.begin() + long(bkgd) + 6), (Bytes{0, 10, 0, 20, 0, 30}));
}

TEST(PNGWrite, PaletteOneBitAndAlpha) {
    // At most 255 colours: a palette whose entry 0 is the background and exact colours behind it.
    TPxBitmap src;
    // Eight pixels but six different colours, as red and blue occur twice.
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
    // Six image colours and the background entry make 7. This is an ASSERT because the next lines
    // index the map.
    ASSERT_GE(q.FColorMapCount, 7);
    EXPECT_EQ(q.FColorMap[0].rgbtRed, 3);
    EXPECT_EQ(q.FColorMap[0].rgbtBlue, 1);

    // Black and white stays 1 bit both ways.
    TPxBitmap bw;
    // Rows of 11 pixels do not fill their last byte: 11 bits take 2 bytes and leave 5 bits over,
    // which must not turn into pixels.
    Make24(bw, 11, 3, std::vector<uint32_t>(33, 0xFFFFFF));
    bw.ConvertPixelFormat(Pixel1Bit);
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
    // The image has no mask until this call, and the pointer is then used to fill it in place. The
    // largest value is 8 * 30 + 6 = 246, so nothing wraps.
    TPxBitmap* a = rgba.GetAlphaChannel();
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 9; ++x) a->Scanline(y)[x] = uint8_t(x * 30 + y);
    a->SetFull(false);
    // The options stay at their defaults. The same defaults give plain RGB for an image without a
    // mask, so it is the mask that brings in the fourth sample.
    TIOParamsVals p2;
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

TEST(Component, PNGSaveAndReloadIsPixelIdenticalAndDetected) {
    TPxBitmap src;
    MakePhoto(src, 41, 27);
    const std::string png = TempPath("pngjpeg_roundtrip.png");
    const std::string jpg = TempPath("pngjpeg_roundtrip.jpg");
    {
        TImagingIO io;
        io.AttachPxBitmap(&src);
        io.SaveToFile(png);
        ASSERT_FALSE(io.Aborting) << io.LastError();
        io.SaveToFile(jpg);
        ASSERT_FALSE(io.Aborting) << io.LastError();
    }
    TPxBitmap back;
    // A second component does the loading, so nothing held from the save can help the read.
    TImagingIO io;
    io.AttachPxBitmap(&back);
    io.LoadFromFile(png);
    ASSERT_FALSE(io.Aborting) << io.LastError();
    EXPECT_EQ(back.GetPixelFormat(), Pixel24RGB);
    // The exact comparison is for the PNG alone, as JPEG is lossy. The JPEG file serves the
    // detection check below.
    EXPECT_EQ(MaxDiff(src, back), 0);
    for (const auto& f : {png, jpg}) {
        TFileStream s(f, TFileStream::fmOpenRead);
        // Detection gets a stream and has to decide from its content. Both files came from the
        // same component, which was given nothing but their names to tell the formats apart.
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
        // The message has to name the checksum, so a failure for some other reason does not pass.
        EXPECT_NE(r.error.find("CRC"), std::string::npos) << r.error;
    }
    // A wrong gAMA checksum costs that chunk, not the picture.
    Bytes png = FileBytes(Fx("rgb8.png"));
    const auto at = std::search(png.begin(), png.end(), std::begin("gAMA"), std::begin("gAMA") + 4);
    ASSERT_NE(at, png.end());
    // The iterator stands on the chunk type. Four bytes of type and four of gAMA data lead to the
    // first CRC byte, where one flipped bit spoils the checksum and leaves the gamma value intact.
    at[4 + 4] ^= 0x01;
    TPxBitmap b, ref;
    TIOParamsVals p;
    auto r = ReadBytes(ReadPNGCodec, png, b, p);
    ASSERT_FALSE(r.aborting) << r.error;
    LoadRef("base.ppm", ref);
    EXPECT_EQ(MaxDiff(b, ref), 0);
}

TEST(PNGRead, ErrorInALaterPassKeepsTheEarlierPasses) {
    for (bool alpha : {false, true}) {
        SCOPED_TRACE(alpha);
        TPxBitmap src;
        MakePhoto(src, 200, 120);
        if (alpha) {
            TPxBitmap* a = src.GetAlphaChannel();
            // x + 3 * y reaches 199 + 357 = 556 and wraps in a byte. The check below uses the same
            // cast, so both sides wrap alike.
            for (int y = 0; y < 120; ++y)
                for (int x = 0; x < 200; ++x) a->Scanline(y)[x] = uint8_t(x + 3 * y);
            a->SetFull(false);
        }
        TIOParamsVals wp;
        wp.FPNGInterlaced = true;
        wp.FPNGCompression = 0; // stored: the file's first half holds the first half of the passes' data
        Bytes png = WriteWith(WritePNGCodec, src, wp);
        // Half the file covers the quarter of the pixels in passes 1 to 5 with room to spare for
        // the headers. The cut falls in pass 6, so the reader fails after those five are complete.
        png.resize(png.size() / 2);
        TPxBitmap b;
        TIOParamsVals p;
        auto r = ReadBytes(ReadPNGCodec, png, b, p);
        EXPECT_TRUE(r.aborting);
        EXPECT_FALSE(r.error.empty());
        // The bitmap must keep its full size after the error, and the loops below rely on it. The
        // mask has to be attached as well, although the read never finished.
        ASSERT_EQ(b.GetWidth(), 200);
        ASSERT_EQ(b.HasAlphaChannel(), alpha);
        // Passes 1 to 5 (a quarter of the data) deliver every pixel of even x and y.
        for (int y = 0; y < 120; y += 2)
            for (int x = 0; x < 200; x += 2) {
                // Pixels at odd x or y belong to passes 6 and 7, which the cut affects, so nothing
                // is expected of them.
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
        // Three foreign bytes come first, so detection has to look at the current position rather
        // than at the start of the stream. It also has to put the position back to 3, even when
        // fewer than four bytes are left.
        TMemoryStream ms(Cat(Bytes{1, 2, 3}, c.bytes));
        ms.SetPosition(3);
        EXPECT_EQ(IsPNGStream(ms), c.png) << c.bytes.size();
        EXPECT_EQ(ms.Position(), 3);
    }
    // The rest of a damaged signature is the reader's to report.
    Bytes png = FileBytes(Fx("rgb8.png"));
    // Byte 6 lies beyond the four that detection looks at, so the file still counts as a PNG
    // there. The codec itself has to reject the signature.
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
    // The filter types are those of the PNG standard: 0 none, 1 Sub, 4 Paeth. Option 3 is left out
    // here, and the round trip test covers its pixels.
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
            // RowFilters returns an empty list on failure, and two empty lists would compare equal
            // below. Without interlacing there are 31 rows. Adam7 gives 4 + 4 + 4 + 8 + 8 + 16 +
            // 15 = 59.
            ASSERT_GE(filters.size(), 31u);
            EXPECT_EQ(filters, std::vector<int>(filters.size(), c.filterType));
        }
    TPxBitmap smooth;
    smooth.Allocate(64, 64, Pixel24RGB);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            uint8_t* px = smooth.Scanline(y) + 3 * x;
            // Slow ramps in two channels and a constant third compress well. 63 * 4 = 252 stays
            // within a byte.
            px[0] = uint8_t(x * 4), px[1] = uint8_t(y * 4), px[2] = 90;
        }
    TIOParamsVals stored, best;
    stored.FPNGCompression = 0;
    best.FPNGCompression = 9;
    const size_t storedSize = WriteWith(WritePNGCodec, smooth, stored).size();
    // Level 0 stores the data as it is, so the 12288 pixel bytes plus filter bytes and chunk
    // framing must exceed 12288.
    EXPECT_GT(storedSize, 64u * 64u * 3u);
    EXPECT_LT(WriteWith(WritePNGCodec, smooth, best).size(), storedSize * 3 / 4);
}

TEST(PNGWrite, OneBitOutputOnlyWhenOneBitIsAsked) {
    TPxBitmap bw;
    Make24(bw, 11, 3, std::vector<uint32_t>(33, 0xFFFFFF));
    bw.ConvertPixelFormat(Pixel1Bit);
    bw.FillRect(2, 0, 5, 1, 0);
    const auto want = Pixels(bw);
    // Requested bits and samples, then what IHDR has to say. Colour type 0 is gray, 2 RGB and 3
    // palette. A request for 4 bits gives an 8-bit palette, and 8 bits with one sample gives gray,
    // because black and white are both gray levels.
    struct Case {
        int bits, samples;
        uint8_t depth, colorType; // IHDR
        TPxBitmapPixelFormat readBack;
        bool interlaced; // packed rows filled in by seven passes
    } cases[] = {{1, 1, 1, 0, Pixel1Bit, false}, {1, 1, 1, 0, Pixel1Bit, true}, {8, 3, 8, 2, Pixel24RGB, false},
                 {8, 1, 8, 0, Pixel24RGB, false}, {4, 1, 8, 3, Pixel24RGB, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " " << c.samples << " " << c.interlaced);
        TIOParamsVals p;
        p.FBitsPerSample = c.bits;
        p.FSamplesPerPixel = c.samples;
        p.FPNGInterlaced = c.interlaced;
        const Bytes png = WriteWith(WritePNGCodec, bw, p);
        ASSERT_GT(png.size(), 26u);
        // IHDR data starts at 16, after the signature and the chunk's length and type. Width and
        // height take 8 bytes, which puts the depth at 24 and the colour type at 25.
        EXPECT_EQ(png[24], c.depth);
        EXPECT_EQ(png[25], c.colorType);
        // The writer must not convert the caller's bitmap, even when it writes 8-bit samples. The
        // following cases use the same bitmap again.
        EXPECT_EQ(bw.GetPixelFormat(), Pixel1Bit);
        TPxBitmap back;
        TIOParamsVals q;
        ASSERT_FALSE(ReadBytes(ReadPNGCodec, png, back, q).aborting);
        EXPECT_EQ(back.GetPixelFormat(), c.readBack);
        EXPECT_EQ(Pixels(back), want);
    }
    // Two colours asked for at 1 bit: the darker becomes 0.
    TPxBitmap two;
    Make24(two, 3, 1, {0xF0E0D0, 0x2040A0, 0xF0E0D0});
    TIOParamsVals p;
    p.FBitsPerSample = 1;
    p.FSamplesPerPixel = 1;
    TPxBitmap back;
    TIOParamsVals q;
    ASSERT_FALSE(ReadBytes(ReadPNGCodec, WriteWith(WritePNGCodec, two, p), back, q).aborting);
    EXPECT_EQ(back.GetPixelFormat(), Pixel1Bit);
    // The file is read back as plain black and white, so the two colours themselves are not kept:
    // 0xF0E0D0 returns as white and 0x2040A0 as black.
    EXPECT_EQ(Pixels(back), (std::vector<uint32_t>{0xFFFFFF, 0, 0xFFFFFF}));
}

namespace {
// A PNG of colour type 0 at 8 bits, rows unfiltered, made by hand.
Bytes GrayPng(int w, int h, const Bytes& levels) {
    auto be32 = [](Bytes& out, uint32_t v) { out.insert(out.end(), {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}); };
    auto chunk = [&](Bytes& out, const char* tag, const Bytes& data) {
        // The CRC covers type and data but not the length, so the two are joined first and the
        // length is written apart from them.
        const Bytes body = Cat(Str(tag), data);
        be32(out, static_cast<uint32_t>(data.size()));
        out = Cat(out, body);
        be32(out, static_cast<uint32_t>(crc32(0, body.data(), uInt(body.size()))));
    };
    Bytes raw;
    for (int y = 0; y < h; ++y) {
        // Filter type 0 in front of each row means the levels follow unchanged.
        raw.push_back(0);
        raw.insert(raw.end(), levels.begin() + long(y) * w, levels.begin() + long(y + 1) * w);
    }
    // compressBound gives the worst-case size. compress then sets len to the bytes really used,
    // and the buffer is cut to that.
    uLongf len = compressBound(uLong(raw.size()));
    Bytes z(len);
    compress(z.data(), &len, raw.data(), uLong(raw.size()));
    z.resize(len);
    Bytes png = {137, 80, 78, 71, 13, 10, 26, 10};
    // Width and height go into the low byte of their fields, so both must be at most 255. The five
    // bytes after them are depth 8, colour type 0, and zeros for compression, filter and
    // interlace.
    chunk(png, "IHDR", {0, 0, 0, uint8_t(w), 0, 0, 0, uint8_t(h), 8, 0, 0, 0, 0});
    chunk(png, "IDAT", z);
    chunk(png, "IEND", {});
    return png;
}
} // namespace

// Gray images keep all 256 levels when saved as PNG the way the workbench
// saves (loaded and saved by the I/O component with the loaded depth): a
// palette of at most 255 colours cannot hold them.
TEST(PNGWrite, GrayImagesKeepEveryLevel) {
    Bytes levels(256);
    for (int i = 0; i < 256; ++i) levels[size_t(i)] = uint8_t(i);
    BmpLayout bmp;
    bmp.width = bmp.height = 16;
    bmp.bits = 8;
    for (uint32_t i = 0; i < 256; ++i) bmp.palette.push_back(i * 0x010101);
    // BMP rows are stored bottom-up, so the last image row goes in first. A row of 16 bytes is
    // already a multiple of 4 and needs no padding.
    for (int y = 15; y >= 0; --y) bmp.data.insert(bmp.data.end(), levels.begin() + y * 16, levels.begin() + y * 16 + 16);
    struct Case { const char* name; TPxFileFormatId id; Bytes file; };
    const Case cases[] = {{"PGM", iffPXM, Cat(Str("P5 16 16 255\n"), levels)},
                          {"gray PNG", iffPNG, GrayPng(16, 16, levels)},
                          {"gray BMP", iffBMP, MakeBmp(bmp)}};
    std::vector<uint32_t> want;
    for (uint32_t i = 0; i < 256; ++i) want.push_back(i * 0x010101);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TImagingIO io;
        TMemoryStream in(c.file);
        io.LoadFromStreamFormat(in, c.id);
        ASSERT_FALSE(io.Aborting) << io.LastError();
        // Checking the loaded pixels first separates a reader's loss from one in the PNG writer.
        ASSERT_EQ(Pixels(*io.GetPxBitmap()), want);
        TMemoryStream out;
        io.SaveToStreamFormat(out, iffPNG);
        ASSERT_FALSE(io.Aborting) << io.LastError();
        const Bytes png = out.Data();
        EXPECT_EQ(png[24], 8); // depth
        // 8 bits with one sample gives a colour image a palette. For a gray image the same request
        // has to end as colour type 0, which has room for all 256 levels.
        EXPECT_EQ(png[25], 0); // gray
        TPxBitmap back;
        TIOParamsVals q;
        ASSERT_FALSE(ReadBytes(ReadPNGCodec, png, back, q).aborting);
        EXPECT_EQ(Pixels(back), want);
    }
    // With an alpha channel: gray and alpha, both kept.
    TPxBitmap ga;
    Make24(ga, 16, 16, want);
    TPxBitmap* a = ga.GetAlphaChannel();
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) a->Scanline(y)[x] = uint8_t(255 - x - 16 * y);
    a->SetFull(false);
    TIOParamsVals p;
    p.FBitsPerSample = 8;
    p.FSamplesPerPixel = 1;
    const Bytes png = WriteWith(WritePNGCodec, ga, p);
    // Colour type 4 is gray with alpha.
    EXPECT_EQ(png[25], 4);
    TPxBitmap back;
    TIOParamsVals q;
    ASSERT_FALSE(ReadBytes(ReadPNGCodec, png, back, q).aborting);
    // The last pixel has level 255 and alpha 0. Its gray must survive too, so the levels have to
    // be stored without being multiplied by alpha.
    EXPECT_EQ(Pixels(back), want);
    ASSERT_TRUE(back.HasAlphaChannel());
    EXPECT_EQ(back.GetAlphaChannel()->Scanline(15)[15], 0);
}

// Exactly 256 colours asked for as an 8-bit palette: 255 entries besides the
// background, so the image is reduced; no colour falls onto the background
// entry, and the palette holds at most 256 entries.
TEST(PNGWrite, PaletteOfAColourImageWithOneColourTooMany) {
    std::vector<uint32_t> px;
    // Red differs for each i, so the 256 colours are distinct. Red and green add up to 255, so
    // white, the background below, is not among them.
    for (uint32_t i = 0; i < 256; ++i) px.push_back(i << 16 | (255 - i) << 8 | ((i * 7) & 255));
    TPxBitmap src;
    Make24(src, 16, 16, px);
    TIOParamsVals p;
    p.FBitsPerSample = 8;
    p.FSamplesPerPixel = 1;
    p.FPNGBackground = TRGBTriple{255, 255, 255};
    const Bytes png = WriteWith(WritePNGCodec, src, p);
    EXPECT_EQ(png[25], 3);
    TPxBitmap back;
    TIOParamsVals q;
    ASSERT_FALSE(ReadBytes(ReadPNGCodec, png, back, q).aborting);
    EXPECT_LE(q.FColorMapCount, 256);
    // White appears in the result just when a pixel was mapped to the background entry, unless the
    // reduction itself produced white, and neither is allowed.
    for (uint32_t v : Pixels(back)) ASSERT_NE(v, 0xFFFFFFu);
    // NeuQuant learns this small picture from one sample a pixel: close, not exact.
    EXPECT_LE(MeanDiff(src, back), 16);
}

TEST(PNGWrite, LibraryErrorsKeepTheLibrarysText) {
    TPxBitmap wide; // libpng refuses rows wider than its default limit of 1,000,000 pixels
    wide.Allocate(1000001, 1, Pixel24RGB);
    TIOParamsVals p;
    // The message stays empty if nothing is thrown, and the checks below then fail. Here the error
    // is expected as an EPxImageError carrying the codec's prefix and the libpng text.
    std::string msg;
    try {
        WriteWith(WritePNGCodec, wide, p);
    } catch (const EPxImageError& e) {
        msg = e.Message();
    }
    const std::string head = "Error on creating PNG: ";
    EXPECT_EQ(msg.substr(0, head.size()), head) << msg;
    EXPECT_NE(msg.find("width"), std::string::npos) << msg; // libpng's own words on what is wrong
}

namespace {

uint8_t Blend(int fg, int alpha, int bg) {
    // Divides by 255 with rounding, in integers. For fg 200, alpha 100 and bg 48, t is 20000 +
    // 7440 + 128 = 27568, then (27568 + 107) >> 8 = 108, where 27440 / 255 is 107.6. The
    // comparison is exact, so the reader has to round the same way.
    const unsigned t = unsigned(fg) * unsigned(alpha) + unsigned(bg) * (255u - unsigned(alpha)) + 128u;
    return static_cast<uint8_t>((t + (t >> 8)) >> 8);
}

} // namespace

// bKGD is read on every read, at the image's depth; a file without one keeps
// the caller's colour. With compositeAlpha transparency is blended onto that
// colour and no alpha channel is left.
TEST(PNGRead, BackgroundChunkAndCompositing) {
    // The triples list blue first, so the caller's colour has red 0x10 and the file's has red 48.
    const TRGBTriple caller{0x30, 0x20, 0x10}, file{192, 128, 48}, white{255, 255, 255};
    struct Case {
        const char* file;
        bool composite;
        TRGBTriple background; // FPNGBackground after the read (identify -verbose agrees)
    } cases[] = {
        {"rgba.png", false, white},
        {"rgba_nobkgd.png", false, caller},
        {"rgba_nobkgd.png", true, caller},
        {"rgba_bkgd.png", true, file},
        {"rgba_adam7.png", true, white},
        {"rgb16_bkgd.png", false, file},
        {"pal_bkgd.png", false, file}, // a palette index
    };
    TPxBitmap base, alpha;
    LoadRef("base.ppm", base);
    LoadRef("alpha.pgm", alpha);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.composite ? " composited" : ""));
        // The background has to be set even when just the parameters are read, so each file is
        // read both ways.
        for (bool paramsOnly : {true, false}) {
            TPxBitmap b;
            TIOParamsVals p;
            // Preset to a colour that no fixture's own background equals, so a file without bKGD
            // shows it unchanged and the others show that it was replaced.
            p.FPNGBackground = caller;
            auto r = RunCodec([&](std::atomic<bool>& ab) {
                TMemoryStream ms(FileBytes(Fx(c.file)));
                TPxProgressRec pr;
                pr.Aborting = &ab;
                TPxReadArgs args;
                args.paramsOnly = paramsOnly;
                args.compositeAlpha = c.composite;
                ReadPNGCodec(ms, b, p, pr, args);
            });
            ASSERT_FALSE(r.aborting) << r.error;
            EXPECT_EQ(p.FPNGBackground, c.background);
            if (paramsOnly || p.FSamplesPerPixel != 4) continue;
            EXPECT_EQ(b.HasAlphaChannel(), !c.composite);
            if (!c.composite) continue; // the mask itself: FixturesMatchOtherDecoders
            // Blue, green, red is the byte order of a scanline, and Px has blue in its lowest
            // byte. Index ch therefore picks the same channel in the result, the base image and
            // the background.
            const uint8_t bg[3] = {c.background.rgbtBlue, c.background.rgbtGreen, c.background.rgbtRed};
            for (int y = 0; y < b.GetHeight(); ++y)
                for (int x = 0; x < b.GetWidth(); ++x) {
                    const uint32_t want = Px(base, x, y), a = Px(alpha, x, y) & 0xFF;
                    for (int ch = 0; ch < 3; ++ch)
                        ASSERT_EQ(b.Scanline(y)[3 * x + ch], Blend(int(want >> (8 * ch)) & 0xFF, int(a), bg[ch]))
                            << x << "," << y;
                }
        }
    }
}

} // namespace png_test
