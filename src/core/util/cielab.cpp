/*
 * Converts colours between 8-bit RGB and a byte-packed Lab form, passing through linear light and
 * XYZ in long double. Results are clamped before they are narrowed to bytes, and fractions are cut
 * off rather than rounded.
 */
#include "core/util/cielab.h"

#include "core/util/numbers.h"

#include <cmath>

namespace sx {

namespace {

using Real = long double;

// Gives 0 to 100, not 0 to 1; byte 10 is the last on the straight segment.
Real Linear(uint8_t c) {
    const Real v = c / 255.0L;
    return (v <= 0.03928L ? v / 12.92L : PowerIE((v + 0.055L) / 1.055L, 2.4L)) * 100;
}

Real F(Real t) { return t <= 0.008856L ? 7.787L * t + 16.0L / 116 : PowerIE(t, 1.0L / 3); }

int8_t SignedByte(Real v) {
    // Written as a negation so that NaN also ends here instead of reaching the cast.
    if (!(v >= -128)) return -128;
    if (v > 127) return 127;
    return static_cast<int8_t>(std::trunc(v));
}

uint8_t Channel(Real v) {
    if (!(v > 0)) return 0;
    if (v >= 1) return 255;
    return static_cast<uint8_t>(std::trunc(std::sqrt(v) * 256));
}

} // namespace

TCIELab RGBToCIELab(const TRGBTriple& rgb) {
    const Real r = Linear(rgb.rgbtRed), g = Linear(rgb.rgbtGreen), b = Linear(rgb.rgbtBlue);
    const Real x = 0.4124L * r + 0.3576L * g + 0.1805L * b;
    const Real y = 0.2126L * r + 0.7152L * g + 0.0722L * b;
    const Real z = 0.0193L * r + 0.1192L * g + 0.9505L * b;
    const Real fx = F(x), fy = F(y), fz = F(z);
    // White has y = 100, so fy is about 4.64 and 116 * fy - 16 about 522; scaling by 550 makes
    // that 242.
    const Real l = (116 * fy - 16) / 550 * 255;
    TCIELab lab;
    lab.L = !(l >= 0) ? 0 : l > 255 ? 255 : static_cast<uint8_t>(std::trunc(l));
    lab.a = SignedByte((fx - fy) * 500 / 200 * 128);
    lab.b = SignedByte((fy - fz) * 200 / 500 * 128);
    return lab;
}

TRGBTriple CIELabToRGB(const TCIELab& lab) {
    const Real l = lab.L / 255.0L * 100;
    // -128 is read as +128.
    const int ai = lab.a == -128 ? 128 : lab.a, bi = lab.b == -128 ? 128 : lab.b;
    // Maps -127 to -100 and 128 to 100; a stored 0 becomes about -0.39.
    const Real a = (ai + 127) / 255.0L * 200 - 100, b = (bi + 127) / 255.0L * 200 - 100;
    const Real fy = (l + 16) / 116, fx = fy + a / 500, fz = fy - b / 200;
    Real x, y, z;
    // Below this the cube gives way to the straight segment; both yield y of about 0.008856 here,
    // so they join without a jump.
    if (l >= 7.9996L) {
        x = fx * fx * fx;
        y = fy * fy * fy;
        z = fz * fz * fz;
    } else {
        const Real h = l / 903.3L;
        x = h + a / 3893.5L;
        y = h;
        z = h - b / 1557.4L;
    }
    TRGBTriple t;
    t.rgbtRed = Channel(2.69L * x - 1.276L * y - 0.414L * z);
    t.rgbtGreen = Channel(-1.022L * x + 1.978L * y + 0.044L * z);
    t.rgbtBlue = Channel(0.061L * x - 0.224L * y + 1.163L * z);
    return t;
}

} // namespace sx
