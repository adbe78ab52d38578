#include "noise/members.h"

#include "noise/imagingprocnoise.h"
#include "platform/exceptions.h"

#include <cmath>

namespace sx {

int TMemberDesc::ParamIndex(std::string_view name) const {
    for (size_t i = 0; i < Params.size(); ++i)
        if (name == Params[i].Name) return static_cast<int>(i);
    return -1;
}

std::vector<double> TMemberDesc::Defaults() const {
    std::vector<double> v;
    for (const TParamDesc& p : Params) v.push_back(p.Default);
    return v;
}

bool ParamAccepts(const TParamDesc& p, double value) {
    // A NaN real passes, as the members take it.
    if (p.Kind == TParamKind::Real) return !(value < p.Min) && !(value > p.Max);
    return value >= p.Min && value <= p.Max && value == std::floor(value);
}

void CheckMemberRect(const std::vector<double>& v, int width, int height) {
    const int x1 = static_cast<int>(v.at(0)), y1 = static_cast<int>(v.at(1)), x2 = static_cast<int>(v.at(2)),
              y2 = static_cast<int>(v.at(3));
    const std::string rect = "X1 Y1 X2 Y2 " + std::to_string(x1) + " " + std::to_string(y1) + " " +
                             std::to_string(x2) + " " + std::to_string(y2);
    if (x1 > x2 || y1 > y2) throw EConvertError(rect + " is inverted (X1 <= X2 and Y1 <= Y2)");
    if (x1 > width - 1 || y1 > height - 1 || x2 < 0 || y2 < 0)
        throw EConvertError(rect + " lies outside the " + std::to_string(width) + " x " + std::to_string(height) +
                            " image");
}

namespace {

double ValueOf(const TMemberDesc& member, const std::vector<double>& values, const char* name) {
    const int i = member.ParamIndex(name);
    if (i < 0 || static_cast<size_t>(i) >= values.size())
        throw EInvalidOperation(std::string(member.Name) + ": no parameter " + name);
    return values[static_cast<size_t>(i)];
}

} // namespace

std::string MemberNameParts(const TMemberDesc& member, const std::vector<double>& values, int pass) {
    std::string parts;
    for (const TNamePartDesc& part : member.NameParts) {
        if (part.When && !(ValueOf(member, values, part.When) > part.Above)) continue;
        const char* label = part.Switch && ValueOf(member, values, part.Switch) == 0 ? part.LabelOff : part.Label;
        if (part.Pass) {
            parts += NamePart(label, pass);
        } else if (part.Param) {
            const double v = ValueOf(member, values, part.Param);
            const bool real = member.Params[static_cast<size_t>(member.ParamIndex(part.Param))].Kind == TParamKind::Real;
            parts += real ? NamePart(label, v) : NamePart(label, static_cast<int>(v));
        } else {
            parts += label;
        }
    }
    return parts;
}

const std::vector<const TMemberDesc*>& FilterMembers() {
    static const std::vector<const TMemberDesc*> members = [] {
        std::vector<const TMemberDesc*> all;
        for (auto family : {memberrows::Vmf, memberrows::Wvmf, memberrows::Amf, memberrows::Vdf,
                            memberrows::StudentKernel, memberrows::FuzzyMedianRGB, memberrows::FuzzyMedian,
                            memberrows::JumpingParticle,
                            memberrows::Dpa,
                            memberrows::Fdpa,
                            memberrows::FdpaNd,
                            memberrows::RealPaths,
                            memberrows::Shark,
                            memberrows::AnisoDpa,
                            memberrows::Walks,
                            memberrows::Escaping,
                            memberrows::AdaptiveDpa,
                            memberrows::Directional,
                            memberrows::Diffusion,
                            memberrows::FuzzyDpa})
            for (const TMemberDesc* m : family()) all.push_back(m);
        return all;
    }();
    return members;
}

const TMemberDesc* FindMember(std::string_view name) {
    for (const TMemberDesc* m : FilterMembers())
        if (name == m->Name) return m;
    return nullptr;
}

} // namespace sx
