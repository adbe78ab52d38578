/*
 * Checks an image bitmap over its three kinds of storage: heap memory, a mapped temporary file and
 * a platform bitmap. The parameterised tests run once per storage setting and ask Expected and
 * Mapped what to look for, while the plain tests choose the storage themselves through the memory
 * threshold. Large images are written and compared as a byte pattern, small ones as pictures of
 * numbers. The default threshold, the injected storage faults, the temporary directory and the
 * file-size limit are shared by the whole process, so a test that leaves them changed would
 * disturb later ones.
 */
#include "core/pxbitmap.h"

#include "core/bitmapstorage.h"
#include "platformcheck.h"

#include "platform/exceptions.h"
#include "platform/workblocks.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <csignal>
#include <cstring>
#include <dirent.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <string>
#include <vector>

using namespace sx;

namespace {

// Adds nothing to its base; the name of its own is what the instantiation near the end of the file
// binds the storage settings to.
class PxBitmapTest : public BitmapStorageTest {};

// A byte pattern that differs between rows and between columns.
uint8_t Pattern(int x, int y) { return static_cast<uint8_t>(x * 7 + y * 13 + (x >> 8) + (y >> 3)); }

// Writes the full row length, padding included, so HasPattern also notices damaged padding. The x
// >> 8 term keeps the pattern from repeating every 256 bytes: in row 0, byte 0 is 0 but byte 256
// is 1.
void WritePattern(TPxBitmap& b) {
    for (int y = 0; y < b.GetHeight(); ++y) {
        uint8_t* row = b.Scanline(y);
        for (int x = 0; x < b.GetRowLen(); ++x) row[x] = Pattern(x, y);
    }
}

::testing::AssertionResult HasPattern(TPxBitmap& b) {
    // Each row is fetched just before it is read, as a row pointer need not outlive access to
    // another row unless it is pinned.
    for (int y = 0; y < b.GetHeight(); ++y) {
        const uint8_t* row = b.Scanline(y);
        for (int x = 0; x < b.GetRowLen(); ++x)
            if (row[x] != Pattern(x, y))
                return ::testing::AssertionFailure() << "byte " << x << " of row " << y << " is " << int(row[x]);
    }
    return ::testing::AssertionSuccess();
}

// Rows of a Pixel8Gray image as strings of pixel values, for small pictures.
std::vector<std::vector<int>> Gray(TPxBitmap& b) {
    // Takes only GetWidth bytes of a row, so padding never shows up in an expected picture.
    std::vector<std::vector<int>> rows;
    for (int y = 0; y < b.GetHeight(); ++y) {
        const uint8_t* r = b.Scanline(y);
        rows.emplace_back(r, r + b.GetWidth());
    }
    return rows;
}

// A Pixel8Gray image whose pixel (x, y) is 10 * y + x.
void Numbered(TPxBitmap& b, int w, int h) {
    // The tens digit names the row and the units digit the column, as long as the width is at most
    // 10; up to 25 rows of that width also fit in a byte.
    b.Allocate(w, h, Pixel8Gray);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) b.Scanline(y)[x] = static_cast<uint8_t>(10 * y + x);
}

} // namespace

// The bits of a row are rounded up to whole 32-bit words. 5 x 24 = 120 bits are 15 bytes and
// become 16; 32 bits fill one word exactly, and a 33rd takes a second, giving 8 bytes.
TEST(PxBitmapRowLen, RowsArePaddedToFourBytes) {
    struct Case {
        uint32_t width, bits, expected;
    };
    const Case cases[] = {{3, 1, 4}, {5, 24, 16}, {1, 24, 4}, {32, 1, 4}, {33, 1, 8}, {3, 8, 4}, {3, 16, 8}, {0, 24, 0}};
    for (const Case& c : cases) EXPECT_EQ(RowLen(c.width, c.bits), c.expected) << c.width << " x " << c.bits;
}

TEST(PxBitmapThreshold, HalfOfAvailableMemoryNeverZero) {
    struct Case {
        uint64_t available, expected;
    };
    const Case cases[] = {
        {0, 33554432},                                  // unreadable
        {1, 1},                                         // never 0
        {3, 1},
        {8ull << 30, 4ull << 30},                       // 8 GiB: no 32-bit wrap
        {UINT64_MAX, UINT64_MAX / 2},                   // halved unsigned
        {0x80000000ull, 0x40000000ull},                 // 2 GiB: not a negative signed figure
    };
    // An input of 0 stands for an unknown amount and must give the fixed 32 MiB. Otherwise the
    // result is half the input, rounded down but at least 1: 3 gives 1, and so does 1.
    for (const Case& c : cases) EXPECT_EQ(TPxBitmap::ThresholdForAvailableMemory(c.available), c.expected) << c.available;
    TPxBitmap fresh;
    EXPECT_GT(fresh.GetMemoryThreshold(), 0u);
}

// The rule is not the same in both directions. A fresh or file-held bitmap goes to the file once
// its size reaches the threshold, but one already on the heap stays there at exactly the threshold
// and moves only above it.
TEST(PxBitmapThreshold, BoundaryDecidesHeapOrFile) {
    // A 100 x 4 gray image is 400 bytes; the threshold sits one below, at
    // and one above that size.
    constexpr uint64_t size = 400;
    struct Case {
        const char* name;
        int before; // 0 fresh, 1 re-allocated from the heap, 2 from the file
        uint64_t threshold;
        TPxBitmapLocation expected;
    };
    const Case cases[] = {
        {"fresh, size T-1", 0, size + 1, LocationMemory},
        {"fresh, size T", 0, size, LocationMappedFile},
        {"fresh, size T+1", 0, size - 1, LocationMappedFile},
        {"heap, size T-1", 1, size + 1, LocationMemory},
        {"heap, size T", 1, size, LocationMemory},
        {"heap, size T+1", 1, size - 1, LocationMappedFile},
        {"file, size T-1", 2, size + 1, LocationMemory},
        {"file, size T", 2, size, LocationMappedFile},
        {"file, size T+1", 2, size - 1, LocationMappedFile},
    };
    for (const Case& c : cases) {
        TPxBitmap b;
        // Set before the preparing allocation, so that it steers that one too: 4 bytes lie below
        // each threshold used here, and 4000 bytes lie above.
        b.SetMemoryThreshold(c.threshold);
        if (c.before == 1) b.Allocate(1, 1, Pixel8Gray);  // 4 bytes: heap
        if (c.before == 2) b.Allocate(1000, 4, Pixel8Gray); // 4000 bytes: file
        b.Allocate(100, 4, Pixel8Gray);
        EXPECT_EQ(b.GetLocation(), c.expected) << c.name;
    }
}

TEST(PxBitmapHeap, RowZeroIsTheLastRowOfTheBlock) {
    // The default is raised only while b is constructed. The test counts on a bitmap taking its
    // threshold at that moment, so the default can be put back before anything is allocated.
    TPxBitmap::SetDefaultMemoryThreshold(UINT64_MAX / 2);
    TPxBitmap b;
    TPxBitmap::SetDefaultMemoryThreshold(std::nullopt);
    b.Allocate(3, 5, Pixel24RGB);
    ASSERT_EQ(b.GetLocation(), LocationMemory);
    // Three 24-bit pixels take 9 bytes, padded to 12. Row y starts (4 - y) * 12 bytes into the
    // block, so row 4 is at 0, row 3 at 12 and row 0 at 48.
    auto* first = static_cast<uint8_t*>(b.GetScanline(b.GetHeight() - 1));
    EXPECT_EQ(static_cast<uint8_t*>(b.GetScanline(0)), first + 4 * b.GetRowLen());
    EXPECT_EQ(static_cast<uint8_t*>(b.GetScanline(3)), first + 1 * b.GetRowLen());
}

// Large images' blocks are kept for the next image when one goes: the next
// must start cleared, as fresh memory does, since rows' padding is written
// to files as it stands.
TEST(PxBitmapHeap, ALargeImageStartsClearedAfterAnotherWent) {
    TPxBitmap::SetDefaultMemoryThreshold(UINT64_MAX / 2);
    const int w = 1023, h = 3000; // rows of 3069 bytes padded to 3072: 9 MB
    {
        TPxBitmap earlier;
        earlier.Allocate(w, h, Pixel24RGB);
        // The padding is dirtied along with the pixels; the earlier bitmap must then go out of
        // scope before the next one allocates, or its block could not be handed on.
        for (int y = 0; y < h; ++y) std::memset(earlier.GetScanline(y), 0xAB, static_cast<size_t>(earlier.GetRowLen()));
    }
    TPxBitmap b;
    TPxBitmap::SetDefaultMemoryThreshold(std::nullopt);
    b.Allocate(w, h, Pixel24RGB);
    ASSERT_EQ(b.GetLocation(), LocationMemory);
    for (int y = 0; y < h; ++y) {
        const auto* row = static_cast<const uint8_t*>(b.GetScanline(y));
        // Checks all 3072 bytes of the row, including the 3 bytes of padding that no pixel write
        // would ever cover.
        ASSERT_TRUE(std::all_of(row, row + b.GetRowLen(), [](uint8_t v) { return v == 0; })) << "row " << y;
    }
}

// A bitmap that only gives a size leaves the kept blocks to the memory that
// is written: it takes fresh pages, and the kept block of its size stays.
TEST(PxBitmapHeap, ABitmapOffTheKeptBlocksLeavesThemKept) {
    TPxBitmap::SetDefaultMemoryThreshold(UINT64_MAX / 2);
    const int w = 1024, h = 3000; // 9 MB of rows
    const size_t bytes = size_t{3} * w * h;
    // Taking a block and giving it straight back leaves one of exactly this size in store. Rows of
    // 3 * 1024 bytes need no padding, so the bitmap below asks for the same number of bytes.
    void* kept = TakeWorkBlock(bytes);
    GiveWorkBlock(kept, bytes);
    // The order matters: the turn without kept blocks comes first, and the second turn then proves
    // that the block was still there to be taken.
    for (bool useKept : {false, true}) {
        TPxBitmap b;
        b.SetKeptBlocks(useKept);
        b.Allocate(w, h, Pixel24RGB);
        ASSERT_EQ(b.GetLocation(), LocationMemory);
        // The kept address is only compared, never read through, since the block no longer belongs
        // to this test.
        EXPECT_EQ(b.GetScanline(h - 1) == kept, useKept); // rows bottom up: the last first
    }
    TPxBitmap::SetDefaultMemoryThreshold(std::nullopt);
}

TEST_P(PxBitmapTest, AllocateGivesSizeFormatAndStorage) {
    struct Case {
        TPxBitmapPixelFormat format;
        int bits, rowLen, palette;
    };
    // Five pixels show the padding of each format: 5 bits become 4 bytes, 5 bytes become 8, 10
    // become 12 and 15 become 16. Only the palette format carries 256 entries.
    const Case cases[] = {{Pixel1Bit, 1, 4, 0},      {Pixel8Palette, 8, 8, 256}, {Pixel8Gray, 8, 8, 0},
                          {Pixel16Gray, 16, 12, 0}, {Pixel24RGB, 24, 16, 0}};
    for (const Case& c : cases) {
        TPxBitmap b;
        b.Allocate(5, 4, c.format);
        EXPECT_EQ(b.GetWidth(), 5);
        EXPECT_EQ(b.GetHeight(), 4);
        EXPECT_EQ(b.GetPixelFormat(), c.format);
        EXPECT_EQ(b.GetBitCount(), c.bits);
        EXPECT_EQ(b.GetRowLen(), c.rowLen);
        EXPECT_EQ(b.GetPaletteCount(), c.palette);
        EXPECT_EQ(b.GetLocation(), Expected());
        WritePattern(b);
        EXPECT_TRUE(HasPattern(b)) << int(c.format);
    }
}

// A zero width and a format without pixels both count as empty. Neither may throw, the row length
// must fall to 0, and asking for a row gives null instead of an address.
TEST_P(PxBitmapTest, EmptyAllocationsHoldNoStorage) {
    TPxBitmap b;
    b.Allocate(0, 5, Pixel24RGB);
    EXPECT_EQ(b.GetRowLen(), 0);
    b.Allocate(5, 5, PixelNone);
    EXPECT_EQ(b.GetRowLen(), 0);
    EXPECT_EQ(b.GetScanline(0), nullptr);
}

TEST_P(PxBitmapTest, RowsStraddlingMappingWindowsReadBackExactly) {
    // 210,000-byte rows: every row crosses several 64 KiB boundaries.
    TPxBitmap b;
    b.Allocate(70000, 3, Pixel24RGB);
    EXPECT_EQ(b.GetLocation(), Expected());
    WritePattern(b);
    EXPECT_TRUE(HasPattern(b));
}

TEST_P(PxBitmapTest, ImagesOfFourGigabytesAreHeldNotTruncated) {
    if (!Mapped()) GTEST_SKIP() << "a 4 GB heap block is not asked of the test machine";
    TPxBitmap b;
    // The product is 4,295,098,368 bytes, so a size kept in 32 bits would wrap to 131,072, less
    // than a single row.
    b.Allocate(65536, 21846, Pixel24RGB); // 196,608 x 21,846 > 2^32 bytes
    ASSERT_EQ(b.GetLocation(), LocationMappedFile);
    // The last row lies beyond 4 GB, row 5461 crosses 1 GiB, row 16384
    // starts at 3 GiB. Written bottom-up, read top-down.
    const int rows[] = {21845, 16385, 16384, 16383, 5462, 5461, 5460, 0};
    const size_t len = static_cast<size_t>(b.GetRowLen());
    for (int y : rows) {
        uint8_t* r = b.Scanline(y);
        // Touching every 4093rd byte keeps the test quick, about 49 bytes a row. As 4093 is not a
        // page size, the samples drift through different positions within the pages. The last byte
        // is written apart because the steps miss it.
        for (size_t i = 0; i < len; i += 4093) r[i] = static_cast<uint8_t>(y + i);
        r[len - 1] = static_cast<uint8_t>(y ^ 0x5A);
    }
    // Reading in the opposite order to the writing means that rows are mapped again, not just
    // found where the last write left them.
    for (int i = 7; i >= 0; --i) {
        const int y = rows[i];
        const uint8_t* r = b.Scanline(y);
        bool same = r[len - 1] == static_cast<uint8_t>(y ^ 0x5A);
        for (size_t k = 0; k < len; k += 4093) same = same && r[k] == static_cast<uint8_t>(y + k);
        EXPECT_TRUE(same) << "row " << y;
    }
}

TEST_P(PxBitmapTest, PinnedRowsStayValidAcrossRowAccess) {
    TPxBitmap b;
    b.Allocate(30000, 6, Pixel24RGB);
    WritePattern(b);
    auto* pinned0 = static_cast<uint8_t*>(b.GetPersistentScanline(0));
    // Two pins on one row are counted separately, so each needs its own release.
    auto* pinned0Again = static_cast<uint8_t*>(b.GetPersistentScanline(0)); // clamped edge row
    auto* pinned5 = static_cast<uint8_t*>(b.GetPersistentScanline(5));
    // Ordinary access to the rows in between may change what is mapped; the pinned pointers must
    // survive it.
    for (int y = 1; y < 5; ++y) b.GetScanline(y);
    EXPECT_EQ(pinned0[100], Pattern(100, 0));
    EXPECT_EQ(pinned5[89999], Pattern(89999, 5));
    pinned0[7] = 77; // writes through a pinned row reach the image
    EXPECT_EQ(pinned0Again[7], 77);
    b.FreePersistentScanline(0); // releases the latest pin of row 0
    // One pin of row 0 is still held here, so the first pointer must remain readable.
    EXPECT_EQ(pinned0[7], 77);
    b.FreePersistentScanline(0);
    b.FreePersistentScanline(5);
    b.FreePersistentScanline(5); // nothing pinned: nothing happens
    // Read through a plain row after the pins are gone, to show that the value went into the image
    // and not into a private copy.
    EXPECT_EQ(b.Scanline(0)[7], 77);
}

#ifdef SELTRIX_STALE_ROW_CHECK
TEST(PxBitmapStaleRowCheck, StaleMappedRowPointerFaults) {
    // In this style the child process runs the test anew from the start, so the threshold and the
    // check flag set in the statement do not reach the other tests. Threshold 1 forces the mapped
    // file, and volatile keeps the write through the old pointer from being optimised away.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            TPxBitmap::SetDefaultMemoryThreshold(1);
            TPxBitmap::SetStaleRowCheck(true);
            TPxBitmap b;
            b.Allocate(100, 2, Pixel24RGB);
            volatile uint8_t* row0 = b.Scanline(0);
            b.GetScanline(1);
            row0[0] = 1;
        },
        "");
}
#endif

TEST_P(PxBitmapTest, FillSetsEveryPixelAndTheFullFlag) {
    struct Case {
        TPxBitmapPixelFormat format;
        int value;
        std::vector<uint8_t> firstBytes; // of every row
        bool full;
    };
    // The value is read according to the format. For 24-bit it is a colour with red lowest, so
    // 0x00102030 is stored as blue 0x10, green 0x20, red 0x30. Sixteen-bit values are stored low
    // byte first. The full flag is true only when the fill is the format's white.
    const Case cases[] = {
        {Pixel1Bit, 0, {0x00, 0x00, 0x00, 0x00}, false},
        {Pixel1Bit, 1, {0xFF, 0xFF, 0xFF, 0xFF}, true}, // any positive value is white, padding included
        {Pixel1Bit, -256, {0x00, 0x00}, false},         // negative: its low byte
        {Pixel1Bit, -1, {0xFF, 0xFF}, true},
        {Pixel8Gray, 255, {255, 255, 255}, true},
        {Pixel8Gray, 254, {254, 254, 254}, false},
        {Pixel8Palette, 255, {255, 255, 255}, true},
        {Pixel16Gray, 65535, {0xFF, 0xFF, 0xFF, 0xFF}, true},
        {Pixel16Gray, 0x1234, {0x34, 0x12, 0x34, 0x12}, false},
        {Pixel24RGB, 0x00FFFFFF, {255, 255, 255, 255, 255, 255}, true},
        {Pixel24RGB, 0x00102030, {0x10, 0x20, 0x30, 0x10, 0x20, 0x30}, false}, // red in the low byte
        {Pixel24RGB, clWindow, {255, 255, 255}, true},                         // system colour resolved
    };
    for (const Case& c : cases) {
        TPxBitmap b;
        b.Allocate(3, 3, c.format);
        b.Fill(c.value);
        EXPECT_EQ(b.GetFull(), c.full) << int(c.format) << " " << c.value;
        for (int y = 0; y < 3; ++y) {
            const uint8_t* row = b.Scanline(y);
            EXPECT_EQ(std::vector<uint8_t>(row, row + c.firstBytes.size()), c.firstBytes)
                << int(c.format) << " " << c.value << " row " << y;
        }
    }
    // Without an image Fill must do nothing at all: the flag set here would turn false if the fill
    // with 0 were carried out.
    TPxBitmap none;
    none.SetFull(true);
    none.Fill(0);
    EXPECT_TRUE(none.GetFull());
}

// Rows cleared, whole pages of them given back to the system, read as zeros
// and take new pixels; the rows around them, and the bytes of the pages they
// share with them, keep theirs.
TEST_P(PxBitmapTest, ClearRowsZeroesThoseRowsAlone) {
    // The end row is not included. Bounds outside the image are cut to 0 and 12, and a reversed
    // pair such as 7 and 4 clears nothing, written here as 7 to 7.
    const struct {
        int first, last; // asked for
        int from, to;    // cleared
    } cases[] = {{3, 9, 3, 9}, {0, 12, 0, 12}, {-5, 2, 0, 2}, {10, 99, 10, 12}, {5, 5, 5, 5}, {7, 4, 7, 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << " to " << c.last);
        TPxBitmap b;
        b.Allocate(1500, 12, Pixel24RGB); // rows of 4500 bytes: pages wholly inside and shared
        // All three channels get the same byte, so a row can be checked by counting one value
        // whatever the channel order.
        b.Fill(0x00ABABAB);
        b.ClearRows(c.first, c.last);
        for (int y = 0; y < 12; ++y) {
            const uint8_t* row = b.Scanline(y);
            const uint8_t want = y >= c.from && y < c.to ? 0 : 0xAB;
            ASSERT_EQ(std::count(row, row + 4500, want), 4500) << "row " << y;
        }
        // The cleared rows must accept writes again, not just read as zero. For the empty ranges
        // this writes to an untouched row, which must work as well.
        b.Scanline(c.from)[7] = 42;
        EXPECT_EQ(b.Scanline(c.from)[7], 42);
    }
}

// In memory, clearing hands whole pages back instead of writing them: a
// large image cleared after a stop costs no page it never had.
TEST_P(PxBitmapTest, ClearRowsHandsWholePagesBack) {
    if (Mapped()) GTEST_SKIP() << "the mapped file's rows are written";
    TPxBitmap b;
    b.Allocate(1000, 1000, Pixel24RGB);
    b.Fill(0x00ABABAB);
    b.ClearRows(0, 1000);
    const long page = ::sysconf(_SC_PAGESIZE);
    // Rows are stored bottom up: the last row starts the block.
    const auto begin = reinterpret_cast<uintptr_t>(b.Scanline(999)), end = begin + 3000u * 1000u;
    // Only pages wholly inside the block count, so the start is rounded up and the end down. With
    // pages of 4096 bytes, a block from 5000 to 13000 would be checked from 8192 to 12288.
    const uintptr_t first = (begin + page - 1) / page * page, last = end / page * page;
    std::vector<unsigned char> resident((last - first) / page);
    // mincore fills in one byte per page, whose lowest bit tells whether the page is in memory. It
    // has to run before any row is read, because a read could bring pages back.
    ASSERT_EQ(::mincore(reinterpret_cast<void*>(first), last - first, resident.data()), 0);
    EXPECT_EQ(std::count_if(resident.begin(), resident.end(), [](unsigned char r) { return r & 1; }), 0);
    EXPECT_EQ(b.Scanline(500)[1234], 0);
}

TEST_P(PxBitmapTest, FillRectFillsTheInclusiveRectangle) {
    TPxBitmap g;
    g.Allocate(5, 4, Pixel8Gray);
    g.Fill(0);
    g.FillRect(1, 1, 3, 2, 9);
    // An empty range is skipped, not swapped round; swapping would paint columns 3 and 4 with 7.
    g.FillRect(4, 0, 3, 3, 7); // x2 < x1: nothing
    EXPECT_EQ(Gray(g), (std::vector<std::vector<int>>{{0, 0, 0, 0, 0}, {0, 9, 9, 9, 0}, {0, 9, 9, 9, 0}, {0, 0, 0, 0, 0}}));

    TPxBitmap bits;
    bits.Allocate(20, 2, Pixel1Bit);
    bits.Fill(0);
    // The leftmost pixel is the highest bit of a byte. Pixels 6 to 10 are thus the two lowest bits
    // of byte 0, 0x03, and the three highest of byte 1, 0xE0: a run that crosses a byte boundary.
    bits.FillRect(6, 1, 10, 1, 1);
    EXPECT_EQ(bits.Scanline(0)[0], 0x00);
    EXPECT_EQ(bits.Scanline(1)[0], 0x03);
    EXPECT_EQ(bits.Scanline(1)[1], 0xE0);
    bits.Fill(1);
    // Clearing pixel 0 alone must leave its seven neighbours in the byte white, hence 0x7F.
    bits.FillRect(0, 0, 0, 0, 0);
    EXPECT_EQ(bits.Scanline(0)[0], 0x7F);
    EXPECT_TRUE(bits.GetFull()); // FillRect leaves the flag alone

    TPxBitmap rgb;
    rgb.Allocate(3, 1, Pixel24RGB);
    rgb.Fill(clBlack);
    rgb.FillRect(1, 0, 1, 0, clRed);
    const TRGBTriple* r = rgb.Scanline<TRGBTriple>(0);
    EXPECT_EQ(r[0], CreateRGB(0, 0, 0));
    EXPECT_EQ(r[1], CreateRGB(255, 0, 0));

    TPxBitmap words;
    words.Allocate(3, 1, Pixel16Gray);
    words.Fill(0);
    // Pixel 2 occupies bytes 4 and 5, low byte first. Byte 3 belongs to pixel 1 and shows that the
    // fill does not start too early.
    words.FillRect(2, 0, 2, 0, 0xBEEF);
    const uint8_t* w = words.Scanline(0);
    EXPECT_EQ(w[4], 0xEF);
    EXPECT_EQ(w[5], 0xBE);
    EXPECT_EQ(w[3], 0);
}

TEST_P(PxBitmapTest, GetPixelRGBReadsEveryFormat) {
    TPxBitmap bits, pal, gray, words, rgb, none;
    bits.Allocate(9, 1, Pixel1Bit);
    bits.Fill(0);
    // Pixel 8 is the first bit of the second byte, so reading pixels 7 and 8 tests both sides of
    // the byte boundary.
    bits.FillRect(8, 0, 8, 0, 1);
    pal.Allocate(2, 1, Pixel8Palette);
    pal.GetPalette()[3] = CreateRGB(1, 2, 3);
    pal.Scanline(0)[1] = 3;
    gray.Allocate(2, 1, Pixel8Gray);
    gray.Fill(77);
    words.Allocate(2, 1, Pixel16Gray);
    // A 16-bit pixel is shown by its high byte in all three channels, so 0x4321 must read as 0x43.
    words.Fill(0x4321);
    rgb.Allocate(2, 1, Pixel24RGB);
    rgb.Fill(0x00030201);
    struct Case {
        TPxBitmap* b;
        int x;
        TRGBTriple expected;
    };
    const Case cases[] = {
        {&bits, 7, CreateRGB(0, 0, 0)},   {&bits, 8, CreateRGB(255, 255, 255)}, {&pal, 1, CreateRGB(1, 2, 3)},
        {&gray, 1, CreateRGB(77, 77, 77)}, {&words, 1, CreateRGB(0x43, 0x43, 0x43)}, {&rgb, 1, CreateRGB(1, 2, 3)},
        {&none, 0, CreateRGB(0, 0, 0)},
    };
    for (const Case& c : cases) {
        // Preset to a value that no case expects, so a call that leaves it unwritten is caught.
        // For the bitmap without an image the answer must be black, not the old content.
        TRGBTriple t{9, 9, 9};
        c.b->GetPixelRGB(c.x, 0, t);
        EXPECT_EQ(t, c.expected) << int(c.b->GetPixelFormat());
    }
    TRGBTriple t{9, 9, 9};
    // Entries run from 0 to 255. Just outside them nothing is written, and the caller's value
    // stays.
    pal.GetPaletteEntry(256, t);
    pal.GetPaletteEntry(-1, t);
    EXPECT_EQ(t, (TRGBTriple{9, 9, 9}));
}

TEST_P(PxBitmapTest, AlphaChannelIsOpaqueGrayOfTheSameSize) {
    TPxBitmap b;
    b.Allocate(10, 10, Pixel24RGB);
    EXPECT_FALSE(b.HasAlphaChannel());
    // The first request creates the channel; HasAlphaChannel only looks and must not create one. A
    // later request gives back the same object, so pointers to it stay good until it is removed.
    TPxBitmap* a = b.GetAlphaChannel();
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(b.HasAlphaChannel());
    EXPECT_EQ(a->GetWidth(), 10);
    EXPECT_EQ(a->GetHeight(), 10);
    EXPECT_EQ(a->GetPixelFormat(), Pixel8Gray);
    EXPECT_TRUE(a->GetFull());
    EXPECT_TRUE(a->IsAlpha());
    EXPECT_EQ(a->Scanline(9)[9], 255);
    // An alpha channel has no alpha channel of its own, which keeps the nesting to one level.
    EXPECT_EQ(a->GetAlphaChannel(), nullptr);
    EXPECT_EQ(b.GetAlphaChannel(), a);
    b.RemoveAlphaChannel();
    EXPECT_FALSE(b.HasAlphaChannel());
}

TEST_P(PxBitmapTest, AssignCopiesRowsPaletteAlphaAndKeepsLocation) {
    TPxBitmap src;
    src.Allocate(40000, 5, Pixel8Palette);
    WritePattern(src);
    src.GetPalette()[200] = CreateRGB(4, 5, 6);
    src.GetAlphaChannel()->Fill(17);
    // A fresh bitmap has 1 here, as the last check of this test shows, so 0 proves that the
    // setting was copied.
    src.FBWConversion = 0;
    TPxBitmap dst;
    dst.Assign(src);
    EXPECT_EQ(dst.GetLocation(), Expected()); // file to file when mapped
    EXPECT_EQ(dst.GetWidth(), 40000);
    EXPECT_EQ(dst.GetPixelFormat(), Pixel8Palette);
    EXPECT_TRUE(HasPattern(dst));
    EXPECT_EQ(dst.GetPalette()[200], CreateRGB(4, 5, 6));
    ASSERT_TRUE(dst.HasAlphaChannel());
    EXPECT_EQ(dst.GetAlphaChannel()->Scanline(4)[39999], 17);
    EXPECT_EQ(dst.FBWConversion, 0);

    TPxBitmap plain;
    // AssignBitmap takes the pixels only: the alpha channel is left behind and the conversion
    // setting keeps its default.
    plain.AssignBitmap(src);
    EXPECT_TRUE(HasPattern(plain));
    EXPECT_FALSE(plain.HasAlphaChannel());
    EXPECT_EQ(plain.FBWConversion, 1);
}

TEST_P(PxBitmapTest, AssignAcrossStorageIsByteExact) {
    TPxBitmap src;
    src.Allocate(70000, 3, Pixel24RGB);
    WritePattern(src);
    TPxBitmap heap;
    // Each target is steered by its own threshold, whatever storage the source uses. The second
    // copy therefore runs from heap to file in every setting, and the first from file to heap when
    // the source is mapped.
    heap.SetMemoryThreshold(UINT64_MAX / 2);
    heap.Assign(src);
    EXPECT_EQ(heap.GetLocation(), LocationMemory);
    EXPECT_TRUE(HasPattern(heap));
    TPxBitmap file;
    file.SetMemoryThreshold(1);
    file.Assign(heap);
    EXPECT_EQ(file.GetLocation(), LocationMappedFile);
    EXPECT_TRUE(HasPattern(file));
}

TEST_P(PxBitmapTest, SetWidthAndHeightKeepTheRemainingPixels) {
    TPxBitmap b;
    Numbered(b, 4, 3);
    b.GetPalette(); // gray: none
    b.SetWidth(2);
    EXPECT_EQ(Gray(b), (std::vector<std::vector<int>>{{0, 1}, {10, 11}, {20, 21}}));
    b.SetHeight(2);
    EXPECT_EQ(Gray(b), (std::vector<std::vector<int>>{{0, 1}, {10, 11}}));
    // Only a pixel that existed before is checked after widening; what the new column holds is
    // left open.
    b.SetWidth(3);
    EXPECT_EQ(b.GetWidth(), 3);
    EXPECT_EQ(b.Scanline(1)[1], 11);

    TPxBitmap p;
    p.Allocate(4, 2, Pixel8Palette);
    p.GetPalette()[0] = CreateRGB(9, 8, 7);
    p.GetPalette()[255] = CreateRGB(1, 2, 3);
    // Palette and alpha channel have to outlive the new pixel storage. Column 3 was the last old
    // column, so its alpha value of 33 shows that the channel was widened without losing its
    // content.
    p.GetAlphaChannel()->Fill(33);
    p.SetWidth(7);
    EXPECT_EQ(p.GetPalette()[0], CreateRGB(9, 8, 7));
    EXPECT_EQ(p.GetPalette()[255], CreateRGB(1, 2, 3));
    ASSERT_TRUE(p.HasAlphaChannel());
    EXPECT_EQ(p.GetAlphaChannel()->GetWidth(), 7);
    EXPECT_EQ(p.GetAlphaChannel()->Scanline(1)[3], 33);

    TPxBitmap empty;
    // With no format there is nothing to store, but the requested width is still remembered.
    empty.SetWidth(5);
    EXPECT_EQ(empty.GetWidth(), 5);
    EXPECT_EQ(empty.GetRowLen(), 0);
}

TEST_P(PxBitmapTest, ResizeCanvasPlacesTheImageByAlignment) {
    struct Case {
        const char* name;
        // The alignments are 0 for left or top, 1 for centre and 2 for right or bottom. Centring
        // halves the difference and drops the fraction: 5 to 8 columns puts the image at 1, and 5
        // to 3 rows puts it at -1, so the picture starts with source row 1.
        int w, h, horz, vert;
        std::vector<std::vector<int>> expected;
    };
    // The 5 x 5 source holds 10 * y + x; the fill is 99.
    const Case cases[] = {
        {"5x5 to 8x3 centred", 8, 3, 1, 1,
         {{99, 10, 11, 12, 13, 14, 99, 99}, {99, 20, 21, 22, 23, 24, 99, 99}, {99, 30, 31, 32, 33, 34, 99, 99}}},
        {"5x5 to 3x6 right, bottom", 3, 6, 2, 2,
         {{99, 99, 99}, {2, 3, 4}, {12, 13, 14}, {22, 23, 24}, {32, 33, 34}, {42, 43, 44}}},
        {"5x5 to 6x2 top left", 6, 2, 0, 0, {{0, 1, 2, 3, 4, 99}, {10, 11, 12, 13, 14, 99}}},
        {"5x5 to 2x8 centred", 2, 8, 1, 1,
         {{99, 99}, {1, 2}, {11, 12}, {21, 22}, {31, 32}, {41, 42}, {99, 99}, {99, 99}}},
    };
    for (const Case& c : cases) {
        TPxBitmap b;
        Numbered(b, 5, 5);
        // 200 differs from the channel's own fill of 0 passed below, and 99 never occurs in the
        // source, whose largest value is 44. Placed and filled pixels can therefore be told apart
        // in both pictures.
        b.GetAlphaChannel()->Fill(200);
        b.ResizeCanvas(c.w, c.h, 99, 0, c.horz, c.vert);
        EXPECT_EQ(Gray(b), c.expected) << c.name;
        ASSERT_TRUE(b.HasAlphaChannel()) << c.name;
        TPxBitmap* a = b.GetAlphaChannel();
        EXPECT_EQ(a->GetWidth(), c.w) << c.name;
        EXPECT_EQ(a->GetHeight(), c.h) << c.name;
        // The alpha channel follows the same placement with its own fill.
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                EXPECT_EQ(a->Scanline(y)[x], c.expected[size_t(y)][size_t(x)] == 99 ? 0 : 200) << c.name << " " << x << "," << y;
    }
}

TEST_P(PxBitmapTest, MoveRectMovesAndFillsTheVacatedArea) {
    TPxBitmap b;
    Numbered(b, 4, 3);
    // The corners are inclusive, so the 2 x 2 block with 0, 1, 10 and 11 moves to column 2, row 1,
    // and the place it left becomes 99. Pixels outside both areas stay.
    b.MoveRect(0, 0, 1, 1, 2, 1, 99);
    EXPECT_EQ(Gray(b), (std::vector<std::vector<int>>{{99, 99, 2, 3}, {99, 99, 0, 1}, {20, 21, 10, 11}}));
}

TEST_P(PxBitmapTest, MoveContentsToHandsOverEverything) {
    TPxBitmap a;
    a.Allocate(30000, 4, Pixel8Palette);
    WritePattern(a);
    a.GetPalette()[5] = CreateRGB(5, 5, 5);
    a.GetAlphaChannel();
    a.FBWConversion = 0;
    TPxBitmap b;
    // The target already holds an image of another size and format, which must be replaced
    // completely.
    b.Allocate(3, 3, Pixel24RGB);
    a.MoveContentsTo(b);
    EXPECT_EQ(b.GetWidth(), 30000);
    EXPECT_EQ(b.GetLocation(), Expected());
    EXPECT_TRUE(HasPattern(b));
    EXPECT_EQ(b.GetPalette()[5], CreateRGB(5, 5, 5));
    EXPECT_TRUE(b.HasAlphaChannel());
    EXPECT_EQ(b.FBWConversion, 0);
    EXPECT_EQ(a.GetWidth(), 0);
    EXPECT_EQ(a.GetHeight(), 0);
    // The source loses its format and palette too, unlike after FreeImage, which keeps the format.
    EXPECT_EQ(a.GetPixelFormat(), PixelNone);
    EXPECT_EQ(a.GetPalette(), nullptr);
    EXPECT_FALSE(a.HasAlphaChannel());
    // The emptied bitmap stays usable.
    a.Allocate(2, 2, Pixel8Gray);
    a.Fill(3);
    EXPECT_EQ(a.Scanline(1)[1], 3);
}

TEST_P(PxBitmapTest, FreeImageLeavesAnEmptyUsableBitmap) {
    TPxBitmap b;
    b.Allocate(8, 8, Pixel24RGB);
    b.GetAlphaChannel();
    // The pin is left open on purpose: FreeImage has to cope with a row that is still held.
    b.GetPersistentScanline(2);
    b.FreeImage();
    EXPECT_EQ(b.GetWidth(), 0);
    EXPECT_EQ(b.GetRowLen(), 0);
    EXPECT_FALSE(b.HasAlphaChannel());
    EXPECT_EQ(b.GetPixelFormat(), Pixel24RGB); // format kept
    b.Allocate(2, 2, Pixel24RGB);
    WritePattern(b);
    EXPECT_TRUE(HasPattern(b));
}

TEST_P(PxBitmapTest, UnavailableFileFallsBackToTheHeap) {
    // The first flag makes the file fail, the second the heap and the third the mapping of a row.
    // In the heap setting no file is wanted, so there the test passes without using the fallback.
    TPxBitmap::SetStorageFaultsForTest(true, false, false);
    TPxBitmap b;
    b.Allocate(100, 100, Pixel24RGB);
    EXPECT_EQ(b.GetLocation(), LocationMemory);
    WritePattern(b);
    EXPECT_TRUE(HasPattern(b));
}

TEST_P(PxBitmapTest, NoStorageAtAllThrowsAndLeavesTheBitmapEmpty) {
    TPxBitmap b;
    // An image is in place before the failure, so the zeros below show that a failed Allocate
    // leaves nothing of the old image, not even its size.
    b.Allocate(4, 4, Pixel24RGB);
    TPxBitmap::SetStorageFaultsForTest(true, true, false);
    EXPECT_THROW(b.Allocate(100, 100, Pixel24RGB), EOutOfMemory);
    EXPECT_EQ(b.GetWidth(), 0);
    EXPECT_EQ(b.GetHeight(), 0);
    EXPECT_EQ(b.GetRowLen(), 0);
    // The faults are switched off first, so that the next exception comes from the size itself. A
    // row of 0x7FFFFFFF pixels would need 6,442,450,941 bytes, far more than a 32-bit row length
    // can hold.
    TPxBitmap::SetStorageFaultsForTest(false, false, false);
    // Rows too long for any storage are refused, not wrapped.
    EXPECT_THROW(b.Allocate(0x7FFFFFFF, 2, Pixel24RGB), EOutOfMemory);
    EXPECT_EQ(b.GetWidth(), 0);
}

TEST_P(PxBitmapTest, UnmappableRowThrowsAndLeavesTheBitmapEmpty) {
    if (!Mapped()) GTEST_SKIP() << "heap rows need no mapping";
    TPxBitmap b;
    b.Allocate(100, 100, Pixel24RGB);
    b.GetAlphaChannel();
    // Switched on only after the image and its alpha channel exist, so the allocation succeeds and
    // the first row access is what fails.
    TPxBitmap::SetStorageFaultsForTest(false, false, true);
    // This is a different exception from the one for missing memory. The image cannot be reached
    // any more, so it is given up together with its alpha channel.
    EXPECT_THROW(b.GetScanline(50), EOutOfResources);
    EXPECT_EQ(b.GetWidth(), 0);
    EXPECT_EQ(b.GetHeight(), 0);
    EXPECT_FALSE(b.HasAlphaChannel());
}

TEST_P(PxBitmapTest, CopyRectToClipsToBothBitmaps) {
    TPxBitmap src;
    Numbered(src, 6, 4);
    struct Case {
        const char* name;
        int srcX, srcY, destX, destY, w, h;
        std::vector<std::vector<int>> expected; // 4 x 3 destination, fill 0
    };
    // Whatever is cut off at the target's left or top moves the source start along: with destX -3,
    // columns 0 to 2 are dropped and 3 and 4 land at 0 and 1. In the last case the 9 x 9 request
    // shrinks to the 2 x 2 pixels left in the source.
    const Case cases[] = {
        {"inside", 1, 1, 1, 0, 2, 2, {{0, 11, 12, 0}, {0, 21, 22, 0}, {0, 0, 0, 0}}},
        {"negative destX", 0, 0, -3, 0, 5, 1, {{3, 4, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}},
        {"negative destY", 2, 0, 0, -2, 1, 4, {{22, 0, 0, 0}, {32, 0, 0, 0}, {0, 0, 0, 0}}},
        {"past both edges", 4, 2, 2, 1, 9, 9, {{0, 0, 0, 0}, {0, 0, 24, 25}, {0, 0, 34, 35}}},
    };
    for (const Case& c : cases) {
        TPxBitmap dst;
        dst.Allocate(4, 3, Pixel8Gray);
        dst.Fill(0);
        src.CopyRectTo(dst, c.srcX, c.srcY, c.destX, c.destY, c.w, c.h);
        EXPECT_EQ(Gray(dst), c.expected) << c.name;
    }
    TPxBitmap rgb;
    rgb.Allocate(4, 3, Pixel24RGB);
    // White differs from the source's 0 in the first byte, so even a partial copy would show.
    rgb.Fill(clWhite);
    src.CopyRectTo(rgb, 0, 0, 0, 0, 4, 3); // formats differ: nothing
    EXPECT_EQ(rgb.Scanline(0)[0], 255);

    // 1-bit rows go through the bit-run copy.
    TPxBitmap b1, d1;
    b1.Allocate(16, 1, Pixel1Bit);
    b1.Fill(0);
    b1.FillRect(3, 0, 7, 0, 1);
    d1.Allocate(16, 1, Pixel1Bit);
    d1.Fill(0);
    // The five bits move from position 3 to 6: they fit in one byte at the source, 0x1F, but are
    // split over two at the target, as 0x03 and 0xE0.
    b1.CopyRectTo(d1, 3, 0, 6, 0, 5, 1);
    EXPECT_EQ(d1.Scanline(0)[0], 0x03);
    EXPECT_EQ(d1.Scanline(0)[1], 0xE0);
}

TEST_P(PxBitmapTest, CopyRectToWithinOneBitmapOverlaps) {
    TPxBitmap b;
    Numbered(b, 3, 4);
    // Source rows 0 to 2 and target rows 1 to 3 overlap. Copied from the top down without a
    // buffer, row 0 would overwrite row 1 before that was read and end up in all four rows.
    b.CopyRectTo(b, 0, 0, 0, 1, 3, 3); // down by one row
    EXPECT_EQ(Gray(b), (std::vector<std::vector<int>>{{0, 1, 2}, {0, 1, 2}, {10, 11, 12}, {20, 21, 22}}));
}

TEST_P(PxBitmapTest, StretchBitmapPicksNearestPixels) {
    TPxBitmap src, dst;
    Numbered(src, 4, 2);
    dst.Allocate(2, 4, Pixel8Gray);
    // Halving the width takes columns 0 and 2, and doubling the height shows each row twice.
    // Values are picked, never averaged, so no 1 or 11 and no value in between may appear.
    StretchBitmap(src, dst);
    EXPECT_EQ(Gray(dst), (std::vector<std::vector<int>>{{0, 2}, {0, 2}, {10, 12}, {10, 12}}));

    TPxBitmap s1, d1;
    s1.Allocate(2, 1, Pixel1Bit);
    s1.Fill(0);
    s1.FillRect(1, 0, 1, 0, 1);
    d1.Allocate(4, 1, Pixel1Bit);
    d1.Fill(0);
    StretchBitmap(s1, d1);
    // Source pixel 1 covers target pixels 2 and 3, which are bits 0x20 and 0x10.
    EXPECT_EQ(d1.Scanline(0)[0], 0x30);
}

TEST_P(PxBitmapTest, PlatformBitmapLocationKeepsPixelsAndDropsAlpha) {
    TPxBitmap b;
    Numbered(b, 5, 3);
    // Created only so that its loss in the move below can be seen.
    b.GetAlphaChannel();
    b.SetLocation(LocationTBitmap);
    EXPECT_EQ(b.GetLocation(), LocationTBitmap);
    ASSERT_NE(b.GetTBitmap(), nullptr);
    EXPECT_EQ(b.GetTBitmap()->PixelFormat(), pf8bit);
    EXPECT_FALSE(b.HasAlphaChannel());
    EXPECT_EQ(Gray(b), (std::vector<std::vector<int>>{{0, 1, 2, 3, 4}, {10, 11, 12, 13, 14}, {20, 21, 22, 23, 24}}));
    EXPECT_EQ(b.GetTBitmap()->ScanLine(2)[4], 24); // row 0 is the platform bitmap's top row
    // A resize in this state has to work on the platform bitmap and keep its pixels too.
    b.SetWidth(2);
    EXPECT_EQ(Gray(b), (std::vector<std::vector<int>>{{0, 1}, {10, 11}, {20, 21}}));
    b.SetLocation(LocationMemory); // back into library storage, decided by size
    EXPECT_EQ(b.GetLocation(), Expected());
    EXPECT_EQ(Gray(b), (std::vector<std::vector<int>>{{0, 1}, {10, 11}, {20, 21}}));
}

TEST_P(PxBitmapTest, SixteenBitImageInAPlatformBitmapKeepsTheHighBytes) {
    TPxBitmap b;
    b.Allocate(3, 2, Pixel16Gray);
    b.Fill(0xAB12);
    b.SetLocation(LocationTBitmap);
    // The platform bitmap holds 8 bits a pixel here, so the format code has to change along with
    // the rows: 0xAB12 keeps 0xAB, and 3 bytes are padded to 4.
    EXPECT_EQ(b.GetPixelFormat(), Pixel8Gray);
    EXPECT_EQ(b.GetRowLen(), 4);
    EXPECT_EQ(Gray(b), (std::vector<std::vector<int>>{{0xAB, 0xAB, 0xAB}, {0xAB, 0xAB, 0xAB}}));
}

TEST_P(PxBitmapTest, WrapTBitmapUsesTheCallersPixels) {
    std::unique_ptr<TBitmap> platform = NewMemoryTBitmap();
    platform->SetPixelFormat(pf24bit);
    platform->SetSize(4, 2);
    platform->ScanLine(1)[3] = 42;
    TPxBitmap b;
    // An earlier image of another size and format shows that wrapping takes its values from the
    // platform bitmap.
    b.Allocate(9, 9, Pixel8Gray);
    b.WrapTBitmap(platform.get(), true);
    EXPECT_EQ(b.GetLocation(), LocationTBitmap);
    EXPECT_TRUE(b.IsBorrowed());
    EXPECT_EQ(b.GetPixelFormat(), Pixel24RGB);
    EXPECT_EQ(b.GetWidth(), 4);
    EXPECT_EQ(b.GetRowLen(), 12);
    EXPECT_EQ(b.Scanline(1)[3], 42);
    // The write must appear in the platform bitmap at once, which proves that both share the same
    // pixels.
    b.Scanline(0)[0] = 7;
    EXPECT_EQ(platform->ScanLine(0)[0], 7);
    b.FreeImage(); // the caller's bitmap stays alive and untouched
    EXPECT_EQ(platform->Width(), 4);
    EXPECT_EQ(platform->ScanLine(0)[0], 7);

    // An 8-bit platform bitmap keeps the previous format code when that is
    // an 8-bit one; a wider code would overrun the rows and becomes gray.
    std::unique_ptr<TBitmap> eight = NewMemoryTBitmap();
    eight->SetPixelFormat(pf8bit);
    eight->SetSize(3, 3);
    struct Case {
        TPxBitmapPixelFormat before, after;
    };
    const Case cases[] = {{Pixel8Palette, Pixel8Palette}, {Pixel8Gray, Pixel8Gray}, {Pixel16Gray, Pixel8Gray},
                          {Pixel24RGB, Pixel8Gray}, {PixelNone, Pixel8Gray}};
    for (const Case& k : cases) {
        TPxBitmap c;
        c.Allocate(2, 2, k.before);
        c.WrapTBitmap(eight.get(), false);
        EXPECT_EQ(c.GetPixelFormat(), k.after) << int(k.before);
        EXPECT_EQ(c.GetBitCount(), 8);
        // Only the low byte, 0xFF, is used for an 8-bit pixel; the value is more than one byte to
        // reveal a fill that writes wider pixels.
        c.Fill(0x1FF); // stays inside the 4-byte rows
        EXPECT_EQ(eight->ScanLine(2)[2], 0xFF);
    }
    std::unique_ptr<TBitmap> four = NewMemoryTBitmap();
    four->SetPixelFormat(pf4bit);
    four->SetSize(3, 3);
    TPxBitmap e;
    e.Allocate(2, 2, Pixel8Gray);
    // No format code fits 4 bits a pixel, so the previous gray code must not be kept.
    e.WrapTBitmap(four.get(), true);
    EXPECT_EQ(e.GetPixelFormat(), PixelNone);

    TPxBitmap d;
    // A null platform bitmap is accepted and gives an empty image.
    d.WrapTBitmap(nullptr, true);
    EXPECT_EQ(d.GetWidth(), 0);
}

// A platform bitmap resized behind the image's back, re-wrapped, then
// re-allocated: an alpha channel of the old size goes, so that ResizeCanvas
// and FillRect stay inside both.
TEST(PxBitmapPlatform, AlphaOfAnOldSizeIsDropped) {
    std::unique_ptr<TBitmap> platform = NewMemoryTBitmap();
    platform->SetPixelFormat(pf24bit);
    platform->SetSize(30, 20);
    TPxBitmap b;
    b.WrapTBitmap(platform.get(), true);
    b.GetAlphaChannel()->Fill(7);
    ExpectFollowsPlatform(b, "wrapped with alpha");
    b.WrapTBitmap(platform.get(), false); // same size: the channel stays
    ASSERT_TRUE(b.HasAlphaChannel());
    EXPECT_EQ(b.GetAlphaChannel()->Scanline(19)[29], 7);

    // The size changes on the platform bitmap alone. Until the next wrap, the image's own size and
    // its 30 x 20 alpha channel are out of date.
    platform->SetSize(17, 13);
    b.WrapTBitmap(platform.get(), false);
    ExpectFollowsPlatform(b, "re-wrapped after a resize");
    b.GetAlphaChannel()->Fill(9);
    // From 17 x 13 to 25 x 18, centred, the old image lands at column 4, row 2 and ends at column
    // 20, row 14. The alpha value at (24, 17) is therefore the fill, 0, and the one at (12, 8) is
    // the old 9.
    b.ResizeCanvas(25, 18, 0xFFFFFF, 0, 1, 1);
    ExpectFollowsPlatform(b, "canvas grown");
    EXPECT_EQ(b.GetAlphaChannel()->Scanline(17)[24], 0);
    EXPECT_EQ(b.GetAlphaChannel()->Scanline(8)[12], 9);

    // The bitmap still works on the wrapped platform bitmap, so this allocation resizes that one
    // instead of taking new storage.
    b.Allocate(10, 8, Pixel24RGB);
    ExpectFollowsPlatform(b, "allocated smaller");
    EXPECT_EQ(platform->Width(), 10);
    b.GetAlphaChannel();
    b.ResizeCanvas(12, 14, 0, 255, 2, 2);
    ExpectFollowsPlatform(b, "canvas grown again");
    // The corner (11, 13) is the last pixel of the 12 x 14 canvas, so a size that is out of step
    // would send this fill outside the rows.
    b.FillRect(0, 0, 11, 13, 0x123456);
    EXPECT_EQ(b.Scanline(13)[3 * 11], 0x12); // blue of the colour
}

// Empty requests and a missing platform bitmap: the format code, row length
// and height never part from the rows that are there.
TEST(PxBitmapPlatform, EmptySizesKeepFormatRowsAndHeightTogether) {
    std::unique_ptr<TBitmap> platform = NewMemoryTBitmap();
    platform->SetPixelFormat(pf24bit);
    platform->SetSize(30, 20);
    TPxBitmap borrowed;
    borrowed.WrapTBitmap(platform.get(), true);
    // Asks for no rows and for a format the platform bitmap cannot hold. The request must still
    // take effect there, with 16-bit gray becoming 8-bit, so that later resizes start from
    // matching values.
    borrowed.Allocate(36, 0, Pixel16Gray);
    ExpectFollowsPlatform(borrowed, "empty allocation of a borrowed bitmap");
    EXPECT_EQ(borrowed.GetHeight(), 0);
    EXPECT_EQ(borrowed.GetPixelFormat(), Pixel8Gray); // what the platform bitmap holds
    // 33 is no multiple of 4, so a row length taken over from the width of 36 asked for above
    // would look right only by chance.
    borrowed.SetWidth(33);
    ExpectFollowsPlatform(borrowed, "widened");
    borrowed.SetHeight(3);
    ExpectFollowsPlatform(borrowed, "given rows");
    borrowed.Fill(200);
    TRGBTriple t{};
    // (32, 2) is the last pixel of the 33 x 3 image, the first to go wrong if width or height
    // disagree with the rows.
    borrowed.GetPixelRGB(32, 2, t);
    EXPECT_EQ(t, CreateRGB(200, 200, 200));

    // An own platform bitmap is made by the first resize, at the image's height.
    TPxBitmap own;
    own.SetLocation(LocationTBitmap);
    // A zero width creates no platform bitmap, but the height of 5 and the format have to be
    // remembered for the first resize.
    own.Allocate(0, 5, Pixel16Gray);
    EXPECT_EQ(own.GetTBitmap(), nullptr);
    EXPECT_EQ(own.GetRowLen(), 0);
    own.SetWidth(6);
    ExpectFollowsPlatform(own, "first resize");
    ASSERT_NE(own.GetTBitmap(), nullptr);
    EXPECT_EQ(own.GetWidth(), 6);
    EXPECT_EQ(own.GetHeight(), 5);
    EXPECT_EQ(own.GetPixelFormat(), Pixel8Gray);
    // Covers the whole 6 x 5 image; the last byte of the last row proves that the new platform
    // bitmap has all the rows the image claims.
    own.FillRect(0, 0, 5, 4, 0x42);
    EXPECT_EQ(own.GetTBitmap()->ScanLine(4)[5], 0x42);
}

// Zero columns copy nothing, on the platform bitmap and into plain storage.
TEST(PxBitmapPlatform, ZeroWidthCopiesNothing) {
    TPxBitmap b;
    Numbered(b, 4, 3);
    b.SetLocation(LocationTBitmap);
    // With no columns there are no bytes to copy, but the height must survive, so that widening
    // again gives three rows.
    b.SetWidth(0);
    ExpectFollowsPlatform(b, "no columns");
    EXPECT_EQ(b.GetWidth(), 0);
    b.SetWidth(2);
    ExpectFollowsPlatform(b, "columns again");
    EXPECT_EQ(b.GetHeight(), 3);

    std::unique_ptr<TBitmap> empty = NewMemoryTBitmap();
    empty->SetPixelFormat(pf24bit);
    empty->SetSize(0, 3);
    TPxBitmap plain;
    // The format is taken over even though there is not a single pixel to copy.
    plain.CopyFromTBitmap(*empty);
    EXPECT_EQ(plain.GetWidth(), 0);
    EXPECT_EQ(plain.GetPixelFormat(), Pixel24RGB);
}

// Each TEST_P above runs three times, once on the heap and twice on the mapped file with different
// settings; StorageName supplies the suffix of the test's name.
INSTANTIATE_TEST_SUITE_P(Storage, PxBitmapTest,
                         ::testing::Values(Storage::Heap, Storage::MappedChecked, Storage::MappedWindowed), StorageName);

TEST(PxMemoryMapped, TemporaryFileIsGoneWhileInUse) {
    // Two directory levels, of which neither needs to exist, and the process id in the name keeps
    // parallel runs apart.
    const std::string dir = ::testing::TempDir() + "pxbitmap_tmp_" + std::to_string(::getpid()) + "/sub/";
    const std::string saved = PxTempDirectory;
    PxTempDirectory = dir; // missing directories are created
    TPxBitmap::SetDefaultMemoryThreshold(1);
    {
        TPxBitmap b;
        b.Allocate(100, 100, Pixel24RGB);
        EXPECT_EQ(b.GetLocation(), LocationMappedFile);
        std::string name = "imaging";
        bool found = false;
        // Looks while the bitmap is still alive: rfind with position 0 is a prefix test, so any
        // entry starting with the name counts. A file already unlinked stays usable through its
        // mapping but has no entry here.
        if (DIR* d = ::opendir(dir.c_str())) {
            while (dirent* e = ::readdir(d)) found = found || std::string(e->d_name).rfind(name, 0) == 0;
            ::closedir(d);
        } else {
            ADD_FAILURE() << "temporary directory not created";
        }
        EXPECT_FALSE(found) << "a killed process would leave the file behind";
    }
    // Runs after the inner block, when the bitmap is gone; both directories can then be removed,
    // which works only if they are empty.
    TPxBitmap::SetDefaultMemoryThreshold(std::nullopt);
    PxTempDirectory = saved;
    ::rmdir(dir.c_str());
    ::rmdir(dir.substr(0, dir.size() - 4).c_str());
}

TEST(PxMemoryMapped, NamedFileResizeCopyAndClose) {
    const std::string name = ::testing::TempDir() + "pxmm_named_" + std::to_string(::getpid());
    TPxMemoryMapped a, b;
    ASSERT_TRUE(a.CreateFile(name, 100000));
    EXPECT_TRUE(a.IsOpen());
    EXPECT_TRUE(::access(name.c_str(), F_OK) == 0);
    ASSERT_TRUE(b.CreateFile(std::string(), 10));
    EXPECT_TRUE(b.Resize(3u << 20));
    EXPECT_EQ(b.Size(), 3u << 20);
    uint8_t* v = b.MapView(0, 3u << 20);
    ASSERT_NE(v, nullptr);
    // 251 is prime and does not divide 1 MiB, so a piece copied to the wrong megabyte would not
    // match by accident.
    for (size_t i = 0; i < (3u << 20); ++i) v[i] = static_cast<uint8_t>(i % 251);
    b.UnmapView(v);
    // The target is made large enough first, and its untouched parts read as 0, which marks the
    // edges of the copied range below.
    ASSERT_TRUE(a.Resize(3u << 20));
    // An unaligned range spanning several 1 MiB pieces.
    ASSERT_TRUE(b.CopyTo(a, 70000, 2500000));
    uint8_t* w = a.MapView(0, 3u << 20);
    ASSERT_NE(w, nullptr);
    // The copy keeps its offset in both files. It covers 70,000 up to but not including 2,570,000,
    // so the bytes just outside must still be 0 and the first and last inside carry the pattern.
    EXPECT_EQ(w[69999], 0);
    EXPECT_EQ(w[70000], 70000 % 251);
    EXPECT_EQ(w[2569999], 2569999 % 251);
    EXPECT_EQ(w[2570000], 0);
    a.Close();
    EXPECT_FALSE(a.IsOpen());
    EXPECT_FALSE(::access(name.c_str(), F_OK) == 0) << "a named file is deleted on Close";
    // After Close the calls fail quietly, with null or false.
    EXPECT_EQ(a.MapView(0, 10), nullptr);
    EXPECT_FALSE(a.Resize(10));
}

// The temporary file's blocks are reserved when it is sized, not left sparse:
// a full disk then fails the allocation instead of a later write through the
// mapping (SIGBUS).
TEST(PxMemoryMapped, FileSpaceIsReservedWhenSized) {
    const std::string name = ::testing::TempDir() + "pxmm_reserved_" + std::to_string(::getpid());
    TPxMemoryMapped m;
    ASSERT_TRUE(m.CreateFile(name, 1u << 20));
    // Growing must reserve space as well, so the check covers the enlarged size and not just the
    // first one.
    ASSERT_TRUE(m.Resize(3u << 20));
    struct stat st {};
    ASSERT_EQ(::stat(name.c_str(), &st), 0);
    // st_blocks counts units of 512 bytes, so 3 MiB need at least 6144 of them; a sparse file
    // would report far fewer.
    EXPECT_GE(uint64_t(st.st_blocks) * 512, 3u << 20);
}

// A file that cannot get its space (the file-size limit stands in for a full
// disk): the image goes to the heap; without a heap either, an operation on
// it fails and leaves it as it was. No signal either way.
TEST(PxBitmapStorage, FileWithoutItsSpaceFallsBackToTheHeapOrFailsCleanly) {
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going past the file-size limit raises SIGXFSZ, which would end the process by default. Once
    // it is ignored, the system call returns an error that the storage code can act on.
    const auto savedHandler = ::signal(SIGXFSZ, SIG_IGN);
    rlimit low = saved;
    // Only the soft limit is lowered, since a process without privileges could not raise the hard
    // limit again. The image needs 270,000 bytes, well over these 65,536.
    low.rlim_cur = 64 << 10;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &low), 0);
    TPxBitmap::SetDefaultMemoryThreshold(1); // every image asks for the file
    {
        TPxBitmap b;
        b.Allocate(300, 300, Pixel24RGB);
        EXPECT_EQ(b.GetLocation(), LocationMemory);
        WritePattern(b);
        EXPECT_TRUE(HasPattern(b));
        // Now the heap fails as well, so a resize finds no room for its new rows.
        TPxBitmap::SetStorageFaultsForTest(false, true, false);
        EXPECT_THROW(b.ResizeCanvas(400, 300, 0, 255, 0, 0), EOutOfMemory);
        EXPECT_THROW(b.SetWidth(400), EOutOfMemory);
        TPxBitmap::SetStorageFaultsForTest(false, false, false);
        // A failed resize keeps the old image, size and pixels alike, whereas a failed Allocate
        // empties the bitmap. The new storage must therefore be secured before the old is
        // released.
        EXPECT_EQ(b.GetWidth(), 300);
        EXPECT_TRUE(HasPattern(b));
    }
    TPxBitmap::SetDefaultMemoryThreshold(std::nullopt);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, savedHandler);
}
