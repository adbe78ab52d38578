#pragma once
// What the processor can run, asked in one place. Kernels compiled for
// several instruction sets (cmake: seltrix_isa_builds) pick their build from
// MaxIsa(); tests lower it with LimitIsa() to run every build on one machine.
// Every build of a kernel gives the same bytes.

namespace sx {

// Instruction-set levels, each including the ones below it.
enum class TIsa : int {
    Portable, // no x86 vector instructions (other processors)
    Sse2,     // the floor of x86-64, MMX included; code built for the floor uses it whatever the limit
    Ssse3,
    Avx2,
    Avx512,   // AVX-512 F, BW, VL and DQ
};

// The highest level the processor has, capped by LimitIsa().
TIsa MaxIsa();

// AVX-512 VBMI (byte permutes across a whole register) on top of
// TIsa::Avx512; false whenever MaxIsa() is capped below that.
bool HasAvx512Vbmi();

// Caps MaxIsa() for the whole process (tests); returns the cap before.
// TIsa::Avx512 lifts it.
TIsa LimitIsa(TIsa level);

// The processors this thread may run on: its affinity set, which taskset,
// Slurm and container limits narrow, else the machine's count; at least 1.
// Every default thread count comes from here.
int UsableProcessors();

// The build of a kernel for the widest level the processor can run, from
// its builds for the floor, AVX2 and (where there is one) AVX-512.
template <class Fn>
Fn* PickIsa(Fn* baseline, Fn* avx2, Fn* avx512 = nullptr) {
    const TIsa isa = MaxIsa();
    if (avx512 && isa >= TIsa::Avx512) return avx512;
    if (avx2 && isa >= TIsa::Avx2) return avx2;
    return baseline;
}

} // namespace sx

// Whether the compiler builds code for the wider x86 sets (target options on
// functions); where it does not, the builds above the floor are plain copies.
#if defined(__x86_64__) && defined(__GNUC__)
#define SX_X86_ISA 1
#else
#define SX_X86_ISA 0
#endif
