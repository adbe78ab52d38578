// The previewer component: what its options do to the dialog, and the
// clean-up of every way out of it.
#include "chart/base/chartmessages.h"
#include "chartedit/chartedittest.h"
#include "chartedit/components.h"
#include "chartedit/preview/chartpreview.h"
#include "qtglue/dialoghooks.h"

#include <QPointer>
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
    InstalledPrinter use{printer};
    int shown = 0;
    std::function<void(TChartPreview&)> look;
    std::unique_ptr<ScopedDialogHooks> hooks;
    Scripted() {
        DialogHooks h;
        h.execDialog = [this](QDialog* dialog) {
            ++shown;
            dialog->show();
            if (look) look(*static_cast<TChartPreview*>(dialog));
            return int(QDialog::Rejected);
        };
        hooks = std::make_unique<ScopedDialogHooks>(h);
    }
};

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
            EXPECT_FALSE(d.BReset->isEnabled()) << c.what;
            EXPECT_EQ(chart.PrintProportional(), c.proportional) << c.what;
            EXPECT_EQ(panel.DragImage, c.drag) << c.what;
            EXPECT_EQ(panel.AsBitmap(), c.bitmap) << c.what;
            // A fixed rectangle takes no mouse at all.
            panel.LayOut();
            const TRect r = panel.PreviewChartRect();
            if (!c.resize && !c.move) {
                for (auto [x, y] : {std::pair{r.Left, r.Top}, {r.Right, (r.Top + r.Bottom) / 2},
                                    {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2}})
                    EXPECT_EQ(panel.HitTest(x, y), pdNone) << c.what;
            }
        };
        previewer.Execute();
        EXPECT_EQ(run.shown, 1) << c.what;
    }
}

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
    QPointer<QDialog> dialog;
    previewer.OnShow = [&](QWidget* form) {
        events.push_back("show");
        EXPECT_EQ(form, previewer.Dialog());
    };
    previewer.OnClose = [&](QWidget* form) {
        events.push_back("close");
        EXPECT_EQ(form, dialog.data());
    };
    PlotPanelSettings().PrintBackground = false;
    run.look = [&](TChartPreview& d) {
        dialog = &d;
        EXPECT_EQ(previewer.Dialog(), &d);
        EXPECT_EQ(d.windowTitle(), "Preview of the histogram");
        EXPECT_EQ(d.PlotPreviewPanel1->PaperColor(), TColor(0xE0FFFF));
        EXPECT_TRUE(PlotPanelSettings().PrintBackground) << "backgrounds print while it is open";
        d.PlotPreviewPanel1->RenderToBitmap(clWhite, d.PlotPreviewPanel1->PanelRect());
        EXPECT_GT(draws, 0) << "the previewer's draw event reaches the panel";
    };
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
    EXPECT_EQ(events, (std::vector<std::string>{"show", "close"}));
    EXPECT_TRUE(dialog.isNull());
    EXPECT_EQ(previewer.Dialog(), nullptr);
    EXPECT_FALSE(PlotPanelSettings().PrintBackground);
    EXPECT_GT(chart.Invalidates, before);
    EXPECT_TRUE(chart.CancelMouse);

    // A close event that raises still frees the dialog.
    run.look = [&](TChartPreview& d) { dialog = &d; };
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
    auto* chart = new SmallChart;
    previewer.SetChart(chart);
    delete chart;
    EXPECT_EQ(previewer.Chart(), nullptr) << "the destruction notice clears it";
    previewer.Execute();
    EXPECT_EQ(run.shown, 0);
}

} // namespace
} // namespace sx::components_test
