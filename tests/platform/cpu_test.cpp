#include "platform/cpu.h"

#include <gtest/gtest.h>

#include <algorithm>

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
