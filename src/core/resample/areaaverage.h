#pragma once
// Area-average reductions of 1-bit images into gray: each destination pixel
// is 255 x (set bits in its block) div (pixels in the block). The thumbnail
// view, the bitmap drawing and the selection's display use them.
#include <cstdint>
#include <memory>

namespace sx {

class TPxBitmap;

// Source Pixel1Bit, inclusive rectangle x1..x2, y1..y2, into the caller's
// Pixel24RGB destination. Nothing when either has a zero side.
void StretchAreaAverage(TPxBitmap& source, int x1, int y1, int x2, int y2, TPxBitmap& dest);

// The same over a bottom-up 1-bit array of bitsWidth x bitsHeight (rows
// padded to 32 bits) into a new bottom-up 24-bit buffer of destWidth x
// destHeight (rows padded to 32 bits); null when destWidth or destHeight is
// below 1.
std::unique_ptr<uint8_t[]> StretchMaskForDisplay(const uint8_t* bits, int bitsWidth, int bitsHeight, int x1, int y1,
                                                  int x2, int y2, int destWidth, int destHeight);

} // namespace sx
