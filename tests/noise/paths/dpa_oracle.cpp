/*
 * Enumerates by recursion the self-avoiding paths that start at a pixel, and builds weighted means
 * or plain counts from them. Paths does the walking and hands each complete path to a callback, so
 * the filter and the counting functions see the same paths in the same order. DpaPass calls
 * DpaPixel for each pixel, then divides and rounds the sums. The source image is only read, and
 * steps may be 1 to 4.
 */
#include "dpa_oracle.h"

#include "noise/distances.h"
#include "noise/paths/pathframe.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace sx::oracle {

namespace {

// These two norms have whole-number distances, so DpaPixel can add them exactly in an int.
bool IntegerNorm(int norm) { return norm == 0 || norm == 2; }

double Distance(int norm, TRGBTriple a, TRGBTriple b) {
    switch (norm) {
    case 0: return DistL1(a, b);
    case 1: return DistL2(a, b);
    case 2: return DistLmax(a, b);
    case 3: return DistCanberra(a, b);
    case 4: return DistSquaredL2(a, b);
    case 5: return DistChiSquare(a, b);
    case 6: return DistSquaredChord(a, b);
    default: return DistCzekanowski(a, b);
    }
}

// Valid only for norms that pass IntegerNorm; anything but 0 is taken as Lmax.
int IntDistance(int norm, TRGBTriple a, TRGBTriple b) { return norm == 0 ? DistL1(a, b) : DistLmax(a, b); }

// Calls path(px, py) for every path of (x, y) in loop order: dy1, dx1, ..,
// dyk, dxk, the first step reflected at the border, later steps clamped,
// a step onto any earlier pixel of the path skipped.
void Paths(int maxX, int maxY, int x, int y, int steps, const std::function<void(const int*, const int*)>& path) {
    // Entry 0 is the centre and entries 1 to 4 the steps, so more than four steps would overrun
    // the arrays.
    int px[5] = {x}, py[5] = {y};
    std::function<void(int)> step = [&](int i) {
        for (int dy = -1; dy <= 1; ++dy) {
            int yi = py[i - 1] + dy;
            if (i == 1) {
                // At y = 0, dy = -1 and dy = 1 both give row 1, so those pixels are reached by two
                // sets of paths. This needs at least two rows: with maxY = 0, row 1 would then
                // become -1.
                if (yi < 0) yi = 1;
                if (yi > maxY) yi = maxY - 1;
            } else {
                // Clamping can also lead to one pixel twice, and both paths count. A step clamped
                // back onto its own pixel is dropped by the repeat test.
                yi = std::min(std::max(yi, 0), maxY);
            }
            for (int dx = -1; dx <= 1; ++dx) {
                int xi = px[i - 1] + dx;
                if (i == 1) {
                    if (xi < 0) xi = 1;
                    if (xi > maxX) xi = maxX - 1;
                } else {
                    xi = std::min(std::max(xi, 0), maxX);
                }
                // The test includes the centre and the zero step. Inside the image two steps
                // therefore give 8 * 7 = 56 paths. On 2 x 2 pixels four steps give none, as a path
                // needs five different pixels.
                bool repeat = false;
                for (int j = 0; j < i; ++j)
                    if (px[j] == xi && py[j] == yi) repeat = true;
                if (repeat) continue;
                // Nothing has to be undone after the recursion: deeper levels write only later
                // entries, and this one is overwritten by the next candidate.
                px[i] = xi;
                py[i] = yi;
                if (i < steps) step(i + 1);
                else path(px, py);
            }
        }
    };
    step(1);
}

// Under the default rounding mode halves go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4.
uint8_t Round(double v) { return static_cast<uint8_t>(std::nearbyint(v)); }

} // namespace

double NormDistance(int norm, TRGBTriple a, TRGBTriple b) { return Distance(norm, a, b); }

DpaSums DpaPixel(const TRGBTripleDynamicArray& src, int x, int y, int steps, bool last, int norm, double rawBeta) {
    double w = 0, sr = 0, sg = 0, sb = 0;
    Paths(src.Cols() - 1, src.Rows() - 1, x, y, steps, [&](const int* px, const int* py) {
        double cost;
        if (IntegerNorm(norm)) {
            int c = 0;
            for (int i = 1; i <= steps; ++i)
                c = c + IntDistance(norm, src(px[i - 1], py[i - 1]), src(px[i], py[i]));
            cost = c;
        } else {
            // The sum starts from the first distance and grows in path order, because a different
            // order of floating-point additions can change the last bits.
            cost = Distance(norm, src(px[0], py[0]), src(px[1], py[1]));
            for (int i = 2; i <= steps; ++i)
                cost = cost + Distance(norm, src(px[i - 1], py[i - 1]), src(px[i], py[i]));
        }
        const double wt = PathWeight(rawBeta, cost);
        const TRGBTriple a = last ? src(px[steps], py[steps]) : src(px[1], py[1]);
        w = w + wt;
        sr = sr + wt * a.rgbtRed;
        sg = sg + wt * a.rgbtGreen;
        sb = sb + wt * a.rgbtBlue;
    });
    return DpaSums{w, sr, sg, sb};
}

TRGBTripleDynamicArray DpaPass(const TRGBTripleDynamicArray& src, int steps, bool last, int norm, double rawBeta) {
    TRGBTripleDynamicArray out(src.Cols(), src.Rows());
    for (int y = 0; y < src.Rows(); ++y)
        for (int x = 0; x < src.Cols(); ++x) {
            const DpaSums s = DpaPixel(src, x, y, steps, last, norm, rawBeta);
            // Happens when every weight underflows to 0 or when the pixel has no path; dividing
            // would give NaN.
            if (s.w == 0) throw PathStop("Process stopped");
            out(x, y) = TRGBTriple{Round(s.b / s.w), Round(s.g / s.w), Round(s.r / s.w)};
        }
    return out;
}

int DpaPathCount(int w, int h, int x, int y, int steps) {
    int n = 0;
    Paths(w - 1, h - 1, x, y, steps, [&](const int*, const int*) { ++n; });
    return n;
}

void DpaAttachCounts(int w, int h, int x, int y, int steps, bool last, std::vector<int>& counts) {
    // The product is formed in size_t so that it cannot overflow an int.
    counts.assign(static_cast<size_t>(w) * h, 0);
    Paths(w - 1, h - 1, x, y, steps, [&](const int* px, const int* py) {
        const int i = last ? steps : 1;
        // Row by row, as an image index; a pixel reached by several paths is counted once for
        // each.
        ++counts[static_cast<size_t>(py[i]) * w + px[i]];
    });
}

} // namespace sx::oracle
