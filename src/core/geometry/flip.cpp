#include "core/geometry/flip.h"

#include "core/pxhelpers.h"
#include "core/util/bits.h"
#include "platform/rowpool.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace sx {

namespace {

// Row y's pixels in reverse order; row is a copy of the row, out the result.
void MirrorRow(const uint8_t* row, uint8_t* out, int width, int rowLen, TPxBitmapPixelFormat format) {
    if (format == Pixel1Bit) {
        // Whole bytes reversed with their bits, then shifted back to bit 0.
        const int n = (width + 7) / 8;
        std::vector<uint8_t> reversed(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) reversed[static_cast<size_t>(i)] = ReverseBitsInByte(row[n - 1 - i]);
        const int shift = width % 8 ? 8 - width % 8 : 0;
        std::memcpy(out, row, static_cast<size_t>(rowLen)); // keeps the padding bits
        CopyBitRun(out, reversed.data(), 0, shift, width, n);
        return;
    }
    const int bpp = format == Pixel24RGB ? 3 : 1;
    for (int x = 0; x < width; ++x) std::memcpy(out + x * bpp, row + (width - 1 - x) * bpp, static_cast<size_t>(bpp));
}

} // namespace

namespace {

// Heap and platform rows stay where they are: flipped in place, rows on the row pool.
void FlipInPlace(TPxBitmap& bitmap, int direction) {
    const TPxBitmapPixelFormat format = bitmap.GetPixelFormat();
    const int w = bitmap.GetWidth(), h = bitmap.GetHeight();
    const size_t rowLen = static_cast<size_t>(bitmap.GetRowLen());
    std::vector<uint8_t*> rows(static_cast<size_t>(h));
    for (int y = 0; y < h; ++y) rows[static_cast<size_t>(y)] = static_cast<uint8_t*>(bitmap.GetScanline(y));
    if (direction == 1) {
        ParallelRows(0, h / 2 - 1, [&](int y, int) {
            std::swap_ranges(rows[static_cast<size_t>(y)], rows[static_cast<size_t>(y)] + rowLen,
                             rows[static_cast<size_t>(h - 1 - y)]);
        });
        return;
    }
    ParallelRows(0, h - 1, [&](int y, int) {
        uint8_t* row = rows[static_cast<size_t>(y)];
        if (format == Pixel24RGB) {
            for (uint8_t *p = row, *q = row + (w - 1) * 3; p < q; p += 3, q -= 3) std::swap_ranges(p, p + 3, q);
        } else if (format == Pixel1Bit) {
            std::vector<uint8_t> copy(row, row + rowLen);
            MirrorRow(copy.data(), row, w, static_cast<int>(rowLen), format);
        } else {
            std::reverse(row, row + w);
        }
    });
}

} // namespace

void FlipKernel(TPxBitmap& bitmap, int direction) {
    const TPxBitmapPixelFormat format = bitmap.GetPixelFormat();
    if (format != Pixel24RGB && format != Pixel1Bit && format != Pixel8Gray && format != Pixel8Palette) return;
    const int w = bitmap.GetWidth(), h = bitmap.GetHeight();
    const size_t rowLen = static_cast<size_t>(bitmap.GetRowLen());
    if (w <= 0 || h <= 0 || (direction != 0 && direction != 1)) return;
    if (bitmap.GetLocation() != LocationMappedFile) {
        FlipInPlace(bitmap, direction);
        return;
    }
    // Rows are copied out before writing: a mapped bitmap holds one row pointer at a time.
    std::vector<uint8_t> a(rowLen), b(rowLen);
    if (direction == 0) {
        for (int y = 0; y < h; ++y) {
            std::memcpy(a.data(), bitmap.GetScanline(y), rowLen);
            MirrorRow(a.data(), b.data(), w, static_cast<int>(rowLen), format);
            std::memcpy(bitmap.GetScanline(y), b.data(), rowLen);
        }
    } else if (direction == 1) {
        for (int y = 0, z = h - 1; y < z; ++y, --z) {
            std::memcpy(a.data(), bitmap.GetScanline(y), rowLen);
            std::memcpy(b.data(), bitmap.GetScanline(z), rowLen);
            std::memcpy(bitmap.GetScanline(y), b.data(), rowLen);
            std::memcpy(bitmap.GetScanline(z), a.data(), rowLen);
        }
    }
}

} // namespace sx
