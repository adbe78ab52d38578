/*
 * Replaces each pixel by a weighted mean of eight pixels, one from each straight two-step path
 * around it. Both public functions forward to Pass, which first finds the eight path costs and
 * then turns them into weights, with either one beta for the image or one per pixel. Pass reads
 * only src and fills a new image, so no result feeds a later pixel. The image needs at least 6
 * columns and 6 rows.
 */
#include "directional_oracle.h"

#include "noise/distances.h"
#include "noise/paths/normcost.h"
#include "noise/paths/pathframe.h"
#include "noise/pixelstats.h"

namespace sx::oracle {

namespace {

TRGBTripleDynamicArray Pass(const TRGBTripleDynamicArray& src, int mode, int norm, bool adaptive, double beta) {
    const int maxX = src.Cols() - 1, maxY = src.Rows() - 1;
    // S, N, W, E, SW, NE, NW, SE.
    const int dx[8] = {0, 0, -1, 1, -1, 1, -1, 1}, dy[8] = {1, -1, 0, 0, 1, -1, -1, 1};
    const TDistanceFunc dist = RawDistanceFunc(norm);
    TRGBTripleDynamicArray out(src.Cols(), src.Rows());
    for (int y = 0; y <= maxY; ++y)
        for (int x = 0; x <= maxX; ++x) {
            // Two steps must fit on either side of the centre. With maxX = 8, x = 0 moves to 2 and
            // x = 7 to 5, while x = 6 stays. With maxX = 4, x = 3 would move to 1 and its west
            // path would read column -1.
            int cx = x, cy = y;
            if (cx < 2) cx = 2;
            if (cx > maxX - 2) cx = maxX - 3;
            if (cy < 2) cy = 2;
            if (cy > maxY - 2) cy = maxY - 3;
            // Taken at (x, y), not at the held centre, so border pixels that share paths can still
            // get different weights.
            const double b = adaptive ? AdaptiveBeta(x, y, src, maxX, maxY, beta) : beta;
            double cost[8];
            for (int k = 0; k < 8; ++k) {
                const TRGBTriple c = src(cx, cy), p1 = src(cx + dx[k], cy + dy[k]), p2 = src(cx + 2 * dx[k], cy + 2 * dy[k]);
                if (norm == NormL1) cost[k] = DistL1(c, p1) + DistL1(p1, p2);
                else if (norm == NormLmax) cost[k] = DistLmax(c, p1) + DistLmax(p1, p2);
                else cost[k] = dist(c, p1) + dist(p1, p2);
            }
            const int m = mode == 1 ? 1 : 2;
            double w = 0, sr = 0, sg = 0, sb = 0;
            for (int k = 0; k < 8; ++k) {
                const double wt = adaptive ? PathWeight(b, NormalisedCost(norm, cost[k])) : PathWeight(b, cost[k]);
                const TRGBTriple a = src(cx + m * dx[k], cy + m * dy[k]);
                w = w + wt;
                sr = sr + wt * a.rgbtRed;
                sg = sg + wt * a.rgbtGreen;
                sb = sb + wt * a.rgbtBlue;
            }
            if (w == 0) throw PathStop("Process stopped");
            // The triple is initialised in the order blue, green, red.
            out(x, y) = TRGBTriple{RoundByte(sb / w), RoundByte(sg / w), RoundByte(sr / w)};
        }
    return out;
}

} // namespace

TRGBTripleDynamicArray DirectionalPass(const TRGBTripleDynamicArray& src, int mode, int norm, double rawBeta) {
    return Pass(src, mode, norm, false, rawBeta);
}

TRGBTripleDynamicArray DirectionalAdaptivePass(const TRGBTripleDynamicArray& src, int mode, int norm, double gamma) {
    return Pass(src, mode, norm, true, gamma);
}

} // namespace sx::oracle
