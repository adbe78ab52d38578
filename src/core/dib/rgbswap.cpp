/*
 * Exchanges the first and third byte of 3-byte pixels, either while copying to a separate buffer
 * or in place; a count of 0 touches nothing.
 */
#include "core/dib/rgbswap.h"

namespace sx {

void CopyRGBSwapped(uint8_t* dest, const uint8_t* source, size_t count) {
    for (size_t i = 0; i < count; ++i, dest += 3, source += 3) {
        dest[0] = source[2];
        dest[1] = source[1];
        dest[2] = source[0];
    }
}

void SwapRB(uint8_t* pixels, size_t count) {
    for (size_t i = 0; i < count; ++i, pixels += 3) {
        const uint8_t t = pixels[0];
        pixels[0] = pixels[2];
        pixels[2] = t;
    }
}

} // namespace sx
