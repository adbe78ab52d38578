// The previewer and editor components: what their properties do to the
// dialog, and the clean-up of every way out of it.
#include "chart/base/chartmessages.h"
#include "chart/control/chart.h"
#include "chart/series/registry.h"
#include "chart/types/bar.h"
#include "chartedit/chartedittest.h"
#include "chartedit/components.h"
#include "chartedit/editorform.h"
#include "chartedit/serieslistbox.h"
#include "chartedit/preview/chartpreview.h"
#include "qtglue/dialoghooks.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

namespace sx::components_test {
namespace {

using test::FakePrinter;
using test::InstalledPrinter;
using test::SmallChart;

// Runs the previewer with a dialog runner that shows the dialog, hands it
// to look, and closes it.
struct Scripted {
    FakePrinter printer;
    // Members are destroyed in reverse order: the hooks go first, then this installation, and last
    // the printer it refers to. Keep the declarations in this order.
    InstalledPrinter use{printer};
    int shown = 0;
    // Called while the dialog is open; it may be empty, and it may throw, in which case the
    // exception passes through the hook into Execute.
    std::function<void(TChartPreview&)> look;
    std::unique_ptr<ScopedDialogHooks> hooks;
    Scripted() {
        DialogHooks h;
        // The hook keeps a pointer to this object, so a Scripted must stay where it was built and
        // not be copied or moved.
        h.execDialog = [this](QDialog* dialog) {
            ++shown;
            dialog->show();
            // The cast is unchecked, so no dialog other than the preview may be run while this
            // hook is installed.
            if (look) look(*static_cast<TChartPreview*>(dialog));
            return int(QDialog::Rejected);
        };
        hooks = std::make_unique<ScopedDialogHooks>(h);
    }
};

// Each row opens the previewer with one set of options and reads the controls from inside the
// dialog, since they are gone once Execute returns. The last row shows that dragging the chart's
// image is separate from moving its rectangle: drag is on while move stays off.
TEST(Previewer, OptionsDecideWhatTheUserMayChange) {
    struct Case {
        const char* what;
        TChartPreviewOptions options;
        bool printers, setup, resize, move, detail, orientation, margins, proportional, drag, bitmap;
    };
    const Case cases[] = {
        {"defaults", DefaultChartPreviewOptions, true, true, true, true, true, true, true, true, false, false},
        {"none", {}, false, false, false, false, false, false, false, false, false, false},
        {"move only", {cpoMoveChart}, false, false, false, true, false, false, false, false, false, false},
        {"drag image and bitmaps", {cpoDragChart, cpoAsBitmap, cpoProportional}, false, false, false, false, false,
         false, false, true, true, true},
    };
    for (const Case& c : cases) {
        Scripted run;
        SmallChart chart;
        // SmallChart turns this off in its constructor. Starting from true shows that the
        // previewer writes the option to the chart, as rows without cpoProportional must end with
        // false.
        chart.SetPrintProportional(true);
        TChartPreviewer previewer;
        previewer.SetChart(&chart);
        previewer.Options = c.options;
        run.look = [&](TChartPreview& d) {
            TPlotPreviewPanel& panel = *d.PlotPreviewPanel1;
            EXPECT_EQ(panel.Panel(), &chart) << c.what;
            EXPECT_EQ(d.CBPrinters->isEnabled(), c.printers) << c.what;
            EXPECT_EQ(d.BSetupPrinter->isEnabled(), c.setup) << c.what;
            EXPECT_EQ(panel.AllowResize, c.resize) << c.what;
            EXPECT_EQ(panel.AllowMove, c.move) << c.what;
            EXPECT_EQ(d.ChangeDetailGroup->isEnabled(), c.detail) << c.what;
            EXPECT_EQ(d.Orientation->isEnabled(), c.orientation) << c.what;
            EXPECT_EQ(d.GBMargins->isEnabled(), c.margins) << c.what;
            // The reset button starts disabled in every row, whatever the options, as nothing has
            // been changed yet.
            EXPECT_FALSE(d.BReset->isEnabled()) << c.what;
            EXPECT_EQ(chart.PrintProportional(), c.proportional) << c.what;
            EXPECT_EQ(panel.DragImage, c.drag) << c.what;
            EXPECT_EQ(panel.AsBitmap(), c.bitmap) << c.what;
            // A fixed rectangle takes no mouse at all.
            panel.LayOut();
            const TRect r = panel.PreviewChartRect();
            // Of the rows, "none" and the drag image row come here. The points tried are a corner,
            // the middle of the right edge and the centre, so both the resizing and the moving
            // places are covered.
            if (!c.resize && !c.move) {
                for (auto [x, y] : {std::pair{r.Left, r.Top}, {r.Right, (r.Top + r.Bottom) / 2},
                                    {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2}})
                    EXPECT_EQ(panel.HitTest(x, y), pdNone) << c.what;
            }
        };
        previewer.Execute();
        // The checks above sit in a callback, so without this count a dialog that never opened
        // would pass unnoticed.
        EXPECT_EQ(run.shown, 1) << c.what;
    }
}

// Execute is run three times: normally, with an exception thrown inside the dialog, and with one
// thrown by the close event. The dialog must be freed each time, and an exception must still reach
// the caller.
TEST(Previewer, SetsUpTheDialogAndCleansUpAfterIt) {
    Scripted run;
    SmallChart chart;
    TChartPreviewer previewer;
    previewer.SetChart(&chart);
    previewer.Title = "Preview of the histogram";
    previewer.PaperColor = TColor(0xE0FFFF);
    previewer.Options.Include(cpoPrintPanel);
    int draws = 0;
    previewer.OnAfterDraw = [&](void*) { ++draws; };
    std::vector<std::string> events;
    // A QPointer turns null when its object is destroyed, which lets the test see that the dialog
    // is freed without touching it.
    QPointer<QDialog> dialog;
    previewer.OnShow = [&](QWidget* form) {
        events.push_back("show");
        EXPECT_EQ(form, previewer.Dialog());
    };
    previewer.OnClose = [&](QWidget* form) {
        events.push_back("close");
        // Compared with the pointer stored by look, so the form must still be alive when the close
        // event fires.
        EXPECT_EQ(form, dialog.data());
    };
    // This setting is global. It starts as false so that both the switch to true while the dialog
    // is open and the return to false afterwards can be seen.
    PlotPanelSettings().PrintBackground = false;
    run.look = [&](TChartPreview& d) {
        dialog = &d;
        EXPECT_EQ(previewer.Dialog(), &d);
        EXPECT_EQ(d.windowTitle(), "Preview of the histogram");
        EXPECT_EQ(d.PlotPreviewPanel1->PaperColor(), TColor(0xE0FFFF));
        EXPECT_TRUE(PlotPanelSettings().PrintBackground) << "backgrounds print while it is open";
        // The hook runs no event loop, so a paint may not have happened yet. Rendering to a bitmap
        // forces one, and with it the draw event.
        d.PlotPreviewPanel1->RenderToBitmap(clWhite, d.PlotPreviewPanel1->PanelRect());
        EXPECT_GT(draws, 0) << "the previewer's draw event reaches the panel";
    };
    // Cleared by hand, so that finding it set afterwards is the work of Execute. The repaint count
    // is taken for the same reason.
    chart.CancelMouse = false;
    const int repaints = chart.Invalidates;
    previewer.Execute();
    EXPECT_EQ(events, (std::vector<std::string>{"show", "close"}));
    EXPECT_TRUE(dialog.isNull()) << "freed";
    EXPECT_EQ(previewer.Dialog(), nullptr);
    EXPECT_FALSE(PlotPanelSettings().PrintBackground) << "put back";
    EXPECT_GT(chart.Invalidates, repaints);
    EXPECT_TRUE(chart.CancelMouse);

    // An exception inside the dialog: the same clean-up, then it passes on.
    events.clear();
    run.look = [&](TChartPreview& d) {
        dialog = &d;
        throw ChartException("inside the dialog");
    };
    chart.CancelMouse = false;
    const int before = chart.Invalidates;
    EXPECT_THROW(previewer.Execute(), ChartException);
    // The close event is still sent when the dialog throws, exactly once and after the show event.
    EXPECT_EQ(events, (std::vector<std::string>{"show", "close"}));
    EXPECT_TRUE(dialog.isNull());
    EXPECT_EQ(previewer.Dialog(), nullptr);
    EXPECT_FALSE(PlotPanelSettings().PrintBackground);
    EXPECT_GT(chart.Invalidates, before);
    EXPECT_TRUE(chart.CancelMouse);

    // A close event that raises still frees the dialog.
    run.look = [&](TChartPreview& d) { dialog = &d; };
    // This handler replaces the one that checked the form, and look now does no more than remember
    // the dialog, so the exception can come from the close event alone.
    previewer.OnClose = [](QWidget*) { throw ChartException("on close"); };
    EXPECT_THROW(previewer.Execute(), ChartException);
    EXPECT_TRUE(dialog.isNull());
    EXPECT_EQ(previewer.Dialog(), nullptr);
}

TEST(Previewer, WithoutAChartNothingOpens) {
    Scripted run;
    TChartPreviewer previewer;
    previewer.Execute();
    EXPECT_EQ(run.shown, 0);
    // Allocated on the heap so that it can be destroyed while the previewer still refers to it.
    // The second Execute must then behave as if no chart had ever been set.
    auto* chart = new SmallChart;
    previewer.SetChart(chart);
    delete chart;
    EXPECT_EQ(previewer.Chart(), nullptr) << "the destruction notice clears it";
    previewer.Execute();
    EXPECT_EQ(run.shown, 0);
}

// Runs the editor with a dialog runner that hands the form to look.
struct EditorRun {
    int shown = 0;
    std::function<void(TChartEditForm&)> look;
    std::unique_ptr<ScopedDialogHooks> hooks;
    EditorRun() {
        DialogHooks h;
        // Unlike the preview runner, this one doesn't show the form. Checks inside look therefore
        // have to ask isVisibleTo the form, as isVisible would be false for each control.
        h.execDialog = [this](QDialog* dialog) {
            ++shown;
            if (look) look(*static_cast<TChartEditForm*>(dialog));
            return int(QDialog::Rejected);
        };
        hooks = std::make_unique<ScopedDialogHooks>(h);
    }
};

// A chart of the editor's kind that counts its repaints.
struct CountingChart : TChart {
    CountingChart() {
        test::EnsureChartLibrary();
        SetName("Chart1");
        resize(300, 200);
    }
    // Counts the requests to repaint and passes each one on, so the chart behaves as usual. Tests
    // compare two readings rather than rely on the absolute number.
    int Invalidates = 0;
    void Invalidate() override {
        ++Invalidates;
        TChart::Invalidate();
    }
};

TEST(ChartEditor, WithoutAChartNothingOpens) {
    test::EnsureChartLibrary();
    EditorRun run;
    TChartEditor editor;
    editor.Execute();
    EXPECT_EQ(run.shown, 0);
    EXPECT_EQ(editor.Dialog(), nullptr);
}

// The settings are made once and one editor is run three times, so they must also survive each
// Execute. The rows differ in whether the chart may repaint while the form is open and whether the
// dialog throws.
TEST(ChartEditor, SetsUpTheFormAndCleansUpEveryWayOut) {
    CountingChart chart;
    TComponent owner;
    TChartSeries* bars = CreateNewSeries(&owner, &chart, TBarSeries::StaticClass());
    EditorRun run;
    TChartEditor editor;
    editor.SetChart(&chart);
    // The defaults are checked before the lines below replace them.
    EXPECT_TRUE(editor.AutoRepaint);
    EXPECT_EQ(editor.DefaultTab, cetMain);
    EXPECT_EQ(editor.Options, DefaultChartEditorOptions);
    editor.Title = "Edit it";
    editor.DefaultTab = cetLegend;
    editor.HideTabs = {cetPaging};
    editor.HighLightTabs = true;
    editor.Options = {ceAdd, ceTitle};
    editor.SetSeries(bars);
    int reorders = 0;
    editor.OnChangeSeriesOrder = [&](TChartListBox*, TChartSeries*, TChartSeries*) { ++reorders; };
    std::vector<std::string> events;
    QPointer<TChartEditForm> form;
    // A wrong widget is recorded as "show?" or "close?", so the comparison of the event list
    // checks both the order and the form. Dialog() must therefore still return the form during the
    // close event.
    editor.OnShow = [&](QWidget* w) { events.push_back(w == editor.Dialog() ? "show" : "show?"); };
    editor.OnClose = [&](QWidget* w) { events.push_back(w == editor.Dialog() ? "close" : "close?"); };

    const struct {
        const char* what;
        bool autoRepaint, raises;
    } rows[] = {
        {"repainting on", true, false},
        {"repainting off while open", false, false},
        {"the dialog raises", false, true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        events.clear();
        editor.AutoRepaint = r.autoRepaint;
        chart.CancelMouse = false;
        int during = -1;
        run.look = [&](TChartEditForm& f) {
            form = &f;
            EXPECT_EQ(f.windowTitle(), "Edit it");
            EXPECT_EQ(f.Chart(), &chart);
            EXPECT_EQ(f.DefaultTab, cetLegend);
            EXPECT_EQ(f.HideTabs, TChartEditorHiddenTabs{cetPaging});
            EXPECT_TRUE(f.HighLightTabs);
            EXPECT_EQ(f.Options, (TChartEditorOptions{ceAdd, ceTitle}));
            EXPECT_EQ(f.EditSeries(), bars);
            EXPECT_FALSE(f.BHelp->isVisibleTo(&f));
            // A failed ASSERT leaves just this callback, not the test. It stands before the call
            // because calling an empty handler would throw.
            ASSERT_TRUE(f.LBSeries->OnChangeOrder);
            // Calls the list box's handler directly to show that it leads to the editor's own
            // event. Null series will do, as the test's handler only counts.
            f.LBSeries->OnChangeOrder(f.LBSeries, nullptr, nullptr);
            EXPECT_EQ(chart.RepaintEnabled, r.autoRepaint);
            // Read at the very end of look but before the throw, so that later repaints can be
            // told apart in the raising row too.
            during = chart.Invalidates;
            if (r.raises) throw ChartException("raised");
        };
        if (r.raises) EXPECT_THROW(editor.Execute(), ChartException);
        else editor.Execute();
        EXPECT_EQ(events, (std::vector<std::string>{"show", "close"}));
        EXPECT_TRUE(form.isNull());
        EXPECT_EQ(editor.Dialog(), nullptr);
        EXPECT_TRUE(chart.RepaintEnabled);
        // Checked both ways. With repainting switched off, the missed repaint must follow the
        // closing; with it on, no further one may be asked for, not even after an exception.
        EXPECT_EQ(chart.Invalidates > during, !r.autoRepaint) << "repainted once the switch is back";
        EXPECT_TRUE(chart.CancelMouse);
    }
    // One reorder for each of the three rows.
    EXPECT_EQ(reorders, 3);
}

// Setting a series moves the editor to that series' chart, while setting a chart drops a series
// that belongs to another. Freeing either one clears just that reference: deleting the series
// leaves the chart set.
TEST(ChartEditor, SeriesAndChartFollowEachOtherAndTheirFreeing) {
    test::EnsureChartLibrary();
    // Held by pointers so that one chart can be destroyed in the middle of the test.
    auto one = std::make_unique<TChart>();
    auto two = std::make_unique<TChart>();
    TComponent owner;
    TChartSeries* a = CreateNewSeries(&owner, one.get(), TBarSeries::StaticClass());
    TChartSeries* b = CreateNewSeries(&owner, two.get(), TBarSeries::StaticClass());
    TChartEditor editor;
    editor.SetChart(one.get());
    editor.SetSeries(b);
    EXPECT_EQ(editor.Chart(), two.get()) << "the series' chart";
    EXPECT_EQ(editor.Series(), b);
    editor.SetChart(one.get());
    EXPECT_EQ(editor.Series(), nullptr) << "not a series of that chart";
    editor.SetSeries(a);
    delete a;
    EXPECT_EQ(editor.Series(), nullptr);
    EXPECT_EQ(editor.Chart(), one.get());
    one.reset();
    EXPECT_EQ(editor.Chart(), nullptr);
}

// Runs the same mouse events twice. Without the editor they must zoom, which proves that the drag
// is a real zoom drag; with it they must not.
TEST(ChartEditor, TheDoubleClickThatOpensItLeavesTheChartUnzoomed) {
    // A background handler that clears the flag, as any handler may, then
    // maybe opens the editor: only the editor stops the zoom.
    for (bool opens : {false, true}) {
        SCOPED_TRACE(opens);
        CountingChart chart;
        chart.SetView3D(false);
        chart.Legend().SetVisible(false);
        chart.resize(400, 250);
        TComponent owner;
        TChartSeries* s = CreateNewSeries(&owner, &chart, TBarSeries::StaticClass());
        for (int i = 0; i <= 10; ++i) s->AddXYPoint(i * 10, i * 10);
        chart.BottomAxis().SetMinMax(0, 100);
        chart.LeftAxis().SetMinMax(0, 100);
        chart.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));
        // Drawing brings the layout up to date before ChartXCenter and ChartRect are read for the
        // mouse positions.
        chart.RenderToBitmap(clWhite, chart.PanelRect());
        EditorRun run;
        TChartEditor editor;
        editor.SetChart(&chart);
        chart.OnClickBackground = [&](TCustomChart*, TMouseButton, TShiftState shift, int, int) {
            // The flag is cleared before the editor is opened, so the value that Execute leaves
            // behind stays. In the opposite order the handler would wipe it out and the drag would
            // zoom.
            chart.CancelMouse = false;
            if (opens && shift.Contains(ssDouble)) editor.Execute();
        };
        // Above the bars, clear of them.
        const QPoint at(chart.ChartXCenter - 60, chart.ChartRect.Top + 10), to = at + QPoint(50, 40);
        // The plain click that comes before a double click. Its shift state has no ssDouble, so
        // the handler doesn't open the editor yet.
        QTest::mousePress(&chart, Qt::LeftButton, {}, at);
        QTest::mouseRelease(&chart, Qt::LeftButton, {}, at);
        QMouseEvent twice(QEvent::MouseButtonDblClick, at, chart.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          {});
        QApplication::sendEvent(&chart, &twice);
        EXPECT_EQ(run.shown, opens ? 1 : 0);
        // The release of the double click, after a move with the button held.
        QMouseEvent move(QEvent::MouseMove, to, chart.mapToGlobal(to), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(&chart, &move);
        QTest::mouseRelease(&chart, Qt::LeftButton, {}, to);
        // The chart zooms in the first pass and stays as it was in the second, where the editor
        // was opened.
        EXPECT_EQ(chart.Zoomed, !opens);
    }
}

} // namespace
} // namespace sx::components_test
