#pragma once
// Rows of a geometry kernel in blocks on the row pool.
#include "platform/rowpool.h"

#include <algorithm>
#include <type_traits>

namespace sx {

constexpr int kGeometryBlock = 64;

// Rows 0..count - 1 in blocks of kGeometryBlock: load(y0, y1) and store(y0,
// y1) run on the calling thread (a mapped bitmap holds one row view at a
// time), work(y) or work(y, worker) on the row pool, then report(y) for
// every row of the block in order, so progress comes from the calling thread.
template <typename Load, typename Work, typename Store, typename Report>
void InRowBlocks(int count, Load load, Work work, Store store, Report report) {
    for (int y0 = 0; y0 < count; y0 += kGeometryBlock) {
        const int y1 = std::min(count, y0 + kGeometryBlock) - 1;
        load(y0, y1);
        ParallelRows(y0, y1, [&](int y, int worker) {
            if constexpr (std::is_invocable_v<Work&, int, int>) work(y, worker);
            else work(y);
        });
        store(y0, y1);
        for (int y = y0; y <= y1; ++y) report(y);
    }
}

} // namespace sx
