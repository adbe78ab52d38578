/*
 * Checks the arithmetic that places a picture on a printed page and the one that scales a page
 * down to a preview. One table drives the placement: a row gives the device in dots per inch and
 * inches, the margins, position codes and size mode, and the placement expected in inches and in
 * dots. Inches are compared with a tolerance, dots exactly, because dots come from truncation. The
 * rest covers sizes beyond the int range and the preview zoom.
 */
#include "io/print/pagelayout.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace sx;

namespace {

struct LayoutCase {
    const char* name;
    TPxPageDevice device;
    TPxPageOptions options;
    int imageWidth, imageHeight;
    double imageDpi;
    TPxPagePlacement expected; // inches and dots
};

// Takes the vertical position before the horizontal one; 0, 1 and 2 stand for top or left, centre,
// and bottom or right. Only the psmGiven rows pass w and hh.
TPxPageOptions Opt(double l, double t, double r, double b, uint8_t v, uint8_t h, uint8_t mode, double w = 0,
                   double hh = 0) {
    TPxPageOptions o;
    o.LeftMargin = l, o.TopMargin = t, o.RightMargin = r, o.BottomMargin = b;
    o.VerticalPosition = v, o.HorizontalPosition = h, o.SizeMode = mode;
    o.Width = w, o.Height = hh;
    return o;
}

TPxPagePlacement Place(double x, double y, double w, double h, int left, int top, int dw, int dh,
                       TResampleFilter f = rfNone) {
    TPxPagePlacement p;
    p.X = x, p.Y = y, p.Width = w, p.Height = h;
    p.Left = left, p.Top = top, p.DotsWidth = dw, p.DotsHeight = dh;
    p.Filter = f;
    p.Draws = true;
    return p;
}

// Stands for no drawing; the test then compares Draws alone, which has to be false by default.
const TPxPagePlacement kNothing{};

// A page of 8.5 x 11 inches at 300 dpi; margins 0.25 left and right, 0.5 top
// and bottom leave an area of 8 x 10 inches.
const TPxPageDevice kLetter300{300, 300, 8.5, 11};

// Fit takes the smaller scale: min(8 / 200, 10 / 100) = 0.04 gives 8 x 4 inches, and centring puts
// the top at 0.5 + (10 - 4) / 2 = 3.5. Dots are inches times resolution, cut off: 0.333 inch is 99
// dots at 300 dpi and 49 at 150. Where 600 pixels shrink to 200 dots the filter changes from
// rfNone to rfFastLinear.
const LayoutCase kCases[] = {
    {"fit 200 x 100 into 8 x 10", kLetter300, Opt(0.25, 0.5, 0.25, 0.5, 0, 0, psmFit), 200, 100, 72,
     Place(0.25, 0.5, 8, 4, 75, 150, 2400, 1200)},
    {"fit centred", kLetter300, Opt(0.25, 0.5, 0.25, 0.5, 1, 1, psmFit), 200, 100, 72,
     Place(0.25, 3.5, 8, 4, 75, 1050, 2400, 1200)},
    {"fit of a tall image bottom right", kLetter300, Opt(0.25, 0.5, 0.25, 0.5, 2, 2, psmFit), 100, 200, 72,
     Place(3.25, 0.5, 5, 10, 975, 150, 1500, 3000)},
    {"natural size at 150 dpi, left top", kLetter300, Opt(1, 2, 0, 0, 0, 0, psmNatural), 300, 150, 150,
     Place(1, 2, 2, 1, 300, 600, 600, 300)},
    {"natural size right bottom", kLetter300, Opt(1, 2, 0.5, 1, 2, 2, psmNatural), 300, 150, 150,
     Place(6, 9, 2, 1, 1800, 2700, 600, 300)},
    {"natural size reduced on the device", {100, 100, 8.5, 11}, Opt(0, 0, 0, 0, 0, 0, psmNatural), 600, 300, 300,
     Place(0, 0, 2, 1, 0, 0, 200, 100, rfFastLinear)},
    {"stretch fills the area", kLetter300, Opt(1, 1.5, 0.5, 2, 1, 1, psmStretch), 10, 10, 72,
     Place(1, 1.5, 7, 7.5, 300, 450, 2100, 2250)},
    {"given size centred", kLetter300, Opt(0, 0, 0, 0, 1, 1, psmGiven, 2.5, 3), 10, 10, 72,
     Place(3, 4, 2.5, 3, 900, 1200, 750, 900)},
    {"other position codes put the edges at 0", kLetter300, Opt(1, 1, 1, 1, 3, 7, psmGiven, 1, 1), 10, 10, 72,
     Place(0, 0, 1, 1, 0, 0, 300, 300)},
    {"unequal device resolutions, Trunc", {300, 150, 8.5, 11}, Opt(0.333, 0.333, 0, 0, 0, 0, psmGiven, 1.001, 1.001),
     10, 10, 72, Place(0.333, 0.333, 1.001, 1.001, 99, 49, 300, 150)},
    {"other size modes draw nothing", kLetter300, Opt(0, 0, 0, 0, 0, 0, 4), 10, 10, 72, kNothing},
    {"margins wider than the page", kLetter300, Opt(5, 0, 4, 0, 0, 0, psmFit), 10, 10, 72, kNothing},
    {"margins taller than the page", kLetter300, Opt(0, 6, 0, 5, 0, 0, psmStretch), 10, 10, 72, kNothing},
    {"an empty image", kLetter300, Opt(0, 0, 0, 0, 0, 0, psmFit), 0, 10, 72, kNothing},
    {"a given size of no dots", kLetter300, Opt(0, 0, 0, 0, 0, 0, psmGiven, 0.001, 1), 10, 10, 72, kNothing},
};

TEST(PageLayout, PlacesThePictureByModeAndPosition) {
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const TPxPagePlacement p = PageLayout(c.device, c.options, c.imageWidth, c.imageHeight, c.imageDpi, c.imageDpi);
        EXPECT_EQ(p.Draws, c.expected.Draws);
        if (!c.expected.Draws) continue;
        EXPECT_NEAR(p.X, c.expected.X, 1e-9);
        EXPECT_NEAR(p.Y, c.expected.Y, 1e-9);
        EXPECT_NEAR(p.Width, c.expected.Width, 1e-9);
        EXPECT_NEAR(p.Height, c.expected.Height, 1e-9);
        EXPECT_EQ(p.Left, c.expected.Left);
        EXPECT_EQ(p.Top, c.expected.Top);
        EXPECT_EQ(p.DotsWidth, c.expected.DotsWidth);
        EXPECT_EQ(p.DotsHeight, c.expected.DotsHeight);
        EXPECT_EQ(p.Filter, c.expected.Filter);
    }
}

// Converting a double outside the int range is undefined in C++, so the limits must be applied
// first. Right alignment subtracts the huge width from 8.5, hence the INT_MIN; NaN becomes 0 and
// fractions are cut toward zero.
TEST(PageLayout, HugeSizesSaturateInsteadOfOverflowing) {
    const TPxPagePlacement p = PageLayout(kLetter300, Opt(0, 0, 0, 0, 2, 2, psmGiven, 1e300, 1e300), 10, 10, 72, 72);
    EXPECT_EQ(p.DotsWidth, INT_MAX);
    EXPECT_EQ(p.Left, INT_MIN);
    EXPECT_EQ(TruncDots(std::nan("")), 0);
    EXPECT_EQ(TruncDots(-2.9), -2);
}

TEST(PageLayout, PreviewScale) {
    // 4800 x 6600 dots into 200 x 250 pixels: the height limits the zoom.
    const TPxPreviewScale s = PreviewScale(4800, 6600, 600, 600, 200, 250);
    // Five pixels come off the width and the height, and the zoom is in percent: 195 / 48 = 4.06
    // and 245 / 66 = 3.71, of which the smaller wins.
    EXPECT_DOUBLE_EQ(s.Zoom, std::min(195.0 / 48, 245.0 / 66));
    // Trunc of 178.18 and of 6600 x 0.0371212... (a hair under 245).
    EXPECT_EQ(s.Width, 178);
    EXPECT_EQ(s.Height, 244);
    EXPECT_EQ(s.DpiX, 22); // Trunc(600 x 0.0371...)
    EXPECT_EQ(s.DpiY, 22);
    // A landscape page: the width limits it.
    const TPxPreviewScale w = PreviewScale(6600, 4800, 600, 300, 250, 200);
    EXPECT_DOUBLE_EQ(w.Zoom, std::min(245.0 / 66, 195.0 / 48));
    // 300 dpi x 0.0371 = 11.1, cut to 11; each direction scales its own resolution.
    EXPECT_EQ(w.DpiY, 11);
    // No room, or no page: nothing.
    EXPECT_EQ(PreviewScale(4800, 6600, 600, 600, 5, 250).Width, 0);
    EXPECT_EQ(PreviewScale(0, 6600, 600, 600, 200, 250).Zoom, 0);
}

} // namespace
