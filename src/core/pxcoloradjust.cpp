/*
 * Takes two independent measurements: the mean of each channel over a whole bitmap, and the
 * integer HSV form of one packed colour. Neither keeps state between calls. The averaging walks
 * the rows from the top, holding one row pointer at a time, and only reads pixels.
 */
#include "core/pxcoloradjust.h"

#include "core/pxbitmap.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace sx {

void AverageRGB(TPxBitmap& bitmap, int& r, int& g, int& b) {
    const int width = bitmap.GetWidth();
    const int height = bitmap.GetHeight();
    if (width <= 0 || height <= 0) {
        r = g = b = 128;
        return;
    }
    const TPxBitmapPixelFormat format = bitmap.GetPixelFormat();
    const TRGBTriple* palette = bitmap.GetPalette();
    // The palette loop indexes this table for each pixel, so a missing one gives the same middle
    // gray as an empty bitmap.
    if (format == Pixel8Palette && palette == nullptr) {
        r = g = b = 128;
        return;
    }
    int64_t totalR = 0, totalG = 0, totalB = 0;
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = bitmap.Scanline<uint8_t>(y);
        int64_t sr = 0, sg = 0, sb = 0;
        switch (format) {
        case Pixel1Bit:
            for (int x = 0; x < width; ++x)
                if (row[x >> 3] & (0x80 >> (x & 7))) sr += 255;
            sg = sb = sr;
            break;
        case Pixel8Palette:
            for (int x = 0; x < width; ++x) {
                const TRGBTriple& t = palette[row[x]];
                sr += t.rgbtRed;
                sg += t.rgbtGreen;
                sb += t.rgbtBlue;
            }
            break;
        case Pixel8Gray:
            for (int x = 0; x < width; ++x) sr += row[x];
            sg = sb = sr;
            break;
        case Pixel16Gray:
            for (int x = 0; x < width; ++x) sr += row[2 * x] | (row[2 * x + 1] << 8);
            sg = sb = sr;
            break;
        case Pixel24RGB: {
            const TRGBTriple* p = reinterpret_cast<const TRGBTriple*>(row);
            for (int x = 0; x < width; ++x) {
                sr += p[x].rgbtRed;
                sg += p[x].rgbtGreen;
                sb += p[x].rgbtBlue;
            }
            break;
        }
        default:
            break;
        }
        // Truncates per row and again at the end: two rows of bytes 0 and 1 give 1 / 2 = 0 each,
        // so the mean is 0. The early return for empty bitmaps keeps both divisors above zero.
        totalR += sr / width;
        totalG += sg / width;
        totalB += sb / width;
    }
    r = static_cast<int>(totalR / height);
    g = static_cast<int>(totalG / height);
    b = static_cast<int>(totalB / height);
}

} // namespace sx

namespace sx {

void RGBToHSV(int& hue, int& saturation, int& value, uint32_t colour) {
    // Components on the 0..99 scale, halves to even; integer divisions truncate.
    auto scale = [](uint32_t c) { return static_cast<int>(std::nearbyint(static_cast<double>(c) / 255.0 * 99.0)); };
    int r = scale((colour >> 16) & 0xFF), g = scale((colour >> 8) & 0xFF), b = scale(colour & 0xFF);
    int v = std::max(r, std::max(g, b));
    int d = v - std::min(r, std::min(g, b));
    int s = v == 0 ? 0 : d * 99 / v;
    int h = 0;
    // s is 0 only when d is 0, since v is at most 99, so this test also guards the divisions by d.
    if (s != 0) {
        if (r == v) h = (g - b) * 60 / d;
        else if (g == v) h = (b - r) * 60 / d + 120;
        else h = (r - g) * 60 / d + 240;
        // Needed when red is largest and blue exceeds green: 0xFF0080 scales to 99, 0, 50, giving
        // -50 * 60 / 99 = -30, hence 330.
        if (h < 0) h += 360;
    }
    hue = h;
    saturation = s;
    value = v;
}

} // namespace sx
