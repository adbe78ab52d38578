/*
 * Measures colour bit fields by scanning masks from bit 0 upwards, and row lengths by pixel
 * format.
 */
#include "core/util/bits.h"

#include "core/tbitmap.h"

namespace sx {

int MaskBitCount(uint32_t mask) {
    int bit = 0;
    while (bit < 31 && !(mask & (1u << bit))) ++bit;
    // The search stops at 31 untested, so 0 and 0x80000000 both give 0.
    if (bit == 31) return 0;
    int count = 0;
    while (bit < 32 && (mask & (1u << bit))) ++bit, ++count;
    return count;
}

int MaskShift(uint32_t mask) {
    int shift = -1;
    for (int bit = 0; bit < 32; ++bit)
        if (mask & (1u << bit)) shift = shift < 0 ? bit : bit + 1;
    return shift;
}

uint32_t TBitmapRowLen(uint32_t width, TPixelFormat format) {
    return RowLen(width, static_cast<uint32_t>(TPixelFormatBits(format)));
}

} // namespace sx
