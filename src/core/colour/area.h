#pragma once
// The area of a colour kernel: columns x1..x2 - 1, rows y1..y2 - 1, clipped
// to the bitmap.
#include "core/pxbitmap.h"

#include <algorithm>

namespace sx {

// Clips the area to the bitmap; false when nothing of it is left.
inline bool ClipKernelArea(const TPxBitmap& bitmap, int& x1, int& y1, int& x2, int& y2) {
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min(x2, bitmap.GetWidth());
    y2 = std::min(y2, bitmap.GetHeight());
    return x1 < x2 && y1 < y2;
}

// ClipKernelArea for a Pixel24RGB bitmap only.
inline bool Clip24Area(const TPxBitmap& bitmap, int& x1, int& y1, int& x2, int& y2) {
    return bitmap.GetPixelFormat() == Pixel24RGB && ClipKernelArea(bitmap, x1, y1, x2, y2);
}

} // namespace sx
