// The escaping paths on two and three steps and their step dispatcher: rows
// of the path engine.
#include "noise/paths/walks.h"

#include "noise/imagingprocnoise.h"
#include "noise/memberaliases.h"

namespace sx {

namespace {

// Ties the help text and parameter list to the body. The member pointer is a template argument, so
// CallWalkBody becomes a plain function that needs no captured state.
constexpr TMemberDesc kEscapingPath2Steps{
    "EscapingPath2Steps", "ESC_last 2 steps", "DPA (last) on escaping paths: the second step must leave the pixel's 3 x 3 window, so the weight goes to the ring two pixels away",
    kWalkBodyParams, kWalkParts, CallWalkBody<&P::EscapingPath2Steps>};
// The same parameter list and name parts as the two-step form; just the texts and the member
// pointer differ.
constexpr TMemberDesc kEscapingPath3Steps{
    "EscapingPath3Steps", "ESC_last 3 steps", "DPA (last) on escaping paths of three steps: out of the pixel's 3 x 3 window by the second step and out of its 5 x 5 window by the third",
    kWalkBodyParams, kWalkParts, CallWalkBody<&P::EscapingPath3Steps>};
// The dispatcher carries the caption and names of its default step count's body.
constexpr TMemberDesc kEscapingPath{
    "EscapingPath", "ESC_last 2 steps", "EscapingPath with the path length as a parameter: STEPS 2 or 3 runs EscapingPath2Steps or EscapingPath3Steps, and 1 runs JumpingParticle",
    kWalkDispatchParams, kWalkParts, [](P& p, const C& c) {
        // The indexes are positions in kWalkDispatchParams, so both must change together. Norm is
        // value 5 yet goes last, while ToFile and OutFileName are fields of the call and take no
        // index.
        p.EscapingPath(c.Int(0), c.Byte(1), c.Real(2), c.Real(3), c.ToFile, c.Bool(4), c.OutFileName, c.Int(5));
    }};

} // namespace

void TImagingProcNoise::EscapingPath2Steps(int Passes, bool ToFile, double Alpha, double Beta, bool AlphaMult,
                                           const std::string& OutFileName, TDistanceNorm Norm) {
    // The braces are filled by position and put Alpha and Beta before ToFile, unlike this method's
    // own parameter list.
    RunWalk(*this, kEscapingPath2Steps, walkrows::kEscapingPath2Steps,
            {Passes, Alpha, Beta, ToFile, AlphaMult, OutFileName, Norm});
}

void TImagingProcNoise::EscapingPath3Steps(int Passes, bool ToFile, double Alpha, double Beta, bool AlphaMult,
                                           const std::string& OutFileName, TDistanceNorm Norm) {
    // The descriptor and the walkrows entry must name the same path length, since one describes
    // the run and the other selects its walk.
    RunWalk(*this, kEscapingPath3Steps, walkrows::kEscapingPath3Steps,
            {Passes, Alpha, Beta, ToFile, AlphaMult, OutFileName, Norm});
}

// Steps 4 has no body yet and says so; 0 and 5..255 do nothing.
void TImagingProcNoise::EscapingPath(int Passes, uint8_t Steps, double Alpha, double Beta, bool ToFile,
                                     bool AlphaMult, const std::string& OutFileName, TDistanceNorm Norm) {
    // The list starts at Steps 1, so Steps 3 takes the third entry and runs under
    // kEscapingPath3Steps, not kEscapingPath. Mind the argument orders: the bodies take ToFile
    // second, JumpingParticleNoStat after Beta, and since bool and double convert silently a swap
    // would still compile.
    DispatchSteps(Steps,
                  {[&] { JumpingParticleNoStat(Passes, 1, Alpha, Beta, ToFile, AlphaMult, OutFileName, Norm); },
                   [&] { EscapingPath2Steps(Passes, ToFile, Alpha, Beta, AlphaMult, OutFileName, Norm); },
                   [&] { EscapingPath3Steps(Passes, ToFile, Alpha, Beta, AlphaMult, OutFileName, Norm); },
                   {}},
                  kNotImplemented);
}

namespace memberrows {

// The array must be static because the returned span only points at it. The descriptors are local
// to this file, so this is how they are reached from outside.
std::span<const TMemberDesc* const> Escaping() {
    static constexpr const TMemberDesc* rows[] = {&kEscapingPath2Steps, &kEscapingPath3Steps, &kEscapingPath};
    return rows;
}

} // namespace memberrows

} // namespace sx
