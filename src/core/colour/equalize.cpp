#include "core/colour/equalize.h"

#include "core/colour/area.h"
#include "core/colour/histogram.h"
#include "core/pxbitmap.h"
#include "core/pxhelpers.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace sx {

TEqualizeLevels EqualizeLevels(const std::array<int32_t, 256>& grayCounts, int64_t pixels) {
    // Fewer than 256 pixels would give a step of 0, and the walk would not end.
    const int64_t avg = std::max<int64_t>(1, pixels / 256);
    TEqualizeLevels levels;
    int64_t sum = 0, level = 0;
    for (int k = 0; k < 256; ++k) {
        levels.Left[static_cast<size_t>(k)] = static_cast<uint8_t>(std::min<int64_t>(level, 255));
        sum += grayCounts[static_cast<size_t>(k)];
        if (sum > avg) {
            const int64_t steps = (sum - 1) / avg; // the while loop's count, at once
            sum -= steps * avg;
            level += steps;
        }
        levels.Right[static_cast<size_t>(k)] = static_cast<uint8_t>(std::min<int64_t>(level, 255));
    }
    return levels;
}

void EqualizeKernel(TPxBitmap& bitmap, int x1, int y1, int x2, int y2, const TPxProgressEvent& onProgress,
                    void* sender) {
    if (!Clip24Area(bitmap, x1, y1, x2, y2)) return;
    const int width = bitmap.GetWidth(), height = bitmap.GetHeight();
    TGrayHistogram gray;
    GrayHistogram(bitmap, gray);
    const TEqualizeLevels levels = EqualizeLevels(gray, int64_t(width) * height);
    const uint8_t* left = levels.Left.data();
    const uint8_t* right = levels.Right.data();
    const uint8_t* const tables[2] = {left, right};

    // Pixels x1 - 1 .. x2 of three source rows, the edge pixel standing in
    // beyond the image, kept as copies: a row is copied before its result
    // overwrites it, so the results go straight into the image.
    const int n = x2 - x1;
    const size_t rowBytes = static_cast<size_t>(n + 2) * 3;
    std::vector<uint8_t> rows[3];
    for (auto& r : rows) r.resize(rowBytes);
    auto load = [&](int slot, int y) {
        const uint8_t* src = bitmap.Scanline<uint8_t>(std::clamp(y, 0, height - 1));
        uint8_t* dst = rows[slot].data();
        std::memcpy(dst, src + 3 * std::max(x1 - 1, 0), 3);
        std::memcpy(dst + 3, src + 3 * x1, static_cast<size_t>(n) * 3);
        std::memcpy(dst + 3 * (n + 1), src + 3 * std::min(x2, width - 1), 3);
    };
    // Vertical sums of the three rows, then the 3 x 3 means of the area's pixels.
    std::vector<uint16_t> vsum(rowBytes);
    std::vector<uint8_t> mean(static_cast<size_t>(n) * 3);
    const TPxRowProgress progress(onProgress, sender, y1, y2);
    load(0, y1 - 1);
    load(1, y1);
    for (int y = y1; y < y2; ++y) {
        const int above = (y - y1) % 3, mid = (y - y1 + 1) % 3, below = (y - y1 + 2) % 3;
        load(below, y + 1);
        const uint8_t *ra = rows[above].data(), *rm = rows[mid].data(), *rb = rows[below].data();
        uint16_t* v = vsum.data();
        for (size_t i = 0; i < rowBytes; ++i) v[i] = static_cast<uint16_t>(ra[i] + rm[i] + rb[i]);
        uint8_t* m = mean.data();
        for (size_t i = 0; i < mean.size(); ++i) m[i] = static_cast<uint8_t>((v[i] + v[i + 3] + v[i + 6]) / 9u);
        uint8_t* out = bitmap.Scanline<uint8_t>(y) + 3 * x1;
        // The pixel through the left or right table, or the mean where its
        // mean's gray lies between its own gray's two levels.
        for (int j = 0; j < n; ++j) {
            const uint8_t* p = rm + 3 * (j + 1);
            const uint8_t* mj = m + 3 * j;
            const int g = (p[2] * 21 + p[1] * 71 + p[0] * 8) / 100;
            const int a = (mj[2] * 21 + mj[1] * 71 + mj[0] * 8) / 100;
            const int lo = left[g], hi = right[g];
            // Selected by masks: the choice follows the picture, which no
            // branch predictor does.
            const unsigned differ = lo != hi;
            const uint8_t useMean = static_cast<uint8_t>(-(differ & (a <= hi) & (a >= lo)));
            const uint8_t* table = tables[differ & (a > hi)];
            uint8_t* o = out + 3 * j;
            for (int k = 0; k < 3; ++k) {
                const uint8_t t = table[p[k]];
                o[k] = static_cast<uint8_t>(t ^ ((t ^ mj[k]) & useMean));
            }
        }
        progress.Row(y);
    }
}

} // namespace sx
