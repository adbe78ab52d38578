#include "pathexp_oracle.h"

#include "noise/paths/exptable.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace sx::oracle {

// x = k ln2/128 + r, exp(x) = 2^(k/128) (1 + T + r + c2 r^2 + c3 r^3 + c4 r^4 + c5 r^5).
double ExpFmaSteps(double x) {
    constexpr double kInvLn2N = 0x1.71547652b82fep0 * 128, kShift = 0x1.8p52;
    constexpr double kNegLn2HiN = -0x1.62e42fefa0000p-8, kNegLn2LoN = -0x1.cf79abc9e3b3ap-47;
    constexpr double kC2 = 0x1.ffffffffffdbdp-2, kC3 = 0x1.555555555543cp-3, kC4 = 0x1.55555cf172b91p-5,
                     kC5 = 0x1.1111167a4d017p-7;
    // k in the low bits of the shifted sum.
    const double shifted = std::fma(x, kInvLn2N, kShift);
    const uint64_t k = std::bit_cast<uint64_t>(shifted);
    const double kd = shifted - kShift;
    // ln2/128 in two parts: the high part's product with k is exact.
    double r = std::fma(kd, kNegLn2HiN, x);
    r = std::fma(kd, kNegLn2LoN, r);
    const uint64_t index = k & 127;
    const double tail = std::bit_cast<double>(pathdetail::kExpTails[index]);
    const double scale = std::bit_cast<double>(pathdetail::kExpHeads[index] + (k << 45));
    const double r2 = r * r;
    const double p23 = std::fma(r, kC3, kC2);
    const double p45 = std::fma(r, kC5, kC4);
    const double sum = std::fma(p23, r2, r + tail);
    const double tmp = std::fma(r2 * r2, p45, sum);
    return std::fma(scale, tmp, scale);
}

} // namespace sx::oracle
