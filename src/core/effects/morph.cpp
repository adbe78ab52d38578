#include "core/effects/morph.h"

#include "core/pxbitmap.h"
#include "core/pxhelpers.h"
#include "core/pxrows.h"
#include "platform/rowpool.h"
#include "platform/workblocks.h"

#include <algorithm>
#include <cstring>
#include <functional>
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

// The winner of a window's part in a row: its rank's level above its
// colour, so that the pass down the columns needs nothing else.
inline uint32_t Winner(int level, const TRGBTriple& c) {
    return uint32_t(level) << kPosBits | uint32_t(c.rgbtRed) << 16 | uint32_t(c.rgbtGreen) << 8 | c.rgbtBlue;
}
inline TRGBTriple WinnerColour(uint32_t w) { return TRGBTriple{uint8_t(w), uint8_t(w >> 8), uint8_t(w >> 16)}; }

// The greatest key over the window [max(i - r, 0), min(i + r, n - 1)] of rows
// for every i, from maxima within aligned blocks of 2r + 1 (van Herk /
// Gil-Werman): a window meets at most two blocks, the suffix of one and the
// prefix of the next. Row i's keys are its winners' levels with i as the
// position; the rows of the prefix and suffix maxima have the same width.
// use(i, row) takes result row i (valid during the call), then report(i)
// follows in order on the calling thread.
template <typename Use>
void WindowMax(int n, int r, int width, const uint32_t* winners, uint32_t* pre, uint32_t* suf, Use use,
               const std::function<void(int)>& report) {
    const int k = 2 * r + 1;
    const size_t w = size_t(width);
    const int blocks = (n + k - 1) / k;
    ParallelRows(0, blocks - 1, [&](int b, int) {
        const int b0 = b * k, b1 = std::min(n, b0 + k) - 1;
        constexpr uint32_t kLevels = ~kPosMask;
        for (int i = b0; i <= b1; ++i) {
            const uint32_t* v = &winners[size_t(i) * w];
            const uint32_t pos = kPosMask - uint32_t(i);
            uint32_t* p = &pre[size_t(i) * w];
            if (i == b0)
                for (size_t x = 0; x < w; ++x) p[x] = (v[x] & kLevels) | pos;
            else
                for (size_t x = 0; x < w; ++x) p[x] = std::max(p[x - w], (v[x] & kLevels) | pos);
        }
        for (int i = b1; i >= b0; --i) {
            const uint32_t* v = &winners[size_t(i) * w];
            const uint32_t pos = kPosMask - uint32_t(i);
            uint32_t* s = &suf[size_t(i) * w];
            if (i == b1)
                for (size_t x = 0; x < w; ++x) s[x] = (v[x] & kLevels) | pos;
            else
                for (size_t x = 0; x < w; ++x) s[x] = std::max(s[x + w], (v[x] & kLevels) | pos);
        }
    });
    std::vector<std::vector<uint32_t>> both(static_cast<size_t>(FilterThreadCount()));
    ParallelRowsReported(0, n - 1, [&](int i, int worker) {
        const int a = std::max(i - r, 0), b = std::min(i + r, n - 1);
        if (a / k != b / k) {
            std::vector<uint32_t>& o = both[size_t(worker)];
            o.resize(w);
            const uint32_t* s = &suf[size_t(a) * w];
            const uint32_t* p = &pre[size_t(b) * w];
            for (size_t x = 0; x < w; ++x) o[x] = std::max(s[x], p[x]);
            use(i, o.data());
        } else if (a % k == 0) {
            use(i, &pre[size_t(b) * w]); // a window from the block's start
        } else {
            use(i, &suf[size_t(a) * w]); // a window to the block's (or the area's) end
        }
    }, report);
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
    const size_t w = size_t(areaW);
    // The area's rows: read and written by the filter threads when they stay
    // put, else copied in and out on this thread.
    const bool direct = RowsStayPut(bitmap);
    std::vector<TRGBTriple*> rows;
    if (direct)
        for (int y = y1; y < y2; ++y) rows.push_back(bitmap.Scanline<TRGBTriple>(y) + x1);
    // Every cell is written before it is read: no clearing. Kept work blocks,
    // because first touches of fresh pages cost more than the passes.
    std::vector<TRGBTriple, TWorkAllocator<TRGBTriple>> colour(direct ? 0 : cells), result(direct ? 0 : cells);
    std::vector<uint32_t, TWorkAllocator<uint32_t>> winners(cells), pre(cells), suf(cells);
    std::vector<std::vector<uint32_t>> runs(4 * static_cast<size_t>(FilterThreadCount()));
    for (int pass = 0; pass < passes; ++pass) {
        const bool isMax = maxPass[pass];
        if (!direct)
            for (int y = 0; y < areaH; ++y)
                std::memcpy(&colour[size_t(y) * w], bitmap.Scanline<TRGBTriple>(y1 + y) + x1, w * 3);
        // Along each row: the first extreme of each window's part in that row.
        ParallelRows(0, areaH - 1, [&](int y, int worker) {
            const TRGBTriple* row = direct ? rows[size_t(y)] : &colour[size_t(y) * w];
            std::vector<uint32_t>* scratch = &runs[4 * size_t(worker)];
            std::vector<uint32_t>& k = scratch[0];
            std::vector<uint32_t>& best = scratch[1];
            k.resize(w);
            best.resize(w);
            for (int x = 0; x < areaW; ++x) {
                const int g = TripleToGray(row[x]);
                k[size_t(x)] = Key(isMax ? g : 255 - g, x);
            }
            WindowMaxRun(k.data(), best.data(), areaW, r, scratch[2], scratch[3]);
            uint32_t* out = &winners[size_t(y) * w];
            for (int x = 0; x < areaW; ++x) out[x] = Winner(Level(best[size_t(x)]), row[Pos(best[size_t(x)])]);
        });
        // Down the columns, each result row made as its window maxima are.
        WindowMax(
            areaH, r, areaW, winners.data(), pre.data(), suf.data(),
            [&](int y, const uint32_t* d) {
                const TRGBTriple* own = direct ? rows[size_t(y)] : &colour[size_t(y) * w];
                TRGBTriple* o = direct ? rows[size_t(y)] : &result[size_t(y) * w];
                for (int x = 0; x < areaW; ++x) {
                    // Level 0: nothing beyond the start value, the pixel stays.
                    if (Level(d[x]) == 0) o[x] = own[x];
                    else o[x] = WinnerColour(winners[size_t(Pos(d[x])) * w + size_t(x)]);
                }
            },
            direct && onProgress ? std::function<void(int)>([&](int y) { report(y1 + y, pass); }) : nullptr);
        if (!direct)
            for (int y = 0; y < areaH; ++y) {
                std::memcpy(bitmap.Scanline<TRGBTriple>(y1 + y) + x1, &result[size_t(y) * w], w * 3);
                report(y1 + y, pass);
            }
    }
}

} // namespace sx
