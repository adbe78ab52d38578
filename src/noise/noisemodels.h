#pragma once
// Synthetic noise generators. The row kernels work on one row of blue-green-red
// triples, pixels X1..X2 inclusive; a sweep calls them row by row, top to
// bottom, so the draws from the process-wide generator are taken in scan order
// and a run from the same generator state gives the same image.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sx {

class TPxBitmap;

// 255 when a uniform draw of the process-wide generator is below p, else 0.
uint8_t RandomImpulseByte(double p);

// Index of the add-noise dialog's model list.
enum TNoiseModel : int {
    nmUniform = 0,
    nmGaussian = 1,
    nmImpulsive = 2,
    nmImpulsive2 = 3,
};
constexpr int NoiseModelCount = 4;
// The model list's texts, by TNoiseModel.
extern const char* const NoiseModelNames[NoiseModelCount];

// Index of the add-noise dialog's channel list: which channels change.
enum TNoiseChannel : int {
    ncAchromatic = 0, // one decision and one value per pixel, all three channels
    ncColor = 1,      // each channel decided and valued on its own
    ncRed = 2,
    ncGreen = 3,
    ncBlue = 4,
    ncColor2 = 5,     // uniform noise only: one decision, three values
};
constexpr int NoiseChannelCount = 6;
extern const char* const NoiseChannelNames[NoiseChannelCount];

// Max(Min(Round(c + g), 255), 0) with halves rounded to even.
uint8_t GaussianChannel(uint8_t c, double g);

// A normal deviate with mean 0 and standard deviation Sigma, rounded to a Double.
double RandomGaussian(double Sigma);

// Row kernels. Row bytes are blue, green, red per pixel; the caller keeps
// X1..X2 inside the row. A channel mode a generator does not handle leaves
// the row unchanged.
void UniformNoiseRow(uint8_t* row, int X1, int X2, double P, TNoiseChannel Channel);
void GaussianNoiseRow(uint8_t* row, int X1, int X2, double Sigma, TNoiseChannel Channel);
void ImpulsiveNoiseRow(uint8_t* row, int X1, int X2, double PSalt, double PPepper, TNoiseChannel Channel);
void ImpulsiveNoise2Row(uint8_t* row, int X1, int X2, double P, double ShareR, double ShareG, double ShareB);
void CorrelatedImpulsiveNoiseRow(uint8_t* row, int X1, int X2, double P, double Correlation);

// Sweeps over a rectangle of a 24-bit bitmap, both ends included. The
// rectangle is clipped to the image; a bitmap of another pixel format is left
// unchanged.
void AddUniformNoiseRect(TPxBitmap& Bmp, int X1, int Y1, int X2, int Y2, double P, TNoiseChannel Channel);
void AddGaussianNoiseRect(TPxBitmap& Bmp, int X1, int Y1, int X2, int Y2, double Sigma, TNoiseChannel Channel);
void AddImpulsiveNoiseRect(TPxBitmap& Bmp, int X1, int Y1, int X2, int Y2, double PSalt, double PPepper,
                           TNoiseChannel Channel);
void AddImpulsiveNoise2Rect(TPxBitmap& Bmp, int X1, int Y1, int X2, int Y2, double P, double ShareR,
                            double ShareG, double ShareB);
void AddCorrelatedImpulsiveNoise(TPxBitmap& Bmp, double P, double Correlation);

// One value of a noise model: its name, the range the generator means it for
// (ends included) and what it does.
struct TNoiseValueDesc {
    const char* Name; // "PSALT"
    double Min, Max;  // Max DBL_MAX: no upper limit
    const char* Help;
};
// Whether the value lies in the range; NaN never does.
bool NoiseValueAccepts(const TNoiseValueDesc& v, double value);
// The range as messages and help show it: "in 0..1", "0 or more".
std::string NoiseValueRange(const TNoiseValueDesc& v);

// The models as scripts name them (the command-line driver's --noise, the
// Python module): one row each, with its values in order.
struct TNoiseModelDesc {
    const char* Name;                          // "impulsive"
    std::span<const TNoiseValueDesc> Values; // PSALT, PPEPPER
    // The channel modes it handles, TNoiseChannel 0..Channels - 1 (0: none;
    // the channel is not used). Given another, a generator changes nothing:
    // the driver and the Python module refuse it, as the add-noise dialog
    // offers "Color Noise 2" with uniform noise only.
    int Channels;
    // The sweep over the whole 24-bit bitmap; values holds Values.size() numbers.
    void (*Apply)(TPxBitmap& bmp, const std::vector<double>& values, TNoiseChannel channel);
};
std::span<const TNoiseModelDesc> NoiseModelRows();
// The row of a name; null when there is none.
const TNoiseModelDesc* FindNoiseModel(std::string_view name);

} // namespace sx
