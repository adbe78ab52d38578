#pragma once
// Shared pieces of the colour tests: both pixel storages, images built from
// packed colours (red in bits 16-23) and read back the same way.
#include "core/pxbitmap.h"
#include "core/pxconvert.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace colourtest {

using sx::TPxBitmap;

enum class Storage { Heap, Mapped };

// Kernels read and write rows in place: heap rows and mapped rows (each
// access a fresh view, so a stale row pointer faults) must give the same.
class StorageTest : public ::testing::TestWithParam<Storage> {
protected:
    void SetUp() override {
        savedCheck_ = TPxBitmap::GetStaleRowCheck();
        TPxBitmap::SetDefaultMemoryThreshold(GetParam() == Storage::Heap ? UINT64_MAX / 2 : 1);
        TPxBitmap::SetStaleRowCheck(GetParam() == Storage::Mapped);
    }
    void TearDown() override {
        TPxBitmap::SetDefaultMemoryThreshold(std::nullopt);
        TPxBitmap::SetStaleRowCheck(savedCheck_);
        sx::SetPxQuantizerFactory(nullptr);
    }

private:
    bool savedCheck_ = false;
};

inline std::string StorageName(const ::testing::TestParamInfo<Storage>& info) {
    return info.param == Storage::Heap ? "Heap" : "Mapped";
}

#define COLOUR_STORAGE_SUITE(Suite)                                                                              \
    INSTANTIATE_TEST_SUITE_P(Storages, Suite, ::testing::Values(Storage::Heap, Storage::Mapped), StorageName)

constexpr uint32_t Rgb(int r, int g, int b) { return uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b); }
inline sx::TRGBTriple Triple(uint32_t c) { return sx::TRGBTriple{uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16)}; }
inline uint32_t Packed(const sx::TRGBTriple& t) { return Rgb(t.rgbtRed, t.rgbtGreen, t.rgbtBlue); }

// A 24-bit image of colour(x, y); row padding zeroed.
inline std::unique_ptr<TPxBitmap> Image24(int w, int h, const std::function<uint32_t(int x, int y)>& colour) {
    auto b = std::make_unique<TPxBitmap>();
    b->Allocate(w, h, sx::Pixel24RGB);
    for (int y = 0; y < h; ++y) {
        uint8_t* row = b->Scanline(y);
        std::memset(row, 0, size_t(b->GetRowLen()));
        for (int x = 0; x < w; ++x) {
            const sx::TRGBTriple t = Triple(colour(x, y));
            std::memcpy(row + 3 * x, &t, 3);
        }
    }
    return b;
}

inline std::unique_ptr<TPxBitmap> Filled24(int w, int h, uint32_t colour) {
    return Image24(w, h, [colour](int, int) { return colour; });
}

// A copy in heap storage whatever the default: the references read pixel by
// pixel, which the mapped storage's fresh view per access makes slow.
inline std::unique_ptr<TPxBitmap> HeapCopy(TPxBitmap& source) {
    auto b = std::make_unique<TPxBitmap>();
    b->SetMemoryThreshold(UINT64_MAX / 2);
    b->AssignBitmap(source);
    return b;
}

// One packed colour per pixel, rows top first.
inline std::vector<uint32_t> Pixels(TPxBitmap& b) {
    std::vector<uint32_t> v;
    for (int y = 0; y < b.GetHeight(); ++y)
        for (int x = 0; x < b.GetWidth(); ++x) {
            sx::TRGBTriple t{};
            b.GetPixelRGB(x, y, t);
            v.push_back(Packed(t));
        }
    return v;
}

// Every byte of every row, padding included.
inline std::vector<uint8_t> Bytes(TPxBitmap& b) {
    std::vector<uint8_t> v;
    for (int y = 0; y < b.GetHeight(); ++y) {
        const uint8_t* row = b.Scanline(y);
        v.insert(v.end(), row, row + b.GetRowLen());
    }
    return v;
}

// A 1-bit image from rows of '0' and '1'.
inline std::unique_ptr<TPxBitmap> Bits(const std::vector<std::string>& rows) {
    auto b = std::make_unique<TPxBitmap>();
    b->Allocate(int(rows[0].size()), int(rows.size()), sx::Pixel1Bit);
    for (int y = 0; y < b->GetHeight(); ++y) {
        uint8_t* row = b->Scanline(y);
        std::memset(row, 0, size_t(b->GetRowLen()));
        for (int x = 0; x < b->GetWidth(); ++x)
            if (rows[size_t(y)][size_t(x)] == '1') row[x >> 3] |= uint8_t(0x80 >> (x & 7));
    }
    return b;
}

inline std::vector<std::string> BitRows(TPxBitmap& b) {
    std::vector<std::string> rows;
    for (int y = 0; y < b.GetHeight(); ++y) {
        std::string r;
        for (int x = 0; x < b.GetWidth(); ++x) r += (b.Scanline(y)[x >> 3] & (0x80 >> (x & 7))) ? '1' : '0';
        rows.push_back(r);
    }
    return rows;
}

} // namespace colourtest
