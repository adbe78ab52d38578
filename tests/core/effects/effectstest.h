#pragma once
// Shared pieces of the effect and frequency-domain tests: those of the colour
// tests, gray levels and random images.
#include "../colour/colourtest.h"
#include "core/pxbitmap.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace effectstest {

using colourtest::BitRows;
using colourtest::Bytes;
using colourtest::HeapCopy;
using colourtest::Image24;
using sx::TPxBitmap;

inline uint32_t Gray(int v) { return uint32_t(v) * 0x010101u; }

// Levels from a short list (ties, ends of the range) or the whole range;
// smooth: a few soft blobs, so that edges form long chains.
inline std::unique_ptr<TPxBitmap> RandomImage(int w, int h, unsigned seed, bool fewLevels, bool smooth = false) {
    std::mt19937 gen(seed);
    static const uint8_t levels[] = {0, 1, 2, 63, 64, 127, 128, 200, 254, 255};
    if (smooth) {
        const double cx = gen() % (w + 1), cy = gen() % (h + 1), r = 2 + gen() % (w + h + 1) / 3.0;
        return Image24(w, h, [&](int x, int y) {
            const double d = std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy));
            const int v = d < r ? 220 - int(d * 3) % 40 : 30 + (x * 7 + y * 3) % 20;
            return uint32_t(v) << 16 | uint32_t(255 - v) << 8 | uint32_t((v + gen() % 8) & 0xFF);
        });
    }
    auto level = [&] { return fewLevels ? levels[gen() % std::size(levels)] : uint8_t(gen()); };
    return Image24(w, h, [&](int, int) { return uint32_t(level()) << 16 | uint32_t(level()) << 8 | level(); });
}

} // namespace effectstest
