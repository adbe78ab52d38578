#include "core/geometry/rotate90.h"

#include "platform/rowpool.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace sx {

namespace {

// Heap and platform rows stay where they are: the turn goes in square tiles
// straight between the rows, bands of destination rows on the row pool.
// Rows a power of two apart share cache sets, so a tile is first copied out
// of its source rows into a small buffer and turned from there; every row is
// then read and written in runs of whole cache lines. A 24-bit pixel moves
// as four bytes, the extra byte landing on the next pixel, written right after.
template <int Bpp, bool Clockwise> void TurnInPlace(TPxBitmap& source, TPxBitmap& dest) {
    const int sw = source.GetWidth(), sh = source.GetHeight();
    std::vector<const uint8_t*> from(static_cast<size_t>(sh));
    std::vector<uint8_t*> to(static_cast<size_t>(sw));
    for (int y = 0; y < sh; ++y) from[static_cast<size_t>(y)] = static_cast<const uint8_t*>(source.GetScanline(y));
    for (int y = 0; y < sw; ++y) to[static_cast<size_t>(y)] = static_cast<uint8_t*>(dest.GetScanline(y));
    constexpr int kTile = 64;
    constexpr size_t kLine = static_cast<size_t>(kTile) * Bpp;
    ParallelRows(0, (sw - 1) / kTile, [&](int band, int) {
        uint8_t tile[kLine * kTile + 4];
        const int y0 = band * kTile, y1 = std::min(sw, y0 + kTile);
        // Right: dest (x, y) := source (y, H - 1 - x); left: source (W - 1 - y, x).
        const int c0 = Clockwise ? y0 : sw - y1;
        const size_t runLen = static_cast<size_t>(y1 - y0) * Bpp;
        for (int x0 = 0; x0 < sh; x0 += kTile) {
            const int x1 = std::min(sh, x0 + kTile);
            for (int x = x0; x < x1; ++x)
                std::memcpy(tile + kLine * static_cast<size_t>(x - x0),
                            from[static_cast<size_t>(Clockwise ? sh - 1 - x : x)] + static_cast<size_t>(c0) * Bpp, runLen);
            for (int y = y0; y < y1; ++y) {
                uint8_t* d = to[static_cast<size_t>(y)] + static_cast<size_t>(x0) * Bpp;
                const uint8_t* t = tile + static_cast<size_t>(Clockwise ? y - c0 : sw - 1 - y - c0) * Bpp;
                const int n = x1 - x0;
                int i = 0;
                if constexpr (Bpp == 3)
                    for (; i < n - 1; ++i) {
                        uint32_t v;
                        std::memcpy(&v, t + kLine * static_cast<size_t>(i), 4);
                        std::memcpy(d + static_cast<size_t>(i) * 3, &v, 4);
                    }
                for (; i < n; ++i) std::memcpy(d + static_cast<size_t>(i) * Bpp, t + kLine * static_cast<size_t>(i), Bpp);
            }
        }
    });
}

// A mapped bitmap: destination rows are made in blocks; every source row is
// read once a block and its pixels scattered into the block's rows, so the
// source keeps its one row view while the destination rows are written whole.
template <int Bpp> void TurnMapped(TPxBitmap& source, TPxBitmap& dest, bool clockwise) {
    constexpr int kBlock = 32;
    const int sw = source.GetWidth(), sh = source.GetHeight();
    const size_t dRow = static_cast<size_t>(sh) * Bpp; // dest rows are sh pixels wide
    std::vector<uint8_t> block(dRow * kBlock);
    for (int y0 = 0; y0 < sw; y0 += kBlock) {
        const int rows = std::min(kBlock, sw - y0);
        for (int sy = 0; sy < sh; ++sy) {
            const auto* s = static_cast<const uint8_t*>(source.GetScanline(sy));
            // Right: dest row y is source column y, dest x = H - 1 - sy.
            // Left: dest row y is source column W - 1 - y, dest x = sy.
            const int x = clockwise ? sh - 1 - sy : sy;
            uint8_t* d = block.data() + static_cast<size_t>(x) * Bpp;
            for (int k = 0; k < rows; ++k) {
                const int sx = clockwise ? y0 + k : sw - 1 - (y0 + k);
                std::memcpy(d + dRow * static_cast<size_t>(k), s + static_cast<size_t>(sx) * Bpp, Bpp);
            }
        }
        for (int k = 0; k < rows; ++k) std::memcpy(dest.GetScanline(y0 + k), block.data() + dRow * k, dRow);
    }
}

void Turn(TPxBitmap& source, TPxBitmap& dest, bool clockwise) {
    const TPxBitmapPixelFormat format = source.GetPixelFormat();
    if (format != Pixel24RGB && format != Pixel8Gray && format != Pixel8Palette) return;
    if (&source == &dest) return;
    // A destination of the right shape keeps its storage.
    if (dest.GetWidth() != source.GetHeight() || dest.GetHeight() != source.GetWidth() || dest.GetPixelFormat() != format)
        dest.Allocate(source.GetHeight(), source.GetWidth(), format);
    if (format == Pixel8Palette && dest.GetPalette() && source.GetPalette())
        std::copy_n(source.GetPalette(), std::min(dest.GetPaletteCount(), source.GetPaletteCount()), dest.GetPalette());
    if (source.GetWidth() <= 0 || source.GetHeight() <= 0) return;
    const bool mapped = source.GetLocation() == LocationMappedFile || dest.GetLocation() == LocationMappedFile;
    const bool rgb = format == Pixel24RGB;
    if (mapped) rgb ? TurnMapped<3>(source, dest, clockwise) : TurnMapped<1>(source, dest, clockwise);
    else if (clockwise) rgb ? TurnInPlace<3, true>(source, dest) : TurnInPlace<1, true>(source, dest);
    else rgb ? TurnInPlace<3, false>(source, dest) : TurnInPlace<1, false>(source, dest);
}

} // namespace

void Rotate90Right(TPxBitmap& source, TPxBitmap& dest) { Turn(source, dest, true); }

void Rotate90Left(TPxBitmap& source, TPxBitmap& dest) { Turn(source, dest, false); }

} // namespace sx
