#include "effects_oracle.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace sx::oracle {

namespace {

template <typename T>
struct Grid {
    int rows = 0, cols = 0;
    std::vector<T> cells;
    Grid(int r, int c) : rows(r), cols(c), cells(size_t(r) * size_t(c), T{}) {}
    T& operator()(int r, int c) { return cells[size_t(r) * size_t(cols) + size_t(c)]; }
};

struct Detector {
    int rows, cols, windowSize, thinFactor;
    double high = 0, low = 0, ratio;
    bool hysteresis;
    Grid<float>* g = nullptr;
    Grid<uint8_t>* edges = nullptr;

    // One line of the exponential filter: causal and anti-causal sums
    // completely, then the result.
    static void ISEF(std::vector<float>& x, double b) {
        const size_t n = x.size();
        const double b1 = (1 - b) / (1 + b), b2 = b * b1;
        std::vector<float> a(n), bb(n);
        a[0] = float(b1 * x[0]);
        for (size_t k = 1; k < n; ++k) a[k] = float(b1 * x[k] + b * a[k - 1]);
        bb[n - 1] = float(b2 * x[n - 1]);
        for (size_t k = n - 1; k-- > 0;) bb[k] = float(b2 * x[k] + b * bb[k + 1]);
        x[n - 1] = a[n - 1];
        for (size_t k = 0; k + 1 < n; ++k) x[k] = float(double(a[k]) + double(bb[k + 1]));
    }

    bool Inner(int r, int c) const { return 24 < r && r < rows - 25 && 24 < c && c < cols - 25; }

    bool IsCandidateEdge(Grid<uint8_t>& l, Grid<float>& s, int r, int c) {
        if (l(r, c) != 1) return false;
        if (l(r + 1, c) == 0) return double(s(r + 1, c)) - s(r - 1, c) > 0;
        if (l(r, c + 1) == 0) return double(s(r, c + 1)) - s(r, c - 1) > 0;
        if (l(r - 1, c) == 0) return double(s(r + 1, c)) - s(r - 1, c) < 0;
        if (l(r, c - 1) == 0) return double(s(r, c + 1)) - s(r, c - 1) < 0;
        return false;
    }

    float AdaptiveGradient(Grid<uint8_t>& l, Grid<float>& s, int r, int c) {
        const int h = windowSize / 2;
        double sum0 = 0, sum1 = 0;
        int count0 = 0, count1 = 0;
        for (int i = r - h; i <= r + h; ++i)
            for (int j = c - h; j <= c + h; ++j) {
                if (i < 0 || j < 0 || i >= rows || j >= cols) continue;
                if (l(i, j) != 0) {
                    sum1 += s(i, j);
                    ++count1;
                } else {
                    sum0 += s(i, j);
                    ++count0;
                }
            }
        const double m0 = sum0 != 0 ? sum0 / count0 : 0, m1 = sum1 != 0 ? sum1 / count1 : 0;
        return float(m0 - m1);
    }

    void EstimateThresholds() {
        double lo = std::fabs(double((*g)(20, 20))), hi = lo;
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c)
                if (Inner(r, c)) {
                    if ((*g)(r, c) > hi) hi = (*g)(r, c);
                    if ((*g)(r, c) < lo) lo = (*g)(r, c);
                }
        const double scale = 256.0 / (hi - lo + 1);
        int hist[256] = {};
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c)
                if (Inner(r, c)) {
                    int k = int(scale * ((*g)(r, c) - lo));
                    hist[k < 0 ? 0 : (k > 255 ? 255 : k)]++;
                }
        const double target = std::trunc(rows * ratio * cols);
        int k = 255;
        double count = hist[255];
        while (count < target) {
            k--;
            if (k < 0) break;
            count += hist[k];
        }
        high = k / scale + lo;
        low = high / 2;
    }

    bool TraceConnected(int r, int c, int level) {
        if (r < 0 || c < 0 || r >= rows || c >= cols) return false;
        if ((*edges)(r, c) != 0 || (*g)(r, c) == 0) return false;
        (*edges)(r, c) = (*g)(r, c) > low ? 1 : 255;
        const int next[8][2] = {{0, 1}, {0, -1}, {1, 1}, {1, 0}, {1, -1}, {-1, -1}, {-1, 0}, {-1, 1}};
        bool found = false;
        for (const auto& n : next)
            if (TraceConnected(r + n[0], c + n[1], level + 1)) {
                found = true;
                break;
            }
        if (found && level > 0 && thinFactor > 0 && level % thinFactor != 0) (*edges)(r, c) = 255;
        return true;
    }
};

} // namespace

void EdgeDetect(TPxBitmap& source, TPxBitmap& dest, int windowSize, double ratio, double smoothing, int thinFactor,
                bool hysteresis) {
    if (source.GetPixelFormat() != Pixel24RGB) return;
    const int w = source.GetWidth(), h = source.GetHeight();
    std::vector<int> gray(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            TRGBTriple t{};
            source.GetPixelRGB(x, y, t);
            gray[size_t(y) * size_t(w) + size_t(x)] = (t.rgbtRed * 21 + t.rgbtGreen * 71 + t.rgbtBlue * 8) / 100;
        }
    Detector d{h + 54, w + 54, windowSize, thinFactor, 0, 0, ratio, hysteresis};
    // The padded gray image as floats.
    Grid<float> f(d.rows, d.cols);
    for (int r = 0; r < d.rows; ++r)
        for (int c = 0; c < d.cols; ++c) {
            int sx = (c - 27) % w, sy = (r - 27) % h;
            if (sx < 0) sx += w;
            if (sy < 0) sy += h;
            f(r, c) = float(gray[size_t(sy) * size_t(w) + size_t(sx)]);
        }
    // Smoothing: each column, then each row.
    Grid<float> s = f;
    for (int c = 0; c < d.cols; ++c) {
        std::vector<float> line(size_t(d.rows));
        for (int r = 0; r < d.rows; ++r) line[size_t(r)] = f(r, c);
        Detector::ISEF(line, smoothing);
        for (int r = 0; r < d.rows; ++r) s(r, c) = line[size_t(r)];
    }
    for (int r = 0; r < d.rows; ++r) {
        std::vector<float> line(size_t(d.cols));
        for (int c = 0; c < d.cols; ++c) line[size_t(c)] = s(r, c);
        Detector::ISEF(line, smoothing);
        for (int c = 0; c < d.cols; ++c) s(r, c) = line[size_t(c)];
    }
    Grid<uint8_t> l(d.rows, d.cols);
    for (int r = 0; r < d.rows; ++r)
        for (int c = 0; c < d.cols; ++c) l(r, c) = d.Inner(r, c) && double(s(r, c)) - f(r, c) > 0 ? 1 : 0;
    Grid<float> g(d.rows, d.cols);
    for (int r = 0; r < d.rows; ++r)
        for (int c = 0; c < d.cols; ++c)
            if (24 < r && r < d.rows - 25 && 25 <= c && c <= d.cols - 26 && d.IsCandidateEdge(l, s, r, c))
                g(r, c) = d.AdaptiveGradient(l, s, r, c);
    Grid<uint8_t> edges(d.rows, d.cols);
    d.g = &g;
    d.edges = &edges;
    d.EstimateThresholds();
    if (!hysteresis) d.low = d.high;
    for (int r = 0; r < d.rows; ++r)
        for (int c = 0; c < d.cols; ++c)
            if (d.Inner(r, c) && g(r, c) > d.high) d.TraceConnected(r, c, 0);
    for (uint8_t& e : edges.cells) e = e == 255 ? 0 : e;
    for (uint8_t& e : edges.cells) e = e != 0 ? 0 : 255;
    dest.Allocate(w, h, Pixel1Bit);
    for (int y = 0; y < h; ++y) {
        uint8_t* row = dest.Scanline(y);
        std::memset(row, 0, size_t(dest.GetRowLen()));
        for (int x = 0; x < w; ++x) {
            const bool white = y == h - 1 || x == 0 || edges(y + 27, x + 27) != 0;
            if (white) row[x >> 3] |= uint8_t(0x80 >> (x & 7));
        }
    }
}

} // namespace sx::oracle
