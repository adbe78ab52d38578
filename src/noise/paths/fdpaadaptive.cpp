#include "noise/paths/fdpaadaptive.h"

#include "noise/distances.h"
#include "noise/paths/normcost.h"
#include "noise/pixelstats.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace sx {

namespace {

// Working rows of a thread, one vector per type and use.
template <class T, int Use>
TThreadScratchVector<T>& AdaptiveScratch() {
    thread_local TThreadScratchVector<T> scratch;
    return scratch;
}

// The pixel whose weights the thread's cache holds, counted over every norm.
thread_local uint64_t tPixel = 0;

} // namespace

void TAdaptiveWindowPaths::Prepare(const TPathFilter& filter, int cols, int rows) {
    FFilter = filter;
    FEngine.Prepare(filter, cols, rows);
    if (IntegerCostNorm(filter.Norm)) FCosts.Fill(filter.Norm, filter.Steps * MaxStepCost(filter.Norm));
}

void TAdaptiveWindowPaths::Row(const TRGBTripleDynamicArray& in, TRGBTripleDynamicArray& out, int y,
                               double gamma) const {
    if (!IsValidNorm(FFilter.Norm)) {
        // The notice comes with the first path costed; a first pixel without
        // paths stops first.
        if (FEngine.Table(0, 0).PathCount() > 0) throw EFilterStop(kNotImplemented);
        ZeroWeightStop(FFilter.ZeroWeight);
    }
    DispatchNorm(FFilter.Norm, [&](auto n) { RowOf<decltype(n)::value>(in, out, y, gamma); });
}

template <int N>
void TAdaptiveWindowPaths::RowOf(const TRGBTripleDynamicArray& in, TRGBTripleDynamicArray& out, int y,
                                 double gamma) const {
    using Cost = std::conditional_t<IntegerCostNorm(N), int32_t, double>;
    const int k = FFilter.Steps, cols = in.Cols(), rows = in.Rows();
    // Plane row r holds the distances of image row y - k + r: 0 to the east,
    // 1 to the south-east, 2 to the south, 3 to the south-west neighbour.
    const ptrdiff_t size = static_cast<ptrdiff_t>(2 * k + 1) * cols;
    TThreadScratchVector<Cost>& planes = AdaptiveScratch<Cost, 0>();
    planes.resize(static_cast<size_t>(4 * size));
    for (int r = std::max(0, y - k); r <= std::min(rows - 1, y + k); ++r) {
        const TRGBTriple* a = in.Row(r);
        Cost* p = planes.data() + static_cast<ptrdiff_t>(r - (y - k)) * cols;
        for (int x = 0; x + 1 < cols; ++x) p[x] = Dist<N>(a[x], a[x + 1]);
        if (r + 1 >= rows) continue;
        const TRGBTriple* b = in.Row(r + 1);
        for (int x = 0; x + 1 < cols; ++x) p[size + x] = Dist<N>(a[x], b[x + 1]);
        for (int x = 0; x < cols; ++x) p[2 * size + x] = Dist<N>(a[x], b[x]);
        for (int x = 1; x < cols; ++x) p[3 * size + x] = Dist<N>(a[x], b[x - 1]);
    }
    // The weights of this pixel's beta by integer cost, valid where the
    // stamp is the pixel's.
    TThreadScratchVector<double>& weights = AdaptiveScratch<double, 1>();
    TThreadScratchVector<uint64_t>& stamps = AdaptiveScratch<uint64_t, 2>();
    if constexpr (std::is_integral_v<Cost>) {
        const size_t n = static_cast<size_t>(k * MaxStepCost(N)) + 1;
        if (weights.size() < n) {
            weights.resize(n);
            stamps.resize(n, 0);
        }
    }
    auto offset = [&](const TPathStep& s) { return s.Plane * size + s.Y * cols + s.X; };
    TRGBTriple* target = out.Row(y);
    for (int x = 0; x < cols; ++x) {
        const TPathTable& t = FEngine.Table(x, y);
        const double beta = AdaptiveBetaFDPA(x, y, in, cols - 1, rows - 1, gamma);
        const uint64_t stamp = ++tPixel;
        auto weight = [&](Cost cost) {
            if constexpr (std::is_integral_v<Cost>) {
                const size_t c = static_cast<size_t>(cost);
                if (stamps[c] != stamp) {
                    stamps[c] = stamp;
                    weights[c] = PathWeight(beta, FCosts[cost]);
                }
                return weights[c];
            } else {
                return PathWeight(beta, NormalisedCost(N, cost));
            }
        };
        const Cost* p = planes.data() + static_cast<ptrdiff_t>(k) * cols + x;
        Cost c[kMaxPathSteps + 1] = {};
        TPathSums s;
        for (const TPathTable::TNode& node : t.Nodes) {
            const int d = node.Depth;
            if (d > 0) c[d] = c[d - 1] + p[offset(node.Step)];
            for (int i = node.LeafBegin; i < node.LeafEnd; ++i) {
                const TPathTable::TLeaf& leaf = t.Leaves[static_cast<size_t>(i)];
                s.Add(weight(c[d] + p[offset(leaf.Step)]), in(x + leaf.AttachX, y + leaf.AttachY));
            }
        }
        target[x] = PathMean(s, FFilter.ZeroWeight);
    }
}

} // namespace sx
