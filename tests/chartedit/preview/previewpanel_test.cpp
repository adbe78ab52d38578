// The preview panel: the paper in the printer's proportions, each chart at
// its print margins, the mouse on the chart rectangle, the margins frame,
// and printing the page.
#include "chart/base/chartmessages.h"
#include "chart/canvas/qpdevice.h"
#include "chartedit/chartedittest.h"
#include "chartedit/preview/previewpanel.h"

#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

namespace sx::previewpanel_test {
namespace {

using test::FakePrinter;
using test::InstalledPrinter;
using test::SmallChart;
using test::Str;

// A 400 x 300 preview of a chart with 15 % margins on A4.
struct Preview {
    // The panel is declared last and so destroyed first, while its chart and printer still exist.
    // It is never shown, so the constructor gives it a size and calls LayOut itself; without that
    // the rectangles would not be ready to read.
    FakePrinter printer;
    InstalledPrinter use{printer};
    SmallChart chart;
    TPlotPreviewPanel panel;
    Preview() {
        panel.resize(400, 300);
        panel.SetPanel(&chart);
        panel.LayOut();
    }
};

TEST(PreviewPanel, ThePaperTakesThePrintersProportions) {
    Preview p;
    // The height decides here: 300 less 30 above and below is 240, and 240 * 2480 / 3508 gives
    // 170, centred from 115 to 285. In landscape the width decides: 400 less 40 on each side is
    // 320, and the height becomes 226.
    EXPECT_EQ(Str(p.panel.PaperRect()), "115,30,285,270") << "portrait: 240 high from y 30, 170 wide";
    p.panel.SetOrientation(ppoLandscape);
    p.panel.LayOut();
    EXPECT_EQ(p.printer.Turn, TPrinterOrientation::Landscape) << "the orientation goes to the printer";
    EXPECT_EQ(Str(p.panel.PaperRect()), "40,37,360,263");

    // 15 % each way: 26 of 170 and 36 of 240 pixels.
    p.panel.SetOrientation(ppoPortrait);
    p.panel.LayOut();
    EXPECT_EQ(Str(p.panel.PreviewChartRect()), "141,66,259,234");

    // Without a printer the screen's proportions, and the orientation is
    // nobody's business.
    p.printer.Width = p.printer.Height = 0;
    // The printer is set to portrait by hand before landscape is asked for, so an unchanged Turn
    // proves that nothing was sent to it.
    p.printer.Turn = TPrinterOrientation::Portrait;
    p.panel.SetOrientation(ppoLandscape);
    p.panel.LayOut();
    EXPECT_EQ(p.printer.Turn, TPrinterOrientation::Portrait);
    const QSize s = QGuiApplication::primaryScreen()->size();
    const TRect& paper = p.panel.PaperRect();
    EXPECT_NEAR(double(paper.Right - paper.Left) / (paper.Bottom - paper.Top), double(s.width()) / s.height(), 0.01);

    // A chart printing proportionally takes its computed margins first;
    // with no chart the rectangle is 15 % inside.
    p.printer.Width = 2480, p.printer.Height = 3508;
    p.chart.SetPrintProportional(true);
    // These values differ from each other and from any sensible result, so a layout that skipped
    // the calculation would show.
    p.chart.PrintMargins = {1, 2, 3, 4};
    p.panel.LayOut();
    EXPECT_EQ(Str(p.chart.PrintMargins), Str(p.chart.CalcProportionalMargins()));
    // Back in portrait the paper is (115, 30)-(285, 270) again, so the rectangle without a chart
    // can be compared with the one that 15 % margins gave above.
    p.panel.SetOrientation(ppoPortrait);
    p.panel.SetPanel(nullptr);
    p.panel.LayOut();
    EXPECT_EQ(p.panel.Panel(), nullptr);
    EXPECT_EQ(Str(p.panel.ChartRectOf(nullptr)), "141,66,259,234");
}

TEST(PreviewPanel, HitTestFindsCornersBeforeEdges) {
    Preview p;
    // The chart rectangle is (141, 66)-(259, 234).
    struct Case {
        int x, y;
        TPreviewDrag all, moveOnly, nothing;
    };
    // An edge is caught up to 4 pixels away: 137 is 4 left of 141 and hits, 135 is 6 away and
    // misses. Five pixels inside the corner, at (146, 71), the press already moves the whole
    // chart. The three results stand for both permissions, moving only, and none.
    const Case cases[] = {
        {141, 66, pdTopLeft, pdNone, pdNone},     {144, 69, pdTopLeft, pdNone, pdNone},
        {143, 232, pdBottomLeft, pdNone, pdNone}, {259, 66, pdTopRight, pdNone, pdNone},
        {255, 237, pdBottomRight, pdNone, pdNone}, {137, 150, pdLeft, pdNone, pdNone},
        {263, 150, pdRight, pdNone, pdNone},      {200, 62, pdTop, pdNone, pdNone},
        {200, 238, pdBottom, pdNone, pdNone},     {200, 150, pdMove, pdMove, pdNone},
        {146, 71, pdMove, pdMove, pdNone},        {135, 150, pdNone, pdNone, pdNone},
        {200, 20, pdNone, pdNone, pdNone},
    };
    for (const Case& c : cases) {
        // Both flags are set again for each point because the checks below switch them off one
        // after the other.
        p.panel.AllowResize = p.panel.AllowMove = true;
        EXPECT_EQ(p.panel.HitTest(c.x, c.y), c.all) << c.x << "," << c.y;
        p.panel.AllowResize = false;
        EXPECT_EQ(p.panel.HitTest(c.x, c.y), c.moveOnly) << c.x << "," << c.y << " without resizing";
        p.panel.AllowMove = false;
        EXPECT_EQ(p.panel.HitTest(c.x, c.y), c.nothing) << c.x << "," << c.y << " without moving";
    }
}

TEST(PreviewPanel, DragsChangeTheMarginsOrAreRefused) {
    struct Case {
        const char* what;
        int downX, downY, toX, toY;
        const char* rect;
    };
    // Paper (115, 30)-(285, 270), chart (141, 66)-(259, 234).
    const Case cases[] = {
        {"left edge in", 141, 150, 130, 150, "130,66,259,234"},
        {"left edge past the right one", 141, 150, 270, 150, "141,66,259,234"},
        {"left edge off the paper", 141, 150, 110, 150, "141,66,259,234"},
        {"right edge onto the paper's", 259, 150, 285, 150, "141,66,285,234"},
        {"top edge up", 200, 66, 200, 40, "141,40,259,234"},
        {"bottom edge above the top", 200, 234, 200, 60, "141,66,259,234"},
        {"bottom-right corner", 259, 234, 270, 250, "141,66,270,250"},
        {"corner with one edge refused", 141, 66, 100, 50, "141,66,259,234"},
        {"corner with one edge past", 141, 66, 262, 50, "141,66,259,234"},
        {"moved", 200, 150, 210, 160, "151,76,269,244"},
        {"moved against the paper's edge", 200, 150, 220, 150, "161,66,279,234"},
        {"moved onto the paper's right edge: shrinks there", 200, 150, 240, 150, "181,66,285,234"},
    };
    for (const Case& c : cases) {
        Preview p;
        p.chart.SetPrintProportional(true);
        p.panel.LayOut();
        p.chart.PrintMargins = {15, 15, 15, 15};
        p.chart.SetPrintProportional(false);
        p.panel.LayOut();
        // The layout above ran with proportional printing off, so the chart sits at exactly 15 %.
        // The flag is switched on only now, without another layout, which would replace those
        // margins; it has to be on for the drag to be seen clearing it.
        p.chart.SetPrintProportional(true);
        std::vector<std::string> heard;
        p.panel.OnChangeMargins = [&](void* sender, bool disable, const TRect& m) {
            EXPECT_EQ(sender, &p.panel);
            heard.push_back((disable ? "off " : "on ") + Str(m));
        };
        p.panel.MouseDown(mbLeft, {}, c.downX, c.downY);
        p.panel.MouseMove({}, c.toX, c.toY);
        p.panel.MouseUp(mbLeft, {}, c.toX, c.toY);
        EXPECT_EQ(p.panel.Dragging(), pdNone);
        const TRect r = p.panel.PreviewChartRect();
        EXPECT_EQ(Str(r), c.rect) << c.what;
        // The paper reaches from 115 to 285 in x, and all targets are inside it in y, so x alone
        // tells whether the mouse left the paper. A target on the edge itself, 285, still counts
        // as inside.
        if (c.toX < 115 || c.toX > 285) {
            EXPECT_TRUE(heard.empty()) << c.what << ": off the paper the mouse does nothing";
            continue;
        }
        const TRect paper = p.panel.PaperRect();
        const int pw = paper.Right - paper.Left, ph = paper.Bottom - paper.Top;
        // Margins are whole percentages of the paper's size. For "moved", the left one is 36 of
        // 170, or 21 %, the top one 46 of 240, or 19 %, and the right one 16 of 170, or 9 %.
        const TRect m{MulDiv(r.Left - paper.Left, 100, pw), MulDiv(r.Top - paper.Top, 100, ph),
                      MulDiv(paper.Right - r.Right, 100, pw), MulDiv(paper.Bottom - r.Bottom, 100, ph)};
        EXPECT_EQ(Str(p.chart.PrintMargins), Str(m)) << c.what;
        EXPECT_FALSE(p.chart.PrintProportional()) << c.what;
        // A whole drag gives a single report. It comes even when an edge was pulled past its
        // opposite and the rectangle stayed as it was, as long as the mouse was over the paper.
        EXPECT_EQ(heard, std::vector<std::string>{"off " + Str(m)}) << c.what;
    }
}

QImage Rendered(TPlotPreviewPanel& panel) { return panel.RenderToBitmap(clWhite, panel.PanelRect()); }

TEST(PreviewPanel, DrawsThePaperTheChartAndTheFrame) {
    Preview p;
    p.chart.PrintMargins = {20, 20, 20, 20};
    const QImage image = Rendered(p.panel);
    image.save(QString::fromStdString(test::OutputPath("preview_panel.png")));
    const TRect paper = p.panel.PaperRect(), r = p.panel.PreviewChartRect();
    EXPECT_EQ(Str(r), "149,78,251,222");
    EXPECT_EQ(image.pixel(paper.Left + 3, paper.Top + 3), qRgb(255, 255, 255)) << "white paper";
    EXPECT_EQ(image.pixel(paper.Left, 150), qRgb(0, 0, 0)) << "its black edge";
    EXPECT_EQ(image.pixel(paper.Right + 1, 150), qRgb(128, 128, 128)) << "its shadow";
    EXPECT_EQ(image.pixel((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2), qRgb(0, 0, 255)) << "the chart's middle";
    int frame = 0;
    for (int x = r.Left; x < r.Left + 3; ++x) frame += image.pixel(x, (r.Top + r.Bottom) / 2) == qRgb(0, 0, 0);
    EXPECT_GT(frame, 0) << "the chart's frame";
    // Dotted margin lines run across the paper, every other pixel.
    int dots = 0;
    // Half of 240 is 120 and the tolerance is 144 / 2 + 2 = 74, so a missing line with 0 dark
    // pixels fails, and so does a solid one with 239.
    for (int y = paper.Top + 1; y < paper.Bottom; ++y) dots += qGray(image.pixel(r.Left - 1, y)) < 128;
    EXPECT_NEAR(dots, (paper.Bottom - paper.Top) / 2, (r.Bottom - r.Top) / 2 + 2);

    // Nothing of the chart without the image; no frame with an invisible pen.
    p.panel.SetShowImage(false);
    p.panel.Margins().SetVisible(false);
    const QImage bare = Rendered(p.panel);
    EXPECT_EQ(bare.pixel((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2), qRgb(255, 255, 255));
    EXPECT_EQ(bare.pixel(r.Left - 1, paper.Top + 2), qRgb(255, 255, 255));

    // As a bitmap the chart looks the same.
    p.panel.SetShowImage(true);
    p.panel.SetAsBitmap(true);
    const QImage bitmap = Rendered(p.panel);
    EXPECT_EQ(bitmap.pixel((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2), qRgb(0, 0, 255));
}

TEST(PreviewPanel, TheMarginsFrameDrawnTwiceIsGone) {
    Preview p;
    p.panel.Margins().SetVisible(false);
    QImage image = Rendered(p.panel);
    const QImage before = image.copy();
    p.panel.Margins().SetVisible(true);
    // The panel's canvas is pointed at the image for one call only. The former device is put back
    // before the local one is destroyed, or the canvas would keep a dangling pointer. The painter
    // ends with the lambda too, so the image can be compared afterwards.
    auto frame = [&] {
        TCanvas painter(&image);
        TQtDevice device(painter);
        TPlotDevice* resting = p.panel.Canvas().AttachDevice(&device);
        p.panel.DrawMarginsFrame();
        p.panel.Canvas().AttachDevice(resting);
    };
    frame();
    EXPECT_NE(image, before) << "the frame shows";
    frame();
    EXPECT_EQ(image, before);
}

TEST(PreviewPanel, AChartFreedLeavesTheList) {
    Preview p;
    auto* second = new SmallChart;
    p.panel.SetPanel(second);
    // The panel itself is not accepted as one of its charts: the list still holds just the two
    // real ones, in the order they were given.
    p.panel.SetPanel(&p.panel);
    EXPECT_EQ(p.panel.Charts(), (std::vector<TCustomPlotPanel*>{&p.chart, second}));
    delete second;
    EXPECT_EQ(p.panel.Charts(), (std::vector<TCustomPlotPanel*>{&p.chart}));
    {
        // Setting null empties the list first, so the chart about to go is its only entry. Leaving
        // the block destroys it, and the list has to end up empty and still be drawable.
        SmallChart gone;
        p.panel.SetPanel(nullptr);
        p.panel.SetPanel(&gone);
    }
    EXPECT_TRUE(p.panel.Charts().empty());
    EXPECT_NO_THROW(Rendered(p.panel));
}

TEST(PreviewPanel, PrintsEveryChartOnOnePage) {
    Preview p;
    p.chart.SetName("Chart1");
    p.chart.PrintMargins = {10, 20, 30, 40};
    int afterDraw = 0;
    // The handler counts only while a job is open, so a call after EndDoc would leave the count at
    // 0.
    p.panel.OnAfterDraw = [&](void*) { afterDraw += p.printer.Printing() ? 1 : 0; };
    p.panel.Print();
    EXPECT_EQ(p.printer.Log, (std::vector<std::string>{"BeginDoc Chart1", "EndDoc"}));
    EXPECT_EQ(afterDraw, 1) << "before the job ends";
    // The chart's frame at 10 % of the width, its block in the middle.
    int left = -1;
    // The page is 2480 wide, so the 10 % margin puts the frame at 248. Row 1400 lies between the
    // chart's top at 20 %, or 702, and its bottom at 60 %, or 2105, so the scan is sure to cross
    // the left side.
    for (int x = 0; x < 1240 && left < 0; ++x)
        if (p.printer.Page.pixel(x, 1400) != qRgb(255, 255, 255)) left = x;
    EXPECT_NEAR(left, 248, 2);
    EXPECT_EQ(p.printer.Page.pixel((248 + 1736) / 2, (702 + 2105) / 2), qRgb(0, 0, 255));

    p.panel.Title = "My job";
    p.printer.Log.clear();
    p.panel.Print();
    EXPECT_EQ(p.printer.Log.front(), "BeginDoc My job");

    // A drawing that fails aborts the job; no printer starts none.
    p.printer.Log.clear();
    // The exception has to reach the caller of Print, but only after the open job has been
    // aborted.
    p.panel.OnAfterDraw = [](void*) { throw ChartException("drawing failed"); };
    EXPECT_THROW(p.panel.Print(), ChartException);
    EXPECT_EQ(p.printer.Log, (std::vector<std::string>{"BeginDoc My job", "Abort"}));
    // Without the handler, the exception expected next can only come from the missing printer.
    p.panel.OnAfterDraw = nullptr;
    p.printer.Log.clear();
    p.printer.Width = p.printer.Height = 0;
    try {
        p.panel.Print();
        ADD_FAILURE() << "printed without a printer";
    } catch (const ChartException& e) {
        EXPECT_STREQ(e.what(), "No default printer installed.");
    }
    EXPECT_TRUE(p.printer.Log.empty());
}

} // namespace
} // namespace sx::previewpanel_test
