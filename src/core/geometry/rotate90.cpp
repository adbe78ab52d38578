#include "core/geometry/rotate90.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace sx {

namespace {

// Destination rows are made in blocks: every source row is read once a block
// and its pixels scattered into the block's rows, so a mapped source keeps
// its one row view while the destination rows are written whole.
constexpr int kBlock = 32;

template <int Bpp> void Turn(TPxBitmap& source, TPxBitmap& dest, bool clockwise) {
    const int sw = source.GetWidth(), sh = source.GetHeight();
    const int dw = sh; // dest width
    const size_t dRow = static_cast<size_t>(dw) * Bpp;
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
    dest.Allocate(source.GetHeight(), source.GetWidth(), format);
    if (format == Pixel8Palette && dest.GetPalette() && source.GetPalette())
        std::copy_n(source.GetPalette(), std::min(dest.GetPaletteCount(), source.GetPaletteCount()), dest.GetPalette());
    if (source.GetWidth() <= 0 || source.GetHeight() <= 0) return;
    if (format == Pixel24RGB) Turn<3>(source, dest, clockwise);
    else Turn<1>(source, dest, clockwise);
}

} // namespace

void Rotate90Right(TPxBitmap& source, TPxBitmap& dest) { Turn(source, dest, true); }

void Rotate90Left(TPxBitmap& source, TPxBitmap& dest) { Turn(source, dest, false); }

} // namespace sx
