/*
 * Filters by brute force: each position of the square window around a pixel is tried as the
 * candidate and measured against the window's pixels. VDFPixel keeps the candidate with the least
 * sum, ImpulsePixel the one with the greatest. The two Run functions read one copy and write
 * another, so no pixel sees a neighbour already filtered in the same pass. Coordinates past the
 * edge are clamped, so an edge pixel can fill several window positions.
 */
#include "vdf_oracle.h"

#include "noise/distances.h"
#include "noise/floaterror.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sx::oracle {

namespace {

using Copy = TRGBTripleDynamicArray; // source[x][y]

TRGBTriple VDFPixel(const Copy& source, int x, int y, int maxX, int maxY, int r, int filterType) {
    auto clampX = [&](int v) { return std::clamp(v, 0, maxX); };
    auto clampY = [&](int v) { return std::clamp(v, 0, maxY); };
    double best = 0;
    int bestX = x, bestY = y;
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx) {
            const int qx = clampX(x + dx), qy = clampY(y + dy);
            double a = 0.0, l = 0.0;
            for (int ey = -r; ey <= r; ++ey)
                for (int ex = -r; ex <= r; ++ex) {
                    const int wx = clampX(x + ex), wy = clampY(y + ey);
                    if (filterType == 0) {
                        a = a + VectorAngle(source[qx][qy], source[wx][wy]);
                    } else if (filterType == 1) {
                        a = a + VectorAngle(source[qx][qy], source[wx][wy]);
                        l = l + DistL2(source[qx][qy], source[wx][wy]);
                    } else {
                        a = a + VectorAngleMagnitude(source[qx][qy], source[wx][wy]);
                    }
                }
            // The product of the two whole sums, not a sum of products: angles adding to 0.5 and
            // distances adding to 40 give 20.
            if (filterType == 1) a = a * l;
            // The first candidate is taken whatever its sum, so the initial 0 is never compared.
            // The strict < leaves a tie with the earlier candidate, row by row from the top left.
            if ((dy == -r && dx == -r) || a < best) {
                best = a;
                bestX = qx;
                bestY = qy;
            }
        }
    return source[bestX][bestY];
}

TRGBTriple ImpulsePixel(const Copy& source, int x, int y, int x1, int y1, int x2, int y2, int r, double beta) {
    auto clampX = [&](int v) { return std::clamp(v, x1, x2); };
    auto clampY = [&](int v) { return std::clamp(v, y1, y2); };
    const long double pi = std::numbers::pi_v<long double>;
    // Below every possible weight, since the terms are exponentials and a sum without terms is 0.
    double best = -100.0;
    TRGBTriple colour = source[x - x1][y - y1];
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx) {
            const int qx = clampX(x + dx), qy = clampY(y + dy);
            double w = 0.0;
            for (int ey = -r; ey <= r; ++ey)
                for (int ex = -r; ex <= r; ++ex) {
                    const int wx = clampX(x + ex), wy = clampY(y + ey);
                    // The candidate is skipped by its clamped position, so its repeats at an edge
                    // drop out too.
                    if ((wx == qx && wy == qy) || (ex == 0 && ey == 0)) continue;
                    const long double vam = VectorAngleMagnitude(source[qx - x1][qy - y1], source[wx - x1][wy - y1]);
                    w = w + static_cast<double>(std::exp(-static_cast<long double>(beta) * (vam / pi / 255)));
                }
            // With beta -1000 and a ratio of 1 the term is exp(1000), which is infinite as a
            // double.
            if (!std::isfinite(w)) throw EFloatError("Invalid floating point result: reference weight");
            if (w > best) {
                best = w;
                colour = source[qx - x1][qy - y1];
            }
        }
    return colour;
}

} // namespace

void VDFRun(TRGBTripleDynamicArray& img, int passes, int maskSize, int filterType) {
    const int maxX = img.Cols() - 1, maxY = img.Rows() - 1;
    Copy source = img, result = img;
    for (int pass = 1; pass <= passes; ++pass) {
        for (int y = 0; y <= maxY; ++y)
            for (int x = 0; x <= maxX; ++x) result[x][y] = VDFPixel(source, x, y, maxX, maxY, maskSize, filterType);
        img = result;
        source = result;
    }
}

void VectorDirectionImpulseRun(TRGBTripleDynamicArray& img, int x1, int y1, int x2, int y2, int passes,
                               double alpha, double beta, int maskSize, bool alphaMult) {
    Copy source(x2 - x1 + 1, y2 - y1 + 1);
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x) source[x - x1][y - y1] = img(x, y);
    Copy result = source;
    for (int pass = 1; pass <= passes; ++pass) {
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x)
                result[x - x1][y - y1] = ImpulsePixel(source, x, y, x1, y1, x2, y2, maskSize, beta);
        // Written only after the whole pass, so a throw leaves img as the previous pass left it.
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x) img(x, y) = result[x - x1][y - y1];
        source = result;
        // The first pass uses beta as given: 10 with alpha 5 runs 10, 15, 20 when added.
        beta = alphaMult ? beta * alpha : beta + alpha;
    }
}

} // namespace sx::oracle
