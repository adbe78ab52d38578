// The path engine's vector exponential: where its check at first use lets
// it in, it gives PathWeight's bits on path costs of every norm's kind,
// extreme Betas, and the library's edge cases (zero, tiny, the ends of its
// fast range, infinities, NaN).
#include "noise/distances.h"
#include "noise/paths/pathkernel.h"
#include "platform/cpu.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace sx {
namespace {

struct Build {
    const char* name;
    TIsa level;
    pathdetail::ExactFn* exact;
    pathdetail::WeightsFn* weights;
};
const Build kBuilds[] = {
    {"baseline", TIsa::Sse2, pathdetail::baseline::VectorExpExact, pathdetail::baseline::ExpWeightsOf},
    {"avx2", TIsa::Avx2, pathdetail::avx2::VectorExpExact, pathdetail::avx2::ExpWeightsOf},
    {"avx512", TIsa::Avx512, pathdetail::avx512::VectorExpExact, pathdetail::avx512::ExpWeightsOf},
};

std::vector<double> Costs() {
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> c = {0.0, -0.0, 0x1p-1074, 0x1p-60, 1, 441.6729559300637, 1766.6918237202548, 1e300, inf,
                             -inf, std::numeric_limits<double>::quiet_NaN()};
    // Sums of one to four L2 steps (square roots of integers), and costs on
    // the 0..1 scales of the other norms.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> sq(0, 195075), steps(1, 4);
    std::uniform_real_distribution<double> unit(0, 4);
    for (int i = 0; i < 20000; ++i) {
        double s = 0;
        for (int k = steps(rng); k > 0; --k) s += std::sqrt(static_cast<double>(sq(rng) >> (i % 16)));
        c.push_back(s);
        c.push_back(unit(rng));
    }
    return c;
}

TEST(PathExp, BitsOfStdExp) {
    const std::vector<double> costs = Costs();
    const double betas[] = {0, 1e-300, 1e-17, 0.5, 2, 3, 40, 1e4, -0.25, -3, -1e4};
    std::vector<double> got(costs.size());
    for (const Build& b : kBuilds) {
        if (MaxIsa() < b.level) continue;
        if (!b.exact()) {
            // Another C library: the engine takes std::exp, and nothing here applies.
#if defined(__GLIBC__) && (__GLIBC__ > 2 || __GLIBC_MINOR__ >= 28)
            EXPECT_TRUE(b.level == TIsa::Sse2 || !__builtin_cpu_supports("fma")) << b.name;
#endif
            continue;
        }
        for (int norm : {NormL2, NormCanberra, NormSquaredL2})
            for (double beta : betas) {
                const double raw = RawToNormScale(norm, beta);
                b.weights(raw, costs.data(), got.data(), static_cast<int>(costs.size()));
                for (size_t i = 0; i < costs.size(); ++i) {
                    const double want = PathWeight(raw, costs[i]);
                    if (std::isnan(want)) {
                        ASSERT_TRUE(std::isnan(got[i])) << b.name << " cost " << costs[i];
                        continue;
                    }
                    ASSERT_EQ(std::bit_cast<uint64_t>(got[i]), std::bit_cast<uint64_t>(want))
                        << b.name << " norm " << norm << " beta " << beta << " cost " << costs[i];
                }
            }
    }
}

} // namespace
} // namespace sx
