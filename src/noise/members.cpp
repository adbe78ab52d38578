/*
 * Answers questions about the filter members from their constant descriptor rows. One table ties
 * each set of rows to a family name and to the parameters a study may sweep; FilterMembers
 * flattens it into a single list, which FindMember searches by name, while FamilyOf finds a row by
 * its address. The other functions read a call's values by position, in the order of the member's
 * Params: they check single values and rectangles and build the parts of result file names.
 */
#include "noise/members.h"

#include "noise/distances.h"
#include "noise/imagingprocnoise.h"
#include "platform/exceptions.h"
#include "platform/forksafe.h"

#include <cmath>
#include <string_view>
#include <utility>

namespace sx {

// The comparison is exact, case included. The index also serves for a call's Values, which stand
// in the same order.
int TMemberDesc::ParamIndex(std::string_view name) const {
    for (size_t i = 0; i < Params.size(); ++i)
        if (name == Params[i].Name) return static_cast<int>(i);
    return -1;
}

// Parameters without a default come out as NaN, and the caller has to fill them in before the
// call.
std::vector<double> TMemberDesc::Defaults() const {
    std::vector<double> v;
    for (const TParamDesc& p : Params) v.push_back(p.Default);
    return v;
}

std::string ParamHelp(const TParamDesc& p) {
    // A row's own text goes first, then the generated norm list, then the shared text by name.
    if (p.Help) return p.Help;
    if (p.Kind == TParamKind::Norm) {
        std::string s = "colour distance:";
        // Gives "0 name, 1 name, ..." straight from the norm table, so the help follows the names
        // there. Only the first entry goes without a comma.
        for (int k = 0; k < kDistanceNormCount; ++k)
            s += std::string(k ? ", " : " ") + std::to_string(k) + " " + DistanceNormShortNames[k];
        return s;
    }
    // The meanings most members share; a member whose parameter means more
    // or else says so in its row (WithHelp).
    static constexpr std::pair<std::string_view, const char*> kShared[] = {
        {"X1", "left column of the rectangle, in pixels from 0 (included)"},
        {"Y1", "top row of the rectangle, in pixels from 0 at the top (included)"},
        {"X2", "right column of the rectangle (included)"},
        {"Y2", "bottom row of the rectangle (included)"},
        {"Passes", "number of passes, each filtering the previous pass's result; 0 or less runs none "
                   "(the workbench offers 1..100)"},
        {"MaskSize", "window radius r: the window is (2r+1) x (2r+1) pixels (1: 3 x 3, 2: 5 x 5)"},
        {"Steps", "path length in steps, one of those the summary names; any other runs no pass: the workbench "
                  "leaves the image as it was, the driver ends with status 3 and the package raises RuntimeError, "
                  "both saying \"no pass of the filter ran\""},
        {"Alpha", "change of beta after each pass: beta is multiplied by alpha (alphamult 1) or alpha is "
                  "added (alphamult 0)"},
        {"Beta", "strength of the path cost penalty on the norm's 0..1 scale: a path weighs "
                 "exp(-beta * cost / scale of the norm), so a larger beta keeps more edges and smooths less"},
        {"AlphaMult", "1: beta is multiplied by alpha after each pass; 0: alpha is added to it"},
        {"Gamma", "scale of each pixel's own beta, which grows as the colours around the pixel spread "
                  "less (adaptive beta)"},
        {"Temp", "how fast a fuzzy membership falls with the colour difference: exp(-temp * difference "
                 "on the 0..1 scale); larger is more selective"},
        {"Kappa", "noise test: a pixel is replaced when more than kappa of the 8 neighbours lie farther "
                  "than thr from it"},
        {"Thr", "L1 distance (sum of the three channel differences, 0..765) beyond which a neighbour "
                "counts as different in the noise test"},
    };
    for (const auto& [name, text] : kShared)
        if (name == p.Name) return text;
    // A name with no shared text gives an empty string, not an error.
    return {};
}

bool ParamAccepts(const TParamDesc& p, double value) {
    // A NaN real passes, as the members take it.
    if (p.Kind == TParamKind::Real) return !(value < p.Min) && !(value > p.Max);
    // NaN fails the first comparison, so a corner left at its missing default is refused. For a
    // Byte of 0..255, 2.5 fails against its floor 2 and 256 fails the range.
    return value >= p.Min && value <= p.Max && value == std::floor(value);
}

// Expects values that ParamAccepts has passed as Int, because casting NaN or a number beyond int
// is undefined. Fewer than four values make at() throw.
void CheckMemberRect(const std::vector<double>& v, int width, int height) {
    const int x1 = static_cast<int>(v.at(0)), y1 = static_cast<int>(v.at(1)), x2 = static_cast<int>(v.at(2)),
              y2 = static_cast<int>(v.at(3));
    const std::string rect = "X1 Y1 X2 Y2 " + std::to_string(x1) + " " + std::to_string(y1) + " " +
                             std::to_string(x2) + " " + std::to_string(y2);
    // Tested first: once the corners are in order, the next test needs only one edge per side.
    if (x1 > x2 || y1 > y2) throw EConvertError(rect + " is inverted (X1 <= X2 and Y1 <= Y2)");
    // Only a rectangle that misses the image altogether is refused. On a 100 x 80 image, 90 70 200
    // 200 passes, as it covers the corner, while 100 0 120 10 fails because the last column is 99.
    if (x1 > width - 1 || y1 > height - 1 || x2 < 0 || y2 < 0)
        throw EConvertError(rect + " lies outside the " + std::to_string(width) + " x " + std::to_string(height) +
                            " image");
}

namespace {

// Throws when a row's name part refers to a parameter the member does not have, or when the call
// brought too few values, instead of producing a wrong file name.
double ValueOf(const TMemberDesc& member, const std::vector<double>& values, const char* name) {
    const int i = member.ParamIndex(name);
    if (i < 0 || static_cast<size_t>(i) >= values.size())
        throw EInvalidOperation(std::string(member.Name) + ": no parameter " + name);
    return values[static_cast<size_t>(i)];
}

} // namespace

// Joins the parts in row order. The pass number is the caller's, not one of the values.
std::string MemberNameParts(const TMemberDesc& member, const std::vector<double>& values, int pass) {
    std::string parts;
    for (const TNamePartDesc& part : member.NameParts) {
        // The comparison is strict, so a value equal to Above hides the part; NaN hides it too.
        if (part.When && !(ValueOf(member, values, part.When) > part.Above)) continue;
        // With kPartAlpha, AlphaMult = 0 and Alpha = 0.5, the label is "_AlfaAdd=" and 0.5
        // follows; any other AlphaMult gives "_AlfaMult=".
        const char* label = part.Switch && ValueOf(member, values, part.Switch) == 0 ? part.LabelOff : part.Label;
        // Pass is tested before Param, so a part that sets both shows the pass number.
        if (part.Pass) {
            parts += NamePart(label, pass);
        } else if (part.Param) {
            const double v = ValueOf(member, values, part.Param);
            // The index cannot be -1 here, since ValueOf has just thrown for an unknown name. The
            // kind picks the overload: values are kept as double, and whole kinds must be written
            // as integers.
            const bool real = member.Params[static_cast<size_t>(member.ParamIndex(part.Param))].Kind == TParamKind::Real;
            parts += real ? NamePart(label, v) : NamePart(label, static_cast<int>(v));
        } else {
            parts += label;
        }
    }
    return parts;
}

namespace {

// The grids of the main parameters. Path beta: the defaults blur, and the
// best lie between 4 and 16 on the sample photographs. A window of 7 x 7 or
// more only blurs and costs the medians tenfold.
constexpr double kPathBetas[] = {2, 4, 8, 16};
constexpr double kGammas[] = {0.5, 1, 2, 4};
// These are radii: 3 x 3 and 5 x 5 pixels.
constexpr double kWindows[] = {1, 2};
constexpr double kTemps[] = {1, 2, 4, 8};
constexpr double kConductions[] = {15, 30, 60, 120};

// Each Grid is a view of one of the arrays above, which therefore need to live as long as the
// program.
constexpr TMainParam kBeta[] = {{"Beta", kPathBetas}};
// The adaptive members of a family have gamma in place of beta.
constexpr TMainParam kBetaOrGamma[] = {{"Beta", kPathBetas}, {"Gamma", kGammas}};
constexpr TMainParam kGamma[] = {{"Gamma", kGammas}};
constexpr TMainParam kWindow[] = {{"MaskSize", kWindows}};
constexpr TMainParam kTemp[] = {{"Temp", kTemps}};
// Also called Beta, but on a different scale from the path penalty, hence a grid of its own.
constexpr TMainParam kConduction[] = {{"Beta", kConductions}};

// Each family's rows under the family a reader knows them by, in the order of
// the driver's lists and the docs, with the main parameter of its members:
// the first of Main a member has. A new family of rows gets a line here.
struct TFamilyRows {
    const char* Family;
    // A function rather than the span itself: the table can then be constant although the rows are
    // defined in other files.
    std::span<const TMemberDesc* const> (*Rows)();
    // Left empty for families studied over their passes alone; MemberMainParam then returns null.
    std::span<const TMainParam> Main = {};
};
// A family name may stand on several lines, not always next to each other, so code that groups by
// family cannot rely on runs of equal names. The line order is also the order of FilterMembers.
constexpr TFamilyRows kFamilyRows[] = {
    {"vector", memberrows::Vmf, kWindow},
    {"vector", memberrows::Wvmf, kWindow},
    {"vector", memberrows::Amf, kWindow},
    {"vector", memberrows::Vdf, kWindow},
    // Beta scales every candidate's score alike: the median stays the same.
    {"vector", memberrows::StudentKernel},
    {"fuzzy", memberrows::FuzzyMedianRGB, kTemp},
    {"fuzzy", memberrows::FuzzyMedian, kTemp},
    {"paths", memberrows::JumpingParticle, kBeta},
    {"paths", memberrows::Dpa, kBeta},
    {"paths", memberrows::Fdpa, kBetaOrGamma},
    {"paths", memberrows::FdpaNd, kBeta},
    {"paths", memberrows::RealPaths, kBeta},
    {"walks", memberrows::Shark},
    {"diffusion", memberrows::AnisoDpa, kBeta},
    {"walks", memberrows::Walks, kBeta},
    {"walks", memberrows::Escaping, kBeta},
    {"paths", memberrows::AdaptiveDpa, kGamma},
    {"paths", memberrows::Directional, kBetaOrGamma},
    {"diffusion", memberrows::Diffusion, kConduction},
    {"fuzzy-dpa", memberrows::FuzzyDpa, kBeta},
};

// Compares addresses, not names: a copy of a descriptor belongs to no family, even with equal
// contents.
const TFamilyRows* FamilyOf(const TMemberDesc& member) {
    for (const TFamilyRows& family : kFamilyRows)
        for (const TMemberDesc* m : family.Rows())
            if (m == &member) return &family;
    return nullptr;
}

} // namespace

const std::vector<const TMemberDesc*>& FilterMembers() {
    constinit static TMadeOnce<std::vector<const TMemberDesc*>> members;
    // The list stores pointers to the rows, not copies, which is what lets FamilyOf recognise its
    // entries.
    return members.Get([] {
        std::vector<const TMemberDesc*> all;
        for (const TFamilyRows& family : kFamilyRows)
            for (const TMemberDesc* m : family.Rows()) all.push_back(m);
        return all;
    });
}

const char* MemberFamily(const TMemberDesc& member) {
    const TFamilyRows* family = FamilyOf(member);
    return family ? family->Family : nullptr;
}

// The order within Main decides: under kBetaOrGamma a member with a Beta gets the Beta grid, even
// if it has a Gamma too, and one with only Gamma gets the Gamma grid. The pointer leads into
// constant tables and stays valid.
const TMainParam* MemberMainParam(const TMemberDesc& member) {
    if (const TFamilyRows* family = FamilyOf(member))
        for (const TMainParam& main : family->Main)
            if (member.ParamIndex(main.Name) >= 0) return &main;
    return nullptr;
}

// Needs the exact name, case included; if two rows shared one, the earlier in the table would win.
const TMemberDesc* FindMember(std::string_view name) {
    for (const TMemberDesc* m : FilterMembers())
        if (name == m->Name) return m;
    return nullptr;
}

} // namespace sx
