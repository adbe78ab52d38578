#pragma once
// The YUV conversion as written, for the tests and the benchmark: floating
// point, halves to even, clamped; and a frame decoded pixel by pixel with it.
#include "core/pxbitmap.h"

#include <cstdint>

namespace sx::oracle {

TRGBTriple LiteralYUV(int y, int u, int v);
// A YUY2 or I420 frame of the bitmap's size into its rows, top row first.
void LiteralYUY2(const uint8_t* frame, TPxBitmap& bitmap);
void LiteralI420(const uint8_t* frame, TPxBitmap& bitmap);

} // namespace sx::oracle
