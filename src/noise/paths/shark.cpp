#include "noise/paths/shark.h"

#include "noise/imagingprocnoise.h"
#include "noise/pixelstats.h"
#include "noise/rowpool.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <functional>
#include <limits>
#include <type_traits>

namespace sx {

namespace {

// How a step's coordinate that leaves the image comes back: reflected (below
// 0 to 1, past the last to the one before it) or clamped onto the edge.
enum class TAxis { Reflect, Clamp };

// The rules of the x and y coordinates of steps 1..3.
struct TBorders {
    TAxis X[3], Y[3];
};
constexpr TBorders kEscaping{{TAxis::Reflect, TAxis::Clamp, TAxis::Reflect},
                             {TAxis::Reflect, TAxis::Reflect, TAxis::Reflect}};
constexpr TBorders kRunAway{{TAxis::Reflect, TAxis::Reflect, TAxis::Reflect},
                            {TAxis::Reflect, TAxis::Reflect, TAxis::Clamp}};

// A coordinate relative to the centre, lo and hi the capped distances to the borders.
int Adjust(int v, int lo, int hi, TAxis rule) {
    if (rule == TAxis::Clamp) return std::clamp(v, -lo, hi);
    if (v < -lo) v = 1 - lo;
    if (v > hi) v = hi - 1;
    return v;
}

int Squared(int x, int y) { return TImagingProcNoise::SharkSquaredPixelDistance(0, 0, x, y); }

TSharkTable BuildSharkTable(const TSharkFilter& f, int left, int right, int top, int bottom,
                            const pathbands::TBandPlanes& planes, int cols) {
    const bool runAway = f.Body == TSharkBody::Shark1;
    const int k = runAway ? 3 : f.Steps;
    const TBorders& rule = runAway ? kRunAway : kEscaping;
    TSharkTable t;
    std::vector<TPathTable::TNode>& nodes = t.Paths.Nodes;
    std::vector<TPathTable::TLeaf>& leaves = t.Paths.Leaves;
    nodes.emplace_back();
    int px[4] = {0}, py[4] = {0};
    auto counts = [&](int i) {
        if (!runAway) return std::max(std::abs(px[i]), std::abs(py[i])) >= i;
        for (int j = 0; j < i; ++j)
            if (px[j] == px[i] && py[j] == py[i]) return false;
        return i == 1 || Squared(px[i], py[i]) > Squared(px[i - 1], py[i - 1]);
    };
    auto at = [&](int i) { return py[i] * cols + px[i]; };
    std::function<void(int, int)> step = [&](int i, int node) {
        if (i == k) nodes[static_cast<size_t>(node)].LeafBegin = t.Paths.PathCount();
        for (int dy = -1; dy <= 1; ++dy) {
            py[i] = Adjust(py[i - 1] + dy, top, bottom, rule.Y[i - 1]);
            for (int dx = -1; dx <= 1; ++dx) {
                px[i] = Adjust(px[i - 1] + dx, left, right, rule.X[i - 1]);
                if (!counts(i)) continue;
                TPathStep s{0, static_cast<int8_t>(px[i]), static_cast<int8_t>(py[i]),
                            planes.StepOffset(px[i - 1], py[i - 1], px[i], py[i])};
                if (i < k) {
                    // A step from which no counted path goes on leaves no node.
                    const size_t mark = nodes.size();
                    const int before = t.Paths.PathCount();
                    nodes.push_back(TPathTable::TNode{i, s, 0, 0});
                    step(i + 1, static_cast<int>(mark));
                    if (t.Paths.PathCount() == before) nodes.resize(mark);
                    continue;
                }
                leaves.push_back(
                    TPathTable::TLeaf{s, static_cast<int8_t>(px[1]), static_cast<int8_t>(py[1]), at(1)});
                t.Pixels.push_back({at(1), at(2), k == 3 ? at(3) : 0});
            }
        }
        if (i == k) nodes[static_cast<size_t>(node)].LeafEnd = t.Paths.PathCount();
    };
    step(1, 0);
    return t;
}

// The total of a path as it is compared: integer norms their integer sum;
// the others the extended sum stored as a Double, for run-away paths first
// divided by the norm's scale as RawToNormScale divides (two totals can then
// round to one Double). The extended sum is divided before it is rounded,
// which NormalisedCost, taking a Double, cannot do. Integer totals need no
// division: 765, 255 and the others keep distinct integers distinct and in
// order.
template <int N, bool RunAway, class Sum>
inline auto Compared(Sum total) {
    if constexpr (std::is_integral_v<Sum>) {
        return total;
    } else if constexpr (!RunAway) {
        return static_cast<double>(total);
    } else {
        if constexpr (N == NormL1 || N == NormL2 || N == NormChiSquare || N == NormSquaredChord)
            return static_cast<double>(total / 255 / 3);
        else if constexpr (N == NormLmax) return static_cast<double>(total / 255);
        else if constexpr (N == NormCanberra) return static_cast<double>(total / 3);
        else if constexpr (N == NormSquaredL2) return static_cast<double>(total / 255 / 255 / 3);
        else return static_cast<double>(total);
    }
}

// The leaf of the least costly counted path of a table, or -1 for none:
// step(s) is the distance of step s from the band planes. Costs are summed
// from the centre outward, and only a strictly cheaper path replaces the
// best, so the first path met wins a tie.
template <int N, bool RunAway, class Step>
inline int LeastPath(const TSharkTable& t, Step step) {
    using Plane = decltype(Dist<N>(TRGBTriple{}, TRGBTriple{}));
    using Sum = std::conditional_t<std::is_integral_v<Plane>, int, long double>;
    using Key = decltype(Compared<N, RunAway>(Sum{}));
    Key least = std::numeric_limits<Key>::has_infinity ? std::numeric_limits<Key>::infinity()
                                                       : std::numeric_limits<Key>::max();
    int best = -1;
    Sum cost[4] = {};
    for (const TPathTable::TNode& node : t.Paths.Nodes) {
        const int d = node.Depth;
        if (d > 0) cost[d] = cost[d - 1] + step(node.Step);
        for (int i = node.LeafBegin; i < node.LeafEnd; ++i) {
            const Key k = Compared<N, RunAway>(cost[d] + step(t.Paths.Leaves[static_cast<size_t>(i)].Step));
            if (k < least) {
                least = k;
                best = i;
            }
        }
    }
    return best;
}

} // namespace

int TImagingProcNoise::SharkSquaredPixelDistance(int X1, int Y1, int X2, int Y2) {
    const int dx = CheckedSub(X2, X1), dy = CheckedSub(Y2, Y1);
    return CheckedAdd(CheckedMul(dx, dx), CheckedMul(dy, dy));
}

void TSharkEngine::Prepare(const TSharkFilter& filter, int cols, int rows) {
    FFilter = filter;
    if (filter.Body == TSharkBody::Shark1) FFilter.Steps = 3;
    FCols = cols;
    FRows = rows;
    FPlanes = pathbands::TBandPlanes{cols, FFilter.Steps, false};
    FClasses.Build(cols, rows, FFilter.Steps);
    // The classes' tables built side by side.
    const size_t ys = FClasses.Y.Near.size();
    FTables.assign(FClasses.X.Near.size() * ys, {});
    ParallelRows(0, static_cast<int>(FTables.size()) - 1, [&](int i, int) {
        const auto& x = FClasses.X.Near[static_cast<size_t>(i) / ys];
        const auto& y = FClasses.Y.Near[static_cast<size_t>(i) % ys];
        FTables[static_cast<size_t>(i)] = BuildSharkTable(FFilter, x.Lo, x.Hi, y.Lo, y.Hi, FPlanes, cols);
    });
    FAnyPath = std::any_of(FTables.begin(), FTables.end(), [](const auto& t) { return t.Paths.PathCount() > 0; });
}

void TSharkEngine::Rows(const TRGBTripleDynamicArray& in, TRGBTripleDynamicArray& out, int y0, int y1) {
    const bool merge = FFilter.Body == TSharkBody::SharkVmf;
    if (!IsValidNorm(FFilter.Norm)) {
        // Only a path to cost meets the unknown norm. Without one, the
        // median of an unknown norm is the centre, the first candidate; the
        // mean takes the list as the run began, black.
        if (FAnyPath) throw EFilterStop(kNotImplemented);
        for (int y = y0; y <= y1; ++y)
            for (int x = 0; x < FCols; ++x) {
                TRGBTriple c = in.Row(y)[x];
                const TRGBTriple list[4] = {c, {}, {}, {}};
                if (merge && FFilter.UseMean) PixelVectorMean(list, static_cast<size_t>(FFilter.Steps) + 1, c);
                out.Row(y)[x] = c;
            }
        return;
    }
    DispatchNorm(FFilter.Norm, [&](auto n) {
        FAhead.Rows(FRows, y0, y1, [&](int first, int last) { BandOf<decltype(n)::value>(in, out, first, last); });
    });
}

void TSharkEngine::Band(const TRGBTripleDynamicArray& in, TRGBTripleDynamicArray& out, int y0, int y1) const {
    if (!IsValidNorm(FFilter.Norm)) throw EFilterStop(kNotImplemented);
    DispatchNorm(FFilter.Norm, [&](auto n) { BandOf<decltype(n)::value>(in, out, y0, y1); });
}

template <int N>
std::array<TRGBTriple, 3> TSharkEngine::CarriedBefore(const TRGBTripleDynamicArray& in, int x, int y) const {
    using Plane = decltype(Dist<N>(TRGBTriple{}, TRGBTriple{}));
    for (long long i = static_cast<long long>(y) * FCols + x - 1; i >= 0; --i) {
        const int px = static_cast<int>(i % FCols), py = static_cast<int>(i / FCols);
        const TSharkTable& t = Table(px, py);
        if (t.Paths.PathCount() == 0) continue;
        // That pixel's search again, on planes of its own row.
        thread_local TThreadScratchVector<Plane> planes;
        FPlanes.Fill(in, py, py, planes, [](TRGBTriple a, TRGBTriple b) { return Dist<N>(a, b); });
        const Plane* p = planes.data() + static_cast<ptrdiff_t>(FPlanes.Margin) * FCols + px;
        const int best = LeastPath<N, false>(t, [p](const TPathStep& s) { return p[s.Offset]; });
        const TRGBTriple* c = in.Row(py) + px;
        const auto& at = t.Pixels[static_cast<size_t>(best)];
        return {c[at[0]], c[at[1]], c[at[2]]};
    }
    // The first pixel of a pass has a path unless no pixel has one (both
    // sides shorter than a path's reach): then the list kept from the pass
    // before is black too, as the run began.
    return {};
}

template <int N>
void TSharkEngine::BandOf(const TRGBTripleDynamicArray& in, TRGBTripleDynamicArray& out, int y0, int y1) const {
    using Plane = decltype(Dist<N>(TRGBTriple{}, TRGBTriple{}));
    thread_local TThreadScratchVector<Plane> planes;
    FPlanes.Fill(in, y0, y1, planes, [](TRGBTriple a, TRGBTriple b) { return Dist<N>(a, b); });
    const bool runAway = FFilter.Body == TSharkBody::Shark1;
    const bool merge = FFilter.Body == TSharkBody::SharkVmf;
    // SHARK-VMF's list of the path's pixels, kept from the last pixel with a
    // path; before the band's first such pixel, found from the pixels before
    // the band, as the run row by row from the top would have it.
    std::array<TRGBTriple, 3> path{};
    bool known = false;
    for (int y = y0; y <= y1; ++y) {
        CheckRowStop();
        const Plane* row = planes.data() + static_cast<ptrdiff_t>(y - y0 + FPlanes.Margin) * FCols;
        const TRGBTriple* centre = in.Row(y);
        TRGBTriple* target = out.Row(y);
        for (int x = 0; x < FCols; ++x) {
            const TSharkTable& t = Table(x, y);
            const Plane* p = row + x;
            const TRGBTriple* c = centre + x;
            auto step = [p](const TPathStep& s) { return p[s.Offset]; };
            const int best = runAway ? LeastPath<N, true>(t, step) : LeastPath<N, false>(t, step);
            if (!merge) {
                target[x] = best < 0 ? *c : c[t.Paths.Leaves[static_cast<size_t>(best)].AttachOffset];
                continue;
            }
            if (best >= 0) {
                const auto& at = t.Pixels[static_cast<size_t>(best)];
                path = {c[at[0]], c[at[1]], c[at[2]]};
                known = true;
            } else if (!known) {
                path = CarriedBefore<N>(in, x, y);
                known = true;
            }
            const TRGBTriple list[4] = {*c, path[0], path[1], path[2]};
            const size_t count = static_cast<size_t>(FFilter.Steps) + 1;
            if (FFilter.UseMean) PixelVectorMean(list, count, target[x]);
            else target[x] = list[VectorMedianIndex<N>(list, count)];
        }
    }
}

} // namespace sx
