#pragma once
// The layer that every digital-path and diffusion filter lays over the run
// frame of imagingprocnoise.h: the Beta schedule and beta', the path weight,
// the weighted mean with its zero-weight policy, the per-pass names and batch
// prefixes that show the entry values, the size refusal and the step
// dispatch. A member is then its row (noise/members.h) plus a row kernel:
//
//     constexpr TParamDesc kMyParams[] = {kParamPasses, kParamAlpha, kParamBeta, kParamAlphaMult, kParamNorm};
//     constexpr TNamePartDesc kMyParts[] = {kPartBeta, kPartAlpha, kPartIter};
//     constexpr TMemberDesc kMyPath{"MyPath", "My Path Filter", "what it does", kMyParams, kMyParts, ...};
//     ...
//     TBetaSchedule beta(Norm, Beta, Alpha, AlphaMult);
//     TFilterRun run = PathRun(kMyPath, ParamValues(Passes, Alpha, Beta, AlphaMult, Norm), params, beta, 2);
//     run.Rows = [&](int, int y0, int y1) { MyRows(in, out, y0, y1, beta.RawBeta); };
//     RunFilterOnCopies(run, in, out);
#include "noise/distances.h"
#include "noise/imagingprocnoise.h"
#include "noise/members.h"
#include "noise/noisetypes.h"

#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace sx {

inline constexpr const char* kProcessStopped = "Process stopped";
// The other wording of the not-implemented notice (kNotImplemented).
inline constexpr const char* kNotImplementedShort = "Sorry, Not implemented yet";

// The weight of a path: Exp(-beta' x cost). The frame's arithmetic was
// extended precision; double gives the same bytes in every comparison made
// (the one-, two- to four-step paths on L1, L2 and Lmax, noisy and two-level
// images) at a fifth of the cost of an extended exponential, and a weight is
// the hottest value of these filters. Kernels, tables and the tests'
// reference filters all call this one function.
inline double PathWeight(double rawBeta, double cost) { return std::exp(-(rawBeta * cost)); }

// The weight of a channel difference 0..255 in the per-channel filter:
// Exp((-Beta x difference) / 255), without a norm.
inline double ChannelWeight(double beta, int diff) { return std::exp((-beta * diff) / 255); }

// PathWeight of the integer costs 0..maxCost (L1 and Lmax paths), filled once
// per pass so that kernels look weights up instead of taking exponentials.
class TCostWeights {
public:
    void Fill(double rawBeta, int maxCost);
    double operator[](int cost) const { return FWeights[static_cast<size_t>(cost)]; }
    int MaxCost() const { return static_cast<int>(FWeights.size()) - 1; }
    const double* Data() const { return FWeights.data(); }

private:
    std::vector<double> FWeights;
};

// The raw cost of one step is an integer for these norms.
constexpr bool IntegerCostNorm(TDistanceNorm norm) { return norm == NormL1 || norm == NormLmax; }
// The largest distance of one step of an integer-cost norm.
constexpr int MaxStepCost(TDistanceNorm norm) { return norm == NormL1 ? 765 : 255; }

// What a pixel whose weights add up to zero (or to NaN) does.
enum class TZeroWeight {
    Stop,       // "Process stopped" and the silent abort
    StopReturn, // "Process stopped", then the run returns normally
    Black,      // the pixel becomes 0, 0, 0 and the run goes on
};

// The weight sum and the weighted channel sums of one pixel, added in path order.
struct TPathSums {
    double W = 0, R = 0, G = 0, B = 0;
    void Add(double w, const TRGBTriple& p) {
        W += w;
        R += w * p.rgbtRed;
        G += w * p.rgbtGreen;
        B += w * p.rgbtBlue;
    }
};

// A real quotient 0..255 rounded halves to even, as a byte: nearbyint in the
// default rounding mode. Adding and taking away 2^52 leaves the nearest
// integer without a library call (x86-64's baseline has no rounding
// instruction), which took a tenth of the per-channel filter's time.
inline uint8_t RoundByte(double q) {
    constexpr double kShift = 4503599627370496.0; // 2^52: from here on the spacing of doubles is 1
    return static_cast<uint8_t>((q + kShift) - kShift);
}

// Raises the zero-weight policy's stop; returns for Black.
void ZeroWeightStop(TZeroWeight policy);
// "Floating point overflow".
[[noreturn]] void PathOverflow();

// The weighted mean, each channel rounded halves to even. A zero or NaN
// weight sum follows the policy; an infinite weight or channel sum (weights
// above 1 from a negative Beta) raises EFloatError "Floating point overflow",
// so no NaN or infinity reaches a byte.
inline TRGBTriple PathMean(const TPathSums& s, TZeroWeight policy) {
    if (!(s.W > 0)) { // zero, every weight underflowed, or NaN
        ZeroWeightStop(policy);
        return TRGBTriple{0, 0, 0};
    }
    if (!std::isfinite(s.W) || !std::isfinite(s.R) || !std::isfinite(s.G) || !std::isfinite(s.B)) PathOverflow();
    return TRGBTriple{RoundByte(s.B / s.W), RoundByte(s.G / s.W), RoundByte(s.R / s.W)};
}

// ---- The anisotropic blend: (1 - Lambda) x centre + Lambda x sum / W per
// channel, left to right. At Lambda 1 it is the weighted mean to the bit. A
// Lambda outside 0..1 can leave 0..255: above 255 is held at 255, anything
// not at least 0 (NaN included) at 0, before rounding, so no byte wraps.
inline uint8_t BlendByte(double lambda, double centre, double sum, double w) {
    double v = (1 - lambda) * centre + lambda * sum / w;
    if (v > 255) v = 255;
    if (!(v >= 0)) v = 0;
    return RoundByte(v);
}

// PathMean blended with the centre (red, green, blue as Doubles).
inline TRGBTriple PathBlend(const TPathSums& s, TZeroWeight policy, double lambda, double red, double green,
                            double blue) {
    if (!(s.W > 0)) {
        ZeroWeightStop(policy);
        return TRGBTriple{0, 0, 0};
    }
    if (!std::isfinite(s.W) || !std::isfinite(s.R) || !std::isfinite(s.G) || !std::isfinite(s.B)) PathOverflow();
    return TRGBTriple{BlendByte(lambda, blue, s.B, s.W), BlendByte(lambda, green, s.G, s.W),
                      BlendByte(lambda, red, s.R, s.W)};
}
// ---- end of the anisotropic blend

// Beta of the pass and beta' of the norm; BetaStart stays for names and prefixes.
struct TBetaSchedule {
    TBetaSchedule(TDistanceNorm norm, double beta, double alpha, bool alphaMult)
        : Norm(norm), BetaStart(beta), Alpha(alpha), AlphaMult(alphaMult), Beta(beta),
          RawBeta(RawToNormScale(norm, beta)) {}
    // After a pass: Beta times or plus Alpha, and beta' again. A Beta that
    // overflows raises "Floating point overflow": the pass just stored stays,
    // and no pass runs with an infinite coefficient.
    void Next() {
        Beta = AlphaMult ? Beta * Alpha : Beta + Alpha;
        if (std::isinf(Beta)) PathOverflow();
        RawBeta = RawToNormScale(Norm, Beta);
    }
    TDistanceNorm Norm;
    double BetaStart, Alpha;
    bool AlphaMult;
    double Beta, RawBeta;
};

// The parameters every member with Alpha and Beta passes to the frame, in
// their declared order.
struct TPathParams {
    TPathParams(int passes, double alpha, double beta, bool toFile = false, bool alphaMult = true,
                std::string outFileName = {}, TDistanceNorm norm = NormL1, bool calcStat = false,
                std::string orgFileName = {})
        : Passes(passes), Alpha(alpha), Beta(beta), ToFile(toFile), AlphaMult(alphaMult),
          OutFileName(std::move(outFileName)), Norm(norm), CalcStat(calcStat), OrgFileName(std::move(orgFileName)) {}
    int Passes;
    double Alpha, Beta;
    bool ToFile, AlphaMult;
    std::string OutFileName;
    TDistanceNorm Norm;
    bool CalcStat;
    std::string OrgFileName;
};

// "_Beta=" and the entry value of Beta, in the names of the members with Alpha and Beta.
constexpr TNamePartDesc kPartBeta{"_Beta=", "Beta"};

// BetaStart; Alpha; pass.
std::string PathBatchPrefix(const TBetaSchedule& s, int pass);

// The refusal of an image with a side below minSide (a member whose first
// step or neighbours are reflected): the message, then the silent abort
// before the first pass.
void CheckPathImageSize(const TFilterArea& area, int minSide);

// A whole-image run of a member with Alpha and Beta from its row and the
// values of the call: the Beta schedule after every pass, the batch prefix
// and, for minSide above 1, the size refusal. The schedule must outlive the
// run.
TFilterRun PathRun(const TMemberDesc& member, std::vector<double> values, const TPathParams& p,
                   TBetaSchedule& schedule, int minSide = 0);

// A step dispatcher: the low byte of Steps picks bodies[0..3] for 1..4. A
// count without a body (an empty entry, or with outsideToo also 0 and
// 5..255) shows `missing` when given and returns.
void DispatchSteps(int Steps, const std::array<std::function<void()>, 4>& bodies, const char* missing,
                   bool outsideToo = false);

} // namespace sx
