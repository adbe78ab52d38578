// TIFF writer: the file's structure, appended pages, the writer's
// corrections of the requested layout, PackBits and IPTC counts, round trips
// of every layout through our reader, and the same files read by libtiff's
// tools and ImageMagick (skipped when they are missing).
#include "iotest.h"

#include "io/codecs/tiff/tiffdir.h"
#include "io/codecs/tiff/tifflzw.h"
#include "io/codecs/tiff/tiffread.h"
#include "io/codecs/tiff/tiffwrite.h"
#include "io/codecutil.h"
#include "io/imagingio.h"
#include "io/quant/quantizer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>

// Helpers keep to this file when test files are compiled together.
namespace tiffwrite_test {

using namespace sx;
using namespace iotest;

namespace {

// Saves both LZW hooks before installing the application's routines and restores them on leaving
// the test.
struct Hooks {
    TTIFFLZWDecodeProc d = TIFFLZWDecodeHook;
    TTIFFLZWEncodeProc e = TIFFLZWEncodeHook;
    Hooks() {
        TIFFLZWDecodeHook = TIFFLZWDecode;
        TIFFLZWEncodeHook = TIFFLZWEncode;
        // The quantizer is needed where a picture has to be reduced to a palette or to one bit.
        // The destructor puts back the LZW hooks and leaves the quantizer installed.
        InstallPxQuantizer();
    }
    ~Hooks() {
        TIFFLZWDecodeHook = d;
        TIFFLZWEncodeHook = e;
    }
};

struct Written {
    Bytes bytes;
    int pages = 0;
    ReadResult r;
};

// One page written into a copy of `file` (appended when it is not empty).
Written Write(TPxBitmap& b, TIOParamsVals& p, const Bytes& file = {}) {
    Written w;
    // The stream works on a copy, so the caller's bytes stay as they were and can be compared with
    // the result.
    TMemoryStream ms(file);
    w.r = RunCodec([&](std::atomic<bool>& ab) {
        TPxProgressRec pr;
        pr.Aborting = &ab;
        // The routine is set in the record as well as in the hook.
        p.FTIFFLZWEncode = TIFFLZWEncode;
        // An empty `file` means a new TIFF, anything else means appending. The writer corrects `p`
        // in place, and callers read those corrections afterwards.
        w.pages = WriteTIFFStream(ms, !file.empty(), b, p, pr);
    });
    // Taken after a failure too, so that tests can check that a refused write changed nothing.
    w.bytes = ms.Data();
    return w;
}

// Photometric and compression are the record's own numbers, not tag values. The Corrections table
// shows the mapping: compression 0 is written as tag value 1, 2 as 3 and 8 as 32773, and
// photometric 7 is written as 8.
void Request(TIOParamsVals& p, int bits, int samples, int photometric, int compression) {
    p.FBitsPerSample = bits;
    p.FSamplesPerPixel = samples;
    p.FTIFFPhotometric = static_cast<uint8_t>(photometric);
    p.FTIFFCompression = static_cast<uint8_t>(compression);
}

// Page `index` of a file through our reader.
ReadResult ReadPage(const Bytes& file, int index, TPxBitmap& b) {
    TIOParamsVals p;
    p.FTIFFImageIndex = index;
    return ReadBytes(ReadTIFFCodec, file, b, p);
}

// The IFD of page `index` as our directory reader sees it.
struct Page {
    TMemoryStream ms;
    TTIFFDirectory dir;
    // Members are built in the order they are declared, so `ms` has to stay above `dir`, which is
    // constructed from it.
    explicit Page(const Bytes& file, int index = 0) : ms(file), dir(ms, 0, true) {
        bool found = false;
        // Bytes 4 to 7 of the header hold the first IFD's offset; the walk follows the chain from
        // there to page `index`. EXPECT_TRUE reports a missing page but does not stop the test.
        dir.Walk(codec::Le32(file.data() + 4), index, found);
        EXPECT_TRUE(found);
    }
    int64_t Get(uint16_t tag) const { return dir.GetArrayItem(tag, 0, -1); }
};

// Pictures: a bilevel page, a photo, its gray version and images of a few colours.
void Bilevel(TPxBitmap& b, int w, int h) {
    b.Allocate(w, h, Pixel1Bit);
    // The seed comes from the size alone, so a picture of the same size is the same in each run
    // and each test.
    std::mt19937 rng(uint32_t(w * 31 + h));
    for (int y = 0; y < h; ++y) {
        uint8_t* row = b.Scanline<uint8_t>(y);
        // A pixel is set outside a slanted pattern of 3-pixel dashes, apart from about one in nine
        // cleared at random, which gives the fax coders short and long runs. Both branches write
        // the bit, so nothing depends on what Allocate left in the row; the padding bits after the
        // last pixel are not touched.
        for (int x = 0; x < w; ++x)
            if ((x / 3 + y) % 5 != 0 && rng() % 9 != 0) row[x / 8] |= static_cast<uint8_t>(0x80 >> (x & 7));
            else row[x / 8] &= static_cast<uint8_t>(~(0x80 >> (x & 7)));
    }
}
void Gray(TPxBitmap& b, int w, int h, int levels) {
    MakePhoto(b, w, h);
    for (int y = 0; y < h; ++y) {
        uint8_t* row = b.Scanline(y);
        for (int x = 0; x < w; ++x) {
            // The mean is cut to a level from 0 to levels - 1 and spread over 0 to 255. With 16
            // levels a mean of 200 gives 200 * 16 / 256 = 12, then 12 * 17 = 204, a value 4 bits
            // can hold exactly. With 256 levels the step is 1 and the mean stays as it is.
            const int g = (row[3 * x] + row[3 * x + 1] + row[3 * x + 2]) / 3 * levels / 256 * (255 / (levels - 1));
            row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = static_cast<uint8_t>(g);
        }
    }
}
void FewColours(TPxBitmap& b, int w, int h, int n) {
    b.Allocate(w, h, Pixel24RGB);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // At most n colours appear; a small page can hold fewer, as a 1 x 6 page has only six
            // pixels. Blue is i * 5 modulo 256, which differs for every i below 256, so different
            // indices never share a colour.
            const int i = (x * 7 + y * 3) % n;
            uint8_t* px = b.Scanline(y) + 3 * x;
            px[0] = static_cast<uint8_t>(i * 37), px[1] = static_cast<uint8_t>(255 - i * 11), px[2] = static_cast<uint8_t>(i * 5);
        }
}
void Solid(TPxBitmap& b, uint32_t rgb) { Make24(b, 3, 2, std::vector<uint32_t>(6, rgb)); }

enum class Picture { Bilevel, Photo, Gray16, Gray256, Colours2, Colours16, Colours200 };
void Make(Picture pic, TPxBitmap& b, int w, int h) {
    switch (pic) {
    case Picture::Bilevel: Bilevel(b, w, h); break;
    case Picture::Photo: MakePhoto(b, w, h); break;
    case Picture::Gray16: Gray(b, w, h, 16); break;
    case Picture::Gray256: Gray(b, w, h, 256); break;
    case Picture::Colours2: FewColours(b, w, h, 2); break;
    case Picture::Colours16: FewColours(b, w, h, 16); break;
    case Picture::Colours200: FewColours(b, w, h, 200); break;
    }
}

// One layout to write and read back. The four numbers go to Request as they stand, so they follow
// the record's numbering and not the tags'.
struct Variant {
    const char* name;
    Picture picture;
    int bits, samples, photometric, compression;
    int tolerance; // largest channel difference; JPEG is lossy, CMYK rounds
};
// Pictures are matched to the layouts so that no colours are lost: 16 gray levels for 4 bits, up
// to 200 colours for an 8-bit palette. This is what allows a tolerance of 0 nearly everywhere.
const Variant kVariants[] = {
    {"1-bit", Picture::Bilevel, 1, 1, 1, 0, 0},
    {"1-bit Modified Huffman", Picture::Bilevel, 1, 1, 0, 1, 0},
    {"1-bit Group 3", Picture::Bilevel, 1, 1, 0, 2, 0},
    {"1-bit Group 3 2-D", Picture::Bilevel, 1, 1, 0, 3, 0},
    {"1-bit Group 4", Picture::Bilevel, 1, 1, 0, 4, 0},
    {"1-bit Group 4 BlackIsZero", Picture::Bilevel, 1, 1, 1, 4, 0},
    {"1-bit Group 3 2-D BlackIsZero", Picture::Bilevel, 1, 1, 1, 3, 0},
    {"1-bit LZW", Picture::Bilevel, 1, 1, 1, 5, 0},
    {"1-bit PackBits", Picture::Bilevel, 1, 1, 1, 8, 0},
    {"4-bit gray", Picture::Gray16, 4, 1, 1, 0, 0},
    {"8-bit gray", Picture::Gray256, 8, 1, 1, 0, 0},
    {"4-bit palette", Picture::Colours16, 4, 1, 3, 0, 0},
    {"8-bit palette LZW", Picture::Colours200, 8, 1, 3, 5, 0},
    {"RGB", Picture::Photo, 8, 3, 2, 0, 0},
    {"RGB LZW predictor", Picture::Photo, 8, 3, 2, 5, 0},
    {"RGB PackBits", Picture::Photo, 8, 3, 2, 8, 0},
    {"RGB JPEG", Picture::Photo, 8, 3, 2, 7, 48},
    {"CMYK", Picture::Photo, 8, 4, 5, 0, 2},
};

// Our pixels against the source's.
int Diff(TPxBitmap& a, TPxBitmap& b, bool lossy) {
    if (!lossy) return MaxDiff(a, b);
    // Scaling by 8 keeps fractions of a level when the mean is cut to an integer: the tolerance of
    // 48 stands for a mean difference of about 6 levels. A single JPEG pixel may be far off, so
    // the maximum would say little.
    return int(MeanDiff(a, b) * 8); // JPEG: the mean difference, scaled
}

} // namespace

TEST(TIFFWrite, NewFile) {
    Hooks hooks;
    TPxBitmap b;
    MakePhoto(b, 5, 3);
    TIOParamsVals p;
    Request(p, 8, 3, 2, 0);
    p.FTIFFPageName = "odd"; // a 4-byte text puts the IFD at an odd position
    const Written w = Write(b, p);
    ASSERT_FALSE(w.r.aborting) << w.r.error;
    EXPECT_EQ(w.pages, 1);
    ASSERT_GE(w.bytes.size(), 8u);
    EXPECT_EQ(Bytes(w.bytes.begin(), w.bytes.begin() + 4), (Bytes{'I', 'I', 42, 0}));
    const uint32_t ifd = codec::Le32(w.bytes.data() + 4);
    // TIFF wants an IFD to begin on a word boundary, so the writer has to pad after the odd amount
    // of data.
    EXPECT_EQ(ifd % 2, 0u);
    const uint16_t n = codec::Le16(w.bytes.data() + ifd);
    // An IFD is a 2-byte count, n entries of 12 bytes and the offset of the next IFD, which is 0
    // on the last page.
    EXPECT_EQ(codec::Le32(w.bytes.data() + ifd + 2 + 12 * n), 0u);
    // The IFD ends the file, so strip data and long values must all lie before it.
    EXPECT_EQ(w.bytes.size(), ifd + 2 + 12 * n + 4u);
    // Entries in ascending tag order.
    for (uint16_t i = 1; i < n; ++i)
        EXPECT_LT(codec::Le16(w.bytes.data() + ifd + 2 + 12 * (i - 1)), codec::Le16(w.bytes.data() + ifd + 2 + 12 * i));
    TPxBitmap back;
    ASSERT_FALSE(ReadPage(w.bytes, 0, back).aborting);
    EXPECT_EQ(MaxDiff(back, b), 0);
}

TEST(TIFFWrite, AppendedPagesGoAfterTheIndex) {
    Hooks hooks;
    const uint32_t colours[] = {0xFF0000, 0x00FF00, 0x0000FF};
    Bytes twoPages;
    for (int i = 0; i < 2; ++i) {
        TPxBitmap b;
        Solid(b, colours[i]);
        TIOParamsVals p;
        Request(p, 8, 3, 2, 5);
        // On the first pass the file is still empty and a new one is made; on the second, index 1
        // puts green behind red.
        p.FTIFFImageIndex = i; // after the first page
        const Written w = Write(b, p, twoPages);
        ASSERT_FALSE(w.r.aborting) << w.r.error;
        EXPECT_EQ(w.pages, i + 1);
        twoPages = w.bytes;
    }
    struct Case {
        int index;
        std::vector<uint32_t> order;
    };
    // The index is the place the new page takes: 0 puts blue in front, 1 between the two, and 5,
    // beyond the end, puts it last.
    for (const Case& c : {Case{0, {0x0000FF, 0xFF0000, 0x00FF00}}, Case{5, {0xFF0000, 0x00FF00, 0x0000FF}},
                          Case{1, {0xFF0000, 0x0000FF, 0x00FF00}}}) {
        SCOPED_TRACE(c.index);
        TPxBitmap b;
        Solid(b, colours[2]);
        TIOParamsVals p;
        // The new page is uncompressed while the older two are LZW, so each page must be read by
        // its own tags.
        Request(p, 8, 3, 2, 0);
        p.FTIFFImageIndex = c.index;
        const Written w = Write(b, p, twoPages);
        ASSERT_FALSE(w.r.aborting) << w.r.error;
        EXPECT_EQ(w.pages, 3);
        TMemoryStream ms(w.bytes);
        // Counted from the file itself, apart from the number the writer returned, so a wrongly
        // linked chain cannot hide behind a correct return value.
        EXPECT_EQ(CountTIFFPages(ms), 3);
        for (int i = 0; i < 3; ++i) {
            TPxBitmap page;
            ASSERT_FALSE(ReadPage(w.bytes, i, page).aborting);
            // All three pages are read, since linking in a new page must leave the older ones
            // readable.
            EXPECT_EQ(Px(page, 0, 0), c.order[size_t(i)]) << "page " << i;
        }
    }
}

TEST(TIFFWrite, AppendingNeedsALittleEndianTIFF) {
    Hooks hooks;
    TPxBitmap b;
    Solid(b, 0x808080);
    TIOParamsVals p;
    Request(p, 8, 3, 2, 0);
    Bytes motorola = {'M', 'M', 0, 42, 0, 0, 0, 0};
    const Written w = Write(b, p, motorola);
    EXPECT_TRUE(w.r.aborting);
    EXPECT_NE(w.r.error.find("\"II\""), std::string::npos) << w.r.error;
    // A refusal must come before the first byte is written, because appending would otherwise harm
    // a file the user already has.
    EXPECT_EQ(w.bytes, motorola);
    EXPECT_EQ(w.pages, 0);
    // A chain that runs off the file is not walked into.
    Bytes broken = {'I', 'I', 42, 0, 0xF0, 0, 0, 0};
    // The first IFD is said to be at 0xF0 (240) in a file of 8 bytes.
    const Written v = Write(b, p, broken);
    EXPECT_TRUE(v.r.aborting);
    EXPECT_EQ(v.bytes, broken);
}

TEST(TIFFWrite, Corrections) {
    Hooks hooks;
    struct Case {
        const char* name;
        Picture picture;
        int bits, samples, photometric, compression;
        // What the page holds: tags 258 (first value), 259, 262, 277 and the
        // ColorMap's count (-1: none); then the record's corrected fields.
        int64_t bitsTag, compressionTag, photometricTag, samplesTag, colourMap;
        // These are record numbers again, so a page may show 32773 in its tag and 8 here, or 8 in
        // tag 262 and 7 here.
        int bitsAfter, samplesAfter, photometricAfter, compressionAfter;
    };
    // Impossible requests are changed, not refused. Group 4 on a 4-bit palette becomes
    // uncompressed with a ColorMap of 3 * 16 = 48 values; 16-bit gray becomes 8-bit RGB and keeps
    // its LZW; gray asked for as a palette loses the map. A 1-bit page asked for as RGB becomes
    // photometric 1, or 0 under Group 3.
    const Case cases[] = {
        {"4-bit palette with Group 4", Picture::Colours16, 4, 1, 3, 4, 4, 1, 3, 1, 48, 4, 1, 3, 0},
        {"gray as 8-bit palette", Picture::Gray256, 8, 1, 3, 0, 8, 1, 1, 1, -1, 8, 1, 1, 0},
        {"16 bits", Picture::Photo, 16, 3, 2, 0, 8, 1, 2, 3, -1, 8, 3, 2, 0},
        {"16-bit gray", Picture::Gray256, 16, 1, 1, 5, 8, 5, 2, 3, -1, 8, 3, 2, 5},
        {"24-bit with Group 4", Picture::Photo, 8, 3, 2, 4, 8, 1, 2, 3, -1, 8, 3, 2, 0},
        {"1-bit with JPEG", Picture::Bilevel, 1, 1, 1, 7, 1, 1, 1, 1, -1, 1, 1, 1, 0},
        {"1-bit as RGB", Picture::Bilevel, 1, 1, 2, 0, 1, 1, 1, 1, -1, 1, 1, 1, 0},
        {"two colours as Group 4", Picture::Colours2, 1, 1, 0, 4, 1, 4, 0, 1, -1, 1, 1, 0, 4},
        {"Group 4 BlackIsZero", Picture::Colours2, 1, 1, 1, 4, 1, 4, 1, 1, -1, 1, 1, 1, 4},
        {"Group 3 as RGB", Picture::Bilevel, 1, 1, 2, 2, 1, 3, 0, 1, -1, 1, 1, 0, 2},
        {"photo as 1 bit", Picture::Photo, 1, 1, 1, 8, 1, 32773, 1, 1, -1, 1, 1, 1, 8},
        {"gray 8 bits x 3 samples", Picture::Gray256, 8, 3, 1, 0, 8, 1, 2, 3, -1, 8, 3, 2, 0},
        {"YCbCr without JPEG", Picture::Photo, 8, 3, 6, 8, 8, 32773, 2, 3, -1, 8, 3, 2, 8},
        {"JPEG", Picture::Photo, 8, 3, 2, 7, 8, 7, 6, 3, -1, 8, 3, 6, 7},
        {"CMYK", Picture::Photo, 8, 3, 5, 0, 8, 1, 5, 4, -1, 8, 4, 5, 0},
        {"CIE Lab", Picture::Photo, 8, 3, 7, 0, 8, 1, 8, 3, -1, 8, 3, 7, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPxBitmap b;
        Make(c.picture, b, 9, 4);
        // A new record for each case, because Write changes it and corrections would carry over to
        // the next.
        TIOParamsVals p;
        Request(p, c.bits, c.samples, c.photometric, c.compression);
        const Written w = Write(b, p);
        ASSERT_FALSE(w.r.aborting) << w.r.error;
        Page page(w.bytes);
        EXPECT_EQ(page.Get(258), c.bitsTag);
        EXPECT_EQ(page.Get(259), c.compressionTag);
        EXPECT_EQ(page.Get(262), c.photometricTag);
        EXPECT_EQ(page.Get(277), c.samplesTag);
        // The map's length is checked only where one exists, since Find is dereferenced; -1 stands
        // for a page without the tag.
        EXPECT_EQ(page.dir.Has(320) ? int64_t(page.dir.Find(320)->Count) : -1, c.colourMap);
        EXPECT_EQ(p.FBitsPerSample, c.bitsAfter);
        EXPECT_EQ(p.FSamplesPerPixel, c.samplesAfter);
        EXPECT_EQ(p.FTIFFPhotometric, c.photometricAfter);
        EXPECT_EQ(p.FTIFFCompression, c.compressionAfter);
    }
}

// An LZW page with no LZW routine installed is refused with a message,
// not written uncompressed.
TEST(TIFFWrite, LzwWithoutTheRoutineIsRefused) {
    const TTIFFLZWEncodeProc saved = TIFFLZWEncodeHook;
    // Both places a routine can come from are emptied, the hook here and the record's own field
    // below; with either one set the page could be written.
    TIFFLZWEncodeHook = nullptr;
    TPxBitmap b;
    MakePhoto(b, 5, 3);
    TMemoryStream ms;
    TImagingIO io;
    io.AttachPxBitmap(&b);
    io.Params.FTIFFCompression = 5;
    io.Params.FTIFFLZWEncode = nullptr;
    io.SaveToStreamTIFF(ms);
    // Restored before the checks, and no ASSERT stands in between, so the other tests get the hook
    // back whatever happens here.
    TIFFLZWEncodeHook = saved;
    EXPECT_TRUE(io.Aborting);
    EXPECT_NE(io.LastError().find("LZW"), std::string::npos) << io.LastError();
    // Not even the 8-byte header may be written.
    EXPECT_EQ(ms.Size(), 0);
}

TEST(TIFFWrite, PackBits) {
    struct Case {
        const char* name;
        Bytes in, out;
    };
    Bytes literals130(130);
    for (size_t i = 0; i < literals130.size(); ++i) literals130[i] = static_cast<uint8_t>(i);
    // A count byte n from 0 to 127 announces n + 1 literals, so 127 covers the first 128 bytes and
    // the remaining two follow under a count of 1.
    Bytes literalsOut = {127};
    literalsOut.insert(literalsOut.end(), literals130.begin(), literals130.begin() + 128);
    literalsOut.insert(literalsOut.end(), {1, 128, 129});
    // Repeats are written as 1 - length in one signed byte: 0x81 is -127 for 128 copies, and 0xFD
    // is -3 for 4 copies. The two bytes left over from 130 go out as literals, and a run of three
    // does not break a literal piece.
    const Case cases[] = {
        {"130 equal bytes", Bytes(130, 7), {0x81, 7, 0x01, 7, 7}},
        {"one byte", {9}, {0, 9}},
        {"three equal bytes stay literal", {5, 5, 5, 1}, {3, 5, 5, 5, 1}},
        {"a repeat between literals", {1, 2, 4, 4, 4, 4, 3}, {1, 1, 2, 0xFD, 4, 0, 3}},
        {"literals in pieces of 128", literals130, literalsOut},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes out;
        PackBitsEncodeRow(c.in.data(), int(c.in.size()), out);
        EXPECT_EQ(out, c.out);
    }
}

TEST(TIFFWrite, IPTCCountsWholeLongs) {
    Hooks hooks;
    // The list is serialised to an even size: 14 bytes are 3.5 LONGs.
    for (size_t size : {size_t(12), size_t(14)}) {
        SCOPED_TRACE(size);
        TIOParamsVals p;
        Request(p, 8, 3, 2, 0);
        // A dataset whose data make the serialised list `size` bytes.
        const size_t empty = [] {
            // Measures the list around an empty dataset, so the text can be made to fill exactly
            // the rest of the wanted size.
            TPxIPTCInfoList l;
            l.AddItem(2, 5, "", 0);
            return l.SaveToBuffer(false).size();
        }();
        // Both are unsigned: if the empty list were larger than `size`, the subtraction below
        // would wrap to a huge length.
        ASSERT_LE(empty, size);
        const std::string text(size - empty, 'x');
        p.FIPTCInfo.AddItem(2, 5, text.data(), int(text.size()));
        ASSERT_EQ(p.FIPTCInfo.SaveToBuffer(false).size(), size);
        TPxBitmap b;
        Solid(b, 0x123456);
        const Written w = Write(b, p);
        ASSERT_FALSE(w.r.aborting) << w.r.error;
        Page page(w.bytes);
        ASSERT_TRUE(page.dir.Has(33723));
        // The tag counts 4-byte LONGs, rounded up: 12 bytes are 3, and 14 bytes need 4. Rounding
        // down to 3 would cut off the last two bytes of the text.
        EXPECT_EQ(page.dir.Find(33723)->Count, size == 12 ? 3u : 4u);
        TIOParamsVals back;
        TPxBitmap bb;
        ASSERT_FALSE(ReadBytes(ReadTIFFCodec, w.bytes, bb, back).aborting);
        // With no text to compare, the checks on the dataset have nothing to show.
        if (text.empty()) continue;
        const int last = back.FIPTCInfo.Count() - 1; // after the record version
        ASSERT_GE(last, 0);
        EXPECT_EQ(back.FIPTCInfo.GetDataSet(last), 5);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(back.FIPTCInfo.GetData(last)), text.size()), text);
    }
}

TEST(TIFFWrite, ShortWriteLeavesNoIFD) {
    Hooks hooks;
    // A stream that takes only its first `room` bytes.
    class TFullStream : public TMemoryStream {
    public:
        explicit TFullStream(int64_t room) : FRoom(room) {}
        int64_t Write(const void* buffer, int64_t count) override {
            // Cuts each write at the limit: with room 60, a write of 20 bytes at position 50
            // stores 10 and returns 10. Past the limit the difference is negative and is raised to
            // 0. Seeking back and writing below the limit still works, so the header could be
            // patched after the stream is full.
            const int64_t n = std::clamp<int64_t>(FRoom - Position(), 0, count);
            return TMemoryStream::Write(buffer, n);
        }
        int64_t FRoom;
    };
    // Full inside the header's entries, or after a first piece of the strip.
    const struct {
        int compression;
        int64_t room;
    } cases[] = {{0, 60}, {4, 60}, {5, 60}, {0, 70000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.compression) + ", room " + std::to_string(c.room));
        TPxBitmap b;
        // A row of 1728 bits is 216 bytes, so 400 rows make 86,400 bytes uncompressed, more than
        // the 70,000 the largest stream takes.
        Bilevel(b, 1728, 400);
        TIOParamsVals p;
        Request(p, 1, 1, 0, c.compression);
        TFullStream ms(c.room);
        std::atomic<bool> aborting = false;
        TPxProgressRec pr;
        pr.Aborting = &aborting;
        // The writer may report the short write by throwing or by setting the progress flag. The
        // flag here is a separate one, copied into RunCodec's, so that either way counts as a
        // failure.
        auto r = RunCodec([&](std::atomic<bool>& ab) { WriteTIFFStream(ms, false, b, p, pr); if (aborting) ab = true; });
        EXPECT_TRUE(r.aborting || aborting);
        // The header's IFD offset has to be filled in after everything else has been written.
        // While it is 0, a reader finds no page instead of a damaged one.
        EXPECT_EQ(codec::Le32(ms.Data().data() + 4), 0u); // no IFD linked
    }
}

TEST(TIFFWrite, RoundTrips) {
    Hooks hooks;
    for (const Variant& v : kVariants) {
        // Widths 1, 7, 8 and 15 test rows that end inside a byte and exactly on its edge; 1728 is
        // the standard fax line, long enough to need make-up codes.
        for (int width : {1, 7, 8, 15, 1728}) {
            SCOPED_TRACE(std::string(v.name) + ", width " + std::to_string(width));
            TPxBitmap b;
            Make(v.picture, b, width, width == 1728 ? 16 : 6);
            TIOParamsVals p;
            Request(p, v.bits, v.samples, v.photometric, v.compression);
            const Written w = Write(b, p);
            ASSERT_FALSE(w.r.aborting) << w.r.error;
            TPxBitmap back;
            const ReadResult r = ReadPage(w.bytes, 0, back);
            ASSERT_FALSE(r.aborting) << r.error;
            // Measured against the source picture, so errors in the writer and in the reader both
            // show, though not an error that one makes and the other undoes.
            EXPECT_LE(Diff(back, b, v.compression == 7), v.tolerance);
            // Appended as a second page.
            TIOParamsVals q;
            Request(q, v.bits, v.samples, v.photometric, v.compression);
            q.FTIFFImageIndex = 1;
            // Appended to the page just written, so the data and the IFD begin at offsets other
            // than those of a new file.
            const Written two = Write(b, q, w.bytes);
            ASSERT_FALSE(two.r.aborting) << two.r.error;
            EXPECT_EQ(two.pages, 2);
            TPxBitmap second;
            ASSERT_FALSE(ReadPage(two.bytes, 1, second).aborting);
            EXPECT_LE(Diff(second, b, v.compression == 7), v.tolerance);
        }
    }
}

TEST(TIFFWrite, StreamHeaderAfterAJPEG) {
    Hooks hooks;
    TPxBitmap photo, page;
    MakePhoto(photo, 16, 8);
    Bilevel(page, 20, 9);
    TMemoryStream ms;
    TImagingIO io;
    io.StreamHeaders = true;
    io.AttachPxBitmap(&photo);
    // The JPEG goes first so that the TIFF starts at a position other than 0. Its offsets are
    // stream positions, and a writer that counted from the TIFF's own start would produce a page
    // that cannot be read back.
    io.SaveToStreamJPEG(ms);
    ASSERT_FALSE(io.Aborting) << io.LastError();
    io.AttachPxBitmap(&page);
    io.Params.FBitsPerSample = 1;
    io.Params.FSamplesPerPixel = 1;
    io.Params.FTIFFCompression = 4;
    io.SaveToStreamTIFF(ms);
    ASSERT_FALSE(io.Aborting) << io.LastError();
    // Group 4 suits a 1-bit page, so the request must come back uncorrected.
    EXPECT_EQ(io.Params.FTIFFCompression, 4);

    ms.SetPosition(0);
    TPxBitmap a, t;
    TImagingIO in;
    in.StreamHeaders = true;
    in.AttachPxBitmap(&a);
    // The JPEG has to be read first: it must leave the stream exactly at the TIFF's header, where
    // the next load begins.
    in.LoadFromStreamJPEG(ms);
    ASSERT_FALSE(in.Aborting) << in.LastError();
    EXPECT_EQ(a.GetWidth(), 16);
    in.AttachPxBitmap(&t);
    EXPECT_EQ(in.LoadFromStreamTIFF(ms), 1);
    ASSERT_FALSE(in.Aborting) << in.LastError();
    EXPECT_EQ(MaxDiff(t, page), 0);
    // Nothing may be left over, which ties the length in the header to the bytes really written.
    EXPECT_EQ(ms.Position(), ms.Size());
}

TEST(TIFFWrite, ToolsReadOurFiles) {
    if (!HaveTool("tiffinfo") || !HaveTool("tiffcp") || !HaveTool("convert"))
        GTEST_SKIP() << "libtiff's tools or ImageMagick not installed";
    Hooks hooks;
    const std::string path = TempPath("tiffwrite_out.tif"), copy = TempPath("tiffwrite_copy.tif");
    const int widths[] = {1, 7, 8, 15, 1728};
    for (const Variant& v : kVariants) {
        SCOPED_TRACE(v.name);
        // One file per layout: a page of each width, the first written as a
        // new file, the others appended.
        Bytes file;
        // The sources are kept until the whole file is written, because the tools' pixels are
        // compared with them page by page afterwards.
        std::vector<TPxBitmap> sources(std::size(widths));
        for (size_t i = 0; i < std::size(widths); ++i) {
            Make(v.picture, sources[i], widths[i], widths[i] == 1728 ? 16 : 6);
            TIOParamsVals p;
            Request(p, v.bits, v.samples, v.photometric, v.compression);
            // The index equals the number of pages already there, so each page goes to the end and
            // the file's order matches `widths`.
            p.FTIFFImageIndex = int(i);
            const Written w = Write(sources[i], p, file);
            ASSERT_FALSE(w.r.aborting) << w.r.error;
            ASSERT_EQ(w.pages, int(i) + 1);
            file = w.bytes;
        }
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
        // For tiffinfo the order of the redirections matters: errors go to the captured output
        // first, and then the normal listing is thrown away. With -D it also decodes the data. A
        // failing tiffcp adds a line of text instead of an exit code, so the comparison below
        // prints the reason.
        const auto info = RunCommand("{ tiffinfo -D '" + path + "' 2>&1 >/dev/null; tiffcp '" + path + "' '" + copy +
                                     "' 2>&1 || echo tiffcp failed; }");
        ASSERT_TRUE(info.has_value());
        // Warnings count as failures too: any text at all from the two tools ends up here.
        EXPECT_EQ(std::string(info->begin(), info->end()), "");
        // Every page as a PPM, one after the other.
        const auto ppm = RunCommand("convert '" + path + "' -depth 8 ppm:-");
        ASSERT_TRUE(ppm.has_value()) << "ImageMagick cannot read " << path;
        // One stream serves all pages: each ReadPXMStream call in the loop goes on where the last
        // picture ended, so a failed page has to stop the test.
        TMemoryStream ms(*ppm);
        for (size_t i = 0; i < std::size(widths); ++i) {
            SCOPED_TRACE("width " + std::to_string(widths[i]));
            TPxBitmap theirs;
            TIOParamsVals pp;
            TPxProgressRec pr;
            std::atomic<bool> ab = false;
            pr.Aborting = &ab;
            ReadPXMStream(ms, theirs, pp, pr, false);
            ASSERT_FALSE(ab);
            // ColorMap entries are the palette's bytes shifted left by 8,
            // which ImageMagick scales back by 1/257: 255 becomes 254.
            const int tolerance = std::max(v.tolerance, v.bits > 1 && v.samples == 1 ? 1 : 0);
            // Pages with one sample of 4 or 8 bits, gray ones included, are allowed a difference
            // of 1; the other layouts keep their own tolerance.
            EXPECT_LE(Diff(theirs, sources[i], v.compression == 7), tolerance);
        }
    }
    std::remove(path.c_str());
    std::remove(copy.c_str());
}

} // namespace tiffwrite_test
