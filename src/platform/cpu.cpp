#include "platform/cpu.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif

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

int UsableProcessors() {
#if defined(__linux__)
    // The kernel refuses a set smaller than its own (EINVAL): machines with
    // more than 1024 processors need a larger one.
    for (int n = CPU_SETSIZE; n <= (1 << 16); n *= 2) {
        cpu_set_t* set = CPU_ALLOC(n);
        if (!set) break;
        const size_t size = CPU_ALLOC_SIZE(n);
        CPU_ZERO_S(size, set);
        const bool got = sched_getaffinity(0, size, set) == 0;
        const int error = errno;
        const int count = got ? CPU_COUNT_S(size, set) : 0;
        CPU_FREE(set);
        if (count > 0) return count;
        if (got || error != EINVAL) break;
    }
#endif
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : static_cast<int>(n);
}

} // namespace sx
