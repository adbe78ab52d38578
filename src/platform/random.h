#pragma once
// The process-wide random generator: one 32-bit state advanced as
// state * 134775813 + 1 (mod 2^32). Every draw advances it once.
#include <cstdint>

namespace sx {

extern uint32_t RandSeed;

// Advances the state and returns the new value.
inline uint32_t NextRandState() {
    RandSeed = RandSeed * 134775813u + 1u;
    return RandSeed;
}
// Uniform real in [0, 1): the new state / 2^32.
inline double Random() {
    return static_cast<double>(NextRandState()) * (1.0 / 4294967296.0);
}
// Integer in [0, n) for n > 0: the high 32 bits of n * state.
inline int32_t RandomInt(int32_t n) {
    uint32_t s = NextRandState();
    return static_cast<int32_t>((static_cast<uint64_t>(static_cast<uint32_t>(n)) * s) >> 32);
}
// Seeds the state from the clock.
void Randomize();

} // namespace sx
