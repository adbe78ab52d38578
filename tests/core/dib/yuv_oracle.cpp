/*
 * Provides slow reference decoders for YUV frames: both frame functions find the samples of each
 * pixel by index and pass them to LiteralYUV.
 */
#include "core/dib/yuv_oracle.h"

#include <algorithm>
#include <cmath>

namespace sx::oracle {

TRGBTriple LiteralYUV(int y, int u, int v) {
    // Clamping comes before the cast, since converting an out-of-range double to uint8_t is
    // undefined.
    auto c = [](double x) { return static_cast<uint8_t>(std::clamp(std::nearbyint(x), 0.0, 255.0)); };
    return TRGBTriple{c(1.164 * (y - 16) + 2.018 * (u - 128)),
                      c(1.164 * (y - 16) - 0.813 * (v - 128) - 0.391 * (u - 128)),
                      c(1.164 * (y - 16) + 1.596 * (v - 128))};
}

void LiteralYUY2(const uint8_t* frame, TPxBitmap& bitmap) {
    const int w = bitmap.GetWidth(), h = bitmap.GetHeight();
    for (int y = 0; y < h; ++y) {
        // An odd width still stores a whole last group: 7 pixels take 16 bytes.
        const uint8_t* s = frame + size_t(y) * size_t((w + 1) / 2 * 4);
        auto* row = bitmap.Scanline<TRGBTriple>(y);
        for (int x = 0; x < w; ++x) row[x] = LiteralYUV(s[(x / 2) * 4 + (x & 1) * 2], s[(x / 2) * 4 + 1], s[(x / 2) * 4 + 3]);
    }
}

void LiteralI420(const uint8_t* frame, TPxBitmap& bitmap) {
    // Chroma sizes round up: a 7 by 5 frame has 4 by 3 planes, with U at byte 35 and V at 47.
    const int w = bitmap.GetWidth(), h = bitmap.GetHeight(), cw = (w + 1) / 2, ch = (h + 1) / 2;
    const uint8_t* u = frame + size_t(w) * h;
    const uint8_t* v = u + size_t(cw) * ch;
    for (int y = 0; y < h; ++y) {
        auto* row = bitmap.Scanline<TRGBTriple>(y);
        for (int x = 0; x < w; ++x)
            row[x] = LiteralYUV(frame[size_t(y) * w + x], u[size_t(y / 2) * cw + x / 2], v[size_t(y / 2) * cw + x / 2]);
    }
}

} // namespace sx::oracle
