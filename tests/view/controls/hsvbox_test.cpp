// The HSV colour box: the setters' clamps, what the mouse picks in the
// square and on the hue bar, the drawing and the inverting markers.
#include "view/controls/hsvbox.h"

#include "core/colour/colourmodels.h"
#include "qtglue/canvas.h"
#include "view/viewtestutil.h"

#include <QDir>
#include <QTest>

#include <gtest/gtest.h>

namespace sx::hsvbox_test {
namespace {

// The default 105 x 105 box: an 80-pixel square, a 5-pixel gap, a 20-pixel bar.
struct HSVHost {
    QApplication& app = test::App();
    THSVBox box;
    int changes = 0;
    HSVHost() {
        box.setAttribute(Qt::WA_DontShowOnScreen);
        box.show();
        box.OnChange = [this](void*) { ++changes; };
    }
};

QRgb Pixel(const QImage& img, int x, int y) { return img.pixel(x, y) & 0xFFFFFFu; }

QRgb Rgb(const TRGBTriple& t) { return qRgb(t.rgbtRed, t.rgbtGreen, t.rgbtBlue) & 0xFFFFFFu; }

TEST(HSVBox, SettersClampAndFireNothing) {
    HSVHost h;
    h.box.SetHue(400);
    h.box.SetSat(-5);
    h.box.SetVal(100);
    EXPECT_EQ(h.box.Hue(), 359);
    EXPECT_EQ(h.box.Sat(), 0);
    EXPECT_EQ(h.box.Val(), 99);
    h.box.SetRGB(255, 0, 0);
    EXPECT_EQ(h.box.Hue(), 0);
    EXPECT_EQ(h.box.Sat(), 99);
    EXPECT_EQ(h.box.Val(), 99);
    EXPECT_EQ(h.box.Color(), 0x0000FF);  // red in the low byte
    h.box.SetColor(0x00FF00);
    EXPECT_EQ(h.box.Green(), 255);
    EXPECT_EQ(h.box.Hue(), 120);
    h.box.SetColor(clBtnFace);  // a system colour is resolved and kept as given
    EXPECT_EQ(h.box.Color(), clBtnFace);
    EXPECT_EQ(h.changes, 0);
}

TEST(HSVBox, MousePicks) {
    HSVHost h;
    ASSERT_EQ(h.box.SquareWidth(), 80);
    h.box.SetHue(200);
    // In the square: saturation rightwards, value upwards.
    QTest::mousePress(&h.box, Qt::LeftButton, {}, {79, 0});
    EXPECT_EQ(h.box.Sat(), 99);
    EXPECT_EQ(h.box.Val(), 99);
    // Dragged on into the bar it stays at the square's right edge.
    QTest::mouseMove(&h.box, {95, 50});
    EXPECT_EQ(h.box.Sat(), 99);
    EXPECT_EQ(h.box.Val(), 51);
    EXPECT_EQ(h.box.Hue(), 200);
    QTest::mouseMove(&h.box, {-20, 500});
    EXPECT_EQ(h.box.Sat(), 0);
    EXPECT_EQ(h.box.Val(), 0);
    QTest::mouseRelease(&h.box, Qt::LeftButton, {}, {-20, 500});
    EXPECT_EQ(h.changes, 3);
    // On the bar: hue 359 at the top, 0 at the bottom.
    QTest::mousePress(&h.box, Qt::LeftButton, {}, {100, 104});
    EXPECT_EQ(h.box.Hue(), 0);
    QTest::mouseMove(&h.box, {0, -3});
    EXPECT_EQ(h.box.Hue(), 359);
    QTest::mouseRelease(&h.box, Qt::LeftButton, {}, {0, -3});
    EXPECT_EQ(h.changes, 5);
    // A press in the gap and a drag from there change nothing.
    QTest::mousePress(&h.box, Qt::LeftButton, {}, {82, 30});
    QTest::mouseMove(&h.box, {40, 30});
    QTest::mouseMove(&h.box, {100, 30});
    QTest::mouseRelease(&h.box, Qt::LeftButton, {}, {100, 30});
    EXPECT_EQ(h.box.Hue(), 359);
    EXPECT_EQ(h.box.Sat(), 0);
    EXPECT_EQ(h.changes, 5);
}

TEST(HSVBox, Drawing) {
    HSVHost h;
    h.box.SetHue(200);
    h.box.SetSat(99);
    h.box.SetVal(99);
    const QImage& img = h.box.Bitmap();
    TRGBTriple t;
    // Away from the markers: the square's bottom row is black, its top row
    // at the right is the full colour, the bar's bottom row is hue 0.
    EXPECT_EQ(Pixel(img, 20, 104), 0u);
    HSVToRGB(t, 200, HSVSquareLevel(60, 80), HSVSquareLevel(104, 105));
    EXPECT_EQ(Pixel(img, 60, 0), Rgb(t));
    HSVToRGB(t, 0, 99, 99);
    EXPECT_EQ(Pixel(img, 95, 104), Rgb(t));
    EXPECT_EQ(Pixel(img, 82, 50), QColorOf(clBtnFace).rgb() & 0xFFFFFFu);
    // The markers invert what is under them; drawn again they are gone.
    const QImage with = img.copy();
    h.box.DrawMarkers();
    const QImage without = img.copy();
    const QRect sv = SVMarkerRect(99, 99, 80, 105);
    EXPECT_EQ(sv, QRect(QPoint(76, -3), QPoint(81, 2)));
    EXPECT_EQ(Pixel(with, 76, 0), ~Pixel(without, 76, 0) & 0xFFFFFFu);
    h.box.DrawMarkers();
    EXPECT_EQ(img, with);
    QDir().mkpath(SELTRIX_BINARY_DIR "/test-output");
    h.box.grab().save(SELTRIX_BINARY_DIR "/test-output/hsvbox_hue200.png");
}

TEST(HSVBox, ScalesInSinglePrecision) {
    struct Case {
        int index, size, level;
    } cases[] = {{0, 80, 0}, {79, 80, 98}, {104, 105, 99}, {57, 105, 54}, {100, 100, 100}, {3, 3, 99}};
    for (const Case& c : cases) EXPECT_EQ(HSVSquareLevel(c.index, c.size), c.level) << c.index << "/" << c.size;
    EXPECT_EQ(HSVBarHue(104, 105), 356);
    EXPECT_EQ(HueMarkerRect(359, 80, 5, 105, 105), QRect(QPoint(85, -2), QPoint(104, 1)));
}

TEST(HSVBox, TinyBoxesPickNothing) {
    HSVHost h;
    h.box.resize(26, 1);  // a one-pixel square, one row
    QTest::mousePress(&h.box, Qt::LeftButton, {}, {0, 0});
    QTest::mousePress(&h.box, Qt::LeftButton, {}, {20, 0});
    h.box.SetBarsDistance(-1);
    h.box.SetHueBarWidth(-1);
    EXPECT_EQ(h.box.BarsDistance(), 5);
    EXPECT_EQ(h.changes, 0);
}

} // namespace
} // namespace sx::hsvbox_test
