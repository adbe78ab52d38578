// The chart's mouse, through Qt's events: zoom by dragging and its undo,
// the rubber band, animated zooms, panning, the wheel, and clicks routed to
// the part under the mouse.
#include "chart/base/plotutils.h"
#include "chart/chartenv.h"
#include "chart/control/chart.h"

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <algorithm>

namespace sx::chartmouse_test {
namespace {

// Its points answer inside Box.
class TBoxSeries : public TChartSeries {
public:
    // A test places this rectangle by hand after the layout, so hits depend on it and not on where
    // the points are drawn.
    TRect Box{0, 0, 0, 0};
    int Index = 4;
    // Stands in for the series' own hit test: inside Box the answer is Index wherever the points
    // lie, and -1 means no point. A hit that reports 4 therefore came through this method or from
    // a mark numbered 4.
    int PointAtPixel(int x, int y) const override { return PointInsideRect(Box, x, y) ? Index : -1; }
};

// A flat chart of 400 x 250 with a series on the bottom and left axes and
// four fixed, different scales; laid out by one drawing.
struct TMouseChart {
    TChart chart;
    TBoxSeries* series = new TBoxSeries;
    // Raised only by the handlers the constructor installs. A test that assigns its own handler to
    // one of those events stops the matching counter.
    int Zooms = 0, Undos = 0, Scrolls = 0, Draws = 0;

    // Shows the chart by default and waits until the window is exposed, so that painting and mouse
    // events work as they do on screen. The handlers below capture this, so the fixture must stay
    // at one address while the chart lives.
    explicit TMouseChart(bool show = true) {
        test::EnsureChartLibrary();
        chart.SetView3D(false);
        chart.Legend().SetVisible(false);
        chart.resize(400, 250);
        for (int i = 0; i <= 10; ++i) series->AddXYPoint(i * 10, i * 10);
        series->SetParentChart(&chart);
        // The four ranges differ, so a scale that ends up on the wrong axis is noticed. They must
        // stay equal to Initial, in the order Scales() lists them.
        chart.BottomAxis().SetMinMax(0, 100);
        chart.LeftAxis().SetMinMax(0, 100);
        chart.TopAxis().SetMinMax(10, 20);
        chart.RightAxis().SetMinMax(-50, 50);
        chart.OnZoom = [this](void*) { ++Zooms; };
        chart.OnUndoZoom = [this](void*) { ++Undos; };
        chart.OnScroll = [this](void*) { ++Scrolls; };
        chart.OnAfterDraw = [this](void*) { ++Draws; };
        if (show) {
            chart.show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&chart));
        }
        // Tests read ChartRect, the centre and pixel values right after construction, and these
        // come from a drawing.
        LayOut();
    }
    // The positions of the current scales.
    void LayOut() {
        // The bitmap itself is dropped; the drawing is wanted for the positions it leaves in the
        // chart and its axes. Call this again after a change of scales and before converting
        // pixels.
        chart.RenderToBitmap(clWhite, chart.PanelRect());
        // repaint() paints before it returns, so no pending paint is left to run in the middle of
        // a test.
        if (chart.isVisible()) chart.repaint();
    }
    // Valid only after a drawing, and it moves when titles or a legend change the chart rectangle.
    TPoint Centre() const { return {chart.ChartXCenter, chart.ChartYCenter}; }
    // Minimum and maximum of each standard axis.
    std::vector<double> Scales() {
        // The order is bottom, left, top, right with each minimum before its maximum, so an axis
        // starts at index 0, 2, 4 or 6. Initial, ScalesOf() and the panning test rely on these
        // indices.
        std::vector<double> v;
        for (TChartAxis* a : {&chart.BottomAxis(), &chart.LeftAxis(), &chart.TopAxis(), &chart.RightAxis()}) {
            v.push_back(a->Minimum());
            v.push_back(a->Maximum());
        }
        return v;
    }
    // The scales a zoom to the rectangle (x0, y0)-(x1, y1) gives.
    std::vector<double> ScalesOf(int x0, int y0, int x1, int y1) {
        // Must run before the zoom, because ValueAtPixel converts with the scales in force at the
        // time of the call.
        auto h = [&](TChartAxis& a) { return std::vector<double>{a.ValueAtPixel(x0), a.ValueAtPixel(x1)}; };
        // Pixels grow downwards and values upwards, so the lower edge y1 gives the minimum and the
        // upper edge y0 the maximum.
        auto v = [&](TChartAxis& a) { return std::vector<double>{a.ValueAtPixel(y1), a.ValueAtPixel(y0)}; };
        std::vector<double> all;
        // Same axis order as Scales(), so that the two vectors can be compared directly.
        for (const auto& pair : {h(chart.BottomAxis()), v(chart.LeftAxis()), h(chart.TopAxis()), v(chart.RightAxis())})
            all.insert(all.end(), pair.begin(), pair.end());
        return all;
    }
    // One press, one move straight to the end and one release there. The direction from first to
    // last point decides between zoom and undo, so swapping the two points turns one into the
    // other.
    void Drag(Qt::MouseButton button, TPoint from, TPoint to) {
        QTest::mousePress(&chart, button, {}, QPoint(from.X, from.Y));
        QTest::mouseMove(&chart, QPoint(to.X, to.Y));
        QTest::mouseRelease(&chart, button, {}, QPoint(to.X, to.Y));
    }
};

// What Scales() returns before anything has moved an axis: bottom, left, top, right as the
// constructor sets them.
const std::vector<double> Initial = {0, 100, 0, 100, 10, 20, -50, 50};

TEST(ChartMouse, DraggingZoomsBeyondTheMinimumAndUndoesTowardsTheUpperLeft) {
    struct Case {
        const char* what;
        // Offsets from the chart's centre in pixels; a negative dy is a drag upwards.
        int dx, dy;
        bool zooms, undoes;
    };
    // Both sides of the band must exceed 16 pixels: 16 by 40 and 40 by 16 leave the scales alone,
    // 17 by 17 zooms. An upward drag counts as an undo whether it goes left or right.
    const Case cases[] = {
        {"down right beyond the minimum", 40, 30, true, false},
        {"exactly the minimum across", 16, 40, false, false},
        {"exactly the minimum down", 40, 16, false, false},
        {"down right by one more", 17, 17, true, false},
        {"up left", -40, -30, false, true},
        {"up right", 40, -30, false, true},
    };
    for (const Case& c : cases) {
        // A new chart for each case, so that no zoom or saved scale carries over to the next.
        TMouseChart m;
        const TPoint a = m.Centre(), b{a.X + c.dx, a.Y + c.dy};
        // Worked out before the drag, while the pixels still stand for the old scales. The
        // comparison below is exact, so the zoom has to arrive at the very same doubles.
        const std::vector<double> expected = c.zooms ? m.ScalesOf(a.X, a.Y, b.X, b.Y) : Initial;
        m.Drag(Qt::LeftButton, a, b);
        EXPECT_EQ(m.Scales(), expected) << c.what;
        EXPECT_EQ(m.Zooms, c.zooms ? 1 : 0) << c.what;
        // The undo event comes even though nothing was zoomed before; the scales then simply stay
        // at Initial.
        EXPECT_EQ(m.Undos, c.undoes ? 1 : 0) << c.what;
        EXPECT_EQ(m.chart.Zoomed, c.zooms) << c.what;
        EXPECT_FALSE(m.chart.Zoom().InProgress) << c.what;
    }

    // A drag up-left after a zoom puts the scales back.
    TMouseChart m;
    const TPoint a = m.Centre();
    m.Drag(Qt::LeftButton, a, {a.X + 50, a.Y + 40});
    // Without this check a first drag that did nothing would let the test pass, since the scales
    // would still be the initial ones.
    ASSERT_NE(m.Scales(), Initial);
    // Brings the pixel positions in line with the zoomed scales before the next drag starts.
    m.LayOut();
    m.Drag(Qt::LeftButton, {a.X + 50, a.Y + 40}, a);
    EXPECT_EQ(m.Scales(), Initial);
    EXPECT_FALSE(m.chart.Zoomed);
}

TEST(ChartMouse, ZoomDirectionsAndSettingsThatStopAZoom) {
    struct Case {
        const char* what;
        TPlotZoomDirection direction;
        bool allow;
        Qt::MouseButton button;
        bool zooms;
    };
    const Case cases[] = {
        {"horizontal: the full height", tzdHorizontal, true, Qt::LeftButton, true},
        {"vertical: the full width", tzdVertical, true, Qt::LeftButton, true},
        {"not allowed", tzdBoth, false, Qt::LeftButton, false},
        {"another button", tzdBoth, true, Qt::MiddleButton, false},
    };
    for (const Case& c : cases) {
        TMouseChart m;
        m.chart.Zoom().SetDirection(c.direction);
        m.chart.Zoom().SetAllow(c.allow);
        // 30 pixels each way is well over the minimum, so a case that does not zoom is stopped by
        // its setting or button and not by a short drag.
        const TPoint a = m.Centre(), b{a.X + 30, a.Y + 30};
        const TRect r = m.chart.ChartRect;
        std::vector<double> expected = Initial;
        // The direction left out is not skipped: its axes get the values at the edges of the chart
        // rectangle, so the expected numbers come from the same pixel conversion instead of from
        // Initial.
        if (c.zooms && c.direction == tzdHorizontal) expected = m.ScalesOf(a.X, r.Top, b.X, r.Bottom);
        if (c.zooms && c.direction == tzdVertical) expected = m.ScalesOf(r.Left, a.Y, r.Right, b.Y);
        m.Drag(c.button, a, b);
        EXPECT_EQ(m.Scales(), expected) << c.what;
    }
}

TEST(ChartMouse, TheRubberBandShowsAtOnceWithoutARedraw) {
    TMouseChart m(true);
    const TPoint a = m.Centre();
    // Lies on the band's top edge, 10 pixels from its start: covered by the band of 30 pixels,
    // free again once the band shrinks to 5.
    const QPoint probe(a.X + 10, a.Y);
    // Only 2 pixels from the start, so the short band of 5 still covers it and only the release
    // can uncover it.
    const QPoint near(a.X + 2, a.Y);
    const QRgb before = m.chart.grab().toImage().pixel(probe);
    const QRgb beforeNear = m.chart.grab().toImage().pixel(near);
    // Read after the two grabs above, so that anything they draw is not counted against the band.
    const int draws = m.Draws;
    QTest::mousePress(&m.chart, Qt::LeftButton, {}, QPoint(a.X, a.Y));
    QTest::mouseMove(&m.chart, QPoint(a.X + 30, a.Y + 30));
    EXPECT_TRUE(m.chart.Zoom().InProgress);
    EXPECT_NE(m.chart.grab().toImage().pixel(probe), before) << "the band's top edge";
    QTest::mouseMove(&m.chart, QPoint(a.X + 5, a.Y + 5));
    EXPECT_EQ(m.chart.grab().toImage().pixel(probe), before) << "a shorter band leaves the probe";
    // 5 pixels is below the minimum, so the release ends the band without a zoom, and no new
    // scales call for a drawing.
    QTest::mouseRelease(&m.chart, Qt::LeftButton, {}, QPoint(a.X + 5, a.Y + 5));
    EXPECT_EQ(m.chart.grab().toImage().pixel(near), beforeNear) << "released: the band is gone";
    // The three grabs since the count was taken paint the widget too, so painting it with or
    // without a band must not run the chart's own drawing.
    EXPECT_EQ(m.Draws, draws) << "no drawing of the chart";
    EXPECT_EQ(m.Zooms, 0);
}

TEST(ChartMouse, AnimatedZoomDrawsItsFramesAndEndsAtTheTargets) {
    // One frame fewer than the steps is drawn: 7 for 8 steps, 1 for 2 and none for 1.
    for (int steps : {8, 2, 1}) {
        TMouseChart m(true);
        m.chart.Zoom().SetAnimated(true);
        m.chart.Zoom().SetAnimatedSteps(steps);
        std::vector<std::vector<double>> frames;
        // Replaces the fixture's counter and notes the scales each drawing sees. The frames are
        // drawn inside ZoomValues, as they are counted right after it returns.
        m.chart.OnAfterDraw = [&](void*) { frames.push_back(m.Scales()); };
        // The pairs go top, bottom, left, right, unlike the order of Scales(), which is why 12 and
        // 14 turn up third in the expected list.
        m.chart.ZoomValues(12, 14, 20, 40, 30, 60, -10, 10);
        EXPECT_EQ(int(frames.size()), steps - 1) << steps;
        if (!frames.empty()) {
            // A third of the way each frame.
            EXPECT_DOUBLE_EQ(frames[0][0], 20.0 / 3) << steps;
            // The bottom axis goes from 0..100 towards 20..40: the minimum gains a third of 20 and
            // reaches about 6.67, the maximum loses a third of 60 and reaches 80.
            EXPECT_DOUBLE_EQ(frames[0][1], 100 - 60.0 / 3) << steps;
        }
        EXPECT_EQ(m.Scales(), (std::vector<double>{20, 40, 30, 60, 12, 14, -10, 10})) << steps;
        EXPECT_EQ(m.Zooms, 1);
    }
}

TEST(ChartMouse, UndoZoomRestoresEachAxisFromBeforeTheFirstZoom) {
    TMouseChart m;
    TCustomChart& c = m.chart;
    TChartAxis* custom = c.AddCustomAxis(); // automatic
    const TPoint a = m.Centre();
    // The first zoom is the one that saves the scales; the second one further down must leave
    // these records as they are.
    c.ZoomRect({a.X - 40, a.Y - 30, a.X + 40, a.Y + 30});
    // Saved in the axis list's own order; the depth axis keeps an empty record.
    ASSERT_EQ(c.SavedScales().size(), c.Axes().size());
    for (size_t i = 0; i < c.Axes().size(); ++i) {
        const TAxisSavedScales& s = c.SavedScales()[i];
        if (c.Axes()[i]->IsDepthAxis()) {
            EXPECT_FALSE(s.Auto || s.AutoMin || s.AutoMax || s.Min != 0 || s.Max != 0);
            continue;
        }
        // The right axis is looked up by address, because its place in the list is not assumed.
        const size_t k = std::find(c.Axes().begin(), c.Axes().end(), &c.RightAxis()) - c.Axes().begin();
        // The check macros take their arguments by reference, which a packed member does not
        // allow, hence the copies.
        const double min = s.Min, max = s.Max; // the record is packed
        if (i == k) {
            EXPECT_EQ(min, -50);
        }
        if (i == k) {
            EXPECT_EQ(max, 50);
        }
    }
    EXPECT_FALSE(c.AxisScalesRestored);
    m.LayOut();
    // A change between the two zooms. Had the second zoom saved again, the undo would bring back
    // 1..2 and not the automatic scale.
    custom->SetMinMax(1, 2);
    c.ZoomRect({a.X - 10, a.Y - 10, a.X + 10, a.Y + 10});
    c.UndoZoom();
    EXPECT_EQ(m.Scales(), Initial);
    // Restoring covers the automatic setting as well as the numbers: this axis had a fixed scale
    // and must not come back automatic.
    EXPECT_FALSE(c.LeftAxis().Automatic());
    EXPECT_TRUE(custom->Automatic()) << "the scale an axis had, automatic or not";
    EXPECT_TRUE(c.AxisScalesRestored);
    EXPECT_TRUE(c.SavedScales().empty());
    EXPECT_EQ(m.Undos, 1);

    c.LeftAxis().SetMinMax(5, 6);
    // The records were used up by the first undo, so the 5..6 set just now survives, yet the undo
    // event is still raised.
    c.UndoZoom();
    EXPECT_EQ(c.LeftAxis().Minimum(), 5) << "nothing saved: nothing restored";
    EXPECT_EQ(m.Undos, 2);
}

TEST(ChartMouse, PanningMovesTheAxesByTheValuesBetweenPositions) {
    struct Case {
        const char* what;
        TPanningMode mode;
        bool refuseLeft;
        bool horizontal, vertical;
    };
    const Case cases[] = {
        {"both", pmBoth, false, true, true},
        {"horizontal only", pmHorizontal, false, true, false},
        {"vertical only", pmVertical, false, false, true},
        {"the left axis refuses", pmBoth, true, true, true},
        {"no panning", pmNone, false, false, false},
    };
    for (const Case& c : cases) {
        TMouseChart m(true);
        m.chart.SetAllowPanning(c.mode);
        if (c.refuseLeft)
            m.chart.OnAllowScroll = [&](TChartAxis* axis, double&, double&, bool& allow) {
                allow = axis != &m.chart.LeftAxis();
            };
        const TPoint a = m.Centre(), b{a.X + 20, a.Y - 25};
        std::vector<double> expected = Initial;
        // Shifts both ends by the same amount, so the range keeps its width. If the 20 pixels to
        // the right span 8 units, delta is -8 and 0..100 becomes -8..92. The last argument is the
        // axis' index in Scales().
        auto move = [&](TChartAxis& axis, int from, int to, size_t at) {
            const double delta = axis.ValueAtPixel(from) - axis.ValueAtPixel(to);
            expected[at] += delta;
            expected[at + 1] += delta;
        };
        if (c.horizontal) move(m.chart.BottomAxis(), a.X, b.X, 0), move(m.chart.TopAxis(), a.X, b.X, 4);
        if (c.vertical && !c.refuseLeft) move(m.chart.LeftAxis(), a.Y, b.Y, 2);
        if (c.vertical) move(m.chart.RightAxis(), a.Y, b.Y, 6);
        QTest::mousePress(&m.chart, Qt::RightButton, {}, QPoint(a.X, a.Y));
        QTest::mouseMove(&m.chart, QPoint(b.X, b.Y));
        EXPECT_EQ(m.Scales(), expected) << c.what;
        // One event for the whole move, however many axes it shifted.
        EXPECT_EQ(m.Scrolls, c.mode == pmNone ? 0 : 1) << c.what;
        // A pan marks the scales as changed just as a zoom does; with panning off the flag stays
        // true.
        EXPECT_EQ(m.chart.AxisScalesRestored, c.mode == pmNone) << c.what;
        // Leaving the chart rectangle ends the panning.
        if (c.mode != pmNone) {
            // The right edge itself already counts as outside. This move ends the panning without
            // shifting the axes, and coming back inside does not resume it, which the second
            // comparison of scales shows.
            QTest::mouseMove(&m.chart, QPoint(m.chart.ChartRect.Right, b.Y));
            EXPECT_FALSE(m.chart.Panning().InProgress) << c.what;
            QTest::mouseMove(&m.chart, QPoint(a.X, a.Y));
            EXPECT_EQ(m.Scales(), expected) << c.what;
        }
        QTest::mouseRelease(&m.chart, Qt::RightButton, {}, QPoint(a.X, a.Y));
        EXPECT_FALSE(m.chart.Panning().InProgress);
    }
}

TEST(ChartMouse, TheWheelScrollsTheVerticalAxesByThreePercent) {
    struct Case {
        int delta;
        bool scroll;
        std::vector<double> expected;
    };
    // Each 120 units of the wheel shift a vertical axis by 3 percent of its range. Both ranges are
    // 100 wide, so -120 adds 3 to each end and 240 takes away 6; the horizontal axes stay put.
    for (const Case& c : {Case{-120, true, {0, 100, 3, 103, 10, 20, -47, 53}},
                          Case{120, true, {0, 100, -3, 97, 10, 20, -53, 47}},
                          Case{240, true, {0, 100, -6, 94, 10, 20, -56, 44}},
                          Case{-120, false, Initial}}) {
        TMouseChart m(true);
        // A setting shared by all charts. It is put back right after the event, before the ASSERT
        // below, which could leave the test early and pass the changed value on to later tests.
        ChartWheelScroll = c.scroll;
        const QPoint at(m.Centre().X, m.Centre().Y);
        QWheelEvent wheel(at, m.chart.mapToGlobal(at), QPoint(), QPoint(0, c.delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        // sendEvent delivers at once, so the scales can be read on the next lines.
        QApplication::sendEvent(&m.chart, &wheel);
        ChartWheelScroll = true;
        const std::vector<double> got = m.Scales();
        ASSERT_EQ(got.size(), c.expected.size());
        // Compared with a tolerance, because the percentage is worked out in floating point.
        for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.expected[i], 1e-9) << c.delta << " " << i;
    }
}

// ---------------------------------------------------------------- clicks

// A chart with titles, a legend, a clickable series and a mark, laid out.
struct TClickChart : TMouseChart {
    // Has no click handlers, so it never counts as clickable; its Box stays at zero, away from the
    // positions the tests click.
    TBoxSeries* other = new TBoxSeries;
    std::vector<std::string> Events;

    TClickChart() {
        chart.Title().Text().Add("Histogram");
        chart.Foot().Text().Add("foot");
        chart.Legend().SetVisible(true);
        for (int i = 0; i <= 3; ++i) other->AddXYPoint(i * 30, 50);
        other->SetParentChart(&chart);
        // The titles and the legend take room from the chart rectangle, so the layout is repeated
        // before any position is derived from it.
        LayOut();
        const TRect r = chart.ChartRect;
        series->Box = {r.Left + 20, r.Top + 10, r.Left + 60, r.Top + 40};
        series->Marks().SetVisible(true);
        // One mark inside the series' box and one of its own.
        TSeriesMarkPosition& inside = series->Marks().Positions().Make(2);
        // Covers 30..40 by 20..30 from the corner, within the box of 20..60 by 10..40. It belongs
        // to point 2 while the box answers 4, so the index also tells which of the two was hit.
        inside.LeftTop = {r.Left + 30, r.Top + 20};
        inside.Width = inside.Height = 10;
        TSeriesMarkPosition& alone = series->Marks().Positions().Make(4);
        alone.LeftTop = {r.Left + 80, r.Top + 20};
        alone.Width = alone.Height = 10;
        // Having a handler makes the series clickable. The prefix and the index go into Events,
        // where the order of calls can be compared.
        series->OnClick = [this](TChartSeries*, int i, TMouseButton, TShiftState, int, int) {
            Events.push_back("click " + std::to_string(i));
        };
        series->OnDblClick = [this](TChartSeries*, int i, TMouseButton, TShiftState, int, int) {
            Events.push_back("double " + std::to_string(i));
        };
    }
    TPoint In(const TRect& r) const { return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2}; }
    TPoint LegendItem() const {
        // The accessors are not const, hence the cast; the chart is only read. The small offset
        // from the corner lands on the first item, index 0.
        const TRect& r = const_cast<TChart&>(chart).Legend().ShapeBounds;
        return {r.Left + 4, r.Top + 3};
    }
    TPoint OnLeftAxis() const {
        // One pixel to the left of the axis line, so the position is outside the chart rectangle.
        return {const_cast<TChart&>(chart).LeftAxis().PosAxis() - 1, chart.ChartYCenter};
    }
};

TEST(ChartMouse, ClicksFindThePartUnderTheMouseInOrder) {
    TClickChart m;
    TChart& c = m.chart;
    const TRect r = c.ChartRect;
    struct Case {
        const char* what;
        TPoint at;
        bool onlyClickable;
        TChartClickedPartStyle part;
        int index;
    };
    // Where parts overlap, the order of search decides: the point is found before the mark lying
    // over it. Parts without points report index -1.
    const Case cases[] = {
        {"a legend item", m.LegendItem(), true, cpLegend, 0},
        {"a point", {r.Left + 22, r.Top + 12}, true, cpSeries, 4},
        {"a point over its mark", {r.Left + 32, r.Top + 22}, true, cpSeries, 4},
        {"a mark", {r.Left + 82, r.Top + 22}, true, cpSeriesMarks, 4},
        {"the left axis", m.OnLeftAxis(), true, cpAxis, -1},
        {"the title", m.In(c.Title().ShapeBounds), true, cpTitle, -1},
        {"the foot", m.In(c.Foot().ShapeBounds), true, cpFoot, -1},
        {"the background", {r.Right - 5, r.Bottom - 5}, true, cpChartRect, -1},
        {"outside everything", {1, 1}, true, cpNone, -1},
    };
    for (const Case& k : cases) {
        const TChartPartHit hit = c.CalcClickedPart(k.at, k.onlyClickable);
        EXPECT_EQ(hit.Part, k.part) << k.what;
        EXPECT_EQ(hit.PointIndex, k.index) << k.what;
        if (k.part == cpSeries || k.part == cpSeriesMarks) {
            EXPECT_EQ(hit.ASeries, m.series) << k.what;
        }
        if (k.part == cpAxis) {
            EXPECT_EQ(hit.AAxis, &c.LeftAxis()) << k.what;
        }
    }
    // A series without click handlers counts only when every series does.
    m.series->OnClick = nullptr;
    m.series->OnDblClick = nullptr;
    // With its handlers gone the series is passed over, and the same pixel belongs to the
    // background; asking for every series finds it again.
    EXPECT_EQ(c.CalcClickedPart({r.Left + 22, r.Top + 12}, true).Part, cpChartRect);
    EXPECT_EQ(c.CalcClickedPart({r.Left + 22, r.Top + 12}, false).Part, cpSeries);
    // A legend sitting over a point wins.
    m.series->Box = {0, 0, c.Width(), c.Height()};
    EXPECT_EQ(c.CalcClickedPart(m.LegendItem(), false).Part, cpLegend);
}

TEST(ChartMouse, ClickHandlersAndCancelMouseDecideWhatFollows) {
    enum Where { Axis, Background, Point, Mark, Title };
    struct Case {
        const char* what;
        Where where;
        // keepCancel is the value the handler writes to CancelMouse, so the cases cover a handler
        // that stops the zoom and one that lets it start.
        bool handler, keepCancel;
        std::vector<std::string> events;
        bool zooms;
    };
    // For a point the series' own handler runs before the chart's. A click on a mark is reported
    // as one on the background, and no series handler runs.
    const Case cases[] = {
        {"axis, no handler", Axis, false, false, {}, true},
        {"axis handler that clears the flag", Axis, true, false, {"axis"}, true},
        {"axis handler that keeps the flag", Axis, true, true, {"axis"}, false},
        {"background, no handler", Background, false, false, {}, true},
        {"background handler that keeps the flag", Background, true, true, {"background"}, false},
        {"background handler that clears it", Background, true, false, {"background"}, true},
        {"point: its click, then the chart's", Point, true, false, {"click 4", "series 4"}, true},
        {"point, chart handler keeps the flag", Point, true, true, {"click 4", "series 4"}, false},
        {"title handler keeps the flag", Title, true, true, {"title"}, false},
        {"a mark starts nothing, the background hears", Mark, true, true, {"background"}, false},
    };
    for (const Case& k : cases) {
        TClickChart m;
        TChart& c = m.chart;
        const TRect r = c.ChartRect;
        // Writes to the same list as the series' own handlers, so the order between the two is
        // checked as well.
        auto handler = [&](const std::string& name) {
            m.Events.push_back(name);
            c.CancelMouse = k.keepCancel;
        };
        if (k.handler) {
            c.OnClickAxis = [&](TCustomChart*, TChartAxis*, TMouseButton, TShiftState, int, int) { handler("axis"); };
            c.OnClickBackground = [&](TCustomChart*, TMouseButton, TShiftState, int, int) { handler("background"); };
            c.OnClickSeries = [&](TCustomChart*, TChartSeries*, int i, TMouseButton, TShiftState, int, int) {
                handler("series " + std::to_string(i));
            };
            c.OnClickTitle = [&](TCustomChart*, TChartTitle* t, TMouseButton, TShiftState, int, int) {
                EXPECT_EQ(t, &c.Title());
                handler("title");
            };
        }
        const TPoint at = k.where == Axis         ? m.OnLeftAxis()
                          : k.where == Background ? TPoint{r.Right - 5, r.Bottom - 5}
                          : k.where == Point      ? TPoint{r.Left + 22, r.Top + 12}
                          : k.where == Mark       ? TPoint{r.Left + 82, r.Top + 22}
                                                  : m.In(c.Title().ShapeBounds);
        QTest::mousePress(&c, Qt::LeftButton, {}, QPoint(at.X, at.Y));
        // Checked between press and release: the handlers run on the press, and the band, if
        // allowed, has started by then.
        EXPECT_EQ(m.Events, k.events) << k.what;
        // Titles and axes lie outside the chart rectangle: the band starts there all the same.
        EXPECT_EQ(c.Zoom().InProgress, k.zooms) << k.what;
        // The flag lasts for one press only. Even a handler that keeps it must not block the next
        // one.
        EXPECT_FALSE(c.CancelMouse) << k.what;
        // Released where it was pressed, so a started band ends without zooming.
        QTest::mouseRelease(&c, Qt::LeftButton, {}, QPoint(at.X, at.Y));
    }
}

TEST(ChartMouse, ADoubleClickReachesTheSeriesAsADoubleClick) {
    TClickChart m;
    const TRect r = m.chart.ChartRect;
    // Qt's order: press, release, double click, release.
    const QPoint at(r.Left + 22, r.Top + 12);
    QTest::mouseClick(&m.chart, Qt::LeftButton, {}, at);
    QTest::mouseDClick(&m.chart, Qt::LeftButton, {}, at);
    // The whole list is compared, so the double click must not be reported as a second single
    // click too.
    EXPECT_EQ(m.Events, (std::vector<std::string>{"click 4", "double 4"}));
}

TEST(ChartMouse, WithOnlySeriesWithoutAxesNothingStarts) {
    class TPie : public TChartSeries {
    public:
        // The one answer that sets this series apart: without axes there is nothing to zoom or
        // pan.
        bool UsesAxes() const override { return false; }
    };
    TMouseChart m;
    // The fixture's series does use axes, so it has to be inactive for the pie to be the only one
    // that counts.
    m.series->SetActive(false);
    auto* pie = new TPie;
    pie->AddValue(1);
    pie->SetParentChart(&m.chart);
    m.LayOut();
    const TPoint a = m.Centre();
    QTest::mousePress(&m.chart, Qt::LeftButton, {}, QPoint(a.X, a.Y));
    EXPECT_FALSE(m.chart.Zoom().InProgress);
    QTest::mouseRelease(&m.chart, Qt::LeftButton, {}, QPoint(a.X, a.Y));
    QTest::mousePress(&m.chart, Qt::RightButton, {}, QPoint(a.X, a.Y));
    EXPECT_FALSE(m.chart.Panning().InProgress);
    QTest::mouseRelease(&m.chart, Qt::RightButton, {}, QPoint(a.X, a.Y));
}

} // namespace
} // namespace sx::chartmouse_test
