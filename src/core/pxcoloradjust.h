#pragma once
// Colour models and colour adjustment kernels.
#include <cstdint>

namespace sx {

class TPxBitmap;

// Mean of each channel: per row the channel sum div Width, summed, div Height.
// Pixel1Bit counts 255 per set bit, Pixel8Palette the palette colours,
// Pixel8Gray the bytes and Pixel16Gray the words (unscaled) in all three.
// Never fails: an empty bitmap (or any error) gives 128, 128, 128.
void AverageRGB(TPxBitmap& bitmap, int& r, int& g, int& b);

// HSV on integer scales: hue 0..359 (0 for gray), saturation and value 0..99.
// colour is packed with red in bits 16..23, green in 8..15, blue in 0..7.
void RGBToHSV(int& hue, int& saturation, int& value, uint32_t colour);

} // namespace sx
