// Gradient settings: the middle colour and its flag, and Assign.
#include "chart/base/gradientsettings.h"

#include <gtest/gtest.h>

#include <functional>

using namespace sx;

namespace {

// The middle colour and its flag are kept apart: clNone clears the flag but leaves the colour, so
// enabling later brings back the last one, gray at first and then red. The rows run in order on
// one object, and each relies on the state left by the row before.
TEST(GradientSettings, MiddleColourFlagRules) {
    int calls = 0;
    TPlotGradient g([&](void*) { ++calls; });
    const struct {
        const char* step;
        std::function<void()> act;
        TColor reads;
        int calls; // change handler calls of this step
    } steps[] = {
        {"fresh", [] {}, clNone, 0},
        {"none while off", [&] { g.SetMidColor(clNone); }, clNone, 0},
        {"enable keeps the colour it had", [&] { g.EnableMiddleColor(); }, clGray, 1},
        {"enable while on", [&] { g.EnableMiddleColor(); }, clGray, 0},
        {"none turns it off", [&] { g.SetMidColor(clNone); }, clNone, 1},
        {"the kept colour turns it on", [&] { g.SetMidColor(clGray); }, clGray, 1},
        {"a colour while on", [&] { g.SetMidColor(clRed); }, clRed, 1},
        {"the same colour", [&] { g.SetMidColor(clRed); }, clRed, 0},
        {"off again", [&] { g.SetMidColor(clNone); }, clNone, 1},
        {"enable brings red back", [&] { g.EnableMiddleColor(); }, clRed, 1},
    };
    for (const auto& s : steps) {
        // Cleared for each row, as the expected number counts that step alone.
        calls = 0;
        s.act();
        EXPECT_EQ(g.MidColor(), s.reads) << s.step;
        EXPECT_EQ(calls, s.calls) << s.step;
    }
}

TEST(GradientSettings, AssignCopiesEverythingWithTheFlagAndTellsNobody) {
    TPlotFontGradient src;
    src.SetBalance(70);
    src.SetDirection(gdRadial);
    src.SetStartColor(clBlue);
    src.SetEndColor(clRed);
    src.SetRadialX(-20);
    src.SetRadialY(30);
    src.SetVisible(true);
    src.SetOutline(true);

    const struct {
        const char* what;
        bool on;
    } cases[] = {{"middle on", true}, {"middle off, colour kept", false}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        src.SetMidColor(clLime);
        // Turns the flag off while lime stays underneath, a state that MidColor() alone cannot
        // show.
        if (!k.on) src.SetMidColor(clNone);
        int calls = 0;
        TPlotFontGradient dst([&](void*) { ++calls; });
        // Gives the target another colour and clears the count of that change, so lime can come
        // just from Assign.
        dst.SetMidColor(clAqua);
        calls = 0;
        dst.Assign(src);
        EXPECT_EQ(calls, 0);
        for (const TPropInfo* p : TPlotFontGradient::StaticClass().Properties())
            EXPECT_EQ(p->Get(dst), p->Get(src)) << p->Name;
        // Enabling uncovers the stored colour: even with the source's flag off, lime must have
        // been copied, not aqua kept.
        dst.EnableMiddleColor();
        EXPECT_EQ(dst.MidColor(), clLime);
    }

    // A plain gradient takes the shared settings from a font gradient.
    TPlotGradient plain;
    plain.Assign(src);
    EXPECT_EQ(plain.Direction(), gdRadial);
    // The last round of the loop left the source's flag off, so the plain gradient reads clNone
    // too.
    EXPECT_EQ(plain.MidColor(), clNone);
}

} // namespace
