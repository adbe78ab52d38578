#include "noise/inplacerows.h"

#include "noise/rowpool.h"
#include "platform/workblocks.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace sx {

int InPlaceBandCount(int height) {
    const int threads = FilterThreadCount();
    if (threads <= 1 || height <= 1) return 1;
    return std::min(height, threads * std::clamp(height / (128 * threads), 1, 4));
}

void InPlaceRows(TRGBTriple* const* rows, int width, int height, int reach,
                 const std::function<void(const TRGBTriple* const* window, TRGBTriple* out, int y)>& row) {
    if (width <= 0 || height <= 0 || reach < 0) return;
    // Nothing puts the input back: no stop request ends it halfway.
    const TRowStopScope unstoppable(nullptr);
    const int count = InPlaceBandCount(height);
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
    // Slot y - a + edge of `above`, y - e of `below`, y mod (edge + 1) of the ring.
    if (count > 1)
        ParallelBands(count, [&](int b) {
            const int a = begin(b), e = begin(b + 1);
            for (int y = std::max(0, a - edge); y < a; ++y)
                std::memcpy(above(b) + static_cast<size_t>(y - a + edge) * rowPx, rows[y], bytes);
            for (int y = e; y < std::min(height, e + edge); ++y)
                std::memcpy(below(b) + static_cast<size_t>(y - e) * rowPx, rows[y], bytes);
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
