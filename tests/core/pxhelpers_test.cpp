/*
 * Checks free functions for colours, clamping, split 64-bit arithmetic, bit copying and bitmap
 * cropping against worked values. The tests stand alone except for one shared setting, the system
 * colour resolver, which the first test replaces and then resets. Bit and pixel tests fill a small
 * source, run one copy and compare bytes, including some the copy must leave alone.
 */
#include "core/pxhelpers.h"

#include "core/tbitmap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace sx;

TEST(PxHelpers, GrayRuleAndColours) {
    // The three primaries add up to 53 + 181 + 20 = 254 while white gives 255, so the result is
    // not a sum of separately rounded channels.
    EXPECT_EQ(TripleToGray(CreateRGB(255, 0, 0)), 53);
    EXPECT_EQ(TripleToGray(CreateRGB(0, 255, 0)), 181);
    EXPECT_EQ(TripleToGray(CreateRGB(0, 0, 255)), 20);
    EXPECT_EQ(TripleToGray(CreateRGB(255, 255, 255)), 255);
    EXPECT_EQ(TripleToGray(0xFF0000u), 53); // packed: red in bits 16-23
    EXPECT_EQ(TripleToPacked(CreateRGB(1, 2, 3)), 0x010203u);
    // A TColor keeps red in the low byte, the reverse of the packed form above.
    EXPECT_EQ(TripleToColor(CreateRGB(1, 2, 3)), 0x030201);
    EXPECT_EQ(ColorToTriple(0x030201), CreateRGB(1, 2, 3));
    EXPECT_EQ(ColorToTriple(clBtnFace), CreateRGB(0xF0, 0xF0, 0xF0)); // system colour resolved
    // The resolver answers in TColor order, so 0x0000FF comes back as pure red.
    SetSysColorResolver([](int index) -> TColor { return index == 15 ? 0x0000FF : 0; });
    EXPECT_EQ(ColorToTriple(clBtnFace), CreateRGB(255, 0, 0));
    // The resolver outlives this test, so it is reset before other tests run.
    SetSysColorResolver(nullptr);
}

TEST(PxHelpers, ClampsRoundingAndOrdering) {
    EXPECT_EQ(ClampInt(5, 5, 9), 5);
    EXPECT_EQ(ClampInt(9, 5, 9), 9);
    EXPECT_EQ(ClampInt(4, 5, 9), 5);
    EXPECT_EQ(ClampInt(7, 5, 9), 7);
    EXPECT_EQ(ClampByte(-3), 0);
    EXPECT_EQ(ClampByte(300), 255);
    EXPECT_EQ(ClampByte(128), 128);
    EXPECT_EQ(CeilIE(1.2L), 2);
    EXPECT_EQ(CeilIE(-1.2L), -1);
    EXPECT_EQ(CeilIE(3.0L), 3);
    // Truncation would give -1 here; rounding towards minus infinity gives -2.
    EXPECT_EQ(FloorIE(-1.2L), -2);
    EXPECT_EQ(FloorIE(1.8L), 1);
    EXPECT_EQ(MinFloat(2, 1), 1);
    EXPECT_EQ(MaxFloat(2, 1), 2);
    int x1 = 5, y1 = 1, x2 = 2, y2 = 3;
    // Each axis is ordered by itself: x is swapped, y already ascends and stays.
    OrderRect(x1, y1, x2, y2);
    EXPECT_EQ(x1, 2);
    EXPECT_EQ(x2, 5);
    EXPECT_EQ(y1, 1);
    EXPECT_EQ(y2, 3);
    EXPECT_NEAR(static_cast<double>(ArcCosIE(0)), 1.5707963267948966, 1e-12);
    EXPECT_NEAR(static_cast<double>(ArcSinIE(-1)), -1.5707963267948966, 1e-12);
    // Both arguments are negative, so the angle lies in the third quadrant; the ratio alone, 1,
    // would give pi/4.
    EXPECT_NEAR(static_cast<double>(ArcTan2IE(-1, -1)), -2.356194490192345, 1e-12);
}

TEST(PxHelpers, UnsignedSixtyFourBitHalves) {
    EXPECT_TRUE(Less64(0, 1, 0xFFFFFFFFu, 0)); // 2^32 > 2^32 - 1
    EXPECT_FALSE(Less64(0xFFFFFFFFu, 0, 0, 1));
    // Equal values give false, so the comparison is strict.
    EXPECT_FALSE(Less64(5, 5, 5, 5));
    uint32_t lo = 9, hi = 9;
    // The result tells whether the sum left 64 bits. Here the carry only moves from the low half
    // into the high one.
    EXPECT_FALSE(Add64(0xFFFFFFFFu, 0, 1, 0, lo, hi));
    EXPECT_EQ(lo, 0u);
    EXPECT_EQ(hi, 1u);
    // 2^64 - 1 plus 2 wraps to 1, and the lost carry is reported as true.
    EXPECT_TRUE(Add64(0xFFFFFFFFu, 0xFFFFFFFFu, 2, 0, lo, hi));
    EXPECT_EQ(lo, 1u);
    EXPECT_EQ(hi, 0u);
    // (2^32 - 1)^2 = 2^64 - 2^33 + 1, which splits into 0xFFFFFFFE and 1.
    Mul32To64(0xFFFFFFFFu, 0xFFFFFFFFu, lo, hi);
    EXPECT_EQ(lo, 1u);
    EXPECT_EQ(hi, 0xFFFFFFFEu);
}

TEST(PxHelpers, DitherMatrixIsTheBayerMatrix) {
    // These mirrored cells differ, so a transposed table fails.
    EXPECT_EQ(DitherMatrix8[0][1], 32);
    EXPECT_EQ(DitherMatrix8[1][0], 48);
    EXPECT_EQ(DitherMatrix8[7][7], 21);
    std::vector<int> seen(64, 0);
    for (auto& row : DitherMatrix8)
        for (uint8_t v : row) ++seen[v];
    // 64 cells and 64 counters that each hold 1 mean that every value from 0 to 63 occurs exactly
    // once.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), 64);
}

TEST(PxHelpers, CopyBitRunTouchesOnlyTheRun) {
    struct Case {
        const char* name;
        std::vector<uint8_t> source, dest;
        int destX, sourceX, count, sourceRowLen;
        std::vector<uint8_t> expected;
    };
    // Bit 0 is the top bit of byte 0. In "left shift" the run starts at bit 4, so the low half of
    // 0x0F and the high half of 0xF0 join to 0xFF.
    const Case cases[] = {
        // 5 bits from bit 3 to bit 6: bits 6..7 of byte 0 and 0..2 of byte 1.
        {"unaligned", {0x1F, 0x00}, {0x00, 0x00, 0x00}, 6, 3, 5, 2, {0x03, 0xE0, 0x00}},
        {"unaligned keeps others", {0x1F, 0x00}, {0xFF, 0xFF, 0xFF}, 6, 3, 5, 2, {0xFF, 0xFF, 0xFF}},
        {"clears where source is 0", {0x00, 0x00}, {0xFF, 0xFF, 0xFF}, 6, 3, 5, 2, {0xFC, 0x1F, 0xFF}},
        {"aligned bytes", {0xA5, 0x3C}, {0x00, 0x00, 0x00}, 8, 0, 16, 2, {0x00, 0xA5, 0x3C}},
        {"left shift", {0x0F, 0xF0}, {0x00, 0x00}, 0, 4, 8, 2, {0xFF, 0x00}},
        {"past the source row reads zeros", {0xFF, 0xFF}, {0xFF, 0xFF, 0xFF}, 0, 8, 16, 2, {0xFF, 0x00, 0xFF}},
        {"count 0", {0xFF}, {0x00}, 0, 0, 0, 1, {0x00}},
        {"negative destX", {0xFF}, {0x00}, -1, 0, 4, 1, {0x00}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> dest = c.dest;
        CopyBitRun(dest.data(), c.source.data(), c.destX, c.sourceX, c.count, c.sourceRowLen);
        // The whole buffer is compared, so a stray write beside the run shows up too.
        EXPECT_EQ(dest, c.expected) << c.name;
    }
}

TEST(PxHelpers, PlatformBitmapCopyAndCrop) {
    std::unique_ptr<TBitmap> src = NewMemoryTBitmap();
    src->SetPixelFormat(pf24bit);
    src->SetSize(4, 3);
    // Each byte holds its own offset, 0 to 35, so an expected value names the source byte it came
    // from.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 12; ++x) src->ScanLine(y)[x] = static_cast<uint8_t>(y * 12 + x);
    std::unique_ptr<TBitmap> clone = CloneTBitmap(*src);
    EXPECT_EQ(clone->PixelFormat(), pf24bit);
    EXPECT_EQ(clone->Width(), 4);
    EXPECT_EQ(clone->ScanLine(2)[11], 35);

    std::unique_ptr<TBitmap> crop = NewMemoryTBitmap();
    CropTBitmap(*src, *crop, 1, 1, 0, 0); // 0: the source's width and height
    EXPECT_EQ(crop->Width(), 3);
    EXPECT_EQ(crop->Height(), 2);
    // Row 1, column 1 starts at 1 * 12 + 3 = 15.
    EXPECT_EQ(crop->ScanLine(0)[0], 15);
    EXPECT_EQ(crop->ScanLine(1)[8], 35);
    CropTBitmap(*src, *crop, 0, 0, 99, 2); // lowered to the source size
    EXPECT_EQ(crop->Width(), 4);
    EXPECT_EQ(crop->Height(), 2);

    std::unique_ptr<TBitmap> mono = NewMemoryTBitmap();
    mono->SetPixelFormat(pf1bit);
    mono->SetSize(16, 1);
    mono->ScanLine(0)[0] = 0x0F;
    mono->ScanLine(0)[1] = 0xF0;
    // The cut starts in mid-byte, so bits have to be shifted, and the target switches from 24-bit
    // to the source's format.
    CropTBitmap(*mono, *crop, 4, 0, 12, 1);
    EXPECT_EQ(crop->PixelFormat(), pf1bit);
    EXPECT_EQ(crop->ScanLine(0)[0], 0xFF);
}
