#include "platform/cpu.h"
#include "platform/rowpool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <sched.h>
#endif

using namespace sx;

namespace {
int Baseline() { return 0; }
int Avx2() { return 2; }
int Avx512() { return 512; }
} // namespace

TEST(Cpu, TheLimitCapsTheLevelAndTheBuildThatIsPicked) {
    const TIsa had = MaxIsa();
#if defined(__x86_64__)
    EXPECT_GE(had, TIsa::Sse2);
#endif
    struct Restore {
        TIsa cap;
        ~Restore() { LimitIsa(cap); }
    } restore{LimitIsa(TIsa::Avx512)};
    TIsa before = TIsa::Avx512;
    for (TIsa cap : {TIsa::Portable, TIsa::Sse2, TIsa::Ssse3, TIsa::Avx2, TIsa::Avx512}) {
        EXPECT_EQ(LimitIsa(cap), before);
        before = cap;
        const TIsa isa = std::min(had, cap);
        EXPECT_EQ(MaxIsa(), isa);
        EXPECT_EQ(PickIsa(Baseline, Avx2, Avx512)(), isa >= TIsa::Avx512 ? 512 : isa >= TIsa::Avx2 ? 2 : 0);
        // A kernel without an AVX-512 build takes its AVX2 build there.
        EXPECT_EQ(PickIsa(Baseline, Avx2)(), isa >= TIsa::Avx2 ? 2 : 0);
        // VBMI rides on AVX-512: the cap below it hides it too.
        if (isa < TIsa::Avx512) {
            EXPECT_FALSE(HasAvx512Vbmi());
        }
    }
}

#if defined(__linux__)
// As under taskset or a Slurm task: a thread allowed on fewer processors
// than the machine has gets as many filter threads by default as it may use.
// The affinity is the thread's own, so the test's thread keeps its set.
TEST(Cpu, TheDefaultThreadsFollowTheAffinity) {
    cpu_set_t own;
    ASSERT_EQ(sched_getaffinity(0, sizeof own, &own), 0);
    std::vector<int> cpus;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &own)) cpus.push_back(c);
    const int had = static_cast<int>(cpus.size());
    EXPECT_EQ(UsableProcessors(), had);
    EXPECT_EQ(DefaultFilterThreadCount(), std::min(had, 64));
    for (int n : {1, 2}) {
        if (n > had) continue;
        int set = -1, usable = 0, threads = 0;
        std::thread([&] {
            cpu_set_t few;
            CPU_ZERO(&few);
            // the last ones: not merely the first processors of the machine
            for (int i = had - n; i < had; ++i) CPU_SET(cpus[static_cast<size_t>(i)], &few);
            set = sched_setaffinity(0, sizeof few, &few);
            usable = UsableProcessors();
            threads = DefaultFilterThreadCount();
        }).join();
        ASSERT_EQ(set, 0) << n;
        EXPECT_EQ(usable, n);
        EXPECT_EQ(threads, n);
    }
    EXPECT_EQ(UsableProcessors(), had);
}
#endif
