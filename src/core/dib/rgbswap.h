#pragma once
// Red and blue exchanged in runs of 3-byte pixels (RGB and BGR byte orders).
#include <cstddef>
#include <cstdint>

namespace sx {

// Copies count pixels, exchanging the first and third byte of each.
// dest and source must not overlap.
void CopyRGBSwapped(uint8_t* dest, const uint8_t* source, size_t count);
// The same exchange in place.
void SwapRB(uint8_t* pixels, size_t count);

} // namespace sx
