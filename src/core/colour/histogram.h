#pragma once
// Measurements that leave the image as it is: the per-channel and gray
// histogram, the number of distinct colours, the gray histogram of the
// black-and-white thresholds and the split into three channel images.
#include "core/pxprogress.h"

#include <array>
#include <cstdint>

namespace sx {

class TPxBitmap;

// Pixels whose red, green, blue and gray level (R x 21 + G x 71 + B x 8) div 100
// is one level. The histogram window reads this layout as it is.
struct TPxHistogramEntry {
    int32_t Red;
    int32_t Green;
    int32_t Blue;
    int32_t Gray;
};
using TPxHistogram = std::array<TPxHistogramEntry, 256>;
static_assert(sizeof(TPxHistogram) == 256 * 16, "entries follow each other without gaps");

using TGrayHistogram = std::array<int32_t, 256>;

// Pixel24RGB only (else the table stays as it was): zeroes the table and
// counts the area, so each column sums to its pixel count.
void HistogramKernel(TPxBitmap& bitmap, TPxHistogram& histogram, int x1, int y1, int x2, int y2);

// Distinct colours of the area of a Pixel24RGB bitmap; 0 for other formats.
int CountColorsKernel(TPxBitmap& bitmap, int x1, int y1, int x2, int y2);

// Pixel24RGB only: the three targets become Pixel24RGB images of the source's
// size holding Trunc(hue / 359 x 255), Trunc(saturation / 99 x 255) and
// Trunc(value / 99 x 255) as gray. After row r (from 0) onProgress gets
// Trunc(r x (100 / Height)).
void HSVChannelsKernel(TPxBitmap& source, TPxBitmap& hueBitmap, TPxBitmap& saturationBitmap, TPxBitmap& valueBitmap,
                       const TPxProgressEvent& onProgress, void* sender);
// The same with the red, green and blue components.
void RGBChannelsKernel(TPxBitmap& source, TPxBitmap& redBitmap, TPxBitmap& greenBitmap, TPxBitmap& blueBitmap,
                       const TPxProgressEvent& onProgress, void* sender);

// Zeroes the counts and counts every pixel at its gray level: the 21/71/8
// gray of 24-bit and palette colours, the 8-bit byte, the 16-bit word div
// 256, 0 and 255 for clear and set bits; PixelNone counts nothing.
void GrayHistogram(TPxBitmap& bitmap, TGrayHistogram& counts);

} // namespace sx
