// The axis panel's drawing: the order of its steps and events, the axes
// that show, the room the axes take, and the pages printed in one job.
#include "chart/base/chartmessages.h"
#include "chart/canvas/tracedevice.h"
#include "chart/chartenv.h"
#include "chart/control/axispanel.h"
#include "printcheck.h"
#include "chart/panel/paneltest.h"

#include <QPrinter>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace sx::drawpass_test {
namespace {

using Log = std::vector<std::string>;

// A panel whose hooks, events and steps all write one log.
class TLogPanel : public TCustomAxisPanel {
public:
    // The panel starts flat at 400 by 250, so a test that wants depth turns 3D on itself. The step
    // hook and the four events push into Steps, which puts library steps, events and the
    // overridden methods into one sequence. A test that assigns one of these handlers again loses
    // that handler's entries.
    TLogPanel() {
        test::EnsureChartLibrary();
        SetView3D(false);
        resize(400, 250);
        OnDrawStep = [this](const char* step) { Steps.push_back(step); };
        OnBeforeDrawChart = [this](void*) { Steps.push_back("OnBeforeDrawChart"); };
        OnBeforeDrawAxes = [this](void*) { Steps.push_back("OnBeforeDrawAxes"); };
        OnBeforeDrawSeries = [this](void*) { Steps.push_back("OnBeforeDrawSeries"); };
        OnAfterDraw = [this](void*) { Steps.push_back("OnAfterDraw"); };
    }
    // Nothing in the class empties this, so a test that compares a whole drawing clears it just
    // before Draw.
    Log Steps;
    // Logs first and then lets the base work, because the room test needs a real ChartRect. The
    // two overrides below log without calling the base, so neither titles, legend nor walls are
    // drawn through them.
    void CalcPlotRect() override {
        Steps.push_back("CalcPlotRect");
        TCustomAxisPanel::CalcPlotRect();
    }
    void DrawTitlesAndLegend(bool before) override { Steps.push_back(before ? "TitlesBefore" : "TitlesAfter"); }
    void DrawWalls() override { Steps.push_back("DrawWalls"); }
    // As the window draws: into the buffer, then shown.
    void Draw() {
        // The device lives for one drawing and what it recorded goes with it: the tests read
        // Steps, not the trace.
        TTraceDevice trace;
        DrawToCanvas(trace, PanelRect());
    }
};

// A series whose hooks log instead of painting. It attaches itself to the panel on construction,
// so a bare new is enough to put it on the chart.
class TLogSeries : public TChartSeries {
public:
    explicit TLogSeries(TLogPanel& panel, bool axes = true) : FPanel(panel), FAxes(axes) { SetParentChart(&panel); }
    // Set per series, so that the axis test can mix series with and without axes in one panel.
    bool UsesAxes() const override { return FAxes; }
    void BeforeChartDraw() override { FPanel.Steps.push_back("BeforeChartDraw"); }
    // Holds the index alone, so two of these in one panel can't be told apart; TLetterSeries
    // overrides it for that.
    void DrawPoint(int index) override { FPanel.Steps.push_back("Point" + std::to_string(index)); }
    void DrawAllMarks() override { FPanel.Steps.push_back("DrawAllMarks"); }

private:
    TLogPanel& FPanel;
    bool FAxes;
};

TEST(DrawPass, StepsHooksAndEventsRunInTheirOrder) {
    // The lists mix three sources: a step name from OnDrawStep comes first, then the event or
    // override it leads to. BeforeDrawChart is a step and OnBeforeDrawChart its event; PlotRect is
    // a step and CalcPlotRect the override.
    const Log start = {"Frame", "BeforeDrawChart", "OnBeforeDrawChart", "SeriesBeforeChartDraw", "BeforeChartDraw",
                       "TitlesAndLegend", "TitlesBefore", "DepthSlots", "PlotRect", "CalcPlotRect", "AxisLayout",
                       "SeriesDepths", "AxisMargins", "Projection", "Walls", "DrawWalls"};
    const Log axes = {"BeforeDrawAxes", "OnBeforeDrawAxes", "Axes"};
    // Both points come before the marks, so a later point of the series can't paint over a mark.
    const Log series = {"BeforeDrawSeries", "OnBeforeDrawSeries", "Series", "Point0", "Point1", "Marks",
                        "DrawAllMarks"};
    const Log after = {"TitlesAndLegendAfter", "TitlesAfter"};
    const Log end = {"AfterDraw", "OnAfterDraw"};
    // Glues the groups together in the order given, so a case shows just which groups it has and
    // where the axes stand.
    auto join = [](std::initializer_list<Log> parts) {
        Log all;
        for (const Log& p : parts) all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    struct Case {
        const char* what;
        bool axisBehind, axisVisible, zooming;
        Log expected;
    };
    // Moving the axes takes their step, event and drawing along as one group: they go after the
    // series but still before the titles' second call. Hidden axes drop the whole group,
    // OnBeforeDrawAxes included, and a zoom adds one step between TitlesAfter and AfterDraw.
    const Case cases[] = {
        {"axes behind the series", true, true, false, join({start, axes, series, after, end})},
        {"axes over the series", false, true, false, join({start, series, axes, after, end})},
        {"no axes at all", true, false, false, join({start, series, after, end})},
        {"a zoom under way", true, true, true, join({start, axes, series, after, {"ZoomRectangle"}, end})},
    };
    for (const Case& c : cases) {
        TLogPanel panel;
        auto* s = new TLogSeries(panel);
        s->AddXYPoint(0, 1);
        s->AddXYPoint(1, 2);
        // The expected list holds Marks and DrawAllMarks, so the marks have to be on.
        s->Marks().SetVisible(true);
        panel.SetAxisBehind(c.axisBehind);
        panel.SetAxisVisible(c.axisVisible);
        panel.Zoom().InProgress = c.zooming;
        // Whatever the set-up above may have logged must not enter the comparison.
        panel.Steps.clear();
        panel.Draw();
        EXPECT_EQ(panel.Steps, c.expected) << c.what;
        EXPECT_TRUE(panel.RepaintEnabled) << c.what;
        panel.Zoom().InProgress = false;
    }
}

TEST(DrawPass, RepaintsAreOffWhileDrawingAndAFailedDrawingPutsThemBack) {
    TLogPanel panel;
    // Starts as true, so the check below also fails if the event is never called.
    bool during = true;
    panel.OnBeforeDrawSeries = [&](void*) { during = panel.RepaintEnabled; };
    panel.Draw();
    EXPECT_FALSE(during);
    panel.OnBeforeDrawSeries = [](void*) { throw ChartException("failed"); };
    // The exception must reach the caller, not end inside Draw, and the flag must be on again by
    // then; otherwise one failed drawing would leave the panel without repaints.
    EXPECT_THROW(panel.Draw(), ChartException);
    EXPECT_TRUE(panel.RepaintEnabled);
}

// With {false, true} the first series wins: no axis is drawn although the second one uses axes.
// With no active series, whether none exists or they are all inactive, the four standard axes
// show. A series with axes shows just the bottom and left ones it stands on.
TEST(DrawPass, TheAxesThatShowFollowTheActiveSeries) {
    struct Case {
        const char* what;
        std::vector<bool> seriesUseAxes; // one active series each
        bool inactive;                   // ... all made inactive
        Log drawn;
    };
    const Case cases[] = {
        {"only a series without axes", {false}, false, {}},
        {"no series at all", {}, false, {"Bottom", "Top", "Left", "Right"}},
        {"a series on bottom and left", {true}, false, {"Bottom", "Left"}},
        {"a series without axes before one with", {false, true}, false, {}},
        {"only inactive series", {false}, true, {"Bottom", "Top", "Left", "Right"}},
    };
    for (const Case& c : cases) {
        TLogPanel panel;
        for (bool axes : c.seriesUseAxes) {
            auto* s = new TLogSeries(panel, axes);
            s->AddXYPoint(0, 0);
            s->AddXYPoint(10, 10);
            if (c.inactive) s->SetActive(false);
        }
        Log drawn;
        const std::pair<TChartAxis*, const char*> names[] = {{&panel.BottomAxis(), "Bottom"},
                                                             {&panel.TopAxis(), "Top"},
                                                             {&panel.LeftAxis(), "Left"},
                                                             {&panel.RightAxis(), "Right"}};
        // The axis reports itself when it draws its grid, so drawn holds the axes in drawing order
        // and the comparison covers that order too. The init capture copies the name pointer,
        // since the loop's binding is gone by the time the handler runs.
        for (const auto& [axis, name] : names) axis->OnDrawGrids = [&drawn, n = name](TChartAxis*) { drawn.push_back(n); };
        panel.Draw();
        EXPECT_EQ(drawn, c.drawn) << c.what;
    }
}

// Lets EXPECT_EQ compare two rectangles as text and show all four sides when they differ.
std::string Str(const TRect& r) {
    return std::to_string(r.Left) + "," + std::to_string(r.Top) + "," + std::to_string(r.Right) + "," +
           std::to_string(r.Bottom);
}

TEST(DrawPass, StandardAxesTakeRoomThatLeavesAChartArea) {
    // The chart rectangle after drawing, with the left axis' labels sized
    // by hand, with or without a custom axis.
    auto plotRect = [](bool leftVisible, int leftLabelsSize, bool custom) {
        // A new panel for each call, so no layout from one call can reach the next.
        TLogPanel panel;
        auto* s = new TLogSeries(panel);
        s->AddXYPoint(0, 0);
        s->AddXYPoint(10, 10);
        panel.LeftAxis().SetVisible(leftVisible);
        panel.LeftAxis().SetLabelsSize(leftLabelsSize);
        if (custom) {
            // The axis gets wide labels, a title and a series that stands on it, so it is in use
            // and would move the plot rectangle if custom axes took room.
            TChartAxis* extra = panel.AddCustomAxis();
            extra->SetLabelsSize(60);
            extra->Title().SetCaption("Custom");
            auto* other = new TLogSeries(panel);
            other->AddXYPoint(0, 5);
            other->SetCustomVertAxis(extra);
        }
        panel.Draw();
        // Returned by value, as a lambda's deduced return type is never a reference; the panel is
        // gone when the caller reads it.
        return panel.ChartRect;
    };
    const TRect without = plotRect(false, 0, false);
    const TRect with = plotRect(true, 30, false);
    // Strictly more than 30: the labels' size alone doesn't account for all the room the axis
    // takes.
    EXPECT_GT(with.Left, without.Left + 30) << "the left axis' labels take their room";
    EXPECT_EQ(Str(plotRect(true, 30, true)), Str(with)) << "a custom axis takes none";
    // 5000 pixels can't fit in a panel 400 wide. The claim is dropped whole, not cut down: the
    // rectangle equals the one with the axis hidden.
    EXPECT_EQ(Str(plotRect(true, 5000, false)), Str(without)) << "room beyond the chart is not taken";
}

// ---------------------------------------------------------------- printing pages

struct TPagedPanel : TLogPanel {
    // 25 points at 10 to a page make three pages of 10, 10 and 5. The panel stands on page 2,
    // neither the first nor the last, so a test can tell whether printing brought it back.
    TPagedPanel() {
        auto* s = new TLogSeries(*this);
        for (int i = 0; i < 25; ++i) s->AddXYPoint(i, i);
        SetMaxPointsPerPage(10);
        SetPage(2);
        SetName("Paged");
        // Replaces the base's step hook, so library steps no longer reach Steps. Frame is the
        // first step of a drawing and comes once in it, so Printed gets one page number per
        // drawing.
        OnDrawStep = [this](const char* step) {
            if (std::string(step) == "Frame") Printed.push_back(Page());
        };
    }
    std::vector<int> Printed;
};

// A series that asks for fixed margins on the horizontal axis.
class TMarginSeries : public TChartSeries {
public:
    explicit TMarginSeries(TCustomAxisPanel& panel) { SetParentChart(&panel); }
    // Asks for 40 at either end, which the test below sees as an axis reaching past its 0 to 10
    // range.
    void HorizontalAxisMargins(int& left, int& right) const override { left = 40, right = 40; }
};

TEST(DrawPass, SeriesMarginsWidenOnlyTheAutomaticEnds) {
    const struct {
        const char* what;
        bool autoMin, autoMax;
        bool minMoves, maxMoves;
        bool empty = false; // the series asking for margins has no points
    } cases[] = {
        {"both automatic", true, true, true, true},
        {"minimum fixed", false, true, false, true},
        {"maximum fixed", true, false, true, false},
        {"both fixed", false, false, false, false},
        {"an empty series asks for nothing", true, true, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TLogPanel panel;
        // In the empty case a plain series carries the points and the margin series is added
        // without any. The cast gives both branches of the conditional one type, which it needs
        // because the two classes are siblings.
        auto* s = c.empty ? static_cast<TChartSeries*>(new TLogSeries(panel)) : new TMarginSeries(panel);
        if (c.empty) new TMarginSeries(panel);
        s->AddXYPoint(0, 1);
        s->AddXYPoint(10, 2);
        TChartAxis& axis = panel.BottomAxis();
        // The range goes in first and the automatic flags after it, so the flags hold what the
        // case says when the drawing starts.
        axis.SetMinMax(0, 10);
        axis.SetAutomaticMinimum(c.autoMin);
        axis.SetAutomaticMaximum(c.autoMax);
        panel.Draw();
        EXPECT_EQ(axis.MinimumValue() < 0, c.minMoves) << axis.MinimumValue();
        EXPECT_EQ(axis.MaximumValue() > 10, c.maxMoves) << axis.MaximumValue();
        // Not being below 0 would still allow a minimum that moved up to 1, so a fixed end must
        // also be exactly where it was set.
        if (!c.minMoves) {
            EXPECT_EQ(axis.MinimumValue(), 0);
        }
        if (!c.maxMoves) {
            EXPECT_EQ(axis.MaximumValue(), 10);
        }
    }
}

TEST(DrawPass, PagesPrintInOneJobAndThePageComesBack) {
    test::FakePrinter printer;
    test::InstalledPrinter use(printer);
    struct Case {
        int from, to;
        std::vector<int> printed;
        Log job;
    };
    // NewPage separates pages: three pages give two entries and a single page gives none. 0 to 0
    // prints the whole chart, and 3 to 0 prints page 3, which is the last.
    const Case cases[] = {
        {0, 0, {1, 2, 3}, {"BeginDoc Paged", "NewPage", "NewPage", "EndDoc"}},
        {2, 3, {2, 3}, {"BeginDoc Paged", "NewPage", "EndDoc"}},
        {3, 0, {3}, {"BeginDoc Paged", "EndDoc"}},
    };
    for (const Case& c : cases) {
        TPagedPanel panel;
        // The printer outlives the cases, unlike the panel, so its log is emptied for each.
        printer.Log.clear();
        panel.PrintPages(c.from, c.to);
        EXPECT_EQ(panel.Printed, c.printed) << c.from << ".." << c.to;
        EXPECT_EQ(printer.Log, c.job) << c.from << ".." << c.to;
        EXPECT_EQ(panel.Page(), 2);
    }

    // A drawing that fails aborts the job; no printer starts none.
    TPagedPanel panel;
    // Fails on page 3 only, though the panel stands on page 2, so two pages get through before the
    // error.
    panel.OnBeforeDrawSeries = [&](void*) {
        if (panel.Page() == 3) throw ChartException("drawing failed");
    };
    printer.Log.clear();
    EXPECT_THROW(panel.PrintPages(0, 0), ChartException);
    // NewPage for page 3 is out already when its drawing fails, and Abort then takes the place of
    // EndDoc.
    EXPECT_EQ(printer.Log, (Log{"BeginDoc Paged", "NewPage", "NewPage", "Abort"}));
    EXPECT_EQ(panel.Page(), 2);
    EXPECT_FALSE(panel.Printing);

    // A printer without width and height counts as none. The handler above still throws on page 3,
    // so checking the message tells this refusal from a failed drawing.
    printer.Width = printer.Height = 0;
    printer.Log.clear();
    panel.Printed.clear();
    try {
        panel.PrintPages(0, 0);
        // ADD_FAILURE goes on where FAIL would return, so the checks after the try still run.
        ADD_FAILURE() << "printed without a printer";
    } catch (const ChartException& e) {
        EXPECT_STREQ(e.what(), "No default printer installed.");
    }
    // The refusal comes before BeginDoc and before the first Frame step, so no job is left open
    // and no page was drawn.
    EXPECT_TRUE(printer.Log.empty());
    EXPECT_TRUE(panel.Printed.empty());
    EXPECT_EQ(panel.Page(), 2);
}

TEST(DrawPass, ThreePagesInAPdfReadBackByPoppler) {
    QPrinter& current = CurrentPrinter();
    if (current.outputFormat() != QPrinter::PdfFormat) GTEST_SKIP() << "a system printer is installed";
    // CurrentPrinter gives a reference to a shared printer, so its file name is kept here and put
    // back after printing.
    const QString oldName = current.outputFileName();
    const std::string pdf = test::OutputPath("chart_pages.pdf");
    // A file from an earlier run would let pdfinfo succeed even if nothing were printed now.
    // remove doesn't mind a file that isn't there.
    std::filesystem::remove(pdf);
    current.setOutputFileName(QString::fromStdString(pdf));
    TPagedPanel panel;
    panel.PrintPages(0, 0);
    current.setOutputFileName(oldName);
    EXPECT_EQ(panel.Page(), 2);

    const std::string log = test::OutputPath("chart_pages.log");
    // Needs pdfinfo on the path. Both output streams go to the log, and a nonzero exit ends the
    // test, as there would be no page count to read.
    ASSERT_EQ(std::system(("pdfinfo '" + pdf + "' >'" + log + "' 2>&1").c_str()), 0);
    std::ifstream info(log);
    const std::string said((std::istreambuf_iterator<char>(info)), {});
    const size_t pages = said.find("Pages:");
    ASSERT_NE(pages, std::string::npos) << said;
    // "Pages:" has six characters, so the number is read from just past the colon; stoi skips the
    // blanks before it and stops after the digits.
    EXPECT_EQ(std::stoi(said.substr(pages + 6)), 3) << said;
}


// ---- 3D: depth slots, the chart's depth and series sharing a slot

TEST(DrawPass, DepthSizeFollowsTheViewAndTheSlots) {
    struct Case {
        const char* what;
        bool view3D, orthogonal;
        // counter is the highest slot index, not the number of slots: 2 means three slots, so 6
        // becomes 18. At 60 degrees the width is 6 / 1.732 = 3.46, kept as 3, and the height comes
        // from that whole 3: 3 * 1.732 = 5.2, kept as 5.
        int orthoAngle, counter;
        int width, height, width3D, height3D;
    };
    // A chart 400 wide at 15 %: 6 pixels orthogonal, 12 rotated.
    const Case cases[] = {
        {"flat", false, true, 45, 2, 0, 0, 0, 0},
        {"orthogonal 45, one slot", true, true, 45, 0, 6, 6, 6, 6},
        {"orthogonal 45, three slots", true, true, 45, 2, 6, 6, 18, 18},
        {"orthogonal 135 as 45", true, true, 135, 0, 6, 6, 6, 6},
        {"rotated, two slots", true, false, 45, 1, 12, 12, 24, 24},
        {"steep: width / tan 60, height times it", true, true, 60, 0, 3, 5, 3, 5},
        {"straight up: no depth at all", true, true, 90, 0, 0, 0, 0, 0},
        {"no slots counts as one", true, true, 45, -1, 6, 6, 6, 6},
    };
    for (const Case& c : cases) {
        TLogPanel panel;
        panel.SetView3D(c.view3D);
        panel.View3DOptions().SetOrthogonal(c.orthogonal);
        panel.View3DOptions().SetOrthoAngle(c.orthoAngle);
        // The expected pixels hold for 15 % alone, so another default ends the test here.
        ASSERT_EQ(panel.Chart3DPercent(), 15);
        // The inputs are set by hand and CalcDepthSize is called without a drawing, so no layout
        // can overwrite them.
        panel.ChartWidth = 400;
        panel.SeriesDepthCounter = c.counter;
        panel.CalcDepthSize();
        EXPECT_EQ(panel.SeriesDepthWidth, c.width) << c.what;
        EXPECT_EQ(panel.SeriesDepthHeight, c.height) << c.what;
        EXPECT_EQ(panel.Width3D, c.width3D) << c.what;
        EXPECT_EQ(panel.Height3D, c.height3D) << c.what;
    }
}

// Logs each point with the series' letter.
class TLetterSeries : public TLogSeries {
public:
    // Keeps its own panel reference because the base's is private.
    TLetterSeries(TLogPanel& panel, char letter) : TLogSeries(panel), FPanel(panel), FLetter(letter) {}
    // A character plus a string joins them, giving "A0". With indexes below 10 an entry is two
    // characters long, and the tests pick the points out of Steps by that length.
    void DrawPoint(int index) override { FPanel.Steps.push_back(FLetter + std::to_string(index)); }

private:
    TLogPanel& FPanel;
    char FLetter;
};

TEST(DrawPass, AutomaticSlotsPutTheFirstSeriesDeepest) {
    TLogPanel panel;
    panel.SetView3D(true);
    // The chart frees its series.
    auto& a = *new TLetterSeries(panel, 'A');
    auto& b = *new TLetterSeries(panel, 'B');
    auto& c = *new TLetterSeries(panel, 'C');
    for (TLetterSeries* s : {&a, &b, &c}) s->AddXYPoint(0, 1);
    panel.Draw();
    const int w = panel.SeriesDepthWidth;
    // With a width of 0 the equations below would hold trivially.
    ASSERT_GT(w, 0);
    EXPECT_EQ(panel.SeriesDepthCounter, 2);
    EXPECT_EQ(panel.Width3D, 3 * w);
    // The first series gets slot 2, the highest, and starts at 2 * w; the last one fills slot 0,
    // from 0 to w.
    EXPECT_EQ(a.StartZ, 2 * w);
    EXPECT_EQ(b.StartZ, w);
    EXPECT_EQ(c.StartZ, 0);
    EXPECT_EQ(c.EndZ, w);
    EXPECT_EQ(c.MiddleZ, w / 2);
    // A fixed depth of its own.
    b.SetDepth(4);
    panel.Draw();
    EXPECT_EQ(b.EndZ, b.StartZ + 4);
    // Flat, every series stands at the front.
    panel.SetView3D(false);
    panel.Draw();
    EXPECT_EQ(a.StartZ, 0);
    EXPECT_EQ(panel.Width3D, 0);
}

TEST(DrawPass, SeriesOfOneSlotDrawPointByPointAcrossTheSeries) {
    struct Case {
        const char* what;
        bool view3D, behind;
        int pointsOfC;
        Log expected;
    };
    const Case cases[] = {
        {"3D: across the series", true, false, 2, {"A0", "B0", "C0", "A1", "B1", "C1"}},
        {"3D from behind: last point and series first", true, true, 2, {"C1", "B1", "A1", "C0", "B0", "A0"}},
        {"3D: a shorter series leaves its gap", true, false, 1, {"A0", "B0", "C0", "A1", "B1"}},
        {"flat: series after series", false, false, 2, {"A0", "A1", "B0", "B1", "C0", "C1"}},
    };
    for (const Case& c : cases) {
        TLogPanel panel;
        panel.SetView3D(c.view3D);
        panel.View3DOptions().SetOrthoAngle(c.behind ? 135 : 45);
        auto& a = *new TLetterSeries(panel, 'A');
        auto& b = *new TLetterSeries(panel, 'B');
        auto& s = *new TLetterSeries(panel, 'C');
        for (TLetterSeries* x : {&a, &b, &s}) {
            // The same Z order puts the three series in one slot; left automatic, each would have
            // a slot of its own as in the test above.
            x->SetZOrder(0);
            for (int i = 0; i < (x == &s ? c.pointsOfC : 2); ++i) x->AddXYPoint(i, 1);
        }
        panel.Draw();
        Log points;
        // Picks the point entries by their form: two characters, the first a series letter. The
        // step and event names in the log are longer.
        for (const std::string& step : panel.Steps)
            if (step.size() == 2 && step[0] >= 'A' && step[0] <= 'C') points.push_back(step);
        EXPECT_EQ(points, c.expected) << c.what;
        // One slot, one depth.
        EXPECT_EQ(a.StartZ, s.StartZ) << c.what;
        const size_t marks = std::count(panel.Steps.begin(), panel.Steps.end(), std::string("DrawAllMarks"));
        EXPECT_EQ(marks, 0u) << c.what;
    }
}


TEST(DrawPass, ASharedSlotStartsAtTheSmallestFirstVisibleIndex) {
    TLogPanel panel;
    panel.SetView3D(true);
    auto& a = *new TLetterSeries(panel, 'A');
    auto& b = *new TLetterSeries(panel, 'B');
    for (double x : {0.0, 1.0, 2.0}) a.AddXYPoint(x, 1);
    for (double x : {1.0, 2.0}) b.AddXYPoint(x, 1);
    a.SetZOrder(0);
    b.SetZOrder(0);
    // Zoomed past x 0: A's first visible index is 1, B's 0.
    panel.BottomAxis().SetMinMax(0.5, 2);
    panel.Draw();
    Log points;
    for (const std::string& step : panel.Steps)
        if (step.size() == 2 && (step[0] == 'A' || step[0] == 'B')) points.push_back(step);
    // The shared slot is walked by index, not by x. It has to begin at 0 for B's sake, and A
    // passes index 0 over because that point lies outside the zoom. Beginning at A's 1 would lose
    // B0.
    EXPECT_EQ(points, (Log{"B0", "A1", "B1", "A2"}));
}

} // namespace
} // namespace sx::drawpass_test
