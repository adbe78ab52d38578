#include "noise/inplacerows.h"

#include "noise/rowpool.h"
#include "platform/workblocks.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace sx {

namespace {

// Band rows of InPlaceRows: a band copies its edge rows, which cost about
// as much as a row's window sums, so bands are not short.
constexpr int kInPlaceMinRows = 32;

} // namespace

int InPlaceBandCount(int height, int reach, int minRows) {
    const int threads = FilterThreadCount();
    if (threads <= 1 || height <= 1) return 1;
    const int most = std::min(height / std::max({minRows, 4 * reach, 1}), 8 * threads);
    return most < threads ? std::max(most, 1) : most / threads * threads;
}

bool InPlaceBandsFit(int height, int reach) {
    const int threads = FilterThreadCount();
    return threads <= 1 || InPlaceBandCount(height, reach, kInPlaceMinRows) >= threads;
}

void InPlaceRows(TRGBTriple* const* rows, int width, int height, int reach,
                 const std::function<void(const TRGBTriple* const* window, TRGBTriple* out, int y)>& row) {
    if (width <= 0 || height <= 0 || reach < 0) return;
    // Nothing puts the input back: no stop request ends it halfway.
    const TRowStopScope unstoppable(nullptr);
    const int count = InPlaceBandCount(height, reach, kInPlaceMinRows);
    auto begin = [&](int b) { return static_cast<int>(static_cast<long long>(height) * b / count); };
    // Per band: the up to `edge` rows above it and below it that its windows
    // reach, then a ring of its own last edge + 1 input rows.
    const int edge = std::min(reach, height);
    const size_t rowPx = static_cast<size_t>(width), bytes = rowPx * sizeof(TRGBTriple);
    const size_t perBand = static_cast<size_t>(3 * edge + 1) * rowPx;
    // Everything a band uses is taken here, so that no band fails once others write.
    std::vector<TRGBTriple, TWorkAllocator<TRGBTriple>> store(perBand * static_cast<size_t>(count));
    const size_t side = 2 * static_cast<size_t>(reach) + 1;
    std::vector<const TRGBTriple*> windows(side * static_cast<size_t>(count));
    auto above = [&](int b) { return store.data() + perBand * static_cast<size_t>(b); };
    auto below = [&](int b) { return above(b) + static_cast<size_t>(edge) * rowPx; };
    auto ring = [&](int b) { return below(b) + static_cast<size_t>(edge) * rowPx; };
    // Slot y - a + edge of `above`, y - e of `below`, y mod (edge + 1) of the
    // ring. The store is filled by pages (its fresh pages faulted each by one
    // thread), the rings only faulted: their bands fill them.
    const size_t slots = static_cast<size_t>(3 * edge + 1);
    ForWorkPageRows({{store.data(), slots * static_cast<size_t>(count), bytes}}, [&](size_t, size_t k0, size_t k1) {
        for (size_t k = k0; k < k1; ++k) {
            const int b = static_cast<int>(k / slots), i = static_cast<int>(k % slots);
            const int y = i < edge ? begin(b) - edge + i : i < 2 * edge ? begin(b + 1) + i - edge : -1;
            TRGBTriple* const slot = store.data() + k * rowPx;
            if (y >= 0 && y < height && count > 1) std::memcpy(slot, rows[y], bytes);
            else slot[0] = TRGBTriple{};
        }
    });
    ParallelBands(count, [&](int b) {
        const int a = begin(b), e = begin(b + 1);
        const TRGBTriple** const window = windows.data() + side * static_cast<size_t>(b);
        for (int y = a; y < e; ++y) {
            TRGBTriple* const own = ring(b) + static_cast<size_t>(y % (edge + 1)) * rowPx;
            std::memcpy(own, rows[y], bytes);
            for (int k = 0; k <= 2 * reach; ++k) {
                const int i = std::clamp(y - reach + k, 0, height - 1);
                const TRGBTriple* p;
                if (i < a) p = above(b) + static_cast<size_t>(i - a + edge) * rowPx;
                else if (i <= y) p = ring(b) + static_cast<size_t>(i % (edge + 1)) * rowPx;
                else if (i < e) p = rows[i];
                else p = below(b) + static_cast<size_t>(i - e) * rowPx;
                window[k] = p;
            }
            row(window, rows[y], y);
        }
    });
}

} // namespace sx
