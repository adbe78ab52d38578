/*
 * Computes one filter pass by brute force, so that a faster implementation can be compared with it
 * byte for byte. For each pixel it takes a local beta from AdaptiveBeta, walks the two-step paths
 * that start there and averages the colour at one chosen path pixel, weighted by path cost. It
 * reads src and writes a separate array, so no pixel sees a result of the same pass.
 */
#include "adaptive_oracle.h"

#include "noise/distances.h"
#include "noise/paths/normcost.h"
#include "noise/paths/pathframe.h"
#include "noise/pixelstats.h"

#include <algorithm>
#include <cmath>

namespace sx::oracle {

TRGBTripleDynamicArray AdaptiveDpaPass(const TRGBTripleDynamicArray& src, bool last, int norm, double gamma) {
    const int maxX = src.Cols() - 1, maxY = src.Rows() - 1;
    const TDistanceFunc dist = RawDistanceFunc(norm);
    TRGBTripleDynamicArray out(src.Cols(), src.Rows());
    for (int y = 0; y <= maxY; ++y)
        for (int x = 0; x <= maxX; ++x) {
            const double beta = AdaptiveBeta(x, y, src, maxX, maxY, gamma);
            double w = 0, sr = 0, sg = 0, sb = 0;
            for (int dy1 = -1; dy1 <= 1; ++dy1)
                for (int dx1 = -1; dx1 <= 1; ++dx1) {
                    int x1 = x + dx1, y1 = y + dy1;
                    // The first step is reflected at the border: at x = 0 an offset of -1 lands on
                    // x = 1. This needs at least two columns and two rows, since with maxX = 0 the
                    // index would become 1 and then -1.
                    if (x1 < 0) x1 = 1;
                    if (x1 > maxX) x1 = maxX - 1;
                    if (y1 < 0) y1 = 1;
                    if (y1 > maxY) y1 = maxY - 1;
                    if (x1 == x && y1 == y) continue;
                    for (int dy2 = -1; dy2 <= 1; ++dy2)
                        for (int dx2 = -1; dx2 <= 1; ++dx2) {
                            const int x2 = std::clamp(x1 + dx2, 0, maxX), y2 = std::clamp(y1 + dy2, 0, maxY);
                            // Dropping returns and standing still leaves 8 x 7 = 56 paths inside
                            // the image.
                            if ((x2 == x && y2 == y) || (x2 == x1 && y2 == y1)) continue;
                            double raw;
                            if (norm == NormL1)
                                raw = DistL1(src(x, y), src(x1, y1)) + DistL1(src(x1, y1), src(x2, y2));
                            else if (norm == NormLmax)
                                raw = DistLmax(src(x, y), src(x1, y1)) + DistLmax(src(x1, y1), src(x2, y2));
                            else
                                raw = dist(src(x, y), src(x1, y1)) + dist(src(x1, y1), src(x2, y2));
                            const double wt = PathWeight(beta, NormalisedCost(norm, raw));
                            const TRGBTriple a = last ? src(x2, y2) : src(x1, y1);
                            w = w + wt;
                            sr = sr + wt * a.rgbtRed;
                            sg = sg + wt * a.rgbtGreen;
                            sb = sb + wt * a.rgbtBlue;
                        }
                }
            // The sums are 0 as well, so dividing by 1 gives 0 instead of 0 / 0.
            if (w == 0) w = 1; // every weight underflowed: black
            out(x, y) = TRGBTriple{RoundByte(sb / w), RoundByte(sg / w), RoundByte(sr / w)};
        }
    return out;
}

} // namespace sx::oracle
