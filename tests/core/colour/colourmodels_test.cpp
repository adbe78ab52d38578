/*
 * Checks the conversions between RGB colours and the HSV and HSL models against tables of fixed
 * values. The HSV pair works in integers, hue 0 to 359 and saturation and value 0 to 99, so the
 * rounding of each step decides the result. The HSL pair works in doubles from 0 to 1, where a
 * full turn of hue is 1.
 */
#include "core/colour/colourmodels.h"

#include "colourtest.h"

#include <gtest/gtest.h>

using namespace sx;
using namespace colourtest;

// Channels are first scaled to 0..99 with rounding, then saturation and hue divide with
// truncation. For (200, 100, 50) the scaled values are 78, 39 and 19, so saturation is 59 x 99 /
// 78 = 74.9, cut to 74.
TEST(ColourModels, RGBToHSV) {
    struct Case { uint32_t colour; int h, s, v; };
    const Case cases[] = {
        {Rgb(255, 0, 0), 0, 99, 99},
        {Rgb(0, 0, 255), 240, 99, 99},
        {Rgb(0, 255, 0), 120, 99, 99},
        {Rgb(128, 128, 128), 0, 0, 50},   // gray: no hue; 128 / 255 x 99 = 49.7
        {Rgb(0, 0, 0), 0, 0, 0},
        {Rgb(255, 0, 128), 330, 99, 99},  // (0 - 50) x 60 div 99 = -30, then + 360
        {Rgb(255, 0, 3), 0, 99, 99},      // -60 div 99 truncates to 0: no + 360
        {Rgb(200, 100, 50), 20, 74, 78},  // 78, 39, 19: (39 - 19) x 60 div 59
    };
    for (const Case& c : cases) {
        // None of the expected values is -1, so an output left unwritten fails.
        int h = -1, s = -1, v = -1;
        RGBToHSV(h, s, v, c.colour);
        EXPECT_EQ(h, c.h) << std::hex << c.colour;
        EXPECT_EQ(s, c.s) << std::hex << c.colour;
        EXPECT_EQ(v, c.v) << std::hex << c.colour;
    }
}

TEST(ColourModels, HSVToRGB) {
    struct Case { int h, s, v; uint32_t colour; };
    const Case cases[] = {
        {0, 0, 99, Rgb(255, 255, 255)},  // no saturation: the value, scaled
        {359, 99, 99, Rgb(255, 0, 5)},   // sector 5: (V, p, q) with q = 99 - 97
        {360, 99, 99, Rgb(255, 0, 5)},   // clamped to 359
        {1000, 99, 99, Rgb(255, 0, 5)},
        {120, 99, 99, Rgb(0, 255, 0)},
        {-20, 99, 99, Rgb(255, 0, 0)},   // clamped to 0
        {30, 50, 80, Rgb(206, 155, 103)}, // (80, 60, 40) on the 0..99 scale
        {240, 150, 99, Rgb(0, 0, 255)},  // saturation clamped to 99
        {0, 0, 200, Rgb(255, 255, 255)},
    };
    for (const Case& c : cases) {
        TRGBTriple t{};
        HSVToRGB(t, c.h, c.s, c.v);
        EXPECT_EQ(Packed(t), c.colour) << c.h << " " << c.s << " " << c.v;
    }
}

TEST(ColourModels, RGBToHSL) {
    struct Case { uint32_t colour; double h, s, l; };
    const Case cases[] = {
        {Rgb(255, 0, 0), 0, 1, 0.5},
        {Rgb(0, 0, 255), 4.0 / 6, 1, 0.5},
        {Rgb(255, 0, 128), 1 - 128.0 / 255 / 6, 1, 0.5},  // negative hue gets 1 added
        {Rgb(128, 128, 128), 0, 0, 128.0 / 255},
        {Rgb(51, 102, 204), (4 + (51.0 - 102) / 153) / 6, 153.0 / 255, 0.5},  // l 0.5: d / (2 - max - min)
        {Rgb(204, 255, 255), 3.0 / 6, (51.0 / 255) / (2 - 459.0 / 255), 459.0 / 510},  // l >= 0.5
    };
    for (const Case& c : cases) {
        double h = -1, s = -1, l = -1;
        RGBToHSL(h, s, l, c.colour);
        EXPECT_NEAR(h, c.h, 1e-12) << std::hex << c.colour;
        EXPECT_NEAR(s, c.s, 1e-12) << std::hex << c.colour;
        EXPECT_NEAR(l, c.l, 1e-12) << std::hex << c.colour;
    }
}

TEST(ColourModels, HSLToRGBTruncatesAndClamps) {
    struct Case { double h, s, l; uint32_t colour; };
    const Case cases[] = {
        {0, 0, 0.5, Rgb(127, 127, 127)},  // truncation, not rounding
        {0.7, 0, 1, Rgb(255, 255, 255)},
        {0, 1, 0.5, Rgb(255, 0, 0)},
        {2.0 / 3, 1, 0.5, Rgb(0, 0, 255)},
        {1.5, 1, 0.5, Rgb(255, 0, 0)},    // hue clamped to 1, which is red again
        {0.3, 0.4, -0.2, Rgb(0, 0, 0)},   // lightness clamped to 0
        {0.3, 2, 0.25, Rgb(25, 127, 0)},  // s 1: m2 = 0.5, m1 = 0; red 0.5 x (2/3 - 0.633) x 6
    };
    for (const Case& c : cases) {
        TRGBTriple t{};
        HSLToRGB(t, c.h, c.s, c.l);
        EXPECT_EQ(Packed(t), c.colour) << c.h << " " << c.s << " " << c.l;
    }
}

// Between 0.2 and 0.8 the component rises up to hue 1/6, stays high to 1/2, falls until 2/3 and
// then rests at 0.2. Hues outside 0 to 1 wrap by a turn here (-0.1 counts as 0.9), where HSLToRGB
// clamps them.
TEST(ColourModels, HueToComponentAndMaxMin3) {
    struct Case { double hue, want; };
    const Case cases[] = {{0.1, 0.2 + 0.6 * 0.6}, {0.4, 0.8}, {0.6, 0.2 + 0.6 * (2.0 / 3 - 0.6) * 6},
                          {0.9, 0.2},           {-0.1, 0.2}, {1.2, 0.8}};
    for (const Case& c : cases) EXPECT_NEAR(HueToComponent(0.2, 0.8, c.hue), c.want, 1e-12) << c.hue;
    int lo = 0, hi = 0;
    // The smallest value goes to the first output and the largest to the second, the reverse of
    // the order in the name.
    MaxMin3(7, -3, 5, lo, hi);
    EXPECT_EQ(lo, -3);
    EXPECT_EQ(hi, 7);
}
