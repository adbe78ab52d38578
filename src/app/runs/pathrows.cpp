// The single runs of the digital-path and diffusion filters on the filter
// parameter dialog. They reach their members by name (membercall.h), so a
// run whose member is not built stays disabled.
#include "app/runs/membercall.h"
#include "app/runs/runexecutor.h"
#include "noise/imagingprocnoise.h"

namespace sx {

namespace {

using PathProc = TImagingProcNoise;
using PathValues = TRunValues;

using Names = std::vector<std::string_view>;

// A row that calls one member with the run's values.
TRunRow Calls(TRunRow r, std::string_view member, std::vector<TMemberArg> args = {}) {
    r.Members = {member};
    r.Whole = [member, args = std::move(args)](PathProc& p, const PathValues& v) { CallMember(p, member, v, args); };
    return r;
}

// Path length, weight and its schedule, norm: "DPA (1st)" and the runs set
// up like it, with at most `steps` steps.
TRunRow PathRow(std::string_view action, std::string_view caption, int steps, std::string_view member,
                bool timeOnCancel, std::vector<TMemberArg> args = {}) {
    return Calls({.Action = action,
                  .Caption = caption,
                  .On = {"CB_Norm", "SESteps", "EAlpha", "EBeta1", "SENPass", "AlphaModeRG"},
                  .Off = {"SEMask_Size", "ELambda"},
                  .Limits = {{.Spin = "SESteps", .Max = steps}},
                  .Reals = rrAlpha | rrBeta,
                  .TimeOnCancel = timeOnCancel},
                 member, std::move(args));
}

// The adaptive runs: a gamma in place of beta, two steps.
TRunRow AdaptiveRow(std::string_view action, std::string_view caption, std::string_view member,
                    std::vector<TMemberArg> args = {}) {
    args.push_back({"Gamma", "Beta"});
    return Calls({.Action = action,
                  .Caption = caption,
                  .On = {"EBeta1", "SENPass", "CB_Norm"},
                  .Off = {"SEMask_Size", "SESteps", "EAlpha", "AlphaModeRG", "ELambda"},
                  .Labels = {{"Label1", "Gamma:"}},
                  .Limits = {{.Spin = "SESteps", .Min = 2, .Max = 2, .Value = 2}},
                  .Reals = rrBeta},
                 member, std::move(args));
}

// The SHARK runs: path length and norm only; the Steps range stays as it is.
TRunRow SharkRow(std::string_view action, std::string_view caption, std::string_view member = {}) {
    TRunRow r{.Action = action,
              .Caption = caption,
              .On = {"CB_Norm", "SESteps", "SENPass"},
              .Off = {"SEMask_Size", "EAlpha", "AlphaModeRG", "EBeta1", "ELambda"}};
    return member.empty() ? r : Calls(std::move(r), member);
}

// The one-step filters and the walks of a fixed length: weight and its
// schedule, and the inputs of the row.
TRunRow WeightRow(std::string_view action, std::string_view caption, Names on, Names off, std::string_view member,
                  std::vector<TMemberArg> args = {}) {
    return Calls({.Action = action, .Caption = caption, .On = on, .Off = off, .Reals = rrAlpha | rrBeta}, member,
                 std::move(args));
}

// The anisotropic runs: DPA (1st) inputs and lambda.
TRunRow AnisoRow(std::string_view action, std::string_view caption, unsigned reals, std::string_view member) {
    return Calls({.Action = action,
                  .Caption = caption,
                  .On = {"CB_Norm", "SESteps", "EAlpha", "EBeta1", "ELambda", "SENPass", "AlphaModeRG"},
                  .Off = {"SEMask_Size"},
                  .Limits = {{.Spin = "SESteps", .Max = 4}},
                  .Reals = reals,
                  .TimeOnCancel = true},
                 member);
}

} // namespace

std::vector<TRunRow> PathRunRows() {
    std::vector<TRunRow> rows = {
        WeightRow("NoiseRemoveGaussianNoiseRGBChannels1", {}, {"SEMask_Size", "EAlpha", "SENPass"},
                   {"SESteps", "CB_Norm", "AlphaModeRG"}, "JumpingParticleRGBChannels", {{"AlphaMult", {}, 1}}),
        WeightRow("NoiseRemoveGaussianNoiseRGBVector1", "Jumping Particle Filter",
                   {"SEMask_Size", "CB_Norm", "EAlpha", "SENPass", "AlphaModeRG"}, {"SESteps"},
                   "JumpingParticleNoStat"),
        WeightRow("NoiseRemoveGaussianNoiseRGBVector_RealData", {},
                   {"CB_Norm", "SEMask_Size", "EAlpha", "EBeta1", "SENPass", "AlphaModeRG"}, {"SESteps", "ELambda"},
                   "JumpingParticleRealData"),

        PathRow("NoiseGPA_1st", "DPA_1st Filter", 4, "DPA1stNoStat", true),
        PathRow("NoiseTestDPA_first_fast", "DPA_1st Filter Test", 4, "DPA1stFastNoStat", true),
        PathRow("NoiseDIR_GPA_1st", "Directional GPA", 4, "DirDPA1stNoStat", false),
        PathRow("NoiseDIR_GPA_last", "Directional SAW", 4, "DirDPALastNoStat", false),
        // "DPA (last)" is the first fuzzy test, the variant that filters with 2 and 3 steps.
        PathRow("NoiseGPA_last", "SAW Filter", 4, "FuzzyTest1NoStat", true),
        PathRow("NoiseTestFuzzy1", "Fuzzy Test 1", 4, "FuzzyTest1NoStat", true),
        PathRow("NoiseTestFuzzy2", "Fuzzy Test 2", 4, "FuzzyTest2NoStat", true),
        PathRow("NoiseTestFuzzy3", "Fuzzy Test 3", 4, "FuzzyTest3NoStat", true),
        PathRow("NoiseTestFuzzy4", "Fuzzy Test 4", 4, "FuzzyTest4NoStat", true),
        PathRow("NoiseGPA_last_RealData", {}, 4, "DPALastRealData", false),
        PathRow("NoiseNormalWalk1", "Normal Walk", 3, "NormalWalk", true),
        [] {
            TRunRow r = PathRow("NoiseEscapingParticleRGBVector", "EPM Algorhitm", 4, "EscapingPath", true);
            r.Limits = {{.Spin = "SESteps", .Min = 1, .Max = 4}};
            return r;
        }(),
        PathRow("NoiseFRWA", "FDPA Filter", 4, "FDPA", false, {{"MaskSize", {}, 1}}),
        [] {
            TRunRow r = PathRow("NoiseGRWA", "GFRWA parameters", 4, "FDPA", false);
            r.On.push_back("SEMask_Size");
            r.Off = {"ELambda"};
            return r;
        }(),

        WeightRow("NoiseNRWRGBVector", "Non-Reversing Walk", {"CB_Norm", "EAlpha", "SENPass", "AlphaModeRG"},
                {"SEMask_Size", "SESteps"}, "NonReversingWalk"),
        WeightRow("NoiseNormalWalkNonReturning1", "Non-Returning Walk",
                {"CB_Norm", "EAlpha", "EBeta1", "SENPass", "AlphaModeRG"}, {"SEMask_Size", "SESteps", "ELambda"},
                "NonReturningWalk"),
        WeightRow("NoiseTrianglePath", "Triangles GPA Filter", {"EAlpha", "EBeta1", "SENPass", "AlphaModeRG", "CB_Norm"},
                {"SEMask_Size", "SESteps", "ELambda"}, "TrianglePath"),

        [] {
            // The one run that shows no time at all.
            TRunRow r = AdaptiveRow("NoiseGPA2_last_BetaAdapt", "SAW 2 Adaptive Filter", "DPALast2StepsAdaptive");
            r.NoTime = true;
            return r;
        }(),
        AdaptiveRow("NoiseGPA_1st_BetaAdapt", "DPA Adaptive Filter", "DPA1stAdaptive"),
        AdaptiveRow("NoiseDIR_GPA_1st_BetaAdapt", "DIR GPA, Adaptive Beta", "DirDPA1stAdaptive"),
        AdaptiveRow("NoiseDIR_GPA_last_BetaAdapt", "DIR SAW, Adaptive Beta", "DirDPALastAdaptive"),
        [] {
            // Two to four steps: a value below 2 is raised and stays so.
            TRunRow r = AdaptiveRow("NoiseFRWA_BetaAdapt", "FDPA, Adaptive Beta", "FDPAAdaptive",
                                    {{"MaskSize", {}, 1}});
            r.On = {"SESteps", "EBeta1", "SENPass", "CB_Norm"};
            r.Off = {"SEMask_Size", "EAlpha", "AlphaModeRG", "ELambda"};
            r.Limits = {{.Spin = "SESteps", .Min = 2, .Max = 4}};
            return r;
        }(),

        [] {
            TRunRow r = SharkRow("NoiseSHARK2", "SHARK Filter", "SHARK2");
            r.TimeOnCancel = true;
            return r;
        }(),
        SharkRow("NoiseSHARK_VMF", "SHARK - VMF Filter", "SHARKVMF"),
        [] {
            // The candidates merged by their mean: the bodies of the vector
            // median dispatcher, for the step counts it has.
            TRunRow r = SharkRow("NoiseSHARK_AMF", "SHARK - AMF Filter");
            r.Members = {"SHARKVMF_2Steps", "SHARKVMF_3Steps"};
            r.Whole = [](PathProc& p, const PathValues& v) {
                if (v.Steps == 2) CallMember(p, "SHARKVMF_2Steps", v, {{"UseMean", {}, 1}});
                else if (v.Steps == 3) CallMember(p, "SHARKVMF_3Steps", v, {{"UseMean", {}, 1}});
                else ShowNotImplemented();
            };
            return r;
        }(),

        AnisoRow("NoiseAniso_GPA_1st", "DPA_1st Anisotrpic Diffusion", rrAlpha | rrBeta | rrLambda, "AnisoDPA1st"),
        [] {
            // The dialog grows to show the diffusion direction on its right;
            // the conduction function and beta2 take the places of the norm
            // and the steps. All of it comes back, and the norm list is enabled.
            TRunRow r = AnisoRow("NoiseAnisotropicDiffusion", "Anisotrpic Diffusion",
                                 rrAlpha | rrBeta | rrLambda | rrBeta2, "AnisotropicDiffusion");
            r.Labels = {{"Label3", "gamma:"}, {"Label6", "beta2:"}, {"Label4", "Cn:"}};
            r.Show = {"RGDiffDirection", "CB_DiffCoef", "EBeta2"};
            r.Hide = {"CB_Norm", "SESteps"};
            r.Widen = 90;
            r.OnAfter = {"CB_Norm"};
            return r;
        }(),

        // Detection of noisy pixels first; the fast DPA always on the L1
        // distance, whatever the list shows.
        Calls({.Action = "FDPA_ND",
               .Caption = "FDPA Filter",
               .On = {"CB_Norm", "EAlpha", "EBeta1", "SENPass", "AlphaModeRG", "SEthr", "SEkappa"},
               .Off = {"SEMask_Size", "SESteps", "ELambda"},
               .Limits = {{.Spin = "SESteps", .Max = 4}},
               .NormItem = 0,
               .OffAfter = {"SEkappa", "SEthr"},
               .Reals = rrAlpha | rrBeta},
              "FDPA_ND", {{"Norm", {}, 0}}),
    };
    return rows;
}

} // namespace sx
