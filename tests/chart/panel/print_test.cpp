// Printing the chart panel: margins from the proportions, the mapping of
// the panel onto the page, jobs that fail or have no printer, and a real
// PDF page read back by poppler.
#include "chart/base/chartmessages.h"
#include "chart/canvas/tracedevice.h"
#include "chart/control/charttest.h"
#include "chart/panel/paneltest.h"
#include "platform/exceptions.h"
#include "qtglue/canvas.h"
#include "qtglue/dialoghooks.h"
#include "printcheck.h"
#include "qtglue/printsurface.h"

#include <QGuiApplication>
#include <QImage>
#include <QPrinter>
#include <QScreen>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace sx::print_test {
namespace {

using test::OutputPath;
using test::TestPanel;
// Margins and page rectangles are compared as text in the order left, top, right, bottom, so that
// a failed check prints all four numbers.
std::string Str(const TRect& r) {
    return std::to_string(r.Left) + "," + std::to_string(r.Top) + "," + std::to_string(r.Right) + "," +
           std::to_string(r.Bottom);
}

using test::FakePrinter;
using Installed = test::InstalledPrinter;

// Expected margin in percent on a page side of b dots, where a is the other page side and r the
// panel's shorter side divided by its longer one. Rounding comes before the integer halving, so an
// odd percentage loses its half: M(2480, 3508, 0.625) is (3508 - 930) * 100 / 3508 = 73.49,
// rounded to 73 and halved to 36, the figure written out for the landscape panel.
int M(double a, double b, double r) { return int(std::nearbyint((b - 0.6 * a * r) * 100 / b)) / 2; }

// Margins are percentages of the page. The longer side of the panel gets 15 at both ends and the
// other pair follows from the proportions. A square panel goes the portrait way: its side margins
// are M(3508, 2480, 1) = 7.
TEST(PanelPrint, MarginsKeepTheProportionsAndTheRectangleFollows) {
    FakePrinter printer;
    Installed use(printer);
    // The expected margins of the last case depend on the screen of the machine running the test,
    // so they are computed from its size and not written out.
    const QSize screen = QGuiApplication::primaryScreen()->size();
    struct Case {
        const char* what;
        int width, height;
        bool printer;
        TRect margins;
    };
    const Case cases[] = {
        {"landscape panel", 400, 250, true, {15, 36, 15, 36}},
        {"portrait panel", 250, 400, true, {23, 15, 23, 15}},
        {"square panel", 300, 300, true, {M(3508, 2480, 1), 15, M(3508, 2480, 1), 15}},
        {"no printer: the screen", 400, 250, false,
         {15, M(screen.width(), screen.height(), 0.625), 15, M(screen.width(), screen.height(), 0.625)}},
    };
    for (const Case& c : cases) {
        // A size of zero is how the fake printer says that there is no printer; the margins are
        // then worked out from the screen.
        printer.Width = c.printer ? 2480 : 0;
        printer.Height = c.printer ? 3508 : 0;
        TestPanel panel(c.width, c.height);
        EXPECT_EQ(Str(panel.CalcProportionalMargins()), Str(c.margins)) << c.what;
    }
    // The last case left the printer without a size, so the page of 2480 x 3508 dots has to be set
    // again before a page rectangle can be computed.
    printer.Width = 2480, printer.Height = 3508;
    TestPanel panel;
    // 15 % of 2480 is 372 and 36 % of 3508 is 1262.88, rounded to 1263. The far edges lose the
    // same shares: 2480 - 372 = 2108 and 3508 - 1262.88 = 2245.12, rounded to 2245.
    EXPECT_EQ(Str(panel.CalcPrintPageRect()), "372,1263,2108,2245");
    EXPECT_EQ(Str(panel.PrintMargins), "15,36,15,36");
    // With the proportions off, the margins count as they are set, each side by itself: 10 % of
    // 2480 is 248, 20 % of 3508 is 702, 2480 less 30 % is 1736 and 3508 less 40 % is 2105.
    panel.SetPrintProportional(false);
    panel.PrintMargins = {10, 20, 30, 40};
    EXPECT_EQ(Str(panel.CalcPrintPageRect()), "248,702,1736,2105");
}

// The window extent is the panel's size changed by PrintReduction percent, while the viewport
// stays the target's 800 x 500 dots. At 0 a panel pixel covers 800 / 400 = 2 dots; at -50 the
// window grows to 600 and the drawing shrinks; at 50 the window is 200 and a pixel covers 4 dots.
TEST(PanelPrint, ThePanelIsMappedOntoThePageRectangle) {
    struct Case {
        int reduction;
        const char* window;
        const char* clip; // in device units: the target rectangle
    };
    // The target rectangle (100, 200)-(900, 700) is 800 x 500 dots.
    for (const Case& c : {Case{0, "SetWindowExt(400,250)", "IntersectClip(rect(100,200,900,700))"},
                          Case{-50, "SetWindowExt(600,375)", "IntersectClip(rect(100,200,900,700))"},
                          Case{50, "SetWindowExt(200,125)", "IntersectClip(rect(100,200,900,700))"}}) {
        TestPanel panel;
        panel.Frame = false;
        panel.PrintReduction = c.reduction;
        bool printing = false;
        // Printing is sampled inside the drawing, because it is already false again when
        // DrawOnCanvasScaled returns.
        panel.During = [&] { printing = panel.Printing; };
        TTraceDevice trace;
        // The corners are passed the wrong way round on purpose: the clip and the extents must
        // come out as for (100, 200)-(900, 700), without negative sizes.
        panel.DrawOnCanvasScaled(trace, {900, 700, 100, 200});
        EXPECT_EQ(trace.Calls("SetWindowExt"), (std::vector<std::string>{c.window})) << c.reduction;
        EXPECT_EQ(trace.Calls("SetViewportExt"), (std::vector<std::string>{"SetViewportExt(800,500)"})) << c.reduction;
        EXPECT_EQ(trace.Calls("SetWindowOrg"), (std::vector<std::string>{"SetWindowOrg(0,0)"}));
        EXPECT_EQ(trace.Calls("SetViewportOrg"), (std::vector<std::string>{"SetViewportOrg(0,0)"}));
        const auto clips = trace.Calls("IntersectClip");
        ASSERT_FALSE(clips.empty()) << c.reduction;
        // The first clip must be the target in device units; clips that the drawing adds later are
        // not looked at.
        EXPECT_EQ(clips.front(), c.clip) << c.reduction;
        EXPECT_TRUE(printing);
        EXPECT_FALSE(panel.Printing);
        EXPECT_EQ(trace.Calls("SetMapMode").back(), "SetMapMode(" + std::to_string(gdi::MM_TEXT) + ")")
            << "the mapping is put back";
    }
}

// The texts drawn: what TextOut wrote, in order.
std::vector<std::string> Texts(const TTraceDevice& trace) {
    std::vector<std::string> texts;
    // Cutting at the comma before the opening quote drops the coordinates, which differ between
    // screen and page, and keeps the text for the comparison.
    for (const std::string& call : trace.Calls("TextOut")) texts.push_back(call.substr(call.find(",\"")));
    return texts;
}

// On a page of many more dots per inch, the mapping scales the panel's
// pixels, fonts included: the axes show the labels and steps of the panel.
TEST(PanelPrint, PrintedTextKeepsThePanelsProportions) {
    // The three resolutions give scales of 4, 7 and 13, since 300 / 96 is cut to 3 before 1 is
    // added. The targets are therefore 1600 x 1000, 2800 x 1750 and 5200 x 3250 dots.
    for (const int dpi : {300, 600, 1200}) {
        test::TTraceChart chart;
        chart.Title().Text().Add("Counts");
        auto* s = chart.NewSeries("Gray");
        // A sawtooth with a wide range of values: it climbs by 37 to 2997 at i = 81 and falls back
        // to 33 at i = 82.
        for (int i = 0; i < 256; ++i) s->AddXYPoint(i, (i * 37) % 3001);
        chart.Draw();
        const std::vector<std::string> panel = Texts(chart.Trace);
        // Two empty lists would compare equal, so the panel must have drawn its axis labels first.
        ASSERT_GT(panel.size(), 10u);
        TTraceDevice page;
        page.Ppi = dpi;
        const int scale = dpi / 96 + 1;
        chart.DrawOnCanvasScaled(page, {0, 0, 400 * scale, 250 * scale});
        EXPECT_EQ(Texts(page), panel) << dpi;
        // A drawing on the screen afterwards sizes its fonts as before.
        chart.Draw();
        EXPECT_EQ(Texts(chart.Trace), panel) << dpi;
    }
}

// One fake printer and one panel go through all the stages, so each stage clears the log and puts
// back what it changed before the next begins.
TEST(PanelPrint, JobsThatFailOrHaveNoPrinter) {
    FakePrinter printer;
    Installed use(printer);
    TestPanel panel;
    panel.SetName("Chart1");
    panel.Border().SetVisible(true);
    panel.PrintChart();
    EXPECT_EQ(printer.Log, (std::vector<std::string>{"BeginDoc Chart1", "EndDoc"}));
    // The border at 15 % of the page; backgrounds and bevels stay white.
    int border = -1;
    // Row 1700 crosses the panel's rectangle, which runs from 1263 to 2245, so the first dot that
    // is not white, counted from the left, belongs to the left border.
    for (int x = 0; x < 1240 && border < 0; ++x)
        if (printer.Page.pixel(x, 1700) != qRgb(255, 255, 255)) border = x;
    EXPECT_NEAR(border, 372, 2);
    EXPECT_EQ(printer.Page.pixel(border + 8, 1700), qRgb(255, 255, 255));
    EXPECT_EQ(printer.Page.pixel(1240, 1700), qRgb(255, 255, 255));

    printer.Log.clear();
    // An exception inside the drawing must end the job with Abort instead of EndDoc, reset both
    // Printing flags and still reach the caller.
    panel.During = [] { throw ChartException("drawing failed"); };
    EXPECT_THROW(panel.PrintChart(), ChartException);
    EXPECT_EQ(printer.Log, (std::vector<std::string>{"BeginDoc Chart1", "Abort"}));
    EXPECT_FALSE(panel.Printing);
    EXPECT_FALSE(printer.Printing());
    panel.During = nullptr;

    printer.Width = printer.Height = 0;
    printer.Log.clear();
    // All three ways of printing have to refuse with the same message, before any job is begun.
    for (auto print : std::vector<std::function<void()>>{[&] { panel.PrintChart(); },
                                                         [&] { panel.PrintInRect({0, 0, 100, 100}); },
                                                         [&] { panel.DrawOnPrinterRect({0, 0, 100, 100}); }}) {
        try {
            print();
            ADD_FAILURE() << "printed without a printer";
        } catch (const ChartException& e) {
            EXPECT_STREQ(e.what(), "No default printer installed.");
        }
    }
    EXPECT_TRUE(printer.Log.empty()) << "no job starts";

    // Panels of no size and of a large one print too.
    printer.Width = 2480, printer.Height = 3508;
    for (int size : {0, 1, 3000}) {
        TestPanel odd(size, size);
        printer.Log.clear();
        EXPECT_NO_THROW(odd.PrintChart()) << size;
        // These panels have no name, so the job title left by the earlier Chart1 job is still in
        // place.
        EXPECT_EQ(printer.Log, (std::vector<std::string>{"BeginDoc Chart1", "EndDoc"}))
            << size << ": an unnamed panel keeps the title";
    }

    // A file that cannot be written, or may not be: the job does not start,
    // the error names the file with the reason, as any save refuses it.
    const std::string locked = OutputPath("locked_chart.pdf");
    std::filesystem::remove(locked);
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // file is made read-only.
    std::ofstream(locked) << "older";
    std::filesystem::permissions(locked, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                             std::filesystem::perms::others_read);
    const struct {
        std::string name;
        const char* reason;
    } refused[] = {{OutputPath("no such folder/chart.pdf"), "No such file or directory"},
                   {locked, "Permission denied"}};
    for (const auto& r : refused) {
        QPrinter unwritable(QPrinter::HighResolution);
        unwritable.setOutputFormat(QPrinter::PdfFormat);
        unwritable.setOutputFileName(QString::fromStdString(r.name));
        TQtPrinter failing(unwritable);
        SetPrinter(&failing);
        try {
            panel.PrintChart();
            ADD_FAILURE() << "printed into " << r.name;
        } catch (const EInOutError& e) {
            EXPECT_EQ(std::string(e.what()), "Cannot create file \"" + r.name + "\". " + r.reason);
        }
        EXPECT_FALSE(failing.Printing());
        EXPECT_FALSE(panel.Printing);
        // A refused job must leave the file name as the user of the printer set it.
        EXPECT_EQ(unwritable.outputFileName().toStdString(), r.name);
    }
    std::ifstream kept(locked);
    // The old content proves that the refusal came before the file was opened for writing, which
    // would have emptied it.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "older");
    std::filesystem::permissions(locked, std::filesystem::perms::owner_all);
    std::filesystem::remove(locked);

    // A PDF writer that was given no file name asks for the job's file: no
    // answer stops the print quietly, and a name is the job's only.
    QPrinter pdf(QPrinter::HighResolution);
    pdf.setOutputFormat(QPrinter::PdfFormat);
    TQtPrinter unnamed(pdf);
    SetPrinter(&unnamed);
    EXPECT_GT(unnamed.PageWidth(), 0);
    const std::string asked = OutputPath("asked_chart.pdf");
    std::filesystem::remove(asked);
    // The empty answer stands for a cancelled dialog: the hook returns false and the print ends
    // with EAbort. The second answer names a file, and that file must exist afterwards.
    for (const std::string& answer : {std::string(), asked}) {
        SCOPED_TRACE(answer);
        int asks = 0;
        DialogHooks hooks;
        hooks.saveFileDialog = [&](QWidget*, TFileDialogRequest& r) {
            ++asks;
            r.FileName = QString::fromStdString(answer);
            return !answer.empty();
        };
        ScopedDialogHooks scripted(hooks);
        if (answer.empty()) EXPECT_THROW(panel.PrintChart(), EAbort);
        else EXPECT_NO_THROW(panel.PrintChart());
        EXPECT_EQ(asks, 1);
        EXPECT_FALSE(unnamed.Printing());
        EXPECT_FALSE(panel.Printing);
        EXPECT_EQ(std::filesystem::exists(asked), !answer.empty());
        // The chosen name is not kept in the printer. That is also why the second round is asked
        // again and counts one dialog of its own.
        EXPECT_EQ(pdf.outputFileName(), QString());
    }
    std::filesystem::remove(asked);
}

TEST(PanelPrint, APdfPageReadBackByPoppler) {
    QPrinter& current = CurrentPrinter();
    // The check needs a file to read back, so it is skipped when the current printer does not
    // write PDF.
    if (current.outputFormat() != QPrinter::PdfFormat) GTEST_SKIP() << "a system printer is installed";
    const QString oldName = current.outputFileName();
    const std::string pdf = OutputPath("panel_print.pdf");
    std::filesystem::remove(pdf);
    current.setOutputFileName(QString::fromStdString(pdf));
    current.setPageSize(QPageSize(QPageSize::A4));
    current.setPageOrientation(QPageLayout::Portrait);
    current.setResolution(300);
    // With the full page the percentages count from the edge of the paper, which is what the
    // rendered image shows; otherwise the printer's own margins would shift the border.
    current.setFullPage(true);
    TestPanel panel;
    panel.Border().SetVisible(true);
    panel.PrintChart();
    EXPECT_EQ(current.outputFileName().toStdString(), pdf) << "the printer keeps the chosen name";
    // CurrentPrinter is shared with other tests, so the name and the full-page mode go back before
    // the checks, where a failed ASSERT would leave the test early.
    current.setOutputFileName(oldName);
    current.setFullPage(false);

    EXPECT_EQ(test::PdfPageCount(pdf, OutputPath("panel_print.log")), 1);
    const QImage page = test::PdfPage(pdf, OutputPath("panel_print"), 50);
    ASSERT_FALSE(page.isNull());
    // A thin border turns pale when the page is rendered small, so anything a little darker than
    // white counts as drawn.
    auto dark = [&](int x, int y) { return qGray(page.pixel(x, y)) < 245; };
    const int midY = page.height() / 2, midX = page.width() / 2;
    int left = -1, top = -1;
    for (int x = 0; x < midX && left < 0; ++x)
        if (dark(x, midY)) left = x;
    for (int y = 0; y < midY && top < 0; ++y)
        if (dark(midX, y)) top = y;
    // The border is met at the landscape margins, 15 % of the width and 36 % of the height, give
    // or take one pixel of the image.
    EXPECT_NEAR(left, 0.15 * page.width(), 1.0) << page.width();
    EXPECT_NEAR(top, 0.36 * page.height(), 1.0) << page.height();
    EXPECT_FALSE(dark(midX, midY)) << "no background on paper";
}

} // namespace
} // namespace sx::print_test
