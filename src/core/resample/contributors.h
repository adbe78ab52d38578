#pragma once
// Contributor lists of the separable resampler: for every destination column
// (or row) the source indices and integer weights (times 256) that make it.
#include "core/resample/filters.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sx::resample {

struct TContributors {
    std::vector<int> First;  // entries of destination i: First[i] .. First[i + 1] - 1
    std::vector<int> Index;  // source index, reflected into the source and limited to it
    std::vector<int> Weight; // round(K x 256 [x scale]); zero weights are not stored
    std::vector<int> Sum;    // S of destination i
    // The quotient T div S of destination i may be taken in single precision:
    // 0 < S <= 32768 and every |T| below 2^24, so the rounded quotient never
    // crosses an integer.
    std::vector<uint8_t> FloatQuotient;

    int Count(int i) const { return First[static_cast<size_t>(i) + 1] - First[static_cast<size_t>(i)]; }
};

// The lists of one axis from srcSize source to dstSize destination pixels
// (both at least 1, not both source sides below 2).
TContributors BuildContributors(int srcSize, int dstSize, const TResampleKernel& kernel);

// T div S limited to 0..255; with S = 0, T as an unsigned number shifted right by 8.
inline uint8_t WeightedValue(int32_t t, int32_t s) {
    if (s == 0) {
        const uint32_t v = static_cast<uint32_t>(t) >> 8;
        return static_cast<uint8_t>(v > 255 ? 255 : v);
    }
    const int32_t q = t / s;
    return static_cast<uint8_t>(q < 0 ? 0 : (q > 255 ? 255 : q));
}

} // namespace sx::resample
