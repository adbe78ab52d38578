// The normal, non-returning, non-reversing and run-away walks, the triangle
// paths and the normal walks' step dispatcher: rows of the path engine.
#include "noise/paths/walks.h"

#include "noise/imagingprocnoise.h"
#include "noise/memberaliases.h"

namespace sx {

// Common last step of the six bodies below. The norm travels twice, inside the filter that
// WalkFilter builds and among the parameter values, so both are taken from the same p.Norm. The
// values stand in the order of kWalkBodyParams (Passes, Alpha, Beta, AlphaMult, Norm); ToFile and
// OutFileName are passed on in p alone.
void RunWalk(TImagingProcNoise& proc, const TMemberDesc& member, const TWalkRow& row, const TPathParams& p) {
    RunPathFilter(proc, member, ParamValues(p.Passes, p.Alpha, p.Beta, p.AlphaMult, p.Norm), WalkFilter(row, p.Norm),
                  p);
}

namespace {

// CallWalkBody reads the arguments by position, so its indices 0 to 4 must keep matching
// kWalkBodyParams. ToFile and OutFileName come from the call itself and take no index.
constexpr TMemberDesc kNormalWalk2Steps{"NormalWalk2Steps", "Normal Walk 2", "DPA (last) on walks instead of self-avoiding paths: two steps that must only move, so a walk may come back to the pixel",
                                        kWalkBodyParams, kWalkParts, CallWalkBody<&P::NormalWalk2Steps>};
// With the centre c, even the walk c, p1, c, p1 passes here: each step moves, and the row asks
// nothing else.
constexpr TMemberDesc kNormalWalk3Steps{"NormalWalk3Steps", "Normal Walk 3",
                                        "DPA (last) on walks instead of self-avoiding paths: three steps that must only move, so a walk may come back to the pixel or cross itself", kWalkBodyParams, kWalkParts,
                                        CallWalkBody<&P::NormalWalk3Steps>};
// The centre is refused at step 3 only: c, p1, p2, c is dropped, while c, p1, c, p1 still counts.
constexpr TMemberDesc kNonReturningWalk{"NonReturningWalk", "Non comming back 3",
                                        "NormalWalk3Steps without the walks whose last step lands back on the pixel", kWalkBodyParams,
                                        kWalkParts, CallWalkBody<&P::NonReturningWalk>};
// Refuses c, p1, c at step 2 and a p3 equal to p1 at step 3, but keeps the closed walk c, p1, p2,
// c, which NonReturningWalk drops.
constexpr TMemberDesc kNonReversingWalk{"NonReversingWalk", "NRW 3",
                                        "NormalWalk3Steps without the walks that step straight back to the pixel they came from; the first step is clamped at the border rather than reflected", kWalkBodyParams,
                                        kWalkParts, CallWalkBody<&P::NonReversingWalk>};
// The strict distance test implies the row's other refusals: the centre lies at distance 0, and a
// p3 farther than p2, itself farther than p1, cannot be p1.
constexpr TMemberDesc kDPARunAway{"DPARunAway", "DPA RunAway 3",
                                  "DPA (last) on run-away walks of three steps: each step ends strictly farther from the pixel than the one before", kWalkBodyParams, kWalkParts,
                                  CallWalkBody<&P::DPARunAway>};
// The row's three legs are two chosen steps and the closing one, so only p1 and p2 vary. The
// weight goes to p1, unlike the other walks here, which give it to their last pixel.
constexpr TMemberDesc kTrianglePath{"TrianglePath", "DPA last triangle",
                                    "DPA on closed triangles: two steps within the pixel's 3 x 3 window and the leg back to it, the cost of all three legs weighing the first pixel", kWalkBodyParams,
                                    kWalkParts, CallWalkBody<&P::TrianglePath>};
// The dispatcher carries the caption and names of its default step count's body.
constexpr TMemberDesc kNormalWalk{
    "NormalWalk", "Normal Walk 2", "NormalWalk with the path length as a parameter: STEPS 2 or 3 runs NormalWalk2Steps or NormalWalk3Steps, and 1 runs JumpingParticle", kWalkDispatchParams,
    kWalkParts, [](P& p, const C& c) {
        // Steps takes index 1, so Alpha and the values after it sit one index later than in
        // CallWalkBody. NormalWalk also takes ToFile fifth instead of second, so that template
        // does not fit its signature.
        p.NormalWalk(c.Int(0), c.Byte(1), c.Real(2), c.Real(3), c.ToFile, c.Bool(4), c.OutFileName, c.Int(5));
    }};

} // namespace

// Like the other five bodies, this one only pairs a descriptor with a row. Nothing but the call
// ties the two together, so a mixed-up pair would run one rule under another member's name.
void TImagingProcNoise::NormalWalk2Steps(int Passes, bool ToFile, double Alpha, double Beta, bool AlphaMult,
                                         const std::string& OutFileName, TDistanceNorm Norm) {
    // The braces fill TPathParams by position, with ToFile after the two reals and not second as
    // in the signature. Alpha and Beta, or ToFile and AlphaMult, could be swapped here without a
    // compile error.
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
    // The list runs by step count from 1, and its fourth entry is empty. Steps 2 and 3 run under
    // the chosen body's own descriptor, not kNormalWalk. The lambdas capture by reference, so they
    // have to run before NormalWalk returns.
    DispatchSteps(Steps,
                  {[&] { JumpingParticleNoStat(Passes, 1, Alpha, Beta, ToFile, AlphaMult, OutFileName, Norm); },
                   [&] { NormalWalk2Steps(Passes, ToFile, Alpha, Beta, AlphaMult, OutFileName, Norm); },
                   [&] { NormalWalk3Steps(Passes, ToFile, Alpha, Beta, AlphaMult, OutFileName, Norm); },
                   {}},
                  nullptr);
}

namespace memberrows {

std::span<const TMemberDesc* const> Walks() {
    // Static because the returned span only points at this array; a plain local one would be gone
    // after the return.
    static constexpr const TMemberDesc* rows[] = {&kNormalWalk2Steps, &kNormalWalk3Steps, &kNonReturningWalk,
                                                  &kNonReversingWalk, &kDPARunAway,       &kTrianglePath,
                                                  &kNormalWalk};
    return rows;
}

} // namespace memberrows

} // namespace sx
