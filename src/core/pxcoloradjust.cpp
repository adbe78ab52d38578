#include "core/pxcoloradjust.h"

#include "core/pxbitmap.h"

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
        totalR += sr / width;
        totalG += sg / width;
        totalB += sb / width;
    }
    r = static_cast<int>(totalR / height);
    g = static_cast<int>(totalG / height);
    b = static_cast<int>(totalB / height);
}

} // namespace sx
