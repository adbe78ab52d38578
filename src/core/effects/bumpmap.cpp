/*
 * Relights an area of a bitmap in place. The area's gray levels are copied first, then each
 * pixel's slope, shifted by its offset from the light, picks a strength from a 256 x 256 table
 * with a bright centre, and the channels mix the old colour with the light's by percent.
 */
#include "core/effects/bumpmap.h"

#include "core/pxbitmap.h"
#include "core/pxhelpers.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace sx {

namespace {

// L[i][j] = Trunc(max(0, 1 - |(u, v)|) x 256) limited to 255, u and v the
// indices mapped onto -1..1.
std::vector<uint8_t> LightTable() {
    std::vector<uint8_t> table(256 * 256);
    for (int i = 0; i < 256; ++i)
        for (int j = 0; j < 256; ++j) {
            const double u = (i - 128) / 128.0, v = (j - 128) / 128.0;
            // The centre (128, 128) gives 256 and is limited to 255; (64, 128) is half way out and
            // gives 128.
            const int l = int(std::max(0.0, 1 - std::sqrt(u * u + v * v)) * 256);
            table[size_t(i) * 256 + size_t(j)] = uint8_t(std::min(l, 255));
        }
    return table;
}

// The offset of the light from a position, Trunc(d / size x 128), kept in
// range before it becomes an integer.
int LightOffset(int d, int size) {
    // d = size gives 128, which on flat ground leads to index 0, where the table holds 0. The
    // limit matters because converting a double outside int's range is undefined.
    return int(std::clamp(std::trunc(double(d) / size * 128), -1.0e6, 1.0e6));
}

} // namespace

void BumpMapKernel(TPxBitmap& bitmap, int lightX, int lightY, int lightWidth, int lightHeight, int percent,
                   TRGBTriple colour, int x1, int y1, int x2, int y2, TPxProgressRec& progress) {
    if (bitmap.GetPixelFormat() != Pixel24RGB || lightWidth == 0 || lightHeight == 0) return;
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    const int xEnd = std::min(x2, bitmap.GetWidth()) - 1, yEnd = std::min(y2, bitmap.GetHeight()) - 1;
    TPxRowProgress rowProgress(progress, y1, yEnd + 1);
    if (x1 > xEnd || y1 > yEnd) return;
    const std::vector<uint8_t> light = LightTable();
    // The area's gray levels.
    const int w = xEnd - x1 + 1, h = yEnd - y1 + 1;
    // Taken before any pixel is written: the slopes need the old values of the neighbours to the
    // left and above, which the loop below has already changed.
    std::vector<uint8_t> gray(size_t(w) * size_t(h));
    for (int y = y1; y <= yEnd; ++y) {
        const TRGBTriple* row = bitmap.Scanline<TRGBTriple>(y);
        for (int x = x1; x <= xEnd; ++x) gray[size_t(y - y1) * size_t(w) + size_t(x - x1)] = uint8_t(TripleToGray(row[x]));
    }
    auto g = [&](int x, int y) { return int(gray[size_t(y - y1) * size_t(w) + size_t(x - x1)]); };
    for (int y = y1; y <= yEnd; ++y) {
        TRGBTriple* row = bitmap.Scanline<TRGBTriple>(y);
        const int ly = LightOffset(y - lightY, lightHeight);
        for (int x = x1; x <= xEnd; ++x) {
            // At the area's border the pixel itself stands in for the missing neighbour.
            const int gx = g(std::min(x + 1, xEnd), y) - g(std::max(x - 1, x1), y);
            const int gy = g(x, std::min(y + 1, yEnd)) - g(x, std::max(y - 1, y1));
            const int lx = LightOffset(x - lightX, lightWidth);
            const int a = ClampByte(gx - lx + 128), b = ClampByte(gy - ly + 128);
            const double lit = light[size_t(a) * 256 + size_t(b)] * (100.0 - percent) / 100;
            TRGBTriple& p = row[x];
            auto channel = [&](uint8_t& c, uint8_t lightColour) {
                // With percent 50, a channel of 200 under full white light gives 100 + 127.5,
                // rounded to the even 228.
                c = uint8_t(std::clamp(std::nearbyint(double(c) * percent / 100 + lit * lightColour / 255), 0.0, 255.0));
            };
            channel(p.rgbtRed, colour.rgbtRed);
            channel(p.rgbtGreen, colour.rgbtGreen);
            channel(p.rgbtBlue, colour.rgbtBlue);
        }
        rowProgress.Row(y);
    }
}

} // namespace sx
