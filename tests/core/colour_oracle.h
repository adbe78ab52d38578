#pragma once
// Reference colour kernels: slow, literal transcriptions of each kernel's
// definition, pixel by pixel, used only to check the production kernels byte
// for byte (and by the benchmarks as the baseline). Each works on the area
// x1..x2 - 1, y1..y2 - 1 of a Pixel24RGB bitmap, clipped to it.
#include "core/pxbitmap.h"

namespace sx::oracle {

void HSLAdjust(TPxBitmap& b, int hueShift, int saturationShift, int lightnessShift, int x1, int y1, int x2, int y2);
void HSVAdjust(TPxBitmap& b, int hueShift, int saturationShift, int valueShift, int x1, int y1, int x2, int y2);
void Contrast(TPxBitmap& b, int contrast, int meanR, int meanG, int meanB, int x1, int y1, int x2, int y2);
void RGBAdjust(TPxBitmap& b, int dRed, int dGreen, int dBlue, int x1, int y1, int x2, int y2);
void Gray(TPxBitmap& b, int x1, int y1, int x2, int y2);
void Merge(TPxBitmap& b, TPxBitmap& other24, int percent, int x1, int y1, int x2, int y2);
void Negative(TPxBitmap& b, int x1, int y1, int x2, int y2); // 24-bit and 1-bit
void Threshold(TPxBitmap& b, int x1, int y1, TRGBTriple downLimit, TRGBTriple upLimit, TRGBTriple downValue,
               TRGBTriple upValue, int x2, int y2);
void EqualizeRange(TPxBitmap& b, int x1, int y1, TRGBTriple low, TRGBTriple high, int x2, int y2);
// The level walk with a step of max(1, Width x Height div 256).
void Equalize(TPxBitmap& b, int x1, int y1, int x2, int y2);
// Through the chained hash of 8,192 buckets.
int CountColors(TPxBitmap& b, int x1, int y1, int x2, int y2);

} // namespace sx::oracle
