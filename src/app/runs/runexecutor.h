#pragma once
// Single filter runs as data. A row says how a run sets up one of the two
// long-lived parameter dialogs, which reals it converts and which filter
// member it calls; one executor runs the protocol for every row:
//
//   set up the dialog (remembering what the row changes), show it; on OK
//   take the active image window, read and convert the inputs, push the
//   undo step, time the member's call (the rectangle member on the
//   selection's box when there is one), refresh the view, clear the redo
//   list, show the time; on every way out put the dialog back and refresh
//   Undo and Redo.
//
// What a row changes of its dialog (caption when CaptionBack, label texts,
// hints, spin limits, the norm list's items, width, visibility) comes back
// when the run ends, whichever way; enabled states stay as the run set them
// unless the row lists them in OnAfter / OffAfter.
#include "app/runs/dialogsetup.h"
#include "app/runs/runguard.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sx {

class TImagingProcNoise;
class TMainForm;

// FTemp (the filter parameter dialog) or FVMF (the vector median dialog).
enum class TRunDialog { Temp, VMF };

// The real inputs a run converts, in this order, before its undo step.
enum TRunReal : unsigned { rrAlpha = 1, rrBeta = 2, rrLambda = 4, rrBeta2 = 8 };

// What a run reads from its dialog. On FVMF: Passes, MaskSize, Norm (the
// filter type for VDF), Beta, ToFile and OutFileName.
struct TRunValues {
    int Passes = 1;
    int Steps = 0;
    int MaskSize = 1;
    double Alpha = 0, Beta = 0, Lambda = 0, Beta2 = 0;
    bool AlphaMult = true;
    int Norm = 0;
    bool ToFile = false;
    std::string OutFileName;
    int Kappa = 0, Thr = 0;
    int DiffFunction = 0, DiffDirection = 0;
};

// The selection's box, its last column and row included.
struct TRunBox {
    int X1, Y1, X2, Y2;
};

// The remembered index a run opens the norm list with and stores when it
// ends, after OK and Cancel alike.
enum class TRunMemory { None, Norm, VDFType };

// A filter member called with the values read, on the whole image or on a box.
using TRunMember = std::function<void(TImagingProcNoise& p, const TRunValues& v)>;
using TRunRectMember = std::function<void(TImagingProcNoise& p, const TRunValues& v, const TRunBox& b)>;

struct TRunRow {
    std::string_view Action{};
    TRunDialog Dialog = TRunDialog::Temp;
    std::string_view Caption{}; // empty: the dialog keeps its caption
    bool CaptionBack = true;
    std::vector<std::string_view> On{}, Off{}; // enabled / disabled before showing
    std::vector<TRunText> Labels{};
    std::vector<TRunText> Hints{};
    std::vector<TRunLimits> Limits{};
    std::vector<std::string_view> Show{}, Hide{};
    int Widen = 0;                            // pixels added to the dialog's width
    std::vector<std::string_view> NormItems{}; // the norm list's items for this run
    TRunMemory Memory = TRunMemory::None;
    int NormItem = -1; // the norm list set to this item (stays so)
    std::vector<std::string_view> OnAfter{}, OffAfter{};
    unsigned Reals = 0; // TRunReal flags
    // Marks: the time (0 ms) also after Cancel; no view refresh after the
    // call (the member refreshes it per pass); no time at all.
    bool TimeOnCancel = false;
    bool NoViewRefresh = false;
    bool NoTime = false;
    TRunMember Whole{};
    // Empty: the whole-image member also when there is a selection.
    TRunRectMember Rect{};
    // The filter members Whole calls by name: the row is bound to its action
    // only when they are all built.
    std::vector<std::string_view> Members{};
};

// The single runs, one row per action.
const std::vector<TRunRow>& RunRows();
// Those of the digital-path and diffusion filters (pathrows.cpp).
std::vector<TRunRow> PathRunRows();

// Runs the protocol for a row. Raises what the conversion or the filter
// raises (EAbort after Esc), after putting the dialog back.
void ExecuteRun(TMainForm& form, const TRunRow& row);

} // namespace sx
