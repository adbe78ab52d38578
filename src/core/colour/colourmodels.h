#pragma once
// The two colour models of the library: HSV on integer scales (hue 0..359,
// saturation and value 0..99) and HSL on reals in 0..1. Colours come packed
// with red in bits 16-23, green in 8-15 and blue in 0-7.
#include "core/pxtypes.h"

#include <cstdint>

namespace sx {

// HSV of the colour; hue 0 and saturation 0 for a gray.
void RGBToHSV(int& hue, int& saturation, int& value, uint32_t colour);
// RGBToHSV of components already on the 0..99 scale.
void ScaledRGBToHSV(int r, int g, int b, int& hue, int& saturation, int& value);
// Hue clamped to 0..359, saturation and value to 0..99 (so the hue never wraps).
void HSVToRGB(TRGBTriple& triple, int hue, int saturation, int value);
// HSVToRGB before the components leave the 0..99 scale.
void HSVToScaledRGB(int hue, int saturation, int value, int& r, int& g, int& b);

void MaxMin3(int a, int b, int c, int& smallest, int& largest);

// HSL of the colour, each in 0..1.
void RGBToHSL(double& h, double& s, double& l, uint32_t colour);
// h, s and l clamped to 0..1; components truncated (l 0.5, s 0 gives 127).
void HSLToRGB(TRGBTriple& triple, double h, double s, double l);
// One RGB component in 0..1 for the hue (shifted into 0..1 once).
double HueToComponent(double m1, double m2, double hue);

// The HSV scale of a 0..255 component: c / 255 x 99 rounded, halves to even.
int ComponentToHSVScale(int c);
// Back from the 0..99 scale: x / 99 x 255 rounded, halves to even.
uint8_t HSVScaleToComponent(int x);

} // namespace sx
