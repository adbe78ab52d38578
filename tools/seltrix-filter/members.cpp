// The filter members from the command line, one command per member's row
// (noise/members.h): IN OUT [--threads N] [--verbose], then the parameters by position in
// the member's declared order or by name (--passes 2 --beta 0.5), the named
// ones taken out first; parameters left out take their defaults. The image
// is loaded, the member runs on it, the result is saved and the time printed.
// Arguments out of range are refused, naming them, before anything is written.
#include "commands.h"
#include "member.h"

#include "noise/measures.h"
#include "noise/members.h"
#include "noise/numformat.h"
#include "noise/passrows.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

using sx::TMemberDesc;
using sx::TParamDesc;
using sx::TParamKind;

// A parameter on the usage line (MASKSIZE) and as an option (--masksize).
std::string Upper(const char* name) {
    std::string s(name);
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}
std::string Option(const char* name) {
    std::string s = "--";
    for (const char* c = name; *c; ++c) s += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
    return s;
}

bool AnyValue(const TParamDesc& p) {
    if (p.Kind == TParamKind::Real) return std::isinf(p.Min) && std::isinf(p.Max);
    return p.Kind == TParamKind::Int && p.Min <= -sx::kAnyInt - 1 && p.Max >= sx::kAnyInt;
}

std::string Number(double v) {
    return v == std::floor(v) && std::fabs(v) < 1e15 ? std::to_string(static_cast<long long>(v)) : sx::FormatNameNumber(v);
}

// "0..7, default 1", "real, default 2", "integer, required".
std::string Describe(const TParamDesc& p) {
    std::string s;
    if (AnyValue(p)) s = p.Kind == TParamKind::Real ? "real" : "integer";
    else if (p.Kind == TParamKind::Bool) s = "0 or 1";
    else s = Number(p.Min) + ".." + Number(p.Max);
    if (p.Kind == TParamKind::Norm) s += " (norm list index)";
    return s + (std::isnan(p.Default) ? ", required" : ", default " + Number(p.Default));
}

std::string MemberUsage(const TMemberDesc& m) {
    std::string s = "IN OUT [--threads N] [--verbose] [--to-file NAME] [--stat REF]";
    for (const TParamDesc& p : m.Params) s += " " + Upper(p.Name);
    return s + ": " + m.Summary;
}

// The row's help text in lines of at most width characters, each after indent.
std::string Wrapped(const std::string& text, const std::string& indent, size_t width) {
    std::string out, line;
    size_t from = 0;
    while (from < text.size()) {
        size_t to = text.find(' ', from);
        if (to == std::string::npos) to = text.size();
        const std::string word = text.substr(from, to - from);
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            out += indent + line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        from = to + 1;
    }
    if (!line.empty()) out += indent + line + "\n";
    return out;
}

std::string Details(const TMemberDesc& m) {
    std::string s;
    for (const TParamDesc& p : m.Params) {
        std::string option = Option(p.Name) + (p.Kind == TParamKind::Real ? " X" : " N");
        option.resize(std::max<size_t>(option.size(), 16), ' ');
        s += option + " " + Describe(p) + "\n" + Wrapped(sx::ParamHelp(p), std::string(17, ' '), 80);
    }
    return s;
}

double ParamValue(const TParamDesc& p, const std::string& text) {
    const std::string name = Upper(p.Name);
    double v;
    try {
        v = p.Kind == TParamKind::Real ? sx::StrToFloat(text) : sx::StrToInt(text);
    } catch (const sx::EConvertError& e) {
        throw sx::EConvertError(name + ": " + e.what());
    }
    if (!sx::ParamAccepts(p, v))
        sxtool::OutOfRange(name, text, static_cast<long long>(p.Min), static_cast<long long>(p.Max));
    return v;
}

int UsageError(const TMemberDesc& m, const std::string& why) {
    if (!why.empty()) std::fprintf(stderr, "seltrix-filter %s: %s\n", m.Name, why.c_str());
    std::fprintf(stderr, "usage: seltrix-filter %s %s\n", m.Name, MemberUsage(m).c_str());
    return 2;
}

int RunMember(const TMemberDesc& m, const std::vector<std::string>& argsIn) {
    sxtool::TRunOptions options;
    const std::vector<std::string> args = sxtool::TakeRunOptions(argsIn, options);
    std::vector<std::string> positional;
    std::vector<std::optional<std::string>> given(m.Params.size());
    sx::TMemberCall call;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a.size() <= 2 || a.compare(0, 2, "--") != 0) {
            positional.push_back(a);
            continue;
        }
        if (i + 1 >= args.size()) return UsageError(m, a + " needs a value");
        const std::string& value = args[++i];
        // Every pass saved under NAME plus the member's name parts.
        if (a == "--to-file") {
            call.ToFile = true;
            call.OutFileName = value;
            continue;
        }
        // A row of measures against REF per pass: the member's own batch
        // row, or the pass measured as the package's sweeps measure it.
        if (a == "--stat") {
            call.CalcStat = true;
            call.OrgFileName = value;
            continue;
        }
        size_t k = 0;
        while (k < m.Params.size() && Option(m.Params[k].Name) != a) ++k;
        if (k == m.Params.size()) return UsageError(m, "no option " + a);
        if (given[k]) return UsageError(m, a + " given twice");
        given[k] = value;
    }
    if (positional.size() < 2) return UsageError(m, "");
    size_t next = 2;
    for (auto& g : given)
        if (!g && next < positional.size()) g = positional[next++];
    if (next < positional.size()) return UsageError(m, "too many arguments");

    for (size_t k = 0; k < m.Params.size(); ++k) {
        const TParamDesc& p = m.Params[k];
        if (!given[k] && std::isnan(p.Default)) return UsageError(m, Upper(p.Name) + " is required");
        call.Values.push_back(given[k] ? ParamValue(p, *given[k]) : p.Default);
    }
    // No pass stored although passes were asked for: Steps outside the
    // member's bodies, the "not implemented" notice, a stop in the first
    // pass. A script can tell that from a run, and no output is written.
    size_t passes = 0;
    while (passes < m.Params.size() && std::string(m.Params[passes].Name) != "Passes") ++passes;
    int stored = 0;
    const auto bodyRan = [&] { return stored > 0 || (passes < m.Params.size() && call.Values[passes] <= 0); };
    // Read before the run, so that a reference that cannot be read ends it
    // before any file is written.
    sx::TPxBitmap reference;
    std::optional<sx::TPassRows> rows;
    if (call.CalcStat) {
        sxtool::LoadImage(reference, call.OrgFileName);
        rows.emplace(reference);
        rows->OnRow = [](const std::string& row) { std::printf("%s\n", row.c_str()); };
    }
    bool saved = false;
    try {
        saved = sxtool::RunOnImage(
            m.Name, positional[0], positional[1], options,
            [&](sx::TImagingProcNoise& proc) {
                const sx::TPxBitmap& b = *proc.GetPxBitmap();
                if (m.Rect) sx::CheckMemberRect(call.Values, b.GetWidth(), b.GetHeight());
                const sx::ScopedBatchRowSink sink([&](const std::string& row) {
                    if (rows) rows->Row(row);
                    else std::printf("%s\n", row.c_str());
                });
                try {
                    m.Entry(proc, call);
                } catch (...) {
                    if (rows) rows->Flush(); // the passes before a failure keep their rows
                    throw;
                }
                if (rows) rows->Flush();
            },
            &stored, bodyRan, [&](sx::TPxBitmap& result) {
                if (rows) rows->Stored(result);
            });
    } catch (const sx::EAbort&) {
        if (stored > 0) throw; // stopped after a pass: the run's own failure
    }
    if (!saved) {
        std::fprintf(stderr, "seltrix-filter %s: no pass of the filter ran\n", m.Name);
        return 3;
    }
    return 0;
}

const bool kRegistered = [] {
    for (const TMemberDesc* m : sx::FilterMembers())
        sxtool::Commands().push_back(
            {m->Name, MemberUsage(*m), [m](const std::vector<std::string>& args) { return RunMember(*m, args); },
             Details(*m)});
    return true;
}();

} // namespace
