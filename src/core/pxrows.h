#pragma once
// Rows of a bitmap from the filter threads. The rows of a heap or platform
// bitmap stay put, so their pointers are taken once on the calling thread
// and shared; a mapped bitmap's row pointer is valid only until its next row
// access, so its rows are visited in order on the calling thread.
#include "core/pxbitmap.h"
#include "platform/rowpool.h"

#include <vector>

namespace sx {

inline bool RowsStayPut(const TPxBitmap& bitmap) { return bitmap.GetLocation() != LocationMappedFile; }

// fn(row y as T*, y - first, worker) for y = first..last (worker 0 for a
// mapped bitmap).
template <typename T = uint8_t, typename F>
void ForBitmapRows(TPxBitmap& bitmap, int first, int last, F&& fn) {
    if (last < first) return;
    if (!RowsStayPut(bitmap)) {
        for (int y = first; y <= last; ++y) fn(bitmap.Scanline<T>(y), y - first, 0);
        return;
    }
    std::vector<T*> rows(static_cast<size_t>(last - first + 1));
    for (int y = first; y <= last; ++y) rows[static_cast<size_t>(y - first)] = bitmap.Scanline<T>(y);
    ParallelRows(first, last, [&](int y, int worker) { fn(rows[static_cast<size_t>(y - first)], y - first, worker); });
}

} // namespace sx
