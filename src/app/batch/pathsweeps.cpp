// The batch sweeps of the digital-path and diffusion filters. They reach
// their members by name (membercall.h), so a sweep whose member is not built
// stays disabled; all of them filter the whole image, also under a selection.
#include "app/batch/sweep.h"
#include "app/runs/membercall.h"

namespace sx {

namespace {

using SweepProc = TImagingProcNoise;
using SweepValues = TSweepValues;

constexpr std::string_view kRows = "Beta;Alpha;iter;NMSE;RMSE;SNR;PSNR;NCD";
constexpr std::string_view kGammaRows = "Gamma;iter;NMSE;RMSE;SNR;PSNR;NCD";
constexpr std::string_view kLambdaRows = "Beta;Lambda;Alpha;iter;NMSE;RMSE;SNR;PSNR;NCD";

// A row that calls one member with each step's values.
TSweepRow SweepCalls(TSweepRow r, std::string_view member, std::vector<TMemberArg> args = {}) {
    r.Members = {member};
    r.Whole = [member, args = std::move(args)](SweepProc& p, const SweepValues& v) {
        CallMember(p, member, v, args, v.CalcStat, v.OrgFileName);
    };
    return r;
}

// Alpha and beta over paths of up to `steps` steps; with statistics when a
// title is given.
TSweepRow PathSweep(std::string_view action, std::string_view caption, int steps, std::string_view member,
                    std::string_view title = {}, std::vector<TMemberArg> args = {}) {
    return SweepCalls({.Action = action,
                       .Caption = caption,
                       .Swept = TSwept::AlphaBeta,
                       .Steps = TSweepSteps::On,
                       .StepLimits = {.Spin = "SESteps", .Max = steps},
                       .Statistic = !title.empty(),
                       .Title = title,
                       .Header = kRows},
                      member, std::move(args));
}

// The walks of a fixed length: alpha and beta, no statistics.
TSweepRow WalkSweep(std::string_view action, TSweepSteps steps, std::string_view member) {
    return SweepCalls({.Action = action, .Swept = TSwept::AlphaBeta, .Steps = steps}, member);
}

// The adaptive members sweep the gamma on two steps.
TSweepRow AdaptiveSweep(std::string_view action, std::string_view caption, std::string_view member,
                        std::vector<TMemberArg> args = {}) {
    args.push_back({"Gamma", "Beta"});
    return SweepCalls({.Action = action,
                       .Caption = caption,
                       .StepLimits = {.Spin = "SESteps", .Value = 2},
                       .Texts = {{"GBBeta", "Gamma setings"}, {"CBBetaIncrement", "Gamma"}}},
                      member, std::move(args));
}

} // namespace

std::vector<TSweepRow> PathSweepRows() {
    return {
        PathSweep("NoiseBatchGPA_1st", {}, 4, "DPA1st", "DPA_1st"),
        AdaptiveSweep("NoiseBatchGPA_1st_BetaAdapt", "DPA 1st Adaptive Beta, Batch Parameters", "DPA1stAdaptive"),
        [] {
            TSweepRow r = PathSweep("NoiseBatchAniso_GPA_1st", {}, 4, "AnisoDPA1st", "DPA_1st Anisotropic Diffussion");
            r.Swept = TSwept::LambdaAlphaBeta;
            r.Header = kLambdaRows;
            return r;
        }(),
        WalkSweep("NoiseBatchTrianglePath", TSweepSteps::Off, "TrianglePath"),
        PathSweep("NoiseBatchDIR_GPA_1st", "Directional GPA Algorithm", 4, "DirDPA1st", "DIR GPA_1st"),
        AdaptiveSweep("NoiseBatchDIR_GPA_1st_BetaAdapt", "Directional GPA_1st - Adaptive Beta, Batch Parameters",
                      "DirDPA1stAdaptive"),
        PathSweep("NoiseBatchGPA_last", {}, 4, "DPALast", "DPA_last"),
        SweepCalls({.Action = "NoiseBatchGPA2_last_AdaptiveBeta",
                    .Caption = "SAW2 Adaptive Beta, Batch Parameters",
                    .Statistic = true,
                    .Title = "DPA_last Adaptive",
                    .Header = kGammaRows},
                   "DPALast2StepsAdaptive", {{"Gamma", "Beta"}}),
        [] {
            TSweepRow r = PathSweep("NoiseBatchEscapingParticleRGBVector", {}, 4, "EscapingPath");
            r.StepLimits.Min = 1;
            return r;
        }(),
        PathSweep("NoiseBatchDIR_GPA_last", "Directional SAW Algorithm", 4, "DirDPALast", "DIR_GPA_last"),
        AdaptiveSweep("NoiseBatchDIR_GPA_last_BetaAdapt", "Directional GPA -last - Adaptive Beta, Batch Parameters",
                      "DirDPALastAdaptive"),
        WalkSweep("NoiseBatchNonReturningRGBVector", TSweepSteps::Off, "NonReturningWalk"),
        WalkSweep("NoiseBatchNonReversingRGBVector", TSweepSteps::Keep, "NonReversingWalk"),
        PathSweep("NoiseBatchNormalWalkRGBVector", {}, 3, "NormalWalk"),
        PathSweep("NoiseBatchFRWA", {}, 4, "FDPA", "FDPA", {{"MaskSize", {}, 1}}),
        [] {
            // Two to four steps: a value below 2 is raised and stays so.
            TSweepRow r = AdaptiveSweep("NoiseBatchFRWA_BetaAdapt", "FDPA last - Adaptive Beta, Batch Parameters",
                                        "FDPAAdaptive", {{"MaskSize", {}, 1}});
            r.Steps = TSweepSteps::On;
            r.StepLimits = {.Spin = "SESteps", .Min = 2, .Max = 4};
            r.Statistic = true;
            r.Title = "FDPA-Adaptive";
            r.Header = kGammaRows;
            return r;
        }(),
        [] {
            TSweepRow r = PathSweep("NoiseBatchGRWA", {}, 4, "FDPA", "GRWA_last");
            r.Mask = true;
            return r;
        }(),
        // The conduction function in place of the norm and the direction
        // enabled; beta2 read again before every step.
        SweepCalls({.Action = "NoiseBatchAnisotropicDiffusion",
                                 .Swept = TSwept::LambdaAlphaBeta,
                                 .Statistic = true,
                                 .Texts = {{"Label4", "Cn:"}},
                                 .Show = {"CB_DiffCoef"},
                                 .Hide = {"CB_Norm"},
                                 .On = {"RGDiffDirection"},
                                 .OffAfter = {"RGDiffDirection", "EBeta2"},
                                 .ReadsBeta2 = true,
                                 .Title = "Anisotropic Diffussion",
                                 .Header = kLambdaRows,
                                 .HeaderBeta2 = "Beta;Beta2(Beta2/Beta);Lambda;Alpha;iter;NMSE;RMSE;SNR;PSNR;NCD"},
              "AnisotropicDiffusion"),
    };
}

} // namespace sx
