#pragma once
// Literal references of the resamplers, written for reading, not for speed:
// the separable filtered resampler, the fast linear path and the
// area-integrating path, on plain pixel planes.
#include "core/resample/filters.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sx {
class TPxBitmap;
class TPxMask;
}

namespace sxtest {

// Width x Height pixels of Channels bytes, row-major from the top.
struct Plane {
    int Width = 0, Height = 0, Channels = 3;
    std::vector<uint8_t> Pixels;
    Plane() = default;
    Plane(int w, int h, int c) : Width(w), Height(h), Channels(c), Pixels(static_cast<size_t>(w) * h * c) {}
    uint8_t& At(int x, int y, int c) { return Pixels[(size_t(y) * Width + x) * Channels + c]; }
    uint8_t At(int x, int y, int c) const { return Pixels[(size_t(y) * Width + x) * Channels + c]; }
};

// Planes of bitmaps and masks: 24-bit as three channels, 1-bit bits as 0 or
// 255, 8-bit masks as one channel.
Plane PlaneOf(sx::TPxBitmap& bitmap);
Plane PlaneOf(const sx::TPxMask& mask);
// A 24-bit gray destination read back as one channel (all three must agree).
Plane GrayPlaneOf(sx::TPxBitmap& bitmap);

// Filters 1..8; the source has at least two pixels on one side.
Plane SeparableOracle(const Plane& source, int dw, int dh, sx::TResampleFilter filter);
// interpolateAlways: the 1-bit member, interpolating along shrinking axes too.
Plane FastLinearOracle(const Plane& source, int dw, int dh, bool interpolateAlways);
// mode 0 bilinear, 1 bicubic; three channels.
Plane InterpolatingOracle(const Plane& source, int dw, int dh, int mode);

} // namespace sxtest
