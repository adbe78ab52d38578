// GIF reader, writer and frame count: fixtures written by other tools (and
// their pixels as giftopnm decodes them), hand-made files for the palette and
// control-block cases, our files read back by giftopnm and giftext, and the
// I/O component's GIF entries.
#include "iotest.h"

#include "core/pxhelpers.h"
#include "io/codecs/gif/gif.h"
#include "io/codecs/gif/giflzw.h"
#include "io/imagingio.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

using namespace sx;
using namespace iotest;

namespace {

// Checks the GIF reader, writer and frame counter against known pixels and bytes. MakeGif joins a
// screen header, tables, control blocks and frames into a file, and Read runs it through
// ReadGIFStream, leaving the picture in a bitmap and the fields in the caller's TIOParamsVals. The
// writer tests go the other way: they save a bitmap, look at fixed offsets in the bytes, then read
// the file back with Read. Tests that need giftopnm or giftext skip just that part when the tools
// are not installed. Fixtures come from the gif folder below SELTRIX_TEST_DATA.
const std::filesystem::path kGifData = std::filesystem::path(SELTRIX_TEST_DATA) / "gif";

// ---- building files

Bytes Gce(uint8_t packed, int delay, uint8_t transparent) {
    // The delay is stored low byte first, so 300 becomes 0x2C, 1. The 4 is the sub-block's length
    // and the last 0 ends the block. Bit 0 of packed says whether the transparent index counts.
    return {0x21, 0xF9, 4, packed, uint8_t(delay), uint8_t(delay >> 8), transparent, 0};
}

// A colour table of 2^(bits) entries from 0xRRGGBB values (black behind them).
Bytes Table(const std::vector<uint32_t>& colours, int bits) {
    // Colours beyond 2^bits are dropped and missing ones are filled with 0, so the length is 3 <<
    // bits bytes whatever the list holds. The header's size field depends on that.
    Bytes t;
    for (int i = 0; i < (1 << bits); ++i) {
        const uint32_t c = i < int(colours.size()) ? colours[i] : 0;
        t.insert(t.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
    }
    return t;
}

// Gives the smallest b of at least 1 with 2^b >= n: 2 colours need 1 bit, 3 need 2, 5 need 3. It
// starts at 1 because the smallest table a GIF can declare has two entries.
int BitsFor(size_t n) {
    int b = 1;
    while ((size_t(1) << b) < n) ++b;
    return b;
}

// The tests fill this with designated initializers, which must follow the order of declaration, so
// moving a field breaks their compilation. With no data given, idx needs w * h entries.
struct Frame {
    int w = 1, h = 1;
    Bytes idx{};                   // encoded with our encoder unless data is given
    std::vector<uint32_t> local{}; // a local table when not empty
    Bytes before{};                // blocks ahead of the descriptor (control blocks)
    // Must hold everything after the descriptor: the code size byte, the sub-blocks and the
    // closing 0. Nothing is added to it, which is how a damaged stream gets into a file.
    Bytes data{};                  // the image data as they stand
    int x = 0, y = 0;
};

// The first frame's size becomes the screen size, and an empty list gives a 1 x 1 screen.
// Signature and screen descriptor take 13 bytes, so a global table starts at offset 13; the tests
// that cut files short count on this.
Bytes MakeGif(const std::vector<uint32_t>& global, const std::vector<Frame>& frames, int background = 0) {
    Bytes f = Str("GIF89a");
    const int w = frames.empty() ? 1 : frames[0].w, h = frames.empty() ? 1 : frames[0].h;
    const int gb = global.empty() ? 1 : BitsFor(global.size());
    // The packed byte has the table flag 0x80, the colour resolution in bits 4 to 6 and the table
    // size in bits 0 to 2, both stored less one. Four colours give gb = 2 and 0x80 | 1 << 4 | 1 =
    // 0x91; two colours give 0x80.
    f.insert(f.end(), {uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8),
                       uint8_t(global.empty() ? 0 : 0x80 | (gb - 1) << 4 | (gb - 1)), uint8_t(background), 0});
    if (!global.empty()) f = Cat(f, Table(global, gb));
    for (const Frame& fr : frames) {
        // Control blocks must come ahead of the descriptor, since they apply to the image that
        // follows them.
        f = Cat(f, fr.before);
        const int lb = fr.local.empty() ? 1 : BitsFor(fr.local.size());
        f.push_back(0x2C);
        for (int v : {fr.x, fr.y, fr.w, fr.h}) Put16(f, uint32_t(v));
        // The interlace bit 0x40 stays clear, in step with the false passed to the encoder below.
        f.push_back(uint8_t(fr.local.empty() ? 0 : 0x80 | (lb - 1)));
        if (!fr.local.empty()) f = Cat(f, Table(fr.local, lb));
        if (!fr.data.empty()) {
            f = Cat(f, fr.data);
        } else {
            TMemoryStream s;
            // Height comes before width here. The depth is 8 whatever the table's size, so that a
            // frame can hold indices its table lacks, such as 255 with two colours.
            GIFLZWEncode(s, fr.h, fr.w, false, fr.idx.data(), 8);
            f = Cat(f, s.Data());
        }
    }
    f.push_back(0x3B);
    return f;
}

// The count starts at -1, a number no file can have, so a read that stops before counting can be
// told from one that found 0 frames.
struct GifRead {
    ReadResult result;
    int count = -1;
};

// Just the frame index is set in p; the other fields go in as the caller left them. Tests use this
// to plant values and see which of them a read overwrites.
GifRead Read(const Bytes& file, TPxBitmap& b, TIOParamsVals& p, int index, bool paramsOnly = false) {
    GifRead r;
    p.FGIFImageIndex = index;
    r.result = RunCodec([&](std::atomic<bool>& ab) {
        TMemoryStream ms(file);
        TPxProgressRec pr;
        pr.Aborting = &ab;
        ReadGIFStream(ms, b, r.count, p, pr, paramsOnly, false);
    });
    return r;
}

// Goes row by row from the top, so entry i belongs to pixel i of Pixels(b). 0 is transparent and
// 255 opaque.
std::vector<uint8_t> MaskValues(TPxBitmap& b) {
    std::vector<uint8_t> m;
    TPxBitmap* a = b.GetAlphaChannel();
    for (int y = 0; y < a->GetHeight(); ++y)
        for (int x = 0; x < a->GetWidth(); ++x) m.push_back(a->Scanline(y)[x]);
    return m;
}

// Looks for stem.0.ppm, stem.1.ppm and so on, with the list's size as the next number. It stops at
// the first gap, so a reference missing in the middle makes the list shorter than the file's frame
// count and the fixture test fails.
std::vector<std::string> Frames(const std::string& stem) {
    std::vector<std::string> refs;
    while (std::filesystem::exists(kGifData / (stem + "." + std::to_string(refs.size()) + ".ppm")))
        refs.push_back((kGifData / (stem + "." + std::to_string(refs.size()) + ".ppm")).string());
    return refs;
}

// ---- reading

// Every frame of every fixture equals giftopnm's decoding of it, and the
// frames are counted alike by the reader and by the walk.
TEST(GifFixtures, EveryFrameAsGiftopnmDecodesIt) {
    int frames = 0;
    for (const auto& entry : std::filesystem::directory_iterator(kGifData)) {
        if (entry.path().extension() != ".gif") continue;
        const std::string path = entry.path().string();
        const auto refs = Frames(entry.path().stem().string());
        SCOPED_TRACE(path);
        // Without this check a GIF with no references would skip the pixel loop and have nothing
        // compared.
        ASSERT_FALSE(refs.empty());
        EXPECT_EQ(WalkGIFFrames(path), int(refs.size()));
        for (size_t n = 0; n < refs.size(); ++n, ++frames) {
            SCOPED_TRACE(n);
            TImagingIO io;
            io.Params.FGIFImageIndex = int(n);
            // The load returns the number of frames in the whole file, whichever frame was asked
            // for.
            EXPECT_EQ(io.LoadFromFileGIF(path), int(refs.size()));
            ASSERT_FALSE(io.Aborting) << io.LastError();
            TPxBitmap ref;
            LoadPxmFile(refs[n], ref);
            EXPECT_EQ(Pixels(*io.GetPxBitmap()), Pixels(ref));
        }
    }
    // A floor for the total, so that an empty or half-copied fixture folder cannot pass. Raise it
    // when fixtures are added.
    EXPECT_GE(frames, 11);
}

// Each frame takes the control block ahead of it only; the comments of the
// whole file come with every frame.
TEST(GifReader, FramesWithTheirOwnControlBlocks) {
    // A bits of -1 skips the checks of depth, position, background and comments, which hold for
    // built.gif alone. The count for frame 1 of anim.gif is 13 * 7 - 7 * 3 = 91 - 21 = 70 pixels.
    struct Case {
        const char* file;
        int index;
        int delay;
        bool transparent;
        int transparentPixels;
        int x, y, bits;
    } cases[] = {
        {"anim.gif", 0, 10, false, 0, 0, 0, -1},
        {"anim.gif", 1, 25, true, 13 * 7 - 7 * 3, 0, 0, -1}, // white around a black box
        {"anim.gif", 2, 40, false, 0, 0, 0, -1},
        {"built.gif", 0, 0, false, 0, 0, 0, 2}, // no control block
        {"built.gif", 1, 7, true, 2, 2, 1, 2},  // its local table's entry 3
        {"built.gif", 2, 9, true, 1, 0, 0, 2},  // a 6-byte control block
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.file << " frame " << c.index);
        TPxBitmap b;
        TIOParamsVals p;
        const GifRead r = Read(FileBytes((kGifData / c.file).string()), b, p, c.index);
        ASSERT_FALSE(r.result.aborting) << r.result.error;
        EXPECT_EQ(r.count, 3);
        EXPECT_EQ(p.FGIFImageCount, 3);
        EXPECT_EQ(p.FGIFDelayTime, c.delay);
        EXPECT_EQ(p.FGIFTransparent, c.transparent);
        if (c.bits > 0) {
            EXPECT_EQ(p.FBitsPerSample, c.bits);
            EXPECT_EQ(p.FGIFXPos, c.x);
            EXPECT_EQ(p.FGIFYPos, c.y);
            EXPECT_EQ(TripleToPacked(p.FGIFBackground), 0x00FF00u);
            EXPECT_EQ(p.FGIFComments,
                      (std::vector<std::string>{"first comment line", "second line", "after the second frame"}));
        }
        // The transparent pixels have the transparent colour (unique in these tables).
        const auto mask = MaskValues(b);
        const auto px = Pixels(b);
        // Both lists are walked with one index below, so differing sizes must stop the test here.
        ASSERT_EQ(mask.size(), px.size());
        EXPECT_EQ(std::count(mask.begin(), mask.end(), 0), c.transparentPixels);
        for (size_t i = 0; i < px.size(); ++i) {
            if (mask[i] != 255) {
                EXPECT_EQ(px[i], TripleToPacked(p.FGIFTranspColor)) << i;
            }
        }
    }
    // The control blocks' colours of the hand-made file.
    TPxBitmap b;
    // One record serves both reads, so frame 2 also has to replace the transparent colour that
    // frame 1 left behind.
    TIOParamsVals p;
    Read(FileBytes((kGifData / "built.gif").string()), b, p, 1);
    EXPECT_EQ(TripleToPacked(p.FGIFTranspColor), 0x646E78u);
    Read(FileBytes((kGifData / "built.gif").string()), b, p, 2);
    EXPECT_EQ(TripleToPacked(p.FGIFTranspColor), 0x0000FFu);
}

TEST(GifReader, IndexPastTheLastFrameReadsOnlyTheFileFields) {
    TPxBitmap b;
    Make24(b, 2, 2, {1, 2, 3, 4});
    TIOParamsVals p;
    // 77 and 55 are planted values: they must survive, as no frame is read that could set them.
    // built.gif has frames 0 to 2, so index 3 is the first one past the end.
    p.FWidth = 77;
    p.FGIFDelayTime = 55;
    const GifRead r = Read(FileBytes((kGifData / "built.gif").string()), b, p, 3);
    EXPECT_FALSE(r.result.aborting) << r.result.error;
    EXPECT_EQ(p.FGIFImageCount, 3);
    EXPECT_EQ(p.FGIFWinWidth, 6);
    EXPECT_EQ(p.FGIFComments.size(), 3u);
    EXPECT_EQ(p.FWidth, 77);
    EXPECT_EQ(p.FGIFDelayTime, 55);
    EXPECT_EQ(Pixels(b), (std::vector<uint32_t>{1, 2, 3, 4}));
    // The bitmap must not gain a mask either, as its old pixels belong to no frame of this file.
    EXPECT_FALSE(b.HasAlphaChannel());
}

// The table in use decides the page: 1 bit only for black then white;
// indices past the table read as its entry 0, a file without tables is gray.
TEST(GifReader, PalettesAndControlBlocks) {
    struct Case {
        const char* name;
        Bytes file;
        TPxBitmapPixelFormat format;
        std::vector<uint32_t> pixels;
        bool transparent;
        int delay;
        uint32_t background; // 0xRRGGBB; the record starts with 0x123456
    };
    const Bytes two{0, 1, 1, 0};
    // In the first lists index 2 or 255 in a two-entry table gives entry 0, and index 200 without
    // a table gives gray 0xC8C8C8. Gce(1, 3, 7) asks for transparency with an index past the
    // table: the flag is dropped but the delay of 3 stays. The two-byte control block holds just
    // the flag byte and the delay's low byte, and still gives a delay of 5. With two sub-blocks
    // the first one counts, so the 9, 9 after it changes nothing.
    const Case cases[] = {
        {"black then white", MakeGif({0, 0xFFFFFF}, {{.w = 2, .h = 2, .idx = two}}), Pixel1Bit,
         {0, 0xFFFFFF, 0xFFFFFF, 0}, false, 0, 0},
        {"white then black", MakeGif({0xFFFFFF, 0}, {{.w = 2, .h = 2, .idx = two}}, 1), Pixel24RGB,
         {0xFFFFFF, 0, 0, 0xFFFFFF}, false, 0, 0},
        {"indices past a two-entry table", MakeGif({0xFF0000, 0x00FF00}, {{.w = 4, .h = 1, .idx = {0, 1, 2, 255}}}),
         Pixel24RGB, {0xFF0000, 0x00FF00, 0xFF0000, 0xFF0000}, false, 0, 0xFF0000},
        {"black and white, index past the table", MakeGif({0, 0xFFFFFF}, {{.w = 3, .h = 1, .idx = {1, 2, 1}}}),
         Pixel1Bit, {0xFFFFFF, 0, 0xFFFFFF}, false, 0, 0},
        {"no table at all", MakeGif({}, {{.w = 3, .h = 1, .idx = {0, 200, 255}}}), Pixel24RGB,
         {0, 0xC8C8C8, 0xFFFFFF}, false, 0, 0x123456},
        {"background index past the table", MakeGif({0xFF0000, 0x0000FF}, {{.w = 1, .h = 1, .idx = {1}}}, 9),
         Pixel24RGB, {0x0000FF}, false, 0, 0x123456},
        {"transparent index past the table",
         MakeGif({0xFF0000, 0x0000FF}, {{.w = 1, .h = 1, .idx = {1}, .before = Gce(1, 3, 7)}}), Pixel24RGB,
         {0x0000FF}, false, 3, 0xFF0000},
        {"control block shorter than four bytes",
         MakeGif({0xFF0000, 0x0000FF}, {{.w = 2, .h = 1, .idx = {0, 1}, .before = {0x21, 0xF9, 2, 1, 5, 0}}}),
         Pixel24RGB, {0xFF0000, 0x0000FF}, true, 5, 0xFF0000},
        {"control block in two sub-blocks",
         MakeGif({0xFF0000, 0x0000FF},
                 {{.w = 2, .h = 1, .idx = {0, 1}, .before = {0x21, 0xF9, 4, 1, 6, 0, 1, 2, 9, 9, 0}}}),
         Pixel24RGB, {0xFF0000, 0x0000FF}, true, 6, 0xFF0000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPxBitmap b;
        TIOParamsVals p;
        // The triple lists blue, green, red, so this is 0x123456. A case that expects 0x123456
        // back expects the reader to leave the background alone: either there is no table or the
        // index lies past it.
        p.FGIFBackground = TRGBTriple{0x56, 0x34, 0x12};
        const GifRead r = Read(c.file, b, p, 0);
        ASSERT_FALSE(r.result.aborting) << r.result.error;
        EXPECT_EQ(b.GetPixelFormat(), c.format);
        EXPECT_EQ(Pixels(b), c.pixels);
        EXPECT_EQ(p.FGIFTransparent, c.transparent);
        EXPECT_EQ(p.FGIFDelayTime, c.delay);
        EXPECT_EQ(TripleToPacked(p.FGIFBackground), c.background);
        EXPECT_EQ(p.FColorMapCount, int(p.FColorMap.size()));
        // The map is a full power of two in length even when the file has no table.
        EXPECT_EQ(p.FColorMapCount, 1 << p.FBitsPerSample);
    }
}

// A frame that cannot be decoded, or a file without any image descriptor,
// fails with a message and leaves the bitmap; a file without an image fails
// a read of its parameters alike.
TEST(GifReader, FailedFramesLeaveTheBitmap) {
    // Laid out as 13 bytes of header, 6 of table, 10 of descriptor, then the data. 13 + 6 + 5
    // therefore ends inside the descriptor and 13 + 4 inside the table.
    const Bytes whole = MakeGif({0, 0xFFFFFF}, {{.w = 2, .h = 1, .idx = {0, 1}}});
    const Bytes screen = Cat(Str("GIF89a"), {0x9D, 0, 0x8B, 0, 0, 0, 0}); // 157 x 139, no table
    // In the second case code size 2 makes Clear 4 and End 5, read as 3-bit codes from the low
    // end. 0x2C is 00 101 100 in binary, so it gives 100 = Clear, then 101 = End, before any pixel
    // has been decoded.
    const struct {
        Bytes file;
        const char* said; // "": any message
    } damaged[] = {
        {MakeGif({0, 0xFFFFFF}, {{.w = 2, .h = 1, .data = {12, 2, 0, 0, 0}}}), ""},       // code size 12
        {MakeGif({0, 0xFFFFFF}, {{.w = 2, .h = 1, .data = {2, 2, 0x2C, 0x55, 0}}}), ""}, // End after Clear, data left
        {Bytes(whole.begin(), whole.begin() + 13 + 6 + 5), ""},                         // cut in the descriptor
        {Bytes(whole.begin(), whole.begin() + 13 + 4), ""},                             // cut in the table
        {Str("GIF89"), ""},
        {screen, "holds no image"},                                   // header only
        {Cat(screen, Str(";")), "holds no image"},                    // 14 bytes: screen and trailer
        {Cat(Bytes(whole.begin(), whole.begin() + 13 + 6), Str(";")), "holds no image"}, // with its table
        {Cat(screen, {'!', 0xFE, 2, 'h', 'i', 0, ';'}), "holds no image"}, // a comment, no image
    };
    for (const auto& d : damaged) {
        SCOPED_TRACE(d.said);
        TPxBitmap b;
        // One pixel of a known colour, to show afterwards that the failed read did not touch the
        // bitmap.
        Make24(b, 1, 1, {0xABCDEF});
        TIOParamsVals p;
        const GifRead r = Read(d.file, b, p, 0);
        EXPECT_TRUE(r.result.aborting);
        // An empty text is found in any string, so for those cases the abort above is the real
        // check.
        EXPECT_NE(r.result.error.find(d.said), std::string::npos) << r.result.error;
        EXPECT_EQ(Pixels(b), std::vector<uint32_t>{0xABCDEF});
        // These are the files without an image: they count 0 frames, and asking for the parameters
        // alone must fail too.
        if (*d.said) {
            EXPECT_EQ(p.FGIFImageCount, 0);
            EXPECT_TRUE(Read(d.file, b, p, 0, true).result.aborting);
        }
    }
}

// ---- writing

Bytes Write(TPxBitmap& b, TIOParamsVals& p) { return WriteWith(WriteGIFStream, b, p); }

// Blocks after the global table: the control block, the descriptor, and at
// the end the comment block and the trailer.
TEST(GifWriter, BlocksDepthAndPalette) {
    // Depth d gives the packed byte 0x80 | (d - 1) << 4 | (d - 1): 0x80 for 1 bit, 0xB3 for 4 and
    // 0xF7 for 8. The code size equals the depth but is at least 2, so 1-bit pictures have 2. At 1
    // bit the table does not follow the order of appearance: red comes first in the pixels, blue
    // in the table.
    struct Case {
        const char* name;
        std::vector<uint32_t> pixels; // 4 x 2
        int bits;                     // FBitsPerSample
        bool interlaced, transparent;
        int packed;                     // the header's packed byte
        std::vector<uint32_t> palette;  // the written table's first entries
        uint8_t codeSize;
    } cases[] = {
        {"red and blue at 1 bit", {0xFF0000, 0x0000FF, 0xFF0000, 0xFF0000, 0x0000FF, 0x0000FF, 0xFF0000, 0x0000FF}, 1,
         false, false, 0x80, {0x0000FF, 0xFF0000}, 2},
        {"black and white at 1 bit", {0, 0xFFFFFF, 0, 0, 0, 0, 0, 0}, 1, true, true, 0x80, {0, 0xFFFFFF}, 2},
        {"one colour at 1 bit", std::vector<uint32_t>(8, 0x808080), 1, false, false, 0x80, {0, 0xFFFFFF}, 2},
        {"four colours at 4 bits, in order of appearance", {4, 2, 3, 1, 1, 3, 2, 4}, 4, false, false, 0xB3,
         {4, 2, 3, 1}, 4},
        {"16 bits are written as 8", {4, 2, 3, 1, 1, 3, 2, 4}, 16, true, false, 0xF7, {4, 2, 3, 1}, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPxBitmap b;
        Make24(b, 4, 2, c.pixels);
        TIOParamsVals p;
        p.FBitsPerSample = c.bits;
        p.FGIFInterlaced = c.interlaced;
        p.FGIFTransparent = c.transparent;
        // Needs both delay bytes: 300 is 0x012C. A value below 256 would not show a lost high
        // byte.
        p.FGIFDelayTime = 300;
        p.FGIFXPos = 5;
        const Bytes f = Write(b, p);
        ASSERT_GT(f.size(), 13u);
        EXPECT_EQ(Bytes(f.begin(), f.begin() + 6), Str("GIF89a"));
        EXPECT_EQ(f[10], c.packed);
        // The size field is stored less one, so 2 << field gives the entries: 0xB3 has field 3 and
        // 16 entries, and the blocks then start at 13 + 48 = 61.
        const size_t n = size_t(2) << (f[10] & 7);
        for (size_t i = 0; i < c.palette.size(); ++i) {
            const size_t at = 13 + 3 * i;
            EXPECT_EQ(uint32_t(f[at]) << 16 | f[at + 1] << 8 | f[at + 2], c.palette[i]) << i;
        }
        const size_t g = 13 + 3 * n;
        // The 8 puts disposal method 2, restore to background, in bits 2 to 4; bit 0 is the
        // transparency flag. The control block takes 8 bytes, so the descriptor starts at g + 8,
        // its left position at g + 9, its packed byte at g + 17, and the code size follows at g +
        // 18.
        EXPECT_EQ(Bytes(f.begin() + g, f.begin() + g + 6),
                  (Bytes{0x21, 0xF9, 4, uint8_t(8 | c.transparent), 300 & 0xFF, 300 >> 8}));
        EXPECT_EQ(f[g + 8], 0x2C);
        EXPECT_EQ(f[g + 9], 5);
        EXPECT_EQ(f[g + 17], c.interlaced ? 0x40 : 0);
        EXPECT_EQ(f[g + 18], c.codeSize);
        EXPECT_EQ(Bytes(f.end() - 2, f.end()), (Bytes{0, 0x3B})); // no comment, no comment block

        TPxBitmap back;
        TIOParamsVals q;
        const GifRead r = Read(f, back, q, 0);
        ASSERT_FALSE(r.result.aborting) << r.result.error;
        const auto px = Pixels(back);
        // Gray may turn black or white, so the test asks just that all eight pixels agree.
        if (c.pixels[0] == 0x808080) EXPECT_EQ(std::count(px.begin(), px.end(), px[0]), 8); // thresholded
        else EXPECT_EQ(px, c.pixels);
        EXPECT_EQ(q.FGIFInterlaced, c.interlaced);
        EXPECT_EQ(q.FGIFDelayTime, 300);
    }
}

// A background or transparent colour the palette lacks takes its nearest entry.
TEST(GifWriter, ColoursOutsideThePaletteTakeTheNearestEntry) {
    // At 1 bit the two pixel colours themselves must still form the palette; black and white would
    // fail the checks below.
    for (int bits : {1, 8}) {
        TPxBitmap b;
        Make24(b, 2, 1, {0x102030, 0xF0E0D0});
        TIOParamsVals p;
        p.FBitsPerSample = bits;
        // All three bytes are equal, so the byte order of TColor does not matter here.
        p.FGIFBackground = ColorToTriple(TColor(0xE0E0E0)); // near 0xF0E0D0
        p.FGIFTransparent = true;
        p.FGIFTranspColor = TRGBTriple{0x31, 0x20, 0x10}; // 0x102031, near 0x102030
        const Bytes f = Write(b, p);
        TPxBitmap back;
        TIOParamsVals q;
        ASSERT_FALSE(Read(f, back, q, 0).result.aborting);
        EXPECT_EQ(TripleToPacked(q.FGIFBackground), 0xF0E0D0u) << bits;
        EXPECT_EQ(TripleToPacked(q.FGIFTranspColor), 0x102030u) << bits;
        // The first pixel has the colour that was matched, 0x102030, so it must come back
        // transparent although the colour asked for was 0x102031.
        EXPECT_EQ(MaskValues(back), (std::vector<uint8_t>{0, 255})) << bits;
    }
}

// Each line goes in sub-blocks of at most 255 bytes; empty lines are left
// out, and without any text there is no comment block (giftext refuses one
// with no sub-blocks).
TEST(GifWriter, CommentLines) {
    // Lengths on both sides of the limit: 255 fits in one sub-block, 256 leaves a single y for a
    // second, and 300 splits into 255 + 45.
    const std::string l300(300, 'x'), l256(256, 'y'), l255(255, 'z');
    const bool giftext = HaveTool("giftext");
    // The reader returns one line for each sub-block, so a line that was split comes back as two.
    // That lets back serve as both the expected bytes and the expected text.
    struct Case {
        std::vector<std::string> lines, back; // back: also the sub-blocks written
    } cases[] = {
        {{}, {}},
        {{"", ""}, {}},
        {{"one", "", "two"}, {"one", "two"}},
        {{l255}, {l255}},
        {{l256}, {l256.substr(0, 255), "y"}},
        {{l300, "end"}, {l300.substr(0, 255), l300.substr(255), "end"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines.size());
        TPxBitmap b;
        Make24(b, 1, 1, {0});
        TIOParamsVals p;
        p.FGIFComments = c.lines;
        const Bytes f = Write(b, p);
        // The image data's terminator, the comment block when there is text, the trailer.
        Bytes tail = {0};
        if (!c.back.empty()) tail.insert(tail.end(), {0x21, 0xFE});
        for (const std::string& s : c.back) {
            // The length goes into one byte, so no string in back may be longer than 255.
            tail.push_back(uint8_t(s.size()));
            tail.insert(tail.end(), s.begin(), s.end());
        }
        if (!c.back.empty()) tail.push_back(0);
        tail.push_back(0x3B);
        ASSERT_GT(f.size(), tail.size());
        EXPECT_EQ(Bytes(f.end() - std::ptrdiff_t(tail.size()), f.end()), tail);
        const Bytes label = {0x21, 0xFE};
        // Searches the whole file, table and image data included. A picture whose own bytes held
        // 0x21, 0xFE would fail the cases without text, so keep it this plain.
        EXPECT_EQ(std::search(f.begin(), f.end(), label.begin(), label.end()) != f.end(), !c.back.empty());
        TPxBitmap back;
        TIOParamsVals q;
        ASSERT_FALSE(Read(f, back, q, 0).result.aborting);
        EXPECT_EQ(q.FGIFComments, c.back);
        TMemoryStream ms(f);
        EXPECT_EQ(WalkGIFFrames(ms), 1);
        if (!giftext) continue;
        const std::string path = TempPath("comments.gif");
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before giftext opens it.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(f.data()), std::streamsize(f.size()));
        EXPECT_TRUE(RunCommand("giftext " + path).has_value()) << "giftext refuses the file";
        std::remove(path.c_str());
    }
}

// Random index pictures of every depth and size, written by us: giftopnm
// gives the written colour at every pixel, giftext sees the blocks.
TEST(GifWriter, OurFilesThroughGiftopnmAndGiftext) {
    const bool tools = HaveTool("giftopnm") && HaveTool("giftext");
    // A fixed seed gives the same pictures on each run, so a failure can be repeated.
    std::mt19937 rng(21);
    // The 300 x 300 pictures at 8 bits have 90000 random pixels, far more than the 4096 codes LZW
    // can hold, so the encoder must get past a full code table. Heights of 1, 3 and 7 with
    // interlacing leave some of the four passes short or empty.
    struct Case {
        int w, h, bits;
        bool interlaced;
    } cases[] = {{1, 1, 8, false}, {1, 1, 2, true}, {3, 7, 2, true},  {17, 5, 4, false},
                 {300, 300, 8, false}, {300, 300, 8, true}, {128, 200, 1, false}, {255, 3, 5, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << " at " << c.bits << (c.interlaced ? " il" : ""));
        std::vector<uint32_t> colours(size_t(1) << c.bits);
        for (auto& v : colours) v = rng() & 0xFFFFFF;
        if (c.bits == 1) colours = {0, 0xFFFFFF};
        std::vector<uint32_t> px(size_t(c.w) * c.h);
        for (auto& v : px) v = colours[rng() % colours.size()];
        TPxBitmap b;
        Make24(b, c.w, c.h, px);
        TIOParamsVals p;
        p.FBitsPerSample = c.bits;
        p.FGIFInterlaced = c.interlaced;
        p.FGIFComments = {"made here by the writer test", "second"};
        const Bytes f = Write(b, p);
        TPxBitmap back;
        TIOParamsVals q;
        ASSERT_FALSE(Read(f, back, q, 0).result.aborting);
        // The pixels use at most 2^bits colours, so the palette can hold them all and the match
        // must be exact.
        EXPECT_EQ(Pixels(back), px);
        if (!tools) continue;
        const std::string path = TempPath("ours.gif");
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(f.data()), std::streamsize(f.size()));
        const auto pnm = RunCommand("giftopnm " + path);
        ASSERT_TRUE(pnm.has_value());
        TPxBitmap theirs;
        TIOParamsVals tp;
        ASSERT_FALSE(ReadPxm(*pnm, theirs, tp).aborting);
        EXPECT_EQ(Pixels(theirs), px);
        const auto text = RunCommand("giftext " + path);
        ASSERT_TRUE(text.has_value());
        const std::string t(text->begin(), text->end());
        EXPECT_NE(t.find(c.interlaced ? "Image is Interlaced" : "Image is Non Interlaced"), std::string::npos) << t;
        EXPECT_NE(t.find("graphics control"), std::string::npos) << t;
        // The first and the last find agree when there is exactly one control block. They would
        // agree as well when there is none, which the line before rules out.
        EXPECT_EQ(t.find("graphics control"), t.rfind("graphics control")) << t;
        EXPECT_NE(t.find("made here by the"), std::string::npos) << t;
        std::remove(path.c_str());
    }
}

// ---- frame count

TEST(GifFrames, WalkOfTruncatedAndForeignFiles) {
    const Bytes anim = FileBytes((kGifData / "anim.gif").string());
    auto walk = [](const Bytes& b) {
        TMemoryStream s(b);
        return WalkGIFFrames(s);
    };
    EXPECT_EQ(walk(anim), 3);
    EXPECT_EQ(walk(Bytes(anim.begin(), anim.end() - 1)), 3); // no trailer
    // One byte short of the 13 of signature and screen descriptor, so there is nothing to count.
    EXPECT_EQ(walk(Bytes(anim.begin(), anim.begin() + 12)), 0);
    EXPECT_EQ(walk(Str("BM and more bytes than a header")), 0);
    int last = 0;
    // Tries each prefix from empty to whole. A longer prefix may not count fewer frames than a
    // shorter one, so a cut must cost no frame that was already counted.
    for (size_t n = 0; n <= anim.size(); ++n) {
        const int count = walk(Bytes(anim.begin(), anim.begin() + n));
        ASSERT_GE(count, last) << n;
        ASSERT_LE(count, 3) << n;
        last = count;
    }
    TImagingIO io;
    EXPECT_EQ(io.GetGIFFrameCount((kGifData / "anim.gif").string()), 3);
    // A file that cannot be opened counts as 0 frames.
    EXPECT_EQ(io.GetGIFFrameCount(TempPath("missing.gif")), 0);
}

// ---- the I/O component

// Background after a load: the transparent colour, else the file's
// background; a view keeps its own.
TEST(GifEntries, LoadsReturnTheFrameCountAndSetTheBackground) {
    const std::string anim = (kGifData / "anim.gif").string();
    for (int frame : {0, 1}) {
        TImagingIO io;
        io.Params.FGIFImageIndex = frame;
        EXPECT_EQ(io.LoadFromFileGIF(anim), 3);
        ASSERT_FALSE(io.Aborting) << io.LastError();
        EXPECT_EQ(io.Params.FFileType, iffGIF);
        EXPECT_EQ(io.Params.FGIFTransparent, frame == 1);
        EXPECT_EQ(io.GetBackground(), TripleToColor(frame == 1 ? io.Params.FGIFTranspColor : io.Params.FGIFBackground));
        if (frame == 1) {
            // If the two colours were equal, the check above could not tell which of them became
            // the background.
            EXPECT_FALSE(io.Params.FGIFTranspColor == io.Params.FGIFBackground);
        }
        EXPECT_TRUE(io.GetPxBitmap()->HasAlphaChannel());

        // The view is declared before the component attached to it, so it is destroyed after it
        // and the pointer stays valid.
        PlainView view;
        view.background = clRed;
        TImagingIO viewed;
        viewed.SetAttachedImaging(&view);
        viewed.Params.FGIFImageIndex = frame;
        TFileStream f(anim, TFileStream::fmOpenRead);
        EXPECT_EQ(viewed.LoadFromStreamGIF(f), 3);
        EXPECT_FALSE(viewed.Aborting);
        EXPECT_EQ(viewed.GetBackground(), clRed);
        // The picture went into the view's own bitmap; 13 is the width of anim.gif.
        EXPECT_EQ(view.bitmap.GetWidth(), 13);
    }
    // A stream goes on after the trailer: the load stops there.
    const Bytes file = FileBytes(anim);
    TMemoryStream two(Cat(file, Str("more")));
    TImagingIO io;
    EXPECT_EQ(io.LoadFromStreamGIF(two), 3);
    EXPECT_EQ(two.Position(), int64_t(file.size()));

    TImagingIO none;
    // Four bytes, less than the signature: the load returns 0 and reports the failure through
    // Aborting and LastError.
    TMemoryStream junk(Str("GIF8"));
    EXPECT_EQ(none.LoadFromStreamGIF(junk), 0);
    EXPECT_TRUE(none.Aborting);
    EXPECT_FALSE(none.LastError().empty());
}

TEST(GifEntries, SavesReadBack) {
    TImagingIO io;
    MakePhoto(*io.GetPxBitmap(), 40, 30);
    io.Params.FGIFComments = {"saved"};
    const std::string path = TempPath("saved.gif");
    io.SaveToFile(path);
    ASSERT_FALSE(io.Aborting) << io.LastError();
    TMemoryStream ms;
    io.SaveToStreamGIF(ms);
    ASSERT_FALSE(io.Aborting) << io.LastError();
    // Saving by file name and saving to a stream must give the same bytes, so the first save may
    // not change the parameters in a way that affects the second.
    EXPECT_EQ(ms.Data(), FileBytes(path));

    TImagingIO back;
    back.LoadFromFile(path);
    ASSERT_FALSE(back.Aborting) << back.LastError();
    EXPECT_EQ(back.Params.FGIFComments, std::vector<std::string>{"saved"});
    EXPECT_EQ(back.Params.FBitsPerSample, 8);
    EXPECT_LE(MaxDiff(*back.GetPxBitmap(), *io.GetPxBitmap()), 40); // 256 colours of a photo
    std::remove(path.c_str());

    // Without the routines nothing is decoded or encoded, with a message.
    io.Params.FGIFLZWEncode = nullptr;
    // The hook is global and other tests need it. It is put back right after the save, before the
    // checks, so a failed check cannot leave it cleared.
    const auto encode = GIFLZWEncodeHook;
    GIFLZWEncodeHook = nullptr;
    TMemoryStream none;
    io.SaveToStreamGIF(none);
    GIFLZWEncodeHook = encode;
    EXPECT_TRUE(io.Aborting);
    EXPECT_NE(io.LastError().find("encoder"), std::string::npos) << io.LastError();
}

} // namespace
