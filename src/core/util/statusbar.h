#pragma once
// Pixel helpers of the image window's status bar.
#include "core/pxbitmap.h"
#include "core/pxtypes.h"

#include <cstdint>

namespace sx {

// The triple of a packed colour: red from bits 16-23, green 8-15, blue 0-7.
inline void PackTriple(TRGBTriple& triple, uint32_t colour) {
    triple.rgbtRed = static_cast<uint8_t>(colour >> 16);
    triple.rgbtGreen = static_cast<uint8_t>(colour >> 8);
    triple.rgbtBlue = static_cast<uint8_t>(colour);
}

// Pixel (x, y) of a Pixel24RGB bitmap; no check of format or bounds.
inline void ReadPixelRGB(TPxBitmap& bitmap, int x, int y, TRGBTriple& triple) {
    triple = bitmap.Scanline<TRGBTriple>(y)[x];
}

} // namespace sx
