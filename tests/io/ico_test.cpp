// The icon and cursor readers: depths, the AND mask as alpha and background,
// the sizes a directory entry may leave to the header, the cursor's hot spot,
// the content tests and broken files.
#include "iotest.h"

#include "io/codecs/ico/ico.h"
#include "io/codecs/png/png.h"
#include "io/imagingio.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace sx;
using namespace iotest;

namespace {

// One image of an icon file: a directory entry and its data (a 40-byte
// header, the colour table, colour rows and mask rows), or raw data as is.
struct IconImage {
    // Each size goes into the directory as a single byte, so 256 can only be stored as 0. The
    // default sizes describe a 2 x 2 image.
    int width = 2, height = 2; // entry sizes (0: take the header's)
    int colorCount = 0;
    int planes = 1, bitCount = 0; // a cursor's hot spot
    // The header height counts colour rows plus mask rows, so it is twice the image height: 4 for
    // the default 2 x 2 image.
    int32_t hdrWidth = 2, hdrHeight = 4;
    // Separate from bitCount because the header and the entry can disagree, and because a cursor's
    // entry holds the hot spot there instead of a depth.
    int hdrBits = 1;
    int32_t ppm = 0;
    std::vector<uint32_t> palette{}; // 0xRRGGBB
    Bytes rows{};                    // stored rows as they lie, bottom first
    Bytes mask{};
    // When not empty, this replaces the whole image data: the header fields, palette, rows and
    // mask above are then ignored, while the directory entry is still built.
    Bytes raw{};
};

// Builds the directory and the image data in two buffers and joins them at the end, so that each
// entry can state its offset before the data is in place. The type is 1 for an icon and 2 for a
// cursor.
Bytes MakeIcon(int type, const std::vector<IconImage>& images) {
    Bytes head;
    Put16(head, 0);
    Put16(head, type);
    Put16(head, static_cast<uint32_t>(images.size()));
    Bytes data;
    // Image data starts right after the 6-byte file header and the 16-byte entries: at 22 for one
    // image, at 38 for two.
    uint32_t at = static_cast<uint32_t>(6 + 16 * images.size());
    for (const auto& im : images) {
        Bytes d = im.raw;
        if (d.empty()) {
            Put32(d, 40);
            Put32(d, static_cast<uint32_t>(im.hdrWidth));
            Put32(d, static_cast<uint32_t>(im.hdrHeight));
            Put16(d, 1);
            Put16(d, im.hdrBits);
            Put32(d, 0);
            Put32(d, static_cast<uint32_t>(im.rows.size() + im.mask.size()));
            Put32(d, static_cast<uint32_t>(im.ppm));
            Put32(d, static_cast<uint32_t>(im.ppm));
            // The header's count of used colours stays 0 even for a short palette, so only the
            // entry's colour count tells how many colours the table holds.
            Put32(d, 0);
            Put32(d, 0);
            for (uint32_t c : im.palette) Put32(d, c);
            d = Cat(Cat(d, im.rows), im.mask);
        }
        head.push_back(static_cast<uint8_t>(im.width));
        head.push_back(static_cast<uint8_t>(im.height));
        head.push_back(static_cast<uint8_t>(im.colorCount));
        // The entry's reserved byte, which has to be 0; ContentTests sets it to 1 and expects the
        // file to be rejected.
        head.push_back(0);
        Put16(head, im.planes);
        Put16(head, im.bitCount);
        Put32(head, static_cast<uint32_t>(d.size()));
        // This must run before the image is appended, as the current data size is where the new
        // image will begin. Two images of 44 bytes each get the offsets 38 and 82.
        Put32(head, at + static_cast<uint32_t>(data.size()));
        data = Cat(data, d);
    }
    return Cat(head, data);
}

// Packs values of `bits` bits, rows given top first, into stored rows
// (bottom first, padded to 4 bytes). 24 and 32 bits take 0xAARRGGBB values.
Bytes PackRows(int w, int h, int bits, const std::vector<uint32_t>& v) {
    // Rounds the row up to whole 32-bit units. Three pixels of 24 bits are 72 bits, (72 + 31) / 32
    // = 3 units, so 12 bytes; three pixels of 4 bits take 4 bytes.
    const size_t len = (size_t(w) * bits + 31) / 32 * 4;
    Bytes out;
    for (int y = h - 1; y >= 0; --y) {
        Bytes row(len, 0);
        for (int x = 0; x < w; ++x) {
            const uint32_t c = v[size_t(y) * w + x];
            if (bits >= 24) {
                // The lowest byte goes first, so 0x112233 is stored as 33 22 11, and at 32 bits
                // the alpha follows as the fourth byte.
                for (int k = 0; k < bits / 8; ++k) row[size_t(x) * bits / 8 + k] = (c >> (8 * k)) & 0xFF;
            } else if (bits == 16) {
                row[2 * x] = c & 0xFF;
                row[2 * x + 1] = (c >> 8) & 0xFF;
            } else {
                const size_t bit = size_t(x) * bits;
                // The leftmost pixel takes the highest bits: at 4 bits pixel 0 is shifted by 4 and
                // pixel 1 by 0. A value must fit in its bits, or it would spill into the pixel to
                // its left.
                row[bit / 8] |= static_cast<uint8_t>(c << (8 - bits - bit % 8));
            }
        }
        out = Cat(out, row);
    }
    return out;
}

// Holds both sides of a read. The tests set backgrounds and image indexes in params before calling
// Read, and the reader reports sizes, depth and hot spot in the same record.
struct IconRead {
    ReadResult r;
    TPxBitmap bmp;
    TIOParamsVals params;
};

// Runs the chosen reader on a fresh stream inside RunCodec, whose abort flag is handed on through
// the progress record. The outcome lands in out.r, so a test checks r.aborting before it trusts
// the bitmap.
void Read(bool cursor, const Bytes& file, IconRead& out, bool noAlpha = false, bool paramsOnly = false) {
    out.r = RunCodec([&](auto& ab) {
        TMemoryStream ms(file);
        TPxProgressRec pr;
        pr.Aborting = &ab;
        if (cursor) ReadCURStream(ms, out.bmp, out.params, paramsOnly, pr, noAlpha);
        else ReadICOStream(ms, out.bmp, out.params, paramsOnly, pr, noAlpha);
    });
}

// Collects alpha row by row from the top, in the order of the expected pixel lists, so index i
// means the same pixel in both. The bitmap must have an alpha channel.
std::vector<int> Alphas(TPxBitmap& b) {
    std::vector<int> v;
    TPxBitmap* a = b.GetAlphaChannel();
    for (int y = 0; y < b.GetHeight(); ++y)
        for (int x = 0; x < b.GetWidth(); ++x) v.push_back(a->Scanline(y)[x]);
    return v;
}

// The icon reader is called on a plain BMP here and has to go by the content. The two zero bytes
// pad the row, and the stored bytes 1, 2, 3 are blue, green, red, hence 0x030201.
TEST(ICORead, AFileStartingWithBMReadsAsBmp) {
    BmpLayout l;
    l.width = 2;
    l.height = 1;
    l.data = {1, 2, 3, 4, 5, 6, 0, 0};
    IconRead in;
    Read(false, MakeBmp(l), in);
    ASSERT_FALSE(in.r.aborting) << in.r.error;
    EXPECT_EQ(Pixels(in.bmp), (std::vector<uint32_t>{0x030201, 0x060504}));
}

// A 32 x 32 16-colour icon: masked pixels take the background and alpha 0,
// the others their colour-map entry (high nibble first).
TEST(ICORead, SixteenColoursWithMask) {
    std::vector<uint32_t> idx(32 * 32), masked(32 * 32), palette(16);
    // The added 1 makes blue differ from red and green (entry 1 is 0x101011), so swapped channels
    // would show up.
    for (int i = 0; i < 16; ++i) palette[i] = 0x101010u * i + 1;
    for (int i = 0; i < 32 * 32; ++i) {
        // Stepping by 7 visits all 16 entries, but 32 is a multiple of 16, so every row has the
        // same colours. A flipped image is caught by the mask, whose pattern of 5 shifts by 2 from
        // row to row.
        idx[i] = (i * 7) % 16;
        masked[i] = (i % 5) == 0;
    }
    IconImage im{.width = 32, .height = 32, .colorCount = 16, .bitCount = 4, .hdrWidth = 32, .hdrHeight = 64,
                 .hdrBits = 4, .ppm = 3780, .palette = palette, .rows = PackRows(32, 32, 4, idx),
                 .mask = PackRows(32, 32, 1, masked)};
    for (bool noAlpha : {false, true}) {
        SCOPED_TRACE(noAlpha);
        IconRead in;
        in.params.FICOBackground = TRGBTriple{0x30, 0x20, 0x10}; // blue, green, red
        Read(false, MakeIcon(1, {im}), in, noAlpha);
        ASSERT_FALSE(in.r.aborting) << in.r.error;
        EXPECT_EQ(in.bmp.GetPixelFormat(), Pixel24RGB);
        // The parameters describe the file, 4 bits in one sample, although the bitmap has been
        // expanded to 24 bits. The resolution comes from 3780 pixels per metre x 0.0254 = 96.
        EXPECT_EQ(in.params.FBitsPerSample, 4);
        EXPECT_EQ(in.params.FSamplesPerPixel, 1);
        EXPECT_EQ(in.params.FColorMapCount, 16);
        EXPECT_EQ(in.params.FDpiX, 96);
        EXPECT_EQ(in.bmp.HasAlphaChannel(), !noAlpha);
        const auto px = Pixels(in.bmp);
        // Checked for both values of noAlpha: masked pixels take the background whether or not an
        // alpha channel is made.
        for (int i = 0; i < 32 * 32; ++i)
            ASSERT_EQ(px[i], masked[i] ? 0x102030u : palette[idx[i]]) << i;
        if (!noAlpha) {
            const auto a = Alphas(in.bmp);
            for (int i = 0; i < 32 * 32; ++i) ASSERT_EQ(a[i], masked[i] ? 0 : 255) << i;
        }
    }
}

// 1 bit: the colour rows as they are; a masked pixel takes (colour bit xor
// 1) on white, its colour bit on any other background.
TEST(ICORead, OneBitOnWhiteAndOnBlack) {
    // Top row: opaque black, opaque white; bottom: transparent, inverted.
    const IconImage im{.width = 2, .height = 2, .bitCount = 1, .palette = {0x000000, 0xFFFFFF},
                       .rows = PackRows(2, 2, 1, {0, 1, 0, 1}), .mask = PackRows(2, 2, 1, {0, 0, 1, 1})};
    // Only the bottom row is masked, with colour bits 0 and 1. On white they flip to white and
    // black; on black they stay black and white.
    struct Case {
        TRGBTriple background;
        std::vector<uint32_t> pixels;
    } cases[] = {
        {TRGBTriple{255, 255, 255}, {0x000000, 0xFFFFFF, 0xFFFFFF, 0x000000}},
        {TRGBTriple{0, 0, 0}, {0x000000, 0xFFFFFF, 0x000000, 0xFFFFFF}},
    };
    for (const auto& c : cases) {
        IconRead in;
        in.params.FICOBackground = c.background;
        Read(false, MakeIcon(1, {im}), in);
        ASSERT_FALSE(in.r.aborting) << in.r.error;
        EXPECT_EQ(in.bmp.GetPixelFormat(), Pixel1Bit);
        EXPECT_EQ(Pixels(in.bmp), c.pixels);
        // Both masked pixels get alpha 0, the inverting one included.
        EXPECT_EQ(Alphas(in.bmp), (std::vector<int>{255, 255, 0, 0}));
    }
}

// The deeper entries: 24 bits ignore the mask, 32 bits carry their own alpha
// (blended onto the background without an alpha channel), 16 bits are 5-5-5.
TEST(ICORead, DeeperEntries) {
    // The mask covers the second pixel in each case. At 24 bits it still reads opaque, at 32 bits
    // the stored alpha 0 decides, and at 16 bits it turns into the background. The 5-bit red 31
    // becomes 31 x 8 = 0xF8, not 0xFF.
    struct Case {
        int bits;
        std::vector<uint32_t> values;
        std::vector<uint32_t> pixels, blended;
        std::vector<int> alpha;
    } cases[] = {
        {24, {0x112233, 0x445566}, {0x112233, 0x445566}, {0x112233, 0x445566}, {255, 255}},
        {32, {0xFF112233, 0x00445566}, {0x112233, 0x445566}, {0x112233, 0xFFFFFF}, {255, 0}},
        {16, {0x7C00, 0x03E0}, {0xF80000, 0xFFFFFF}, {0xF80000, 0xFFFFFF}, {255, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bits);
        const IconImage im{.width = 2, .height = 1, .bitCount = c.bits, .hdrHeight = 2, .hdrBits = c.bits,
                           .rows = PackRows(2, 1, c.bits, c.values), .mask = PackRows(2, 1, 1, {0, 1})};
        for (bool noAlpha : {false, true}) {
            IconRead in;
            // No background is set, so the white in the expected values is the default one of the
            // parameter record.
            Read(false, MakeIcon(1, {im}), in, noAlpha);
            ASSERT_FALSE(in.r.aborting) << in.r.error;
            EXPECT_EQ(in.params.FBitsPerSample, 8);
            EXPECT_EQ(in.params.FSamplesPerPixel, 3);
            EXPECT_EQ(Pixels(in.bmp), noAlpha ? c.blended : c.pixels);
            if (!noAlpha) {
                EXPECT_EQ(Alphas(in.bmp), c.alpha);
            }
        }
    }
}

// Sizes: an entry size of 0 (a 256-pixel image) takes the header's width and
// half its height; an icon entry that disagrees with a small header loses.
TEST(ICORead, SizesFromEntryOrHeader) {
    // An icon entry of 5 x 5 yields to the header's 3 x 4 and reads as 3 x 2, but a header width
    // of 4000 is too large to override the entry. A cursor entry of 3 x 1 stands against a header
    // of 5 x 4.
    struct Case {
        bool cursor;
        int entryW, entryH;
        int32_t hdrW, hdrH;
        int w, h;
    } cases[] = {
        {false, 0, 0, 3, 4, 3, 2},   {false, 2, 1, 2, 2, 2, 1}, {false, 5, 5, 3, 4, 3, 2},
        {false, 3, 1, 4000, 2, 3, 1}, {true, 0, 0, 3, 4, 3, 2},  {true, 3, 1, 5, 4, 3, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cursor << " " << c.entryW << "x" << c.entryH);
        // The rows are packed for the expected size, not for the losing one. No mask is supplied,
        // which is enough at 24 bits.
        const IconImage im{.width = c.entryW, .height = c.entryH, .bitCount = 24, .hdrWidth = c.hdrW,
                           .hdrHeight = c.hdrH, .hdrBits = 24,
                           .rows = PackRows(c.w, c.h, 24, std::vector<uint32_t>(size_t(c.w) * c.h, 0x0A0B0C))};
        IconRead in;
        Read(c.cursor, MakeIcon(c.cursor ? 2 : 1, {im}), in);
        ASSERT_FALSE(in.r.aborting) << in.r.error;
        EXPECT_EQ(in.params.FWidth, c.w);
        EXPECT_EQ(in.params.FHeight, c.h);
        EXPECT_EQ(in.bmp.GetWidth(), c.w);
        EXPECT_EQ(in.bmp.GetHeight(), c.h);
    }
}

// A cursor: the hot spot from the entry, the image index chosen, a short
// colour table whose missing entries read as entry 0, the cursor background.
TEST(CURRead, HotSpotIndexAndShortColourTable) {
    // The first image is a decoy: reading it by mistake would give the hot spot 9, 9 and a single
    // pixel.
    const IconImage first{.width = 1, .height = 1, .planes = 9, .bitCount = 9, .hdrWidth = 1, .hdrHeight = 2,
                          .hdrBits = 24, .rows = PackRows(1, 1, 24, {0x010203})};
    // The entry's 5 is a hot spot coordinate, so the depth has to come from the header's 4 bits.
    // Index 1 gives 0x445566, index 7 lies beyond the two stored colours and gives entry 0, and
    // the masked third pixel gives the background.
    const IconImage second{.width = 3, .height = 1, .colorCount = 2, .planes = 3, .bitCount = 5, .hdrWidth = 3,
                           .hdrHeight = 2, .hdrBits = 4, .palette = {0x112233, 0x445566},
                           .rows = PackRows(3, 1, 4, {1, 7, 0}), .mask = PackRows(3, 1, 1, {0, 0, 1})};
    IconRead in;
    in.params.FCURImageIndex = 1;
    // Blue, green, red order, so this is pure red, 0xFF0000.
    in.params.FCURBackground = TRGBTriple{0, 0, 255};
    Read(true, MakeIcon(2, {first, second}), in);
    ASSERT_FALSE(in.r.aborting) << in.r.error;
    EXPECT_EQ(in.params.FCURHotSpotX, 3);
    EXPECT_EQ(in.params.FCURHotSpotY, 5);
    EXPECT_EQ(in.params.FColorMapCount, 2);
    EXPECT_EQ(Pixels(in.bmp), (std::vector<uint32_t>{0x445566, 0x112233, 0xFF0000}));
}

// With one image, -1 and 1 lie just outside the valid index 0. Neither counts as an error: the
// read ends without aborting, and the width 77 and the pixel 0xABCDEF set beforehand must survive
// both readers.
TEST(ICORead, IndexOutOfRangeChangesNothing) {
    const IconImage im{.width = 1, .height = 1, .bitCount = 24, .hdrWidth = 1, .hdrHeight = 2, .hdrBits = 24,
                       .rows = PackRows(1, 1, 24, {0x010203})};
    for (int index : {-1, 1}) {
        IconRead in;
        Make24(in.bmp, 1, 1, {0xABCDEF});
        in.params.FICOImageIndex = in.params.FCURImageIndex = index;
        in.params.FWidth = 77;
        for (bool cursor : {false, true}) {
            Read(cursor, MakeIcon(cursor ? 2 : 1, {im}), in);
            EXPECT_FALSE(in.r.aborting);
            EXPECT_EQ(in.params.FWidth, 77);
            EXPECT_EQ(Pixels(in.bmp), std::vector<uint32_t>{0xABCDEF});
        }
    }
}

TEST(ICORead, PngEntryThroughThePngCodec) {
    TPxBitmap src;
    Make24(src, 3, 2, {0x010203, 0x040506, 0x070809, 0x0A0B0C, 0x0D0E0F, 0x101112});
    TIOParamsVals wp;
    wp.FBitsPerSample = 8;
    wp.FSamplesPerPixel = 3;
    const Bytes png = WriteWith(WritePNGCodec, src, wp);
    IconRead in;
    // The raw PNG bytes stand in place of a bitmap header, and with entry sizes of 0 the 3 x 2
    // size has to come from the PNG itself.
    Read(false, MakeIcon(1, {IconImage{.width = 0, .height = 0, .bitCount = 32, .raw = png}}), in);
    ASSERT_FALSE(in.r.aborting) << in.r.error;
    EXPECT_EQ(in.params.FWidth, 3);
    EXPECT_EQ(Pixels(in.bmp), Pixels(src));
}

TEST(ICORead, ContentTests) {
    const IconImage im{.width = 1, .height = 1, .bitCount = 24, .hdrWidth = 1, .hdrHeight = 2, .hdrBits = 24,
                       .rows = PackRows(1, 1, 24, {0x010203})};
    const Bytes ico = MakeIcon(1, {im}), cur = MakeIcon(2, {im});
    // Each copy gets exactly one field damaged, so a rejection points to that field's check.
    Bytes reservedEntry = ico, zeroSize = ico, earlyOffset = ico, noImages = ico;
    reservedEntry[6 + 3] = 1;
    // Bytes 8 to 11 of the entry hold the data size, and bytes 12 to 15 the offset. With one image
    // the directory ends at 22, so 21 is the largest offset that is still too small.
    std::fill_n(zeroSize.begin() + 6 + 8, 4, 0);
    earlyOffset[6 + 12] = 21; // inside the directory
    noImages[4] = 0;
    struct Case {
        const char* name;
        Bytes bytes;
        bool ico, cur;
    } cases[] = {
        {"icon", ico, true, false},
        {"cursor", cur, false, true},
        {"22 bytes", Bytes(ico.begin(), ico.begin() + 22), false, false},
        {"reserved entry byte", reservedEntry, false, false},
        {"zero data size", zeroSize, false, false},
        {"offset inside the directory", earlyOffset, false, false},
        {"no images", noImages, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TMemoryStream ms(c.bytes);
        ms.SetPosition(0);
        EXPECT_EQ(IsICOStream(ms), c.ico);
        // Each test must put the position back, as the next one reads the same stream from where
        // it stands.
        EXPECT_EQ(ms.Position(), 0);
        EXPECT_EQ(IsCURStream(ms), c.cur);
        EXPECT_EQ(ms.Position(), 0);
    }
    TMemoryStream icoStream(ico), curStream(cur);
    EXPECT_EQ(DetectStreamFormat(icoStream), iffICO);
    EXPECT_EQ(DetectStreamFormat(curStream), iffCUR);
}

TEST(ICORead, BrokenFiles) {
    const IconImage good{.width = 4, .height = 4, .bitCount = 8, .hdrWidth = 4, .hdrHeight = 8, .hdrBits = 8,
                         .palette = std::vector<uint32_t>(256, 0x808080),
                         .rows = PackRows(4, 4, 8, std::vector<uint32_t>(16, 1)),
                         .mask = PackRows(4, 4, 1, std::vector<uint32_t>(16, 0))};
    // Both depth fields are changed together so that neither source offers a usable value. In
    // noDepth the colour count is 0 as well, which leaves nothing to derive a depth from.
    IconImage depth3 = good, noDepth = good, huge = good;
    depth3.bitCount = depth3.hdrBits = 3;
    noDepth.bitCount = noDepth.hdrBits = 0;
    // Entry sizes of 0 hand the decision to the header, which then claims 200000 x 100000 pixels.
    huge.width = huge.height = 0;
    huge.hdrWidth = huge.hdrHeight = 200000;
    // 22 bytes of directory, 40 of header, 1024 of palette, 16 of rows and 16 of mask. Cutting 20
    // bytes removes the mask and the last colour row; keeping 12 leaves only 6 bytes of the
    // 16-byte entry.
    const Bytes file = MakeIcon(1, {good});
    struct Case {
        const char* name;
        Bytes bytes;
        bool cursor;
        const char* error;
    } cases[] = {
        {"rows cut short", Bytes(file.begin(), file.end() - 20), false, "ICO"},
        {"directory cut short", Bytes(file.begin(), file.begin() + 12), false, "ICO"},
        {"three bits", MakeIcon(1, {depth3}), false, "3 bits"},
        {"neither bit count nor colour count", MakeIcon(1, {noDepth}), false, "colour count"},
        {"cursor without either", MakeIcon(2, {noDepth}), true, "colour count"},
        {"absurd size", MakeIcon(1, {huge}), false, "ICO"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        IconRead in;
        Read(c.cursor, c.bytes, in);
        EXPECT_TRUE(in.r.aborting);
        // Looks for a fragment only, so the wording around it may change.
        EXPECT_NE(in.r.error.find(c.error), std::string::npos) << in.r.error;
    }
}

// Through the component: the extension names the kind of the content.
TEST(ICORead, ComponentEntries) {
    const IconImage im{.width = 1, .height = 1, .planes = 4, .bitCount = 6, .hdrWidth = 1, .hdrHeight = 2,
                       .hdrBits = 24, .rows = PackRows(1, 1, 24, {0x010203})};
    TMemoryStream ms(MakeIcon(2, {im}));
    TImagingIO io;
    io.LoadFromStreamCUR(ms);
    ASSERT_FALSE(io.Aborting) << io.LastError();
    EXPECT_EQ(io.Params.FFileType, iffCUR);
    EXPECT_EQ(io.Params.FCURHotSpotX, 4);
    EXPECT_EQ(Pixels(*io.GetPxBitmap()), std::vector<uint32_t>{0x010203});
    // The first load has moved the position, so the stream is rewound before the format is
    // detected from its content.
    ms.SetPosition(0);
    io.LoadFromStream(ms);
    ASSERT_FALSE(io.Aborting) << io.LastError();
    EXPECT_EQ(io.Params.FFileType, iffCUR);
}

} // namespace

namespace {

// Icons and cursors that icoutils and ImageMagick wrote
// (data/make_external_ico.sh): our colours equal icotool's extraction
// wherever a pixel is opaque, and our alpha its transparency (24-bit icons
// keep no mask, so only their colours count).
TEST(ICOExternal, ToolFilesMatchTheirExtraction) {
    int checked = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(SELTRIX_TEST_DATA) + "/ico")) {
        const std::string ext = entry.path().extension().string();
        // The directory also holds the .rgb and .alpha files with the expected values, which are
        // opened by name below.
        if (ext != ".ico" && ext != ".cur") continue;
        const std::string name = entry.path().stem().string();
        SCOPED_TRACE(name);
        IconRead in;
        Read(ext == ".cur", FileBytes(entry.path().string()), in);
        ASSERT_FALSE(in.r.aborting) << in.r.error;
        const Bytes rgb = FileBytes(std::filesystem::path(entry.path()).replace_extension(".rgb").string());
        const Bytes alpha = FileBytes(std::filesystem::path(entry.path()).replace_extension(".alpha").string());
        // One alpha byte per pixel. This has to be an ASSERT, since the loop below indexes alpha
        // by pixel number.
        ASSERT_EQ(alpha.size(), size_t(in.bmp.GetWidth()) * in.bmp.GetHeight());
        const auto px = Pixels(in.bmp);
        const bool hasMask = name.find("b24") == std::string::npos;
        // A bitmap without an alpha channel counts as fully opaque, so the comparison below works
        // for it too.
        const std::vector<int> ours = in.bmp.HasAlphaChannel() ? Alphas(in.bmp) : std::vector<int>(px.size(), 255);
        int opaque = 0;
        for (size_t i = 0; i < px.size(); ++i) {
            if (hasMask) {
                ASSERT_EQ(ours[i], alpha[i]) << i;
            }
            // Other pixels have taken on the background here, so their colour cannot match the
            // extracted one.
            if (alpha[i] != 255) continue;
            ++opaque;
            ASSERT_EQ(px[i], uint32_t(rgb[3 * i]) << 16 | uint32_t(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2]) << i;
        }
        // Without this, a file with no opaque pixel would pass with no colour compared.
        EXPECT_GT(opaque, 0);
        if (ext == ".cur") {
            EXPECT_EQ(in.params.FCURHotSpotX, 3);
            EXPECT_EQ(in.params.FCURHotSpotY, 5);
        }
        ++checked;
    }
    // Keeps the test from passing on an empty or incomplete data directory, where the loop would
    // check little or nothing.
    EXPECT_GE(checked, 8);
}

} // namespace
