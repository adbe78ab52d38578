/*
 * Compiles the shared row body for 16-byte vectors and chooses, at each row call, between that
 * build and the AVX2 one; it also holds their root table and the coverage test.
 */
#include "noise/windowbody.h"

#include "noise/distances.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

#define WB_ISA baseline
#define WB_VECTOR_BYTES 16
#define WB_AVX2 0
#include "noise/windowbody.inc"
#undef WB_ISA
#undef WB_VECTOR_BYTES
#undef WB_AVX2

namespace sx {

namespace windowdetail {

extern const RowFn kAvx2Row; // windowbody_avx2.cpp; null where it is not built

// Filled on the first call, which C++ guards against racing threads, and unchanged after that, so
// the pointer stays good.
const double* L2RootTable() {
    static const std::vector<double> roots = [] {
        // Both ends are indices: channel differences of 255 give 3 * 65025 = 195075, hence 195076
        // entries.
        std::vector<double> r(distdetail::kMaxSquaredL2 + 1);
        for (int q = 0; q <= distdetail::kMaxSquaredL2; ++q) r[static_cast<size_t>(q)] = L2FromSquared(q);
        return r;
    }();
    return roots.data();
}

} // namespace windowdetail

namespace {
std::atomic<bool> gUseWide{true};
}

void WindowBodyUseWide(bool use) { gUseWide = use; }

bool WindowBodyCovers(TWindowRule rule, int radius, TDistanceNorm norm) {
    if (radius != 1 && radius != 2) return false;
    const bool normalised = rule == TWindowRule::FastCentre;
    // The normalised squared L2 is not the double quotient for every value.
    return norm == NormL1 || norm == NormL2 || norm == NormLmax || (norm == NormSquaredL2 && !normalised);
}

void WindowBodyRow(TWindowRule rule, int radius, TDistanceNorm norm, const TRGBTriple* const* rows,
                   TRGBTriple* dst, int x0, int x1, double beta, double thr) {
    windowdetail::RowFn row = windowdetail::baseline::Row;
#if defined(__x86_64__) && defined(__GNUC__)
    // The pointer is null where that build is absent; without the processor check an AVX2
    // instruction could stop the program.
    if (gUseWide && windowdetail::kAvx2Row && __builtin_cpu_supports("avx2")) row = windowdetail::kAvx2Row;
#endif
    row(rule, radius, norm, rows, dst, x0, x1, beta, thr);
}

} // namespace sx
