/*
 * Turns a member name and a run's dialog values into a filter call. The member's descriptor lists
 * its parameters; each is resolved to a number, and the finished call goes to the descriptor's
 * entry.
 */
#include "app/runs/membercall.h"

#include "app/runs/runexecutor.h"
#include "noise/members.h"

#include <stdexcept>

namespace sx {

// An empty list counts as built.
bool MembersBuilt(const std::vector<std::string_view>& members) {
    for (std::string_view m : members)
        if (!FindMember(m)) return false;
    return true;
}

std::optional<double> InputValue(const TRunValues& v, std::string_view input) {
    const std::pair<std::string_view, double> inputs[] = {
        {"Passes", v.Passes}, {"Steps", v.Steps},         {"MaskSize", v.MaskSize},   {"Alpha", v.Alpha},
        {"Beta", v.Beta},     {"Lambda", v.Lambda},       {"Beta2", v.Beta2},         {"AlphaMult", v.AlphaMult},
        {"Norm", v.Norm},     {"Kappa", v.Kappa},         {"Thr", v.Thr},             {"DiffFunction", v.DiffFunction},
        {"DiffDirection", v.DiffDirection}};
    for (auto [name, value] : inputs)
        if (name == input) return value;
    return std::nullopt;
}

namespace {

// The first entry for a parameter wins.
const TMemberArg* ArgOf(const std::vector<TMemberArg>& args, std::string_view param) {
    for (const TMemberArg& a : args)
        if (a.Param == param) return &a;
    return nullptr;
}

// Without an entry the parameter reads the input of its own name. An entry {"Gamma", "Beta"} reads
// Beta, and {"MaskSize", {}, 1} gives the constant 1. A misnamed input gives no value, not zero.
std::optional<double> ValueOf(const TRunValues& v, const std::vector<TMemberArg>& args, std::string_view param) {
    const TMemberArg* a = ArgOf(args, param);
    if (!a) return InputValue(v, param);
    if (a->Input.empty()) return a->Value;
    return InputValue(v, a->Input);
}

} // namespace

void CallMember(TImagingProcNoise& p, std::string_view member, const TRunValues& v,
                const std::vector<TMemberArg>& args, bool calcStat, const std::string& orgFileName) {
    const TMemberDesc* m = FindMember(member);
    if (!m) throw std::logic_error("No filter member " + std::string(member));
    TMemberCall call;
    // Values are matched by position, so they must follow the descriptor's order. A missing one
    // throws before the entry is called, so the filter never starts with a partial list.
    for (const TParamDesc& param : m->Params) {
        const std::optional<double> value = ValueOf(v, args, param.Name);
        if (!value) throw std::logic_error(std::string(member) + ": no value for " + param.Name);
        call.Values.push_back(*value);
    }
    call.ToFile = v.ToFile;
    call.OutFileName = v.OutFileName;
    call.CalcStat = calcStat;
    call.OrgFileName = orgFileName;
    m->Entry(p, call);
}

} // namespace sx
