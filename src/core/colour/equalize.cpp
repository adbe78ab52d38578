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
    TPxHistogram histogram;
    HistogramKernel(bitmap, histogram, 0, 0, width, height);
    std::array<int32_t, 256> gray;
    for (int k = 0; k < 256; ++k) gray[static_cast<size_t>(k)] = histogram[static_cast<size_t>(k)].Gray;
    const TEqualizeLevels levels = EqualizeLevels(gray, int64_t(width) * height);
    const uint8_t* left = levels.Left.data();
    const uint8_t* right = levels.Right.data();

    // Columns x1 - 1 .. x2 (clamped) of three source rows, kept as copies so
    // that the image's rows are read once each; the results go to a work
    // bitmap of the area until every row has been read.
    const int cx1 = std::max(x1 - 1, 0), cx2 = std::min(x2 + 1, width); // copied columns
    const int cols = cx2 - cx1;
    std::vector<uint8_t> rows[3];
    for (auto& r : rows) r.resize(static_cast<size_t>(cols) * 3);
    auto load = [&](int slot, int y) {
        std::memcpy(rows[slot].data(), bitmap.Scanline<uint8_t>(std::clamp(y, 0, height - 1)) + 3 * cx1,
                    rows[slot].size());
    };
    // Vertical sums of the three rows per copied column and channel.
    std::vector<uint16_t> vsum(static_cast<size_t>(cols) * 3);
    TPxBitmap work;
    work.Allocate(x2 - x1, y2 - y1, Pixel24RGB);
    const TPxRowProgress progress(onProgress, sender, y1, y2);
    load(0, y1 - 1);
    load(1, y1);
    for (int y = y1; y < y2; ++y) {
        const int above = (y - y1) % 3, mid = (y - y1 + 1) % 3, below = (y - y1 + 2) % 3;
        load(below, y + 1);
        const uint8_t *ra = rows[above].data(), *rm = rows[mid].data(), *rb = rows[below].data();
        for (size_t i = 0; i < vsum.size(); ++i) vsum[i] = static_cast<uint16_t>(ra[i] + rm[i] + rb[i]);
        uint8_t* out = work.Scanline<uint8_t>(y - y1);
        for (int x = x1; x < x2; ++x) {
            const int c = x - cx1;
            const int cl = std::max(x - 1, 0) - cx1, cr = std::min(x + 1, width - 1) - cx1;
            const uint16_t* v = vsum.data();
            const unsigned mb = (v[3 * cl] + v[3 * c] + v[3 * cr]) / 9u;
            const unsigned mg = (v[3 * cl + 1] + v[3 * c + 1] + v[3 * cr + 1]) / 9u;
            const unsigned mr = (v[3 * cl + 2] + v[3 * c + 2] + v[3 * cr + 2]) / 9u;
            const uint8_t* p = rm + 3 * c;
            const int g = (p[2] * 21 + p[1] * 71 + p[0] * 8) / 100;
            const int a = static_cast<int>((mr * 21 + mg * 71 + mb * 8) / 100);
            uint8_t* o = out + 3 * (x - x1);
            const uint8_t* table = left[g] == right[g] ? left : a > right[g] ? right : a < left[g] ? left : nullptr;
            if (table != nullptr) {
                o[0] = table[p[0]];
                o[1] = table[p[1]];
                o[2] = table[p[2]];
            } else {
                o[0] = static_cast<uint8_t>(mb);
                o[1] = static_cast<uint8_t>(mg);
                o[2] = static_cast<uint8_t>(mr);
            }
        }
        progress.Row(y);
    }
    work.CopyRectTo(bitmap, 0, 0, x1, y1, x2 - x1, y2 - y1);
}

} // namespace sx
