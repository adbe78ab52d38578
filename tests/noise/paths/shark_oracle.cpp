/*
 * Finds the cheapest outward path from each pixel and writes either the colour of its first step
 * or, for SharkVmf, a merge of the colours along it. Paths walks the steps recursively and hands
 * each complete path to a callback; SharkPass prices it with Cost, while SharkPathCount just
 * counts it, so both share one definition of a valid path. The candidate list outlives each pixel,
 * so pixels must be visited row by row from the top left.
 */
#include "shark_oracle.h"

#include "noise/distances.h"
#include "noise/pixelstats.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <limits>

namespace sx::oracle {

namespace {

// With max = 4, -1 becomes 1 and 5 becomes 3. Both image sides must be at least 2, or the result
// can leave the image.
int Reflect(int v, int max) {
    if (v < 0) v = 1;
    if (v > max) v = max - 1;
    return v;
}
int Clamp(int v, int max) { return std::min(std::max(v, 0), max); }

// Step i's x and y (i = 1..3) by the body's row of border rules.
int StepX(TSharkBody body, int i, int v, int max) {
    if (body != TSharkBody::Shark1 && i == 2) return Clamp(v, max);
    return Reflect(v, max);
}
int StepY(TSharkBody body, int i, int v, int max) {
    if (body == TSharkBody::Shark1 && i == 3) return Clamp(v, max);
    return Reflect(v, max);
}

// Leaving the distance squared keeps the comparison in exact integers.
int SquaredFromCentre(int x, int y, int px, int py) { return (px - x) * (px - x) + (py - y) * (py - y); }

// Calls path(px, py) for every counted path of (x, y) in loop order.
void Paths(int maxX, int maxY, int x, int y, TSharkBody body, int steps,
           const std::function<void(const int*, const int*)>& path) {
    // Slot 0 is the start and slot i the position after step i. Each recursion level overwrites
    // just its own slot, so the earlier steps stay valid while the later ones vary.
    int px[4] = {x}, py[4] = {y};
    std::function<void(int)> step = [&](int i) {
        for (int dy = -1; dy <= 1; ++dy) {
            py[i] = StepY(body, i, py[i - 1] + dy, maxY);
            for (int dx = -1; dx <= 1; ++dx) {
                px[i] = StepX(body, i, px[i - 1] + dx, maxX);
                bool counts;
                if (body == TSharkBody::Shark1) {
                    counts = true;
                    // A Shark1 step may not revisit a pixel of its path and must end strictly
                    // farther from the start: (1, 1) to (2, 0) raises the square from 2 to 4 and
                    // counts, (1, 1) to (0, 1) lowers it to 1 and does not.
                    for (int j = 0; j < i; ++j)
                        if (px[j] == px[i] && py[j] == py[i]) counts = false;
                    if (i > 1 && !(SquaredFromCentre(x, y, px[i], py[i]) >
                                   SquaredFromCentre(x, y, px[i - 1], py[i - 1])))
                        counts = false;
                } else {
                    // A step moves at most one pixel per axis, so step i must have gained a ring
                    // every time. Away from borders, two steps give 4 * 5 paths through diagonal
                    // neighbours and 4 * 3 through straight ones, 32 in all.
                    counts = std::max(std::abs(px[i] - x), std::abs(py[i] - y)) >= i;
                }
                // Dropping a step here also drops every path that would continue from it.
                if (!counts) continue;
                if (i < steps) step(i + 1);
                else path(px, py);
            }
        }
    };
    step(1);
}

// Norms 0 and 2 never arrive here, as Cost sums them in integers.
double Raw(int norm, TRGBTriple a, TRGBTriple b) {
    switch (norm) {
    case 1: return DistL2(a, b);
    case 3: return DistCanberra(a, b);
    case 4: return DistSquaredL2(a, b);
    case 5: return DistChiSquare(a, b);
    case 6: return DistSquaredChord(a, b);
    default: return DistCzekanowski(a, b);
    }
}

// The path's cost: integer sums for L1 and Lmax, else an extended sum; run-away
// paths divided by the norm's scale before the result becomes a Double.
double Cost(const TRGBTripleDynamicArray& src, const int* px, const int* py, int steps, int norm, bool scaled) {
    long double s;
    if (norm == 0 || norm == 2) {
        int c = 0;
        for (int i = 1; i <= steps; ++i) {
            const TRGBTriple a = src(px[i - 1], py[i - 1]), b = src(px[i], py[i]);
            c = c + (norm == 0 ? DistL1(a, b) : DistLmax(a, b));
        }
        s = c;
    } else {
        s = Raw(norm, src(px[0], py[0]), src(px[1], py[1]));
        for (int i = 2; i <= steps; ++i) s += Raw(norm, src(px[i - 1], py[i - 1]), src(px[i], py[i]));
    }
    if (!scaled) return static_cast<double>(s);
    // Dividing before the cast leaves a single rounding to double. That rounding can make close
    // costs equal, and ties decide which path wins. For norm 0 a sum of 1530 becomes 1530 / 255 /
    // 3 = 2.
    switch (norm) {
    case 0: case 1: case 5: case 6: return static_cast<double>(s / 255 / 3);
    case 2: return static_cast<double>(s / 255);
    case 3: return static_cast<double>(s / 3);
    case 4: return static_cast<double>(s / 255 / 255 / 3);
    default: return static_cast<double>(s);
    }
}

} // namespace

TRGBTripleDynamicArray SharkPass(const TRGBTripleDynamicArray& src, TSharkBody body, int steps, int norm,
                                 bool useMean, TRGBTripleVector* list) {
    if (body == TSharkBody::Shark1) steps = 3;
    const int maxX = src.Cols() - 1, maxY = src.Rows() - 1;
    TRGBTripleDynamicArray out(src.Cols(), src.Rows());
    TRGBTripleVector own;
    TRGBTripleVector& candidates = list ? *list : own;
    // Only an empty list is filled, so a list passed in again must come from a run with the same
    // number of steps; one made for two steps has no entry 3.
    if (candidates.empty()) candidates.assign(static_cast<size_t>(steps) + 1, TRGBTriple{0, 0, 0});
    for (int y = 0; y <= maxY; ++y)
        for (int x = 0; x <= maxX; ++x) {
            double least = std::numeric_limits<double>::infinity();
            // A pixel without a path keeps these coordinates, and so its own colour in the Shark1
            // and Shark2 bodies.
            int bx = x, by = y;
            // Entries 1..k stay from the last pixel that had a path.
            candidates[0] = src(x, y);
            Paths(maxX, maxY, x, y, body, steps, [&](const int* px, const int* py) {
                const double cost = Cost(src, px, py, steps, norm, body == TSharkBody::Shark1);
                // The strict comparison leaves ties with the path met first, smallest dy and then
                // smallest dx.
                if (cost < least) {
                    least = cost;
                    bx = px[1];
                    by = py[1];
                    for (int i = 1; i <= steps; ++i) candidates[static_cast<size_t>(i)] = src(px[i], py[i]);
                }
            });
            // SharkVmf merges even without a path: with three steps and black entries 1 to 3, a
            // channel of 200 has the mean 200 / 4 = 50.
            if (body != TSharkBody::SharkVmf) out(x, y) = src(bx, by);
            else if (useMean) PixelVectorMean(candidates, out(x, y));
            else PixelVectorMedian(candidates, norm, out(x, y));
        }
    return out;
}

// Paths that reflection makes identical are counted separately, just as SharkPass visits them.
int SharkPathCount(int w, int h, int x, int y, TSharkBody body, int steps) {
    int n = 0;
    Paths(w - 1, h - 1, x, y, body, body == TSharkBody::Shark1 ? 3 : steps, [&](const int*, const int*) { ++n; });
    return n;
}

} // namespace sx::oracle
