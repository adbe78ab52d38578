/*
 * Passes rows to the baseline or AVX2 build of the packed body, as PickIsa chooses, tells callers
 * which rule, radius and norm that body takes, and serves a table of L2 roots.
 */
#include "noise/vector/windowbody.h"

#include "noise/distances.h"
#include "platform/cpu.h"
#include "platform/forksafe.h"

#include <vector>

namespace sx {

namespace windowdetail {

const double* L2RootTable() {
    constinit static TMadeOnce<std::vector<double>> roots;
    return roots
        .Get([] {
            // Both ends count: the largest squared distance, 3 * 255 * 255 = 195075, needs 195076
            // slots.
            std::vector<double> r(distdetail::kMaxSquaredL2 + 1);
            for (int q = 0; q <= distdetail::kMaxSquaredL2; ++q) r[static_cast<size_t>(q)] = L2FromSquared(q);
            return r;
        })
        .data();
}

} // namespace windowdetail

bool WindowBodyCovers(TWindowRule rule, int radius, TDistanceNorm norm) {
    return (radius == 1 || radius == 2) && WindowBodyCoversNorm(rule, norm);
}

void WindowBodyRow(TWindowRule rule, int radius, TDistanceNorm norm, const TRGBTriple* const* rows,
                   TRGBTriple* dst, int x0, int x1, double beta, double thr) {
    PickIsa(windowdetail::baseline::Row, windowdetail::avx2::Row)(rule, radius, norm, rows, dst, x0, x1, beta, thr);
}

} // namespace sx
