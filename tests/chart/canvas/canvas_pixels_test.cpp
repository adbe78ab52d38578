// The chart canvas on QPainter: one card of cases drawn through the buffer,
// saved as test-output/canvas_card.png, and probed pixel by pixel.
#include "chart/canvas/canvascard.h"
#include "chart/canvas/plotcanvas3d.h"
#include "chart/canvas/qpdevice.h"
#include "chart/chartenv.h"

#include <QDir>
#include <QImage>
#include <gtest/gtest.h>

#include <climits>
#include <numbers>

namespace sx::canvas_pixels_test {
namespace {

constexpr TColor White = clWhite, Black = clBlack, Red = clRed, Blue = clBlue, Lime = clLime, Yellow = clYellow;

// Swaps QRgb's channel order for TColor's, which has red in the low byte, so that pixels compare
// directly with the constants above.
TColor At(const QImage& image, int x, int y) {
    const QRgb p = image.pixel(x, y);
    return TColor(qRed(p) | qGreen(p) << 8 | qBlue(p) << 16);
}

struct Probe {
    const char* what;
    int x, y;
    TColor colour;
};

// The card is drawn between BeginDrawing and EndDrawing and read from the window only afterwards,
// once the buffer has been put there. The image is saved before the first probe, so a failing run
// leaves a picture to look at.
TEST(CanvasPixels, TheCardShowsGdiPixelRules) {
    test::EnsureChartLibrary();
    TQtDevice window(400, 240);
    TPlotCanvas3D canvas;
    canvas.AttachDevice(&window);
    // The returned bounds must be the whole window, since the probes use card coordinates as
    // window pixels without any offset.
    const TRect bounds = canvas.BeginDrawing(window, nullptr, clWhite, false, {0, 0, 400, 240});
    ASSERT_EQ(bounds, (TRect{0, 0, 400, 240}));
    CardMeasures m;
    DrawCard(canvas, m);
    canvas.EndDrawing(window, window, {0, 0, 400, 240});
    const QImage card = window.Image()->copy();
    QDir().mkpath(SELTRIX_BINARY_DIR "/test-output");
    ASSERT_TRUE(card.save(SELTRIX_BINARY_DIR "/test-output/canvas_card.png"));

    // The text's size depends on the font, so its probes are worked out from the measured cell,
    // which is centred on x = 320 and ends above y = 40. A width of 41 gives l = 300, and the last
    // column is 300 + 41 - 1 = 340.
    const int l = 320 - m.textWidth / 2, b = 40, t = b - m.textHeight;
    // Right and bottom edges are exclusive, as in GDI: the outline's last pixel is (49, 39), and
    // (50, 40) stays white. Lines leave out their end point in the same way. The raster modes act
    // on the red underneath: red xor white is aqua, and the inverse of red xor blue is lime.
    const Probe probes[] = {
        {"rectangle outline top-left", 10, 10, Black},
        {"rectangle outline bottom-right", 49, 39, Black},
        {"rectangle fill", 11, 11, Red},
        {"rectangle fill last", 48, 38, Red},
        {"rectangle leaves right-bottom", 50, 40, White},
        {"rectangle leaves right", 50, 10, White},
        {"rectangle leaves bottom", 10, 40, White},
        {"opaque hatch line", 68, 15, Blue},
        {"opaque hatch crossing line", 70, 19, Blue},
        {"opaque hatch gap", 62, 13, Lime},
        {"transparent hatch line", 116, 15, Blue},
        {"transparent hatch gap", 112, 13, White},
        {"small dots first", 160, 15, Blue},
        {"small dots gap", 161, 15, White},
        {"small dots second", 162, 15, Blue},
        {"small dots last", 198, 15, Blue},
        {"small dots end left out", 200, 15, White},
        {"line last pixel", 199, 20, Black},
        {"line end left out", 200, 20, White},
        {"flat cap start", 220, 15, Blue},
        {"flat cap width above", 220, 14, Blue},
        {"flat cap width below", 220, 16, Blue},
        {"flat cap three rows", 220, 13, White},
        {"flat cap ends at the start", 219, 15, White},
        {"flat cap end", 259, 15, Blue},
        {"flat cap ends at the end", 260, 15, White},
        {"round cap beyond the start", 219, 30, Blue},
        {"round cap beyond the end", 260, 30, Blue},
        {"text cell bottom-left", l, b - 1, Yellow},
        {"text cell below", l, b, White},
        {"text cell left of it", l - 1, b - 1, White},
        {"text cell top-left", l, t, Yellow},
        {"text cell above", l, t - 1, White},
        {"text cell right", l + m.textWidth - 1, b - 1, Yellow},
        {"text cell right of it", l + m.textWidth, b - 1, White},
        {"bevel top-left", 20, 60, Red},
        {"bevel top-left inner", 21, 61, Red},
        {"bevel top edge", 40, 60, Red},
        {"bevel left edge", 20, 80, Red},
        {"bevel top-right: the second line starts there", 59, 60, Blue},
        {"bevel bottom-left: the second line ends there", 20, 99, Blue},
        {"bevel bottom-right", 59, 99, Blue},
        {"bevel bottom-right inner", 58, 98, Blue},
        {"bevel inside untouched", 22, 62, White},
        {"bevel outside", 60, 100, White},
        {"xor with white", 130, 70, clAqua},
        {"not-xor with blue", 130, 80, Lime},
        {"copy", 130, 90, Blue},
        {"under the mix lines", 130, 75, Red},
        {"clip top-left", 170, 60, Lime},
        {"clip bottom-right", 189, 79, Lime},
        {"clipped right", 190, 79, White},
        {"clipped left", 169, 60, White},
        {"clipped above", 170, 59, White},
        {"mapped fill", 300, 200, Blue},
        {"mapped fill last", 309, 203, Blue},
        {"mapped fill right", 310, 203, White},
        {"mapped fill bottom", 309, 204, White},
        {"mapped line last", 319, 210, Black},
        {"mapped line end left out", 320, 210, White},
        {"ring sector", 281, 134, Blue},
        {"ring hole", 267, 145, White},
        {"ring outside its angles", 239, 134, White},
        {"pie quarter", 350, 140, Blue},
        {"pie outside", 330, 160, White},
        {"arrow shaft", 40, 200, Blue},
        {"arrow head", 85, 196, Blue},
        {"arrow beside the shaft", 40, 194, White},
    };
    for (const Probe& p : probes) EXPECT_EQ(At(card, p.x, p.y), p.colour) << p.what << " at " << p.x << "," << p.y;

    // A bevel leaves its rectangle shrunk by its width; width 0 draws nothing.
    EXPECT_EQ(m.bevel, (TRect{22, 62, 58, 98}));
    // The first bevel, two pixels wide, shrinks (20, 60, 60, 100) by 2 on each side. With width 0
    // nothing is taken off, and the loop below checks that its 40 x 40 pixels are still white.
    EXPECT_EQ(m.bevelZero, (TRect{70, 60, 110, 100}));
    for (int y = 60; y < 100; ++y)
        for (int x = 70; x < 110; ++x) ASSERT_EQ(At(card, x, y), White) << x << "," << y;

    // The text's ink lies in its cell; the rotated text's right of and above
    // its point.
    auto inkIn = [&](int x0, int y0, int x1, int y1) {
        // Counts pure black only, over a range that leaves out x1 and y1, so neighbouring areas
        // can be added up without counting a pixel twice. Blended glyph edges do not count.
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += At(card, x, y) == Black;
        return n;
    };
    EXPECT_GT(inkIn(l, t, l + m.textWidth, b), 0);
    EXPECT_EQ(inkIn(l - 10, t - 10, l + m.textWidth + 10, t) + inkIn(l - 10, b, l + m.textWidth + 10, b + 10), 0);
    // The text is turned by a quarter, so its measures swap roles: it takes textHeight across from
    // x = 380 and textWidth upward from y = 230.
    EXPECT_GT(inkIn(380, 230 - m.textWidth, 380 + m.textHeight, 230), 0);
    EXPECT_EQ(inkIn(360, 200, 380, 240) + inkIn(380, 230, 400, 240), 0);
}

// Extreme coordinates must neither overflow nor shift what is visible. The shapes overlap on a 40
// x 20 image, and each row checked belongs to one of them.
TEST(CanvasPixels, CoordinatesAtTheClampDrawTheVisiblePartOnly) {
    test::EnsureChartLibrary();
    TQtDevice window(40, 20);
    TPlotCanvas3D canvas;
    canvas.AttachDevice(&window);
    TChartPen pen;
    TChartBrush brush;
    canvas.SelectPenColor(pen, Black);
    canvas.AssignBrushColor(brush, Red, clNone);
    // Only the top edge, at y = 10, falls inside the image; the other three lie far outside, so
    // the rows below it show the fill.
    canvas.Rectangle(INT_MIN, 10, INT_MAX, INT_MAX);
    canvas.DrawLine(INT_MIN, 5, INT_MAX, 5);
    canvas.DrawLine(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
    pen.SetSmallDots(true);
    // The pen is selected again after the change to small dots, so that the next line is drawn
    // with them.
    canvas.SelectPenColor(pen, Blue);
    // Drawn from right to left, so the dot pattern starts at the far right end and its phase in
    // the image depends on where that end is clamped.
    canvas.DrawLine(INT_MAX, 2, INT_MIN, 2);
    const QImage& image = *window.Image();
    // Row by row; the diagonal crosses each at x = y.
    for (int x = 0; x < 40; ++x) {
        EXPECT_EQ(At(image, x, 5), Black) << x;
        EXPECT_EQ(At(image, x, 10), Black) << x;
        // The image has only 20 rows, so the diagonal leaves it after x = 19.
        if (x < 20) {
            EXPECT_EQ(At(image, x, x), Black) << x;
        }
        // In these columns the diagonal crosses the rows checked below: row 2 at x = 2, row 7 at x
        // = 7 and row 15 at x = 15. Rows 5 and 10 need no such exception, being black like the
        // diagonal.
        if (x == 2 || x == 7 || x == 15) continue;
        EXPECT_EQ(At(image, x, 15), Red) << x;
        EXPECT_EQ(At(image, x, 7), White) << x;
        // The dots keep their phase from the far end: 67108863 - x even.
        EXPECT_EQ(At(image, x, 2), x % 2 ? Blue : White) << x;
    }
}

} // namespace
} // namespace sx::canvas_pixels_test
