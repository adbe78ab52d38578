#pragma once
// Shared pieces of the effect and frequency-domain tests: 24-bit images from
// functions, random images, and their pixels read back.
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

using sx::TPxBitmap;

// A 24-bit image of colour(x, y) = 0xRRGGBB; row padding zeroed.
inline std::unique_ptr<TPxBitmap> Image24(int w, int h, const std::function<uint32_t(int x, int y)>& colour) {
    auto b = std::make_unique<TPxBitmap>();
    b->Allocate(w, h, sx::Pixel24RGB);
    for (int y = 0; y < h; ++y) {
        uint8_t* row = b->Scanline(y);
        std::memset(row, 0, size_t(b->GetRowLen()));
        for (int x = 0; x < w; ++x) {
            const uint32_t c = colour(x, y);
            row[3 * x] = uint8_t(c);
            row[3 * x + 1] = uint8_t(c >> 8);
            row[3 * x + 2] = uint8_t(c >> 16);
        }
    }
    return b;
}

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

// Every byte of every row, padding included.
inline std::vector<uint8_t> Bytes(TPxBitmap& b) {
    std::vector<uint8_t> v;
    for (int y = 0; y < b.GetHeight(); ++y) {
        const uint8_t* row = b.Scanline(y);
        v.insert(v.end(), row, row + b.GetRowLen());
    }
    return v;
}

// A 1-bit image as rows of '0' (black) and '1' (white).
inline std::vector<std::string> BitRows(TPxBitmap& b) {
    std::vector<std::string> rows;
    for (int y = 0; y < b.GetHeight(); ++y) {
        const uint8_t* row = b.Scanline(y);
        std::string r;
        for (int x = 0; x < b.GetWidth(); ++x) r += (row[x >> 3] & (0x80 >> (x & 7))) ? '1' : '0';
        rows.push_back(r);
    }
    return rows;
}

// A copy in heap storage whatever the default (the references read pixel by pixel).
inline std::unique_ptr<TPxBitmap> HeapCopy(TPxBitmap& source) {
    auto b = std::make_unique<TPxBitmap>();
    b->SetMemoryThreshold(UINT64_MAX / 2);
    b->AssignBitmap(source);
    return b;
}

} // namespace effectstest
