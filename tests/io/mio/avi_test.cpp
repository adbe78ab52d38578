// The AVI frame reader: ffmpeg's fixtures against the frames ffmpeg decodes
// from them, the ways files lay out their frames, and the refusals.
#include "io/mio/avi.h"

#include "io/iotest.h"
#include "io/mio/avibuild.h"
#include "io/codecs/jpeg/jpeg.h"
#include "platform/rowpool.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

using namespace sx;
using namespace avitest;
using iotest::FileBytes;
using iotest::Fixture;

namespace {

// A 4 x 2 24-bit frame, bottom-up rows of 12 bytes, each byte distinct.
Bytes Frame24(int seed) {
    Bytes f(24);
    // The sum is cut to eight bits. 40 x 32 is a multiple of 256, so seed 32 would be the first to
    // repeat seed 0; the tests stay at 20 frames or fewer, and all their frames differ.
    for (size_t i = 0; i < f.size(); ++i) f[i] = static_cast<uint8_t>(seed * 40 + i);
    return f;
}

// The bitmap's pixels back in that layout.
Bytes Bottomup24(TPxBitmap& b) {
    // Adds no row padding, so the result compares with Frame24 only because 4 pixels fill 12
    // bytes, already a multiple of four.
    Bytes f;
    for (int y = b.GetHeight() - 1; y >= 0; --y) {
        const uint8_t* row = b.Scanline(y);
        f.insert(f.end(), row, row + 3 * b.GetWidth());
    }
    return f;
}

// A 4-bit stream of 4 x 2 frames showing entries 0 to 7, its 16 entries
// (blue, green, red, 0) entry e = e, 2e, 3e.
void Paletted(TAviLayout& l, size_t frames) {
    l.bits = 4;
    l.palette.clear();
    // Stored blue first, so entry 2 is the bytes 2, 4, 6, 0 and reads back as the pixel 0x060402.
    for (uint8_t e = 0; e < 16; ++e) l.palette.insert(l.palette.end(), {e, uint8_t(2 * e), uint8_t(3 * e), 0});
    // Each row is two bytes of pixels and two of padding. The top row holds entries 0 to 3 and the
    // bottom row 4 to 7, so pixels listed from the top come out in entry order.
    l.frames.assign(frames, Bytes{0x45, 0x67, 0, 0, 0x01, 0x23, 0, 0}); // bottom row first
}

// A palette change: first entry, the entries (red, green, blue), their count
// as stored (0 for 256).
Bytes PaletteChange(uint8_t first, const std::vector<uint32_t>& rgb, int storedCount = -1) {
    // A storedCount of -1 takes the count from the list. Any other value is stored as it is, which
    // lets a test claim more entries than follow, or store 0 for 256.
    Bytes c = {first, static_cast<uint8_t>(storedCount < 0 ? rgb.size() : size_t(storedCount)), 0, 0};
    for (uint32_t v : rgb) c.insert(c.end(), {uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v), 0});
    return c;
}

// The message with which opening the file fails, or an empty string if it opens. Exceptions of
// other types pass through and fail the test.
std::string OpenError(const Bytes& file) {
    TMemoryStream m(file);
    try {
        TAviReader avi(m);
    } catch (const EPxImageError& e) {
        return e.Message();
    }
    return "";
}

// The same for one frame of an open reader. The reader is the caller's, so a test can go on to
// other frames after a failure.
std::string FrameError(TAviReader& avi, int i) {
    TPxBitmap b;
    try {
        avi.ReadFrame(i, b);
    } catch (const EPxImageError& e) {
        return e.Message();
    }
    return "";
}

TEST(AviReader, FixturesMatchTheFramesFfmpegDecodes) {
    struct Case {
        const char* name;
        int delay;
        int bits;
        const char* compression;
        int tolerance;
    } cases[] = {
        {"bgr24", 40, 24, "DIB ", 0},
        {"pal8", 100, 8, "DIB ", 0},
        {"yuyv422", 33, 16, "YUY2", 2},
        {"mjpeg", 66, 24, "MJPG", 2},
    };
    // The uncompressed RGB and palette frames must match exactly. YUY2 and JPEG go through a
    // colour conversion whose rounding may differ between decoders, so they get two steps of slack
    // per channel.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TFileStream f(Fixture("avi", std::string(c.name) + ".avi"), TFileStream::fmOpenRead);
        TAviReader avi(f);
        EXPECT_EQ(avi.FrameCount(), 5);
        EXPECT_EQ(avi.Width(), 32);
        EXPECT_EQ(avi.Height(), 24);
        EXPECT_EQ(avi.BitCount(), c.bits);
        EXPECT_EQ(avi.DelayMs(), c.delay);
        EXPECT_EQ(avi.Compression(), c.compression);
        const Bytes rgb = FileBytes(Fixture("avi", std::string(c.name) + ".rgb"));
        // An assertion, because the loops below index this buffer without a check: 5 frames of 32
        // x 24 x 3 bytes are 11520.
        ASSERT_EQ(rgb.size(), size_t(5 * 32 * 24 * 3));
        for (int i = 0; i < avi.FrameCount(); ++i) {
            TPxBitmap b;
            // The return value is the bit count of the stream, not of the bitmap: the pal8 file
            // gives 8 while its bitmap is 24-bit like the others.
            EXPECT_EQ(avi.ReadFrame(i, b), c.bits);
            ASSERT_EQ(b.GetPixelFormat(), Pixel24RGB);
            int worst = 0;
            for (int y = 0; y < 24; ++y)
                for (int x = 0; x < 32; ++x)
                    for (int ch = 0; ch < 3; ++ch) {
                        // The reference holds whole frames one after another, rows from the top,
                        // red first; the bitmap stores blue first, hence 2 - ch. Red of the first
                        // pixel of frame 1 is at 24 x 32 x 3 = 2304 and is compared with byte 2 of
                        // row 0.
                        const int want = rgb[((size_t(i) * 24 + y) * 32 + x) * 3 + ch];
                        worst = std::max(worst, std::abs(b.Scanline(y)[3 * x + 2 - ch] - want));
                    }
            // Only the worst difference is reported, one line a frame in place of one for each bad
            // byte.
            EXPECT_LE(worst, c.tolerance) << "frame " << i;
        }
    }
}

// The delays follow from scale / rate seconds cut to whole milliseconds: 1001 / 30000 is 33.37 ms
// and gives 33. With a rate of 0 the frame period in microseconds takes over, 66666 giving 66, and
// with neither the reader falls back on 100.
TEST(AviReader, FrameLayouts) {
    const std::vector<Bytes> three = {Frame24(0), Frame24(1), Frame24(2)};
    struct Case {
        const char* name;
        std::function<void(TAviLayout&)> change;
        std::vector<int> frames; // the source frame each one shows
        int delay;
    } cases[] = {
        {"index from the movie list", [](TAviLayout&) {}, {0, 1, 2}, 40},
        {"index from the file's start", [](TAviLayout& l) { l.index = TIndex::FromFile; }, {0, 1, 2}, 40},
        {"no index", [](TAviLayout& l) { l.index = TIndex::None; }, {0, 1, 2}, 40},
        {"rec lists after audio", [](TAviLayout& l) { l.recLists = l.audioFirst = true; }, {0, 1, 2}, 40},
        {"rec lists, no index", [](TAviLayout& l) { l.recLists = true; l.index = TIndex::None; }, {0, 1, 2}, 40},
        {"audio chunks, no index", [](TAviLayout& l) { l.audioFirst = true; l.index = TIndex::None; }, {0, 1, 2}, 40},
        {"header claims more", [](TAviLayout& l) { l.length = 1000000; }, {0, 1, 2}, 40},
        {"header claims fewer", [](TAviLayout& l) { l.length = 2; }, {0, 1}, 40},
        {"rate 0: frame period", [](TAviLayout& l) { l.rate = 0; l.period = 66666; }, {0, 1, 2}, 66},
        {"rate 0, no period", [](TAviLayout& l) { l.rate = 0; l.period = 0; }, {0, 1, 2}, 100},
        {"NTSC rate", [](TAviLayout& l) { l.scale = 1001; l.rate = 30000; }, {0, 1, 2}, 33},
        {"dropped frame", [](TAviLayout& l) { l.frames[1].clear(); }, {0, 0, 2}, 40},
        {"dropped frame, no index", [](TAviLayout& l) { l.frames[1].clear(); l.index = TIndex::None; }, {0, 0, 2}, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh layout for each case, so that a change acts on the builder's defaults and not on
        // what the case before it left.
        TAviLayout l;
        l.frames = three;
        c.change(l);
        TMemoryStream m(MakeAvi(l));
        TAviReader avi(m);
        EXPECT_EQ(avi.DelayMs(), c.delay);
        // The header's length can only lower the count: a claim of 1000000 still gives the three
        // frames found, a claim of 2 hides the third.
        ASSERT_EQ(avi.FrameCount(), int(c.frames.size()));
        for (size_t i = 0; i < c.frames.size(); ++i) {
            TPxBitmap b;
            EXPECT_EQ(avi.ReadFrame(int(i), b), 24);
            // A dropped frame is an empty chunk. It still counts as a frame and shows the picture
            // before it, which is why its cases expect source frames 0, 0, 2.
            EXPECT_EQ(Bottomup24(b), three[size_t(c.frames[i])]) << "frame " << i;
        }
    }
}

// Files past a gigabyte go on in RIFF "AVIX" parts, each with a movie list;
// the first part's index does not cover them.
TEST(AviReader, FramesOfLaterParts) {
    TAviLayout l;
    l.frames = {Frame24(0), Frame24(1)};
    // The length in the header limits the frame count, so it has to include the frame of the later
    // part; with 2 that frame would stay hidden.
    l.length = 3;
    Bytes file = MakeAvi(l);
    // Appended after MakeAvi has written its index, which therefore lists only the first two
    // frames. The third can be found only by walking this part's movie list.
    const Bytes part = Chunk("RIFF", iotest::Cat(Str("AVIX"), List("movi", {Chunk("00db", Frame24(2))})));
    file.insert(file.end(), part.begin(), part.end());
    TMemoryStream m(file);
    TAviReader avi(m);
    ASSERT_EQ(avi.FrameCount(), 3);
    for (int i = 0; i < 3; ++i) {
        TPxBitmap b;
        avi.ReadFrame(i, b);
        EXPECT_EQ(Bottomup24(b), Frame24(i));
    }
}

TEST(AviReader, OneBitFramesStayOneBit) {
    TAviLayout l;
    l.bits = 1;
    l.palette = {0, 0, 0, 0, 255, 255, 255, 0};
    // The leftmost pixel is the highest bit, and the bottom row comes first: 0x50 is 0101 for the
    // bottom, 0xA0 is 1010 for the top, each row filled up to four bytes.
    l.frames = {Bytes{0x50, 0, 0, 0, 0xA0, 0, 0, 0}};
    TMemoryStream m(MakeAvi(l));
    TAviReader avi(m);
    TPxBitmap b;
    EXPECT_EQ(avi.ReadFrame(0, b), 1);
    EXPECT_EQ(b.GetPixelFormat(), Pixel1Bit); // black and white stay one bit
    EXPECT_EQ(iotest::Pixels(b), (std::vector<uint32_t>{0xFFFFFF, 0, 0xFFFFFF, 0, 0, 0xFFFFFF, 0, 0xFFFFFF}));
}

// Palette changes apply to the frames after them, in any order of reading,
// wherever the frames lie; streams without a palette ignore them.
TEST(AviReader, PaletteChangesApplyToTheFramesAfterThem) {
    // The colour Paletted gives entry e, as 0xRRGGBB: entry 2 is 0x060402.
    auto colour = [](uint32_t e) { return 3 * e << 16 | 2 * e << 8 | e; };
    std::vector<uint32_t> first(8);
    for (uint32_t e = 0; e < 8; ++e) first[e] = colour(e);
    // The palettes build on each other: the second change sets only entries 6 and 7, so the third
    // palette keeps the red entry 0 of the second.
    std::vector<uint32_t> second = first, third = first;
    second[0] = third[0] = 0xFF0000;
    third[6] = 0x00FF00;
    third[7] = 0x0000FF;
    // Frame 3 has no change of its own and stays with the palette of frame 2.
    const std::vector<std::vector<uint32_t>> want = {first, second, third, third};
    struct Case {
        const char* name;
        std::function<void(TAviLayout&)> change;
    } layouts[] = {
        {"index", [](TAviLayout&) {}},
        {"index from the file's start", [](TAviLayout& l) { l.index = TIndex::FromFile; }},
        {"no index", [](TAviLayout& l) { l.index = TIndex::None; }},
        {"rec lists after audio", [](TAviLayout& l) { l.recLists = l.audioFirst = true; }},
    };
    for (const Case& c : layouts) {
        // The second order starts at the last frame and then goes back, so a reader that merely
        // kept adding changes to one palette would show frame 0 in the wrong colours.
        for (const std::vector<int>& order : {std::vector<int>{0, 1, 2, 3}, std::vector<int>{3, 0, 2, 1, 3}}) {
            SCOPED_TRACE(testing::Message() << c.name << ", from frame " << order[0]);
            TAviLayout l;
            Paletted(l, 4);
            // The number in front is the frame before which the change lies: one before frame 1,
            // one before frame 2.
            l.paletteChanges = {{1, PaletteChange(0, {0xFF0000})}, {2, PaletteChange(6, {0x00FF00, 0x0000FF})}};
            c.change(l);
            TMemoryStream m(MakeAvi(l));
            TAviReader avi(m);
            ASSERT_EQ(avi.FrameCount(), 4);
            for (int i : order) {
                TPxBitmap b;
                EXPECT_EQ(avi.ReadFrame(i, b), 4);
                EXPECT_EQ(iotest::Pixels(b), want[size_t(i)]) << "frame " << i;
            }
        }
    }

    // A count of 0 sets all 256 entries of an 8-bit palette.
    TAviLayout l;
    l.bits = 8;
    l.palette.assign(1024, 0);
    // Both frames hold the same bytes, so a difference between them can come only from the
    // palette.
    l.frames = {Bytes{0, 1, 2, 3, 4, 5, 6, 7}, Bytes{0, 1, 2, 3, 4, 5, 6, 7}};
    std::vector<uint32_t> all(256);
    // Red rises while blue falls, so no two entries are alike: entry 4 is 0x0400FB.
    for (uint32_t e = 0; e < 256; ++e) all[e] = e << 16 | (255 - e);
    // 256 does not fit the one-byte count, which is why it is stored as 0.
    l.paletteChanges = {{1, PaletteChange(0, all, 0)}};
    TMemoryStream m(MakeAvi(l));
    TAviReader avi(m);
    TPxBitmap b;
    avi.ReadFrame(0, b);
    EXPECT_EQ(iotest::Pixels(b), std::vector<uint32_t>(8, 0));
    avi.ReadFrame(1, b);
    // The first four bytes are the bottom row, so entries 4 to 7 come first when reading from the
    // top.
    EXPECT_EQ(iotest::Pixels(b), (std::vector<uint32_t>{all[4], all[5], all[6], all[7], all[0], all[1], all[2], all[3]}));

    // A 24-bit stream has no palette to change.
    TAviLayout rgb;
    rgb.frames = {Frame24(0), Frame24(1)};
    rgb.paletteChanges = {{1, PaletteChange(0, {0xFF0000})}};
    TMemoryStream m24(MakeAvi(rgb));
    TAviReader avi24(m24);
    avi24.ReadFrame(1, b);
    EXPECT_EQ(Bottomup24(b), Frame24(1));
}

// Removes every DHT segment from a JPEG stream.
Bytes WithoutHuffmanTables(const Bytes& jpeg) {
    // The first two bytes are the start marker, which has no length field; the walk begins behind
    // it.
    Bytes out(jpeg.begin(), jpeg.begin() + 2);
    size_t p = 2;
    // Stops at the first scan header (FF DA). The compressed data after it has no segment lengths
    // to step by, so the rest is copied whole, and a table placed after that point would stay.
    while (p + 4 <= jpeg.size() && !(jpeg[p] == 0xFF && jpeg[p + 1] == 0xDA)) {
        // The stored length is big-endian and counts its own two bytes but not the marker's: a
        // field of 00 1F means 31 + 2 = 33 bytes to step over.
        const size_t len = 2 + (size_t(jpeg[p + 2]) << 8 | jpeg[p + 3]);
        if (jpeg[p + 1] != 0xC4) out.insert(out.end(), jpeg.begin() + long(p), jpeg.begin() + long(p + len));
        p += len;
    }
    out.insert(out.end(), jpeg.begin() + long(p), jpeg.end());
    return out;
}

TEST(AviReader, MotionJpegFramesWithoutHuffmanTablesUseTheStandardOnes) {
    TPxBitmap src;
    std::vector<uint32_t> px;
    for (int i = 0; i < 16 * 16; ++i) px.push_back(uint32_t(i * 0x030507 + (i % 16) * 0x110000));
    iotest::Make24(src, 16, 16, px);
    TIOParamsVals p;
    p.FJpegOptimalHuffman = false; // the standard tables, which the stripped copy must get back
    const Bytes jpeg = iotest::WriteWith(WriteJPEGCodec, src, p);
    const Bytes bare = WithoutHuffmanTables(jpeg);
    // Shows that tables were really removed. The four standard ones take 29 + 29 + 179 + 179 = 416
    // bytes before their markers and lengths, so the bare copy must be over 400 bytes shorter.
    ASSERT_LT(bare.size() + 400, jpeg.size());

    TAviLayout l;
    l.width = l.height = 16;
    l.compression = "MJPG";
    l.handler = "MJPG";
    // Both frames carry the same compressed data, so equal pixels mean that the tables put in for
    // the second are those written in the first.
    l.frames = {jpeg, bare};
    TMemoryStream m(MakeAvi(l));
    TAviReader avi(m);
    TPxBitmap a, b;
    EXPECT_EQ(avi.ReadFrame(0, a), 24);
    EXPECT_EQ(avi.ReadFrame(1, b), 24);
    EXPECT_EQ(iotest::Pixels(a), iotest::Pixels(b));
    // Decoding the picture outside the AVI as well guards against both frames being wrong in the
    // same way.
    TPxBitmap direct;
    TIOParamsVals q;
    ASSERT_EQ(iotest::ReadBytes(ReadJPEGCodec, jpeg, direct, q).error, "");
    EXPECT_EQ(iotest::Pixels(a), iotest::Pixels(direct));
}

TEST(AviReader, Refusals) {
    // Starts from a valid file of two 24-bit frames, so each case below differs from a readable
    // one only by its change.
    auto avi = [](const std::function<void(TAviLayout&)>& change) {
        TAviLayout l;
        l.frames = {Frame24(0), Frame24(1)};
        change(l);
        return MakeAvi(l);
    };
    // Overwrites the first place where from occurs, so no chunk moves. The text must occur in the
    // file, and to must be no longer than from. In "strh8" the 8 is the low byte of the chunk's
    // size, 56; replacing it with FF makes the chunk claim 255 bytes.
    auto patched = [](Bytes file, const std::string& from, const std::string& to) {
        const auto at = std::search(file.begin(), file.end(), from.begin(), from.end());
        std::copy(to.begin(), to.end(), at);
        return file;
    };
    // The message is looked for anywhere in the error, so a case names just the part that tells
    // its refusal from the others.
    struct Case {
        const char* name;
        Bytes file;
        const char* message;
    } atOpen[] = {
        {"other codec", avi([](TAviLayout& l) { l.compression = "XVID"; }), "AVI: compression \"XVID\" is not supported"},
        {"run-length frames name their handler",
         avi([](TAviLayout& l) { l.compression = std::string("\1\0\0\0", 4); l.handler = "mrle"; l.bits = 8; }),
         "\"mrle\""},
        {"not RIFF", patched(avi([](TAviLayout&) {}), "RIFF", "RIFX"), "not a RIFF AVI file"},
        {"a wave file", patched(avi([](TAviLayout&) {}), "AVI ", "WAVE"), "not a RIFF AVI file"},
        {"no video stream", patched(avi([](TAviLayout&) {}), "vids", "txts"), "no video stream"},
        {"no movie list", patched(avi([](TAviLayout&) {}), "movi", "MOVI"), "no movie list"},
        {"no header list", patched(avi([](TAviLayout&) {}), "hdrl", "HDRL"), "no header list"},
        {"zero width", avi([](TAviLayout& l) { l.width = 0; }), "frame size 0 x 2"},
        {"absurd size", avi([](TAviLayout& l) { l.width = l.height = 1 << 30; }), "AVI"},
        {"index entry past the end",
         [&] {
             Bytes f = avi([](TAviLayout&) {});
             // The index closes the file and its entries end with a little-endian size, so this is
             // the highest byte of the size of entry 1: it becomes at least 0x7F000000.
             f[f.size() - 1] = 0x7F; // the last entry's size
             return f;
         }(),
         "index entry 1 lies past the end of the file"},
        {"header list past its end", patched(avi([](TAviLayout&) {}), "strh8", "strh\xff"), "runs past its end"},
        {"empty", Bytes{}, "not a RIFF AVI file"},
    };
    for (const Case& c : atOpen) {
        SCOPED_TRACE(c.name);
        EXPECT_NE(OpenError(c.file).find(c.message), std::string::npos) << OpenError(c.file);
    }

    // Frames that fail on their own keep the others readable.
    TPxBitmap big;
    iotest::Make24(big, 8, 8, std::vector<uint32_t>(64, 0x336699));
    TIOParamsVals p;
    const Bytes jpeg8 = iotest::WriteWith(WriteJPEGCodec, big, p);
    // The file must open with all count frames. Reading the failing one must raise the message,
    // and every other frame must read without an error.
    struct FrameCase {
        const char* name;
        Bytes file;
        int count;
        int failing;
        const char* message;
    } atFrame[] = {
        {"short frame", avi([](TAviLayout& l) { l.frames[1].resize(10); }), 2, 1,
         "AVI: frame 1: Invalid bitmap data: the rows need 24 bytes, the block holds 10"},
        {"cut in the last frame", [&] {
             Bytes f = avi([](TAviLayout& l) { l.index = TIndex::None; });
             // Without an index the file ends with the last frame's data, so cutting 5 of its 24
             // bytes leaves the 19 that the message names.
             f.resize(f.size() - 5);
             return f;
         }(), 2, 1, "the rows need 24 bytes, the block holds 19"},
        {"motion JPEG of another size", avi([&](TAviLayout& l) {
             l.compression = "MJPG";
             l.frames = {jpeg8};
         }), 1, 0, "AVI: frame 0 is 8 x 8, the stream 4 x 2"},
        {"motion JPEG that is no JPEG", avi([&](TAviLayout& l) {
             // The lower-case code is taken for motion JPEG too: the failure comes from the frame,
             // whose raw pixels are no JPEG, and not from opening.
             l.compression = "mjpg";
             l.frames.resize(1);
         }), 1, 0, "AVI: frame 0: Not a JPEG file"},
        {"first frame dropped", avi([](TAviLayout& l) { l.frames[0].clear(); }), 2, 0, "AVI: frame 0 is empty"},
        {"palette change short of its entries", avi([](TAviLayout& l) {
             Paletted(l, 2);
             // The count says 3 but two entries follow. The 304 in the message is the chunk's
             // place in the file, so it moves if MakeAvi writes anything before the frames
             // differently.
             l.paletteChanges = {{1, PaletteChange(0, {1, 2}, 3)}};
         }), 2, 1, "AVI: palette change 0 at 304 holds 2 of its 3 entries"},
        {"palette change past the palette", avi([](TAviLayout& l) {
             Paletted(l, 2);
             // Two entries from 15 on would set 15 and 16, while a 4-bit palette ends at 15.
             l.paletteChanges = {{1, PaletteChange(15, {1, 2})}};
         }), 2, 1, "sets entries 15 to 16 of a palette of 16"},
        {"palette change without its head", avi([](TAviLayout& l) {
             Paletted(l, 2);
             // Two bytes do not even fill the four of first entry, count and flags.
             l.paletteChanges = {{1, Bytes{1, 2}}};
         }), 2, 1, "is too short"},
    };
    for (const FrameCase& c : atFrame) {
        SCOPED_TRACE(c.name);
        TMemoryStream m(c.file);
        TAviReader avi(m);
        ASSERT_EQ(avi.FrameCount(), c.count);
        // The loop goes on after the failing frame, so with a first frame that fails it also shows
        // that the next one is still readable.
        for (int i = 0; i < c.count; ++i) {
            const std::string e = FrameError(avi, i);
            if (i == c.failing) {
                EXPECT_NE(e.find(c.message), std::string::npos) << e;
            } else {
                EXPECT_EQ(e, "") << "frame " << i;
            }
        }
    }
}

// A frame as read: format, size, pixels and bit count.
struct TRead {
    int format, width, height, bits;
    std::vector<uint32_t> pixels;
    bool operator==(const TRead&) const = default;
};

// Takes the pixels out as a list of their own, so the description stays valid when the bitmap is
// reused or gone.
TRead Described(TPxBitmap& b, int bits) {
    return {int(b.GetPixelFormat()), b.GetWidth(), b.GetHeight(), bits, iotest::Pixels(b)};
}

// The frames read before a failure and its message; an empty error means that all of them were
// read.
struct Outcome {
    std::vector<TRead> frames;
    std::string error;
};

// Frames first .. first + count - 1 (-1: to the last) of a fresh reader, up
// to the first failure.
template <class ReadAll> Outcome Read(const Bytes& file, int first, int count, ReadAll readAll) {
    // Each call opens its own reader, so neither way of reading gains from a palette or position
    // that the other left behind.
    TMemoryStream m(file);
    TAviReader avi(m);
    Outcome o;
    try {
        // The outcome is passed in and filled step by step, so frames taken before an exception
        // are kept. A count of -1 from frame 5 of 14 becomes 9.
        readAll(avi, first, count >= 0 ? count : avi.FrameCount() - first, o);
    } catch (const EPxImageError& e) {
        o.error = e.Message();
    }
    return o;
}

// Gives the reference result that Together is measured against.
Outcome OneByOne(const Bytes& file, int first, int count) {
    return Read(file, first, count, [](TAviReader& avi, int first, int count, Outcome& o) {
        for (int i = first; i < first + count; ++i) {
            TPxBitmap b;
            const int bits = avi.ReadFrame(i, b);
            o.frames.push_back(Described(b, bits));
        }
    });
}

Outcome Together(const Bytes& file, int first, int count) {
    return Read(file, first, count, [](TAviReader& avi, int first, int count, Outcome& o) {
        int expected = first;
        const int taken = avi.ReadFrames(first, count, [&](int i, TPxBitmap& b, int bits) {
            // Frames must be handed over in ascending order without gaps, however many threads
            // decode them.
            EXPECT_EQ(i, expected++);
            o.frames.push_back(Described(b, bits));
            return true;
        });
        // Reached only if nothing was raised; after a failure the exception goes straight to Read,
        // which keeps the message.
        EXPECT_EQ(taken, count);
    });
}

// A JPEG frame of our codec, w x h, its pixels from seed.
Bytes JpegFrame(int w, int h, int seed) {
    TPxBitmap b;
    std::vector<uint32_t> px;
    // The mask drops what the multiplication carries past 24 bits, and the seed shifts the colours
    // so that frames can be told apart.
    for (int i = 0; i < w * h; ++i) px.push_back(uint32_t((i * 0x030507 + seed * 0x251113) & 0xFFFFFF));
    iotest::Make24(b, w, h, px);
    TIOParamsVals p;
    return iotest::WriteWith(WriteJPEGCodec, b, p);
}

// Frames decoded ahead on several threads are the frames read one by one,
// dropped frames, palette changes and failures included; a failing frame
// comes after all the frames before it.
TEST(AviReader, ReadFramesGivesWhatReadFrameGives) {
    auto fixture = [](const char* name) { return FileBytes(Fixture("avi", std::string(name) + ".avi")); };
    auto built = [](int frames, const std::function<void(TAviLayout&)>& change) {
        TAviLayout l;
        for (int k = 0; k < frames; ++k) l.frames.push_back(Frame24(k));
        // Runs after the frames are in place, so a change may edit them, or replace them as
        // Paletted does; that is why the palette cases ask for 0 frames.
        change(l);
        return MakeAvi(l);
    };
    auto jpeg = [](int w, int h, const std::vector<Bytes>& frames) {
        TAviLayout l;
        l.width = w;
        l.height = h;
        l.compression = l.handler = "MJPG";
        l.frames = frames;
        return MakeAvi(l);
    };
    std::vector<Bytes> jpegs;
    for (int k = 0; k < 14; ++k) jpegs.push_back(JpegFrame(16, 16, k));
    // One dropped frame between others and one at the very end, where no later frame follows.
    jpegs[4].clear();
    jpegs[13].clear();
    // A 4-bit stream whose frames differ, palette changes before frames 3
    // and 7, frame 7 dropped: it shows frame 6 in the new palette.
    auto paletted = [](TAviLayout& l) {
        Paletted(l, 16);
        // Sets the two leftmost pixels of the bottom row to entry k, for example 0x33 in frame 3.
        // With 16 frames k ends at 15, the last entry of the palette.
        for (size_t k = 0; k < l.frames.size(); ++k) l.frames[k][0] = uint8_t(k * 0x11);
        l.frames[7].clear();
        // Entry 6 is what frame 6 shows at the left of its bottom row, so the dropped frame 7,
        // repeating it, must differ from it in colour there.
        l.paletteChanges = {{3, PaletteChange(0, {0xFF0000})}, {7, PaletteChange(6, {0x00FF00, 0x0000FF})}};
    };
    // The chunk of frame 10 renamed; the index still points at it.
    Bytes renamed = built(16, [](TAviLayout&) {});
    const Bytes id = Str("00db");
    auto at = renamed.begin();
    // Finds the id eleven times, stepping one byte past each hit, so at ends on the chunk of frame
    // 10. Frame bytes rise by one from each to the next, so the repeated 0 of the id cannot turn
    // up inside a frame.
    for (int k = 0; k <= 10; ++k) at = std::search(at + (k > 0), renamed.end(), id.begin(), id.end());
    std::copy_n("01xx", 4, at);
    struct Case {
        const char* name;
        Bytes file;
        int frames; // read before the failure
        const char* error;
        int first = 0, count = -1;
    } cases[] = {
        {"bgr24", fixture("bgr24"), 5, ""},
        {"pal8", fixture("pal8"), 5, ""},
        {"yuyv422", fixture("yuyv422"), 5, ""},
        {"mjpeg", fixture("mjpeg"), 5, ""},
        {"dropped frames", built(20, [](TAviLayout& l) { l.frames[3].clear(); l.frames[4].clear(); l.frames[19].clear(); }),
         20, ""},
        {"palette changes, a dropped frame", built(0, paletted), 16, ""},
        {"one bit", built(12, [](TAviLayout& l) {
             l.bits = 1;
             l.palette = {0, 0, 0, 0, 255, 255, 255, 0};
             // The upper four bits are the bottom row's pixels, so each of the 12 frames shows its
             // own number there in binary.
             for (size_t k = 0; k < l.frames.size(); ++k) l.frames[k] = Bytes{uint8_t(k << 4), 0, 0, 0, 0xA0, 0, 0, 0};
         }), 12, ""},
        {"motion JPEG, dropped frames", jpeg(16, 16, jpegs), 14, ""},
        {"motion JPEG from frame 5", jpeg(16, 16, jpegs), 9, "", 5},
        {"motion JPEG frame 9 of another size", [&] {
             std::vector<Bytes> f = jpegs;
             // Works on a copy of the list, so the other motion JPEG cases keep their frames.
             f[9] = JpegFrame(32, 32, 9);
             return jpeg(16, 16, f);
         }(), 9, "AVI: frame 9 is 32 x 32, the stream 16 x 16"},
        {"frame 11 short", built(20, [](TAviLayout& l) { l.frames[11].resize(10); }), 11,
         "AVI: frame 11: Invalid bitmap data"},
        {"motion JPEG frame 6 no JPEG", [&] {
             std::vector<Bytes> f = jpegs;
             f[6] = Bytes(100, 0x55);
             return jpeg(16, 16, f);
         }(), 6, "AVI: frame 6: Not a JPEG file"},
        {"chunk of frame 10 not a frame", renamed, 10, "AVI: index entry of frame 10 points at \"01xx\""},
        {"palette change before frame 9 too short", built(0, [&](TAviLayout& l) {
             paletted(l);
             // Third in the list, hence palette change 2 in the message. Frames 0 to 8 come before
             // it and must still be delivered.
             l.paletteChanges.push_back({9, Bytes{1, 2}});
         }), 9, "AVI: palette change 2 at"},
        {"past the last frame", built(6, [](TAviLayout&) {}), 6, "AVI: frame 6 of 6", 0, 8},
        {"none", built(6, [](TAviLayout&) {}), 0, "", 3, 0},
    };
    for (const Case& c : cases) {
        const Outcome want = OneByOne(c.file, c.first, c.count);
        // The reference is first checked against the numbers in the table; otherwise two ways of
        // reading that failed alike would pass as equal.
        ASSERT_EQ(want.frames.size(), size_t(c.frames)) << c.name << ": " << want.error;
        EXPECT_NE(want.error.find(c.error), std::string::npos) << c.name << ": " << want.error;
        // An empty text is found in any message, so the line above cannot tell whether a failure
        // was expected; this one does.
        EXPECT_EQ(want.error.empty(), c.error[0] == 0) << c.name;
        // One thread and four must give the same frames and the same message as the reference. The
        // thread count is set for one round of the loop at a time.
        for (int threads : {1, 4}) {
            SCOPED_TRACE(testing::Message() << c.name << ", " << threads << " threads");
            ScopedFilterThreads scoped(threads);
            const Outcome got = Together(c.file, c.first, c.count);
            EXPECT_EQ(got.error, want.error);
            // Compared inside EXPECT_TRUE so that a mismatch prints the number of frames and not
            // all their pixels.
            EXPECT_TRUE(got.frames == want.frames) << got.frames.size() << " frames";
        }
    }
}

// take stops the reading where it says; what it raises comes out as it is.
TEST(AviReader, ReadFramesStopsWhereTakeSays) {
    TAviLayout l;
    for (int k = 0; k < 20; ++k) l.frames.push_back(Frame24(k));
    TMemoryStream m(MakeAvi(l));
    TAviReader avi(m);
    // Four threads for the whole test, so that stopping and raising are tried while frames may
    // already be decoded ahead.
    ScopedFilterThreads threads(4);
    std::vector<int> taken;
    EXPECT_EQ(avi.ReadFrames(2, 18, [&](int i, TPxBitmap& b, int) {
        EXPECT_EQ(Bottomup24(b), Frame24(i));
        taken.push_back(i);
        // False for frame 5, which has already been taken by then. The frame that ends the reading
        // counts, so 2, 3, 4 and 5 make the result 4.
        return i < 5;
    }), 4);
    EXPECT_EQ(taken, (std::vector<int>{2, 3, 4, 5}));
    EXPECT_THROW(avi.ReadFrames(0, 20, [](int i, TPxBitmap&, int) {
        // An exception type foreign to the reader: it must reach the caller as the same type,
        // neither swallowed nor turned into an image error.
        if (i == 3) throw std::runtime_error("the view's own failure");
        return true;
    }), std::runtime_error);
    // The reader goes on reading.
    TPxBitmap b;
    // Frame 19 lies beyond both places where reading broke off, and must come out right
    // afterwards.
    avi.ReadFrame(19, b);
    EXPECT_EQ(Bottomup24(b), Frame24(19));
}

// The malformed corpus's AVI files fail on opening or on a frame with a
// message, never worse.
TEST(AviReader, MalformedCorpus) {
    const std::filesystem::path dir = std::filesystem::path(SELTRIX_TEST_DATA) / "malformed";
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        // Files of other kinds in the folder are passed over and not counted.
        if (entry.path().extension() != ".avi") continue;
        SCOPED_TRACE(entry.path().string());
        ++files;
        std::string error;
        try {
            TFileStream f(entry.path().string(), TFileStream::fmOpenRead);
            TAviReader avi(f);
            // Reads until the first failure, since some of the files may open well and break only
            // at a later frame.
            for (int i = 0; i < avi.FrameCount(); ++i) {
                TPxBitmap b;
                avi.ReadFrame(i, b);
            }
        } catch (const EPxImageError& e) {
            error = e.Message();
        }
        // A file that reads through without an error leaves the text empty and fails here, so each
        // file of the corpus has to be refused somewhere. Other exception types are not caught and
        // fail the test as well.
        EXPECT_TRUE(error.starts_with("AVI")) << error;
    }
    // Keeps the test from passing with nothing checked when the folder holds no AVI files or too
    // few.
    EXPECT_GE(files, 10);
}

} // namespace
