#pragma once
// Histogram equalisation guided by each pixel's 3 x 3 neighbourhood.
#include "core/pxprogress.h"

#include <array>
#include <cstdint>

namespace sx {

class TPxBitmap;

// The gray levels 0..255 of the whole image walked in steps of
// Width x Height div 256 pixels (at least 1): Left[k] is the output level
// where level k starts, Right[k] where it ends.
struct TEqualizeLevels {
    std::array<uint8_t, 256> Left;
    std::array<uint8_t, 256> Right;
};
// From the gray counts of the whole image.
TEqualizeLevels EqualizeLevels(const std::array<int32_t, 256>& grayCounts, int64_t pixels);

// Pixel24RGB only. Each pixel of the area, with g its gray level and a the
// gray of its 3 x 3 mean (edges repeated): Left[g] = Right[g] maps every
// component c to Left[c]; a above Right[g] maps it to Right[c]; a below
// Left[g] to Left[c]; otherwise the pixel becomes the 3 x 3 mean.
void EqualizeKernel(TPxBitmap& bitmap, int x1, int y1, int x2, int y2, const TPxProgressEvent& onProgress,
                    void* sender);

} // namespace sx
