// The fuzzy-DPA test filters 1 to 4 on two and three steps, their step
// dispatchers and single-run wrappers.
#include "noise/imagingprocnoise.h"
#include "noise/memberaliases.h"
#include "noise/paths/dparows.h"
#include "noise/paths/fuzzydpa.h"

#include <array>

namespace sx {

namespace {

using dparows::TBody;
using dparows::CallBody;
using dparows::kBodyParams;
using dparows::kDispatchParams;
using dparows::kParts;

using TDispatch = void (P::*)(int, uint8_t, double, double, bool, bool, const std::string&, TDistanceNorm, bool,
                              const std::string&);

// The indices count only the values a sweep can vary: passes 0, steps 1, alpha 2, beta 3,
// AlphaMult 4 and norm 5. ToFile, the file names and CalcStat come from fields of c and take no
// index, so ToFile sits between 3 and 4 without shifting them. The norm goes through unchecked;
// TFuzzyDpa::Rows refuses one outside the list.
template <TDispatch Dispatch> void CallDispatch(P& p, const C& c) {
    (p.*Dispatch)(c.Int(0), c.Byte(1), c.Real(2), c.Real(3), c.ToFile, c.Bool(4), c.OutFileName, c.Int(5), c.CalcStat,
                  c.OrgFileName);
}
// The single-run wrapper: the dispatcher without statistics.
template <TDispatch Dispatch> void CallNoStat(P& p, const C& c) {
    (p.*Dispatch)(c.Int(0), c.Byte(1), c.Real(2), c.Real(3), c.ToFile, c.Bool(4), c.OutFileName, c.Int(5), false,
                  "non");
}

// The dispatchers carry the caption and names of their two-step body.
constexpr TMemberDesc kFuzzyTest1_2Steps{"FuzzyTest1_2Steps", "DPA Last Fuzzy 2 Steps",
                                         "fuzzy-DPA test 1: each pixel becomes the weighted mean of its 5 x 5 window, a window pixel weighing exp(-beta x the least summed colour cost of the self-avoiding two-step paths that reach it), a geodesic weight in place of DPA's sum over paths", kBodyParams, kParts,
                                         CallBody<&P::FuzzyTest1_2Steps>};
// Each body's descriptor is used twice: listed in FuzzyDpa() below, and passed by the body itself
// to RunFuzzy. It must therefore stand above the bodies, and its CallBody argument must name the
// same member that passes it.
constexpr TMemberDesc kFuzzyTest1_3Steps{"FuzzyTest1_3Steps", "DPA_Last_Fuzzy1_3Steps",
                                         "FuzzyTest1_2Steps on three-step paths and the 7 x 7 window", kBodyParams, kParts,
                                         CallBody<&P::FuzzyTest1_3Steps>};
// This descriptor serves the table only. A run started through FuzzyTest1 goes on to a body, which
// hands its own descriptor to RunFuzzy, so STEPS 3 runs under the caption of kFuzzyTest1_3Steps,
// not the one given here.
constexpr TMemberDesc kFuzzyTest1{"FuzzyTest1", "DPA Last Fuzzy 2 Steps",
                                  "FuzzyTest1 with the path length as a parameter: STEPS 2 or 3 runs FuzzyTest1_2Steps or FuzzyTest1_3Steps", kDispatchParams, kParts,
                                  CallDispatch<&P::FuzzyTest1>};
// The template argument is the dispatcher FuzzyTest1, not FuzzyTest1NoStat: the wrapper takes
// eight parameters and does not fit TDispatch. CallNoStat supplies the two missing values itself
// and ignores the CalcStat of c.
constexpr TMemberDesc kFuzzyTest1NoStat{"FuzzyTest1NoStat", "DPA Last Fuzzy 2 Steps",
                                        "FuzzyTest1 without its statistics rows in the workbench's batch sweeps; the same image", kDispatchParams, kParts,
                                        CallNoStat<&P::FuzzyTest1>};
// Two paths to the same pixel with steps 10 + 30 and 20 + 25 show the difference: test 1 keeps the
// first (40 against 45), this test the second (25 against 30).
constexpr TMemberDesc kFuzzyTest2_2Steps{"FuzzyTest2_2Steps", "DPA_Last_Fuzzy2_2_Steps",
                                         "FuzzyTest1_2Steps with a path's cost its largest step instead of the sum of its steps (the weakest link decides)", kBodyParams, kParts,
                                         CallBody<&P::FuzzyTest2_2Steps>};
// A largest step never exceeds the cost of one step, yet the integer weight table is still sized
// for three. The kernel finds the unreached entry at Steps * MaxStepCost + 1 whatever the test, so
// the table cannot be shortened for this one.
constexpr TMemberDesc kFuzzyTest2_3Steps{"FuzzyTest2_3Steps", "DPA_Last_Fuzzy2_3Steps",
                                         "FuzzyTest2_2Steps on three-step paths and the 7 x 7 window", kBodyParams, kParts,
                                         CallBody<&P::FuzzyTest2_3Steps>};
constexpr TMemberDesc kFuzzyTest2{"FuzzyTest2", "DPA_Last_Fuzzy2_2_Steps",
                                  "FuzzyTest2 with the path length as a parameter: STEPS 2 or 3 runs FuzzyTest2_2Steps or FuzzyTest2_3Steps", kDispatchParams, kParts,
                                  CallDispatch<&P::FuzzyTest2>};
constexpr TMemberDesc kFuzzyTest2NoStat{"FuzzyTest2NoStat", "DPA_Last_Fuzzy2_2_Steps",
                                        "FuzzyTest2 without its statistics rows in the workbench's batch sweeps; the same image", kDispatchParams, kParts,
                                        CallNoStat<&P::FuzzyTest2>};
// If one channel runs 100, 110, 100 along a path, test 1 charges 10 + 10 = 20 and this test 10 + 0
// = 10, since the last pixel equals the centre again. Leaving and returning to the centre's colour
// costs less here.
constexpr TMemberDesc kFuzzyTest3_2Steps{"FuzzyTest3_2Steps", "DPA_Last_Fuzzy3_2Steps",
                                         "FuzzyTest1_2Steps with a path's cost the sum of its pixels' colour distances from the centre instead of the distances of its steps", kBodyParams, kParts,
                                         CallBody<&P::FuzzyTest3_2Steps>};
constexpr TMemberDesc kFuzzyTest3_3Steps{"FuzzyTest3_3Steps", "DPA_Last_Fuzzy3_3Steps",
                                         "FuzzyTest3_2Steps on three-step paths and the 7 x 7 window", kBodyParams, kParts,
                                         CallBody<&P::FuzzyTest3_3Steps>};
constexpr TMemberDesc kFuzzyTest3{"FuzzyTest3", "DPA_Last_Fuzzy3_2Steps",
                                  "FuzzyTest3 with the path length as a parameter: STEPS 2 or 3 runs FuzzyTest3_2Steps or FuzzyTest3_3Steps", kDispatchParams, kParts,
                                  CallDispatch<&P::FuzzyTest3>};
constexpr TMemberDesc kFuzzyTest3NoStat{"FuzzyTest3NoStat", "DPA_Last_Fuzzy3_2Steps",
                                        "FuzzyTest3 without its statistics rows in the workbench's batch sweeps; the same image", kDispatchParams, kParts,
                                        CallNoStat<&P::FuzzyTest3>};
// A direct neighbour at step cost 15 that is also reached by a detour of 10 + 10 gets 15 here, but
// 20 in test 1, where only complete two-step paths are filed.
constexpr TMemberDesc kFuzzyTest4_2Steps{"FuzzyTest4_2Steps", "DPA_Last_Fuzzy4_2_Steps",
                                         "FuzzyTest1_2Steps in which every prefix of a path also weighs the pixel it reaches, so that pixels reached in fewer steps count by their shorter paths too", kBodyParams, kParts,
                                         CallBody<&P::FuzzyTest4_2Steps>};
// Here BuildClass files the first two steps before testing for a repeat, so a first step that
// stays in place files the centre at cost 0. With two steps such a step is dropped unfiled, and
// away from the borders the centre keeps the unreached weight.
constexpr TMemberDesc kFuzzyTest4_3Steps{"FuzzyTest4_3Steps", "DPA_Last_Fuzzy4_3Steps",
                                         "FuzzyTest4_2Steps on three-step paths and the 7 x 7 window", kBodyParams, kParts,
                                         CallBody<&P::FuzzyTest4_3Steps>};
constexpr TMemberDesc kFuzzyTest4{"FuzzyTest4", "DPA_Last_Fuzzy4_2_Steps",
                                  "FuzzyTest4 with the path length as a parameter: STEPS 2 or 3 runs FuzzyTest4_2Steps or FuzzyTest4_3Steps", kDispatchParams, kParts,
                                  CallDispatch<&P::FuzzyTest4>};
constexpr TMemberDesc kFuzzyTest4NoStat{"FuzzyTest4NoStat", "DPA_Last_Fuzzy4_2_Steps",
                                        "FuzzyTest4 without its statistics rows in the workbench's batch sweeps; the same image", kDispatchParams, kParts,
                                        CallNoStat<&P::FuzzyTest4>};

// A body: the two-step ones end a pixel without weight with the silent
// abort, the three-step ones return normally after the notice.
void RunFuzzy(P& proc, const TMemberDesc& member, int test, int steps, const TPathParams& p) {
    // The initialisers follow the field order of TFuzzyDpaFilter. Steps must not exceed 3: the
    // kernel's cell arrays hold 49 = 7 x 7 entries and Band keeps 7 window rows.
    const TFuzzyDpaFilter filter{test, steps, p.Norm, steps == 2 ? TZeroWeight::Stop : TZeroWeight::StopReturn};
    TBetaSchedule beta(p.Norm, p.Beta, p.Alpha, p.AlphaMult);
    // Both images are still without the picture here and receive it through RunFilterOnCopies, so
    // the engine cannot be prepared at this point. They must be two separate images, because a
    // band reads rows up to Steps away from the ones being written.
    TRGBTripleDynamicArray in, out;
    TFuzzyDpa engine;
    // The step count is not among the reported values, because each body fixes it and its
    // descriptor already names it.
    TFilterRun run = PathRun(member, ParamValues(p.Passes, p.Alpha, p.Beta, p.AlphaMult, p.Norm), p, beta, 2);
    // The callbacks capture the engine, the images and the schedule by reference, so they are
    // valid only until this function returns.
    run.BeginPass = [&](int pass) {
        // The path trees depend on the filter and the image size alone, so the first pass builds
        // them and later passes reuse them. Prepare must precede BeginPass, which reads the stored
        // norm and step count to size the weight table.
        if (pass == 1) engine.Prepare(filter, in.Cols(), in.Rows());
        // Needed in every pass: it refills the weights for the current beta' and forgets the rows
        // worked ahead in the previous pass. For L1 a step costs at most 3 x 255 = 765, so three
        // steps give 2297 entries: costs 0 to 2295, then the unreached weight at 2296.
        engine.BeginPass(beta.RawBeta);
    };
    // The engine may already have computed some of these rows with an earlier call of the same
    // pass, so the input must stay unchanged until the pass ends.
    run.Rows = [&](int, int y0, int y1) { engine.Rows(in, out, y0, y1); };
    proc.RunFilterOnCopies(run, in, out);
}

// Steps 2 and 3 run the bodies, 1 and 4 show the notice, others do nothing.
void DispatchFuzzy(P& p, uint8_t Steps, TBody two, TBody three, int Passes, double Alpha, double Beta, bool ToFile,
                   bool AlphaMult, const std::string& OutFileName, TDistanceNorm Norm, bool CalcStat,
                   const std::string& OrgFileName) {
    // Only b is captured by value, as it is a parameter of the outer lambda and gone once that
    // returns; the rest refers to the parameters of DispatchFuzzy. The order changes here: the
    // bodies take ToFile before Alpha, the dispatchers after Beta. Since bool and double convert
    // silently, a mix-up would still compile.
    auto body = [&](TBody b) {
        return [&, b] { (p.*b)(Passes, ToFile, Alpha, Beta, AlphaMult, OutFileName, Norm, CalcStat, OrgFileName); };
    };
    // An entry's position is its step count less one, so Steps 3 picks the third. The empty first
    // and last entries give the notice; 0 or 5 has no entry and does nothing.
    DispatchSteps(Steps, {nullptr, body(two), body(three), nullptr}, kNotImplemented);
}

} // namespace

// Away from the borders, two self-avoiding steps reach all 24 neighbours of the 5 x 5 window but
// never the centre, which then counts only with the weight of an unreached cell.
void TImagingProcNoise::FuzzyTest1_2Steps(int Passes, bool ToFile, double Alpha, double Beta, bool AlphaMult,
                                          const std::string& OutFileName, TDistanceNorm Norm, bool CalcStat,
                                          const std::string& OrgFileName) {
    // The braces fill TPathParams by position, with ToFile after Beta, unlike this method's own
    // parameter list.
    RunFuzzy(*this, kFuzzyTest1_2Steps, 1, 2,
             {Passes, Alpha, Beta, ToFile, AlphaMult, OutFileName, Norm, CalcStat, OrgFileName});
}

void TImagingProcNoise::FuzzyTest1_3Steps(int Passes, bool ToFile, double Alpha, double Beta, bool AlphaMult,
                                          const std::string& OutFileName, TDistanceNorm Norm, bool CalcStat,
                                          const std::string& OrgFileName) {
    RunFuzzy(*this, kFuzzyTest1_3Steps, 1, 3,
             {Passes, Alpha, Beta, ToFile, AlphaMult, OutFileName, Norm, CalcStat, OrgFileName});
}

void TImagingProcNoise::FuzzyTest1(int Passes, uint8_t Steps, double Alpha, double Beta, bool ToFile, bool AlphaMult,
                                   const std::string& OutFileName, TDistanceNorm Norm, bool CalcStat,
                                   const std::string& OrgFileName) {
    DispatchFuzzy(*this, Steps, &P::FuzzyTest1_2Steps, &P::FuzzyTest1_3Steps, Passes, Alpha, Beta, ToFile, AlphaMult,
                  OutFileName, Norm, CalcStat, OrgFileName);
}

// Passes the same false and "non" as CallNoStat, so a direct call and one through the table behave
// alike; change both together.
void TImagingProcNoise::FuzzyTest1NoStat(int Passes, uint8_t Steps, double Alpha, double Beta, bool ToFile,
                                         bool AlphaMult, const std::string& OutFileName, TDistanceNorm Norm) {
    FuzzyTest1(Passes, Steps, Alpha, Beta, ToFile, AlphaMult, OutFileName, Norm, false, "non");
}

void TImagingProcNoise::FuzzyTest2_2Steps(int Passes, bool ToFile, double Alpha, double Beta, bool AlphaMult,
                                          const std::string& OutFileName, TDistanceNorm Norm, bool CalcStat,
                                          const std::string& OrgFileName) {
    RunFuzzy(*this, kFuzzyTest2_2Steps, 2, 2,
             {Passes, Alpha, Beta, ToFile, AlphaMult, OutFileName, Norm, CalcStat, OrgFileName});
}

void TImagingProcNoise::FuzzyTest2_3Steps(int Passes, bool ToFile, double Alpha, double Beta, bool AlphaMult,
                                          const std::string& OutFileName, TDistanceNorm Norm, bool CalcStat,
                                          const std::string& OrgFileName) {
    RunFuzzy(*this, kFuzzyTest2_3Steps, 2, 3,
             {Passes, Alpha, Beta, ToFile, AlphaMult, OutFileName, Norm, CalcStat, OrgFileName});
}

// The two-step body must come first in the call below. All bodies share the type TBody, so swapped
// lengths or a body of another test would compile unnoticed.
void TImagingProcNoise::FuzzyTest2(int Passes, uint8_t Steps, double Alpha, double Beta, bool ToFile, bool AlphaMult,
                                   const std::string& OutFileName, TDistanceNorm Norm, bool CalcStat,
                                   const std::string& OrgFileName) {
    DispatchFuzzy(*this, Steps, &P::FuzzyTest2_2Steps, &P::FuzzyTest2_3Steps, Passes, Alpha, Beta, ToFile, AlphaMult,
                  OutFileName, Norm, CalcStat, OrgFileName);
}

void TImagingProcNoise::FuzzyTest2NoStat(int Passes, uint8_t Steps, double Alpha, double Beta, bool ToFile,
                                         bool AlphaMult, const std::string& OutFileName, TDistanceNorm Norm) {
    FuzzyTest2(Passes, Steps, Alpha, Beta, ToFile, AlphaMult, OutFileName, Norm, false, "non");
}

void TImagingProcNoise::FuzzyTest3_2Steps(int Passes, bool ToFile, double Alpha, double Beta, bool AlphaMult,
                                          const std::string& OutFileName, TDistanceNorm Norm, bool CalcStat,
                                          const std::string& OrgFileName) {
    RunFuzzy(*this, kFuzzyTest3_2Steps, 3, 2,
             {Passes, Alpha, Beta, ToFile, AlphaMult, OutFileName, Norm, CalcStat, OrgFileName});
}

// Many three-step paths cross the same pixels, so the kernel measures each reachable window
// position once per pixel and the tree nodes look the distance up. The step planes stay unused.
void TImagingProcNoise::FuzzyTest3_3Steps(int Passes, bool ToFile, double Alpha, double Beta, bool AlphaMult,
                                          const std::string& OutFileName, TDistanceNorm Norm, bool CalcStat,
                                          const std::string& OrgFileName) {
    RunFuzzy(*this, kFuzzyTest3_3Steps, 3, 3,
             {Passes, Alpha, Beta, ToFile, AlphaMult, OutFileName, Norm, CalcStat, OrgFileName});
}

void TImagingProcNoise::FuzzyTest3(int Passes, uint8_t Steps, double Alpha, double Beta, bool ToFile, bool AlphaMult,
                                   const std::string& OutFileName, TDistanceNorm Norm, bool CalcStat,
                                   const std::string& OrgFileName) {
    DispatchFuzzy(*this, Steps, &P::FuzzyTest3_2Steps, &P::FuzzyTest3_3Steps, Passes, Alpha, Beta, ToFile, AlphaMult,
                  OutFileName, Norm, CalcStat, OrgFileName);
}

void TImagingProcNoise::FuzzyTest3NoStat(int Passes, uint8_t Steps, double Alpha, double Beta, bool ToFile,
                                         bool AlphaMult, const std::string& OutFileName, TDistanceNorm Norm) {
    FuzzyTest3(Passes, Steps, Alpha, Beta, ToFile, AlphaMult, OutFileName, Norm, false, "non");
}

void TImagingProcNoise::FuzzyTest4_2Steps(int Passes, bool ToFile, double Alpha, double Beta, bool AlphaMult,
                                          const std::string& OutFileName, TDistanceNorm Norm, bool CalcStat,
                                          const std::string& OrgFileName) {
    RunFuzzy(*this, kFuzzyTest4_2Steps, 4, 2,
             {Passes, Alpha, Beta, ToFile, AlphaMult, OutFileName, Norm, CalcStat, OrgFileName});
}

// Every node of the tree files a cost here, not just those of the last step, so one path can lower
// up to three cells.
void TImagingProcNoise::FuzzyTest4_3Steps(int Passes, bool ToFile, double Alpha, double Beta, bool AlphaMult,
                                          const std::string& OutFileName, TDistanceNorm Norm, bool CalcStat,
                                          const std::string& OrgFileName) {
    RunFuzzy(*this, kFuzzyTest4_3Steps, 4, 3,
             {Passes, Alpha, Beta, ToFile, AlphaMult, OutFileName, Norm, CalcStat, OrgFileName});
}

void TImagingProcNoise::FuzzyTest4(int Passes, uint8_t Steps, double Alpha, double Beta, bool ToFile, bool AlphaMult,
                                   const std::string& OutFileName, TDistanceNorm Norm, bool CalcStat,
                                   const std::string& OrgFileName) {
    DispatchFuzzy(*this, Steps, &P::FuzzyTest4_2Steps, &P::FuzzyTest4_3Steps, Passes, Alpha, Beta, ToFile, AlphaMult,
                  OutFileName, Norm, CalcStat, OrgFileName);
}

void TImagingProcNoise::FuzzyTest4NoStat(int Passes, uint8_t Steps, double Alpha, double Beta, bool ToFile,
                                         bool AlphaMult, const std::string& OutFileName, TDistanceNorm Norm) {
    FuzzyTest4(Passes, Steps, Alpha, Beta, ToFile, AlphaMult, OutFileName, Norm, false, "non");
}

namespace memberrows {

// Hands out the descriptors of this family, for each test in the order two steps, three steps,
// dispatcher, wrapper. A new member appears in the table only once it is added here.
std::span<const TMemberDesc* const> FuzzyDpa() {
    // Static, because the returned span only points at the array and must stay valid after the
    // return.
    static constexpr const TMemberDesc* rows[] = {
        &kFuzzyTest1_2Steps, &kFuzzyTest1_3Steps, &kFuzzyTest1, &kFuzzyTest1NoStat,
        &kFuzzyTest2_2Steps, &kFuzzyTest2_3Steps, &kFuzzyTest2, &kFuzzyTest2NoStat,
        &kFuzzyTest3_2Steps, &kFuzzyTest3_3Steps, &kFuzzyTest3, &kFuzzyTest3NoStat,
        &kFuzzyTest4_2Steps, &kFuzzyTest4_3Steps, &kFuzzyTest4, &kFuzzyTest4NoStat};
    return rows;
}

} // namespace memberrows

} // namespace sx
