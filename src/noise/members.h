#pragma once
// One descriptor per filter member of the noise processor: its name, its
// undo caption, its parameters in declared order (kind, range, default), the
// parts of its result file names and its entry. The member builds its run
// from its row (TFilterRun's member constructor); the command-line driver
// takes its usage text and arguments from the rows; the run dialogs and the
// batch sweeps can call any member through them by parameter name.
//
// A family's rows stand in its run file beside the members (constant data,
// usable before main), and the family adds one line to FilterMembers().
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sx {

class TImagingProcNoise;

enum class TParamKind {
    Int,  // an integer
    Byte, // an integer the member takes as a byte (mask sizes, filter types)
    Real, // a real number
    Bool, // 0 or 1
    Norm, // an index of the norm lists
};

struct TParamDesc {
    const char* Name; // as the member declares it: "Passes", "MaskSize", "Beta"
    TParamKind Kind;
    double Min, Max;  // the values a caller may pass, ends included
    double Default;   // NaN: no default, the caller gives it (rectangle corners)
    // What the value does, with its unit and useful range, for the driver's
    // --help, the Python docstrings and the documentation. Null: the shared
    // text of the parameter's name (ParamHelp).
    const char* Help = nullptr;
};

// p with a text of its own, where the shared one would mislead (a Beta that
// is a threshold, not the path penalty).
constexpr TParamDesc WithHelp(TParamDesc p, const char* help) {
    p.Help = help;
    return p;
}

// The help text of a parameter: its own, or the shared text of its name.
std::string ParamHelp(const TParamDesc& p);

// The parameters the members share.
constexpr double kNoDefault = std::numeric_limits<double>::quiet_NaN();
constexpr double kAnyInt = std::numeric_limits<int32_t>::max();
constexpr double kAnyReal = std::numeric_limits<double>::infinity();
constexpr TParamDesc kParamX1{"X1", TParamKind::Int, -kAnyInt - 1, kAnyInt, kNoDefault};
constexpr TParamDesc kParamY1{"Y1", TParamKind::Int, -kAnyInt - 1, kAnyInt, kNoDefault};
constexpr TParamDesc kParamX2{"X2", TParamKind::Int, -kAnyInt - 1, kAnyInt, kNoDefault};
constexpr TParamDesc kParamY2{"Y2", TParamKind::Int, -kAnyInt - 1, kAnyInt, kNoDefault};
constexpr TParamDesc kParamPasses{"Passes", TParamKind::Int, -kAnyInt - 1, kAnyInt, 1};
constexpr TParamDesc kParamNorm{"Norm", TParamKind::Norm, 0, 7, 1};
constexpr TParamDesc kParamMaskSize{"MaskSize", TParamKind::Byte, 0, 255, 1};
constexpr TParamDesc kParamAlpha{"Alpha", TParamKind::Real, -kAnyReal, kAnyReal, 1};
constexpr TParamDesc kParamBeta{"Beta", TParamKind::Real, -kAnyReal, kAnyReal, 2};
constexpr TParamDesc kParamAlphaMult{"AlphaMult", TParamKind::Bool, 0, 1, 1};
constexpr TParamDesc kParamTemp{"Temp", TParamKind::Real, -kAnyReal, kAnyReal, 2};
// The path length of the step dispatchers; counts without a body run no pass.
constexpr TParamDesc kParamSteps{"Steps", TParamKind::Byte, 0, 255, 2};

// One part of a result file name: its label, then the value of a parameter
// (an integer, or a real in the general format), the pass number, or nothing.
struct TNamePartDesc {
    const char* Label;
    const char* Param = nullptr; // the parameter whose value follows
    bool Pass = false;           // the pass number follows
    // A Bool parameter that, when false, puts LabelOff in place of Label.
    const char* Switch = nullptr;
    const char* LabelOff = nullptr;
    // A parameter that must be above Above for the part to show at all.
    const char* When = nullptr;
    double Above = 0;
};
constexpr TNamePartDesc kPartIter{"_Iter=", nullptr, true};
// "_AlfaMult=" or "_AlfaAdd=" and Alpha, by AlphaMult.
constexpr TNamePartDesc kPartAlpha{"_AlfaMult=", "Alpha", false, "AlphaMult", "_AlfaAdd="};

// The values of one call, one per parameter in declared order, and where the
// results go.
struct TMemberCall {
    std::vector<double> Values;
    bool ToFile = false;
    std::string OutFileName;
    // The batch sweeps' statistics rows (members that write them).
    bool CalcStat = false;
    std::string OrgFileName = "non";

    int Int(size_t i) const { return static_cast<int>(Values.at(i)); }
    uint8_t Byte(size_t i) const { return static_cast<uint8_t>(Int(i)); }
    double Real(size_t i) const { return Values.at(i); }
    bool Bool(size_t i) const { return Values.at(i) != 0; }
};

struct TMemberDesc {
    const char* Name;    // the member's name: "TVMFRect"
    const char* Caption; // the undo caption; null: the caller's caption stays
    const char* Summary; // what it does, one line
    std::span<const TParamDesc> Params;
    std::span<const TNamePartDesc> NameParts;
    void (*Entry)(TImagingProcNoise& proc, const TMemberCall& call);
    bool Rect = false; // the first four parameters are X1, Y1, X2, Y2 (ends included)

    // The index of a parameter; -1 when there is none of that name.
    int ParamIndex(std::string_view name) const;
    // The default values in declared order (NaN where there is none).
    std::vector<double> Defaults() const;
};

// The values of a call from the member's own arguments, in declared order.
template <class... T>
std::vector<double> ParamValues(T... v) {
    return {static_cast<double>(v)...};
}

// Whether value is one the parameter takes: in range, and whole for all
// kinds but Real.
bool ParamAccepts(const TParamDesc& p, double value);

// A rectangle member's X1 Y1 X2 Y2 (values 0..3, ends included) must be the
// right way round and meet the width x height image: the members would
// otherwise copy the image unchanged. Raises EConvertError naming them.
void CheckMemberRect(const std::vector<double>& values, int width, int height);

// The result file name parts of a pass ("_A=2_Iter=1_Beta=0.5").
std::string MemberNameParts(const TMemberDesc& member, const std::vector<double>& values, int pass);

// Every filter member, family by family; the member of a name (null: none).
const std::vector<const TMemberDesc*>& FilterMembers();
const TMemberDesc* FindMember(std::string_view name);
// The family a member belongs to ("vector", "fuzzy", "paths", "walks",
// "diffusion", "fuzzy-dpa"), for the docs, the Python rows and studies that
// group the members; null for a descriptor that is not one of the rows.
const char* MemberFamily(const TMemberDesc& member);

// A member's main parameter: the one a study of the members sweeps, beside
// the passes (beta for the paths, the window for the vector medians), and
// the values it takes there, the default among them.
struct TMainParam {
    const char* Name;
    std::span<const double> Grid;
};
// Null: the member is studied over its passes alone (its other parameters
// pick a variant, or change nothing a measure sees).
const TMainParam* MemberMainParam(const TMemberDesc& member);

// Each family's rows, defined in its run file.
namespace memberrows {
std::span<const TMemberDesc* const> Vmf();
std::span<const TMemberDesc* const> Wvmf();
std::span<const TMemberDesc* const> Amf();
std::span<const TMemberDesc* const> Vdf();
std::span<const TMemberDesc* const> StudentKernel();
std::span<const TMemberDesc* const> FuzzyMedian();
std::span<const TMemberDesc* const> FuzzyMedianRGB();
std::span<const TMemberDesc* const> JumpingParticle();
std::span<const TMemberDesc* const> Dpa();
std::span<const TMemberDesc* const> Fdpa();
std::span<const TMemberDesc* const> FdpaNd();
std::span<const TMemberDesc* const> RealPaths();
std::span<const TMemberDesc* const> Shark();
std::span<const TMemberDesc* const> AnisoDpa();
std::span<const TMemberDesc* const> Walks();
std::span<const TMemberDesc* const> Escaping();
std::span<const TMemberDesc* const> AdaptiveDpa();
std::span<const TMemberDesc* const> Directional();
std::span<const TMemberDesc* const> Diffusion();
std::span<const TMemberDesc* const> FuzzyDpa();
} // namespace memberrows

} // namespace sx
