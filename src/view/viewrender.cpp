/*
 * Draws a scaled copy of a bitmap into rows of three bytes per pixel by taking one source pixel
 * for each target pixel, without blending. The target rectangle is first cut to the buffer and the
 * inclusive clip, then the source columns are worked out once and reused for the rows.
 */
#include "view/viewrender.h"

#include "core/pxbitmap.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace sx {

void ViewRenderFallback(TPxBitmap& bitmap, const TPxRenderTarget& dest, const int* columnMap, const int* rowMap,
                        const TPxClipRect* clip, int xDst, int yDst, int dxDst, int dyDst, int xSrc, int ySrc,
                        int dxSrc, int dySrc, bool, bool, int, TResampleFilter) {
    if (dxDst <= 0 || dyDst <= 0 || dxSrc <= 0 || dySrc <= 0) return;
    const TPxBitmapPixelFormat fmt = bitmap.GetPixelFormat();
    if (fmt != Pixel24RGB && fmt != Pixel1Bit) return;
    int x0 = std::max(xDst, 0), x1 = std::min(xDst + dxDst - 1, dest.Width - 1);
    int y0 = std::max(yDst, 0), y1 = std::min(yDst + dyDst - 1, dest.Height - 1);
    if (clip) {
        x0 = std::max(x0, clip->Left);
        x1 = std::min(x1, clip->Right);
        y0 = std::max(y0, clip->Top);
        y1 = std::min(y1, clip->Bottom);
    }
    if (x0 > x1 || y0 > y1) return;
    // Source pixels per target pixel in 14-bit fixed point: 100 columns drawn 200 wide give 8192,
    // so target offset 3 reads source offset 24576 >> 14 = 1.
    const int64_t stepX = static_cast<int64_t>(static_cast<double>(dxSrc) / dxDst * 16384);
    const int64_t stepY = static_cast<int64_t>(static_cast<double>(dySrc) / dyDst * 16384);
    std::vector<int> cols(static_cast<size_t>(x1 - x0 + 1));
    for (int c = x0; c <= x1; ++c) {
        // Offsets count from xDst, not from the clipped x0, so a partial repaint picks the same
        // pixels as a full one.
        int s = columnMap ? columnMap[c - xDst] : xSrc + static_cast<int>(((c - xDst) * stepX) >> 14);
        cols[static_cast<size_t>(c - x0)] = std::clamp(s, 0, bitmap.GetWidth() - 1);
    }
    for (int r = y0; r <= y1; ++r) {
        int sr = rowMap ? rowMap[r - yDst] : ySrc + static_cast<int>(((r - yDst) * stepY) >> 14);
        sr = std::clamp(sr, 0, bitmap.GetHeight() - 1);
        const auto* src = static_cast<const uint8_t*>(bitmap.GetScanline(sr));
        uint8_t* out = dest.Rows[r] + static_cast<ptrdiff_t>(x0) * 3;
        for (size_t i = 0; i < cols.size(); ++i, out += 3) {
            const int sc = cols[i];
            if (fmt == Pixel24RGB) {
                const uint8_t* p = src + static_cast<ptrdiff_t>(sc) * 3;
                out[0] = p[0];
                out[1] = p[1];
                out[2] = p[2];
            } else {
                // The top bit is the leftmost pixel: column 10 tests mask 0x20 in byte 1.
                const uint8_t v = (src[sc >> 3] & (0x80 >> (sc & 7))) ? 255 : 0;
                out[0] = out[1] = out[2] = v;
            }
        }
    }
}

} // namespace sx
