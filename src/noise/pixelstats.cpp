/*
 * Reduces a few pixels to the figures that filters weigh them by: the difference of two colours, a
 * beta that falls as a window's colour spread grows, and the median or mean colour of a list. Both
 * window betas run through one template, which gathers the pixels, sums their squared deviations
 * and leaves the final formula to AdaptiveBetaOfSpread. Roots and quotients are taken in long
 * double and narrowed once at the end.
 */
#include "noise/pixelstats.h"

#include <cmath>
#include <limits>

namespace sx {

namespace {
using StatReal = long double;

// Round to nearest, halves to even (the default rounding mode). rint, not
// nearbyint: the same value, without saving and restoring the floating-point
// environment, which made the extended nearbyint cost more than a whole
// merge of SHARK-VMF.
StatReal RoundEven(StatReal v) { return std::rint(v); }
} // namespace

void DiffusionGradient(TPixelGradient& g, TRGBTriple p1, TRGBTriple p2) {
    g.dR = p1.rgbtRed - p2.rgbtRed;
    g.dG = p1.rgbtGreen - p2.rgbtGreen;
    g.dB = p1.rgbtBlue - p2.rgbtBlue;
    // The sum is at most 3 * 255 * 255 = 195075, which fits an int. Dividing by 3 under the root
    // keeps the magnitude within 0..255: black against white gives exactly 255.
    g.Magnitude = GradientMagnitude(g.dR * g.dR + g.dG * g.dG + g.dB * g.dB);
}

double GradientMagnitude(int squared) { return static_cast<double>(std::sqrt(StatReal(squared) / 3)); }

namespace {

// R is the window radius (2 or 1). Integer sums: 25 * 255 per channel at most.
template <int R>
double AdaptiveBetaWindow(int x, int y, const TRGBTripleDynamicArray& img, int maxX, int maxY, double gamma) {
    constexpr int kCount = (2 * R + 1) * (2 * R + 1);
    const TRGBTriple* win[kCount];
    // True when no window position needs clamping: with R = 2 and maxX = 9, for x from 2 to 7. An
    // image narrower or lower than the window never gets here with true.
    const bool inside = x >= R && x <= maxX - R && y >= R && y <= maxY - R;
    int k = 0;
    for (int j = -R; j <= R; ++j) {
        int yy = y + j;
        if (!inside) yy = yy < 0 ? 0 : (yy > maxY ? maxY : yy);
        for (int i = -R; i <= R; ++i) {
            int xx = x + i;
            // At x = 0 with R = 2 the columns read are 0, 0, 0, 1, 2, so border pixels count
            // several times and the window still holds kCount entries.
            if (!inside) xx = xx < 0 ? 0 : (xx > maxX ? maxX : xx);
            win[k++] = &img(xx, yy);
        }
    }
    int sr = 0, sg = 0, sb = 0;
    for (const TRGBTriple* p : win) {
        sr += p->rgbtRed;
        sg += p->rgbtGreen;
        sb += p->rgbtBlue;
    }
    // The means are rounded before the deviations are taken, so these are integers and their
    // squares add up exactly in d. In a 3 x 3 window with a single red value of 1 and zeros
    // elsewhere, the mean 1/9 becomes 0 and d is 1.
    const int mr = static_cast<int>(RoundEven(StatReal(sr) / kCount));
    const int mg = static_cast<int>(RoundEven(StatReal(sg) / kCount));
    const int mb = static_cast<int>(RoundEven(StatReal(sb) / kCount));
    double d = 0;
    for (const TRGBTriple* p : win) {
        const int dr = p->rgbtRed - mr, dg = p->rgbtGreen - mg, db = p->rgbtBlue - mb;
        d += dr * dr;
        d += dg * dg;
        d += db * db;
    }
    return AdaptiveBetaOfSpread(d, kCount, gamma);
}

} // namespace

double AdaptiveBetaOfSpread(double spread, int count, double gamma) {
    const double sigma = static_cast<double>(std::sqrt(StatReal(spread) / count / 3));
    // A flat window would divide by zero below. Otherwise, a spread of 1875 over 25 pixels gives
    // sigma 5, and gamma 1 then gives beta 51.
    if (sigma == 0) return 999;
    return static_cast<double>(StatReal(gamma) * 255 / sigma);
}

double AdaptiveBeta(int x, int y, const TRGBTripleDynamicArray& img, int maxX, int maxY, double gamma) {
    return AdaptiveBetaWindow<2>(x, y, img, maxX, maxY, gamma);
}

double AdaptiveBetaFDPA(int x, int y, const TRGBTripleDynamicArray& img, int maxX, int maxY, double gamma) {
    return AdaptiveBetaWindow<1>(x, y, img, maxX, maxY, gamma);
}

void PixelVectorMedian(const TRGBTripleVector& v, TDistanceNorm norm, TRGBTriple& res) {
    if (v.empty()) return;
    size_t best = 0;
    DispatchNorm(norm, [&](auto n) { best = VectorMedianIndex<decltype(n)::value>(v.data(), v.size()); });
    res = v[best];
}

void PixelVectorMean(const TRGBTripleVector& v, TRGBTriple& res) { PixelVectorMean(v.data(), v.size(), res); }

void PixelVectorMean(const TRGBTriple* v, size_t count, TRGBTriple& res) {
    if (count == 0) return;
    double sr = 0, sg = 0, sb = 0;
    for (size_t i = 0; i < count; ++i) {
        sr += v[i].rgbtRed;
        sg += v[i].rgbtGreen;
        sb += v[i].rgbtBlue;
    }
    // The sums are whole numbers, so only the division rounds before RoundEven: a mean of 1.5
    // gives 2, and 2.5 gives 2 as well.
    const StatReal n = static_cast<StatReal>(count);
    res.rgbtRed = static_cast<uint8_t>(RoundEven(sr / n));
    res.rgbtGreen = static_cast<uint8_t>(RoundEven(sg / n));
    res.rgbtBlue = static_cast<uint8_t>(RoundEven(sb / n));
}

} // namespace sx
