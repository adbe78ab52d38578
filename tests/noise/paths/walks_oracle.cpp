/*
 * Enumerates, for one centre pixel, the short paths a chosen walk allows and hands each of them to
 * a callback. One caller turns the colour distances along a path into a weight and averages the
 * attached pixels into a new image; the other only tallies where the paths attach. Both go through
 * the same loops, so the counts and the filtered bytes rest on one set of paths. The loop order
 * also fixes the order in which the doubles are added.
 */
#include "walks_oracle.h"

#include "noise/distances.h"
#include "noise/paths/pathframe.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>

namespace sx::oracle {

namespace {

struct Pixel {
    int x, y;
    bool operator==(const Pixel&) const = default;
};

int Sq(int v) { return v * v; }

// Calls path(pixels, legs, attached) for every path of c in loop order: dy1,
// dx1, dy2, dx2 (, dy3, dx3), each -1, 0, 1.
void Paths(int maxX, int maxY, Pixel c, Walk m,
           const std::function<void(const Pixel* p, int legs, Pixel attached)>& path) {
    // Mirrors a coordinate one step past the border to the inside: with max 4, -1 becomes 1 and 5
    // becomes 3, so a first step that moves cannot end on c. It needs max of at least 1; with max
    // 0 both -1 and 1 come out as -1, outside the image.
    auto reflect = [](int v, int max) {
        if (v < 0) v = 1;
        if (v > max) v = max - 1;
        return v;
    };
    auto clamp = [](int v, int max) { return std::min(std::max(v, 0), max); };
    auto d = [&](Pixel p) { return Sq(p.x - c.x) + Sq(p.y - c.y); };
    auto outside = [&](Pixel p, int r) { return std::abs(p.x - c.x) > r || std::abs(p.y - c.y) > r; };
    const bool three = m != Walk::NormalWalk2Steps && m != Walk::TrianglePath && m != Walk::EscapingPath2Steps;
    for (int dy1 = -1; dy1 <= 1; ++dy1)
        for (int dx1 = -1; dx1 <= 1; ++dx1) {
            const Pixel p1 = m == Walk::NonReversingWalk ? Pixel{clamp(c.x + dx1, maxX), clamp(c.y + dy1, maxY)}
                                                         : Pixel{reflect(c.x + dx1, maxX), reflect(c.y + dy1, maxY)};
            if (p1 == c) continue;
            for (int dy2 = -1; dy2 <= 1; ++dy2)
                for (int dx2 = -1; dx2 <= 1; ++dx2) {
                    const Pixel p2{clamp(p1.x + dx2, maxX), clamp(p1.y + dy2, maxY)};
                    bool skip = false;
                    switch (m) {
                    case Walk::NormalWalk2Steps:
                    case Walk::NormalWalk3Steps:
                    case Walk::NonReturningWalk: skip = p2 == p1; break;
                    case Walk::NonReversingWalk: skip = p2 == c || p2 == p1; break;
                    // Each step must raise the squared distance from c. p1 has 1 or 2, so p2 has
                    // at least 2 and p3 at least 4, the next sum of two squares.
                    case Walk::DPARunAway: skip = p2 == c || p2 == p1 || !(d(p2) > d(p1)); break;
                    case Walk::TrianglePath: skip = p2 == c || p2 == p1 || outside(p2, 1); break;
                    case Walk::EscapingPath2Steps:
                    case Walk::EscapingPath3Steps: skip = !outside(p2, 1); break;
                    }
                    if (skip) continue;
                    if (m == Walk::TrianglePath) {
                        // c closes the triangle, so the leg back counts in the cost, while the
                        // colour comes from p1.
                        const Pixel p[] = {c, p1, p2, c};
                        path(p, 3, p1);
                        continue;
                    }
                    if (!three) {
                        const Pixel p[] = {c, p1, p2};
                        path(p, 2, p2);
                        continue;
                    }
                    for (int dy3 = -1; dy3 <= 1; ++dy3)
                        for (int dx3 = -1; dx3 <= 1; ++dx3) {
                            const Pixel p3{clamp(p2.x + dx3, maxX), clamp(p2.y + dy3, maxY)};
                            switch (m) {
                            case Walk::NormalWalk3Steps: skip = p3 == p2; break;
                            case Walk::NonReturningWalk: skip = p3 == c || p3 == p2; break;
                            // Besides standing still, only undoing the step just made is barred,
                            // so the third step may end on c again.
                            case Walk::NonReversingWalk: skip = p3 == p2 || p3 == p1; break;
                            case Walk::DPARunAway:
                                skip = p3 == c || p3 == p1 || p3 == p2 || !(d(p3) > d(p2));
                                break;
                            // Just EscapingPath3Steps gets here, since the two-step walks and the
                            // triangles have continued above.
                            default: skip = !outside(p3, 2); break;
                            }
                            if (skip) continue;
                            const Pixel p[] = {c, p1, p2, p3};
                            path(p, 3, p3);
                        }
                }
        }
}

} // namespace

TRGBTripleDynamicArray WalkPass(const TRGBTripleDynamicArray& src, Walk walk, int norm, double rawBeta) {
    const int maxX = src.Cols() - 1, maxY = src.Rows() - 1;
    const TDistanceFunc dist = RawDistanceFunc(norm); // L1 and Lmax as exact doubles
    TRGBTripleDynamicArray out(src.Cols(), src.Rows());
    for (int y = 0; y <= maxY; ++y)
        for (int x = 0; x <= maxX; ++x) {
            double w = 0, sr = 0, sg = 0, sb = 0;
            Paths(maxX, maxY, {x, y}, walk, [&](const Pixel* p, int legs, Pixel at) {
                double cost = dist(src(p[0].x, p[0].y), src(p[1].x, p[1].y));
                for (int i = 2; i <= legs; ++i) cost = cost + dist(src(p[i - 1].x, p[i - 1].y), src(p[i].x, p[i].y));
                const double wt = PathWeight(rawBeta, cost);
                const TRGBTriple a = src(at.x, at.y);
                w = w + wt;
                sr = sr + wt * a.rgbtRed;
                sg = sg + wt * a.rgbtGreen;
                sb = sb + wt * a.rgbtBlue;
            });
            if (w == 0) throw PathStop("Process stopped");
            // TRGBTriple lists blue first. With weights that are not negative the means stay
            // within 0 to 255 and fit the byte; nearbyint follows the current rounding mode, by
            // default 2.5 to 2 and 3.5 to 4.
            out(x, y) = TRGBTriple{static_cast<uint8_t>(std::nearbyint(sb / w)),
                                   static_cast<uint8_t>(std::nearbyint(sg / w)),
                                   static_cast<uint8_t>(std::nearbyint(sr / w))};
        }
    return out;
}

void WalkAttachCounts(int w, int h, int x, int y, Walk walk, std::vector<int>& counts) {
    // assign also clears what an earlier call left in counts. The cast makes the product run in
    // size_t, not int.
    counts.assign(static_cast<size_t>(w) * h, 0);
    Paths(w - 1, h - 1, {x, y}, walk,
          [&](const Pixel*, int, Pixel at) { ++counts[static_cast<size_t>(at.y) * w + at.x]; });
}

} // namespace sx::oracle
