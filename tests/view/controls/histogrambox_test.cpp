// The histogram box: what it plots of an attached processor's image, the
// plot area left by the labels and the gradient bar, and levels repeated
// across a wide control.
#include "view/controls/histogrambox.h"

#include "core/imagingproc.h"
#include "core/pxbitmap.h"
#include "qtglue/canvas.h"
#include "view/viewtestutil.h"

#include <QDir>
#include <QFontInfo>
#include <QFontMetrics>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace sx {
namespace {

void Fill(TImagingProc& proc, int w, int h, const std::function<TRGBTriple(int, int)>& colour) {
    proc.GetPxBitmap()->Allocate(w, h, Pixel24RGB);
    for (int y = 0; y < h; ++y) {
        auto* row = proc.GetPxBitmap()->Scanline<TRGBTriple>(y);
        for (int x = 0; x < w; ++x) row[x] = colour(x, y);
    }
}

QRgb Pixel(const QImage& img, int x, int y) { return img.pixel(x, y) & 0xFFFFFFu; }

bool AllOneColour(const QImage& img, QRgb c) {
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (Pixel(img, x, y) != c) return false;
    return true;
}

struct HistogramHost {
    QApplication& app = test::App();
    THistogramBox box;
    TImagingProc proc;
    HistogramHost() {
        box.setAttribute(Qt::WA_DontShowOnScreen);
        box.show();
    }
};

TEST(HistogramBox, WithoutAnImageOnlyTheBackground) {
    HistogramHost h;
    h.box.SetBackground(0x00FFFF);  // yellow
    EXPECT_TRUE(AllOneColour(h.box.Bitmap(), 0xFFFF00u));
    h.box.SetAttachedImagingProc(&h.proc);  // a processor without an image
    EXPECT_TRUE(AllOneColour(h.box.Bitmap(), 0xFFFF00u));
    Fill(h.proc, 4, 4, [](int, int) { return TRGBTriple{10, 20, 30}; });
    h.box.Update();
    EXPECT_FALSE(AllOneColour(h.box.Bitmap(), 0xFFFF00u));
    h.box.Notification(&h.proc);  // the processor goes away
    EXPECT_EQ(h.box.AttachedImagingProc(), nullptr);
    EXPECT_TRUE(AllOneColour(h.box.Bitmap(), 0xFFFF00u));
}

TEST(HistogramBox, OneColourGivesOneFullBarPerChannel) {
    for (const THistogramStyle style : {hsBars, hsLines}) {
        HistogramHost h;
        h.box.SetLabels({});
        h.box.SetCompBar(false);
        h.box.SetHistogramStyle(style);
        h.box.SetHistogramKind({hkRed, hkGreen, hkBlue, hkGray});
        // Red 200, green 100, blue 50: gray (200 x 21 + 100 x 71 + 50 x 8) div 100 = 117.
        Fill(h.proc, 8, 8, [](int, int) { return TRGBTriple{50, 100, 200}; });
        h.box.SetAttachedImagingProc(&h.proc);
        EXPECT_EQ(h.box.PlotLeft, h.box.x());  // the plot is the whole control
        const QImage& img = h.box.Bitmap();
        const struct {
            int level;
            QRgb pen;
        } bars[] = {{200, 0xFF0000u}, {100, 0x008000u}, {50, 0x0000FFu}, {117, 0x000000u}};
        for (const auto& b : bars) {
            // The other channels' empty levels take the bottom row, gray last.
            const int rows = style == hsBars ? img.height() - 1 : 1;
            for (int y = 0; y < rows; ++y) EXPECT_EQ(Pixel(img, b.level, y), b.pen) << b.level << " " << y;
            EXPECT_EQ(Pixel(img, b.level + 2, img.height() / 2), 0xFFFFFFu) << b.level;
        }
        EXPECT_EQ(Pixel(img, 10, 104), 0x000000u);
        EXPECT_EQ(Pixel(img, 10, 103), 0xFFFFFFu);
    }
}

TEST(HistogramBox, AWideControlRepeatsLevels) {
    EXPECT_EQ(HistogramLevel(0, 300), 0);
    EXPECT_EQ(HistogramLevel(299, 300), 255);
    EXPECT_EQ(HistogramLevel(117, 300), 99);
    EXPECT_EQ(HistogramLevel(118, 300), 100);
    EXPECT_EQ(HistogramGradient(299, 300), 255);
    EXPECT_EQ(HistogramGradient(0, 300), 0);
    HistogramHost h;
    h.box.resize(300, 105);
    h.box.SetLabels({});
    h.box.SetHistogramKind({hkRed});
    Fill(h.proc, 2, 2, [](int, int) { return TRGBTriple{0, 0, 255}; });
    h.box.SetAttachedImagingProc(&h.proc);
    const QImage& img = h.box.Bitmap();
    // The last column shows level 255; the gradient under it ends at 255 of red.
    EXPECT_EQ(Pixel(img, 299, 10), 0xFF0000u);
    EXPECT_EQ(Pixel(img, 298, 10), 0xFFFFFFu);  // level 254
    EXPECT_EQ(Pixel(img, 299, 104), 0xFF0000u);
    EXPECT_EQ(Pixel(img, 150, 104), qRgb(HistogramGradient(150, 300), 0, 0) & 0xFFFFFFu);
}

TEST(HistogramBox, LabelsMoveThePlot) {
    HistogramHost h;
    Fill(h.proc, 10, 10, [](int x, int) { return TRGBTriple{uint8_t(x * 20), uint8_t(x * 20), uint8_t(x * 20)}; });
    h.box.SetAttachedImagingProc(&h.proc);
    const int tw = QFontMetrics(h.box.font()).horizontalAdvance("10");  // the largest count
    EXPECT_EQ(h.box.PlotLeft, h.box.x() + tw + 2);
    EXPECT_EQ(HistogramLabelX(0, 300, 20), 20);
    EXPECT_EQ(HistogramLabelX(1, 300, 20), 95);
    EXPECT_EQ(HistogramLabelX(3, 250, 10), 198);  // 187.5 to the even 188
    // The vertical axis runs left of the plot.
    EXPECT_EQ(Pixel(h.box.Bitmap(), tw + 1, 5), 0x000000u);
}

TEST(HistogramBox, GrabsOfAPhoto) {
    HistogramHost h;
    h.box.resize(300, 140);
    // A smooth picture: red across, green down, blue in rings.
    Fill(h.proc, 96, 64, [](int x, int y) {
        const double r = std::hypot(x - 48, y - 32);
        return TRGBTriple{uint8_t(128 + 100 * std::sin(r / 5)), uint8_t(y * 4), uint8_t(x * 255 / 95)};
    });
    h.box.SetAttachedImagingProc(&h.proc);
    h.box.SetHistogramKind({hkRed, hkGreen, hkBlue});
    QDir().mkpath(SELTRIX_BINARY_DIR "/test-output");
    for (const THistogramStyle style : {hsBars, hsLines}) {
        h.box.SetHistogramStyle(style);
        h.box.grab().save(QString(SELTRIX_BINARY_DIR "/test-output/histogram_%1.png")
                              .arg(style == hsBars ? "bars" : "lines"));
    }
}

TEST(HistogramBox, NoRoomLeftDrawsNoPlot) {
    HistogramHost h;
    h.box.resize(10, 12);
    Fill(h.proc, 4, 4, [](int, int) { return TRGBTriple{10, 20, 30}; });
    h.box.SetAttachedImagingProc(&h.proc);
    h.box.resize(0, 0);
    h.box.resize(1, 1);
    EXPECT_EQ(h.box.Bitmap().size(), QSize(1, 1));
}

} // namespace
} // namespace sx
