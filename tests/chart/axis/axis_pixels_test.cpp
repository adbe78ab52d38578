// A bottom axis drawn by the panel into a bitmap, saved as
// test-output/axis_0_255.png and probed: the axis line, the ticks and the
// dotted grid.
#include "chart/axis/axis.h"
#include "chart/testpanel.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <gtest/gtest.h>

namespace sx {
namespace {

constexpr QRgb Black = 0xFF000000, Grey = 0xFF808080, White = 0xFFFFFFFF;

TEST(AxisPixels, BottomAxisOfTheHistogramShowsLineTicksAndGrid) {
    test::TTestPanel panel;
    TChartAxis& axis = panel.BottomAxis();
    axis.SetLabelStyle(talValue);
    axis.SetMinMax(0, 255);
    panel.Drawn = {&axis};
    const QImage pixels = panel.RenderToBitmap(clWhite, panel.PanelRect());
    ASSERT_EQ(pixels.size(), QSize(400, 250));
    QDir().mkpath(SELTRIX_BINARY_DIR "/test-output");
    const QString file = SELTRIX_BINARY_DIR "/test-output/axis_0_255.png";
    ASSERT_TRUE(pixels.save(file));

    const int line = panel.ChartRect.Bottom;
    const std::vector<int>& ticks = axis.Tick();
    ASSERT_GE(ticks.size(), 5u);
    EXPECT_EQ(ticks.front(), axis.CalcPosValue(240));
    EXPECT_EQ(ticks.back(), axis.IStartPos());
    // The axis line: 2 pixels of black across the axis, white beyond (away
    // from the minor ticks, a quarter step apart).
    const int mid = ticks[0] + 3;
    EXPECT_EQ(pixels.pixel(mid, line - 1), Black);
    EXPECT_EQ(pixels.pixel(mid, line), Black);
    EXPECT_EQ(pixels.pixel(mid, line - 2), White);
    EXPECT_EQ(pixels.pixel(mid, line + 1), White);
    for (int x : ticks) {
        // 4 pixels of tick below the line, then white.
        for (int y = line + 1; y <= line + 4; ++y) EXPECT_EQ(pixels.pixel(x, y), Grey) << x << "," << y;
        EXPECT_EQ(pixels.pixel(x, line + 5), White) << x;
        // The grid: dotted grey up to the chart's top, none at the ends.
        int grey = 0, white = 0;
        for (int y = panel.ChartRect.Top + 1; y < line - 2; ++y) (pixels.pixel(x, y) == Grey ? grey : white)++;
        if (x == axis.IStartPos() || x == axis.IEndPos()) {
            EXPECT_EQ(grey, 0) << x;
        } else {
            EXPECT_GT(grey, 20) << x;
            EXPECT_GT(white, 20) << x;
        }
    }
    // Read back by an outside tool.
    QProcess identify;
    identify.start("identify", {"-format", "%w %h", file});
    if (!identify.waitForStarted(5000)) GTEST_SKIP() << "no identify";
    ASSERT_TRUE(identify.waitForFinished(10000));
    EXPECT_EQ(identify.readAllStandardOutput().trimmed().toStdString(), "400 250");
}

} // namespace
} // namespace sx
