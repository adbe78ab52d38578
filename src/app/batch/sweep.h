#pragma once
// Batch parameter sweeps as data. A row says how a sweep sets up the batch
// parameter dialog, what it sweeps and which filter member it calls; one
// engine runs the protocol for every row:
//
//   set up the dialog (remembering what the row changes) and show it; on OK
//   take the active image window, read and check every range, check the
//   reference when statistics are asked for, push one undo step, write the
//   title and header into the memo and show the dialog without modality;
//   then for every combination of values, lambda outermost and beta
//   innermost: stop when Esc was pressed, show the values in the status
//   bar, call the member with that step's values (the rectangle member on
//   the selection's box when there is one), undo back to the input and
//   refresh the view; at last clear the redo list. On every way out the
//   dialog is put back and Undo and Redo are refreshed.
//
// A value grows by adding its step to the last value; its loop ends when the
// value passes the end by more than a millionth of the step, or when its
// increment box is unticked at that moment. Every loop runs once at least.
// Before each step every value but the ranges is read again from the dialog,
// which a sweep with statistics leaves open for the user to change.
#include "app/runs/runexecutor.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace sx {

class TImagingProcNoise;
class TMainForm;

// What a step reads: the swept values and the dialog's other inputs.
struct TSweepValues : TRunValues {
    bool CalcStat = false;
    std::string OrgFileName;
};

// The parameters a sweep runs through.
enum class TSwept { Beta, AlphaBeta, LambdaAlphaBeta };

// What a sweep does with the Steps box: leaves it, disables it, or enables
// it with the row's limits.
enum class TSweepSteps { Keep, Off, On };

using TSweepMember = std::function<void(TImagingProcNoise& p, const TSweepValues& v)>;
using TSweepRectMember = std::function<void(TImagingProcNoise& p, const TSweepValues& v, const TRunBox& b)>;

struct TSweepRow {
    std::string_view Action{};
    std::string_view Caption{}; // empty: the dialog keeps its caption
    TSwept Swept = TSwept::Beta;
    TSweepSteps Steps = TSweepSteps::Off;
    TRunLimits StepLimits{.Spin = "SESteps"};
    bool Mask = false;
    bool Statistic = false; // offered; otherwise unticked and disabled
    // Further changes: captions, hints, widgets shown or hidden (all put
    // back), widgets enabled, and widgets disabled when the sweep ends.
    std::vector<TRunText> Texts{};
    std::vector<TRunText> Hints{};
    std::vector<std::string_view> Show{}, Hide{}, On{}, OffAfter{};
    bool ReadsBeta2 = false;
    // The memo's lines before the rows, with statistics.
    std::string_view Title{}, Header{};
    // When given, the header of conduction functions 2 to 5, whose rows
    // carry beta2.
    std::string_view HeaderBeta2{};
    TSweepMember Whole{};
    // Empty: the whole-image member also when there is a selection.
    TSweepRectMember Rect{};
    // The filter members Whole calls by name: the row is bound to its action
    // only when they are all built.
    std::vector<std::string_view> Members{};
};

// The sweeps of the noise menu's batch submenus, one row per action.
const std::vector<TSweepRow>& SweepRows();
// Those of the digital-path and diffusion filters (pathsweeps.cpp).
std::vector<TSweepRow> PathSweepRows();

// Runs the protocol for a row. Raises what the conversions, the checks or
// the filter raise (EAbort after Esc in a step), after putting the dialog
// back.
void ExecuteSweep(TMainForm& form, const TSweepRow& row);

} // namespace sx
