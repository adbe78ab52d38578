#pragma once
// Per-pixel colour kernels and the mean colour of a bitmap.
//
// Every kernel works on columns x1..x2 - 1 and rows y1..y2 - 1 of a
// Pixel24RGB bitmap (the area clipped to the image), leaves any other format
// untouched (NegativeKernel also inverts Pixel1Bit), and after each row calls
// onProgress(sender, Trunc((row - y1 + 1) x 100 / (y2 - y1 - 0.5))) when it is set.
#include "core/pxprogress.h"
#include "core/pxtypes.h"

namespace sx {

class TPxBitmap;

// Mean of each channel: per row the channel sum div Width, summed, div Height.
// Pixel1Bit counts 255 per set bit, Pixel8Palette the palette colours,
// Pixel8Gray the bytes and Pixel16Gray the words (unscaled) in all three.
// Never fails: an empty bitmap (or any error) gives 128, 128, 128.
void AverageRGB(TPxBitmap& bitmap, int& r, int& g, int& b);

// Shifts hue by hueShift / 360, saturation and lightness by their shift / 100
// (sums clamped to 0..1: the hue does not wrap).
void HSLAdjustKernel(TPxBitmap& bitmap, int hueShift, int saturationShift, int lightnessShift, int x1, int y1,
                     int x2, int y2, const TPxProgressEvent& onProgress, void* sender);
// Adds the shifts on the integer HSV scales (clamped: the hue does not wrap).
void HSVAdjustKernel(TPxBitmap& bitmap, int hueShift, int saturationShift, int valueShift, int x1, int y1, int x2,
                     int y2, const TPxProgressEvent& onProgress, void* sender);
// Contrast about the channel means: c := M + (c - M) x m div 65536 with m the
// 16.16 factor of contrast (0 keeps, -100 flattens to the means, above 0 stretches).
void ContrastKernel(TPxBitmap& bitmap, int contrast, int meanR, int meanG, int meanB, int x1, int y1, int x2, int y2,
                    const TPxProgressEvent& onProgress, void* sender);
void RGBAdjustKernel(TPxBitmap& bitmap, int dRed, int dGreen, int dBlue, int x1, int y1, int x2, int y2,
                     const TPxProgressEvent& onProgress, void* sender);
// Gray (R x 21 + G x 71 + B x 8) div 100 in all three components.
void GrayKernel(TPxBitmap& bitmap, int x1, int y1, int x2, int y2, const TPxProgressEvent& onProgress, void* sender);
// Blends other, stretched to the area, into it: percent is the weight of the
// image itself (100 keeps it, 0 gives the stretched other). Any format of other.
void MergeKernel(TPxBitmap& bitmap, TPxBitmap& other, int percent, int x1, int y1, int x2, int y2,
                 const TPxProgressEvent& onProgress, void* sender);
// 24-bit: 255 - c; 1-bit: the bits of the area's columns inverted.
void NegativeKernel(TPxBitmap& bitmap, int x1, int y1, int x2, int y2, const TPxProgressEvent& onProgress,
                    void* sender);
// Every byte of every row, padding included (any format).
void InvertAllBits(TPxBitmap& bitmap);
// Per channel: c <= down limit gives the down value, then a value above the up
// limit gives the up value. A black down limit with a white up limit changes nothing.
void ThresholdKernel(TPxBitmap& bitmap, int x1, int y1, TRGBTriple downLimit, TRGBTriple upLimit,
                     TRGBTriple downValue, TRGBTriple upValue, int x2, int y2, const TPxProgressEvent& onProgress,
                     void* sender);
// Stretches each channel from lowColour's component to 255 and then from 0 to
// highColour's (raised to at least 1) to 255.
void EqualizeRangeKernel(TPxBitmap& bitmap, int x1, int y1, TRGBTriple lowColour, TRGBTriple highColour, int x2,
                         int y2, const TPxProgressEvent& onProgress, void* sender);

} // namespace sx
