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

// Detected once, by whichever threads come first (all find the same), with
// no guard: a child forked while another thread held a function-local
// static's guard would wait for it for good.
std::atomic<int> gDetected{-1};

TIsa Detected() {
    int d = gDetected.load(std::memory_order_relaxed);
    if (d < 0) gDetected.store(d = static_cast<int>(Detect()), std::memory_order_relaxed);
    return static_cast<TIsa>(d);
}

} // namespace

TIsa MaxIsa() { return std::min(Detected(), gLimit.load(std::memory_order_relaxed)); }

bool HasAvx512Vbmi() {
#if SX_X86_ISA
    __builtin_cpu_init(); // a cheap look once done
    return __builtin_cpu_supports("avx512vbmi") && MaxIsa() >= TIsa::Avx512;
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
