#pragma once
// Colour and offset values shared by the canvas drawing files.
#include "chart/base/chartmath.h"
#include "core/pxhelpers.h"

#include <algorithm>
#include <cstdint>

namespace sx {

inline TColor ResolvedRgb(TColor c) { return ColorToRGB(c) & 0xFFFFFF; }

// A rounded offset, kept where a sum with a pixel position cannot overflow.
inline int64_t PixelOffset(double v) {
    return std::clamp<int64_t>(Round(v), -2 * int64_t(kMaxPixel), 2 * int64_t(kMaxPixel));
}

} // namespace sx
