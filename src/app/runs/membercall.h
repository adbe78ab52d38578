#pragma once
// Runs and sweeps that reach their filter through the member descriptors, by
// name: each parameter of the member takes the dialog input of its own name
// ("Passes", "Steps", "Alpha", "Norm", "Kappa", "DiffFunction" ...), unless
// the run gives it another input (a "Gamma" read from Beta) or a constant.
// A run whose member is not built stays unbound, so its action stays
// disabled; nothing here names the member's C++ entry.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sx {

class TImagingProcNoise;
struct TRunValues;

// A parameter that does not take the input of its own name.
struct TMemberArg {
    std::string_view Param;
    std::string_view Input{}; // the input read in its place; empty: Value
    double Value = 0;
};

// Whether every member of the list is built.
bool MembersBuilt(const std::vector<std::string_view>& members);

// The value of a dialog input by name; none for a name no dialog has.
std::optional<double> InputValue(const TRunValues& v, std::string_view input);

// Calls the member of that name on p with the run's values in its declared
// order, ToFile and OutFileName from the run, and the statistics settings.
// A member that is not built or a parameter without a value is a fault of
// the table (std::logic_error).
void CallMember(TImagingProcNoise& p, std::string_view member, const TRunValues& v,
                const std::vector<TMemberArg>& args = {}, bool calcStat = false,
                const std::string& orgFileName = "non");

} // namespace sx
