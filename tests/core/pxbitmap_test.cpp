#include "core/pxbitmap.h"

#include "platform/exceptions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace sx;

namespace {

enum class Storage { Heap, Mapped };

// Every bitmap test runs twice: with all images on the heap and with all
// images in the mapped file.
class PxBitmapTest : public ::testing::TestWithParam<Storage> {
protected:
    void SetUp() override {
        TPxBitmap::SetDefaultMemoryThreshold(GetParam() == Storage::Heap ? UINT64_MAX / 2 : 1);
    }
    void TearDown() override {
        TPxBitmap::SetDefaultMemoryThreshold(std::nullopt);
        TPxBitmap::SetStorageFaultsForTest(false, false, false);
    }
    TPxBitmapLocation Expected() const {
        return GetParam() == Storage::Heap ? LocationMemory : LocationMappedFile;
    }
};

// A pattern byte that differs between rows and columns.
uint8_t Pattern(int x, int y) { return static_cast<uint8_t>(x * 7 + y * 13 + (x >> 8) + (y >> 3)); }

void WritePattern(TPxBitmap& b) {
    for (int y = 0; y < b.GetHeight(); ++y) {
        auto* row = b.Scanline(y);
        for (int x = 0; x < b.GetRowLen(); ++x) row[x] = Pattern(x, y);
    }
}

::testing::AssertionResult HasPattern(TPxBitmap& b) {
    for (int y = 0; y < b.GetHeight(); ++y) {
        auto* row = b.Scanline(y);
        for (int x = 0; x < b.GetRowLen(); ++x)
            if (row[x] != Pattern(x, y))
                return ::testing::AssertionFailure() << "byte " << x << " of row " << y << " is " << int(row[x]);
    }
    return ::testing::AssertionSuccess();
}

} // namespace

TEST(PxBitmapRowLen, RowsArePaddedToFourBytes) {
    struct Case { uint32_t width, bits, expected; };
    const Case cases[] = {{3, 1, 4}, {5, 24, 16}, {1, 24, 4}, {32, 1, 4}, {33, 1, 8}, {3, 8, 4}, {3, 16, 8}, {0, 24, 0}};
    for (const Case& c : cases) EXPECT_EQ(RowLen(c.width, c.bits), c.expected) << c.width << " x " << c.bits;
}

TEST_P(PxBitmapTest, AllocateGivesSizeFormatAndStorage) {
    TPxBitmap b;
    EXPECT_EQ(b.GetWidth(), 0);
    EXPECT_EQ(b.GetPixelFormat(), PixelNone);
    b.Allocate(5, 4, Pixel24RGB);
    EXPECT_EQ(b.GetWidth(), 5);
    EXPECT_EQ(b.GetHeight(), 4);
    EXPECT_EQ(b.GetBitCount(), 24);
    EXPECT_EQ(b.GetRowLen(), 16);
    EXPECT_EQ(b.GetLocation(), Expected());
    WritePattern(b);
    EXPECT_TRUE(HasPattern(b));
}

INSTANTIATE_TEST_SUITE_P(Storage, PxBitmapTest, ::testing::Values(Storage::Heap, Storage::Mapped),
                         [](const auto& info) { return info.param == Storage::Heap ? "Heap" : "Mapped"; });
