/*
 * Builds, for one axis of a resize, the source pixels and integer weights behind each destination
 * pixel. BuildContributors fixes the scale, refuses sizes whose lists an int cannot count and cuts
 * the axis into pieces. AppendContributors fills one piece with offsets counted from 0, and the
 * pieces are joined in axis order with those offsets moved up.
 */
#include "core/resample/contributors.h"

#include "platform/exceptions.h"
#include "platform/rowpool.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace sx::resample {

namespace {

// The lists of destinations from..to - 1, First counted from 0.
void AppendContributors(int srcSize, int from, int to, double scale, const TResampleKernel& kernel, TContributors& c) {
    const double support = kernel.Support;
    c.First.push_back(0);
    for (int i = from; i < to; ++i) {
        const double centre = i / scale;
        const bool enlarging = scale >= 1;
        // Shrinking widens the window so that skipped source pixels still count: support 3 at
        // scale 0.5 reaches 6 source pixels each way, and the weights are multiplied by the scale
        // to keep their sum near 256.
        const double radius = enlarging ? support : support / scale;
        const int64_t first = static_cast<int64_t>(std::floor(centre - radius));
        const int64_t last = static_cast<int64_t>(std::ceil(centre + radius));
        int sum = 0;
        int64_t magnitude = 0;
        for (int64_t j = first; j <= last; ++j) {
            const double w = enlarging ? kernel.Filter(centre - j) * 256
                                       : kernel.Filter((centre - j) * scale) * 256 * scale;
            const int weight = static_cast<int>(std::nearbyint(w));
            if (weight == 0) continue;
            // The left mirror does not repeat pixel 0 (-1 becomes 1), the right one repeats the
            // last pixel (srcSize becomes srcSize - 1). The next line catches windows wider than a
            // small source: with 2 pixels, -3 becomes 3, then 1.
            int64_t k = j < 0 ? -j : (j >= srcSize ? 2 * int64_t(srcSize) - 1 - j : j);
            k = k < 0 ? 0 : (k >= srcSize ? srcSize - 1 : k);
            c.Index.push_back(static_cast<int>(k));
            c.Weight.push_back(weight);
            sum += weight;
            magnitude += std::abs(weight);
        }
        c.First.push_back(static_cast<int>(c.Index.size()));
        c.Sum.push_back(sum);
        // The magnitude bounds |T| where the sum cannot, as negative weights cancel in the sum;
        // 65793 is the largest that passes.
        c.FloatQuotient.push_back(sum > 0 && sum <= 32768 && magnitude * 255 < (int64_t{1} << 24));
    }
}

} // namespace

TContributors BuildContributors(int srcSize, int dstSize, const TResampleKernel& kernel) {
    // The ratio of sizes less one puts the last destination pixel on the last source pixel; a side
    // of 1 would make it zero or divide by zero.
    const double scale = (srcSize == 1 || dstSize == 1) ? static_cast<double>(dstSize) / srcSize
                                                         : static_cast<double>(dstSize - 1) / (srcSize - 1);
    // A destination takes at most 2 x radius + 2 taps; lists whose entries an
    // int cannot count are refused before anything is built.
    const double radius = scale >= 1 ? kernel.Support : kernel.Support / scale;
    if (!((2 * std::ceil(radius) + 2) * static_cast<double>(dstSize) < static_cast<double>(INT32_MAX)))
        throw EOutOfMemory("Image too large");
    // Pieces of the axis on the row pool: the kernels' calls (two sines a
    // tap for Lanczos3) would otherwise be a serial part of every run.
    constexpr int kPiece = 256;
    const int pieces = static_cast<int>((int64_t(dstSize) + kPiece - 1) / kPiece);
    if (pieces <= 1) {
        TContributors c;
        AppendContributors(srcSize, 0, dstSize, scale, kernel, c);
        return c;
    }
    std::vector<TContributors> parts(static_cast<size_t>(pieces));
    ParallelRows(0, pieces - 1, [&](int p, int) {
        AppendContributors(srcSize, p * kPiece, std::min(dstSize, (p + 1) * kPiece), scale, kernel, parts[size_t(p)]);
    });
    TContributors c;
    c.First.reserve(static_cast<size_t>(dstSize) + 1);
    c.First.push_back(0);
    for (const TContributors& part : parts) {
        const int base = c.First.back();
        // Entry 0 of a part repeats the end of the part before, so it is skipped: with base 500, a
        // part's 0, 7, 14 adds 507 and 514.
        for (size_t i = 1; i < part.First.size(); ++i) c.First.push_back(base + part.First[i]);
        c.Index.insert(c.Index.end(), part.Index.begin(), part.Index.end());
        c.Weight.insert(c.Weight.end(), part.Weight.begin(), part.Weight.end());
        c.Sum.insert(c.Sum.end(), part.Sum.begin(), part.Sum.end());
        c.FloatQuotient.insert(c.FloatQuotient.end(), part.FloatQuotient.begin(), part.FloatQuotient.end());
    }
    return c;
}

} // namespace sx::resample
