/*
 * Adds uniform, Gaussian and impulse noise to 24-bit bitmaps in place. A call on the processor
 * goes through PrepareRGB24 to the namespace function of the same name, where SweepRect clips the
 * box and runs a row kernel on the rows left; FinishNoise then informs the view and captions the
 * undo entry. The model table leads from a name to the same sweeps over a whole bitmap, without
 * that preparation and notification. The kernels draw from Random(), so the number and order of
 * the draws are part of the result: moving, adding or dropping one changes the image a given
 * generator state yields.
 */
#include "noise/noisemodels.h"

#include "core/pxbitmap.h"
#include "noise/imagingprocnoise.h"
#include "noise/numformat.h"
#include "platform/random.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

namespace sx {

uint8_t RandomImpulseByte(double p) { return Random() < p ? 255 : 0; }

const char* const NoiseModelNames[NoiseModelCount] = {"Uniforn", "Gaussian", "Impulsive", "Impulsive Model 2"};
const char* const NoiseChannelNames[NoiseChannelCount] = {"Achromatic Noise", "Color Noise", "Red Channel",
                                                          "Green Channel",    "Blue Channel", "Color Noise 2"};

namespace {

// Byte offsets of the channels in a blue-green-red triple.
constexpr int kB = 0, kG = 1, kR = 2;

// Offset of the one channel of modes 2..4.
int SingleChannel(TNoiseChannel c) { return c == ncRed ? kR : c == ncGreen ? kG : kB; }

// Halves to even for 0 <= v < 2^52 (the adding rounds in the default mode);
// much cheaper than the library call, which saves the floating-point state.
double RoundSmall(double v) {
    // From 2^52 up, neighbouring doubles lie 1 apart, so the addition has to drop the fraction and
    // the subtraction brings back a whole number: 2.5 gives 2, 3.5 gives 4. A build that lets the
    // compiler reorder floating-point sums would fold the two steps away.
    constexpr double kMagic = 4503599627370496.0; // 2^52
    return (v + kMagic) - kMagic;
}
// The same in extended precision for |v| < 2^62.
long double RoundSmall(long double v) {
    constexpr long double kMagic = 9223372036854775808.0L; // 2^63
    return (v + kMagic) - kMagic;
}

// Round(u * 255), halves to even.
uint8_t UniformValue() { return static_cast<uint8_t>(RoundSmall(Random() * 255.0)); }

} // namespace

// The sum is formed in extended precision so that it is exact; clamping
// before rounding gives the same byte and cannot overflow for huge deviates.
// A NaN deviate leaves the channel as it is.
uint8_t GaussianChannel(uint8_t c, double g) {
    long double v = static_cast<long double>(c) + static_cast<long double>(g);
    if (std::isnan(v)) return c;
    // The limits lie one step outside the byte range, so a clamped value still ends as 0 or 255
    // below. Infinite deviates are caught here too.
    if (v < -1.0L) v = -1.0L;
    if (v > 256.0L) v = 256.0L;
    long double r = RoundSmall(v);
    // Rounding can still leave the range by one: c = 250 with g = 5.5 gives 255.5, which rounds to
    // 256 and is cut to 255. In the middle of the range, 250 with 2.5 gives 252.5 and so 252.
    return r < 0.0L ? 0 : r > 255.0L ? 255 : static_cast<uint8_t>(r);
}

// Polar method: repeat u1 := 2r - 1, u2 := 2r - 1, s := u1^2 + u2^2 until
// 0 < s < 1; the deviate is u1 * sqrt(-2 ln s / s), scaled by Sigma and
// rounded to a Double. The second deviate (from u2) is not kept, so every
// draw consumes a fresh pair and a seed reproduces the noise exactly.
double RandomGaussian(double Sigma) {
    long double u1, u2, s;
    // Points outside the unit circle are drawn again, and so is s = 0, whose logarithm is
    // infinite. About 79 percent of the pairs pass, so the number of draws per deviate varies.
    do {
        u1 = 2.0L * Random() - 1.0L;
        u2 = 2.0L * Random() - 1.0L;
        s = u1 * u1 + u2 * u2;
    } while (!(s > 0.0L && s < 1.0L));
    // Draws of 0.8 and 0.5 give u1 = 0.6, u2 = 0 and s = 0.36; the root is about 2.38 and the
    // deviate about 1.43, which a Sigma of 10 turns into 14.3 levels.
    long double deviate = u1 * std::sqrt(-2.0L * std::log(s) / s);
    return static_cast<double>(static_cast<long double>(Sigma) * deviate);
}

// Replaces levels instead of adding to them. A pixel that is missed takes fewer draws than one
// that is hit, so from the same generator state two channel modes or two values of P soon part
// ways and hit different pixels.
void UniformNoiseRow(uint8_t* row, int X1, int X2, double P, TNoiseChannel Channel) {
    for (int x = X1; x <= X2; ++x) {
        uint8_t* px = row + 3 * static_cast<std::ptrdiff_t>(x);
        switch (Channel) {
        case ncAchromatic:
            if (Random() < P) {
                uint8_t v = UniformValue();
                px[kR] = px[kG] = px[kB] = v;
            }
            break;
        case ncColor: {
            // All three decisions first, then the values in red, green, blue order.
            double ur = Random(), ug = Random(), ub = Random();
            // A channel that is missed draws no value: a pixel where just ug is below P takes four
            // draws, three decisions and one level.
            if (ur < P) px[kR] = UniformValue();
            if (ug < P) px[kG] = UniformValue();
            if (ub < P) px[kB] = UniformValue();
            break;
        }
        case ncColor2:
            if (Random() < P) {
                // Three statements, so that the draws come in the order red, green, blue; as
                // arguments of one call their order would be open.
                px[kR] = UniformValue();
                px[kG] = UniformValue();
                px[kB] = UniformValue();
            }
            break;
        case ncRed:
        case ncGreen:
        case ncBlue:
            if (Random() < P) px[SingleChannel(Channel)] = UniformValue();
            break;
        default:
            return;
        }
    }
}

// Changes the pixels without a hit test: Sigma alone sets the strength, and a deviate that rounds
// to no change still uses up its draws.
void GaussianNoiseRow(uint8_t* row, int X1, int X2, double Sigma, TNoiseChannel Channel) {
    for (int x = X1; x <= X2; ++x) {
        uint8_t* px = row + 3 * static_cast<std::ptrdiff_t>(x);
        switch (Channel) {
        case ncAchromatic: {
            // One deviate shifts all three channels, so their differences survive except where
            // rounding or the limits 0 and 255 step in.
            double g = RandomGaussian(Sigma);
            px[kR] = GaussianChannel(px[kR], g);
            px[kG] = GaussianChannel(px[kG], g);
            px[kB] = GaussianChannel(px[kB], g);
            break;
        }
        case ncColor: {
            // The deviates are drawn red first, though blue comes first in memory. Each takes a
            // varying number of draws, so swapping two of these lines changes the noise.
            double gr = RandomGaussian(Sigma);
            double gg = RandomGaussian(Sigma);
            double gb = RandomGaussian(Sigma);
            px[kR] = GaussianChannel(px[kR], gr);
            px[kG] = GaussianChannel(px[kG], gg);
            px[kB] = GaussianChannel(px[kB], gb);
            break;
        }
        case ncRed:
        case ncGreen:
        case ncBlue: {
            int c = SingleChannel(Channel);
            px[c] = GaussianChannel(px[c], RandomGaussian(Sigma));
            break;
        }
        // ncColor2 ends here too: the row is left at its first pixel, before any draw.
        default:
            return;
        }
    }
}

void ImpulsiveNoiseRow(uint8_t* row, int X1, int X2, double PSalt, double PPepper, TNoiseChannel Channel) {
    // Salt test first, then pepper: where both hold, pepper wins.
    const long double pepperBelow = 1.0L - static_cast<long double>(PPepper);
    // One draw serves both tests. With PSalt = 0.1 and PPepper = 0.05, u below 0.1 gives 255, u
    // above 0.95 gives 0, and the channel keeps its level in between. With 0.7 and 0.6 the ranges
    // overlap from 0.4 to 0.7, and that part turns black.
    auto impulse = [&](uint8_t& c, double u) {
        if (u < PSalt) c = 255;
        if (static_cast<long double>(u) > pepperBelow) c = 0;
    };
    for (int x = X1; x <= X2; ++x) {
        uint8_t* px = row + 3 * static_cast<std::ptrdiff_t>(x);
        switch (Channel) {
        case ncAchromatic: {
            double u = Random();
            // The tests of impulse, applied to the three channels at once, so that the pixel turns
            // wholly white or wholly black.
            if (u < PSalt) px[kR] = px[kG] = px[kB] = 255;
            if (static_cast<long double>(u) > pepperBelow) px[kR] = px[kG] = px[kB] = 0;
            break;
        }
        case ncColor: {
            double ur = Random(), ug = Random(), ub = Random();
            impulse(px[kR], ur);
            impulse(px[kG], ug);
            impulse(px[kB], ub);
            break;
        }
        case ncRed:
        case ncGreen:
        case ncBlue:
            impulse(px[SingleChannel(Channel)], Random());
            break;
        default:
            return;
        }
    }
}

// A single draw decides both whether a pixel is hit and which channels change, by cumulative
// thresholds. With P = 0.2 and shares of 0.5, 0.25 and 0.125 they are tR = 0.1, tG = 0.15 and tB =
// 0.175: u = 0.16 changes blue, u = 0.19 all three channels, and u = 0.3 nothing. The tests must
// stay in rising order, since a u below tR is below the later thresholds as well.
void ImpulsiveNoise2Row(uint8_t* row, int X1, int X2, double P, double ShareR, double ShareG, double ShareB) {
    const long double p = P;
    const long double tR = p * ShareR;
    const long double tG = p * (static_cast<long double>(ShareR) + ShareG);
    const long double tB = p * (static_cast<long double>(ShareR) + ShareG + ShareB);
    for (int x = X1; x <= X2; ++x) {
        uint8_t* px = row + 3 * static_cast<std::ptrdiff_t>(x);
        long double u = Random();
        if (u < tR) {
            px[kR] = RandomImpulseByte(0.5);
        } else if (u < tG) {
            px[kG] = RandomImpulseByte(0.5);
        } else if (u < tB) {
            // Shares that add up to 1 bring tB up to P and leave the last branch no room; a larger
            // sum carries tB past P, and then more than P of the pixels are hit.
            px[kB] = RandomImpulseByte(0.5);
        } else if (u < p) {
            // Drawn once and stored three times; a draw per channel would give coloured pixels
            // instead of black or white ones.
            uint8_t v = RandomImpulseByte(0.5);
            px[kR] = px[kG] = px[kB] = v;
        }
    }
}

void CorrelatedImpulsiveNoiseRow(uint8_t* row, int X1, int X2, double P, double Correlation) {
    // The thresholds are decimal fractions, not thirds; settings in use rely on them.
    const long double c = Correlation;
    // One third of the range of v: the channel that is hit first, the two candidates for a second
    // hit, and the limits of v for them.
    struct Band {
        long double upTo; // v below this selects the band
        int first, second1, second2;
        long double t1, t2;
    };
    const Band bands[3] = {
        {0.3333L, kR, kG, kB, 0.3333L * c / 2, 0.6666L * c},
        {0.6666L, kG, kB, kR, 0.6666L * c / 2, 1.3332L * c / 2},
        {0.9999L, kB, kR, kG, 0.9999L * c / 2, 1.9998L * c / 2},
    };
    for (int x = X1; x <= X2; ++x) {
        uint8_t* px = row + 3 * static_cast<std::ptrdiff_t>(x);
        // A miss costs one draw; a hit takes a second one for v, then one for each channel it
        // sets.
        if (!(Random() < P)) continue;
        long double v = Random();
        for (const Band& b : bands) {
            // The bands are sorted by upTo, so the first one above v is the right one: v = 0.5
            // passes over red and selects green. From 0.9999 up no band matches and the pixel
            // keeps its levels.
            if (!(v < b.upTo)) continue;
            px[b.first] = RandomImpulseByte(0.5);
            // The second channel has its own draw, so one channel of a pixel can go to 0 and the
            // other to 255. At most one of the two candidates is hit.
            if (v < b.t1) px[b.second1] = RandomImpulseByte(0.5);
            else if (v < b.t2) px[b.second2] = RandomImpulseByte(0.5);
            // Without this, v = 0.1 would go on to match the other two bands, being below their
            // limits too.
            break;
        }
    }
}

namespace {

// Runs a row kernel over the rectangle, top row first. The rectangle is
// clipped to the image, so a caller's stray box never writes outside a row.
template <class Kernel>
void SweepRect(TPxBitmap& bmp, int X1, int Y1, int X2, int Y2, Kernel kernel) {
    // The kernels step three bytes per pixel, so another format has to be turned away before a row
    // is touched.
    if (bmp.GetPixelFormat() != Pixel24RGB) return;
    // A box from -5 to 10 on an image 8 pixels wide becomes 0 to 7. Pixels cut off take no draws,
    // so moving a box across the edge changes the noise inside it as well. Reversed corners are
    // not swapped; they make an empty box.
    X1 = std::max(X1, 0);
    Y1 = std::max(Y1, 0);
    X2 = std::min(X2, bmp.GetWidth() - 1);
    Y2 = std::min(Y2, bmp.GetHeight() - 1);
    // Also covers an image of width 0, where X2 is -1. An empty range of rows needs no test, since
    // the loop does not start.
    if (X2 < X1) return;
    for (int y = Y1; y <= Y2; ++y) kernel(bmp.Scanline<uint8_t>(y), X1, X2);
}

} // namespace

void AddUniformNoiseRect(TPxBitmap& Bmp, int X1, int Y1, int X2, int Y2, double P, TNoiseChannel Channel) {
    // The reference captures are sound because SweepRect calls the kernel before it returns and
    // keeps no copy.
    SweepRect(Bmp, X1, Y1, X2, Y2, [&](uint8_t* row, int a, int b) { UniformNoiseRow(row, a, b, P, Channel); });
}

void AddGaussianNoiseRect(TPxBitmap& Bmp, int X1, int Y1, int X2, int Y2, double Sigma, TNoiseChannel Channel) {
    SweepRect(Bmp, X1, Y1, X2, Y2, [&](uint8_t* row, int a, int b) { GaussianNoiseRow(row, a, b, Sigma, Channel); });
}

void AddImpulsiveNoiseRect(TPxBitmap& Bmp, int X1, int Y1, int X2, int Y2, double PSalt, double PPepper,
                           TNoiseChannel Channel) {
    SweepRect(Bmp, X1, Y1, X2, Y2,
              [&](uint8_t* row, int a, int b) { ImpulsiveNoiseRow(row, a, b, PSalt, PPepper, Channel); });
}

void AddImpulsiveNoise2Rect(TPxBitmap& Bmp, int X1, int Y1, int X2, int Y2, double P, double ShareR,
                            double ShareG, double ShareB) {
    SweepRect(Bmp, X1, Y1, X2, Y2,
              [&](uint8_t* row, int a, int b) { ImpulsiveNoise2Row(row, a, b, P, ShareR, ShareG, ShareB); });
}

void AddCorrelatedImpulsiveNoise(TPxBitmap& Bmp, double P, double Correlation) {
    SweepRect(Bmp, 0, 0, Bmp.GetWidth() - 1, Bmp.GetHeight() - 1,
              [&](uint8_t* row, int a, int b) { CorrelatedImpulsiveNoiseRow(row, a, b, P, Correlation); });
}

namespace {

// The ranges of the add-noise dialog: its sliders give shares of 0..1, its
// sigma box a standard deviation (a negative one would be the same noise,
// mirrored; no script means it).
constexpr double kNoLimit = std::numeric_limits<double>::max();
constexpr TNoiseValueDesc kUniformValues[] = {
    {"P", 0, 1, "share of the pixels (of the channels, with channel color) set to a uniformly drawn level"}};
constexpr TNoiseValueDesc kGaussianValues[] = {
    {"SIGMA", 0, kNoLimit, "standard deviation of the normal noise added, in levels of 0..255"}};
constexpr TNoiseValueDesc kImpulsiveValues[] = {
    {"PSALT", 0, 1, "share of the pixels set to white (255)"},
    {"PPEPPER", 0, 1, "share of the pixels set to black (0); a pixel drawn for both turns black"}};
constexpr TNoiseValueDesc kImpulsive2Values[] = {
    {"P", 0, 1, "share of the pixels hit, each set to 0 or 255"},
    {"SHARER", 0, 1, "share of the hits that change the red channel alone"},
    {"SHAREG", 0, 1, "share of the hits that change the green channel alone"},
    {"SHAREB", 0, 1, "share of the hits that change the blue channel alone; the other hits change all three "
                     "channels to one value"}};
constexpr TNoiseValueDesc kCorrelatedValues[] = {
    {"P", 0, 1, "share of the pixels hit: one channel of each is set to 0 or 255"},
    {"C", 0, 1, "correlation: how often a second channel of a hit pixel is hit too"}};

// The sweeps read their values by position, so the order in each value table must match the at()
// indices here; too short a vector throws std::out_of_range. Channels is a count: ncColor2, which
// is 5, admits modes 0 to 4, that is all but ncColor2 itself. Apply checks neither ranges nor the
// channel.
constexpr TNoiseModelDesc kNoiseModelRows[] = {
    {"uniform", kUniformValues, NoiseChannelCount,
     [](TPxBitmap& b, const std::vector<double>& v, TNoiseChannel c) {
         AddUniformNoiseRect(b, 0, 0, b.GetWidth() - 1, b.GetHeight() - 1, v.at(0), c);
     }},
    {"gaussian", kGaussianValues, ncColor2,
     [](TPxBitmap& b, const std::vector<double>& v, TNoiseChannel c) {
         AddGaussianNoiseRect(b, 0, 0, b.GetWidth() - 1, b.GetHeight() - 1, v.at(0), c);
     }},
    {"impulsive", kImpulsiveValues, ncColor2,
     [](TPxBitmap& b, const std::vector<double>& v, TNoiseChannel c) {
         AddImpulsiveNoiseRect(b, 0, 0, b.GetWidth() - 1, b.GetHeight() - 1, v.at(0), v.at(1), c);
     }},
    {"impulsive2", kImpulsive2Values, 0,
     [](TPxBitmap& b, const std::vector<double>& v, TNoiseChannel) {
         AddImpulsiveNoise2Rect(b, 0, 0, b.GetWidth() - 1, b.GetHeight() - 1, v.at(0), v.at(1), v.at(2), v.at(3));
     }},
    {"correlated", kCorrelatedValues, 0,
     [](TPxBitmap& b, const std::vector<double>& v, TNoiseChannel) { AddCorrelatedImpulsiveNoise(b, v.at(0), v.at(1)); }},
};

} // namespace

// The table is static, so the span and pointers to its rows stay valid for the whole run.
std::span<const TNoiseModelDesc> NoiseModelRows() { return kNoiseModelRows; }

// An infinite SIGMA is refused too, since its Max is the largest finite double.
bool NoiseValueAccepts(const TNoiseValueDesc& v, double value) { return value >= v.Min && value <= v.Max; }

std::string NoiseValueRange(const TNoiseValueDesc& v) {
    const auto text = [](double x) {
        // Whole numbers go through an integer to be written without a decimal point; the bound of
        // 1e15 keeps the cast within long long.
        return x == std::floor(x) && std::fabs(x) < 1e15 ? std::to_string(static_cast<long long>(x))
                                                         : FormatNameNumber(x);
    };
    return v.Max == kNoLimit ? text(v.Min) + " or more" : "in " + text(v.Min) + ".." + text(v.Max);
}

const TNoiseModelDesc* FindNoiseModel(std::string_view name) {
    // The match is exact, case included: "gaussian" is found, "Gaussian" is not.
    for (const TNoiseModelDesc& m : kNoiseModelRows)
        if (name == m.Name) return &m;
    return nullptr;
}

// ---- Members of the noise processor.

namespace {

// After a sweep: the view hears of the change, and the newest undo entry
// (pushed by the caller) gets the generator's caption.
void FinishNoise(TImagingProcNoise& proc, const char* caption) {
    if (IPxView* view = proc.GetAttachedImaging()) view->ImageChange();
    if (caption) proc.SetUndoCaption(0, caption);
}

} // namespace

void TImagingProcNoise::AddUniformNoiseRect(int X1, int Y1, int X2, int Y2, double P, TNoiseChannel Channel) {
    // The sx:: prefix is needed: inside the class the plain name finds the member, which hides the
    // function of the namespace.
    if (PrepareRGB24()) sx::AddUniformNoiseRect(*GetPxBitmap(), X1, Y1, X2, Y2, P, Channel);
    FinishNoise(*this, "Uniform Noise");
}

void TImagingProcNoise::AddUniformNoise(TNoiseChannel Channel, double P) {
    // The channel comes first in the whole-image members and last in the rectangle ones. Both are
    // converted to the right place here, and MaxX() and MaxY() are passed as inclusive ends.
    AddUniformNoiseRect(0, 0, MaxX(), MaxY(), P, Channel);
}

void TImagingProcNoise::AddGaussianNoiseRect(int X1, int Y1, int X2, int Y2, double Sigma, TNoiseChannel Channel) {
    if (PrepareRGB24()) sx::AddGaussianNoiseRect(*GetPxBitmap(), X1, Y1, X2, Y2, Sigma, Channel);
    FinishNoise(*this, "Gaussian Noise");
}

void TImagingProcNoise::AddGaussianNoise(TNoiseChannel Channel, double Sigma) {
    AddGaussianNoiseRect(0, 0, MaxX(), MaxY(), Sigma, Channel);
}

void TImagingProcNoise::AddImpulsiveNoiseRect(int X1, int Y1, int X2, int Y2, double PSalt, double PPepper,
                                              TNoiseChannel Channel) {
    if (PrepareRGB24()) sx::AddImpulsiveNoiseRect(*GetPxBitmap(), X1, Y1, X2, Y2, PSalt, PPepper, Channel);
    FinishNoise(*this, "Impulsive Noise");
}

void TImagingProcNoise::AddImpulsiveNoise(TNoiseChannel Channel, double PSalt, double PPepper) {
    // PSalt and PPepper are both doubles, so the compiler would accept them swapped; the order has
    // to be kept through all the layers down to the row kernel.
    AddImpulsiveNoiseRect(0, 0, MaxX(), MaxY(), PSalt, PPepper, Channel);
}

void TImagingProcNoise::AddImpulsiveNoise2Rect(int X1, int Y1, int X2, int Y2, double P, double ShareR,
                                               double ShareG, double ShareB) {
    if (PrepareRGB24()) sx::AddImpulsiveNoise2Rect(*GetPxBitmap(), X1, Y1, X2, Y2, P, ShareR, ShareG, ShareB);
    FinishNoise(*this, "Impulsive Noise 2");
}

void TImagingProcNoise::AddImpulsiveNoise2(double P, double ShareR, double ShareG, double ShareB) {
    AddImpulsiveNoise2Rect(0, 0, MaxX(), MaxY(), P, ShareR, ShareG, ShareB);
}

void TImagingProcNoise::AddCorrelatedImpulsiveNoise(double P, double Correlation) {
    if (PrepareRGB24()) sx::AddCorrelatedImpulsiveNoise(*GetPxBitmap(), P, Correlation);
    // No caption is given, so the undo entry keeps the one it has.
    FinishNoise(*this, nullptr);
}

} // namespace sx
