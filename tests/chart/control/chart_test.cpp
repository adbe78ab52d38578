// The chart's own parts: what it is made with, what it copies and
// publishes, the order of titles and legend, axis names, and two drawings
// saved to test-output/ and probed.
#include "chart/base/chartmessages.h"
#include "chart/control/charttest.h"
#include "chart/types/bar.h"
#include "chart/types/line.h"
#include "chart/types/pie.h"

#include <QImage>
#include <QProcess>
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>

namespace sx::chart_test {
namespace {

using test::TTraceChart;

// Nothing is set between the construction and the checks, so each expectation reads a default.
// Other tests lean on these values: the tests of the shadow and of the copied settings start from
// them.
TEST(Chart, IsMadeWithItsTitlesWallsAndLegend) {
    TTraceChart chart;
    EXPECT_EQ(chart.ScrollMouseButton(), mbRight);
    EXPECT_TRUE(chart.AxisScalesRestored);
    EXPECT_EQ(chart.Title().Text().Count(), 0);
    EXPECT_TRUE(chart.Title().OnTop());
    EXPECT_TRUE(chart.Title().Transparent());
    EXPECT_EQ(chart.Title().Font().Color(), clBlue);
    EXPECT_EQ(chart.Title().Alignment(), taCenter);
    EXPECT_FALSE(chart.Foot().OnTop());
    EXPECT_EQ(chart.SubFoot().Font().Color(), clRed);
    EXPECT_TRUE(chart.Foot().Font().Style().Contains(fsItalic));
    EXPECT_EQ(chart.SubTitle().Font().Color(), clBlue);
    const TChartLegend& legend = chart.Legend();
    EXPECT_EQ(legend.Alignment(), laRight);
    EXPECT_EQ(legend.Color(), clWhite);
    EXPECT_EQ(legend.TopPos(), 10);
    EXPECT_EQ(legend.MaxNumRows(), 10);
    EXPECT_EQ(legend.TextStyle(), ltsLeftValue);
    EXPECT_FALSE(legend.Transparent());
    EXPECT_EQ(chart.Legend().Shadow().Size(), 3);
    EXPECT_FALSE(chart.Legend().DividingLines().Visible());
    EXPECT_EQ(chart.Legend().Symbol().Width(), 20);
    // Gradient() is asked for its address so that the cast yields null on a wrong type instead of
    // throwing. The ASSERT then ends the test before the pointer is used.
    auto* gradient = dynamic_cast<TChartLegendGradient*>(&chart.Legend().Gradient());
    ASSERT_NE(gradient, nullptr);
    EXPECT_EQ(gradient->Direction(), gdRightLeft);
    EXPECT_EQ(gradient->StartColor(), clSilver);
    EXPECT_EQ(gradient->EndColor(), clWhite);
    // Frame is the back wall's pen.
    EXPECT_EQ(&chart.Frame(), &chart.BackWall().Pen());
}

// The properties are looked up and written by name, then read back through the ordinary accessors,
// so a name bound to the wrong part would show up.
TEST(Chart, PublishesItsPartsAndWritesAssignIntoThem) {
    TTraceChart chart;
    const TClassInfo& info = chart.ClassType();
    for (const char* name : {"BackWall", "BottomWall", "Foot", "Frame", "LeftWall", "Legend", "RightWall",
                             "ScrollMouseButton", "SubFoot", "SubTitle", "Title"})
        EXPECT_NE(info.FindProperty(name), nullptr) << name;
    // Panel and axis panel properties stay published beside them.
    EXPECT_NE(info.FindProperty("View3DWalls"), nullptr);
    // The button still has the mbRight it was made with, and a property at that value is not
    // reported as stored.
    EXPECT_FALSE(IsStoredProp(chart, *info.FindProperty("ScrollMouseButton")));
    TChartPen pen;
    pen.SetColor(clRed);
    pen.SetWidth(2);
    SetPropValue(chart, "Frame", static_cast<TObject*>(&pen));
    EXPECT_EQ(chart.BackWall().Pen().Color(), clRed);
    EXPECT_EQ(chart.BackWall().Pen().Width(), 2);
    TChartLegend legend;
    legend.SetAlignment(laBottom);
    SetPropValue(chart, "Legend", static_cast<TObject*>(&legend));
    EXPECT_EQ(chart.Legend().Alignment(), laBottom);
    // The local legend was made without a chart. That the chart's legend still answers &chart
    // shows that only the settings came over and the link to its own chart was kept.
    EXPECT_EQ(chart.Legend().Chart(), &chart);
}

// Each setting checked below is first changed in the source, while the target stays as it was
// made. The scroll button, for example, goes from mbRight to mbMiddle, so a member left out of
// Assign fails its check.
TEST(Chart, AssignCopiesTitlesWallsLegendAndScrollButton) {
    TTraceChart source, chart;
    source.Title().Text().Add("Histogram");
    source.SubFoot().SetAlignment(taLeftJustify);
    source.BackWall().SetColor(clYellow);
    source.RightWall().SetVisible(true);
    source.Legend().SetInverted(true);
    source.Legend().Symbol().SetWidthUnits(lcsPixels);
    source.SetScrollMouseButton(mbMiddle);
    source.SetAxisBehind(false);
    chart.Assign(source);
    // Text() ends each line with CR LF, the last one too, so one added line reads back with the
    // break behind it.
    EXPECT_EQ(chart.Title().Text().Text(), "Histogram\r\n");
    EXPECT_EQ(chart.SubFoot().Alignment(), taLeftJustify);
    EXPECT_EQ(chart.BackWall().Color(), clYellow);
    EXPECT_TRUE(chart.RightWall().Visible());
    EXPECT_TRUE(chart.Legend().Inverted());
    EXPECT_EQ(chart.Legend().Symbol().WidthUnits(), lcsPixels);
    EXPECT_EQ(chart.ScrollMouseButton(), mbMiddle);
    // The axis panel's settings come along.
    EXPECT_FALSE(chart.AxisBehind());
}

TEST(Chart, AxisDisplayNameIsItsTitleElseItsKind) {
    TTraceChart chart;
    // The test never deletes this axis. Being horizontal and on the other side, it has to be
    // called "Top Axis" like the built-in one: an untitled axis is named by its direction and
    // side, not by which object it is.
    TChartAxis* custom = chart.AddCustomAxis();
    custom->SetHorizontal(true);
    custom->SetOtherSide(true);
    struct TCase {
        TChartAxis* Axis;
        std::string Name;
    };
    const TCase cases[] = {
        {&chart.LeftAxis(), "Left Axis"},     {&chart.RightAxis(), "Right Axis"}, {&chart.TopAxis(), "Top Axis"},
        {&chart.BottomAxis(), "Bottom Axis"}, {&chart.DepthAxis(), "Depth Axis"}, {custom, "Top Axis"},
    };
    for (const TCase& c : cases) {
        // The old content makes sure that the name replaces the string. Appending would give
        // "oldLeft Axis" and fail.
        std::string text = "old";
        chart.GetAxisDisplayName(c.Axis, text);
        EXPECT_EQ(text, c.Name);
    }
    // A caption takes precedence over the kind: the same axis was "Bottom Axis" in the loop above.
    chart.BottomAxis().Title().SetCaption("Level");
    std::string text;
    chart.GetAxisDisplayName(&chart.BottomAxis(), text);
    EXPECT_EQ(text, "Level");
}

// An empty chart answers null, and an inactive series is passed over, so callers must allow for
// null even where series exist.
TEST(Chart, FirstActiveSeriesAndChildren) {
    TTraceChart chart;
    EXPECT_EQ(chart.FirstActiveSeries(), nullptr);
    TChartSeries* a = chart.NewSeries("a");
    TChartSeries* b = chart.NewSeries("b");
    a->SetActive(false);
    EXPECT_EQ(chart.FirstActiveSeries(), b);
    std::vector<TComponent*> children;
    // The children are the series alone, in the order they were added. The inactive one is among
    // them, unlike in FirstActiveSeries, and the chart's axes, walls and legend are not reported.
    chart.GetChildren([&](TComponent* c) { children.push_back(c); }, nullptr);
    EXPECT_EQ(children, (std::vector<TComponent*>{a, b}));
}

// A side legend is placed before the titles (it spans the full height), a
// top one after them (below the titles); with nothing to list it is not
// drawn.
// Any stored or set integer draws: sums with huge sizes and positions are
// made in 64 bits and clamped to the device (the sanitizer build stops on
// a signed overflow).
TEST(Chart, HugeIntegerSettingsDrawWithoutOverflow) {
    using Set = void (*)(TTraceChart&, TChartSeries&, int);
    // Each row is a lambda without captures, which converts to the plain function pointer Set. It
    // gets the chart, the series and the value and uses what it needs, so a further setting takes
    // only a further row here.
    const struct {
        const char* what;
        Set set;
    } settings[] = {
        {"mark position",
         [](TTraceChart&, TChartSeries& s, int v) {
             // Entry 1 lies within the three points, which are added before the setter runs.
             TSeriesMarkPosition& p = s.Marks().Positions().Make(1);
             p.Custom = true;
             p.LeftTop = {v, v};
             p.Width = p.Height = v;
             // ~v equals -v - 1, so it turns the sign without overflowing, where -v would overflow
             // for the smallest int. With v = 2147483647 the arrow runs from there to -2147483648,
             // and its extent no longer fits an int.
             p.ArrowFrom = p.ArrowTo = {v, ~v};
         }},
        {"legend symbol and margins",
         [](TTraceChart& c, TChartSeries&, int v) {
             c.Legend().Symbol().SetWidthUnits(lcsPixels);
             c.Legend().Symbol().SetWidth(v);
             c.Legend().SetHorizMargin(v);
             c.Legend().SetVertMargin(v);
         }},
        {"legend position and spacing",
         [](TTraceChart& c, TChartSeries&, int v) {
             c.Legend().SetTopPos(v);
             c.Legend().SetVertSpacing(v);
             c.Legend().SetColorWidth(v);
             c.Legend().SetMaxNumRows(v);
         }},
        {"legend shadow and frame",
         [](TTraceChart& c, TChartSeries&, int v) {
             c.Legend().Shadow().SetHorizSize(v);
             // The complement again: the two shadow offsets have opposite signs, so one drawing
             // tries both directions.
             c.Legend().Shadow().SetVertSize(~v);
             c.Legend().Pen().SetWidth(v);
             c.Legend().SetBevelWidth(v);
         }},
        {"wall sizes",
         [](TTraceChart& c, TChartSeries&, int v) {
             c.BackWall().SetSize(v);
             c.LeftWall().SetSize(v);
             c.BottomWall().SetSize(v);
         }},
        {"title shadow and frame",
         [](TTraceChart& c, TChartSeries&, int v) {
             c.Title().Shadow().SetHorizSize(v);
             c.Title().Shadow().SetVertSize(v);
             c.Title().Pen().SetWidth(v);
             c.Title().SetBevelWidth(v);
         }},
        {"panel shadow",
         [](TTraceChart& c, TChartSeries&, int v) {
             c.Shadow().SetHorizSize(v);
             c.Shadow().SetVertSize(v);
         }},
        {"callout and mark frame",
         [](TTraceChart&, TChartSeries& s, int v) {
             s.Marks().Callout().SetLength(v);
             s.Marks().Callout().SetDistance(v);
             s.Marks().Callout().SetArrowHeadSize(v);
             s.Marks().Shadow().SetHorizSize(v);
             s.Marks().Frame().SetWidth(v);
         }},
        {"tick lengths",
         [](TTraceChart& c, TChartSeries&, int v) {
             // One vertical and one horizontal axis, so the lengths enter sums in y as well as in
             // x.
             for (TChartAxis* a : {&c.LeftAxis(), &c.BottomAxis()}) {
                 a->SetTickLength(v);
                 a->SetTickInnerLength(v);
                 a->SetMinorTickLength(v);
             }
         }},
        {"axis offsets",
         [](TTraceChart& c, TChartSeries&, int v) {
             // Both ends get v. For the largest int the two offsets together make 4294967294,
             // which needs more than 32 bits.
             for (TChartAxis* a : {&c.LeftAxis(), &c.BottomAxis()}) {
                 a->SetMinimumOffset(v);
                 a->SetMaximumOffset(v);
             }
         }},
    };
    // Besides the two limits there are values that fit easily but overflow when doubled: 1 << 30
    // gives 2147483648, one more than the largest int, and -(1 << 30) - 1 gives -2147483650, two
    // below the smallest.
    const int huge[] = {std::numeric_limits<int>::max(), std::numeric_limits<int>::min(), 1 << 30, -(1 << 30) - 1};
    const TClassInfo* kinds[] = {&TLineSeries::StaticClass(), &TBarSeries::StaticClass(),
                                 &THorizBarSeries::StaticClass(), &TPieSeries::StaticClass()};
    // Ten settings, four kinds of series, two views and four values make 320 charts. Each is made
    // anew, so a huge value cannot carry over into the next combination.
    for (const auto& setting : settings)
        for (const TClassInfo* kind : kinds)
            for (const bool view3D : {false, true})
                for (const int v : huge) {
                    SCOPED_TRACE(std::string(setting.what) + ", " + kind->Name + (view3D ? ", 3D " : ", flat ") +
                                 std::to_string(v));
                    TTraceChart chart;
                    chart.SetView3D(view3D);
                    chart.Legend().SetVisible(true);
                    chart.Title().Text().Add("Title");
                    // The cast is valid because all the classes in kinds are series; a class of
                    // another sort must not be added there. The test does not delete the series
                    // after handing it to the chart.
                    auto* s = static_cast<TChartSeries*>(kind->Create());
                    s->SetParentChart(&chart);
                    for (int i = 0; i < 3; ++i) s->AddXYPoint(i, i + 1);
                    s->Marks().SetVisible(true);
                    // A setter may refuse a value by throwing, which counts as a pass; what it
                    // accepts must then draw. Settings that follow the throwing one in the same
                    // lambda go untried for that value.
                    try {
                        setting.set(chart, *s, v);
                    } catch (const std::exception&) {
                        continue; // refused: nothing to draw
                    }
                    EXPECT_NO_THROW(chart.Draw());
                }
}

// The order is read from the logged texts: whichever of title and legend is drawn first writes
// first. The title is one text and the legend one per series, so two series give 3 texts, and a
// chart without series gives 1.
TEST(Chart, LegendGoesBeforeOrAfterTheTitlesByItsSide) {
    struct TCase {
        TLegendAlignment Alignment;
        bool Series;
        // BelowTitle expects the title's text first and, for a drawn legend, its box beneath the
        // title's. Drawn is false where there are no series to list.
        bool BelowTitle, Drawn;
    };
    const TCase cases[] = {{laRight, true, false, true}, {laTop, true, true, true}, {laRight, false, false, false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(int(c.Alignment));
        TTraceChart chart;
        if (c.Series) {
            chart.NewSeries("a");
            chart.NewSeries("b");
        }
        chart.Title().Text().Add("Histogram");
        chart.Legend().SetAlignment(c.Alignment);
        // Only the titles and the legend are drawn here, so no axis labels get into the count of
        // texts.
        chart.Draw([&] { chart.DrawTitlesAndLegend(true); });
        const std::vector<std::string> texts = chart.Trace.Calls("TextOut");
        EXPECT_EQ(texts.size(), c.Drawn ? 3u : 1u);
        if (!c.Drawn) continue;
        EXPECT_EQ(texts[0].find("Histogram") != std::string::npos, c.BelowTitle);
        if (c.BelowTitle) {
            // y grows downwards, so the greater Top is the lower one on the screen.
            EXPECT_GT(chart.Legend().ShapeBounds.Top, chart.Title().ShapeBounds.Bottom);
        }
    }
}

// ---------------------------------------------------------------- pictures

bool IsBlue(QRgb p) { return qBlue(p) > 150 && qRed(p) < 100 && qGreen(p) < 100; }
// The margins accept slightly blended pixels but not pale edges: (200, 80, 80) counts as red,
// while red half mixed with white, (255, 128, 128), does not. No pixel can pass two of the three
// tests.
bool IsRed(QRgb p) { return qRed(p) > 150 && qGreen(p) < 100 && qBlue(p) < 100; }
bool IsBlack(QRgb p) { return qRed(p) < 60 && qGreen(p) < 60 && qBlue(p) < 60; }

// The bounds of the pixels within area that match.
QRect Found(const QImage& image, const QRect& area, bool (*match)(QRgb)) {
    // Uniting a null rectangle with another gives the other, so the first match sets the bounds
    // and no match leaves isEmpty() true. Matches at (3, 4) and (7, 2) give left 3, top 2, right 7
    // and bottom 4.
    QRect found;
    // QRect's bottom() and right() are the last row and column inside it, hence <=. The area must
    // lie within the image.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (match(image.pixel(x, y))) found |= QRect(x, y, 1, 1);
    return found;
}

// Lets the external program identify read the saved file and compares its size, given as "width
// height". ASSERT and GTEST_SKIP leave only this function, not its caller, and a skip marks the
// whole test as skipped. The callers therefore make this their last step.
void ExpectReadBack(const QString& file, const char* size) {
    QProcess identify;
    identify.start("identify", {"-format", "%w %h", file});
    if (!identify.waitForStarted(5000)) GTEST_SKIP() << "no identify";
    ASSERT_TRUE(identify.waitForFinished(10000));
    EXPECT_EQ(identify.readAllStandardOutput().trimmed().toStdString(), size);
}

TEST(ChartPictures, TitleFootAndBackWallFrame) {
    TTraceChart chart;
    chart.Title().Text().Add("Histogram");
    chart.Foot().Text().Add("foot");
    // The frame alone: no axis line lies over it.
    chart.SetAxisVisible(false);
    const QImage image = chart.RenderToBitmap(clWhite, chart.PanelRect());
    // The positions below, such as 200 for the centre and 250 for the lower edge, rest on this
    // size, so the test stops if it differs.
    ASSERT_EQ(image.size(), QSize(400, 250));
    const QString file = test::OutputFile("chart_title.png");
    ASSERT_TRUE(image.save(file));
    // Read after the rendering, which lays out the plot.
    const TRect plot = chart.ChartRect;

    // "Histogram" in blue, centred above the plot.
    const QRect title = Found(image, QRect(0, 0, 400, plot.Top), IsBlue);
    ASSERT_FALSE(title.isEmpty());
    EXPECT_NEAR(title.center().x(), 200, 3);
    EXPECT_GT(title.width(), 30);
    // "foot" in red, centred below it.
    const QRect foot = Found(image, QRect(0, plot.Bottom + 2, 400, 250 - plot.Bottom - 2), IsRed);
    ASSERT_FALSE(foot.isEmpty());
    EXPECT_NEAR(foot.center().x(), 200, 3);
    // The title's blue must not turn up below the plot. The area starts two rows under
    // plot.Bottom, clear of the frame's line, and ends at row 249, the last of the image.
    EXPECT_TRUE(Found(image, QRect(0, plot.Bottom + 2, 400, 250 - plot.Bottom - 2), IsBlue).isEmpty());

    // The back wall's frame: one black pixel wide on every side.
    const int midX = (plot.Left + plot.Right) / 2, midY = (plot.Top + plot.Bottom) / 2;
    // The frame lies on plot.Right and plot.Bottom themselves, so both ends are included. Every
    // seventh pixel is enough of a sample.
    for (int x = plot.Left; x <= plot.Right; x += 7) {
        EXPECT_TRUE(IsBlack(image.pixel(x, plot.Top))) << x;
        EXPECT_TRUE(IsBlack(image.pixel(x, plot.Bottom))) << x;
    }
    for (int y = plot.Top; y <= plot.Bottom; y += 7) {
        EXPECT_TRUE(IsBlack(image.pixel(plot.Left, y))) << y;
        EXPECT_TRUE(IsBlack(image.pixel(plot.Right, y))) << y;
    }
    // One pixel to either side of each line, taken at the middle of the sides, where the adjoining
    // sides of the frame are far away.
    for (QPoint p : {QPoint(midX, plot.Top - 1), QPoint(midX, plot.Top + 1), QPoint(midX, plot.Bottom - 1),
                     QPoint(midX, plot.Bottom + 1), QPoint(plot.Left - 1, midY), QPoint(plot.Left + 1, midY),
                     QPoint(plot.Right - 1, midY), QPoint(plot.Right + 1, midY)})
        EXPECT_FALSE(IsBlack(image.pixel(p))) << p.x() << "," << p.y();

    // The foot is written in italics.
    chart.Draw();
    const std::vector<std::string>& log = chart.Trace.Log();
    const auto foottext = std::find_if(log.begin(), log.end(), [](auto& l) { return l.find("\"foot\"") != std::string::npos; });
    ASSERT_NE(foottext, log.end());
    // The reversed search begins with the entry just before the text, so it finds the last font
    // selected ahead of it, the one the foot is written with.
    const auto font = std::find_if(std::make_reverse_iterator(foottext), log.rend(),
                                   [](auto& l) { return l.rfind("SelectFont(", 0) == 0; });
    ASSERT_NE(font, log.rend());
    EXPECT_NE(font->find("italic"), std::string::npos) << *font;
    ExpectReadBack(file, "400 250");
}

TEST(ChartPictures, LegendAtTheRightWithFrameShadowAndSymbols) {
    TTraceChart chart;
    chart.NewSeries("Red", clRed);
    chart.NewSeries("Blue", clBlue);
    const QImage image = chart.RenderToBitmap(clWhite, chart.PanelRect());
    ASSERT_EQ(image.size(), QSize(400, 250));
    const QString file = test::OutputFile("legend_right.png");
    ASSERT_TRUE(image.save(file));
    // Unlike the plot's edges in the test above, Right and Bottom here lie one past the frame: its
    // last column is r.Right - 1 and its last row r.Bottom - 1.
    const TRect r = chart.Legend().ShapeBounds;

    // 10 % down, at the right, right of the plot.
    EXPECT_EQ(r.Top, 25);
    EXPECT_GT(r.Left, 300);
    // The first drawing already keeps 3 % of the 374-pixel wide chart
    // rectangle between plot and legend.
    EXPECT_EQ(chart.ChartRect.Right, r.Left - 11);
    // The black frame around a white box.
    const int midX = (r.Left + r.Right) / 2;
    EXPECT_TRUE(IsBlack(image.pixel(midX, r.Top)));
    EXPECT_TRUE(IsBlack(image.pixel(midX, r.Bottom - 1)));
    EXPECT_TRUE(IsBlack(image.pixel(r.Left, r.Top + 5)));
    EXPECT_TRUE(IsBlack(image.pixel(r.Right - 1, r.Top + 5)));
    EXPECT_EQ(image.pixel(r.Right - 3, r.Top + 2), qRgb(255, 255, 255));
    // The shadow: black beyond the frame on the right and below, offset
    // from the corner, and nothing further out.
    EXPECT_TRUE(IsBlack(image.pixel(r.Right + 1, r.Bottom - 2)));
    EXPECT_TRUE(IsBlack(image.pixel(midX, r.Bottom + 1)));
    // The default shadow size is 3, so the shadow begins about three rows below the box's top. One
    // row down, the column right of the frame is still free, and five pixels out is past the
    // shadow's end.
    EXPECT_FALSE(IsBlack(image.pixel(r.Right + 1, r.Top + 1)));
    EXPECT_FALSE(IsBlack(image.pixel(r.Right + 5, (r.Top + r.Bottom) / 2)));
    EXPECT_FALSE(IsBlack(image.pixel(midX, r.Bottom + 5)));

    // One symbol per row: red in the first, blue in the second, each left
    // of its title's dark text.
    const QRect inside(r.Left + 1, r.Top + 1, r.Right - r.Left - 2, r.Bottom - r.Top - 2);
    // The search area leaves out the black frame and the shadow. The titles are dark, so red and
    // blue pixels come from the symbols.
    const QRect red = Found(image, inside, IsRed), blue = Found(image, inside, IsBlue);
    ASSERT_FALSE(red.isEmpty());
    ASSERT_FALSE(blue.isEmpty());
    // The rows do not overlap, and the symbols start in the same column.
    EXPECT_LT(red.bottom(), blue.top());
    EXPECT_EQ(red.left(), blue.left());
    // Starts two columns past the last red one, to keep clear of the symbol's edge, and ends one
    // column short of the inside's right side.
    const QRect text = Found(image, QRect(red.right() + 2, inside.top(), inside.right() - red.right() - 2,
                                           inside.height()),
                             IsBlack);
    ASSERT_FALSE(text.isEmpty());
    // The bounds cover both titles together: they begin no lower than the red symbol's end and
    // finish no higher than the blue one's start, so there is text in both rows.
    EXPECT_LE(text.top(), red.bottom());
    EXPECT_GE(text.bottom(), blue.top());
    // Letters on the white box, not in black boxes of their own.
    int dark = 0;
    for (int y = text.top(); y <= text.bottom(); ++y)
        for (int x = text.left(); x <= text.right(); ++x) dark += IsBlack(image.pixel(x, y));
    // Letters fill a small part of their bounds, while a black block would fill nearly all of
    // them. For bounds of 60 x 30 pixels, fewer than 600 may be dark.
    EXPECT_LT(dark, text.width() * text.height() / 3);
    ExpectReadBack(file, "400 250");
}

} // namespace
} // namespace sx::chart_test
