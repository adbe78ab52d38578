#pragma once
// Bands of rows for the path kernels that keep their own weights (a beta per
// pixel, a fixed set of paths): their distance planes, laid out as the path
// engine's tables address them (pathengine.h), and the bands' run over the
// filter threads.
#include "noise/distances.h"
#include "noise/noisetypes.h"
#include "noise/paths/pathframe.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <type_traits>
#include <vector>

namespace sx {

// Integer costs (L1, Lmax) stay integers, the others Doubles.
template <int N>
using TPlaneCost = std::conditional_t<IntegerCostNorm(N), int32_t, double>;

// Plane p (0 east, 1 south-east, 2 south, 3 south-west) of image row
// firstRow + r at p * planeSize + r * cols + x holds the distance from
// (x, row) to that neighbour; rows firstRow..lastRow are filled (clipped to
// the image), entries whose neighbour lies outside stay unset.
template <int N>
void FillPathPlanes(const TRGBTripleDynamicArray& in, int firstRow, int lastRow, ptrdiff_t planeSize,
                    TThreadScratchVector<TPlaneCost<N>>& planes) {
    const int cols = in.Cols(), rows = in.Rows();
    planes.resize(static_cast<size_t>(4 * planeSize));
    for (int y = std::max(0, firstRow); y <= std::min(rows - 1, lastRow); ++y) {
        const TRGBTriple* a = in.Row(y);
        TPlaneCost<N>* p = planes.data() + static_cast<ptrdiff_t>(y - firstRow) * cols;
        for (int x = 0; x + 1 < cols; ++x) p[x] = Dist<N>(a[x], a[x + 1]);
        if (y + 1 >= rows) continue;
        const TRGBTriple* b = in.Row(y + 1);
        for (int x = 0; x + 1 < cols; ++x) p[planeSize + x] = Dist<N>(a[x], b[x + 1]);
        for (int x = 0; x < cols; ++x) p[2 * planeSize + x] = Dist<N>(a[x], b[x]);
        for (int x = 1; x < cols; ++x) p[3 * planeSize + x] = Dist<N>(a[x], b[x - 1]);
    }
}

// The rows of a pass in bands of TPathEngine::kBandRows on the filter
// threads. With a progress handler the frame hands over a few rows at a
// time, often less than a band: the bands run ahead of them, some tens of
// milliseconds' worth in whole rounds of a band for every thread, and rows
// already done are skipped when they come. Rows are independent, so no
// byte changes.
class TBandsAhead {
public:
    void BeginPass() { FDoneTo = -1; }
    // band(first, last) for the bands from y0 on, up to y1 at least, of an
    // image of `rows` rows.
    void Rows(int rows, int y0, int y1, const std::function<void(int first, int last)>& band);

private:
    int FDoneTo = -1;       // the last row of the pass done
    double FRowSeconds = 0; // what a row took last
};

} // namespace sx
