#pragma once
// The distance planes of a band of rows, laid out as the path engine's
// tables address them (pathengine.h): plane p (0 east, 1 south-east,
// 2 south, 3 south-west) of image row firstRow + r at
// p * planeSize + r * cols + x, each holding the distance from (x, row) to
// that neighbour. Kernels with their own weights (a beta per pixel, a fixed
// set of paths) read the engine's tables or their own offsets over them.
#include "noise/distances.h"
#include "noise/noisetypes.h"
#include "noise/paths/pathframe.h"

#include <algorithm>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace sx {

// Integer costs (L1, Lmax) stay integers, the others Doubles.
template <int N>
using TPlaneCost = std::conditional_t<IntegerCostNorm(N), int32_t, double>;

// Rows firstRow..lastRow (clipped to the image) into planes of planeSize
// elements each; a plane's entries that would leave the image stay unset.
template <int N>
void FillPathPlanes(const TRGBTripleDynamicArray& in, int firstRow, int lastRow, ptrdiff_t planeSize,
                    std::vector<TPlaneCost<N>>& planes) {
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

} // namespace sx
