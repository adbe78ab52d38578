/*
 * Computes direct reference results for three window filters: a rounded mean, a vector median and
 * a weighted blend of the two. Each pass reads only src and writes to a separate copy, so filtered
 * pixels never feed later windows. Coordinates past an edge are clamped, which makes border pixels
 * count several times. The median and blend passes share one search that returns the winning
 * offset, not its colour.
 */
#include "amf_oracle.h"

#include "noise/distances.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace sx::oracle {

namespace {

using Img = TRGBTripleDynamicArray;

// Norms outside 0 to 6 all fall to the last distance instead of failing.
double RawDist(int norm, TRGBTriple a, TRGBTriple b) {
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

} // namespace

Img AMFPass(const Img& src, int r) {
    Img out = src;
    const int mx = src.Cols() - 1, my = src.Rows() - 1, n = (2 * r + 1) * (2 * r + 1);
    for (int y = 0; y <= my; ++y)
        for (int x = 0; x <= mx; ++x) {
            int b = 0, g = 0, rd = 0;
            for (int ey = -r; ey <= r; ++ey)
                for (int ex = -r; ex <= r; ++ex) {
                    const TRGBTriple p = src(std::clamp(x + ex, 0, mx), std::clamp(y + ey, 0, my));
                    b += p.rgbtBlue;
                    g += p.rgbtGreen;
                    rd += p.rgbtRed;
                }
            // n is odd, so an average never lands exactly on a half and the rounding of halves
            // cannot matter.
            out(x, y) = TRGBTriple{uint8_t(std::lround(double(b) / n)), uint8_t(std::lround(double(g) / n)),
                                   uint8_t(std::lround(double(rd) / n))};
        }
    return out;
}

namespace {

// Vector median offset of (x, y) by the raw distance of norm.
void Median(const Img& src, int x, int y, int r, int norm, int& bdy, int& bdx) {
    const int mx = src.Cols() - 1, my = src.Rows() - 1;
    double best = 0;
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx) {
            const TRGBTriple q = src(std::clamp(x + dx, 0, mx), std::clamp(y + dy, 0, my));
            double d = 0.0;
            for (int ey = -r; ey <= r; ++ey)
                for (int ex = -r; ex <= r; ++ex)
                    d += RawDist(norm, q, src(std::clamp(x + ex, 0, mx), std::clamp(y + ey, 0, my)));
            // The first offset seeds best; after it, the strict comparison keeps the earliest of
            // equal sums in row order.
            if ((dy == -r && dx == -r) || d < best) {
                best = d;
                bdy = dy;
                bdx = dx;
            }
        }
}

} // namespace

Img VMFPass(const Img& src, int r, int norm) {
    Img out = src;
    const int mx = src.Cols() - 1, my = src.Rows() - 1;
    for (int y = 0; y <= my; ++y)
        for (int x = 0; x <= mx; ++x) {
            int dy = 0, dx = 0;
            Median(src, x, y, r, norm, dy, dx);
            out(x, y) = src(std::clamp(x + dx, 0, mx), std::clamp(y + dy, 0, my));
        }
    return out;
}

Img CLMMFPass(const Img& src, int r, int norm, double beta) {
    Img out = src;
    const int mx = src.Cols() - 1, my = src.Rows() - 1, n = (2 * r + 1) * (2 * r + 1);
    // Double variables given extended-precision expressions.
    const long double root = std::sqrt((static_cast<long double>(n) + beta) * n);
    // The weights satisfy c1 + (n - 1) * c2 = 1. With r = 1 and beta = 7, n is 9 and root is 12,
    // giving 1/3 and 1/12; beta must stay above -n.
    const double c1 = static_cast<double>(1 - (n - 1) / root), c2 = static_cast<double>(1 / root);
    for (int y = 0; y <= my; ++y)
        for (int x = 0; x <= mx; ++x) {
            int bdy = 0, bdx = 0;
            Median(src, x, y, r, norm, bdy, bdx);
            double s[3] = {0.0, 0.0, 0.0};
            for (int ey = -r; ey <= r; ++ey)
                for (int ex = -r; ex <= r; ++ex) {
                    const TRGBTriple p = src(std::clamp(x + ex, 0, mx), std::clamp(y + ey, 0, my));
                    // Matched by offset, not colour, so at an edge just one of the clamped repeats
                    // gets c1.
                    const double w = (ey == bdy && ex == bdx) ? c1 : c2;
                    s[0] += p.rgbtBlue * w;
                    s[1] += p.rgbtGreen * w;
                    s[2] += p.rgbtRed * w;
                }
            // In the default rounding mode halves go to the even value: 172.5 becomes 172.
            auto byte = [](double v) { return uint8_t(int64_t(std::nearbyint(v)) & 0xFF); };
            out(x, y) = TRGBTriple{byte(s[0]), byte(s[1]), byte(s[2])};
        }
    return out;
}

} // namespace sx::oracle
