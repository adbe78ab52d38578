// The one-step path members of the noise processor.
#include "noise/imagingprocnoise.h"
#include "noise/memberaliases.h"
#include "noise/paths/jumpingparticle.h"

namespace sx {

namespace {

// The order matters: the lambdas below read their values by position, from Int(0) for the passes
// to Int(5) for the norm, and the ParamValues calls list them in the same order. A parameter
// inserted here shifts the positions in both places.
constexpr TParamDesc kVectorParams[] = {kParamPasses, kParamMaskSize, kParamAlpha, kParamBeta, kParamAlphaMult,
                                        kParamNorm};
// The vector list without its last entry, so positions 0 to 4 mean the same in all three lambdas.
constexpr TParamDesc kChannelParams[] = {kParamPasses, kParamMaskSize, kParamAlpha, kParamBeta, kParamAlphaMult};
constexpr TNamePartDesc kJumpingParts[] = {kPartBeta, kPartAlpha, {"_A=", "MaskSize"}, kPartIter};

constexpr TMemberDesc kJumpingParticle{
    "JumpingParticle", "Jumping Particle", "one-step digital-path filter (jumping particle): each pixel becomes the mean of its window, each pixel weighted by exp(-beta * its colour distance to the centre)", kVectorParams, kJumpingParts,
    [](P& p, const C& c) {
        p.JumpingParticle(c.Int(0), c.Byte(1), c.Real(2), c.Real(3), c.ToFile, c.Bool(4), c.OutFileName, c.Int(5),
                          c.CalcStat, c.OrgFileName);
    }};
constexpr TMemberDesc kJumpingParticleNoStat{
    "JumpingParticleNoStat", "Jumping Particle", "JumpingParticle without its statistics rows in the workbench's batch sweeps; the same image", kVectorParams,
    kJumpingParts, [](P& p, const C& c) {
        p.JumpingParticleNoStat(c.Int(0), c.Byte(1), c.Real(2), c.Real(3), c.ToFile, c.Bool(4), c.OutFileName,
                                c.Int(5));
    }};
constexpr TMemberDesc kJumpingParticleRGBChannels{
    "JumpingParticleRGBChannels", "Jumping Particle", "JumpingParticle channel by channel: each channel of a neighbour is weighed by its own difference to the centre's channel instead of by the colour distance, so the channels are smoothed apart (no NORM)", kChannelParams,
    kJumpingParts, [](P& p, const C& c) {
        p.JumpingParticleRGBChannels(c.Int(0), c.Byte(1), c.Real(2), c.Real(3), c.ToFile, c.Bool(4), c.OutFileName);
    }};

} // namespace

void TImagingProcNoise::JumpingParticle(int Passes, uint8_t MaskSize, double Alpha, double Beta, bool ToFile,
                                        bool AlphaMult, const std::string& OutFileName, TDistanceNorm Norm,
                                        bool CalcStat, const std::string& OrgFileName) {
    const TPathParams params{Passes, Alpha, Beta, ToFile, AlphaMult, OutFileName, Norm, CalcStat, OrgFileName};
    TBetaSchedule beta(Norm, Beta, Alpha, AlphaMult);
    TRGBTripleDynamicArray in, out;
    // The callbacks below capture pass, beta, in and out by reference, so these locals have to
    // outlive the run.
    TJumpingParticlePass pass;
    TFilterRun run = PathRun(kJumpingParticle, ParamValues(Passes, MaskSize, Alpha, Beta, AlphaMult, Norm), params,
                             beta);
    run.ImageChangeNeedsHandler = true;
    // The lambda reads beta.RawBeta and the image size when a pass begins, not here, where in is
    // still empty and the schedule may yet move on. One factor is widened before multiplying, so
    // the pixel count is formed in 64 bits and cannot overflow an int.
    run.BeginPass = [&](int) {
        pass.Begin(MaskSize, Norm, beta.RawBeta, static_cast<long long>(in.Cols()) * in.Rows());
    };
    run.ParallelRows = true;
    // Rows can run side by side because each call only reads pass and in and writes its own row y
    // of out.
    run.Row = [&](int, int y, int) { JumpingParticleRow(pass, in, out, y); };
    RunFilterOnCopies(run, in, out);
}

void TImagingProcNoise::JumpingParticleNoStat(int Passes, uint8_t MaskSize, double Alpha, double Beta, bool ToFile,
                                              bool AlphaMult, const std::string& OutFileName, TDistanceNorm Norm) {
    // The run goes through JumpingParticle and so carries the kJumpingParticle description, not
    // that of this member; CalcStat is false and "non" fills the file name slot.
    JumpingParticle(Passes, MaskSize, Alpha, Beta, ToFile, AlphaMult, OutFileName, Norm, false, "non");
}

void TImagingProcNoise::JumpingParticleRGBChannels(int Passes, uint8_t MaskSize, double Alpha, double Beta,
                                                   bool ToFile, bool AlphaMult, const std::string& OutFileName) {
    const TPathParams params{Passes, Alpha, Beta, ToFile, AlphaMult, OutFileName};
    // No norm: the schedule's beta' is not used, the table takes Beta itself.
    TBetaSchedule beta(NormL1, Beta, Alpha, AlphaMult);
    TRGBTripleDynamicArray in, out;
    TChannelWeights weights;
    TFilterRun run = PathRun(kJumpingParticleRGBChannels, ParamValues(Passes, MaskSize, Alpha, Beta, AlphaMult),
                             params, beta);
    // Refilled at each pass, as the table depends on the beta of that pass. For centre value 10
    // and neighbour value 13 the row kernel finds its pair at 10 * 256 + 13 = 2573:
    // ChannelWeight(3) and 13 times that weight.
    run.BeginPass = [&](int) { weights.Fill(beta.Beta); };
    run.ParallelRows = true;
    run.Row = [&](int, int y, int) { JumpingParticleRGBRow(weights, MaskSize, in, out, y); };
    RunFilterOnCopies(run, in, out);
}

namespace memberrows {

std::span<const TMemberDesc* const> JumpingParticle() {
    // Static, because the returned span only points at this array and would dangle if it lived on
    // the stack.
    static constexpr const TMemberDesc* rows[] = {&kJumpingParticle, &kJumpingParticleNoStat,
                                                  &kJumpingParticleRGBChannels};
    return rows;
}

} // namespace memberrows

} // namespace sx
