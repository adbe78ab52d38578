/*
 * Draws bitmaps in two ways: straight into the rows of a 24-bit raster, or as a series of bands
 * handed to a sink. Raster drawing turns a filtered change of size into an unfiltered 1:1 call of
 * itself, limits the destination area, and ends in a block copy, a plain pixel loop or a blending
 * loop. Banded drawing cuts the rectangle to the clip, sizes its bands from the bitmap's memory
 * threshold, then gathers rows, converts them to colours where needed, applies gamma and calls the
 * sink. Nothing is kept between calls.
 */
#include "core/pxrender.h"

#include "core/pxbitmap.h"
#include "core/pxhelpers.h"
#include "core/resample/areaaverage.h"
#include "core/resample/separable.h"
#include "core/util/numbers.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

namespace sx {

namespace {

// Stands for a missing clip edge. One below INT_MAX, it can be negated without overflow, and the
// destination rectangle and raster limits then decide.
constexpr int kNoClip = 2147483646;

// d + floor((s - d) x a / 256): the arithmetic shift floors negative products.
inline uint8_t OpacityBlend(int d, int s, int a) { return static_cast<uint8_t>(d + (((s - d) * a) >> 8)); }

} // namespace

void RenderToTBitmap(TPxBitmap& bitmap, const TPxRenderTarget& dest,
                     const int* columnMap, const int* rowMap, const TPxClipRect* clip,
                     int xDst, int yDst, int dxDst, int dyDst,
                     int xSrc, int ySrc, int dxSrc, int dySrc,
                     bool useAlpha, bool reuseEqualRows, int opacity, TResampleFilter filter) {
    if (dxDst <= 0 || dyDst <= 0 || dest.Rows == nullptr) return;
    const TPxBitmapPixelFormat format = bitmap.GetPixelFormat();
    if (format != Pixel1Bit && format != Pixel24RGB) return;
    const int srcW = bitmap.GetWidth(), srcH = bitmap.GetHeight();
    if (srcW <= 0 || srcH <= 0) return;

    // Equal sizes skip this branch even with a filter set, which also ends the recursion below.
    if (filter != rfNone && (dxSrc != dxDst || dySrc != dyDst)) {
        if (dxSrc <= 0 || dySrc <= 0) return;
        // Resampled into a temporary of the destination size, then drawn 1:1.
        TPxBitmap scaled;
        scaled.Allocate(dxDst, dyDst, Pixel24RGB);
        const bool withAlpha = useAlpha && bitmap.HasAlphaChannel();
        // Just the widths are compared here, so a 1-bit image without alpha that keeps or loses
        // width takes the area average, whatever its height does.
        if (dxDst > dxSrc || format != Pixel1Bit || withAlpha) {
            TPxBitmap part;
            part.Allocate(dxSrc, dySrc, format);
            part.Fill(0); // a rectangle reaching past the bitmap stays black there
            bitmap.CopyRectTo(part, xSrc, ySrc, 0, 0, dxSrc, dySrc);
            if (format == Pixel1Bit) Resample1Bit(part, scaled, filter);
            else ResampleBitmap(part, scaled, filter);
            // The alpha rectangle goes through the same cut and filter as the pixels, so both
            // still match in size. The full flag is carried over because the 1:1 pass ignores a
            // channel marked full.
            if (withAlpha) {
                TPxBitmap* alpha = bitmap.GetAlphaChannel();
                TPxBitmap* partAlpha = part.GetAlphaChannel();
                alpha->CopyRectTo(*partAlpha, xSrc, ySrc, 0, 0, dxSrc, dySrc);
                partAlpha->SetFull(alpha->GetFull());
                TPxBitmap* scaledAlpha = scaled.GetAlphaChannel();
                ResampleAlpha(*partAlpha, *scaledAlpha, filter);
                scaledAlpha->SetFull(alpha->GetFull());
            }
        } else {
            // The rectangle is inclusive here, hence the - 1: 100 columns from 20 are 20..119.
            StretchAreaAverage(bitmap, xSrc, ySrc, xSrc + dxSrc - 1, ySrc + dySrc - 1, scaled);
        }
        // The maps are dropped because they index source columns and rows, while the temporary
        // already has one pixel per destination pixel. Its source origin is therefore 0, 0; clip,
        // opacity and alpha are applied in this second pass.
        RenderToTBitmap(scaled, dest, nullptr, nullptr, clip, xDst, yDst, dxDst, dyDst, 0, 0, dxDst, dyDst, useAlpha,
                        reuseEqualRows, opacity, rfNone);
        return;
    }

    // Fixed-point steps, 14 fractional bits; 64-bit products so that large
    // ratios cannot overflow.
    const int64_t stepX = static_cast<int64_t>(static_cast<double>(dxSrc) / dxDst * 16384.0);
    // The step is truncated: 100 source rows over 300 give 5461, so offset 299 maps to 1632839 >>
    // 14 = 99, and offset 3 to 16383 >> 14 = 0.
    const int64_t stepY = static_cast<int64_t>(static_cast<double>(dySrc) / dyDst * 16384.0);

    // Drawn destination area: the destination rectangle, limited by the clip
    // and by the raster (never left of or above it).
    const int clipL = clip ? clip->Left : -kNoClip, clipT = clip ? clip->Top : -kNoClip;
    const int clipR = clip ? clip->Right : kNoClip, clipB = clip ? clip->Bottom : kNoClip;
    // Both ends are inclusive, so x1 > x2 or y1 > y2 means nothing to draw. The lower limit 0
    // keeps the row and byte offsets below from going negative.
    int x1 = std::max({clipL, xDst, 0});
    // The right edge is summed in 64 bits because xDst + dxDst may exceed an int; after the
    // minimum with the raster's width it fits again.
    int x2 = static_cast<int>(std::min<int64_t>({clipR, int64_t(xDst) + dxDst - 1, int64_t(dest.Width) - 1}));
    int y1 = std::max({clipT, yDst, 0});
    int y2 = static_cast<int>(std::min<int64_t>({clipB, int64_t(yDst) + dyDst - 1, int64_t(dest.Height) - 1}));

    // Stays null when alpha plays no part, and the rest of the function tests just this pointer.
    TPxBitmap* alpha = nullptr;
    if (useAlpha && bitmap.HasAlphaChannel()) {
        TPxBitmap* a = bitmap.GetAlphaChannel();
        // An alpha channel of another size cannot be indexed by source columns.
        if (!a->GetFull() && a->GetWidth() == srcW && a->GetHeight() == srcH) alpha = a;
    }
    // Must come before the blend test and the cast to a byte further down: 300 would otherwise
    // wrap to 44.
    opacity = std::clamp(opacity, 0, 255);
    const bool blend = alpha != nullptr || opacity < 255;
    const bool oneToOne = dxSrc == dxDst && dySrc == dyDst;

    // This path does not consult the maps. Destination pixels whose source lies outside the bitmap
    // are left untouched, whereas the general path below repeats the edge pixels.
    if (oneToOne && format == Pixel24RGB && !blend) {
        // One block move per row; keep the source columns and rows inside the bitmap.
        x1 = std::max(x1, xDst - xSrc);
        // With xDst 10, xSrc -3 and a bitmap 100 wide, the drawn columns shrink to 13..112, which
        // read source columns 0..99.
        x2 = std::min(x2, xDst - xSrc + srcW - 1);
        y1 = std::max(y1, yDst - ySrc);
        y2 = std::min(y2, yDst - ySrc + srcH - 1);
        // Tested again after the narrowing: a negative width turned into size_t would give memcpy
        // a huge length.
        if (x1 > x2 || y1 > y2) return;
        const size_t bytes = static_cast<size_t>(x2 - x1 + 1) * 3;
        const int sx = x1 + xSrc - xDst;
        for (int r = y1; r <= y2; ++r) {
            const uint8_t* src = bitmap.Scanline<uint8_t>(r + ySrc - yDst) + static_cast<size_t>(sx) * 3;
            std::memcpy(dest.Rows[r] + static_cast<size_t>(x1) * 3, src, bytes);
        }
        return;
    }
    // The column vector below is sized from this range, so an empty one has to leave first.
    if (x1 > x2 || y1 > y2) return;

    // Source column of every drawn destination column and source row of every
    // drawn destination row, clamped to the bitmap.
    std::vector<int> cols(static_cast<size_t>(x2 - x1 + 1));
    for (int c = x1; c <= x2; ++c) {
        // Maps and steps count from xDst, not from the first drawn column, so clipping the left
        // side does not shift the picture.
        const int64_t s = columnMap ? columnMap[c - xDst] : xSrc + (((c - xDst) * stepX) >> 14);
        cols[static_cast<size_t>(c - x1)] = static_cast<int>(std::clamp<int64_t>(s, 0, srcW - 1));
    }
    // Evaluated per drawn row with the same rule as the columns; the clamp makes every result a
    // valid row for Scanline.
    auto sourceRow = [&](int r) {
        const int64_t s = rowMap ? rowMap[r - yDst] : ySrc + (((r - yDst) * stepY) >> 14);
        return static_cast<int>(std::clamp<int64_t>(s, 0, srcH - 1));
    };

    // Byte offsets of the source columns in a 24-bit row.
    std::vector<int> offsets;
    if (format == Pixel24RGB) {
        offsets.resize(cols.size());
        for (size_t i = 0; i < cols.size(); ++i) offsets[i] = cols[i] * 3;
    }

    // Without an alpha channel a constant row takes its place, so the blending loop reads its
    // weight by source column in both cases. It needs the source width, not the drawn width.
    std::vector<uint8_t> opacityRow;
    if (blend && alpha == nullptr) opacityRow.assign(static_cast<size_t>(srcW), static_cast<uint8_t>(opacity));

    const size_t segment = static_cast<size_t>(x2 - x1 + 1) * 3;
    const int* col = cols.data();
    const int n = x2 - x1 + 1;
    // Source rows are clamped to 0 or more, so -1 matches none: the first drawn row is always
    // rendered, and a reused row has a predecessor drawn in this call.
    int previous = -1;
    for (int r = y1; r <= y2; ++r) {
        const int sy = sourceRow(r);
        uint8_t* out = dest.Rows[r] + static_cast<size_t>(x1) * 3;
        if (reuseEqualRows && sy == previous) {
            // Only the drawn columns: the clip also holds for a reused row.
            std::memcpy(out, dest.Rows[r - 1] + static_cast<size_t>(x1) * 3, segment);
            continue;
        }
        previous = sy;
        const uint8_t* in = bitmap.Scanline<uint8_t>(sy);
        if (!blend) {
            if (format == Pixel1Bit) {
                for (int i = 0; i < n; ++i) {
                    const int s = col[i];
                    // The leftmost pixel is the high bit: column 10 is in byte 1 under mask 0x80
                    // >> 2 = 0x20.
                    const uint8_t v = (in[s >> 3] & (0x80 >> (s & 7))) ? 255 : 0;
                    out[3 * i] = out[3 * i + 1] = out[3 * i + 2] = v;
                }
            } else {
                const int* off = offsets.data();
                for (int i = 0; i < n; ++i) {
                    const uint8_t* p = in + off[i];
                    out[3 * i] = p[0];
                    out[3 * i + 1] = p[1];
                    out[3 * i + 2] = p[2];
                }
            }
            continue;
        }
        const uint8_t* a = alpha ? alpha->Scanline<uint8_t>(sy) : opacityRow.data();
        for (int i = 0; i < n; ++i) {
            const int s = col[i];
            // The smaller of the two weights counts, not their product: opacity 128 with alpha 200
            // gives 128, with alpha 50 it gives 50. Since the blend divides by 256, weight 255
            // takes white over black to 254, while black over white reaches 0 through the floor.
            const int w = std::min<int>(opacity, a[s]);
            uint8_t* d = out + 3 * i;
            if (format == Pixel1Bit) {
                const int v = (in[s >> 3] & (0x80 >> (s & 7))) ? 255 : 0;
                d[0] = OpacityBlend(d[0], v, w);
                d[1] = OpacityBlend(d[1], v, w);
                d[2] = OpacityBlend(d[2], v, w);
            } else {
                const uint8_t* p = in + static_cast<size_t>(s) * 3;
                d[0] = OpacityBlend(d[0], p[0], w);
                d[1] = OpacityBlend(d[1], p[1], w);
                d[2] = OpacityBlend(d[2], p[2], w);
            }
        }
    }
}

// Example: width 1000 has 3000-byte rows, so a threshold of 1000000 gives 333 rows. The minimum is
// taken in 64 bits before the cast, and the floor of one row keeps the band loop advancing even
// when the threshold is smaller than a row.
int RenderBandHeight(int width, int height, uint64_t memoryThreshold) {
    const uint64_t rowLen = RowLen(static_cast<uint32_t>(std::max(width, 1)), 24);
    const uint64_t rows = memoryThreshold / rowLen;
    const int band = static_cast<int>(std::min<uint64_t>(static_cast<uint64_t>(std::max(height, 0)), rows));
    return std::max(band, 1);
}

// The exponent divides by gamma, so callers must pass a nonzero value; the banded renderer builds
// the table just for gamma > 0. With gamma 2, entry 64 becomes 128, so values above 1 brighten the
// middle tones.
void BuildGammaTable(double gamma, uint8_t table[256]) {
    for (int i = 0; i < 256; ++i)
        table[i] = static_cast<uint8_t>(ClampByte(static_cast<int>(std::nearbyint(PowerIE(i / 255.0L, 1.0L / gamma) * 255))));
}

// Passes the widest possible clip, which the clamping in the other overload reduces to the
// rectangle itself.
void RenderBitmapInBands(TPxBitmap& bitmap, int x, int y, int width, int height,
                         TResampleFilter filter, double gamma, const TPxBandSink& draw) {
    RenderBitmapInBands(bitmap, x, y, width, height, TPxDotClip{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, filter, gamma,
                        draw);
}

// Works in coordinates relative to the rectangle and adds x and y back when a band is handed out.
// An empty intersection returns without calling the sink.
void RenderBitmapInBands(TPxBitmap& bitmap, int x, int y, int width, int height, const TPxDotClip& clip,
                         TResampleFilter filter, double gamma, const TPxBandSink& draw) {
    if (width <= 0 || height <= 0 || bitmap.GetWidth() <= 0 || bitmap.GetHeight() <= 0) return;
    const TPxBitmapPixelFormat format = bitmap.GetPixelFormat();
    if (format == PixelNone) return;
    // The shown part in the rectangle's own coordinates (64-bit: the clip may be unbounded).
    const int x0 = int(std::clamp<int64_t>(int64_t(clip.Left) - x, 0, width));
    // Half-open, unlike the inclusive ranges of the raster drawing: x 100, width 500 and a clip of
    // 0..300 show columns 0..199 of the rectangle.
    const int x1 = int(std::clamp<int64_t>(int64_t(clip.Right) - x, 0, width));
    const int y0 = int(std::clamp<int64_t>(int64_t(clip.Top) - y, 0, height));
    const int y1 = int(std::clamp<int64_t>(int64_t(clip.Bottom) - y, 0, height));
    if (x1 <= x0 || y1 <= y0) return;
    const int shownWidth = x1 - x0;

    // Counted from the shown width, so a narrow clip gets taller bands for the same memory.
    const int bandHeight = RenderBandHeight(shownWidth, y1 - y0, bitmap.GetMemoryThreshold());

    // The filters have arithmetic for 1-bit and 24-bit images; the others are
    // stretched, band by band, so that no copy of the whole size is made.
    // Filters reduce, so their whole-size copy is smaller than the image.
    const bool filtered = filter != rfNone && (format == Pixel1Bit || format == Pixel24RGB);
    TPxBitmap resized;
    resized.SetMemoryThreshold(bitmap.GetMemoryThreshold());
    // Resampled at the full size even when the clip shows a part, so the bands are cut from one
    // result and the filter sees no band edges.
    if (filtered) {
        resized.Allocate(width, height, Pixel24RGB);
        if (format == Pixel1Bit) Resample1Bit(bitmap, resized, filter);
        else ResampleBitmap(bitmap, resized, filter);
    }
    const TPxBitmapPixelFormat rowFormat = filtered ? Pixel24RGB : format;
    const bool oneBit = rowFormat == Pixel1Bit;
    // 1-bit and 24-bit rows go as they are; the other formats become colours.
    const bool direct = oneBit || rowFormat == Pixel24RGB;

    uint8_t table[256];
    // A 1-bit band has no bytes per channel to look up. A filtered 1-bit image has become 24-bit
    // by now and does get gamma.
    const bool useGamma = !oneBit && gamma > 0 && gamma != 1;
    if (useGamma) BuildGammaTable(gamma, table);

    const TRGBTriple* palette = bitmap.GetPalette();
    TPxBitmap band, scratch;
    band.SetMemoryThreshold(bitmap.GetMemoryThreshold());
    scratch.SetMemoryThreshold(bitmap.GetMemoryThreshold());
    for (int top = y0; top < y1; top += bandHeight) {
        const int rows = std::min(bandHeight, y1 - top);
        // Reallocated when the row count changes, normally for the first band and a shorter last
        // one: 1000 rows in bands of 333 end with a band of 1.
        if (band.GetHeight() != rows) band.Allocate(shownWidth, rows, oneBit ? Pixel1Bit : Pixel24RGB);
        if (filtered) {
            for (int r = 0; r < rows; ++r)
                std::memcpy(band.Scanline<uint8_t>(r), resized.Scanline<uint8_t>(top + r) + 3 * size_t(x0),
                            3 * size_t(shownWidth));
        } else if (direct) {
            // The full width and height go along with the band's offset, so the scale is that of
            // the whole picture and not of the band.
            StretchRows(bitmap, band, width, height, x0, top);
        } else {
            // Holds the stretched rows in the source format, since palette indexes and gray words
            // have to become colours before they fit the 24-bit band.
            if (scratch.GetHeight() != rows) scratch.Allocate(shownWidth, rows, format);
            StretchRows(bitmap, scratch, width, height, x0, top);
            for (int r = 0; r < rows; ++r) {
                const uint8_t* in = scratch.Scanline<uint8_t>(r);
                TRGBTriple* out = band.Scanline<TRGBTriple>(r);
                switch (format) {
                case Pixel8Palette:
                    // A missing palette gives black pixels.
                    for (int i = 0; i < shownWidth; ++i) out[i] = palette ? palette[in[i]] : TRGBTriple{0, 0, 0};
                    break;
                case Pixel8Gray:
                    for (int i = 0; i < shownWidth; ++i) out[i] = CreateRGB(in[i], in[i], in[i]);
                    break;
                case Pixel16Gray:
                    // The second byte of the little-endian word is its high byte: 0x1234 is drawn
                    // as gray 0x12.
                    for (int i = 0; i < shownWidth; ++i) out[i] = CreateRGB(in[2 * i + 1], in[2 * i + 1], in[2 * i + 1]);
                    break;
                default:
                    break;
                }
            }
        }
        // Runs on the finished band, so the source bitmap keeps its values; the three channels
        // share one table.
        if (useGamma)
            for (int r = 0; r < rows; ++r) {
                uint8_t* p = band.Scanline<uint8_t>(r);
                for (int i = 0; i < shownWidth * 3; ++i) p[i] = table[p[i]];
            }
        // The same band bitmap is refilled on the next pass, so the sink has to use or copy the
        // pixels before it returns.
        draw(band, x + x0, y + top);
    }
}

} // namespace sx
