#include "platform/cpu.h"

#include <algorithm>
#include <atomic>

namespace sx {

namespace {

TIsa Detect() {
#if SX_X86_ISA
    __builtin_cpu_init();
    if (!__builtin_cpu_supports("ssse3")) return TIsa::Sse2;
    if (!__builtin_cpu_supports("avx2")) return TIsa::Ssse3;
    if (!__builtin_cpu_supports("avx512f") || !__builtin_cpu_supports("avx512bw") ||
        !__builtin_cpu_supports("avx512vl") || !__builtin_cpu_supports("avx512dq"))
        return TIsa::Avx2;
    return TIsa::Avx512;
#else
    return TIsa::Portable;
#endif
}

std::atomic<TIsa> gLimit{TIsa::Avx512};

} // namespace

TIsa MaxIsa() {
    static const TIsa detected = Detect();
    return std::min(detected, gLimit.load(std::memory_order_relaxed));
}

bool HasAvx512Vbmi() {
#if SX_X86_ISA
    static const bool vbmi = (__builtin_cpu_init(), __builtin_cpu_supports("avx512vbmi"));
    return vbmi && MaxIsa() >= TIsa::Avx512;
#else
    return false;
#endif
}

TIsa LimitIsa(TIsa level) { return gLimit.exchange(level); }

} // namespace sx
