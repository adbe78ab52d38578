/*
 * Holds the generator's state and seeds it with the low 32 bits of clock milliseconds.
 */
#include "platform/random.h"

#include <chrono>

namespace sx {

uint32_t RandSeed = 0;

void Randomize() {
    auto now = std::chrono::system_clock::now().time_since_epoch();
    RandSeed = static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

} // namespace sx
