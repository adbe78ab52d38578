// The member rows: sound on their own, and a call through a row reaches the
// member with each value in its declared place.
#include "noise/filterfixture.h"
#include "noise/members.h"
#include "noise/rowpool.h"
#include "platform/messages.h"

#include "deadline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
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

TEST(MemberRows, EveryMemberHasItsFamily) {
    const std::set<std::string> families{"vector", "fuzzy", "paths", "walks", "diffusion", "fuzzy-dpa"};
    for (const TMemberDesc* m : FilterMembers()) {
        ASSERT_NE(MemberFamily(*m), nullptr) << m->Name;
        EXPECT_TRUE(families.count(MemberFamily(*m))) << m->Name;
    }
    const std::pair<const char*, const char*> cases[] = {
        {"VMF", "vector"},          {"StudentKernelTestR1", "vector"}, {"FuzzyVectorMedian", "fuzzy"},
        {"DPA1st", "paths"},        {"DirDPA1stAdaptive", "paths"},    {"SHARK1", "walks"},
        {"TrianglePath", "walks"},  {"AnisoDPA1st", "diffusion"},      {"AnisotropicDiffusion", "diffusion"},
        {"FuzzyTest4", "fuzzy-dpa"},
    };
    for (const auto& [name, family] : cases) EXPECT_STREQ(MemberFamily(*FindMember(name)), family) << name;
    const TMemberDesc stranger = *FindMember("VMF");
    EXPECT_EQ(MemberFamily(stranger), nullptr);
}

TEST(MemberRows, MainParameterGridsAreTheMembersOwnValues) {
    for (const TMemberDesc* m : FilterMembers()) {
        const TMainParam* main = MemberMainParam(*m);
        if (!main) continue;
        SCOPED_TRACE(std::string(m->Name) + " " + main->Name);
        const int i = m->ParamIndex(main->Name);
        ASSERT_GE(i, 0);
        const TParamDesc& p = m->Params[static_cast<size_t>(i)];
        ASSERT_FALSE(main->Grid.empty());
        bool hasDefault = false;
        for (size_t k = 0; k < main->Grid.size(); ++k) {
            EXPECT_TRUE(ParamAccepts(p, main->Grid[k])) << main->Grid[k];
            if (k) {
                EXPECT_LT(main->Grid[k - 1], main->Grid[k]);
            }
            hasDefault |= main->Grid[k] == p.Default;
        }
        EXPECT_TRUE(hasDefault) << "default " << p.Default;
    }
    const std::pair<const char*, const char*> cases[] = {
        {"VMF", "MaskSize"},          {"VMFRect", "MaskSize"},     {"TVMF", "MaskSize"},
        {"FuzzyVectorMedian", "Temp"}, {"DPA1st", "Beta"},          {"FDPA", "Beta"},
        {"FDPAAdaptive", "Gamma"},     {"DirDPA1stAdaptive", "Gamma"}, {"AnisotropicDiffusion", "Beta"},
        {"VMF3x3", nullptr},           {"SHARK1", nullptr},         {"StudentKernelTestR1", nullptr},
    };
    for (const auto& [name, main] : cases) {
        const TMainParam* got = MemberMainParam(*FindMember(name));
        if (main) {
            ASSERT_NE(got, nullptr) << name;
            EXPECT_STREQ(got->Name, main) << name;
        } else {
            EXPECT_EQ(got, nullptr) << name;
        }
    }
    // The conduction threshold is in gray levels, not the paths' beta.
    EXPECT_NE(MemberMainParam(*FindMember("AnisotropicDiffusion"))->Grid.data(),
              MemberMainParam(*FindMember("DPA1st"))->Grid.data());
    const TMemberDesc stranger = *FindMember("VMF");
    EXPECT_EQ(MemberMainParam(stranger), nullptr);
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

// A stop requested from another thread midway through pass 2 ends each kind
// of member at one of its next rows, whichever thread runs it, with the last
// whole pass in the image: pass 1, or pass 2 when its rows had all been
// filtered ahead of the report. The processor then runs the next filter in
// full.
TEST_F(MemberCalls, StopFromAnotherThreadKeepsTheLastWholePass) {
    struct Case {
        const char* name;
        double maskSize = NAN; // NaN: the row's default
    };
    const Case cases[] = {
        {"DPA1st4Steps"},          // the path engine's bands
        {"NormalWalk3Steps"},      // walks
        {"FuzzyTest1_3Steps"},     // fuzzy DPA's bands
        {"DPALastRealData2Steps"}, // real-valued paths
        {"SHARK2_2Steps"},         // SHARK's bands
        {"DirDPA2Steps"},          // directional bands ahead of the rows
        {"DPA1st2StepsAdaptive"},  // adaptive bands
        {"JumpingParticle", 2},    // rows of its own
        {"VMF", 2},                // stores the pass's rows as it filters the last ones
        {"VDF"},                   // the pair band
        {"VDF", 3},                // the row kernel
        {"FuzzyVectorMedian"},     // rows of the frame
        {"AnisotropicDiffusion"},  // rows of the frame, a table each pass
    };
    const TRGBTripleDynamicArray img = RandomWithRepeatedColours(29, 61, 5);
    std::vector<std::string> shown;
    MessageHooks hooks;
    hooks.showMessage = [&](const std::string& t) { shown.push_back(t); };
    const ScopedMessageHooks scopedHooks(hooks);
    for (int threads : {1, 4})
        for (const Case& c : cases) {
            ScopedFilterThreads scopedThreads(threads);
            const TMemberDesc* m = FindMember(c.name);
            ASSERT_NE(m, nullptr) << c.name;
            const std::string what = std::string(c.name) + " " + std::to_string(threads);
            auto call = [&](int passes) {
                TMemberCall call;
                call.Values = m->Defaults();
                call.Values[static_cast<size_t>(m->ParamIndex("Passes"))] = passes;
                if (!std::isnan(c.maskSize)) call.Values[static_cast<size_t>(m->ParamIndex("MaskSize"))] = c.maskSize;
                return call;
            };
            proc.OnProgressNoise = nullptr;
            std::vector<TRGBTripleDynamicArray> want{img};
            for (int passes : {1, 2}) {
                Load(img);
                m->Entry(proc, call(passes));
                want.push_back(Bitmap());
            }
            ASSERT_FALSE(want[1] == img) << what << ": the filter changes nothing here";

            std::mutex mutex;
            std::condition_variable cv;
            bool asked = false, requested = false;
            std::thread requester([&] {
                std::unique_lock<std::mutex> lock(mutex);
                deadline::WaitOn(cv, lock, [&] { return asked; }, "the run's report midway through pass 2");
                proc.RequestStop();
                requested = true;
                cv.notify_all();
            });
            // Three passes: pass 2 reports from 33 to 67 percent.
            proc.OnProgressNoise = [&](void*, int per) {
                std::unique_lock<std::mutex> lock(mutex);
                if (per < 50 || asked) return;
                asked = true;
                cv.notify_all();
                deadline::WaitOn(cv, lock, [&] { return requested; }, "the other thread's request");
            };
            Load(img);
            shown.clear();
            const int updates = view.updates;
            EXPECT_THROW(m->Entry(proc, call(3)), EAbort) << what;
            {
                std::lock_guard<std::mutex> lock(mutex);
                asked = true;
                cv.notify_all();
            }
            requester.join();
            const int kept = view.updates - updates;
            ASSERT_TRUE(kept == 1 || kept == 2) << what << ": " << kept << " passes";
            EXPECT_TRUE(Bitmap() == want[static_cast<size_t>(kept)]) << what << ": not the last whole pass";
            EXPECT_EQ(shown, std::vector<std::string>{"Esc pressed"}) << what;

            proc.OnProgressNoise = nullptr;
            Load(img);
            EXPECT_NO_THROW(m->Entry(proc, call(1))) << what;
            EXPECT_TRUE(Bitmap() == want[1]) << what;
        }
}

} // namespace
