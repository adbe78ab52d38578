#pragma once
// Window geometry shared by the builds of the vector median kernels (one per
// instruction set, see seltrix_isa_builds): field planes, candidates and the
// terms of their sums. It also includes what the kernels use, so that the
// builds compile these headers before their target options.
#include "noise/distances.h"
#include "noise/paddedimage.h"
#include "noise/rowpool.h"
#include "noise/vector/vmf.h"
#include "noise/vector/windowbody.h"
#include "platform/forksafe.h"
#include "platform/workblocks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

namespace sx::vmfdetail {

struct Offset {
    int dx, dy;
};

// One term of a candidate's sum: a field plane, read at the row and column
// offsets (relative to the output pixel) of the pixel that owns the pair.
struct Term {
    int plane, row, col;
};

struct Geometry {
    int M = 0;
    std::vector<Offset> planes; // field offsets: the half with dy > 0, or dy = 0 and dx > 0; then the diagonal
    bool diagonal = false;      // whether a pixel's distance to itself is summed
    bool columnOrder = false;   // candidates and terms in column order
    std::vector<Offset> cands;  // candidates in scan order
    std::vector<Term> terms;    // per candidate, its window terms in summing order
    int termsPerCand = 0;
    int startIndex = 0;         // the winner before any candidate (Fast3x3: the centre)

    int PlaneOf(int dx, int dy) const {
        // The half is enumerated row by row, dx -2M..2M; row 0 only dx > 0.
        const int w = 4 * M + 1;
        return dy == 0 ? dx - 1 : 2 * M + (dy - 1) * w + (dx + 2 * M);
    }
};

// columnOrder: candidates and terms in column order (the fast 3 x 3 bodies);
// diagonal: a pixel's distance to itself is summed.
Geometry MakeGeometry(int M, bool columnOrder, bool diagonal);

// Canberra, chi-squared and squared chord add one extended term per channel
// (red, green, blue) and round the sum to Double; each term depends on the
// channel's two bytes alone. The table of a norm's terms, by a x 256 + b;
// nullptr for the other norms.
const long double* ChannelTerms(TDistanceNorm norm);
// The same for norm N, cheap enough to ask for at every pixel pair.
template <int N>
inline const long double* ChannelTermsOf() {
    constinit static TMadeOnce<const long double*> t;
    return t.Get([] { return ChannelTerms(static_cast<TDistanceNorm>(N)); });
}

// A thread's kernel scratch, kept between calls.
template <class T> using ScratchVector = std::vector<T, TThreadScratchAllocator<T>>;

// Where the output rows of a run go: row y at First + (y - Y0) x Stride.
struct OutRows {
    uint32_t* First;
    ptrdiff_t Stride;
    int Y0;
    uint32_t* Row(int y) const { return First + static_cast<ptrdiff_t>(y - Y0) * Stride; }
};

// The rows of one kernel run; fast: the 3 x 3 bodies' rules. One build per
// instruction set: vmf.inc in namespaces baseline, avx2 and avx512.
using RowsFn = void(const TVmfKernel& k, const Geometry& g, bool fast, const TPaddedImage& in, const OutRows& out,
                    int y0, int y1);
// The Single distances whose sums bound the defined ones (the AVX-512
// build's BoundDistance; the others' are the defined distances rounded) of
// pixel pairs a[i], b[i]: for the tests of the bounds.
using BoundingDistancesFn = void(TDistanceNorm norm, const uint32_t* a, const uint32_t* b, float* out, int n);
// DistCzekanowski from the sums of pairs, least (of the channel minima) and
// all (of the six channels), as the AVX-512 build's exact sums take it.
using CzekanowskiFromSumsFn = void(const int32_t* least, const int32_t* all, double* out, int n);
namespace baseline {
RowsFn Rows;
BoundingDistancesFn BoundingDistances;
CzekanowskiFromSumsFn CzekanowskiFromSums;
}
namespace avx2 {
RowsFn Rows;
BoundingDistancesFn BoundingDistances;
CzekanowskiFromSumsFn CzekanowskiFromSums;
}
namespace avx512 {
RowsFn Rows;
BoundingDistancesFn BoundingDistances;
CzekanowskiFromSumsFn CzekanowskiFromSums;
}

} // namespace sx::vmfdetail
