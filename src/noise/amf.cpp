/*
 * Smooths one image row at a time over square windows, either by a plain mean or by a weighted
 * mean that favours the window's vector median. Both kernels read from one array and write row y
 * of another, and repeat the border pixels where a window leaves the image. For the weighted kind,
 * CLMMFWeights comes first, and its result goes to CLMMFRow with the same r, since the weights
 * depend on the window size.
 */
#include "noise/amf.h"

#include "noise/floaterror.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace sx {

namespace {

// Clamped column of every window offset -r..r of every column x.
std::vector<int> ClampedColumns(int cols, int x, int r) {
    // With 5 columns, x = 0 and r = 1 the result is 0, 0, 1.
    std::vector<int> c(2 * r + 1);
    for (int e = -r; e <= r; ++e) c[e + r] = std::clamp(x + e, 0, cols - 1);
    return c;
}

// Keeps the low 8 bits instead of saturating: 256 becomes 0 and -1 becomes 255. The magnitude
// limit lies below 2^63, because converting a larger double to int64_t is undefined.
uint8_t BlendByte(double s) {
    CheckFinite(s, "blended channel");
    const double v = std::nearbyint(s); // halves to even
    if (std::fabs(v) >= 9.0e18) throw EFloatError("Invalid floating point result: blended channel out of range");
    return static_cast<uint8_t>(static_cast<int64_t>(v) & 0xFF);
}

} // namespace

void AMFRow(const TRGBTripleDynamicArray& in, TRGBTripleDynamicArray& out, int y, int r) {
    const int cols = in.Cols(), rows = in.Rows();
    const int n = (2 * r + 1) * (2 * r + 1);
    // Column sums over the clamped rows first, then the clamped columns: the
    // integer sums are those of the plain double loop.
    std::vector<int> colSum(static_cast<size_t>(cols) * 3, 0);
    for (int e = -r; e <= r; ++e) {
        const TRGBTriple* row = in.Row(std::clamp(y + e, 0, rows - 1));
        for (int x = 0; x < cols; ++x) {
            colSum[x * 3 + 0] += row[x].rgbtBlue;
            colSum[x * 3 + 1] += row[x].rgbtGreen;
            colSum[x * 3 + 2] += row[x].rgbtRed;
        }
    }
    TRGBTriple* o = out.Row(y);
    // The window of x = 0: offsets -r to 0 all clamp to column 0, which is therefore counted r + 1
    // times.
    int s[3] = {0, 0, 0};
    for (int e = -r; e <= r; ++e) {
        const int c = std::clamp(e, 0, cols - 1);
        for (int k = 0; k < 3; ++k) s[k] += colSum[c * 3 + k];
    }
    for (int x = 0; x < cols; ++x) {
        // N is odd: no quotient lies halfway, so this is Round(s / N).
        o[x].rgbtBlue = static_cast<uint8_t>((s[0] + (n - 1) / 2) / n);
        // For r = 1, n is 9: a sum of 13 gives 17 / 9 = 1 and a sum of 14 gives 18 / 9 = 2.
        o[x].rgbtGreen = static_cast<uint8_t>((s[1] + (n - 1) / 2) / n);
        o[x].rgbtRed = static_cast<uint8_t>((s[2] + (n - 1) / 2) / n);
        if (x + 1 < cols) {
            // Slides the window by one column without summing it again. Clamping both ends keeps
            // the repeated border columns right: for r = 1, stepping from x = 0 turns columns 0,
            // 0, 1 into 0, 1, 2 by dropping one 0.
            const int leave = std::clamp(x - r, 0, cols - 1), enter = std::clamp(x + 1 + r, 0, cols - 1);
            for (int k = 0; k < 3; ++k) s[k] += colSum[enter * 3 + k] - colSum[leave * 3 + k];
        }
    }
}

// C1 + (n - 1) * C2 is 1 for any accepted beta, so a flat area keeps its colour. For r = 1, beta 0
// gives a root of 9 and both weights 1/9, the plain mean; beta 27 gives a root of 18, C1 = 5/9 and
// C2 = 1/18. A negative beta can make C1 negative.
TCLMMFWeights CLMMFWeights(int r, double beta) {
    const int n = (2 * r + 1) * (2 * r + 1);
    const double prod = (n + beta) * n;
    // Written as a negation so that NaN is refused as well as zero and negative products.
    if (!(prod > 0)) throw EFloatError("Invalid floating point operation: gamma gives no real weights");
    const double root = std::sqrt(prod);
    TCLMMFWeights w;
    w.C1 = CheckFinite(1 - (n - 1) / root, "weight");
    w.C2 = CheckFinite(1 / root, "weight");
    return w;
}

namespace {

template <int N>
void CLMMFRowN(const TRGBTripleDynamicArray& in, TRGBTripleDynamicArray& out, int y, int r, const TCLMMFWeights& wt) {
    const int cols = in.Cols(), rows = in.Rows();
    const int side = 2 * r + 1, k = side * side;
    std::vector<const TRGBTriple*> rowPtr(side);
    for (int e = -r; e <= r; ++e) rowPtr[e + r] = in.Row(std::clamp(y + e, 0, rows - 1));
    std::vector<TRGBTriple> v(k);
    // Allocated once per row and overwritten for each pixel; it grows with the fourth power of the
    // side, 625 entries for r = 2.
    std::vector<double> dist(static_cast<size_t>(k) * k);
    TRGBTriple* o = out.Row(y);
    for (int x = 0; x < cols; ++x) {
        const std::vector<int> cx = ClampedColumns(cols, x, r);
        for (int ey = 0; ey < side; ++ey)
            for (int ex = 0; ex < side; ++ex) v[ey * side + ex] = rowPtr[ey][cx[ex]];
        // The distances are symmetric: each pair once.
        for (int i = 0; i < k; ++i) {
            dist[i * k + i] = static_cast<double>(Dist<N>(v[i], v[i]));
            for (int j = i + 1; j < k; ++j) dist[i * k + j] = dist[j * k + i] = static_cast<double>(Dist<N>(v[i], v[j]));
        }
        int best = 0;
        double bestD = 0;
        for (int i = 0; i < k; ++i) {
            double d = 0.0;
            const double* row = &dist[i * k];
            for (int j = 0; j < k; ++j) d += row[j];
            // The strict comparison keeps the earliest offset, in row order, when sums tie.
            if (i == 0 || d < bestD) {
                bestD = d;
                best = i;
            }
        }
        double s[3] = {0.0, 0.0, 0.0};
        for (int j = 0; j < k; ++j) {
            // The choice goes by offset, not colour: another pixel equal to the median still gets
            // C2, which keeps the weights' total at 1.
            const double w = j == best ? wt.C1 : wt.C2;
            s[0] += v[j].rgbtBlue * w;
            s[1] += v[j].rgbtGreen * w;
            s[2] += v[j].rgbtRed * w;
        }
        o[x].rgbtBlue = BlendByte(s[0]);
        o[x].rgbtGreen = BlendByte(s[1]);
        o[x].rgbtRed = BlendByte(s[2]);
    }
}

} // namespace

void CLMMFRow(const TRGBTripleDynamicArray& in, TRGBTripleDynamicArray& out, int y, int r, TDistanceNorm norm,
              const TCLMMFWeights& w) {
    // Turns the run-time norm into a compile-time constant, so the distance is not selected anew
    // for each pair of pixels.
    if (!DispatchNorm(norm, [&](auto n) { CLMMFRowN<decltype(n)::value>(in, out, y, r, w); }))
        throw EInvalidOperation("Unknown distance norm");
}

} // namespace sx
