// The normal, non-returning, non-reversing and run-away walks, the triangle
// paths and the normal walks' step dispatcher: rows of the path engine.
#include "noise/paths/walks.h"

#include "noise/imagingprocnoise.h"
#include "noise/memberaliases.h"

namespace sx {

void RunWalk(TImagingProcNoise& proc, const TMemberDesc& member, const TWalkRow& row, const TPathParams& p) {
    RunPathFilter(proc, member, ParamValues(p.Passes, p.Alpha, p.Beta, p.AlphaMult, p.Norm), WalkFilter(row, p.Norm),
                  p);
}

namespace {

constexpr TMemberDesc kNormalWalk2Steps{"NormalWalk2Steps", "Normal Walk 2", "walks of two steps that only must move",
                                        kWalkBodyParams, kWalkParts, CallWalkBody<&P::NormalWalk2Steps>};
constexpr TMemberDesc kNormalWalk3Steps{"NormalWalk3Steps", "Normal Walk 3",
                                        "walks of three steps that only must move", kWalkBodyParams, kWalkParts,
                                        CallWalkBody<&P::NormalWalk3Steps>};
constexpr TMemberDesc kNonReturningWalk{"NonReturningWalk", "Non comming back 3",
                                        "walks of three steps that do not end on their start", kWalkBodyParams,
                                        kWalkParts, CallWalkBody<&P::NonReturningWalk>};
constexpr TMemberDesc kNonReversingWalk{"NonReversingWalk", "NRW 3",
                                        "walks of three steps that never step straight back", kWalkBodyParams,
                                        kWalkParts, CallWalkBody<&P::NonReversingWalk>};
constexpr TMemberDesc kDPARunAway{"DPARunAway", "DPA RunAway 3",
                                  "walks of three steps, each farther from the start", kWalkBodyParams, kWalkParts,
                                  CallWalkBody<&P::DPARunAway>};
constexpr TMemberDesc kTrianglePath{"TrianglePath", "DPA last triangle",
                                    "closed triangles through the centre, weight on the first pixel", kWalkBodyParams,
                                    kWalkParts, CallWalkBody<&P::TrianglePath>};
// The dispatcher carries the caption and names of its default step count's body.
constexpr TMemberDesc kNormalWalk{
    "NormalWalk", "Normal Walk 2", "walks of STEPS steps (1 is JumpingParticle, 2 and 3)", kWalkDispatchParams,
    kWalkParts, [](P& p, const C& c) {
        p.NormalWalk(c.Int(0), c.Byte(1), c.Real(2), c.Real(3), c.ToFile, c.Bool(4), c.OutFileName, c.Int(5));
    }};

} // namespace

void TImagingProcNoise::NormalWalk2Steps(int Passes, bool ToFile, double Alpha, double Beta, bool AlphaMult,
                                         const std::string& OutFileName, TDistanceNorm Norm) {
    RunWalk(*this, kNormalWalk2Steps, walkrows::kNormalWalk2Steps,
            {Passes, Alpha, Beta, ToFile, AlphaMult, OutFileName, Norm});
}

void TImagingProcNoise::NormalWalk3Steps(int Passes, bool ToFile, double Alpha, double Beta, bool AlphaMult,
                                         const std::string& OutFileName, TDistanceNorm Norm) {
    RunWalk(*this, kNormalWalk3Steps, walkrows::kNormalWalk3Steps,
            {Passes, Alpha, Beta, ToFile, AlphaMult, OutFileName, Norm});
}

void TImagingProcNoise::NonReturningWalk(int Passes, bool ToFile, double Alpha, double Beta, bool AlphaMult,
                                         const std::string& OutFileName, TDistanceNorm Norm) {
    RunWalk(*this, kNonReturningWalk, walkrows::kNonReturningWalk,
            {Passes, Alpha, Beta, ToFile, AlphaMult, OutFileName, Norm});
}

void TImagingProcNoise::NonReversingWalk(int Passes, bool ToFile, double Alpha, double Beta, bool AlphaMult,
                                         const std::string& OutFileName, TDistanceNorm Norm) {
    RunWalk(*this, kNonReversingWalk, walkrows::kNonReversingWalk,
            {Passes, Alpha, Beta, ToFile, AlphaMult, OutFileName, Norm});
}

void TImagingProcNoise::DPARunAway(int Passes, bool ToFile, double Alpha, double Beta, bool AlphaMult,
                                   const std::string& OutFileName, TDistanceNorm Norm) {
    RunWalk(*this, kDPARunAway, walkrows::kDPARunAway, {Passes, Alpha, Beta, ToFile, AlphaMult, OutFileName, Norm});
}

void TImagingProcNoise::TrianglePath(int Passes, bool ToFile, double Alpha, double Beta, bool AlphaMult,
                                     const std::string& OutFileName, TDistanceNorm Norm) {
    RunWalk(*this, kTrianglePath, walkrows::kTrianglePath,
            {Passes, Alpha, Beta, ToFile, AlphaMult, OutFileName, Norm});
}

void TImagingProcNoise::NormalWalk(int Passes, uint8_t Steps, double Alpha, double Beta, bool ToFile, bool AlphaMult,
                                   const std::string& OutFileName, TDistanceNorm Norm) {
    DispatchSteps(Steps,
                  {[&] { JumpingParticleNoStat(Passes, 1, Alpha, Beta, ToFile, AlphaMult, OutFileName, Norm); },
                   [&] { NormalWalk2Steps(Passes, ToFile, Alpha, Beta, AlphaMult, OutFileName, Norm); },
                   [&] { NormalWalk3Steps(Passes, ToFile, Alpha, Beta, AlphaMult, OutFileName, Norm); },
                   {}},
                  nullptr);
}

namespace memberrows {

std::span<const TMemberDesc* const> Walks() {
    static constexpr const TMemberDesc* rows[] = {&kNormalWalk2Steps, &kNormalWalk3Steps, &kNonReturningWalk,
                                                  &kNonReversingWalk, &kDPARunAway,       &kTrianglePath,
                                                  &kNormalWalk};
    return rows;
}

} // namespace memberrows

} // namespace sx
