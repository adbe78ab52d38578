#include "core/colour/equalize.h"

#include "core/colour/area.h"
#include "core/colour/colourrows.h"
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
    std::vector<uint16_t> sums(rowBytes);
    std::vector<uint8_t> mean(static_cast<size_t>(n) * 3);
    colourrows::TEqualizeRow* const equalize = colourrows::RowsBuild().Equalize;
    const TPxRowProgress progress(onProgress, sender, y1, y2);
    load(0, y1 - 1);
    load(1, y1);
    for (int y = y1; y < y2; ++y) {
        const int above = (y - y1) % 3, mid = (y - y1 + 1) % 3, below = (y - y1 + 2) % 3;
        load(below, y + 1);
        equalize(rows[above].data(), rows[mid].data(), rows[below].data(), n, levels.Left.data(), levels.Right.data(),
                 sums.data(), mean.data(), bitmap.Scanline<uint8_t>(y) + 3 * x1);
        progress.Row(y);
    }
}

} // namespace sx
