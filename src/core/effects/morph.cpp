#include "core/effects/morph.h"

#include "core/pxbitmap.h"
#include "core/pxhelpers.h"
#include "platform/rowpool.h"
#include "platform/workblocks.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace sx {

namespace {

// A pixel's rank in a pass: its gray level (inverted for a minimum pass)
// above its position, so that the greatest key is the extreme that comes
// first in scan order. Along a row the position is the column; down the
// columns each row offers one candidate, so there it is the row.
constexpr int kPosBits = 24;
constexpr uint32_t kPosMask = (uint32_t{1} << kPosBits) - 1;

inline uint32_t Key(int level, int pos) { return uint32_t(level) << kPosBits | (kPosMask - uint32_t(pos)); }
inline int Level(uint32_t key) { return int(key >> kPosBits); }
inline int Pos(uint32_t key) { return int(kPosMask - (key & kPosMask)); }

// The maximum over the window [max(i - r, 0), min(i + r, n - 1)] for every i,
// from maxima within aligned blocks of 2r + 1 (van Herk / Gil-Werman): a
// window meets at most two blocks, the suffix of one and the prefix of the
// next. at(i) gives element i's row of width values; the rows of the prefix
// and suffix maxima, and of the result, have the same width; the result may
// overwrite the input, which is read only before the first result row.
template <typename At, typename Out>
void WindowMax(int n, int r, int width, At at, uint32_t* pre, uint32_t* suf, Out out) {
    const int k = 2 * r + 1;
    const size_t w = size_t(width);
    const int blocks = (n + k - 1) / k;
    ParallelRows(0, blocks - 1, [&](int b, int) {
        const int b0 = b * k, b1 = std::min(n, b0 + k) - 1;
        for (int i = b0; i <= b1; ++i) {
            const uint32_t* v = at(i);
            uint32_t* p = &pre[size_t(i) * w];
            if (i == b0) std::memcpy(p, v, w * 4);
            else
                for (size_t x = 0; x < w; ++x) p[x] = std::max(p[x - w], v[x]);
        }
        for (int i = b1; i >= b0; --i) {
            const uint32_t* v = at(i);
            uint32_t* s = &suf[size_t(i) * w];
            if (i == b1) std::memcpy(s, v, w * 4);
            else
                for (size_t x = 0; x < w; ++x) s[x] = std::max(s[x + w], v[x]);
        }
    });
    ParallelRows(0, n - 1, [&](int i, int) {
        const int a = std::max(i - r, 0), b = std::min(i + r, n - 1);
        uint32_t* o = out(i);
        if (a / k != b / k) {
            const uint32_t* s = &suf[size_t(a) * w];
            const uint32_t* p = &pre[size_t(b) * w];
            for (size_t x = 0; x < w; ++x) o[x] = std::max(s[x], p[x]);
        } else if (a % k == 0) {
            std::memcpy(o, &pre[size_t(b) * w], w * 4); // a window from the block's start
        } else {
            std::memcpy(o, &suf[size_t(a) * w], w * 4); // a window to the block's (or the area's) end
        }
    });
}

// The same along one run of n values (no divisions: the position of the
// window's start in its block is counted along).
void WindowMaxRun(const uint32_t* in, uint32_t* out, int n, int r, std::vector<uint32_t>& pre,
                  std::vector<uint32_t>& suf) {
    const int k = 2 * r + 1;
    pre.resize(size_t(n));
    suf.resize(size_t(n));
    for (int b0 = 0; b0 < n; b0 += k) {
        const int b1 = std::min(n, b0 + k) - 1;
        pre[size_t(b0)] = in[b0];
        for (int i = b0 + 1; i <= b1; ++i) pre[size_t(i)] = std::max(pre[size_t(i - 1)], in[i]);
        suf[size_t(b1)] = in[b1];
        for (int i = b1 - 1; i >= b0; --i) suf[size_t(i)] = std::max(suf[size_t(i + 1)], in[i]);
    }
    int aMod = 0; // (window start) mod k
    for (int i = 0; i < n; ++i) {
        const int a = std::max(i - r, 0), b = std::min(i + r, n - 1);
        if (i - r > 0 && ++aMod == k) aMod = 0;
        if (b - a + aMod >= k) out[i] = std::max(suf[size_t(a)], pre[size_t(b)]);
        else out[i] = aMod == 0 ? pre[size_t(b)] : suf[size_t(a)];
    }
}

} // namespace

void MorphKernel(TPxBitmap& bitmap, int radius, int filterType, int x1, int y1, int x2, int y2,
                 const TPxProgressEvent& onProgress, void* sender) {
    if (bitmap.GetPixelFormat() != Pixel24RGB) return;
    bool maxPass[2];
    int passes = 2;
    switch (filterType) {
    case MorphMaximum: passes = 1, maxPass[0] = true; break;
    case MorphMinimum: passes = 1, maxPass[0] = false; break;
    case MorphOpening: maxPass[0] = false, maxPass[1] = true; break;
    case MorphClosing: maxPass[0] = true, maxPass[1] = false; break;
    default: return;
    }
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min(x2, bitmap.GetWidth());
    y2 = std::min(y2, bitmap.GetHeight());
    const int areaW = x2 - x1, areaH = y2 - y1;
    if (areaW <= 0 || areaH <= 0) return;
    const double factor = 100.0 / (areaH - 1 + 0.5) / passes;
    auto report = [&](int y, int pass) {
        if (onProgress) onProgress(sender, int((y - y1 + 1 + pass * areaH) * factor));
    };
    if (radius < 0 || areaW > int(kPosMask) || areaH > int(kPosMask)) {
        // Windows without pixels (or positions past the keys' range, which
        // no image reaches) keep the area.
        for (int pass = 0; pass < passes; ++pass)
            for (int y = y1; y < y2; ++y) report(y, pass);
        return;
    }
    const int r = std::min(radius, std::max(areaW, areaH));
    const size_t cells = size_t(areaW) * size_t(areaH);
    // Every cell is written before it is read: no clearing. Kept work blocks,
    // because first touches of fresh pages cost more than the passes.
    std::vector<TRGBTriple, TWorkAllocator<TRGBTriple>> colour(cells), result(cells);
    std::vector<uint32_t, TWorkAllocator<uint32_t>> keys(cells), across(cells), pre(cells), suf(cells);
    for (int pass = 0; pass < passes; ++pass) {
        const bool isMax = maxPass[pass];
        // The bitmap's rows are reached on this thread only (a mapped
        // bitmap's row pointers are not shared); the copies are split.
        for (int y = 0; y < areaH; ++y)
            std::memcpy(&colour[size_t(y) * size_t(areaW)], bitmap.Scanline<TRGBTriple>(y1 + y) + x1, size_t(areaW) * 3);
        ParallelRows(0, areaH - 1, [&](int y, int) {
            const TRGBTriple* row = &colour[size_t(y) * size_t(areaW)];
            uint32_t* k = &keys[size_t(y) * size_t(areaW)];
            for (int x = 0; x < areaW; ++x) {
                const int g = TripleToGray(row[x]);
                k[x] = Key(isMax ? g : 255 - g, x);
            }
        });
        // Along each row: the first extreme of each window's part in that row.
        std::vector<std::vector<uint32_t>> runs(2 * static_cast<size_t>(FilterThreadCount()));
        ParallelRows(0, areaH - 1, [&](int y, int worker) {
            std::vector<uint32_t>& p = runs[2 * size_t(worker)];
            std::vector<uint32_t>& s = runs[2 * size_t(worker) + 1];
            const uint32_t* in = &keys[size_t(y) * size_t(areaW)];
            uint32_t* out = &across[size_t(y) * size_t(areaW)];
            WindowMaxRun(in, out, areaW, r, p, s);
        });
        // Down the columns: each row's candidate ranked by its level and row.
        ParallelRows(0, areaH - 1, [&](int y, int) {
            const size_t at = size_t(y) * size_t(areaW);
            for (int x = 0; x < areaW; ++x) keys[at + size_t(x)] = Key(Level(across[at + size_t(x)]), y);
        });
        WindowMax(
            areaH, r, areaW, [&](int i) { return &keys[size_t(i) * size_t(areaW)]; }, pre.data(), suf.data(),
            [&](int i) { return &keys[size_t(i) * size_t(areaW)]; }); // read only while the blocks are made
        ParallelRows(0, areaH - 1, [&](int y, int) {
            TRGBTriple* o = &result[size_t(y) * size_t(areaW)];
            const uint32_t* d = &keys[size_t(y) * size_t(areaW)];
            for (int x = 0; x < areaW; ++x) {
                // Level 0: nothing beyond the start value, the pixel stays.
                if (Level(d[x]) == 0) {
                    o[x] = colour[size_t(y) * size_t(areaW) + size_t(x)];
                    continue;
                }
                const int wr = Pos(d[x]);
                const int wc = Pos(across[size_t(wr) * size_t(areaW) + size_t(x)]);
                o[x] = colour[size_t(wr) * size_t(areaW) + size_t(wc)];
            }
        });
        for (int y = 0; y < areaH; ++y) {
            std::memcpy(bitmap.Scanline<TRGBTriple>(y1 + y) + x1, &result[size_t(y) * size_t(areaW)], size_t(areaW) * 3);
            report(y1 + y, pass);
        }
    }
}

} // namespace sx
