// Drawing marks: which points get one, the box's size and place, stored and
// custom positions, keeping marks apart (against a literal pass), the frame,
// the text lines, the callout and the hit test.
#include "chart/series/marks.h"
#include "chart/series/series.h"
#include "chart/types/fastline.h"

#include "chart/canvas/plotcanvas3d.h"
#include "chart/testpanel.h"
#include "marks_oracle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace marks_draw_test {

using namespace sx;

// Points (10 i, 10 + 10 i) on a 100 x 100 chart whose axes run 0..100, so
// that point i sits at pixel (10 i, 90 - 10 i); marks show the values.
template <class T = TChartSeries> struct MarksChart {
    // The chart rectangle and the axis limits are fixed so that a value unit is a pixel: point 3
    // is (30, 40) and sits at pixel (30, 100 - 40) = (30, 60). The pixel numbers in the tests rest
    // on this.
    explicit MarksChart(int points = 6) {
        panel.SetChartRect({0, 0, 100, 100});
        panel.BottomAxis().SetMinMax(0, 100);
        panel.LeftAxis().SetMinMax(0, 100);
        series->SetParentChart(&panel);
        for (int i = 0; i < points; ++i) series->AddXYPoint(10 * i, 10 + 10 * i);
        series->Marks().SetVisible(true);
        series->Marks().SetStyle(smsValue);
    }
    // The layout comes first, since the marks are placed by it, and the log is cleared after it so
    // that it holds nothing but the marks. The visible range has to be known before DrawAllMarks
    // walks through the points.
    void Draw() {
        panel.LayOut();
        panel.Trace.ClearLog();
        series->CalcVisibleRange();
        series->DrawAllMarks();
    }
    // A point that was skipped has a null entry or none at all, so the indexes with an entry tell
    // which marks have been placed.
    std::set<int> Stored() const {
        std::set<int> indexes;
        for (int i = 0; i < series->Marks().Positions().Count(); ++i)
            if (series->Marks().Positions().Position(i)) indexes.insert(i);
        return indexes;
    }
    TPlotCanvas3D& Canvas() { return panel.Canvas(); }
    const std::vector<std::string>& Log() const { return panel.Trace.Log(); }
    bool Logged(const std::string& call) const { return std::ranges::find(Log(), call) != Log().end(); }

    test::TTestPanel panel;
    T* series = new T;
};

// The text has to match what the trace device logs for a rectangle, letter for letter, because it
// is searched for in the log.
std::string Rect(const TRect& r) {
    return "Rectangle(" + std::to_string(r.Left) + "," + std::to_string(r.Top) + "," + std::to_string(r.Right) + "," +
           std::to_string(r.Bottom) + ")";
}

// A mark is drawn when its index is a multiple of the step, so a step of 3 gives points 0 and 3.
// Steps below one count as one, which also keeps a zero from being used as a divisor.
TEST(MarksDrawing, EveryNthPointWithATextAndNoNullGetsAMark) {
    const struct {
        const char* what;
        int every;
        int null;        // -1: none
        int emptyText;   // -1: none
        std::set<int> drawn;
    } cases[] = {
        {"every point", 1, -1, -1, {0, 1, 2, 3, 4, 5}},
        {"every other", 2, -1, -1, {0, 2, 4}},
        {"every third", 3, -1, -1, {0, 3}},
        {"zero counts as one", 0, -1, -1, {0, 1, 2, 3, 4, 5}},
        {"negative counts as one", -4, -1, -1, {0, 1, 2, 3, 4, 5}},
        {"a null point", 1, 2, -1, {0, 1, 3, 4, 5}},
        {"an empty text", 1, -1, 4, {0, 1, 2, 3, 5}},
    };
    for (const auto& c : cases) {
        MarksChart chart;
        chart.series->Marks().SetDrawEvery(c.every);
        // A point becomes null through its colour, clNone; its values stay as they were.
        if (c.null >= 0) chart.series->SetPointColor(c.null, clNone);
        const int empty = c.emptyText;
        // Clearing the text in the handler is enough to suppress the mark, and then neither a
        // position is stored nor a box drawn.
        chart.series->OnGetMarkText = [empty](TChartSeries*, int i, std::string& text) {
            if (i == empty) text.clear();
        };
        chart.Draw();
        EXPECT_EQ(chart.Stored(), c.drawn) << c.what;
        const auto frames = chart.panel.Trace.Calls("Rectangle");
        // Each mark: its shadow, then its frame.
        EXPECT_EQ(frames.size(), 2 * c.drawn.size()) << c.what;
    }
}

// A box is hit from its left and top edge up to, but not including, its right and bottom edge. The
// index must also be one that the current step draws, whatever positions are stored.
TEST(MarksDrawing, TheHitTestSkipsIndexesThatAreNotDrawn) {
    MarksChart chart;
    chart.series->Marks().SetDrawEvery(2);
    chart.Draw();
    TSeriesMarks& marks = chart.series->Marks();
    const TRect two = marks.Positions().Position(2)->Bounds();
    EXPECT_EQ(marks.Clicked(two.Left, two.Top), 2);                  // inclusive
    EXPECT_EQ(marks.Clicked(two.Right - 1, two.Bottom - 1), 2);
    EXPECT_EQ(marks.Clicked(two.Right, two.Top), -1);                // exclusive
    // A position kept for an odd index is never hit.
    TSeriesMarkPosition& odd = marks.Positions().Make(1);
    odd.LeftTop = {200, 200}, odd.Width = 10, odd.Height = 10;
    EXPECT_EQ(marks.Clicked(205, 205), -1);
    // The step is read at the time of the click: with 0 counting as one, the same spot is hit
    // without another drawing.
    marks.SetDrawEvery(0);
    EXPECT_EQ(marks.Clicked(205, 205), 1);
}

// A visible pen adds twice its width in both directions, so a pen of 3 adds 6. A hidden pen adds
// nothing to the width but still one pixel to the height.
TEST(MarksDrawing, TheBoxFitsTheWidestLinePlusAWAndThePenAndSitsOnThePoint) {
    const struct {
        const char* what;
        bool penVisible;
        int penWidth;
        const char* text;
        int lines;
    } cases[] = {
        {"thin pen", true, 1, "50", 1},
        {"wide pen", true, 3, "50", 1},
        {"no pen", false, 3, "50", 1},
        {"two lines", true, 1, "ab\rabcdef", 2},
    };
    for (const auto& c : cases) {
        MarksChart chart;
        TSeriesMarks& marks = chart.series->Marks();
        marks.Frame().SetVisible(c.penVisible);
        marks.Frame().SetWidth(c.penWidth);
        const std::string text = c.text;
        chart.series->OnGetMarkText = [text](TChartSeries*, int, std::string& t) { t = text; };
        chart.Draw();
        TPlotCanvas3D& canvas = chart.Canvas();
        // Text is measured with the font selected in the canvas, so the font of the marks is
        // selected before the expected sizes are taken.
        canvas.AssignFont(marks.Font());
        // The width follows the longest line and not the whole text: of "ab" and "abcdef" the
        // second one counts.
        const int widest = canvas.TextWidth(c.lines == 2 ? "abcdef" : text);
        const int w = c.penVisible ? 2 * c.penWidth : 1;
        const TSeriesMarkPosition& p = *marks.Positions().Position(3); // the point (30, 40): pixel (30, 60)
        EXPECT_EQ(p.Width, widest + canvas.TextWidth("W") + (c.penVisible ? w : 0)) << c.what;
        EXPECT_EQ(p.Height, c.lines * canvas.FontHeight() + w) << c.what;
        EXPECT_EQ(p.ArrowTo, (TPoint{30, 60})) << c.what;
        // Without a callout that raises the mark, both ends of the arrow stay on the point.
        EXPECT_EQ(p.ArrowFrom, p.ArrowTo) << c.what;
        // The extra pixel puts the last row of the box on the point: a height of 20 gives a top of
        // 60 - 20 + 1 = 41, and rows 41 to 60.
        EXPECT_EQ(p.LeftTop, (TPoint{30 - p.Width / 2, 60 - p.Height + 1})) << c.what;
        EXPECT_FALSE(p.Custom) << c.what;
    }
}

// ApplyStoredPosition works in two directions. A computed entry, or a missing one, is overwritten
// with the new place, while a custom entry is kept and its place is written into the position
// being drawn.
TEST(MarksDrawing, StoredPositionsRememberComputedOnesAndCustomOnesWin) {
    const TPoint computedFrom{30, 60};
    const struct {
        const char* what;
        bool exists, custom, arrowFix;
        TPoint leftTop, arrowFrom; // what the drawing gets
        bool storedChanges;
    } cases[] = {
        {"no entry yet", false, false, false, {20, 50}, computedFrom, true},
        {"an old computed entry", true, false, false, {20, 50}, computedFrom, true},
        {"a custom entry", true, true, false, {70, 5}, {71, 6}, false},
        {"a custom entry with ArrowFix", true, true, true, {70, 5}, computedFrom, false},
    };
    for (const auto& c : cases) {
        TSeriesMarks marks;
        if (c.exists) {
            TSeriesMarkPosition& old = marks.Positions().Make(3);
            old.LeftTop = {70, 5}, old.ArrowFrom = {71, 6}, old.Custom = c.custom, old.Width = 9, old.Height = 4;
        }
        TSeriesMarkPosition p;
        // ArrowFix is set on the position passed in, not on the stored one. With it the box still
        // goes to the custom place, but the arrow keeps its computed start at (30, 60).
        p.LeftTop = {20, 50}, p.ArrowFrom = p.ArrowTo = computedFrom, p.ArrowFix = c.arrowFix, p.Width = 20;
        p.Height = 11;
        marks.ApplyStoredPosition(3, p);
        EXPECT_EQ(p.LeftTop, c.leftTop) << c.what;
        EXPECT_EQ(p.ArrowFrom, c.arrowFrom) << c.what;
        const TSeriesMarkPosition& stored = *marks.Positions().Position(3);
        EXPECT_EQ(stored.LeftTop, (c.storedChanges ? TPoint{20, 50} : TPoint{70, 5})) << c.what;
        EXPECT_EQ(stored.Custom, c.custom) << c.what;
    }

    // On the next drawing the custom place of point 3 is where its frame goes.
    MarksChart chart;
    // The first drawing creates the entry that is then changed by hand.
    chart.Draw();
    TSeriesMarkPosition& three = *chart.series->Marks().Positions().Position(3);
    three.Custom = true;
    three.LeftTop = {70, 5};
    chart.Draw();
    // The reference is read again after the second drawing, which therefore has to work on the
    // same entry and leave the custom place in it.
    EXPECT_EQ(three.LeftTop, (TPoint{70, 5}));
    EXPECT_TRUE(chart.Logged(Rect(three.Bounds())));
}

// The direction depends on the tops. A mark whose top is level with the earlier one or below it
// goes down to the earlier bottom: from 14 to 20 is +6. A mark that starts higher goes up until
// its bottom meets the earlier top: from 16 to 10 is -6. Boxes that merely share an edge do not
// overlap.
TEST(MarksDrawing, OverlappingMarksArePushedApartByTheirOverlap) {
    const struct {
        const char* what;
        TRect earlier, mark;
        int moved;
    } cases[] = {
        {"same height: below the earlier one", {0, 10, 20, 20}, {5, 10, 25, 20}, +10},
        {"lower: further down", {0, 10, 20, 20}, {5, 14, 25, 24}, +6},
        {"higher: up until it ends where the other begins", {0, 10, 20, 20}, {5, 6, 25, 16}, -6},
        {"touching edges do not meet", {0, 10, 20, 20}, {20, 10, 40, 20}, 0},
        {"apart", {0, 10, 20, 20}, {0, 30, 20, 40}, 0},
    };
    for (const auto& c : cases) {
        TSeriesMarks marks;
        // Pen and shadow would enlarge the boxes compared, so both are switched off and the
        // rectangles in the cases are exactly what is tested.
        marks.Frame().SetVisible(false);
        marks.Shadow().SetSize(0);
        auto at = [](const TRect& r) {
            TSeriesMarkPosition p;
            p.LeftTop = {r.Left, r.Top}, p.Width = r.Right - r.Left, p.Height = r.Bottom - r.Top;
            p.ArrowTo = {r.Left + 2, r.Bottom};
            return p;
        };
        marks.Positions().Make(0) = at(c.earlier);
        TSeriesMarkPosition p = at(c.mark);
        // The arguments are the first index of the pass, the index being placed and its position,
        // so this mark is checked against the stored mark 0.
        marks.AvoidOverlap(0, 1, p);
        EXPECT_EQ(p.LeftTop.Y, c.mark.Top + c.moved) << c.what;
        // The end of the arrow moves along with the box, or the callout would come loose from its
        // mark; sideways nothing moves.
        EXPECT_EQ(p.ArrowTo.Y, c.mark.Bottom + c.moved) << c.what;
        EXPECT_EQ(p.LeftTop.X, c.mark.Left) << c.what;
    }
}

// The pen widens the box at the right and the bottom. The shadow widens it on the side it falls
// to: left or up when its size is negative. In the last case the left edge is 10 - 3 = 7, the
// right one 40 + 1 = 41 and the bottom 30 + 1 + 2 = 33.
TEST(MarksDrawing, TheOverlapBoxTakesInThePenAndTheShadowSide) {
    const struct {
        bool pen;
        int penWidth, shadowH, shadowV;
        TRect box;
    } cases[] = {
        {false, 1, 0, 0, {10, 20, 40, 30}},
        {true, 2, 0, 0, {10, 20, 42, 32}},
        {false, 1, 3, 2, {10, 20, 43, 32}},
        {false, 1, -3, -2, {7, 18, 40, 30}},
        {true, 1, -3, 2, {7, 20, 41, 33}},
    };
    for (const auto& c : cases) {
        TSeriesMarks marks;
        marks.Frame().SetVisible(c.pen);
        marks.Frame().SetWidth(c.penWidth);
        marks.Shadow().SetHorizSize(c.shadowH);
        marks.Shadow().SetVertSize(c.shadowV);
        TSeriesMarkPosition p;
        p.LeftTop = {10, 20}, p.Width = 30, p.Height = 10;
        const TRect b = marks.OverlapBox(0, p);
        EXPECT_EQ(std::vector<int>({b.Left, b.Top, b.Right, b.Bottom}),
                  std::vector<int>({c.box.Left, c.box.Top, c.box.Right, c.box.Bottom}))
            << c.pen << c.penWidth << " " << c.shadowH << "," << c.shadowV;
    }
}

// Passes of a drawing over random boxes (some points with their own frame,
// some skipped, stale places from an earlier pass beyond): the indexed
// AvoidOverlap gives what the literal pass gives, call by call.
TEST(MarksDrawing, IndexedOverlapEqualsTheLiteralPass) {
    // The seed is part of the failure message so that a failing run can be repeated. The standard
    // leaves the algorithm of uniform_int_distribution open, so another library may draw other
    // boxes from the same seed.
    for (unsigned seed = 1; seed <= 6; ++seed) {
        std::mt19937 rng(seed);
        auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        TSeriesMarks marks;
        const int n = 400;
        // Items are made at random gaps, so marks with a pen and shadow of their own stand among
        // marks that use the common ones, and the boxes grow by different amounts.
        for (int i = 0; i < n; i += uniform(3, 9)) {
            TMarksItem& item = marks.Item(i);
            item.Pen().SetWidth(uniform(1, 3));
            item.Pen().SetVisible(uniform(0, 1) == 1);
            item.Shadow().SetHorizSize(uniform(-3, 3));
            item.Shadow().SetVertSize(uniform(-3, 3));
        }
        // Dense on some seeds (every box meets many), sparse on others.
        const int spread = seed % 2 ? 300 : 3000;
        for (int pass = 0; pass < 3; ++pass) {
            // The index belongs to one pass. The positions it was built from are overwritten as
            // the new pass goes on, so it has to start afresh.
            marks.ResetOverlapIndex();
            // A pass may begin beyond point 0, as on a scrolled chart; entries before that index
            // are still stored but lie outside the pass.
            const int first = uniform(0, 40);
            for (int index = first; index < n; ++index) {
                if (uniform(0, 9) == 0) continue; // skipped: an old place stays, or none
                TSeriesMarkPosition p;
                p.Width = uniform(5, 40), p.Height = uniform(5, 20);
                p.LeftTop = {uniform(0, spread), uniform(0, 200)};
                p.ArrowTo = {p.LeftTop.X + p.Width / 2, p.LeftTop.Y + p.Height};
                // Both versions change the position they are given, so the literal pass gets a
                // copy made before either of them runs.
                TSeriesMarkPosition literal = p;
                test::AvoidOverlapLiterally(marks, first, index, literal);
                marks.AvoidOverlap(first, index, p);
                // The test stops at the first difference, because later marks are placed against
                // the stored ones and would differ as a consequence.
                ASSERT_EQ(p, literal) << "seed " << seed << " pass " << pass << " index " << index;
                // Storing comes after both calls, so that both saw the same earlier marks; the
                // result then becomes an obstacle for the indexes that follow.
                marks.ApplyStoredPosition(index, p);
            }
        }
    }
}

TEST(MarksDrawing, FramesAndTextLines) {
    const struct {
        const char* what;
        bool transparent;
        int penWidth;
    } cases[] = {
        {"filled", false, 1},
        {"transparent", true, 1},
        {"filled, wide pen", false, 2},
    };
    for (const auto& c : cases) {
        MarksChart chart;
        TSeriesMarks& marks = chart.series->Marks();
        marks.SetTransparent(c.transparent);
        marks.Frame().SetWidth(c.penWidth);
        marks.SetMultiLine(true);
        chart.series->OnGetMarkText = [](TChartSeries*, int, std::string& t) { t = "top\rbottom"; };
        marks.SetDrawEvery(10); // point 0 only, at pixel (0, 90)
        chart.Draw();
        const TSeriesMarkPosition& p = *marks.Positions().Position(0);
        const std::vector<std::string>& log = chart.Log();
        // The shadow is a rectangle too, but at another place, so the frame is found by the exact
        // bounds of the mark.
        const auto frame = std::ranges::find(log, Rect(p.Bounds()));
        ASSERT_NE(frame, log.end()) << c.what;
        // The fill selected last before the frame.
        const auto brush = std::find_if(std::make_reverse_iterator(frame), log.rend(),
                                        [](const std::string& l) { return l.starts_with("SelectBrush("); });
        ASSERT_NE(brush, log.rend()) << c.what;
        // The brush is what decides the fill of the frame: none for a transparent mark, so that
        // the chart shows through, and a solid one otherwise.
        if (c.transparent) EXPECT_EQ(*brush, "SelectBrush(null)") << c.what;
        else EXPECT_TRUE(brush->starts_with("SelectBrush(solid")) << c.what << *brush;
        // A transparent mark has no shadow either: its frame is the only box.
        EXPECT_EQ(chart.panel.Trace.Calls("Rectangle").size(), c.transparent ? 1u : 2u) << c.what;

        TPlotCanvas3D& canvas = chart.Canvas();
        canvas.AssignFont(marks.Font());
        // The text is centred between two pixels inside the left edge and the right edge: a box
        // from -10 to 10 gives (-8 + 10) / 2 = 1.
        const int cx = (p.LeftTop.X + 2 + p.LeftTop.X + p.Width) / 2, fh = canvas.FontHeight();
        // The first line starts below the frame pen and the second one font height further down,
        // so a wider pen pushes both lines down.
        const int top = p.LeftTop.Y + c.penWidth;
        EXPECT_TRUE(chart.Logged("TextOut(" + std::to_string(cx) + "," + std::to_string(top) + ",\"top\")"))
            << c.what;
        EXPECT_TRUE(chart.Logged("TextOut(" + std::to_string(cx) + "," + std::to_string(top + fh) + ",\"bottom\")"))
            << c.what;
        EXPECT_TRUE(chart.Logged("SetTextAlign(6)")) << c.what;
    }
}

// A fast line raises its marks by the callout (Length 8 + Distance 2), so
// the callout runs from the mark end 10 pixels above point 0's pixel
// (0, 90) to the point end 2 pixels above it.
TEST(MarksDrawing, TheCalloutsArrowHeadsAndPointer) {
    // All shapes follow from the point end (0, 88) and the mark end (0, 80). The pointer is a box
    // of 4 pixels to each side of the point end, its far edges one more because they are
    // exclusive. The open head has two strokes from the tip, 4 to each side and 8 back. The solid
    // head is as long as the whole callout, so its shoulders lie level with the start of the
    // shaft.
    const struct {
        const char* what;
        TArrowHeadStyle head;
        std::vector<std::string> calls; // the lines and shapes after the arrow pen
    } cases[] = {
        {"no head: a line and the pointer at the point end", ahNone,
         {"MoveTo(0,88)", "LineTo(0,80)", "Rectangle(-4,84,5,93)"}},
        {"open head", ahLine,
         {"MoveTo(0,80)", "LineTo(0,88)", "MoveTo(0,88)", "LineTo(4,80)", "MoveTo(0,88)",
          "LineTo(-4,80)"}},
        {"solid head", ahSolid, {"Polygon((-2,80),(2,80),(2,80),(4,80),(0,88),(-4,80),(-2,80))"}},
    };
    for (const auto& c : cases) {
        // The fast line is used because it raises its marks by the callout, which the plain series
        // of the other tests does not show.
        MarksChart<TFastLineSeries> chart;
        TSeriesMarks& marks = chart.series->Marks();
        marks.SetDrawEvery(10);
        marks.Callout().SetVisible(true);
        marks.Callout().SetDistance(2);
        marks.Callout().SetArrowHead(c.head);
        chart.Draw();
        const TSeriesMarkPosition& p = *marks.Positions().Position(0);
        EXPECT_EQ(p.ArrowFrom, (TPoint{0, 88})) << c.what;
        EXPECT_EQ(p.ArrowTo, (TPoint{0, 80})) << c.what;
        // Pen, brush and text calls lie between the shapes in the log; they are left out so that
        // the order of the shapes can be compared.
        std::vector<std::string> shapes;
        for (const std::string& l : chart.Log())
            if (l.starts_with("MoveTo") || l.starts_with("LineTo") || l.starts_with("Polygon") ||
                l.starts_with("Rectangle"))
                shapes.push_back(l);
        // At least one shape more than expected is needed, since the one after the callout is read
        // below as the shadow of the mark.
        ASSERT_GT(shapes.size(), c.calls.size()) << c.what;
        EXPECT_EQ(std::vector<std::string>(shapes.begin(), shapes.begin() + c.calls.size()), c.calls) << c.what;
        // Then the mark's own shadow (beyond the frame pen): no pointer with a head.
        EXPECT_TRUE(shapes[c.calls.size()].starts_with("Rectangle(" + std::to_string(p.LeftTop.X + 2) + ","))
            << c.what << " " << shapes[c.calls.size()];
    }
}

} // namespace marks_draw_test
