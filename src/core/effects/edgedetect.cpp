/*
 * Finds edges in a 24-bit image and writes them as a 1-bit image. The gray image, wrapped around a
 * margin, is smoothed by a two-sided exponential filter; cells where the smoothed value exceeds
 * the original form a binary map, and its borders are the edge candidates. Each candidate gets a
 * contrast as strength, a histogram of the strengths sets the thresholds, and chains are followed
 * from the strong cells. The stages have to run in this order because the float image f is reused
 * for the strengths once the binary map exists.
 */
#include "core/effects/edgedetect.h"

#include "core/pxbitmap.h"
#include "core/pxhelpers.h"
#include "core/resample/workbitmap.h"
#include "platform/rowpool.h"
#include "platform/workblocks.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace sx {

namespace {

constexpr int kStrip = 64; // columns of one strip of the vertical smoothing

struct EdgeDetectParams {
    int Width = 0;
    int Height = 0;
    double Smoothing = 0;
    double High = 0;
    double Low = 0;
    double Ratio = 0;
    int WindowSize = 0;
    bool Hysteresis = false;
    // Size of the padded image, the margin on both sides included; the stages work in these
    // coordinates.
    int Rows = 0;
    int Cols = 0;
    int ThinFactor = 0;
    TPxWorkBitmap* Gradient = nullptr;
    TPxWorkBitmap* Edges = nullptr;
    TPxProgressRec Progress;
};

void Step(EdgeDetectParams& p, int k) {
    if (p.Progress.OnProgress) p.Progress.OnProgress(p.Progress.Sender, k * 100 / 6);
}

// The gray image wrapped around the margin, as floats.
void EmbedWrapped(TPxBitmap& source, const EdgeDetectParams& p, TPxWorkBitmap& f) {
    const int w = p.Width, h = p.Height;
    std::vector<uint8_t, TWorkAllocator<uint8_t>> gray(size_t(w) * size_t(h)); // written whole
    for (int y = 0; y < h; ++y) {
        const TRGBTriple* row = source.Scanline<TRGBTriple>(y);
        uint8_t* g = gray.data() + size_t(y) * size_t(w);
        for (int x = 0; x < w; ++x) g[x] = uint8_t(TripleToGray(row[x]));
    }
    // Column c of the padded image shows column (c - margin) mod w.
    std::vector<int> column(size_t(p.Cols));
    // Adding w and taking the remainder again handles the negative remainders of C++: -3 with w =
    // 10 stays -3, then becomes 7. An image narrower than the margin repeats more often.
    for (int c = 0; c < p.Cols; ++c) column[size_t(c)] = ((c - kEdgeMargin) % w + w) % w;
    ParallelRows(0, p.Rows - 1, [&](int r, int) {
        const uint8_t* g = gray.data() + size_t(((r - kEdgeMargin) % h + h) % h) * size_t(w);
        float* out = f.GetFloat(r, 0);
        for (int c = 0; c < p.Cols; ++c) out[c] = g[column[size_t(c)]];
    });
}

// The recursive exponential filter down the columns of x into y: strips of
// columns at a time, the anti-causal sums of a strip kept whole, the causal
// one as a running row.
void ISEFVertical(const TPxWorkBitmap& x, TPxWorkBitmap& y, double b) {
    // A cell at distance d gets the weight b1 * b^d on either side: the causal sum includes the
    // row itself, the other one begins a row further on, which is why it starts from b2 = b * b1.
    // Away from the borders the weights add up to 1. With b = 0.5 the row itself counts 1/3, its
    // neighbours 1/6 each, the next ones 1/12.
    const double b1 = (1.0 - b) / (1.0 + b), b2 = b * b1;
    const int rows = x.Height(), cols = x.Width();
    const int strips = (cols + kStrip - 1) / kStrip;
    ParallelRows(0, strips - 1, [&](int s, int) {
        const int c0 = s * kStrip, n = std::min(kStrip, cols - c0);
        std::vector<float> back(size_t(rows) * kStrip), causal(kStrip);
        float* bk = back.data() + size_t(rows - 1) * kStrip;
        const float* xr = x.GetFloat(rows - 1, c0);
        for (int c = 0; c < n; ++c) bk[c] = float(b2 * double(xr[c]));
        for (int k = rows - 2; k >= 0; --k) {
            float* cur = back.data() + size_t(k) * kStrip;
            const float* next = cur + kStrip;
            xr = x.GetFloat(k, c0);
            for (int c = 0; c < n; ++c) cur[c] = float(b2 * double(xr[c]) + b * double(next[c]));
        }
        xr = x.GetFloat(0, c0);
        for (int c = 0; c < n; ++c) causal[size_t(c)] = float(b1 * double(xr[c]));
        for (int k = 0;; ++k) {
            float* out = y.GetFloat(k, c0);
            if (k == rows - 1) {
                std::memcpy(out, causal.data(), size_t(n) * sizeof(float));
                break;
            }
            const float* nb = back.data() + size_t(k + 1) * kStrip;
            for (int c = 0; c < n; ++c) out[c] = float(double(causal[size_t(c)]) + double(nb[c]));
            xr = x.GetFloat(k + 1, c0);
            for (int c = 0; c < n; ++c) causal[size_t(c)] = float(b1 * double(xr[c]) + b * double(causal[size_t(c)]));
        }
    });
}

// The same filter along each row, in place.
void ISEFHorizontal(TPxWorkBitmap& s, double b) {
    const double b1 = (1.0 - b) / (1.0 + b), b2 = b * b1;
    const int cols = s.Width();
    std::vector<std::vector<float>> backs(static_cast<size_t>(FilterThreadCount()));
    ParallelRows(0, s.Height() - 1, [&](int r, int worker) {
        std::vector<float>& back = backs[size_t(worker)];
        back.resize(size_t(cols));
        float* x = s.GetFloat(r, 0);
        back[size_t(cols - 1)] = float(b2 * double(x[cols - 1]));
        for (int k = cols - 2; k >= 0; --k) back[size_t(k)] = float(b2 * double(x[k]) + b * double(back[size_t(k + 1)]));
        float a = float(b1 * double(x[0]));
        for (int k = 0; k < cols - 1; ++k) {
            // Kept apart because the old a is still needed for x[k]; x[k + 1] holds its input
            // until the next round.
            const float next = float(b1 * double(x[k + 1]) + b * double(a));
            x[k] = float(double(a) + double(back[size_t(k + 1)]));
            a = next;
        }
        x[cols - 1] = a;
    });
}

// l gets 1 where the smoothed value lies above the original, the darker side of an edge, and 0
// elsewhere. The outline stays 0 so that the later neighbour tests keep inside the image.
void BandLimitedLaplacian(const EdgeDetectParams& p, const TPxWorkBitmap& f, const TPxWorkBitmap& s,
                          TPxWorkBitmap& l) {
    ParallelRows(0, p.Rows - 1, [&](int r, int) {
        uint8_t* out = l.GetByte(r, 0);
        std::memset(out, 0, size_t(p.Cols));
        if (r <= kEdgeOutline - 1 || r >= p.Rows - kEdgeOutline) return;
        const float* fr = f.GetFloat(r, 0);
        const float* sr = s.GetFloat(r, 0);
        for (int c = kEdgeOutline; c < p.Cols - kEdgeOutline; ++c) out[c] = double(sr[c]) - double(fr[c]) > 0 ? 1 : 0;
    });
}

// A cell counts when it is 1, touches a 0 and s rises towards that 0. The neighbours are tried
// below, right, above, left, and the first 0 decides alone, even if a later one would pass.
bool IsCandidateEdge(const TPxWorkBitmap& l, const TPxWorkBitmap& s, int r, int c) {
    if (*l.GetByte(r, c) != 1) return false;
    auto S = [&](int i, int j) { return double(*s.GetFloat(i, j)); };
    if (*l.GetByte(r + 1, c) == 0) return S(r + 1, c) - S(r - 1, c) > 0;
    if (*l.GetByte(r, c + 1) == 0) return S(r, c + 1) - S(r, c - 1) > 0;
    if (*l.GetByte(r - 1, c) == 0) return S(r + 1, c) - S(r - 1, c) < 0;
    if (*l.GetByte(r, c - 1) == 0) return S(r, c + 1) - S(r, c - 1) < 0;
    return false;
}

// Mean of s over the window's 0 cells minus the mean over its 1 cells, a measure of contrast
// across the edge. The window reaches WindowSize / 2 to each side, so 6 and 7 both give 7 x 7, and
// is cut at the image border.
float AdaptiveGradient(const EdgeDetectParams& p, const TPxWorkBitmap& l, const TPxWorkBitmap& s, int r, int c) {
    const int h = p.WindowSize / 2;
    double sum0 = 0, sum1 = 0;
    int count0 = 0, count1 = 0;
    const int c0 = std::max(c - h, 0), c1 = std::min(c + h, p.Cols - 1);
    for (int i = std::max(r - h, 0); i <= std::min(r + h, p.Rows - 1); ++i) {
        const uint8_t* lr = l.GetByte(i, 0);
        const float* sr = s.GetFloat(i, 0);
        for (int j = c0; j <= c1; ++j) {
            if (lr[j] != 0) {
                sum1 += double(sr[j]);
                ++count1;
            } else {
                sum0 += double(sr[j]);
                ++count0;
            }
        }
    }
    // A sum other than 0 implies a count above 0, so neither division is by zero.
    return float((sum0 != 0 ? sum0 / count0 : 0.0) - (sum1 != 0 ? sum1 / count1 : 0.0));
}

// g may be the image that l was made from, since only s and l are read here. 0 means no edge, and
// TraceConnected relies on that.
void LocateZeroCrossings(const EdgeDetectParams& p, TPxWorkBitmap& g, const TPxWorkBitmap& s,
                         const TPxWorkBitmap& l) {
    ParallelRows(0, p.Rows - 1, [&](int r, int) {
        float* out = g.GetFloat(r, 0);
        std::fill(out, out + p.Cols, 0.0f);
        if (r <= kEdgeOutline - 1 || r >= p.Rows - kEdgeOutline) return;
        for (int c = kEdgeOutline; c <= p.Cols - kEdgeOutline - 1; ++c)
            if (IsCandidateEdge(l, s, r, c)) out[c] = AdaptiveGradient(p, l, s, r, c);
    });
}

void EstimateThresholds(EdgeDetectParams& p) {
    const TPxWorkBitmap& g = *p.Gradient;
    double lo = std::fabs(double(*g.GetFloat(20, 20))), hi = lo;
    for (int r = kEdgeOutline; r < p.Rows - kEdgeOutline; ++r) {
        const float* gr = g.GetFloat(r, 0);
        for (int c = kEdgeOutline; c < p.Cols - kEdgeOutline; ++c) {
            const double v = gr[c];
            if (v > hi) hi = v;
            if (v < lo) lo = v;
        }
    }
    // The 1.0 keeps the divisor above 0 when all strengths are equal. With lo = 0 and hi = 255 the
    // scale is 1 and a strength of 200 falls into bin 200.
    const double scale = 256.0 / (hi - lo + 1.0);
    std::vector<int64_t> hist(256, 0);
    for (int r = kEdgeOutline; r < p.Rows - kEdgeOutline; ++r) {
        const float* gr = g.GetFloat(r, 0);
        for (int c = kEdgeOutline; c < p.Cols - kEdgeOutline; ++c)
            ++hist[size_t(std::clamp(int(scale * (double(gr[c]) - lo)), 0, 255))];
    }
    // The number of cells to collect from the strongest bins down: 100 x 200 cells with Ratio 0.01
    // ask for 200.
    const double target = std::trunc(double(p.Rows) * p.Ratio * double(p.Cols));
    int bin = 255;
    double count = double(hist[255]);
    while (count < target) {
        --bin;
        // Too large a target runs out of bins; bin is then -1 and High falls below lo.
        if (bin < 0) break;
        count += double(hist[size_t(bin)]);
    }
    p.High = bin / scale + lo;
    p.Low = p.High / 2;
}

// The chain from (r, c): each cell goes on with its first neighbour that
// takes it, and a neighbour that does not changes nothing, so the recursion
// of the method is a walk forward. The thinning rule marks a cell once its
// successor is known, which the walk's later tests cannot tell from 1.
void TraceConnected(EdgeDetectParams& p, int r, int c) {
    static const int kNext[8][2] = {{0, 1}, {0, -1}, {1, 1}, {1, 0}, {1, -1}, {-1, -1}, {-1, 0}, {-1, 1}};
    TPxWorkBitmap& e = *p.Edges;
    const TPxWorkBitmap& g = *p.Gradient;
    auto takes = [&](int i, int j) {
        // Cells already marked, 1 or 255, are refused, so the walk cannot loop.
        return i >= 0 && j >= 0 && i < p.Rows && j < p.Cols && *e.GetByte(i, j) == 0 && *g.GetFloat(i, j) != 0;
    };
    if (!takes(r, c)) return;
    for (int level = 0;; ++level) {
        uint8_t& cell = *e.GetByte(r, c);
        // 255 marks a visited cell that is too weak; it blocks a second visit, and ThresholdEdges
        // clears it at the end. The walk goes on past it.
        cell = double(*g.GetFloat(r, c)) > p.Low ? 1 : 255;
        int k = 0;
        while (k < 8 && !takes(r + kNext[k][0], c + kNext[k][1])) ++k;
        if (k == 8) return;
        // With ThinFactor 3, levels 3, 6, 9 keep their mark and those between become 255; the
        // first and the last cell of a chain are spared.
        if (level > 0 && p.ThinFactor > 0 && level % p.ThinFactor != 0) cell = 255;
        r += kNext[k][0];
        c += kNext[k][1];
    }
}

void ThresholdEdges(EdgeDetectParams& p) {
    EstimateThresholds(p);
    if (!p.Hysteresis) p.Low = p.High;
    TPxWorkBitmap& e = *p.Edges;
    for (int r = 0; r < p.Rows; ++r) std::memset(e.GetByte(r, 0), 0, size_t(p.Cols));
    for (int r = kEdgeOutline; r < p.Rows - kEdgeOutline; ++r)
        for (int c = kEdgeOutline; c < p.Cols - kEdgeOutline; ++c)
            if (double(*p.Gradient->GetFloat(r, c)) > p.High) TraceConnected(p, r, c);
    for (int r = 0; r < p.Rows; ++r) {
        uint8_t* row = e.GetByte(r, 0);
        for (int c = 0; c < p.Cols; ++c)
            if (row[c] == 255) row[c] = 0;
    }
}

void ISEFEdgeDetector(EdgeDetectParams& p, TPxWorkBitmap& f, TPxWorkBitmap& edges) {
    Step(p, 1); // the float image is the padded gray image already
    TPxWorkBitmap s(p.Cols, p.Rows, 32);
    ISEFVertical(f, s, p.Smoothing);
    ISEFHorizontal(s, p.Smoothing);
    Step(p, 2);
    TPxWorkBitmap l(p.Cols, p.Rows, 8);
    BandLimitedLaplacian(p, f, s, l);
    Step(p, 3);
    LocateZeroCrossings(p, f, s, l);
    s.FreeData();
    l.FreeData();
    Step(p, 4);
    p.Gradient = &f;
    p.Edges = &edges;
    ThresholdEdges(p);
    Step(p, 5);
    // Edges become 0 and the background 255, the polarity EdgesToBitmap expects.
    for (int r = 0; r < p.Rows; ++r) {
        uint8_t* row = edges.GetByte(r, 0);
        for (int c = 0; c < p.Cols; ++c) row[c] = row[c] != 0 ? 0 : 255;
    }
    // p.Gradient still points at f, so nothing may read it from here on.
    f.FreeData();
    Step(p, 6);
}

void EdgesToBitmap(const EdgeDetectParams& p, const TPxWorkBitmap& edges, TPxBitmap& dest) {
    const int w = p.Width, h = p.Height;
    dest.Allocate(w, h, Pixel1Bit);
    for (int y = 0; y < h; ++y) {
        uint8_t* row = dest.Scanline(y);
        // The last row, like column 0 of the others, is set without asking the detector; bits past
        // w stay 0.
        if (y == h - 1) {
            std::memset(row, 0, size_t(dest.GetRowLen()));
            for (int x = 0; x < w; ++x) row[x >> 3] |= uint8_t(0x80 >> (x & 7));
            break;
        }
        std::memset(row, 0, size_t(dest.GetRowLen()));
        const uint8_t* e = edges.GetByte(y + kEdgeMargin, kEdgeMargin);
        row[0] = 0x80;
        // The leftmost pixel is the highest bit: x = 10 is 0x20 in byte 1.
        for (int x = 1; x < w; ++x)
            if (e[x] != 0) row[x >> 3] |= uint8_t(0x80 >> (x & 7));
    }
}

} // namespace

void EdgeDetectKernel(TPxBitmap& source, TPxBitmap& dest, int windowSize, double ratio, double smoothing,
                      int thinFactor, bool hysteresis, TPxProgressRec& progress) {
    // A refused source leaves dest as it was.
    if (source.GetPixelFormat() != Pixel24RGB || source.GetWidth() < 1 || source.GetHeight() < 1) return;
    EdgeDetectParams p;
    p.Width = source.GetWidth();
    p.Height = source.GetHeight();
    p.Smoothing = smoothing;
    p.Ratio = ratio;
    p.WindowSize = windowSize;
    p.Hysteresis = hysteresis;
    p.ThinFactor = thinFactor;
    p.Rows = p.Height + 2 * kEdgeMargin;
    p.Cols = p.Width + 2 * kEdgeMargin;
    progress.Per1 = 100.0 / 6;
    p.Progress = progress;
    TPxWorkBitmap f(p.Cols, p.Rows, 32);
    EmbedWrapped(source, p, f);
    TPxWorkBitmap edges(p.Cols, p.Rows, 8);
    ISEFEdgeDetector(p, f, edges);
    EdgesToBitmap(p, edges, dest);
}

} // namespace sx
