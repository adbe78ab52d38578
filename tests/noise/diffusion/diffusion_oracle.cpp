/*
 * Computes one diffusion pass directly from its formulas, in double and without tables.
 * DiffusionPass weighs each neighbour's gradient with G, sums per channel, scales by lambda and
 * lets Clamp turn the result into a byte. It reads src and writes a separate array, so finished
 * pixels do not affect later ones. Zero divisors raise an error in Div instead of spreading
 * infinities or NaN.
 */
#include "diffusion_oracle.h"

#include "noise/pixelstats.h"

#include <cmath>

namespace sx::oracle {

namespace {

double Sqr(double x) { return x * x; }

double Div(double a, double b) {
    if (b == 0) throw FloatFault("Floating point division by zero");
    return a / b;
}

double G(int function, double d, double k, double beta2) {
    switch (function) {
    case 0: return std::exp(-Sqr(Div(d, k)));
    case 1: return 1 / (1 + Sqr(Div(d, k)));
    case 2: return 2 * std::exp(-Sqr(Div(d, k))) - std::exp(-Sqr(Div(d, k * beta2)));
    case 3: return 2 / (1 + Sqr(Div(d, k))) - 1 / (1 + Sqr(Div(d, k * beta2)));
    // For positive k the test d > k keeps the root's argument from going below 0.
    case 4: return d > k ? 0 : 0.5 * std::sqrt(1 - Sqr(Div(d, k)));
    case 5: return d > k ? Div(1, d) : Div(1, k);
    default: return 0;
    }
}

uint8_t Clamp(double v) {
    if (v > 255.0) v = 255.0;
    // The negated comparison also turns a NaN into 0; v < 0 would let it through to the cast.
    if (!(v >= 0)) v = 0;
    return static_cast<uint8_t>(std::nearbyint(v));
}

} // namespace

TRGBTripleDynamicArray DiffusionPass(const TRGBTripleDynamicArray& src, int function, int direction, double k,
                                     double beta2, double lambda) {
    const int maxX = src.Cols() - 1, maxY = src.Rows() - 1;
    const double s = direction == 1 ? -1 : 1;
    TRGBTripleDynamicArray out(src.Cols(), src.Rows());
    for (int y = 0; y <= maxY; ++y)
        for (int x = 0; x <= maxX; ++x) {
            double sr = 0, sg = 0, sb = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    int yy = y + dy, xx = x + dx;
                    // Row -1 becomes row 1, so both sides need at least two pixels or the index
                    // leaves the image.
                    if (yy < 0) yy = 1;
                    if (yy > maxY) yy = maxY - 1;
                    if (xx < 0) xx = 1;
                    if (xx > maxX) xx = maxX - 1;
                    if (xx == x && yy == y) continue;
                    TPixelGradient g;
                    DiffusionGradient(g, src(xx, yy), src(x, y));
                    const double c = G(function, g.Magnitude, k, beta2);
                    sr = sr + g.dR * c;
                    sg = sg + g.dG * c;
                    sb = sb + g.dB * c;
                }
            const TRGBTriple c = src(x, y);
            out(x, y) = TRGBTriple{Clamp(lambda * sb * s + c.rgbtBlue), Clamp(lambda * sg * s + c.rgbtGreen),
                                   Clamp(lambda * sr * s + c.rgbtRed)};
        }
    return out;
}

} // namespace sx::oracle
