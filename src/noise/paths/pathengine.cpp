#include "noise/paths/pathengine.h"

#include "noise/paths/pathkernel.h"
#include "noise/rowpool.h"
#include "platform/cpu.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <functional>
#include <type_traits>

namespace sx {

namespace {

// The step from (ax, ay) to the 8-neighbour (bx, by): directions pointing
// east or down read the plane at their start, the others the opposite
// direction's plane at their end.
TPathStep StepBetween(int ax, int ay, int bx, int by, int cols, int planeSize) {
    int dx = bx - ax, dy = by - ay, x = ax, y = ay;
    if (dy < 0 || (dy == 0 && dx < 0)) {
        dx = -dx;
        dy = -dy;
        x = bx;
        y = by;
    }
    const int plane = dy == 0 ? 0 : dx == 1 ? 1 : dx == 0 ? 2 : 3;
    return TPathStep{static_cast<int8_t>(plane), static_cast<int8_t>(x), static_cast<int8_t>(y),
                     plane * planeSize + y * cols + x};
}

// ---- walks: whether step i may land on (xi, yi), positions relative to the centre.
bool WalkRefuses(uint8_t refuse, int i, const int* px, const int* py, int xi, int yi) {
    const int far = std::max(std::abs(xi), std::abs(yi));
    return ((refuse & kRefuseStill) && xi == px[i - 1] && yi == py[i - 1]) ||
           ((refuse & kRefuseCentre) && xi == 0 && yi == 0) ||
           ((refuse & kRefuseFirst) && i > 1 && xi == px[1] && yi == py[1]) ||
           ((refuse & kRefuseNotFarther) &&
            SquaredPixelDistance(0, 0, xi, yi) <= SquaredPixelDistance(0, 0, px[i - 1], py[i - 1])) ||
           ((refuse & kRefuseOutside3) && far > 1) || ((refuse & kRefuseInside3) && far <= 1) ||
           ((refuse & kRefuseInside5) && far <= 2);
}
// ---- end of walks

// The table of the pixels that lie left, right, top and bottom pixels (each
// capped at the step count) from the borders. Positions are relative to the
// centre; the rule's reflection and clamping act on them as on the image's.
TPathTable BuildTable(const TPathFilter& f, int left, int right, int top, int bottom, int cols, int planeSize) {
    const int k = f.Steps;
    TPathTable t;
    t.Nodes.emplace_back();
    int px[kMaxPathSteps + 1] = {0}, py[kMaxPathSteps + 1] = {0};
    const bool walk = f.Rule == TPathRule::Walk, reflect = !(walk && f.Walk.ClampFirst);
    std::function<void(int, int)> step = [&](int i, int node) {
        if (i == k) t.Nodes[static_cast<size_t>(node)].LeafBegin = t.PathCount();
        // ---- walks: a closed walk's last step is the one leg back to the centre
        if (walk && f.Walk.Closed && i == k) {
            px[k] = py[k] = 0;
            const int a = f.Attach == TPathAttach::Last ? k : 1;
            t.Leaves.push_back(TPathTable::TLeaf{StepBetween(px[i - 1], py[i - 1], 0, 0, cols, planeSize),
                                                 static_cast<int8_t>(px[a]), static_cast<int8_t>(py[a]),
                                                 py[a] * cols + px[a]});
            t.Nodes[static_cast<size_t>(node)].LeafEnd = t.PathCount();
            return;
        }
        for (int dy = -1; dy <= 1; ++dy) {
            int yi = py[i - 1] + dy;
            if (i == 1 && reflect) {
                if (yi < -top) yi = 1 - top;
                if (yi > bottom) yi = bottom - 1;
            } else {
                yi = std::clamp(yi, -top, bottom);
            }
            // ---- window-restricted paths
            if (f.Rule == TPathRule::Window && i > 1 && std::abs(yi) > f.MaskSize) continue;
            // ----
            for (int dx = -1; dx <= 1; ++dx) {
                int xi = px[i - 1] + dx;
                if (i == 1 && reflect) {
                    if (xi < -left) xi = 1 - left;
                    if (xi > right) xi = right - 1;
                } else {
                    xi = std::clamp(xi, -left, right);
                }
                // ---- window-restricted paths
                if (f.Rule == TPathRule::Window && i > 1 && std::abs(xi) > f.MaskSize) continue;
                // ----
                bool repeat = false;
                for (int j = 0; j < i; ++j) repeat = repeat || (px[j] == xi && py[j] == yi);
                if (repeat && !walk) continue;
                if (walk && WalkRefuses(f.Walk.Refuse[i], i, px, py, xi, yi)) continue;
                px[i] = xi;
                py[i] = yi;
                const TPathStep s = StepBetween(px[i - 1], py[i - 1], xi, yi, cols, planeSize);
                if (i < k) {
                    t.Nodes.push_back(TPathTable::TNode{i, s, 0, 0});
                    step(i + 1, static_cast<int>(t.Nodes.size()) - 1);
                    continue;
                }
                const int a = f.Attach == TPathAttach::Last ? k : 1;
                t.Leaves.push_back(TPathTable::TLeaf{s, static_cast<int8_t>(px[a]), static_cast<int8_t>(py[a]),
                                                     py[a] * cols + px[a]});
            }
        }
        if (i == k) t.Nodes[static_cast<size_t>(node)].LeafEnd = t.PathCount();
    };
    step(1, 0);
    return t;
}

// Working rows of a thread, one vector per type and use.
template <class T, int Use>
TThreadScratchVector<T>& Scratch() {
    thread_local TThreadScratchVector<T> scratch;
    return scratch;
}

} // namespace

void TPathEngine::Prepare(const TPathFilter& filter, int cols, int rows) {
    FFilter = filter;
    FCols = cols;
    FRows = rows;
    const int k = filter.Steps;
    FPlaneSize = (kBandRows + 2 * k) * cols;
    // Along a row the capped distances to the left and right border change
    // monotonically, so each class is one run of pixels.
    FRuns.clear();
    for (int x = 0; x < cols; ++x) {
        if (x > 0 && std::min(x, k) == std::min(x - 1, k) && std::min(cols - 1 - x, k) == std::min(cols - x, k))
            FRuns.back().X1 = x;
        else
            FRuns.push_back(TRun{x, x, static_cast<int>(FRuns.size())});
    }
    FRowClass.assign(static_cast<size_t>(rows), 0);
    std::vector<int> firstRow;
    for (int y = 0; y < rows; ++y) {
        const bool same = y > 0 && std::min(y, k) == std::min(y - 1, k) && std::min(rows - 1 - y, k) == std::min(rows - y, k);
        if (!same) firstRow.push_back(y);
        FRowClass[static_cast<size_t>(y)] = static_cast<int>(firstRow.size()) - 1;
    }
    FYClasses = static_cast<int>(firstRow.size());
    // Up to (2k + 1)^2 tables of up to 8^k paths each: built side by side.
    FTables.assign(FRuns.size() * firstRow.size(), TPathTable{});
    ParallelRows(0, static_cast<int>(FTables.size()) - 1, [&](int i, int) {
        const TRun& r = FRuns[static_cast<size_t>(i / FYClasses)];
        const int y = firstRow[static_cast<size_t>(i % FYClasses)];
        FTables[static_cast<size_t>(i)] = BuildTable(filter, std::min(r.X0, k), std::min(cols - 1 - r.X0, k),
                                                     std::min(y, k), std::min(rows - 1 - y, k), cols, FPlaneSize);
    });
}

void TPathEngine::BeginPass(double rawBeta) {
    FRawBeta = rawBeta;
    FAhead.BeginPass();
    if (IntegerCostNorm(FFilter.Norm)) FWeights.Fill(rawBeta, FFilter.Steps * MaxStepCost(FFilter.Norm));
}

const TPathTable& TPathEngine::Table(int x, int y) const {
    const auto run = std::find_if(FRuns.begin(), FRuns.end(), [x](const TRun& r) { return x <= r.X1; });
    return FTables[static_cast<size_t>(run->Class * FYClasses + FRowClass[static_cast<size_t>(y)])];
}

void TPathEngine::Rows(const TRGBTripleDynamicArray& in, TRGBTripleDynamicArray& out, int y0, int y1) {
    if (!IsValidNorm(FFilter.Norm)) {
        // The notice comes with the first path costed; a first pixel without
        // paths stops first.
        if (Table(0, 0).PathCount() > 0) throw EFilterStop(kNotImplemented);
        ZeroWeightStop(FFilter.ZeroWeight);
    }
    // With a progress handler the frame hands over a few rows at a time,
    // often less than a band: the bands run ahead of them.
    FAhead.Rows(FRows, y0, y1, [&](int first, int last) { Band(in, out, first, last); });
}

void TPathEngine::Band(const TRGBTripleDynamicArray& in, TRGBTripleDynamicArray& out, int y0, int y1) const {
    DispatchNorm(FFilter.Norm, [&](auto n) { BandOf<decltype(n)::value>(in, out, y0, y1); });
}

template <int N>
void TPathEngine::BandOf(const TRGBTripleDynamicArray& in, TRGBTripleDynamicArray& out, int y0, int y1) const {
    using Cost = std::conditional_t<IntegerCostNorm(N), int32_t, double>;
    const int k = FFilter.Steps, cols = FCols;
    const ptrdiff_t size = FPlaneSize;
    TThreadScratchVector<Cost>& planes = Scratch<Cost, 0>();
    planes.resize(static_cast<size_t>(4 * size));
    TThreadScratchVector<double>& colours = Scratch<double, 1>();
    colours.resize(static_cast<size_t>(3 * size));
    // Plane row r holds image row y0 - k + r; so do the colours.
    const int planeY0 = y0 - k;
    for (int y = std::max(0, planeY0); y <= std::min(FRows - 1, y1 + k); ++y) {
        const TRGBTriple* a = in.Row(y);
        const ptrdiff_t row = static_cast<ptrdiff_t>(y - planeY0) * cols;
        double* c = colours.data() + row;
        for (int x = 0; x < cols; ++x) {
            c[x] = a[x].rgbtRed;
            c[size + x] = a[x].rgbtGreen;
            c[2 * size + x] = a[x].rgbtBlue;
        }
        Cost* p = planes.data() + row;
        for (int x = 0; x + 1 < cols; ++x) p[x] = Dist<N>(a[x], a[x + 1]);
        if (y + 1 >= FRows) continue;
        const TRGBTriple* b = in.Row(y + 1);
        for (int x = 0; x + 1 < cols; ++x) p[size + x] = Dist<N>(a[x], b[x + 1]);
        for (int x = 0; x < cols; ++x) p[2 * size + x] = Dist<N>(a[x], b[x]);
        for (int x = 1; x < cols; ++x) p[3 * size + x] = Dist<N>(a[x], b[x - 1]);
    }
    using namespace pathdetail;
    RunFn* const run = IntegerCostNorm(N) ? PickIsa(baseline::IntegerRun, avx2::IntegerRun, avx512::IntegerRun)
                                          : PickIsa(baseline::RealRun, avx2::RealRun, avx512::RealRun);
    for (int y = y0; y <= y1; ++y) {
        CheckRowStop();
        const ptrdiff_t row = static_cast<ptrdiff_t>(y - planeY0) * cols;
        const int yClass = FRowClass[static_cast<size_t>(y)];
        for (const TRun& r : FRuns) {
            const ptrdiff_t at = row + r.X0;
            const TClassRun pixels{planes.data() + at,
                                   {colours.data() + at, colours.data() + size + at, colours.data() + 2 * size + at},
                                   FWeights.Data(),
                                   FRawBeta,
                                   FFilter.ZeroWeight,
                                   out.Row(y) + r.X0,
                                   r.X1 - r.X0 + 1,
                                   FFilter.Blend,
                                   FFilter.Lambda};
            run(FTables[static_cast<size_t>(r.Class * FYClasses + yClass)], pixels);
        }
    }
}

} // namespace sx

namespace sx {

void RunPathFilter(TImagingProcNoise& proc, const TMemberDesc& member, std::vector<double> values,
                   const TPathFilter& filter, const TPathParams& params,
                   const std::function<void(TFilterRun&, TBetaSchedule&)>& more) {
    TBetaSchedule beta(params.Norm, params.Beta, params.Alpha, params.AlphaMult);
    TRGBTripleDynamicArray in, out;
    TPathEngine engine;
    // A walk that clamps its first step runs on a side of one pixel.
    const bool clamped = filter.Rule == TPathRule::Walk && filter.Walk.ClampFirst;
    TFilterRun run = PathRun(member, std::move(values), params, beta, clamped ? 1 : 2);
    run.BeginPass = [&](int pass) {
        if (pass == 1) engine.Prepare(filter, in.Cols(), in.Rows());
        engine.BeginPass(beta.RawBeta);
    };
    run.Rows = [&](int, int y0, int y1) { engine.Rows(in, out, y0, y1); };
    if (more) more(run, beta);
    proc.RunFilterOnCopies(run, in, out);
}

} // namespace sx
