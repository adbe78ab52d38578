// The path engine's vector exponential: at every width the engine takes it
// follows the C library's steps with FMA to the bit, on inputs next to the
// rounding boundaries; its check lets it in exactly where the C library
// computes the same; and the engine's weights are std::exp's on path costs
// of every norm's kind, extreme Betas and the library's edge cases (zero,
// tiny, the ends of its fast range, infinities, NaN), whatever the check
// decided. Also run with glibc's FMA masked (tests/noise/CMakeLists.txt).
#include "noise/distances.h"
#include "noise/paths/pathkernel.h"
#include "pathexp_oracle.h"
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
    pathdetail::InUseFn* inUse;
    pathdetail::LanesFn* lanes;
    pathdetail::WeightsFn* weights;
    pathdetail::EngineWeightsFn* engine;
};
#define SX_BUILD(ns, level)                                                                                        \
    {#ns, level, pathdetail::ns::VectorExpExact, pathdetail::ns::VectorExpInUse, pathdetail::ns::ExpLanes,         \
     pathdetail::ns::ExpWeightsOf, pathdetail::ns::EngineWeightsOf}
const Build kBuilds[] = {SX_BUILD(baseline, TIsa::Sse2), SX_BUILD(avx2, TIsa::Avx2), SX_BUILD(avx512, TIsa::Avx512)};
#undef SX_BUILD

uint64_t Bits(double v) { return std::bit_cast<uint64_t>(v); }

// x with x*128/ln2 within three units in the last place of a whole number
// or of a half, over the fast range (|x| < 512): where a product rounded
// once or twice, or a reduction with one part of ln2 less, takes another k
// or another r.
std::vector<double> NearBoundaries() {
    constexpr double kInvLn2N = 0x1.71547652b82fep0 * 128;
    std::vector<double> xs;
    for (int m = -735; m <= 735; m += 7)
        for (int k = 0; k < 128; ++k)
            for (double half : {0.0, 0.5}) {
                double x = (m * 128 + k + half) / kInvLn2N;
                for (int u = 0; u < 3; ++u) x = std::nextafter(x, -1e9);
                for (int u = 0; u < 7; ++u, x = std::nextafter(x, 1e9))
                    if (std::abs(x) < 512) xs.push_back(x);
            }
    return xs;
}

TEST(PathExp, EveryWidthFollowsTheFmaStepsAndTheCheckFollowsTheLibrary) {
    const std::vector<double> xs = NearBoundaries();
    std::vector<double> costs(xs.size()), got(xs.size()), want(xs.size());
    bool libraryFma = true; // whether std::exp takes the same steps here
    for (size_t i = 0; i < xs.size(); ++i) {
        costs[i] = -xs[i];
        want[i] = oracle::ExpFmaSteps(xs[i]);
        libraryFma = libraryFma && Bits(want[i]) == Bits(std::exp(xs[i]));
    }
    for (const Build& b : kBuilds) {
        SCOPED_TRACE(b.name);
        if (MaxIsa() < b.level) continue;
        if (b.lanes() == 0 || !__builtin_cpu_supports("fma")) {
            EXPECT_FALSE(b.exact());
            EXPECT_FALSE(b.inUse());
            continue;
        }
        for (int lanes = 4; lanes <= b.lanes(); lanes *= 2) {
            b.weights(lanes, 1.0, costs.data(), got.data(), static_cast<int>(xs.size()));
            size_t wrong = 0, first = 0;
            for (size_t i = 0; i < xs.size(); ++i)
                if (Bits(got[i]) != Bits(want[i]) && wrong++ == 0) first = i;
            EXPECT_EQ(wrong, 0u) << "of " << xs.size() << " at " << lanes << " lanes, the first at x "
                                 << std::hexfloat << xs[first] << ": " << got[first] << " for " << want[first];
        }
        EXPECT_EQ(b.exact(), libraryFma) << "the check against the C library";
        EXPECT_EQ(b.inUse(), b.exact());
    }
}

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
        for (int norm : {NormL2, NormCanberra, NormSquaredL2})
            for (double beta : betas) {
                const double raw = RawToNormScale(norm, beta);
                b.engine(raw, costs.data(), got.data(), static_cast<int>(costs.size()));
                for (size_t i = 0; i < costs.size(); ++i) {
                    const double want = PathWeight(raw, costs[i]);
                    if (std::isnan(want)) {
                        ASSERT_TRUE(std::isnan(got[i])) << b.name << " cost " << costs[i];
                        continue;
                    }
                    ASSERT_EQ(Bits(got[i]), Bits(want)) << b.name << (b.inUse() ? " (vector)" : " (std::exp)")
                                                        << " norm " << norm << " beta " << beta << " cost " << costs[i];
                }
            }
    }
}

} // namespace
} // namespace sx
