// The print preview dialog: its controls, the margin edits, proportional
// printing, the printer's orientation, no printer, and a PDF printed from
// it read back by poppler.
#include "app/windows/histogramchart.h"
#include "chart/control/axispanel.h"
#include "chartedit/chartedittest.h"
#include "chartedit/preview/chartpreview.h"
#include "formcheck.h"
#include "messagecheck.h"
#include "platform/messages.h"
#include "qtglue/dialoghooks.h"
#include "qtglue/printsurface.h"

#include <QPrinter>
#include <gtest/gtest.h>

#include <filesystem>

namespace sx::chartpreview_test {
namespace {

using test::FakePrinter;
using test::InstalledPrinter;
using test::SmallChart;
using test::Str;

// Drives the preview dialog through its widgets and through the preview panel inside it, then
// checks that the widgets, the chart's print settings and the printer agree. The tests hand over
// the chart before show(), by TagChart or by the panel's SetPanel, and read the state the dialog
// has taken from it afterwards. Fake printers, scripted dialogs and message boxes are put in place
// by local objects. Edits joins the spin boxes in the order left, top, right, bottom, which is the
// order of a TRect, so its text can be compared with Str of the chart's margins.
std::string Edits(TChartPreview& d) {
    return std::to_string(d.SELeftMa->value()) + "," + std::to_string(d.SETopMa->value()) + "," +
           std::to_string(d.SERightMa->value()) + "," + std::to_string(d.SEBotMa->value());
}

TEST(ChartPreviewForm, EveryControlWithItsCaptionAndStartState) {
    TChartPreview d;
    EXPECT_EQ(d.windowTitle(), "PlotChart Print Preview");
    formcheck::ExpectWidgets(d, {
                                    {"Label1", "QLabel", "P&rinter:"},
                                    {"CBPrinters", "sx::TComboFlat", ""},
                                    {"BSetupPrinter", "QPushButton", "&Setup..."},
                                    {"BClose", "QPushButton", "Close"},
                                    {"BPrint", "QPushButton", "&Print"},
                                    {"Orientation", "QGroupBox", "Orien&tation:"},
                                    {"RBPortrait", "QRadioButton", "P&ortrait"},
                                    {"RBLandscape", "QRadioButton", "&Landscape"},
                                    {"GBMargins", "QGroupBox", "Margins (%)"},
                                    {"SETopMa", "QSpinBox", "0"},
                                    {"SELeftMa", "QSpinBox", "0"},
                                    {"SEBotMa", "QSpinBox", "0"},
                                    {"SERightMa", "QSpinBox", "0"},
                                    {"ChangeDetailGroup", "QGroupBox", "Detail:"},
                                    {"Label2", "QLabel", "More"},
                                    {"Label3", "QLabel", "Normal"},
                                    {"Resolution", "QSlider", ""},
                                    {"PanelMargins", "QWidget", ""},
                                    {"BReset", "QPushButton", "Reset &Margins", "", false},
                                    {"ShowMargins", "QCheckBox", "&View Margins"},
                                    {"CBProp", "QCheckBox", "Proport&ional"},
                                    {"PlotPreviewPanel1", "sx::TPlotPreviewPanel", ""},
                                });
    formcheck::ExpectSlider(d.Resolution, 0, 100, 10, 0);
    EXPECT_EQ(d.Resolution->singleStep(), 2);
    EXPECT_EQ(d.Resolution->tickInterval(), 10);
    for (QSpinBox* e : {d.SETopMa, d.SELeftMa, d.SEBotMa, d.SERightMa}) {
        EXPECT_EQ(e->singleStep(), 5);
        EXPECT_EQ(e->maximum(), 100);
    }
    EXPECT_TRUE(d.ShowMargins->isChecked());
    EXPECT_TRUE(d.CBProp->isChecked());
    EXPECT_TRUE(d.BClose->isDefault());
    EXPECT_EQ(d.Label1->buddy(), d.CBPrinters);
    EXPECT_EQ(d.PlotPreviewPanel1->Shadow().Size(), 4);
    EXPECT_TRUE(d.PlotPreviewPanel1->Gradient().Visible());
}

// A shown preview of a chart on the fake A4 printer.
struct Shown {
    // The members are built in this order and destroyed in reverse: the dialog goes first, then
    // the chart it shows, then the installation, and the printer it refers to last. Moving d up
    // would leave a dialog alive whose chart is gone.
    FakePrinter printer;
    InstalledPrinter use{printer};
    SmallChart chart;
    TChartPreview d;
    // The default margins leave the chart 100 - 40 - 50 = 10 % of the width, so raising the left
    // one by 10 or more is already too much. A page size of zero stands for no printer; it is set
    // before show() because the tests read the controls right after this constructor.
    explicit Shown(TRect margins = {40, 15, 50, 15}, bool proportional = false, bool installed = true) {
        if (!installed) printer.Width = printer.Height = 0;
        chart.PrintMargins = margins;
        chart.SetPrintProportional(proportional);
        d.PlotPreviewPanel1->SetPanel(&chart);
        d.resize(700, 480);
        d.show();
    }
};

TEST(ChartPreviewForm, AMarginAndItsOppositeStayBelowOneHundred) {
    Shown s;
    EXPECT_EQ(Edits(s.d), "40,15,50,15");
    EXPECT_FALSE(s.d.CBProp->isChecked());
    // 55 + 50 = 105 is over the limit, so the edit goes back to 40 and the chart keeps its margin.
    // BReset staying disabled shows that a refused value does not count as a change.
    s.d.SELeftMa->setValue(55);
    EXPECT_EQ(s.d.SELeftMa->value(), 40) << "55 + 50 springs back";
    EXPECT_EQ(s.chart.PrintMargins.Left, 40);
    EXPECT_FALSE(s.d.BReset->isEnabled());
    // 45 + 50 = 95 leaves 5 % for the chart, so the value is taken over and there is now something
    // to reset.
    s.d.SELeftMa->setValue(45);
    EXPECT_EQ(s.chart.PrintMargins.Left, 45);
    EXPECT_TRUE(s.d.BReset->isEnabled());
    // Opposite margins have to add up to less than 100, not to 100 at most: 85 + 15 would leave
    // the chart no height at all.
    s.d.SETopMa->setValue(85);
    EXPECT_EQ(s.d.SETopMa->value(), 15) << "85 + 15 reaches 100";
    EXPECT_EQ(s.chart.PrintMargins.Top, 15) << "85 + 15 reaches 100";
}

TEST(ChartPreviewForm, AMarginChangeEndsProportionalPrintingUntilReset) {
    Shown s({1, 2, 3, 4}, true);
    // The margins 1, 2, 3, 4 are only a start value: with proportional printing on, showing the
    // dialog replaces them by computed ones. ResetMargins has to hold the computed ones too, or
    // Reset would bring back the start value.
    const TRect proportional = s.chart.CalcProportionalMargins();
    EXPECT_TRUE(s.d.CBProp->isChecked());
    EXPECT_EQ(Str(s.chart.PrintMargins), Str(proportional));
    EXPECT_EQ(Str(s.d.ResetMargins()), Str(proportional));
    EXPECT_EQ(Edits(s.d), Str(proportional));

    // The step is relative because the proportional margins come out of a calculation whose
    // numbers this test does not fix. A margin set by hand no longer follows the proportions, so
    // both the check box and the chart's own flag are cleared.
    s.d.SETopMa->setValue(s.d.SETopMa->value() + 5);
    EXPECT_FALSE(s.d.CBProp->isChecked());
    EXPECT_FALSE(s.chart.PrintProportional());
    EXPECT_TRUE(s.d.BReset->isEnabled());
    EXPECT_EQ(s.chart.PrintMargins.Top, proportional.Top + 5);

    s.d.BReset->click();
    EXPECT_EQ(Str(s.chart.PrintMargins), Str(proportional));
    EXPECT_EQ(Edits(s.d), Str(proportional));
    EXPECT_FALSE(s.d.BReset->isEnabled());

    // Ticking it again computes the margins from the proportions.
    s.chart.PrintMargins = {30, 30, 30, 30};
    // The chart's margins were overwritten directly, so only a new calculation can bring the
    // proportional ones back. setChecked emits its signal only on a change, so this step relies on
    // the box still being unticked after Reset.
    s.d.CBProp->setChecked(true);
    EXPECT_TRUE(s.chart.PrintProportional());
    EXPECT_EQ(Str(s.chart.PrintMargins), Str(proportional));

    // The detail slider sets the print reduction.
    s.d.Resolution->setValue(60);
    // The reduction is the slider's position less 100: 60 - 100 = -40.
    EXPECT_EQ(s.chart.PrintReduction, -40);
    s.d.ShowMargins->setChecked(false);
    EXPECT_FALSE(s.d.PlotPreviewPanel1->Margins().Visible());
}

TEST(ChartPreviewForm, ADragUpdatesTheEdits) {
    Shown s({10, 10, 10, 10}, true);
    TPlotPreviewPanel& panel = *s.d.PlotPreviewPanel1;
    // The rectangle is worked out by the layout, so LayOut runs before it is read for the mouse
    // positions. Half-way down the left edge the press is far from the corners and takes hold of
    // that edge alone.
    panel.LayOut();
    const TRect r = panel.PreviewChartRect();
    const int y = (r.Top + r.Bottom) / 2;
    panel.MouseDown(mbLeft, {}, r.Left, y);
    panel.MouseMove({}, r.Left + 30, y);
    panel.MouseUp(mbLeft, {}, r.Left + 30, y);
    // Showing the dialog replaced the margins of 10 by proportional ones, so the drag is measured
    // against ResetMargins and not against 10. The change starts in the panel here, and equal
    // edits show that it reaches the spin boxes from there.
    EXPECT_GT(s.chart.PrintMargins.Left, s.d.ResetMargins().Left);
    EXPECT_EQ(Edits(s.d), Str(s.chart.PrintMargins));
    EXPECT_FALSE(s.d.CBProp->isChecked());
    EXPECT_FALSE(s.chart.PrintProportional());
}

TEST(ChartPreviewForm, ShowingTurnsThePrinterToLandscape) {
    FakePrinter printer;
    InstalledPrinter use(printer);
    SmallChart chart;
    TChartPreview d;
    d.TagChart = &chart;
    d.show();
    EXPECT_EQ(d.Chart(), &chart) << "the chart given before showing";
    EXPECT_EQ(printer.Turn, TPrinterOrientation::Landscape);
    EXPECT_TRUE(d.RBLandscape->isChecked());
    d.PlotPreviewPanel1->LayOut();
    const TRect paper = d.PlotPreviewPanel1->PaperRect();
    EXPECT_GT(paper.Right - paper.Left, paper.Bottom - paper.Top);
    EXPECT_EQ(d.CBPrinters->count(), 1);
    EXPECT_EQ(d.CBPrinters->currentText(), "Fake printer");

    // The click goes straight through to the printer. The next step needs it too: from portrait, a
    // ticked RBLandscape can only come from looking at the printer again after the setup.
    d.RBPortrait->click();
    EXPECT_EQ(printer.Turn, TPrinterOrientation::Portrait);
    int setups = 0;
    DialogHooks hooks;
    // The hook plays the printer's setup dialog: it turns the printer itself and returns true as
    // an accepted dialog would. The preview is not handed the new orientation and has to ask the
    // printer for it.
    hooks.printerSetup = [&](QWidget*) {
        ++setups;
        printer.Turn = TPrinterOrientation::Landscape;
        return true;
    };
    ScopedDialogHooks scripted(hooks);
    d.BSetupPrinter->click();
    EXPECT_EQ(setups, 1);
    EXPECT_TRUE(d.RBLandscape->isChecked()) << "the setup's orientation shows";
}

TEST(ChartPreviewForm, WithoutAPrinterPrintSetupAndOrientationStayOff) {
    Shown s({15, 15, 15, 15}, true, false);
    EXPECT_FALSE(s.d.BPrint->isEnabled());
    EXPECT_FALSE(s.d.BSetupPrinter->isEnabled());
    EXPECT_FALSE(s.d.Orientation->isEnabled());
    EXPECT_EQ(s.d.CBPrinters->count(), 0);
    // With a usable printer, showing the dialog turns it to landscape. Portrait here means that no
    // orientation was sent to a printer without a page.
    EXPECT_EQ(s.printer.Turn, TPrinterOrientation::Portrait);
    EXPECT_TRUE(s.chart.PrintProportional()) << "no margins computed for no printer";

    // Without a chart there is nothing to print or set.
    FakePrinter printer;
    // A working printer is installed for this part, so the disabled controls can only come from
    // the missing chart.
    InstalledPrinter use(printer);
    TChartPreview empty;
    empty.show();
    EXPECT_FALSE(empty.BPrint->isEnabled());
    EXPECT_FALSE(empty.CBProp->isEnabled());
    EXPECT_FALSE(empty.Resolution->isEnabled());
    EXPECT_FALSE(empty.GBMargins->isEnabled());
}

// With no printer installed the PDF writer is the printer: listed, its page
// is the paper, and Print asks for each job's file; none chosen prints
// nothing and says nothing.
TEST(ChartPreviewForm, WithoutAnInstalledPrinterThePdfFileIsThePrinter) {
    QPrinter& current = CurrentPrinter();
    if (!NeedsPdfFileName(current)) GTEST_SKIP() << "a printer is installed";
    const QPageLayout::Orientation oldTurn = current.pageLayout().orientation();
    // The dialog turns the current printer, which outlives this test. The destructor puts the
    // orientation back even when an ASSERT leaves the test early, and being declared before the
    // dialog it runs after the dialog is gone.
    struct Restore {
        QPrinter& p;
        QPageLayout::Orientation turn;
        ~Restore() { p.setPageOrientation(turn); }
    } restore{current, oldTurn};
    const std::string pdf = test::OutputPath("preview_asked.pdf");
    std::filesystem::remove(pdf);

    SmallChart chart;
    chart.SetPrintProportional(false);
    TChartPreview d;
    d.PlotPreviewPanel1->SetPanel(&chart);
    d.resize(700, 480);
    d.show();
    EXPECT_EQ(d.CBPrinters->count(), 1);
    EXPECT_EQ(d.CBPrinters->currentText(), "Print to File (PDF)");
    EXPECT_TRUE(d.BPrint->isEnabled());
    EXPECT_TRUE(d.BSetupPrinter->isEnabled());
    EXPECT_TRUE(d.Orientation->isEnabled());
    EXPECT_TRUE(d.RBLandscape->isChecked());
    d.PlotPreviewPanel1->CalcPaperRect();
    const TRect paper = d.PlotPreviewPanel1->PaperRect();
    ASSERT_GT(paper.Bottom - paper.Top, 0);
    // Both ratios are taken as doubles, since whole-number division would cut them off. The
    // tolerance leaves room for the paper's edges being rounded to whole pixels.
    EXPECT_NEAR(double(paper.Right - paper.Left) / (paper.Bottom - paper.Top),
                double(Printer().PageWidth()) / Printer().PageHeight(), 0.01)
        << "the page's proportions, not the screen's";

    int asks = 0;
    std::string answer;
    DialogHooks dialogs;
    dialogs.saveFileDialog = [&](QWidget*, TFileDialogRequest& r) {
        ++asks;
        EXPECT_EQ(r.Title, "Print to PDF file");
        r.FileName = QString::fromStdString(answer);
        return !answer.empty();
    };
    ScopedDialogHooks answers(dialogs);
    std::vector<std::string> said;
    MessageHooks messages;
    messages.showMessage = [&](const std::string& text) { said.push_back(text); };
    messages.messageDlg = [&](const std::string& text, TMsgDlgType, TMsgDlgButtons) {
        said.push_back(text);
        return int(mrOk);
    };
    ScopedMessageHooks told(messages);
    // The empty answer makes the hook return false, like a cancelled file dialog, and it has to
    // come first: the check that no file exists would fail once the second pass has written one.
    // The counter starts at 0 in each pass, so each click has to ask exactly once.
    for (const std::string& file : {std::string(), pdf}) {
        SCOPED_TRACE(file);
        asks = 0;
        answer = file;
        d.BPrint->click();
        EXPECT_EQ(asks, 1);
        // The streamed text is evaluated only when the check fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(said.empty()) << said.front();
        EXPECT_EQ(std::filesystem::exists(pdf), !file.empty());
        EXPECT_TRUE(NeedsPdfFileName(current)) << "the name was the job's";
        EXPECT_EQ(d.CBPrinters->currentText(), "Print to File (PDF)");
    }
    EXPECT_EQ(test::PdfPageCount(pdf, test::OutputPath("preview_asked.log")), 1);
    std::filesystem::remove(pdf);
}

TEST(ChartPreviewForm, APrintThatFailsIsReportedAndAborted) {
    Shown s;
    // The handler also runs when the panel paints on the screen, so it throws only while a job is
    // open. Otherwise the error could come out of an ordinary repaint instead of the print.
    s.d.PlotPreviewPanel1->OnAfterDraw = [&](void*) {
        if (s.printer.Printing()) throw EInOutError("The printer ran out of paper");
    };
    std::vector<std::string> said;
    ScopedMessageHooks scripted(messagecheck::ErrorBoxes(said));
    s.d.BPrint->click();
    EXPECT_EQ(said, std::vector<std::string>{"The printer ran out of paper"});
    // The job is closed by Abort in place of EndDoc, and nothing follows it.
    EXPECT_EQ(s.printer.Log, (std::vector<std::string>{"BeginDoc ", "Abort"})) << "an unnamed chart, no title";
    EXPECT_TRUE(s.d.isVisible()) << "the dialog stays open";
}

TEST(ChartPreviewForm, ANavigatorOnlyForChartsOfSeveralPages) {
    FakePrinter printer;
    InstalledPrinter use(printer);
    int made = 0;
    // The hook is a static member and so applies to both dialogs below. As made is 1 at the end,
    // the first dialog did not call it at all.
    TChartPreview::NavigatorClass = [&](QWidget* parent, TCustomAxisPanel&, std::function<void()>) {
        ++made;
        return new QWidget(parent);
    };
    {
        SmallChart plain;
        TChartPreview d;
        d.TagChart = &plain;
        d.show();
        EXPECT_EQ(d.Navigator(), nullptr) << "a panel without pages";
    }
    class Paged : public TCustomAxisPanel {
    public:
        void DrawPanelContents(const TRect& r) override { DrawPanelFrame(r); }
    } chart;
    TChartPreview d;
    d.TagChart = &chart;
    d.show();
    EXPECT_EQ(made, 1);
    ASSERT_NE(d.Navigator(), nullptr);
    EXPECT_FALSE(d.Navigator()->isVisible()) << "one page";
    // The lambda refers to the local counter, so it must not stay installed after this test: a
    // later dialog would call it with the counter gone.
    TChartPreview::NavigatorClass = nullptr;
}

// The dialog on the workbench's histogram chart (a red spike at 10, lines
// along the bottom elsewhere), as the histogram window shows it.
TEST(ChartPreviewForm, TheGrabOfTheDialog) {
    FakePrinter printer;
    InstalledPrinter use(printer);
    TChart chart;
    const THistogramSeries series = SetupHistogramChart(chart);
    chart.resize(600, 400);
    TPxHistogram table{};
    // The first value is 400 at entry 10 and 0 elsewhere, while the others stay within 0 to 4, 0
    // to 2 and 0 to 6. On a scale that holds 400 they cover hardly a pixel, so the spike is the
    // only tall shape to look for.
    for (int i = 0; i < 256; ++i) table[size_t(i)] = {i == 10 ? 400 : 0, (i / 8) % 5, (i / 16) % 3, i % 7};
    RedrawHist(chart, series, table, THistogramStyle::Lines, {});
    TChartPreview d;
    d.PlotPreviewPanel1->SetPanel(&chart);
    d.resize(700, 480);
    d.show();
    QApplication::processEvents();
    const QImage grab = d.grab().toImage();
    ASSERT_TRUE(grab.save(QString::fromStdString(test::OutputPath("preview_dialog.png"))));
    TPlotPreviewPanel& panel = *d.PlotPreviewPanel1;
    // The grab covers the whole dialog, while the paper and chart rectangles are in the panel's
    // own coordinates. This offset has to be added to every pixel read from them.
    const QPoint at = panel.mapTo(&d, QPoint(0, 0));
    const TRect paper = panel.PaperRect(), r = panel.PreviewChartRect();
    EXPECT_EQ(grab.pixel(at.x() + paper.Left + 3, at.y() + paper.Top + 3), qRgb(255, 255, 255)) << "white paper";
    int red = 0, dark = 0;
    for (int y = r.Top; y < r.Bottom; ++y)
        for (int x = r.Left; x < r.Right; ++x) {
            const QRgb p = grab.pixel(at.x() + x, at.y() + y);
            red += qRed(p) > 200 && qGreen(p) < 100 && qBlue(p) < 100;
            dark += qGray(p) < 80;
        }
    EXPECT_GT(red, (r.Bottom - r.Top) / 3) << "the chart's red spike";
    EXPECT_GT(dark, r.Right - r.Left) << "the chart's frame and labels";
    int dots = 0;
    // The row just above the chart rectangle carries the margin line. Dotted, it darkens about
    // half the pixels across the paper, so a third is passed by the line but not by a few stray
    // dark pixels.
    for (int x = paper.Left + 1; x < paper.Right; ++x) dots += qGray(grab.pixel(at.x() + x, at.y() + r.Top - 1)) < 128;
    EXPECT_GT(dots, (paper.Right - paper.Left) / 3) << "the dotted margin line";
}

// The current printer writes a PDF the test names: the combo names the
// file, Print writes one page, and the chart's frame lies at the margins
// the preview shows, within 1 % of the page.
TEST(ChartPreviewForm, PrintsToThePdfFileTheCallerNamed) {
    QPrinter& current = CurrentPrinter();
    if (current.outputFormat() != QPrinter::PdfFormat) GTEST_SKIP() << "a system printer is installed";
    const std::string pdf = test::OutputPath("preview_print.pdf");
    std::filesystem::remove(pdf);
    const QString oldName = current.outputFileName();
    const QPageLayout::Orientation oldTurn = current.pageLayout().orientation();
    // With a file name set, Print has nothing to ask for. The page starts in portrait so that a
    // landscape PDF can only be the dialog's doing, and full page mode makes the margins count
    // from the paper's edge and not from the printable area.
    current.setOutputFileName(QString::fromStdString(pdf));
    current.setPageSize(QPageSize(QPageSize::A4));
    current.setPageOrientation(QPageLayout::Portrait);
    current.setResolution(300);
    current.setFullPage(true);
    struct Restore {
        QPrinter& p;
        QString name;
        QPageLayout::Orientation turn;
        ~Restore() {
            p.setOutputFileName(name);
            p.setPageOrientation(turn);
            p.setFullPage(false);
        }
    } restore{current, oldName, oldTurn};

    SmallChart chart;
    chart.SetPrintProportional(false);
    chart.PrintMargins = {10, 15, 20, 25};
    TChartPreview d;
    d.PlotPreviewPanel1->SetPanel(&chart);
    d.show();
    EXPECT_EQ(d.CBPrinters->count(), 1);
    EXPECT_EQ(d.CBPrinters->currentText().toStdString(), pdf);
    ASSERT_TRUE(d.BPrint->isEnabled());
    EXPECT_TRUE(d.BSetupPrinter->isEnabled());
    EXPECT_TRUE(d.Orientation->isEnabled());
    EXPECT_EQ(Edits(d), "10,15,20,25");
    d.BPrint->click();
    ASSERT_TRUE(std::filesystem::exists(pdf));

    EXPECT_EQ(test::PdfPageCount(pdf, test::OutputPath("preview_print.log")), 1);
    const QImage page = test::PdfPage(pdf, test::OutputPath("preview_print"), 50);
    ASSERT_FALSE(page.isNull());
    EXPECT_GT(page.width(), page.height()) << "landscape, as the preview set it";
    auto dark = [&](int x, int y) { return qGray(page.pixel(x, y)) < 128; };
    const int w = page.width(), h = page.height();
    // Probe a third of the way in, away from the chart's blue block.
    const int y = int(h * (0.15 + 0.6 / 5)), x = int(w * (0.10 + 0.7 / 5));
    // The probes run at 0.15 + 0.12 = 0.27 of the height and 0.10 + 0.14 = 0.24 of the width. A
    // value of -1 means that no dark pixel was found and fails the checks below. Right and bottom
    // are one past the last dark pixel, so they compare with 1 - 0.20 = 0.80 and 1 - 0.25 = 0.75.
    int left = -1, right = -1, top = -1, bottom = -1;
    for (int i = 0; i < w && left < 0; ++i)
        if (dark(i, y)) left = i;
    for (int i = w - 1; i >= 0 && right < 0; --i)
        if (dark(i, y)) right = i + 1;
    for (int i = 0; i < h && top < 0; ++i)
        if (dark(x, i)) top = i;
    for (int i = h - 1; i >= 0 && bottom < 0; --i)
        if (dark(x, i)) bottom = i + 1;
    EXPECT_NEAR(left, 0.10 * w, 0.01 * w);
    EXPECT_NEAR(right, 0.80 * w, 0.01 * w);
    EXPECT_NEAR(top, 0.15 * h, 0.01 * h);
    EXPECT_NEAR(bottom, 0.75 * h, 0.01 * h);
}

} // namespace
} // namespace sx::chartpreview_test
