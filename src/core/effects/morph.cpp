#include "core/effects/morph.h"

#include "core/pxbitmap.h"
#include "core/pxhelpers.h"
#include "platform/rowpool.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace sx {

namespace {

// A pixel's rank in a pass: its gray level (inverted for a minimum pass)
// above its position, so that the greatest key is the extreme that comes
// first in scan order (the smaller row, then the smaller column).
constexpr int kPosBits = 24;
constexpr uint64_t kPosMask = (uint64_t{1} << kPosBits) - 1;

inline uint64_t Key(int level, int row, int col) {
    return uint64_t(level) << (2 * kPosBits) | (kPosMask - uint64_t(row)) << kPosBits | (kPosMask - uint64_t(col));
}

constexpr int kBlock = 32;  // rows of the vertical sweep between progress reports
constexpr int kStrip = 256; // columns of one vertical sweep

// The separable window maximum of the keys: along each row with a monotone
// queue, then down the columns with one queue per column, both clipped to the
// area. Keys are distinct, so the maximum is the extreme the scan finds first.
class TWindowMax {
public:
    TWindowMax(int w, int h, int r) : FW(w), FH(h), FR(r), FCap(2 * r + 2), FRows(size_t(w) * size_t(h)) {}

    void Rows(const std::vector<uint64_t>& keys) {
        ParallelRows(0, FH - 1, [&](int y, int) {
            const uint64_t* in = &keys[size_t(y) * size_t(FW)];
            uint64_t* out = &FRows[size_t(y) * size_t(FW)];
            std::vector<int> q(static_cast<size_t>(FW));
            int head = 0, tail = 0, pushed = -1;
            for (int x = 0; x < FW; ++x) {
                while (pushed < std::min(x + FR, FW - 1)) {
                    ++pushed;
                    while (tail > head && in[q[size_t(tail - 1)]] < in[pushed]) --tail;
                    q[size_t(tail++)] = pushed;
                }
                while (q[size_t(head)] < x - FR) ++head;
                out[x] = in[q[size_t(head)]];
            }
        });
        FQueue.assign(size_t(FW) * size_t(FCap), 0);
        FHead.assign(size_t(FW), 0);
        FTail.assign(size_t(FW), 0);
        FPushed.assign(size_t((FW + kStrip - 1) / kStrip), -1);
    }

    // Output rows y0..y1 (in order over successive calls) into out.
    void Columns(int y0, int y1, std::vector<uint64_t>& out) {
        ParallelRows(0, int(FPushed.size()) - 1, [&](int s, int) {
            const int c0 = s * kStrip, c1 = std::min(FW, c0 + kStrip);
            int& pushed = FPushed[size_t(s)];
            for (int y = y0; y <= y1; ++y) {
                while (pushed < std::min(y + FR, FH - 1)) {
                    ++pushed;
                    const uint64_t* in = &FRows[size_t(pushed) * size_t(FW)];
                    for (int x = c0; x < c1; ++x) {
                        int* q = &FQueue[size_t(x) * size_t(FCap)];
                        int& tail = FTail[size_t(x)];
                        while (tail > FHead[size_t(x)] && FRows[size_t(q[tail % FCap]) * size_t(FW) + size_t(x)] < in[x]) --tail;
                        q[++tail % FCap] = pushed;
                    }
                }
                uint64_t* o = &out[size_t(y - y0) * size_t(FW)];
                for (int x = c0; x < c1; ++x) {
                    const int* q = &FQueue[size_t(x) * size_t(FCap)];
                    int& head = FHead[size_t(x)];
                    while (q[(head + 1) % FCap] < y - FR) ++head;
                    o[x] = FRows[size_t(q[(head + 1) % FCap]) * size_t(FW) + size_t(x)];
                }
            }
        });
    }

private:
    int FW, FH, FR, FCap;
    std::vector<uint64_t> FRows;
    // Per column a ring of row indices: the queue holds slots head + 1..tail.
    std::vector<int> FQueue, FHead, FTail, FPushed;
};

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
    std::vector<TRGBTriple> colour(size_t(areaW) * size_t(areaH));
    std::vector<uint64_t> keys(colour.size()), block(size_t(kBlock) * size_t(areaW));
    for (int pass = 0; pass < passes; ++pass) {
        const bool isMax = maxPass[pass];
        for (int y = 0; y < areaH; ++y) {
            const TRGBTriple* row = bitmap.Scanline<TRGBTriple>(y1 + y) + x1;
            std::memcpy(&colour[size_t(y) * size_t(areaW)], row, size_t(areaW) * 3);
            for (int x = 0; x < areaW; ++x) {
                const int g = TripleToGray(row[x]);
                keys[size_t(y) * size_t(areaW) + size_t(x)] = Key(isMax ? g : 255 - g, y, x);
            }
        }
        TWindowMax window(areaW, areaH, r);
        window.Rows(keys);
        for (int y0 = 0; y0 < areaH; y0 += kBlock) {
            const int yEnd = std::min(areaH, y0 + kBlock) - 1;
            window.Columns(y0, yEnd, block);
            for (int y = y0; y <= yEnd; ++y) {
                TRGBTriple* row = bitmap.Scanline<TRGBTriple>(y1 + y) + x1;
                const uint64_t* k = &block[size_t(y - y0) * size_t(areaW)];
                for (int x = 0; x < areaW; ++x) {
                    // Level 0 in the key: nothing beyond the start value, the pixel stays.
                    if ((k[x] >> (2 * kPosBits)) == 0) continue;
                    const int wr = int(kPosMask - ((k[x] >> kPosBits) & kPosMask)), wc = int(kPosMask - (k[x] & kPosMask));
                    row[x] = colour[size_t(wr) * size_t(areaW) + size_t(wc)];
                }
                report(y1 + y, pass);
            }
        }
    }
}

} // namespace sx
