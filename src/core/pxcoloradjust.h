#pragma once
// Colour models and colour adjustment kernels.
namespace sx {

class TPxBitmap;

// Mean of each channel: per row the channel sum div Width, summed, div Height.
// Pixel1Bit counts 255 per set bit, Pixel8Palette the palette colours,
// Pixel8Gray the bytes and Pixel16Gray the words (unscaled) in all three.
// Never fails: an empty bitmap (or any error) gives 128, 128, 128.
void AverageRGB(TPxBitmap& bitmap, int& r, int& g, int& b);

} // namespace sx
