/*
 * Recomputes the edge detector, user filter, bump map, lens, wave and morphology in plain loops,
 * as expected results for the differential tests. The functions share no state, and each returns
 * without changes unless its source is 24-bit. The edge detector works on padded grids held by one
 * Detector, whose steps must run in order: smooth, mark, measure gradients, set thresholds, trace,
 * draw. The other effects change their bitmap in place, and first set aside whatever original
 * pixels or gray values they still need. The order of floating-point operations and the rounding
 * are part of the result, because the tests compare bytes.
 */
#include "effects_oracle.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

namespace sx::oracle {

namespace {

template <typename T>
struct Grid {
    int rows = 0, cols = 0;
    std::vector<T> cells;
    // Cells start at zero, and the detector relies on it: a zero gradient means no edge and a zero
    // in the edge grid means not visited.
    Grid(int r, int c) : rows(r), cols(c), cells(size_t(r) * size_t(c), T{}) {}
    T& operator()(int r, int c) { return cells[size_t(r) * size_t(cols) + size_t(c)]; }
};

// EdgeDetect fills this as an aggregate, so the order of the fields matters. g and edges point to
// grids owned by EdgeDetect and must be set before EstimateThresholds and TraceConnected run.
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
        // The weights of both sums add up to 1 on a long line: for b = 0.9 the causal part gives 1
        // / 1.9 = 0.526 and the other 0.9 / 1.9 = 0.474. Near the ends terms are missing and the
        // level drops, which the margin keeps away from the image.
        const double b1 = (1 - b) / (1 + b), b2 = b * b1;
        std::vector<float> a(n), bb(n);
        a[0] = float(b1 * x[0]);
        for (size_t k = 1; k < n; ++k) a[k] = float(b1 * x[k] + b * a[k - 1]);
        bb[n - 1] = float(b2 * x[n - 1]);
        for (size_t k = n - 1; k-- > 0;) bb[k] = float(b2 * x[k] + b * bb[k + 1]);
        // The last cell has nothing to its right, so the causal sum stands alone. The other cells
        // add bb[k + 1] and not bb[k], or their own value would count twice.
        x[n - 1] = a[n - 1];
        for (size_t k = 0; k + 1 < n; ++k) x[k] = float(double(a[k]) + double(bb[k + 1]));
    }

    // Covers the image and a ring of two cells around it. A 1x1 image has 55 rows, of which 25 to
    // 29 pass, with the pixel at 27. Neighbours at a distance of one therefore always exist.
    bool Inner(int r, int c) const { return 24 < r && r < rows - 25 && 24 < c && c < cols - 25; }

    // A cell marked 1 qualifies when the smoothed level rises towards a neighbour marked 0. The
    // first such neighbour, in the order below, right, above, left, decides alone, even if a later
    // one would have passed.
    bool IsCandidateEdge(Grid<uint8_t>& l, Grid<float>& s, int r, int c) {
        if (l(r, c) != 1) return false;
        if (l(r + 1, c) == 0) return double(s(r + 1, c)) - s(r - 1, c) > 0;
        if (l(r, c + 1) == 0) return double(s(r, c + 1)) - s(r, c - 1) > 0;
        if (l(r - 1, c) == 0) return double(s(r + 1, c)) - s(r - 1, c) < 0;
        if (l(r, c - 1) == 0) return double(s(r, c + 1)) - s(r, c - 1) < 0;
        return false;
    }

    // Mean smoothed level of the 0 cells minus that of the 1 cells in a square around the cell.
    // Window 7 gives h = 3 and 49 cells; an even 8 gives h = 4 and 81 cells.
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
        // A side without cells has the sum 0, so this test also prevents a division by zero. With
        // window 1 a candidate sees just itself, and the result is minus its own smoothed level.
        const double m0 = sum0 != 0 ? sum0 / count0 : 0, m1 = sum1 != 0 ? sum1 / count1 : 0;
        return float(m0 - m1);
    }

    void EstimateThresholds() {
        // Cell 20,20 lies in the margin, where no gradient is computed, so both limits start at 0
        // and the range always includes it.
        double lo = std::fabs(double((*g)(20, 20))), hi = lo;
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c)
                if (Inner(r, c)) {
                    if ((*g)(r, c) > hi) hi = (*g)(r, c);
                    if ((*g)(r, c) < lo) lo = (*g)(r, c);
                }
        // Adding 1 avoids dividing by zero on a flat image and keeps the top value inside the
        // table: lo = 0 and hi = 63 give scale 4 and bin 252.
        const double scale = 256.0 / (hi - lo + 1);
        int hist[256] = {};
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c)
                if (Inner(r, c)) {
                    int k = int(scale * ((*g)(r, c) - lo));
                    hist[k < 0 ? 0 : (k > 255 ? 255 : k)]++;
                }
        // The target counts the padded area, while the histogram holds inner cells alone. For
        // 40x30 and ratio 0.99 it is 7817 against 1496 cells, so the loop ends at k = -1 and high
        // falls one bin below lo.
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

    // Follows a chain depth first and returns true if this cell was newly taken. The mark is set
    // before the recursion, so no cell is entered twice. Cells at or below low get 255: they are
    // not drawn, but the chain continues through them.
    bool TraceConnected(int r, int c, int level) {
        if (r < 0 || c < 0 || r >= rows || c >= cols) return false;
        if ((*edges)(r, c) != 0 || (*g)(r, c) == 0) return false;
        (*edges)(r, c) = (*g)(r, c) > low ? 1 : 255;
        // Row step, then column step: right, left, the three below, the three above. The order is
        // part of the result, since the loop stops at the first neighbour that continues the
        // chain.
        const int next[8][2] = {{0, 1}, {0, -1}, {1, 1}, {1, 0}, {1, -1}, {-1, -1}, {-1, 0}, {-1, 1}};
        bool found = false;
        for (const auto& n : next)
            if (TraceConnected(r + n[0], c + n[1], level + 1)) {
                found = true;
                break;
            }
        // Runs after the rest of the chain is traced. With factor 2 the levels 1, 3, 5 are
        // dropped; the start and the last cell of a chain stay as marked. The value 255 still
        // counts as visited.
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
    // The margin is 27 cells on each of the four sides. Both thresholds stay 0 until
    // EstimateThresholds sets them.
    Detector d{h + 54, w + 54, windowSize, thinFactor, 0, 0, ratio, hysteresis};
    // The padded gray image as floats.
    Grid<float> f(d.rows, d.cols);
    for (int r = 0; r < d.rows; ++r)
        for (int c = 0; c < d.cols; ++c) {
            // The margin repeats the image, several times if it is small. The remainder keeps the
            // sign of the dividend: for w = 10 and c = 0, -27 % 10 is -7, and adding 10 gives
            // column 3.
            int sx = (c - 27) % w, sy = (r - 27) % h;
            if (sx < 0) sx += w;
            if (sy < 0) sy += h;
            f(r, c) = float(gray[size_t(sy) * size_t(w) + size_t(sx)]);
        }
    // Smoothing: each column, then each row.
    Grid<float> s = f;
    // Rows are filtered from the result of the columns. Swapping the two passes would round the
    // floats differently.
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
    // Marks cells that smoothing made brighter, which is the dark side of an edge. Everything
    // outside the inner region stays 0.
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
    // Must follow EstimateThresholds, which sets low itself. With both equal, chain cells that do
    // not exceed high are visited but not drawn.
    if (!hysteresis) d.low = d.high;
    // The scan order decides where chains start, and with it the levels that thinning counts.
    for (int r = 0; r < d.rows; ++r)
        for (int c = 0; c < d.cols; ++c)
            if (d.Inner(r, c) && g(r, c) > d.high) d.TraceConnected(r, c, 0);
    // Two passes turn the marks into colours: 1 becomes 0 (black), while 0 and 255 become 255
    // (white). The first must come first, or the undrawn cells marked 255 would turn black.
    for (uint8_t& e : edges.cells) e = e == 255 ? 0 : e;
    for (uint8_t& e : edges.cells) e = e != 0 ? 0 : 255;
    dest.Allocate(w, h, Pixel1Bit);
    for (int y = 0; y < h; ++y) {
        uint8_t* row = dest.Scanline(y);
        // The loop below just sets bits for white, so black pixels and the unused bits at the
        // row's end depend on this clearing.
        std::memset(row, 0, size_t(dest.GetRowLen()));
        for (int x = 0; x < w; ++x) {
            const bool white = y == h - 1 || x == 0 || edges(y + 27, x + 27) != 0;
            // The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1.
            if (white) row[x >> 3] |= uint8_t(0x80 >> (x & 7));
        }
    }
}

} // namespace sx::oracle

namespace sx::oracle {

namespace {

TRGBTriple Pixel(TPxBitmap& b, int x, int y) {
    TRGBTriple t{};
    b.GetPixelRGB(x, y, t);
    return t;
}

// Copies the triple as it lies in memory, so this works on 24-bit rows alone.
void SetPixel(TPxBitmap& b, int x, int y, TRGBTriple t) { std::memcpy(b.Scanline(y) + 3 * x, &t, 3); }

uint8_t Channel(const TRGBTriple& t, int ch) { return ch == 0 ? t.rgbtBlue : ch == 1 ? t.rgbtGreen : t.rgbtRed; }

void SetChannel(TRGBTriple& t, int ch, int v) {
    (ch == 0 ? t.rgbtBlue : ch == 1 ? t.rgbtGreen : t.rgbtRed) = uint8_t(v);
}

// The weights add up to 100, so white stays 255. Red 10, green 200, blue 30 give 14650 / 100 =
// 146, with the fraction cut off.
int Gray(const TRGBTriple& t) { return (t.rgbtRed * 21 + t.rgbtGreen * 71 + t.rgbtBlue * 8) / 100; }

// A heap copy: the references read pixel by pixel.
void HeapBitmap(TPxBitmap& copy, TPxBitmap& source) {
    // Has to precede the assignment, which is what allocates the pixels.
    copy.SetMemoryThreshold(UINT64_MAX / 2);
    copy.AssignBitmap(source);
}

} // namespace

void UserFilter(TPxBitmap& b, const TPxUserFilter& filter, int x1, int y1, int x2, int y2) {
    if (b.GetPixelFormat() != Pixel24RGB) return;
    const int W = b.GetWidth(), H = b.GetHeight();
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min(x2, W);
    y2 = std::min(y2, H);
    const int64_t divisor = filter.Divisor == 0 ? 1 : filter.Divisor;
    std::vector<std::vector<int64_t>> tables(9, std::vector<int64_t>(256));
    for (int k = 0; k < 9; ++k)
        for (int v = 0; v < 256; ++v) tables[size_t(k)][size_t(v)] = int64_t(filter.Weights[k]) * v;
    TPxBitmap work;
    work.SetMemoryThreshold(UINT64_MAX / 2);
    work.Allocate(W, H, Pixel24RGB);
    for (int y = y1; y < y2; ++y)
        for (int x = x1; x < x2; ++x) {
            // Neighbours are clamped to the image and not to the area, so pixels just outside the
            // area do take part.
            const int rows[3] = {std::clamp(y - 1, 0, H - 1), y, std::clamp(y + 1, 0, H - 1)};
            const int cols[3] = {std::max(x - 1, 0), x, std::min(x + 1, W - 1)};
            TRGBTriple out{};
            for (int ch = 0; ch < 3; ++ch) {
                int64_t sum = 0;
                for (int k = 0; k < 9; ++k) sum += tables[size_t(k)][Channel(Pixel(b, cols[k % 3], rows[k / 3]), ch)];
                // The division truncates towards zero before clamping: a sum of 100 with divisor
                // -3 gives -33 and ends as 0.
                SetChannel(out, ch, int(std::clamp<int64_t>(sum / divisor, 0, 255)));
            }
            SetPixel(work, x, y, out);
        }
    // Results were collected in a second bitmap so that filtered pixels never serve as neighbours.
    // An empty area is skipped here, as its width or height could be negative.
    if (x1 < x2 && y1 < y2) work.CopyRectTo(b, x1, y1, x1, y1, x2 - x1, y2 - y1);
}

void BumpMap(TPxBitmap& b, int lightX, int lightY, int lightWidth, int lightHeight, int percent, TRGBTriple colour,
             int x1, int y1, int x2, int y2) {
    if (b.GetPixelFormat() != Pixel24RGB || lightWidth == 0 || lightHeight == 0) return;
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    // Unlike x2 and y2, xe and ye are inclusive.
    const int xe = std::min(x2, b.GetWidth()) - 1, ye = std::min(y2, b.GetHeight()) - 1;
    int light[256][256];
    for (int i = 0; i < 256; ++i)
        for (int j = 0; j < 256; ++j) {
            const double u = (i - 128) / 128.0, v = (j - 128) / 128.0;
            // A cone of light: 255 at 128,128, falling to 0 at a distance of 128. Halfway,
            // light[64][128] is 0.5 * 256 = 128.
            light[i][j] = std::min(255, int(std::max(0.0, 1 - std::sqrt(u * u + v * v)) * 256));
        }
    TPxBitmap gray;
    gray.SetMemoryThreshold(UINT64_MAX / 2);
    gray.Allocate(b.GetWidth(), b.GetHeight(), Pixel8Gray);
    // Gray values are taken before any pixel changes, because the loop further down writes into
    // the same bitmap.
    for (int y = y1; y <= ye; ++y)
        for (int x = x1; x <= xe; ++x) gray.Scanline(y)[x] = uint8_t(Gray(Pixel(b, x, y)));
    auto g = [&](int x, int y) { return int(gray.Scanline(y)[x]); };
    for (int y = y1; y <= ye; ++y)
        for (int x = x1; x <= xe; ++x) {
            // Neighbours are clamped to the area here, as gray is filled nowhere else.
            const int gx = g(std::min(x + 1, xe), y) - g(std::max(x - 1, x1), y);
            const int gy = g(x, std::min(y + 1, ye)) - g(x, std::max(y - 1, y1));
            // For lightX 5, lightWidth 10 and x = 10 this is 5 / 10 * 128 = 64. On flat ground a
            // is then 64, and with ly = 0 the light is 128. At 50 percent w is 64, so a channel of
            // 100 under white light becomes 50 + 64 = 114.
            const int lx = int(std::trunc(double(x - lightX) / lightWidth * 128));
            const int ly = int(std::trunc(double(y - lightY) / lightHeight * 128));
            const int a = std::clamp(gx - lx + 128, 0, 255), bb = std::clamp(gy - ly + 128, 0, 255);
            const double w = double(light[a][bb] * (100 - percent)) / 100;
            TRGBTriple p = Pixel(b, x, y);
            for (int ch = 0; ch < 3; ++ch) {
                const double v = double(Channel(p, ch) * percent) / 100 + w * Channel(colour, ch) / 255;
                // nearbyint follows the current rounding mode; by default halves go to the even
                // number, so 114.5 gives 114.
                SetChannel(p, ch, std::clamp(int(std::nearbyint(v)), 0, 255));
            }
            SetPixel(b, x, y, p);
        }
}

void Lens(TPxBitmap& b, int x, int y, int width, int height, double refraction) {
    if (b.GetPixelFormat() != Pixel24RGB) return;
    const int W = b.GetWidth(), H = b.GetHeight();
    const int hw = width / 2, hh = height / 2;
    const int x1 = std::clamp(x - hw, 0, W - 1), y1 = std::clamp(y - hh, 0, H - 1);
    const int w = std::clamp(x + hw, 0, W - 1) - x1, h = std::clamp(y + hh, 0, H - 1) - y1;
    if (w < 2 || h < 2) return;
    TPxBitmap copy, result;
    HeapBitmap(copy, b);
    result.SetMemoryThreshold(UINT64_MAX / 2);
    result.Allocate(w, h, Pixel24RGB);
    // The half axes come from the clipped rectangle, so a lens over the border becomes a smaller
    // ellipse: centre 0,0 and size 40x40 on a 40x9 image give a = 10 and bb = 4.
    const double a = w / 2.0, bb = h / 2.0, n = std::max(refraction, 1.0);
    for (int c = 0; c < w; ++c) {
        const double dx = c - a + 0.5;
        for (int r = 0; r < h; ++r) {
            const double dy = bb - r - 0.5;
            int sx = x1 + c, sy = y1 + r;
            // The strict comparison limits the optics to points inside the ellipse. Pixels in the
            // corners keep their own position, so copying back the full rectangle leaves them
            // unchanged.
            if (bb * bb - bb * bb * dx * dx / (a * a) > dy * dy) {
                const double R = std::min(a, bb);
                const double z = std::sqrt((1 - dx * dx / (a * a) - dy * dy / (bb * bb)) * R * R);
                double proj[2];
                const double d[2] = {dx, dy};
                // Each axis is refracted separately by Snell's law. With n = 1 both angles agree,
                // the shift is 0 and the pixel maps to itself; the half-pixel offset in dx and dy
                // keeps tiny rounding errors from changing the truncated position.
                for (int i = 0; i < 2; ++i) {
                    const double alpha = std::acos(d[i] / std::sqrt(d[i] * d[i] + z * z));
                    const double theta1 = std::numbers::pi / 2 - alpha;
                    const double theta2 = std::asin(std::sin(theta1) * 1 / n);
                    const double t = std::numbers::pi / 2 - alpha - theta2;
                    proj[i] = d[i] - std::tan(t) * z;
                }
                const double px = x1 + std::trunc(a + proj[0]), py = y1 + std::trunc(bb - proj[1]);
                // A position that is not a number leaves the pixel in place. Clamping happens
                // before the conversion, so the value fits an int.
                if (!std::isnan(px)) sx = int(std::clamp(px, 0.0, double(W - 1)));
                if (!std::isnan(py)) sy = int(std::clamp(py, 0.0, double(H - 1)));
            }
            SetPixel(result, c, r, Pixel(copy, sx, sy));
        }
    }
    result.CopyRectTo(b, 0, 0, x1, y1, w, h);
}

void Wave(TPxBitmap& b, int amplitude, int wavelength, int phase, bool reflective) {
    if (b.GetPixelFormat() != Pixel24RGB || amplitude == 0 || wavelength == 0) return;
    const int W = b.GetWidth(), H = b.GetHeight();
    TPxBitmap copy, result;
    HeapBitmap(copy, b);
    result.SetMemoryThreshold(UINT64_MAX / 2);
    result.Allocate(W, H, Pixel24RGB);
    for (int y = 0; y < H; ++y) std::memcpy(result.Scanline(y), copy.Scanline(y), size_t(copy.GetRowLen()));
    const double cx = (W - 1) / 2.0, cy = (H - 1) / 2.0;
    double sxf = 1, syf = 1;
    // Stretches the shorter side so that the waves become ellipses fitted to the image: 40x9 gives
    // syf = 20 / 4.5 = 4.44.
    if (W / 2.0 < H / 2.0) sxf = (H / 2.0) / (W / 2.0);
    else if (W / 2.0 > H / 2.0) syf = (W / 2.0) / (H / 2.0);
    // One full wave spans twice the wavelength: 5 gives L = 10. A negative wavelength reverses the
    // direction of the phase.
    const double ph = phase * std::numbers::pi / 180, L = 2.0 * wavelength;
    // Storage order: row b is image row H - 1 - b; outside the image 0.
    auto at = [&](int x, int bb, int ch) -> int {
        if (x < 0 || bb < 0 || x >= W || bb >= H) return 0;
        return Channel(Pixel(copy, x, H - 1 - bb), ch);
    };
    for (int bb = 0; bb < H; ++bb)
        for (int x = 0; x < W; ++x) {
            const double dx = (x - cx) * sxf, dy = (bb - cy) * syf;
            const double d = std::sqrt(dx * dx + dy * dy);
            const double s = std::sin(d / L * 2 * std::numbers::pi + ph);
            double px, py;
            // Reflective mode scales the offset from the centre by q: 0 reads the centre, 1 the
            // pixel itself. The other mode shifts the position by q, divided by the stretch of
            // that axis.
            if (reflective) {
                const double q = std::fabs(s) * amplitude;
                px = q * dx / sxf + cx;
                py = q * dy / syf + cy;
            } else {
                const double q = s * amplitude;
                px = (q + dx) / sxf + cx;
                py = (q + dy) / syf + cy;
            }
            int ix = int(std::trunc(px)), ib = int(std::trunc(py));
            // The lower limit must come last: for a width of 1, W - 2 is -1 and has to end as 0.
            // The neighbour at ix + 1 then lies outside and reads as 0.
            ix = std::min(ix, W - 2);
            ix = std::max(ix, 0);
            ib = std::min(ib, H - 2);
            ib = std::max(ib, 0);
            // The fraction comes from the unclamped position: px = -0.25 gives 0.75 although ix is
            // 0.
            double fx = px - std::trunc(px), fy = py - std::trunc(py);
            if (fx < 0) fx += 1;
            if (fy < 0) fy += 1;
            TRGBTriple out{};
            for (int ch = 0; ch < 3; ++ch) {
                const double v = (1 - fy) * ((1 - fx) * at(ix, ib, ch) + fx * at(ix + 1, ib, ch)) +
                                 fy * ((1 - fx) * at(ix, ib + 1, ch) + fx * at(ix + 1, ib + 1, ch));
                SetChannel(out, ch, int(v));
            }
            SetPixel(result, x, H - 1 - bb, out);
        }
    b.AssignBitmap(result);
}

void Morph(TPxBitmap& b, int radius, int filterType, int x1, int y1, int x2, int y2) {
    if (b.GetPixelFormat() != Pixel24RGB) return;
    // True spreads the brightest pixel, false the darkest. Types 2 and 3 run both, in opposite
    // orders, and the second pass reads the image the first one wrote.
    std::vector<bool> passes;
    if (filterType == 0) passes = {true};
    else if (filterType == 1) passes = {false};
    else if (filterType == 2) passes = {false, true};
    else if (filterType == 3) passes = {true, false};
    else return;
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min(x2, b.GetWidth());
    y2 = std::min(y2, b.GetHeight());
    const int aw = x2 - x1, ah = y2 - y1;
    if (aw <= 0 || ah <= 0) return;
    for (bool isMax : passes) {
        // Both copies are taken before the pass writes anything, so its results do not feed back
        // into it.
        std::vector<int> gray(size_t(aw) * size_t(ah));
        std::vector<TRGBTriple> colour(gray.size());
        for (int y = 0; y < ah; ++y)
            for (int x = 0; x < aw; ++x) {
                colour[size_t(y) * aw + size_t(x)] = Pixel(b, x1 + x, y1 + y);
                gray[size_t(y) * aw + size_t(x)] = Gray(colour[size_t(y) * aw + size_t(x)]);
            }
        for (int y = 0; y < ah; ++y)
            for (int x = 0; x < aw; ++x) {
                // If nothing in the window beats the starting value, as with a negative radius or
                // an all-black window for the maximum, the pixel keeps its own colour.
                int best = isMax ? 0 : 255, bx = x, by = y;
                for (int j = std::max(y - radius, 0); j <= std::min(y + radius, ah - 1); ++j)
                    for (int i = std::max(x - radius, 0); i <= std::min(x + radius, aw - 1); ++i) {
                        const int g = gray[size_t(j) * aw + size_t(i)];
                        // The strict comparison lets the first of equal grays win, row by row from
                        // the top left. In a window of gray 100 throughout, the pixel takes the
                        // colour of the top left cell and not its own.
                        if (isMax ? g > best : g < best) {
                            best = g;
                            bx = i;
                            by = j;
                        }
                    }
                SetPixel(b, x1 + x, y1 + y, colour[size_t(by) * aw + size_t(bx)]);
            }
    }
}

} // namespace sx::oracle
