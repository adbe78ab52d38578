/*
 * Averages real-valued colours over paths, each weighed by PathWeight of its cost, and leaves the
 * mean unrounded. The one-step filter sums a square window directly, row by row. The engine works
 * from tables: Prepare converts those of TPathEngine, and Rows runs bands that fill distance
 * planes and walk each pixel's table. Prepare has to come first, as it sets the norm, classes and
 * tables the bands read.
 */
#include "noise/paths/realpaths.h"

#include "noise/rowpool.h"

#include <algorithm>
#include <cmath>

namespace sx {

namespace {

struct TRealSums {
    double W = 0, R = 0, G = 0, B = 0;
    void Add(double w, const TRGBDoubleTriple& p) {
        W += w;
        R += w * p.rgbRed;
        G += w * p.rgbGreen;
        B += w * p.rgbBlue;
    }
};

// The unrounded weighted mean; failures as PathMean's.
inline TRGBDoubleTriple RealPathMean(const TRealSums& s) {
    // The Stop policy throws, so no zero sum reaches the division; the negated test sends NaN the
    // same way.
    if (!(s.W > 0)) ZeroWeightStop(TZeroWeight::Stop);
    if (!std::isfinite(s.W) || !std::isfinite(s.R) || !std::isfinite(s.G) || !std::isfinite(s.B)) PathOverflow();
    return TRGBDoubleTriple{s.B / s.W, s.G / s.W, s.R / s.W};
}

// Sums (2m + 1)^2 - 1 offsets per pixel, 8 for m = 1, clamped onto the image. The skip tests the
// offset, not the pixel reached: at x = 0 the offset dx = -1, dy = 0 lands on the centre, which
// then counts as a neighbour.
template <int N>
void RealOneStepRow(int m, double rawBeta, const TRGBDoubleTripleDynamicArray& in,
                            TRGBDoubleTripleDynamicArray& out, int y) {
    const int maxX = in.Cols() - 1, maxY = in.Rows() - 1;
    const TRGBDoubleTriple* centre = in.Row(y);
    TRGBDoubleTriple* target = out.Row(y);
    for (int x = 0; x <= maxX; ++x) {
        const TRGBDoubleTriple c = centre[x];
        TRealSums s;
        for (int dy = -m; dy <= m; ++dy) {
            const TRGBDoubleTriple* r = in.Row(std::clamp(y + dy, 0, maxY));
            for (int dx = -m; dx <= m; ++dx) {
                if (dy == 0 && dx == 0) continue;
                const TRGBDoubleTriple& n = r[std::clamp(x + dx, 0, maxX)];
                s.Add(PathWeight(rawBeta, RealDist<N>(n, c)), n);
            }
        }
        target[x] = RealPathMean(s);
    }
}

// The step directions of the engine's planes: east, south-east, south, south-west.
constexpr int kDirX[4] = {1, 1, 0, -1}, kDirY[4] = {0, 1, 1, 1};

// The engine's table with the positions of its paths followed from the
// centre: a step of the engine names the pair of pixels, not which end it
// starts from, and the real distances of some norms depend on that order.
TRealPathTable FromEngine(const TPathTable& t, int steps, const pathbands::TBandPlanes& planes, int cols) {
    TRealPathTable r;
    // The current path by depth: nodes come in pre-order, so entry d - 1 still holds the parent's
    // position when depth d is followed.
    int px[kMaxPathSteps + 1] = {0}, py[kMaxPathSteps + 1] = {0};
    auto follow = [&](const TPathStep& s, int d) {
        // A step east from 0, 0 is plane 0 at 0, 0 and leads to 1, 0. A step west is plane 0 at
        // -1, 0, which is not the pixel left and so is itself the pixel reached.
        const bool fromStart = s.X == px[d - 1] && s.Y == py[d - 1];
        px[d] = fromStart ? s.X + kDirX[s.Plane] : s.X;
        py[d] = fromStart ? s.Y + kDirY[s.Plane] : s.Y;
        return planes.StepOffset(px[d - 1], py[d - 1], px[d], py[d]);
    };
    for (const TPathTable::TNode& n : t.Nodes) {
        TRealPathTable::TNode node{n.Depth, 0, static_cast<int>(r.Leaves.size()), static_cast<int>(r.Leaves.size())};
        if (n.Depth > 0) node.Step = follow(n.Step, n.Depth);
        for (int i = n.LeafBegin; i < n.LeafEnd; ++i) {
            const int32_t step = follow(t.Leaves[static_cast<size_t>(i)].Step, steps);
            // The second value is an offset in pixels: with 100 columns, one row down and one
            // column left is 100 - 1 = 99.
            r.Leaves.push_back({step, py[steps] * cols + px[steps]});
        }
        node.LeafEnd = static_cast<int>(r.Leaves.size());
        r.Nodes.push_back(node);
    }
    return r;
}

} // namespace

void JumpingParticleRealRow(int maskSize, TDistanceNorm norm, double rawBeta, const TRGBDoubleTripleDynamicArray& in,
                            TRGBDoubleTripleDynamicArray& out, int y) {
    // The first path costed meets the unknown norm; with no window there is none.
    if (!IsValidNorm(norm) && maskSize > 0) throw EFilterStop(kNotImplementedShort);
    if (maskSize == 0) throw EFilterStop(kProcessStopped);
    DispatchNorm(norm, [&](auto n) { RealOneStepRow<decltype(n)::value>(maskSize, rawBeta, in, out, y); });
}

void JumpingParticleRealRows(int maskSize, TDistanceNorm norm, double rawBeta, const TRGBDoubleTripleDynamicArray& in,
                             TRGBDoubleTripleDynamicArray& out, int y0, int y1) {
    ParallelRows(y0, y1, [&](int y, int) { JumpingParticleRealRow(maskSize, norm, rawBeta, in, out, y); });
}

void TRealPathEngine::Prepare(int steps, TDistanceNorm norm, int cols, int rows) {
    FNorm = norm;
    FCols = cols;
    FRows = rows;
    // Czekanowski sums the six channels of its two colours in argument order.
    FPlanes = pathbands::TBandPlanes{cols, steps, norm == NormCzekanowski};
    FClasses.Build(cols, rows, steps);
    TPathEngine engine;
    engine.Prepare(TPathFilter{TPathRule::SelfAvoiding, steps, TPathAttach::Last, norm}, cols, rows);
    const size_t ys = FClasses.Y.Near.size();
    FTables.assign(FClasses.X.Near.size() * ys, {});
    ParallelRows(0, static_cast<int>(FTables.size()) - 1, [&](int i, int) {
        // The y class varies fastest: with 5 of them, index 13 is x class 2 and y class 3. One
        // pixel of the pair supplies the table.
        const auto& x = FClasses.X.Near[static_cast<size_t>(i) / ys];
        const auto& y = FClasses.Y.Near[static_cast<size_t>(i) % ys];
        FTables[static_cast<size_t>(i)] = FromEngine(engine.Table(x.First, y.First), steps, FPlanes, cols);
    });
}

void TRealPathEngine::Rows(const TRGBDoubleTripleDynamicArray& in, TRGBDoubleTripleDynamicArray& out, int y0, int y1,
                           double rawBeta) {
    // Every pixel of an image of 2 x 2 or more has paths: the first meets the norm.
    if (!IsValidNorm(FNorm)) throw EFilterStop(kNotImplemented);
    DispatchNorm(FNorm, [&](auto n) {
        // Bands may run ahead past y1, so the whole input has to be ready and rawBeta has to stay
        // the same throughout a pass.
        FAhead.Rows(FRows, y0, y1, [&](int first, int last) { Band<decltype(n)::value>(in, out, first, last, rawBeta); });
    });
}

template <int N>
void TRealPathEngine::Band(const TRGBDoubleTripleDynamicArray& in, TRGBDoubleTripleDynamicArray& out, int y0, int y1,
                           double rawBeta) const {
    thread_local TThreadScratchVector<double> planes;
    FPlanes.Fill(in, y0, y1, planes,
                 [](const TRGBDoubleTriple& a, const TRGBDoubleTriple& b) { return RealDist<N>(a, b); });
    for (int y = y0; y <= y1; ++y) {
        CheckRowStop();
        // The planes start Margin rows above y0 for paths that climb there; with a margin of 3, y0
        // is their fourth row.
        const double* row = planes.data() + static_cast<ptrdiff_t>(y - y0 + FPlanes.Margin) * FCols;
        const TRGBDoubleTriple* centre = in.Row(y);
        TRGBDoubleTriple* target = out.Row(y);
        for (int x = 0; x < FCols; ++x) {
            const TRealPathTable& t = Table(x, y);
            const double* p = row + x;
            const TRGBDoubleTriple* c = centre + x;
            double cost[kMaxPathSteps + 1] = {0};
            TRealSums s;
            for (const TRealPathTable::TNode& node : t.Nodes) {
                const int d = node.Depth;
                // A sibling overwrites cost[d] only after the branch below the earlier node is
                // done, so one array serves the whole tree.
                if (d > 0) cost[d] = cost[d - 1] + p[node.Step];
                for (int i = node.LeafBegin; i < node.LeafEnd; ++i) {
                    const TRealPathTable::TLeaf& leaf = t.Leaves[static_cast<size_t>(i)];
                    // The last step is added without being stored: distances 10 and 20 at beta'
                    // 0.1 weigh exp(-3), about 0.05.
                    s.Add(PathWeight(rawBeta, cost[d] + p[leaf.Step]), c[leaf.Last]);
                }
            }
            target[x] = RealPathMean(s);
        }
    }
}

} // namespace sx
