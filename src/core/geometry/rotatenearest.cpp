/*
 * Turns 1-bit and 8-bit bitmaps without mixing pixels, so the result holds only values from the
 * source or the given background. One template does the work for both depths, with a small
 * accessor type that reads and writes a pixel in a row. It copies the source into memory, picks an
 * exact or a general mapping from result to source coordinates, and builds the result row by row.
 * The result then replaces the caller's bitmap.
 */
#include "core/geometry/rotatenearest.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

namespace sx {

namespace {

// The source as plain rows, so that any pixel can be read without moving a
// mapped view.
struct TPlain {
    int W = 0, H = 0, RowLen = 0;
    std::vector<uint8_t> Bits;
    explicit TPlain(TPxBitmap& b) : W(b.GetWidth()), H(b.GetHeight()), RowLen(b.GetRowLen()) {
        Bits.resize(static_cast<size_t>(RowLen) * static_cast<size_t>(H));
        for (int y = 0; y < H; ++y) std::memcpy(Row(y), b.GetScanline(y), static_cast<size_t>(RowLen));
    }
    uint8_t* Row(int y) { return Bits.data() + static_cast<size_t>(y) * static_cast<size_t>(RowLen); }
};

// The leftmost pixel is the highest bit of its byte: x = 10 is byte 1, shifted by 5. Set only
// turns bits on, so it relies on a row that was zeroed first.
struct TBitPixels {
    static int Get(const uint8_t* row, int x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; }
    static void Set(uint8_t* row, int x, int v) {
        if (v) row[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
    }
};

struct TBytePixels {
    static int Get(const uint8_t* row, int x) { return row[x]; }
    static void Set(uint8_t* row, int x, int v) { row[x] = static_cast<uint8_t>(v); }
};

// Result rows are made in a zeroed row buffer and stored whole.
template <typename Px, typename Pixel>
void Build(TPxBitmap& result, int w, int h, Pixel pixel, const std::function<void(int)>& afterRow) {
    std::vector<uint8_t> row(static_cast<size_t>(result.GetRowLen()));
    for (int y = 0; y < h; ++y) {
        std::fill(row.begin(), row.end(), 0);
        // Pixels are asked for row by row from the top, so a callback may keep values that hold
        // for the current row.
        for (int x = 0; x < w; ++x) Px::Set(row.data(), x, pixel(x, y));
        std::memcpy(result.GetScanline(y), row.data(), row.size());
        if (afterRow) afterRow(y);
    }
}

template <typename Px>
void RotateNearest(TPxBitmap& bitmap, int outside, double angle, const std::function<void(int, int)>& progress) {
    const int w = bitmap.GetWidth(), h = bitmap.GetHeight();
    if (w <= 0 || h <= 0 || !std::isfinite(angle)) return;
    TPlain src(bitmap);
    TPxBitmap result;
    result.SetMemoryThreshold(bitmap.GetMemoryThreshold());
    result.SetLocation(bitmap.GetLocation() == LocationTBitmap ? LocationMemory : bitmap.GetLocation());
    auto at = [&](int x, int y) { return Px::Get(src.Row(y), x); };
    // The exact turns need these literal angles; others, such as 360 or -270, take the general
    // branch. They also pass no row callback, so they report no progress.
    if (angle == 90) {
        result.Allocate(h, w, bitmap.GetPixelFormat());
        // The result's top left pixel comes from the source's top right, (w - 1, 0).
        Build<Px>(result, h, w, [&](int x, int y) { return at(w - 1 - y, x); }, nullptr);
    } else if (angle == -90 || angle == 270) {
        result.Allocate(h, w, bitmap.GetPixelFormat());
        // Here the top left pixel comes from the source's bottom left, (0, h - 1).
        Build<Px>(result, h, w, [&](int x, int y) { return at(y, h - 1 - x); }, nullptr);
    } else if (angle == 180 || angle == -180) {
        result.Allocate(w, h, bitmap.GetPixelFormat());
        Build<Px>(result, w, h, [&](int x, int y) { return at(w - 1 - x, h - 1 - y); }, nullptr);
    } else {
        const double b = -angle / 57.295779513082320877;
        const double cs = std::trunc(std::cos(b) * 10000) / 10000, sn = std::trunc(std::sin(b) * 10000) / 10000;
        // At 45 degrees a 100 x 50 picture gives 70.71 + 35.355 = 106.065, so 106 columns; the
        // limit of 1 keeps thin pictures from vanishing.
        const int l = std::max(1, static_cast<int>(std::trunc(std::fabs(w * cs) + std::fabs(h * sn))));
        const int m = std::max(1, static_cast<int>(std::trunc(std::fabs(-w * sn) + std::fabs(cs * h))));
        std::vector<int> p(static_cast<size_t>(l)), q(static_cast<size_t>(l));
        // A column's share of the source position is the same in every row, so it is computed
        // once. Truncation goes toward zero: for l = 4 the offsets -1.5, -0.5, 0.5, 1.5 become -1,
        // 0, 0, 1 when cs is 1.
        for (int k = 0; k < l; ++k) {
            const double o = k - (l / 2.0 - 0.5);
            p[static_cast<size_t>(k)] = static_cast<int>(std::trunc(cs * o));
            q[static_cast<size_t>(k)] = static_cast<int>(std::trunc(-sn * o));
        }
        result.Allocate(l, m, bitmap.GetPixelFormat());
        // Row -1 matches no real row, so the first pixel computes u and v.
        int u = 0, v = 0, row = -1;
        Build<Px>(
            result, l, m,
            [&](int k, int j) {
                if (j != row) {
                    const double t = j - (m / 2.0 - 0.5);
                    u = static_cast<int>(std::trunc((w / 2.0 - 0.5) + sn * t));
                    v = static_cast<int>(std::trunc((h / 2.0 - 0.5) + cs * t));
                    row = j;
                }
                // Adds two parts that were truncated separately: 1.6 and 0.6 give 1, not 2.
                // Merging them into one expression would change which pixels are picked.
                const int x = u + p[static_cast<size_t>(k)], y = v + q[static_cast<size_t>(k)];
                // The corners of the enlarged result map outside the source, and the plain copy
                // has no bounds check of its own.
                return x >= 0 && x < w && y >= 0 && y < h ? at(x, y) : outside;
            },
            [&](int j) {
                if (progress) progress(j, m);
            });
    }
    if (bitmap.GetPalette() && result.GetPalette())
        std::copy_n(bitmap.GetPalette(), std::min(bitmap.GetPaletteCount(), result.GetPaletteCount()),
                    result.GetPalette());
    bitmap.AdoptBitmap(result);
}

} // namespace

void Rotate1BitKernel(TPxBitmap& bitmap, bool fillBit, TPxProgressRec& progress, double angle) {
    if (bitmap.GetPixelFormat() != Pixel1Bit) return;
    RotateNearest<TBitPixels>(bitmap, fillBit ? 1 : 0, angle, [&](int j, int m) {
        // Counts from 0, so the last row stays below 100: four rows report 0, 25, 50 and 75.
        if (progress.OnProgress) progress.OnProgress(progress.Sender, static_cast<int>(j * (100.0 / m)));
    });
}

void Rotate8BitNearestKernel(TPxBitmap& bitmap, uint8_t background, double angle) {
    if (bitmap.GetPixelFormat() != Pixel8Gray && bitmap.GetPixelFormat() != Pixel8Palette) return;
    RotateNearest<TBytePixels>(bitmap, background, angle, nullptr);
}

} // namespace sx
