#pragma once
// Transparency: the pixels under an element are kept before it is drawn
// and mixed back afterwards, so that the background shows through.
#include "chart/base/chartmath.h"
#include "chart/canvas/device.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace sx {

class TPlotCanvas3D;

// Rows of 32-bit pixels 0x..RRGGBB, top-down; Stride in pixels. The top
// byte is left as it is.
struct TPixelView {
    uint32_t* Pixels = nullptr;
    int Width = 0, Height = 0;
    ptrdiff_t Stride = 0;
};
struct TConstPixelView {
    const uint32_t* Pixels = nullptr;
    int Width = 0, Height = 0;
    ptrdiff_t Stride = 0;
};

inline TPixelView ViewOf(TDeviceImage& image) { return {image.Pixels.data(), image.Width, image.Height, image.Width}; }
inline TConstPixelView ConstViewOf(const TDeviceImage& image) {
    return {image.Pixels.data(), image.Width, image.Height, image.Width};
}

// Mixes the snapshot into the target at (x, y) (a negative coordinate
// counts as 0): each channel becomes target + transparency x (snapshot -
// target) div 100, truncated toward zero, after a pure white target pixel
// had its red lowered to 254. Nothing is mixed when the common area is
// narrower or lower than 2 pixels.
void BlendBitmaps(TPixelView target, TConstPixelView snapshot, int x, int y, int transparency);

// One transparent drawing under way (TPlotCanvas3D::BeginBlending).
class TPlotBlend {
public:
    // The rectangle ordered, its negative coordinates raised to 0.
    const TRect& Rect() const { return FRect; }
    // Width and height both positive.
    bool Valid() const { return FValid; }
    // The pixels under the rectangle when the drawing began; nothing when
    // the device cannot be read back.
    const std::optional<TDeviceImage>& Snapshot() const { return FSnapshot; }

private:
    friend class TPlotCanvas3D;
    TRect FRect;
    bool FValid = false;
    std::optional<TDeviceImage> FSnapshot;
};

} // namespace sx
