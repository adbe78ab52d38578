// Where bars put their marks: beyond the bar's value end by the callout,
// on the bar's middle, kept apart with AutoMarkPosition; horizontal bars to
// the side. And the picture of bars with marks (marks_bars.png).
#include "chart/types/bar.h"

#include "chart/canvas/plotcanvas3d.h"
#include "chart/control/charttest.h"
#include "chart/testpanel.h"
#include "core/pxhelpers.h"

#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

namespace bar_marks_test {

using namespace sx;

// Bars of the values on a 400 x 200 chart whose value axis runs -10..10.
template <class T> struct BarMarksChart {
    explicit BarMarksChart(std::initializer_list<double> values) {
        panel.SetChartRect({0, 0, 400, 200});
        bars->SetParentChart(&panel);
        for (double v : values) bars->AddValue(v);
        (std::is_same_v<T, TBarSeries> ? panel.LeftAxis() : panel.BottomAxis()).SetMinMax(-10, 10);
        bars->Marks().SetStyle(smsValue);
        bars->Marks().Callout().SetDistance(3);
    }
    void Draw() {
        panel.LayOut();
        bars->BeforeChartDraw();
        panel.Trace.ClearLog();
        bars->CalcVisibleRange();
        bars->DrawAllMarks();
    }
    TSeriesMarkPosition At(int i) const { return *bars->Marks().Positions().Position(i); }
    test::TTestPanel panel;
    T* bars = new T;
};

TEST(BarMarks, AMarkEndsTheCalloutBeyondTheValueEndOnTheBarsMiddle) {
    BarMarksChart<TBarSeries> chart({5, -5});
    chart.bars->SetAutoMarkPosition(false);
    chart.Draw();
    const int s = 20 + 3, half = chart.bars->BarWidth() / 2;
    ASSERT_GT(half, 0);
    for (int i : {0, 1}) {
        const TSeriesMarkPosition p = chart.At(i);
        const int x = chart.bars->XScreenPos(i), y = chart.bars->YScreenPos(i);
        EXPECT_EQ(p.ArrowFrom.X, x + half);
        EXPECT_EQ(p.ArrowTo.X, x + half);
        EXPECT_EQ(p.LeftTop.X, x - p.Width / 2 + half);
        if (i == 0) { // growing up: above by Length + Distance
            EXPECT_EQ(p.LeftTop.Y + p.Height, y + 1 - s);
            EXPECT_EQ(p.ArrowTo.Y, y - s);
            EXPECT_EQ(p.ArrowFrom.Y, y - 3);
        } else { // growing down: below
            EXPECT_EQ(p.LeftTop.Y, y + 1 + s);
            EXPECT_EQ(p.ArrowTo.Y, y + s + p.Height);
            EXPECT_EQ(p.ArrowFrom.Y, y + 3);
        }
    }
}

TEST(BarMarks, AutoMarkPositionKeepsTouchingMarksApart) {
    for (bool automatic : {false, true}) {
        BarMarksChart<TBarSeries> chart({5, 5, 5});
        chart.bars->SetAutoMarkPosition(automatic);
        chart.panel.BottomAxis().SetMinMax(0, 20); // 20 pixels apart
        // Wider than that, so neighbours meet.
        chart.bars->OnGetMarkText = [](TChartSeries*, int, std::string& t) { t = "a mark wider than a bar"; };
        chart.Draw();
        TSeriesMarks& marks = chart.bars->Marks();
        const TRect a = marks.OverlapBox(0, chart.At(0)), b = marks.OverlapBox(1, chart.At(1));
        const bool meet = std::max(a.Left, b.Left) < std::min(a.Right, b.Right) &&
                          std::max(a.Top, b.Top) < std::min(a.Bottom, b.Bottom);
        EXPECT_EQ(meet, !automatic);
        if (automatic) EXPECT_EQ(b.Top, a.Bottom); // pushed below the first by their overlap
        else EXPECT_EQ(b.Top, a.Top);
    }
}

TEST(BarMarks, HorizontalBarsPutTheirMarksBesideTheValueEnd) {
    BarMarksChart<THorizBarSeries> chart({5, -5});
    chart.Draw();
    const int length = 20 + 3, half = chart.bars->BarWidth() / 2;
    for (int i : {0, 1}) {
        const TSeriesMarkPosition p = chart.At(i);
        const int x = chart.bars->XScreenPos(i), y = chart.bars->YScreenPos(i);
        const int l = i == 0 ? length : -length - p.Width;
        EXPECT_EQ(p.LeftTop.X, x - p.Width / 2 + l + p.Width / 2) << i;
        EXPECT_EQ(p.LeftTop.Y, y - p.Height + 1 + half + p.Height / 2) << i;
        EXPECT_EQ(p.ArrowTo, (TPoint{x + l, y + half})) << i;
        EXPECT_EQ(p.ArrowFrom, (TPoint{x + (i == 0 ? 3 : -3), y + half})) << i;
    }
    // Right of a bar growing right, left of one growing left.
    EXPECT_GT(chart.At(0).LeftTop.X, chart.bars->XScreenPos(0));
    EXPECT_LT(chart.At(1).LeftTop.X + chart.At(1).Width, chart.bars->XScreenPos(1));
}

bool Near(QRgb c, int r, int g, int b) {
    return std::abs(qRed(c) - r) <= 8 && std::abs(qGreen(c) - g) <= 8 && std::abs(qBlue(c) - b) <= 8;
}

// Bars with their marks: framed boxes in the info-background colour with a
// black frame and a grey 1-pixel shadow, joined to the bar tops by white
// 20-pixel callout lines.
TEST(BarMarks, PictureOfBarsWithMarks) {
    test::TTraceChart chart;
    chart.SetView3D(false);
    auto* bars = new TBarSeries;
    bars->SetParentChart(&chart);
    bars->SetSeriesColor(clNavy);
    for (double v : {30, 60, 45, 80}) bars->AddValue(v);
    chart.Legend().SetVisible(false);
    const QImage image = chart.RenderToBitmap(clWhite, chart.PanelRect());
    const QString file = test::OutputFile("marks_bars.png");
    ASSERT_TRUE(image.save(file));

    const TColor info = ColorToRGB(clInfoBk);
    const int ir = info & 0xFF, ig = (info >> 8) & 0xFF, ib = (info >> 16) & 0xFF;
    for (int i = 0; i < bars->ValuesCount(); ++i) {
        const TSeriesMarkPosition& p = *bars->Marks().Positions().Position(i);
        const TRect r = p.Bounds();
        SCOPED_TRACE(i);
        // Frame, fill, shadow beyond the frame's bottom right.
        EXPECT_TRUE(Near(image.pixel(r.Left, (r.Top + r.Bottom) / 2), 0, 0, 0));
        EXPECT_TRUE(Near(image.pixel(r.Left + 1, r.Top + 1), ir, ig, ib));
        EXPECT_TRUE(Near(image.pixel(r.Right, r.Bottom), 128, 128, 128));
        // The callout: white from the mark to the bar's top, 20 pixels.
        EXPECT_EQ(p.ArrowFrom.Y - p.ArrowTo.Y, 20);
        const int x = p.ArrowFrom.X;
        EXPECT_TRUE(Near(image.pixel(x, p.ArrowTo.Y + 5), 255, 255, 255));
        EXPECT_TRUE(Near(image.pixel(x, p.ArrowFrom.Y - 5), 255, 255, 255));
        // The bar below it is navy.
        EXPECT_TRUE(Near(image.pixel(x - 2, p.ArrowFrom.Y + 5), 0, 0, 128));
    }
    QProcess identify;
    identify.start("identify", {"-format", "%w %h", file});
    if (!identify.waitForStarted(5000)) GTEST_SKIP() << "no identify";
    ASSERT_TRUE(identify.waitForFinished(10000));
    EXPECT_EQ(identify.readAllStandardOutput().trimmed().toStdString(), "400 250");
}

} // namespace bar_marks_test
