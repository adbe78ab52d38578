// The member rows: sound on their own, and a call through a row reaches the
// member with each value in its declared place.
#include "noise/filterfixture.h"
#include "noise/members.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

using namespace sx;

namespace {

bool NamesParam(const TMemberDesc& m, const char* name) { return name == nullptr || m.ParamIndex(name) >= 0; }

TEST(MemberRows, NamesParametersDefaultsAndPartsAgree) {
    std::set<std::string> names;
    for (const TMemberDesc* m : FilterMembers()) {
        SCOPED_TRACE(m->Name);
        EXPECT_TRUE(names.insert(m->Name).second);
        EXPECT_EQ(FindMember(m->Name), m);
        ASSERT_NE(m->Entry, nullptr);
        EXPECT_GE(m->ParamIndex("Passes"), 0);
        std::set<std::string> params;
        for (const TParamDesc& p : m->Params) {
            EXPECT_TRUE(params.insert(p.Name).second) << p.Name;
            EXPECT_TRUE(std::isnan(p.Default) || ParamAccepts(p, p.Default)) << p.Name;
        }
        if (m->Rect) {
            ASSERT_GE(m->Params.size(), 4u);
            const char* corners[] = {"X1", "Y1", "X2", "Y2"};
            for (size_t i = 0; i < 4; ++i) EXPECT_STREQ(m->Params[i].Name, corners[i]);
        }
        for (const TNamePartDesc& part : m->NameParts) {
            EXPECT_TRUE(NamesParam(*m, part.Param)) << part.Label;
            EXPECT_TRUE(NamesParam(*m, part.Switch)) << part.Label;
            EXPECT_TRUE(NamesParam(*m, part.When)) << part.Label;
        }
    }
    EXPECT_EQ(FindMember("NoSuchFilter"), nullptr);
}

class MemberCalls : public FilterFixture {};

// A value for each parameter, distinct where it shows in the file names, so
// that an entry that hands a value to the wrong argument names its files
// differently.
double Sample(const TParamDesc& p, int width, int height) {
    const std::string n = p.Name;
    if (n == "X1" || n == "Y1") return 0;
    if (n == "X2") return width - 1;
    if (n == "Y2") return height - 1;
    if (n == "Passes") return 2;
    // 2: four-step paths within a window of radius 1 find none at the corner.
    if (n == "MaskSize") return 2;
    if (n == "Beta") return 3.5;
    if (n == "Alpha") return 0.25;
    if (n == "Temp") return 1.75;
    if (n == "Lambda") return 0.75;
    if (n == "Gamma") return 0.625;
    if (n == "AlphaMult") return 0;
    return p.Default;
}

TEST_F(MemberCalls, EveryRowNamesItsFilesByTheValuesItWasGiven) {
    // 6 x 6 at least: the directional members refuse smaller images.
    const TRGBTripleDynamicArray img = RandomWithRepeatedColours(7, 6, 3);
    for (const TMemberDesc* m : FilterMembers()) {
        SCOPED_TRACE(m->Name);
        Load(img);
        saved.clear();
        TMemberCall call;
        for (const TParamDesc& p : m->Params) call.Values.push_back(Sample(p, img.Cols(), img.Rows()));
        call.ToFile = true;
        call.OutFileName = "dir/out.bmp";
        proc.SetUndoCaption(0, "before");
        m->Entry(proc, call);
        std::vector<std::string> want;
        for (int pass = 1; pass <= 2; ++pass) want.push_back("dir/out" + MemberNameParts(*m, call.Values, pass) + ".bmp");
        EXPECT_EQ(saved, want);
        EXPECT_EQ(Caption(), m->Caption ? m->Caption : "before");
    }
}

} // namespace
