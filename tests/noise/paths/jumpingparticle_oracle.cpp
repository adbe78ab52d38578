/*
 * Computes one filter pass the plain way, so that faster code can be compared with it pixel by
 * pixel. Both functions replace a pixel by the weighted mean of its neighbours within m rows and
 * columns, the pixel's own position left out. The vector pass takes one weight per neighbour from
 * the distance of the two colours; the other pass takes one per channel from a table. Both read
 * src and write a separate array, so no pixel sees a result of its own pass.
 */
#include "jumpingparticle_oracle.h"

#include "noise/distances.h"
#include "noise/paths/pathframe.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace sx::oracle {

namespace {

double Cost(int norm, TRGBTriple n, TRGBTriple c) {
    switch (norm) {
    case 0: return DistL1(n, c);
    case 1: return DistL2(n, c);
    case 2: return DistLmax(n, c);
    case 3: return DistCanberra(n, c);
    case 4: return DistSquaredL2(n, c);
    case 5: return DistChiSquare(n, c);
    case 6: return DistSquaredChord(n, c);
    default: return DistCzekanowski(n, c);
    }
}

// In the default rounding mode halves go to the even neighbour: 12.5 gives 12 and 13.5 gives 14.
uint8_t Round(double v) { return static_cast<uint8_t>(std::nearbyint(v)); }

} // namespace

TRGBTripleDynamicArray JumpingParticlePass(const TRGBTripleDynamicArray& src, int m, int norm, double rawBeta) {
    const int maxX = src.Cols() - 1, maxY = src.Rows() - 1;
    TRGBTripleDynamicArray out(src.Cols(), src.Rows());
    for (int y = 0; y <= maxY; ++y)
        for (int x = 0; x <= maxX; ++x) {
            const TRGBTriple c = src(x, y);
            double w = 0, sr = 0, sg = 0, sb = 0;
            for (int dy = -m; dy <= m; ++dy)
                for (int dx = -m; dx <= m; ++dx) {
                    if (dx == 0 && dy == 0) continue;
                    // Clamping makes a position outside the image read the nearest edge pixel,
                    // which may be the centre's own: at (0, 0) with m = 1, three of the eight
                    // offsets read (0, 0).
                    const TRGBTriple n = src(std::min(std::max(x + dx, 0), maxX), std::min(std::max(y + dy, 0), maxY));
                    const double wt = PathWeight(rawBeta, Cost(norm, n, c));
                    w = w + wt;
                    sr = sr + wt * n.rgbtRed;
                    sg = sg + wt * n.rgbtGreen;
                    sb = sb + wt * n.rgbtBlue;
                }
            // The sum is zero when m is 0 or when the weights all underflow; the division below
            // would then be 0 / 0.
            if (w == 0) throw PathStop("Process stopped");
            out(x, y) = TRGBTriple{Round(sb / w), Round(sg / w), Round(sr / w)};
        }
    return out;
}

TRGBTripleDynamicArray JumpingParticleRGBPass(const TRGBTripleDynamicArray& src, int m, double beta) {
    std::vector<std::vector<double>> t(256, std::vector<double>(256));
    // The entry depends on the absolute difference alone, so t[i][j] equals t[j][i] and the two
    // index orders used below give the same weight.
    for (int i = 0; i < 256; ++i)
        for (int j = 0; j < 256; ++j) t[i][j] = ChannelWeight(beta, std::abs(i - j));
    const int maxX = src.Cols() - 1, maxY = src.Rows() - 1;
    TRGBTripleDynamicArray out(src.Cols(), src.Rows());
    for (int y = 0; y <= maxY; ++y)
        for (int x = 0; x <= maxX; ++x) {
            const TRGBTriple c = src(x, y);
            double w[3] = {0, 0, 0}, s[3] = {0, 0, 0};
            for (int dy = -m; dy <= m; ++dy)
                for (int dx = -m; dx <= m; ++dx) {
                    if (dx == 0 && dy == 0) continue;
                    const TRGBTriple n = src(std::min(std::max(x + dx, 0), maxX), std::min(std::max(y + dy, 0), maxY));
                    const int nk[3] = {n.rgbtRed, n.rgbtGreen, n.rgbtBlue};
                    const int ck[3] = {c.rgbtRed, c.rgbtGreen, c.rgbtBlue};
                    for (int k = 0; k < 3; ++k) {
                        w[k] = w[k] + t[nk[k]][ck[k]];
                        s[k] = s[k] + nk[k] * t[ck[k]][nk[k]];
                    }
                }
            out(x, y) = TRGBTriple{Round(s[2] / w[2]), Round(s[1] / w[1]), Round(s[0] / w[0])};
        }
    return out;
}

} // namespace sx::oracle
