#include "noise/paths/fuzzydpa.h"

#include "noise/rowpool.h"

#include <algorithm>
#include <functional>
#include <type_traits>

namespace sx {

namespace {

// The cost of a window cell no path reached.
constexpr double kUnreached = 1e20;

// Where the distance of the step from a to b lies in a band's planes: east
// and downward directions at their start, the others in the opposite
// direction's plane at their end; a step that stays on its pixel (filed
// before it is dropped) reads the fifth plane, all zeros.
int32_t StepOffset(int ax, int ay, int bx, int by, int cols, int planeSize) {
    if (ax == bx && ay == by) return 4 * planeSize;
    int dx = bx - ax, dy = by - ay, x = ax, y = ay;
    if (dy < 0 || (dy == 0 && dx < 0)) {
        dx = -dx;
        dy = -dy;
        x = bx;
        y = by;
    }
    const int plane = dy == 0 ? 0 : dx == 1 ? 1 : dx == 0 ? 2 : 3;
    return plane * planeSize + y * cols + x;
}

// The class of the pixels that lie left, right, top and bottom pixels (each
// capped at the step count) from the borders; positions relative to the
// centre.
TFuzzyDpa::TClass BuildClass(const TFuzzyDpaFilter& f, int left, int right, int top, int bottom, int cols,
                             int planeSize) {
    const int r = f.Steps, side = 2 * r + 1;
    // Cells and window positions in weighing order: dx outer, dy inner.
    auto cell = [&](int dx, int dy) { return static_cast<int8_t>((dx + r) * side + dy + r); };
    // The three-step test 4 files each prefix before its drop test.
    const bool fileFirst = f.Test == 4 && r == 3;
    TFuzzyDpa::TClass c;
    std::vector<bool> measured(static_cast<size_t>(side * side));
    int px[4] = {0}, py[4] = {0}, nx[4] = {0}, ny[4] = {0};
    std::function<void(int)> step = [&](int i) {
        for (int dy = -1; dy <= 1; ++dy) {
            int yi = py[i - 1] + dy;
            if (i == 1) {
                if (yi < -top) yi = 1 - top;
                if (yi > bottom) yi = bottom - 1;
            } else {
                yi = std::clamp(yi, -top, bottom);
            }
            for (int dx = -1; dx <= 1; ++dx) {
                int xi = px[i - 1] + dx;
                if (i == 1) {
                    if (xi < -left) xi = 1 - left;
                    if (xi > right) xi = right - 1;
                } else {
                    xi = std::clamp(xi, -left, right);
                }
                bool repeat = false;
                for (int j = 0; j < i; ++j) repeat = repeat || (px[j] == xi && py[j] == yi);
                if (repeat && !(fileFirst && i < r)) continue;
                px[i] = xi;
                py[i] = yi;
                nx[i] = nx[i - 1] + dx;
                ny[i] = ny[i - 1] + dy;
                const bool files = f.Test == 4 || i == r;
                c.Nodes.push_back(TFuzzyDpa::TNode{static_cast<int8_t>(i), files ? cell(nx[i], ny[i]) : int8_t(-1),
                                                   cell(xi, yi),
                                                   StepOffset(px[i - 1], py[i - 1], xi, yi, cols, planeSize)});
                if (f.Test == 3 && !measured[static_cast<size_t>(cell(xi, yi))]) {
                    measured[static_cast<size_t>(cell(xi, yi))] = true;
                    c.Windows.push_back(cell(xi, yi));
                }
                if (!repeat && i < r) step(i + 1);
            }
        }
    };
    step(1);
    for (int dx = -r; dx <= r; ++dx)
        for (int dy = -r; dy <= r; ++dy)
            c.Reads.push_back(std::clamp(dy, -top, bottom) * cols + std::clamp(dx, -left, right));
    return c;
}

// Working rows of a thread, one vector per type and use.
template <class T, int Use> TThreadScratchVector<T>& FuzzyScratch() {
    thread_local TThreadScratchVector<T> scratch;
    return scratch;
}

// The pixels of one class in one row of a band.
template <class Cost> struct TPixels {
    const Cost* Planes;
    const double* Colours[3];
    const TRGBTriple* Centre;       // the image row of the pixels, at the first
    const TRGBTriple* const* Image; // image rows by relative row + Steps (test 3)
    const double* IntWeights;
    double RawBeta, UnreachedWeight;
    TZeroWeight Policy;
    TRGBTriple* Target;
    int X0, Count;
};

template <int N, int Test, class Cost> void Pixels(const TFuzzyDpa::TClass& k, const TPixels<Cost>& p, int steps) {
    constexpr bool integer = std::is_integral_v<Cost>;
    const int side = 2 * steps + 1, cells = side * side;
    // Integer cells index the weight table, whose last entry is the unreached
    // one.
    const Cost unreached = integer ? static_cast<Cost>(steps * MaxStepCost(N) + 1) : static_cast<Cost>(kUnreached);
    Cost cell[49], centre[49];
    for (int i = 0; i < p.Count; ++i) {
        const Cost* planes = p.Planes + i;
        std::fill(cell, cell + cells, unreached);
        if constexpr (Test == 3) {
            const TRGBTriple c = p.Centre[i];
            for (int8_t w : k.Windows) {
                const int dx = w / side - steps, dy = w % side - steps;
                centre[w] = Dist<N>(c, p.Image[dy + steps][p.X0 + i + dx]);
            }
        }
        Cost c[4] = {};
        for (const TFuzzyDpa::TNode& n : k.Nodes) {
            Cost v;
            if constexpr (Test == 3)
                v = centre[n.Window];
            else
                v = planes[n.Step];
            Cost cost;
            if constexpr (Test == 2)
                cost = std::max(c[n.Depth - 1], v);
            else
                cost = c[n.Depth - 1] + v;
            c[n.Depth] = cost;
            if (n.Cell >= 0 && cost < cell[n.Cell]) cell[n.Cell] = cost;
        }
        const double *red = p.Colours[0] + i, *green = p.Colours[1] + i, *blue = p.Colours[2] + i;
        TPathSums s;
        for (int j = 0; j < cells; ++j) {
            double w;
            if constexpr (integer)
                w = p.IntWeights[cell[j]];
            else
                w = cell[j] == kUnreached ? p.UnreachedWeight : PathWeight(p.RawBeta, cell[j]);
            const int a = k.Reads[static_cast<size_t>(j)];
            s.W += w;
            s.R += w * red[a];
            s.G += w * green[a];
            s.B += w * blue[a];
        }
        p.Target[i] = PathMean(s, p.Policy);
    }
}

} // namespace

void TFuzzyDpa::Prepare(const TFuzzyDpaFilter& filter, int cols, int rows) {
    FFilter = filter;
    FCols = cols;
    FRows = rows;
    const int k = filter.Steps;
    FPlaneSize = (kBandRows + 2 * k) * cols;
    // Along a row the capped distances to the borders change monotonically,
    // so each class is one run of pixels.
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
        const bool same =
            y > 0 && std::min(y, k) == std::min(y - 1, k) && std::min(rows - 1 - y, k) == std::min(rows - y, k);
        if (!same) firstRow.push_back(y);
        FRowClass[static_cast<size_t>(y)] = static_cast<int>(firstRow.size()) - 1;
    }
    FYClasses = static_cast<int>(firstRow.size());
    FClasses.clear();
    for (const TRun& r : FRuns)
        for (int y : firstRow)
            FClasses.push_back(BuildClass(filter, std::min(r.X0, k), std::min(cols - 1 - r.X0, k), std::min(y, k),
                                          std::min(rows - 1 - y, k), cols, FPlaneSize));
}

void TFuzzyDpa::BeginPass(double rawBeta) {
    FRawBeta = rawBeta;
    FAhead.BeginPass();
    if (!IntegerCostNorm(FFilter.Norm)) return;
    const int maxCost = FFilter.Steps * MaxStepCost(FFilter.Norm);
    FIntWeights.resize(static_cast<size_t>(maxCost) + 2);
    for (int c = 0; c <= maxCost; ++c) FIntWeights[static_cast<size_t>(c)] = PathWeight(rawBeta, c);
    FIntWeights.back() = PathWeight(rawBeta, kUnreached);
}

const TFuzzyDpa::TClass& TFuzzyDpa::ClassOf(int x, int y) const {
    const auto run = std::find_if(FRuns.begin(), FRuns.end(), [x](const TRun& r) { return x <= r.X1; });
    return FClasses[static_cast<size_t>(run->Class * FYClasses + FRowClass[static_cast<size_t>(y)])];
}

void TFuzzyDpa::Rows(const TRGBTripleDynamicArray& in, TRGBTripleDynamicArray& out, int y0, int y1) {
    // Every pixel has paths, so the notice comes with the first one costed.
    if (!IsValidNorm(FFilter.Norm)) throw EFilterStop(kNotImplemented);
    // With a progress handler the frame hands over a few rows at a time: the
    // bands run ahead of them, as the path engine's do.
    DispatchNorm(FFilter.Norm, [&](auto n) {
        FAhead.Rows(FRows, y0, y1, [&](int first, int last) { Band<decltype(n)::value>(in, out, first, last); });
    });
}

template <int N>
void TFuzzyDpa::Band(const TRGBTripleDynamicArray& in, TRGBTripleDynamicArray& out, int y0, int y1) const {
    using Cost = std::conditional_t<IntegerCostNorm(N), int32_t, double>;
    const int k = FFilter.Steps, cols = FCols, test = FFilter.Test;
    const ptrdiff_t size = FPlaneSize;
    TThreadScratchVector<Cost>& planes = FuzzyScratch<Cost, 0>();
    planes.assign(static_cast<size_t>(5 * size), Cost{});
    TThreadScratchVector<double>& colours = FuzzyScratch<double, 1>();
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
        // Test 3 measures from the centre only.
        if (test == 3) continue;
        Cost* p = planes.data() + row;
        for (int x = 0; x + 1 < cols; ++x) p[x] = Dist<N>(a[x], a[x + 1]);
        if (y + 1 >= FRows) continue;
        const TRGBTriple* b = in.Row(y + 1);
        for (int x = 0; x + 1 < cols; ++x) p[size + x] = Dist<N>(a[x], b[x + 1]);
        for (int x = 0; x < cols; ++x) p[2 * size + x] = Dist<N>(a[x], b[x]);
        for (int x = 1; x < cols; ++x) p[3 * size + x] = Dist<N>(a[x], b[x - 1]);
    }
    const TRGBTriple* window[7] = {};
    for (int y = y0; y <= y1; ++y) {
        CheckRowStop();
        for (int d = -k; d <= k; ++d) window[d + k] = in.Row(std::clamp(y + d, 0, FRows - 1));
        const ptrdiff_t row = static_cast<ptrdiff_t>(y - planeY0) * cols;
        const int yClass = FRowClass[static_cast<size_t>(y)];
        for (const TRun& r : FRuns) {
            const ptrdiff_t at = row + r.X0;
            const TPixels<Cost> pixels{
                planes.data() + at,
                {colours.data() + at, colours.data() + size + at, colours.data() + 2 * size + at},
                in.Row(y) + r.X0,
                window,
                FIntWeights.data(),
                FRawBeta,
                PathWeight(FRawBeta, kUnreached),
                FFilter.ZeroWeight,
                out.Row(y) + r.X0,
                r.X0,
                r.X1 - r.X0 + 1};
            const TClass& c = FClasses[static_cast<size_t>(r.Class * FYClasses + yClass)];
            switch (test) {
            case 1: Pixels<N, 1>(c, pixels, k); break;
            case 2: Pixels<N, 2>(c, pixels, k); break;
            case 3: Pixels<N, 3>(c, pixels, k); break;
            default: Pixels<N, 4>(c, pixels, k); break;
            }
        }
    }
}

} // namespace sx
