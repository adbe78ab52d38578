// The one-step path members of the noise processor.
#include "noise/imagingprocnoise.h"
#include "noise/paths/jumpingparticle.h"

namespace sx {

void TImagingProcNoise::JumpingParticle(int Passes, uint8_t MaskSize, double Alpha, double Beta, bool ToFile,
                                        bool AlphaMult, const std::string& OutFileName, TDistanceNorm Norm,
                                        bool CalcStat, const std::string& OrgFileName) {
    const TPathParams params{Passes, Alpha, Beta, ToFile, AlphaMult, OutFileName, Norm, CalcStat, OrgFileName};
    TBetaSchedule beta(Norm, Beta, Alpha, AlphaMult);
    TRGBTripleDynamicArray in, out;
    TJumpingParticlePass pass;
    TFilterRun run = PathRun(params, beta, "Jumping Particle", NamePart("_A=", int(MaskSize)));
    run.ImageChangeNeedsHandler = true;
    run.BeginPass = [&](int) {
        pass.Begin(MaskSize, Norm, beta.RawBeta, static_cast<long long>(in.Cols()) * in.Rows());
    };
    run.Rows = [&](int, int y0, int y1) { JumpingParticleRows(pass, in, out, y0, y1); };
    RunFilterOnCopies(run, in, out);
}

void TImagingProcNoise::JumpingParticleNoStat(int Passes, uint8_t MaskSize, double Alpha, double Beta, bool ToFile,
                                              bool AlphaMult, const std::string& OutFileName, TDistanceNorm Norm) {
    JumpingParticle(Passes, MaskSize, Alpha, Beta, ToFile, AlphaMult, OutFileName, Norm, false, "non");
}

void TImagingProcNoise::JumpingParticleRGBChannels(int Passes, uint8_t MaskSize, double Alpha, double Beta,
                                                   bool ToFile, bool AlphaMult, const std::string& OutFileName) {
    TPathParams params{Passes, Alpha, Beta, ToFile, AlphaMult, OutFileName};
    // No norm: the schedule's beta' is not used, the table takes Beta itself.
    TBetaSchedule beta(NormL1, Beta, Alpha, AlphaMult);
    TRGBTripleDynamicArray in, out;
    TChannelWeights weights;
    TFilterRun run = PathRun(params, beta, "Jumping Particle", NamePart("_A=", int(MaskSize)));
    run.BeginPass = [&](int) { weights.Fill(beta.Beta); };
    run.Rows = [&](int, int y0, int y1) { JumpingParticleRGBRows(weights, MaskSize, in, out, y0, y1); };
    RunFilterOnCopies(run, in, out);
}

} // namespace sx
