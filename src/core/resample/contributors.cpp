#include "core/resample/contributors.h"

#include <cmath>
#include <cstdlib>

namespace sx::resample {

TContributors BuildContributors(int srcSize, int dstSize, const TResampleKernel& kernel) {
    TContributors c;
    const double scale = (srcSize == 1 || dstSize == 1) ? static_cast<double>(dstSize) / srcSize
                                                         : static_cast<double>(dstSize - 1) / (srcSize - 1);
    const double support = kernel.Support;
    c.First.reserve(static_cast<size_t>(dstSize) + 1);
    c.First.push_back(0);
    for (int i = 0; i < dstSize; ++i) {
        const double centre = i / scale;
        const bool enlarging = scale >= 1;
        const double radius = enlarging ? support : support / scale;
        const int64_t from = static_cast<int64_t>(std::floor(centre - radius));
        const int64_t to = static_cast<int64_t>(std::ceil(centre + radius));
        int sum = 0;
        int64_t magnitude = 0;
        for (int64_t j = from; j <= to; ++j) {
            const double w = enlarging ? kernel.Filter(centre - j) * 256
                                       : kernel.Filter((centre - j) * scale) * 256 * scale;
            const int weight = static_cast<int>(std::nearbyint(w));
            if (weight == 0) continue;
            int64_t k = j < 0 ? -j : (j >= srcSize ? 2 * int64_t(srcSize) - 1 - j : j);
            k = k < 0 ? 0 : (k >= srcSize ? srcSize - 1 : k);
            c.Index.push_back(static_cast<int>(k));
            c.Weight.push_back(weight);
            sum += weight;
            magnitude += std::abs(weight);
        }
        c.First.push_back(static_cast<int>(c.Index.size()));
        c.Sum.push_back(sum);
        c.FloatQuotient.push_back(sum > 0 && sum <= 32768 && magnitude * 255 < (int64_t{1} << 24));
    }
    return c;
}

} // namespace sx::resample
