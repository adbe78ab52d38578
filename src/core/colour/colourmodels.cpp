/*
 * Converts colours between RGB and two models, integer HSV and real HSL. The HSV path rounds each
 * component to 0..99 first and calculates with integers, so a round trip can shift a level: 128
 * becomes 50 and comes back as 129. The HSL path stays in doubles until the last step cuts each
 * component to a byte. The functions share no state and return results through their reference
 * parameters.
 */
#include "core/colour/colourmodels.h"

#include "core/pxhelpers.h"

#include <algorithm>
#include <cmath>

namespace sx {

int ComponentToHSVScale(int c) { return static_cast<int>(std::nearbyint(static_cast<double>(c) / 255.0 * 99.0)); }

uint8_t HSVScaleToComponent(int x) { return static_cast<uint8_t>(std::nearbyint(static_cast<double>(x) / 99.0 * 255.0)); }

void RGBToHSV(int& hue, int& saturation, int& value, uint32_t colour) {
    ScaledRGBToHSV(ComponentToHSVScale((colour >> 16) & 0xFF), ComponentToHSVScale((colour >> 8) & 0xFF),
                   ComponentToHSVScale(colour & 0xFF), hue, saturation, value);
}

void ScaledRGBToHSV(int r, int g, int b, int& hue, int& saturation, int& value) {
    int smallest, v;
    MaxMin3(r, g, b, smallest, v);
    const int d = v - smallest;
    // Integer divisions truncate toward zero, before the 360 correction.
    const int s = v == 0 ? 0 : d * 99 / v;
    int h = 0;
    // For inputs in 0..99, s is zero only when d is, so grays keep hue 0 and never reach the
    // divisions by d.
    if (s != 0) {
        if (r == v) h = (g - b) * 60 / d;
        else if (g == v) h = (b - r) * 60 / d + 120;
        else h = (r - g) * 60 / d + 240;
        // Red largest with more blue than green lands below zero: 99, 0, 50 gives -3000 / 99 =
        // -30, stored as 330.
        if (h < 0) h += 360;
    }
    hue = h;
    saturation = s;
    value = v;
}

void HSVToRGB(TRGBTriple& triple, int hue, int saturation, int value) {
    int r, g, b;
    HSVToScaledRGB(hue, saturation, value, r, g, b);
    triple = CreateRGB(HSVScaleToComponent(r), HSVScaleToComponent(g), HSVScaleToComponent(b));
}

void HSVToScaledRGB(int hue, int saturation, int value, int& r, int& g, int& b) {
    hue = std::clamp(hue, 0, 359);
    saturation = std::clamp(saturation, 0, 99);
    value = std::clamp(value, 0, 99);
    r = g = b = value;
    if (saturation != 0) {
        const int f = hue % 60, sector = hue / 60, P = saturation * value;
        // 5940 is 99 x 60, taking out the saturation scale and the sector width in one division.
        // Hue 30 with 99, 99 gives P 9801, p 0, q and t 50, hence 99, 50, 0.
        const int p = value - P / 99, q = value - f * P / 5940, t = value - P * (60 - f) / 5940;
        switch (sector) {
        case 0: r = value, g = t, b = p; break;
        case 1: r = q, g = value, b = p; break;
        case 2: r = p, g = value, b = t; break;
        case 3: r = p, g = q, b = value; break;
        case 4: r = t, g = p, b = value; break;
        default: r = value, g = p, b = q; break;
        }
    }
}

void MaxMin3(int a, int b, int c, int& smallest, int& largest) {
    smallest = std::min(a, std::min(b, c));
    largest = std::max(a, std::max(b, c));
}

void RGBToHSL(double& h, double& s, double& l, uint32_t colour) {
    const double r = ((colour >> 16) & 0xFF) / 255.0, g = ((colour >> 8) & 0xFF) / 255.0, b = (colour & 0xFF) / 255.0;
    const double mx = std::max(r, std::max(g, b)), mn = std::min(r, std::min(g, b));
    l = (mx + mn) / 2;
    // Grays leave here because d would be 0 below; this also keeps both saturation denominators
    // above zero for black and white.
    if (mx == mn) {
        h = 0;
        s = 0;
        return;
    }
    const double d = mx - mn;
    s = l >= 0.5 ? d / (2 - mx - mn) : d / (mx + mn);
    if (mx == r) h = (g - b) / d;
    else if (mx == g) h = (b - r) / d + 2;
    else h = (r - g) / d + 4;
    h = h / 6;
    if (h < 0) h += 1;
}

double HueToComponent(double m1, double m2, double hue) {
    if (hue < 0) hue += 1;
    else if (hue > 1) hue -= 1;
    // A trapezoid over the hue: up from m1 to m2 in the first sixth, flat to one half, down to m1
    // at two thirds, then flat.
    if (6 * hue < 1) return m1 + (m2 - m1) * hue * 6;
    if (2 * hue < 1) return m2;
    if (3 * hue < 2) return m1 + (m2 - m1) * (2.0 / 3.0 - hue) * 6;
    return m1;
}

namespace {

uint8_t TruncComponent(double x) { return static_cast<uint8_t>(std::clamp(static_cast<int>(x * 255), 0, 255)); }

} // namespace

void HSLToRGB(TRGBTriple& triple, double h, double s, double l) {
    h = std::clamp(h, 0.0, 1.0);
    s = std::clamp(s, 0.0, 1.0);
    l = std::clamp(l, 0.0, 1.0);
    if (s == 0) {
        const uint8_t v = TruncComponent(l);
        triple = CreateRGB(v, v, v);
        return;
    }
    // m2 is the highest component and m1 the lowest, with l halfway between: l 0.5 and s 1 give 1
    // and 0.
    const double m2 = l > 0.5 ? l + s - l * s : l * (1 + s);
    const double m1 = 2 * l - m2;
    triple = CreateRGB(TruncComponent(HueToComponent(m1, m2, h + 1.0 / 3.0)), TruncComponent(HueToComponent(m1, m2, h)),
                       TruncComponent(HueToComponent(m1, m2, h - 1.0 / 3.0)));
}

} // namespace sx
