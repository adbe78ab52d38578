/*
 * Holds the parts of the path frame that need not be inline: filling the weight table, raising the
 * failures, the size check, the set-up of a run and the step dispatch. PathRun ties several of
 * them together by hooking the size check, the batch prefix and the schedule's advance into one
 * run. The hooks share the caller's schedule by reference, so the end of a pass changes the beta'
 * that the caller's kernel reads next.
 */
#include "noise/paths/pathframe.h"

#include "noise/floaterror.h"
#include "noise/numformat.h"
#include "platform/messages.h"

#include <cstdint>

namespace sx {

void TCostWeights::Fill(double rawBeta, int maxCost) {
    // maxCost itself is a valid index: four L1 steps reach 4 x 765 = 3060 and need 3061 entries.
    FWeights.resize(static_cast<size_t>(maxCost) + 1);
    for (int c = 0; c <= maxCost; ++c) FWeights[static_cast<size_t>(c)] = PathWeight(rawBeta, c);
}

void ZeroWeightStop(TZeroWeight policy) {
    switch (policy) {
    case TZeroWeight::Stop: throw EFilterStop(kProcessStopped);
    case TZeroWeight::StopReturn: throw EFilterEnd(kProcessStopped);
    case TZeroWeight::Black: return;
    }
}

void PathOverflow() { throw EFloatError("Floating point overflow"); }

std::string PathBatchPrefix(const TBetaSchedule& s, int pass) {
    return FormatNameNumber(s.BetaStart) + "; " + FormatNameNumber(s.Alpha) + "; " + std::to_string(pass);
}

void CheckPathImageSize(const TFilterArea& area, int minSide) {
    if (area.Width() >= minSide && area.Height() >= minSide) return;
    const std::string n = std::to_string(minSide);
    throw EFilterStop("Image too small: this filter needs at least " + n + " x " + n + " pixels");
}

TFilterRun PathRun(const TMemberDesc& member, std::vector<double> values, const TPathParams& p,
                   TBetaSchedule& schedule, int minSide) {
    TFilterRun run(member, std::move(values), TFilterArea::Whole(), p.ToFile, p.OutFileName);
    run.CalcStat = p.CalcStat;
    run.OrgFileName = p.OrgFileName;
    if (minSide > 1) run.Setup = [minSide](const TFilterArea& a) { CheckPathImageSize(a, minSide); };
    run.EndPass = [&schedule](int) { schedule.Next(); };
    run.BatchPrefix = [&schedule](int pass) { return PathBatchPrefix(schedule, pass); };
    return run;
}

void DispatchSteps(int Steps, const std::array<std::function<void()>, 4>& bodies, const char* missing,
                   bool outsideToo) {
    // Only the low byte counts, so 258 runs the two-step body and -1 becomes 255, which has none.
    const int steps = static_cast<uint8_t>(Steps);
    if (steps >= 1 && steps <= 4 && bodies[static_cast<size_t>(steps - 1)]) {
        bodies[static_cast<size_t>(steps - 1)]();
        return;
    }
    if (missing && (outsideToo || (steps >= 1 && steps <= 4))) ShowMessage(missing);
}

} // namespace sx
