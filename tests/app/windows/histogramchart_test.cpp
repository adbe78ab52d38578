// The histogram chart: its eight series, a redraw's points, the drawn lines
// and bars probed on grabs saved to test-output/, zoom undo, the saved and
// copied pictures read back by outside tools, and one printed page.
#include "app/windows/histogramchart.h"
#include "app/windows/histogramtest.h"
#include "chart/canvas/tracedevice.h"
#include "chart/types/bar.h"
#include "core/imagingproc.h"
#include "core/pxbitmap.h"
#include "io/imagingio.h"
#include "platform/clipboard.h"
#include "printcheck.h"
#include "qtglue/printsurface.h"

#include <QDir>
#include <QImage>
#include <QPrinter>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

namespace sx::histtest {
// Checks a histogram chart from its settings down to the printed page. A small bitmap with known
// pixels, or a generated photo-like one, is counted into a table, and the table is drawn into a
// chart's line or bar series. The result is read back as stored points, as pixels of a grab, as
// traced text calls or through outside programs. Tests that probe pixels draw first and ask the
// chart for positions afterwards. Output goes to one folder, so a later run overwrites it.
std::string OutputPath(const std::string& name) {
    QDir().mkpath(SELTRIX_BINARY_DIR "/test-output");
    return SELTRIX_BINARY_DIR "/test-output/" + name;
}
} // namespace sx::histtest

namespace sx::histogramchart_test {
namespace {

using histtest::HaveTool;
using histtest::MetafileClipboard;
using histtest::OutputPath;
using histtest::Shell;

// The table of a 16 x 16 image of pixels (10, 20, 30).
TPxHistogram UniformTable() {
    // All 256 pixels share one colour, so each channel has a single level holding 256 and is empty
    // elsewhere: 10 for red, 20 for green, 30 for blue. The usual luma weights give 0.299*10 +
    // 0.587*20 + 0.114*30 = 18.15, which agrees with the gray level 18 the tests look for.
    TImagingProc proc;
    TPxBitmap& bmp = *proc.GetPxBitmap();
    bmp.Allocate(16, 16, Pixel24RGB);
    for (int y = 0; y < 16; ++y) {
        uint8_t* row = bmp.Scanline<uint8_t>(y);
        // Bytes lie blue, green, red within a pixel, so 30 goes first and 10 last. Swapping them
        // would exchange the red and blue spikes expected at 10 and 30.
        for (int x = 0; x < 16; ++x) row[3 * x] = 30, row[3 * x + 1] = 20, row[3 * x + 2] = 10;
    }
    TPxHistogram table;
    proc.GetHistogram(table);
    return table;
}

// The chart must stay declared before the series: members are built in order of declaration, and
// SetupHistogramChart needs a finished chart. The edge probes and the size check of the saved
// bitmap rely on 600 x 400. The table starts as the uniform one, and a test may fill it anew
// before Redraw.
struct HistChart {
    HistChart() : series(SetupHistogramChart(chart)) { chart.resize(600, 400); }
    void Redraw(THistogramStyle style, THistogramChannels channels = {}) {
        RedrawHist(chart, series, table, style, channels);
    }
    // The grab paints the chart, so positions asked for afterwards belong to this picture. RGB32
    // gives each grab the same pixel format, which lets two of them be compared directly.
    QImage Grab(const std::string& name) {
        const QImage image = chart.grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_TRUE(image.save(QString::fromStdString(OutputPath(name))));
        return image;
    }
    TChart chart;
    THistogramSeries series;
    TPxHistogram table = UniformTable();
};

TEST(HistogramChart, EightSeriesAsTheWindowListsThem) {
    HistChart h;
    const struct {
        TChartSeries* s;
        const char* name;
        const char* cls;
        const char* title;
        TColor colour;
    } cases[] = {
        {h.series.Lines[0], "Series1", "TFastLineSeries", "Red", clRed},
        {h.series.Lines[1], "Series2", "TFastLineSeries", "Green", clLime},
        {h.series.Lines[2], "Series3", "TFastLineSeries", "Blue", clBlue},
        {h.series.Lines[3], "Series4", "TFastLineSeries", "Gray", clBlack},
        {h.series.Bars[0], "Series5", "TBarSeries", "Red", clRed},
        {h.series.Bars[1], "Series6", "TBarSeries", "Green", clLime},
        {h.series.Bars[2], "Series7", "TBarSeries", "Blue", clBlue},
        {h.series.Bars[3], "Series8", "TBarSeries", "Gray", clBlack},
    };
    // Ends the test on a wrong count, because the loop below indexes eight entries unchecked.
    ASSERT_EQ(h.chart.SeriesList().size(), 8u);
    for (size_t i = 0; i < 8; ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(h.chart.SeriesList()[i], c.s) << "chart order";
        EXPECT_EQ(c.s->Name(), c.name);
        EXPECT_EQ(c.s->ClassName(), c.cls);
        EXPECT_EQ(c.s->Title(), c.title);
        EXPECT_EQ(c.s->SeriesColor(), c.colour);
        EXPECT_FALSE(c.s->Marks().Visible());
        EXPECT_EQ(c.s->XValues().Order(), loAscending);
    }
    for (int c = 0; c < 3; ++c) EXPECT_EQ(h.series.Lines[c]->LinePen().Color(), cases[c].colour);
    for (int c = 0; c < 4; ++c) {
        TBarSeries* bar = h.series.Bars[c];
        EXPECT_EQ(bar->BarWidthPercent(), 100);
        EXPECT_FALSE(bar->BarPen().Visible());
        EXPECT_EQ(bar->Dark3D(), c == 0) << "the first keeps its dark side";
        EXPECT_EQ(bar->YValues().Name(), "Bar");
    }
    EXPECT_FALSE(h.chart.View3D());
    EXPECT_FALSE(h.chart.Legend().Visible());
    EXPECT_FALSE(h.chart.Title().Visible());
    EXPECT_EQ(h.chart.BackWall().Brush().Color(), clWhite);
    EXPECT_EQ(h.chart.BackWall().Brush().Style(), bsClear);
    EXPECT_FALSE(h.chart.BottomAxis().AutomaticMinimum());
    EXPECT_FALSE(h.chart.BottomAxis().AutomaticMaximum());
    EXPECT_EQ(h.chart.BottomAxis().Maximum(), 255);
    EXPECT_TRUE(h.chart.Zoom().Animated());
    const TRect m = h.chart.PrintMargins;
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ((std::array{m.Left, m.Top, m.Right, m.Bottom}), (std::array{15, 26, 15, 26}));
}

TEST(HistogramChart, RedrawFillsTheTickedSeriesOfTheStyle) {
    const struct {
        const char* what;
        THistogramStyle style;
        THistogramChannels channels;
        int counts[8];
    } cases[] = {
        {"lines", THistogramStyle::Lines, {}, {256, 256, 256, 256, 0, 0, 0, 0}},
        {"bars, gray only", THistogramStyle::Bars, {false, false, false, true}, {0, 0, 0, 0, 0, 0, 0, 256}},
        {"lines, red and blue", THistogramStyle::Lines, {true, false, true, false}, {256, 0, 256, 0, 0, 0, 0, 0}},
        {"nothing ticked", THistogramStyle::Bars, {false, false, false, false}, {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HistChart h;
        h.Redraw(c.style, c.channels);
        h.Redraw(c.style, c.channels); // twice: nothing piles up
        const bool lines = c.style == THistogramStyle::Lines;
        for (size_t i = 0; i < 8; ++i) {
            TChartSeries* s = h.chart.SeriesList()[i];
            EXPECT_EQ(s->GetPointCount(), c.counts[i]) << s->Name();
            // The legend follows the style and not the ticks. In the bar style series 5 gives
            // false == false and is shown even when nothing is ticked, while series 2 gives true
            // == false and is hidden.
            EXPECT_EQ(s->ShowInLegend(), (i < 4) == lines) << s->Name();
        }
    }
    HistChart h;
    h.Redraw(THistogramStyle::Lines);
    const struct {
        int series, spike;
        // A point's stored colour need not be the series colour: the green line is clLime as a
        // series, yet its spike is stored as clGreen.
        TColor point;
    } spikes[] = {{0, 10, clRed}, {1, 20, clGreen}, {2, 30, clBlue}, {3, 18, clBlack}};
    for (const auto& s : spikes) {
        TChartSeries* line = h.series.Lines[s.series];
        for (int i = 0; i < 256; ++i) {
            ASSERT_EQ(line->XValues().Value(i), i);
            // All 16 * 16 = 256 pixels fall into one level, so the other 255 points are 0. The
            // assertion stops at the first wrong point instead of reporting each one.
            ASSERT_EQ(line->YValues().Value(i), i == s.spike ? 256 : 0) << line->Title() << " at " << i;
        }
        EXPECT_EQ(line->StoredColor(s.spike), s.point) << line->Title();
    }
}

TEST(HistogramChart, RedrawPutsTheBottomAxisBackWhereverItWas) {
    const struct {
        const char* what;
        // The two panned ranges pull in opposite directions. From 300..400, setting the maximum to
        // 255 first would put it below the minimum; from -300..-100, setting the minimum to 0
        // first would put it above the maximum. Redraw has to reach 0..255 from both.
        double min, max;
    } cases[] = {{"zoomed in", 40, 60}, {"panned right", 300, 400}, {"panned left of 0", -300, -100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HistChart h;
        h.chart.BottomAxis().SetMinMax(c.min, c.max);
        EXPECT_NO_THROW(h.Redraw(THistogramStyle::Lines));
        EXPECT_EQ(h.chart.BottomAxis().Minimum(), 0);
        EXPECT_EQ(h.chart.BottomAxis().Maximum(), 255);
    }
}

// A match needs the leading channel above 200 and the other two below 80. Pure green (0, 255, 0)
// is therefore Lime, while half-bright (0, 128, 0) is not.
bool Red(QRgb p) { return qRed(p) > 200 && qGreen(p) < 80 && qBlue(p) < 80; }
bool Lime(QRgb p) { return qGreen(p) > 200 && qRed(p) < 80 && qBlue(p) < 80; }
bool Blue(QRgb p) { return qBlue(p) > 200 && qRed(p) < 80 && qGreen(p) < 80; }
// Dark greys count too: (50, 50, 50) matches, but the grid greys counted further down, which are
// above 80, do not.
bool Black(QRgb p) { return qRed(p) < 60 && qGreen(p) < 60 && qBlue(p) < 60; }

// Whether a pixel matching lies within one pixel of (x, y).
bool Near(const QImage& image, int x, int y, bool (*match)(QRgb)) {
    // Looks at the nine pixels around the point and stops at the first hit. The caller has to keep
    // (x, y) at least one pixel inside the picture, because QImage gives no defined result for a
    // position outside.
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (match(image.pixel(x + dx, y + dy))) return true;
    return false;
}

TEST(HistogramChart, LinesDrawnWithTheirSpikes) {
    HistChart h;
    h.Redraw(THistogramStyle::Lines);
    const QImage image = h.Grab("hist_lines.png");
    const TRect r = h.chart.ChartRect;
    const TChartAxis& bottom = h.chart.BottomAxis();
    // With 0 to 255 spread over more than 400 pixels, a level is wider than 1.5 pixels. The spikes
    // at 18 and 20 then stand about three pixels or more apart, and the one-pixel reach of Near
    // does not mix them up.
    ASSERT_GT(r.Right - r.Left, 400);
    // Raised bevel: light top-left edge, dark bottom-right edge.
    EXPECT_GT(qGray(image.pixel(0, 200)), qGray(image.pixel(599, 200)));
    // The black frame around the plot.
    for (const auto& [x, y] : {std::pair{r.Left + 100, r.Top}, {r.Left + 100, r.Bottom}, {r.Left, r.Top + 50},
                               {r.Right, r.Top + 50}})
        EXPECT_TRUE(Near(image, x, y, Black)) << x << "," << y;
    const struct {
        const char* what;
        int bin;
        bool (*match)(QRgb);
    } spikes[] = {{"red", 10, Red}, {"lime", 20, Lime}, {"blue", 30, Blue}, {"black", 18, Black}};
    for (const auto& s : spikes) {
        const int x = bottom.CalcXPosValue(s.bin);
        EXPECT_TRUE(Near(image, x, r.Top + 1, s.match)) << s.what << " spike top at " << x;
        // A spike climbs from 0 at the level before it to 256 at its own level. At half height the
        // line is thus half a level to the side, about one pixel at this size, and Near has to
        // bridge that.
        EXPECT_TRUE(Near(image, x, (r.Top + r.Bottom) / 2, s.match)) << s.what << " spike";
    }
    // The lines run along the bottom between the spikes, the black one in front.
    EXPECT_TRUE(Near(image, bottom.CalcXPosValue(100), r.Bottom - 1, Black));
    EXPECT_FALSE(Near(image, bottom.CalcXPosValue(100), (r.Top + r.Bottom) / 2, Black)) << "no spike at 100";
    // The dotted grey grid: grey pixels on a grid line inside the plot.
    const double step = h.chart.BottomAxis().LabelsIncrement();
    // The axis starts at 0, so twice the label step is a tick with a grid line; a step of 50 would
    // put the probe at 100.
    const int gridX = bottom.CalcXPosValue(2 * step);
    int grey = 0;
    for (int y = r.Top + 5; y < r.Bottom - 5; ++y) {
        const QRgb p = image.pixel(gridX, y);
        // Adds 1 for a neutral pixel of medium brightness; white and black both fall outside 80 to
        // 200.
        grey += qRed(p) == qGreen(p) && qGreen(p) == qBlue(p) && qGray(p) > 80 && qGray(p) < 200;
    }
    EXPECT_GT(grey, 20) << "grid at " << 2 * step;
    // The loop visits height - 10 rows, so a solid line would count them all and fail. At least 11
    // of the visited rows have to be something other than grey.
    EXPECT_LT(grey, r.Bottom - r.Top - 20) << "dotted";

    // The labels, read from a trace of the same drawing.
    TTraceDevice trace;
    // AttachDevice hands back the device in use, which is put back right after the drawing. The
    // trace dies before the chart does, so the canvas must not keep pointing at it.
    TPlotDevice* old = h.chart.Canvas().AttachDevice(&trace);
    h.chart.DrawUnbuffered(trace, h.chart.PanelRect());
    h.chart.Canvas().AttachDevice(old);
    std::string texts;
    for (const std::string& t : trace.Calls("TextOut")) texts += t + "\n";
    // The quotes are part of the search, so only a whole label counts: "200" is not found inside
    // 1,200. The axis ends at 255, but the labels stand at multiples of the step, so the end
    // itself gets none.
    EXPECT_EQ(texts.find("\"255\""), std::string::npos) << texts;
    EXPECT_NE(texts.find("\"250\""), std::string::npos) << texts;
    EXPECT_NE(texts.find("\"200\""), std::string::npos) << texts;
    EXPECT_EQ(h.chart.LeftAxis().AxisValuesFormat(), "#,##0.###");
    for (TChartAxis* axis : {&h.chart.LeftAxis(), &h.chart.BottomAxis()}) {
        // Divides down to one leading digit: 50 becomes 5 and passes, 25 becomes 2.5 and fails. A
        // step below 1 is not scaled up, so 0.5 fails as well.
        double step = axis->LabelsIncrement();
        while (step >= 10) step /= 10;
        EXPECT_TRUE(step == 1 || step == 2 || step == 5) << axis->LabelsIncrement();
    }
}

TEST(HistogramChart, GrayBarsAndTheirLegend) {
    HistChart h;
    h.Redraw(THistogramStyle::Bars, {false, false, false, true});
    const QImage image = h.Grab("hist_bars_gray.png");
    const TRect r = h.chart.ChartRect;
    const int x = h.chart.BottomAxis().CalcXPosValue(18);
    int top = -1;
    for (int y = r.Top + 1; y < r.Bottom && top < 0; ++y)
        if (Near(image, x, y, Black)) top = y;
    EXPECT_EQ(top, r.Top + 1) << "the bar reaches 1 px below the top";
    EXPECT_TRUE(Near(image, x, (r.Top + r.Bottom) / 2, Black));
    EXPECT_TRUE(Near(image, x, r.Bottom - 1, Black));
    const int empty = h.chart.BottomAxis().CalcXPosValue(100);
    EXPECT_TRUE(Near(image, empty, r.Bottom - 1, Black)) << "the zero bins along the bottom";
    // Near covers the rows Bottom - 5 to Bottom - 3 here, so the bar of an empty level may not
    // reach that high.
    EXPECT_FALSE(Near(image, empty, r.Bottom - 4, Black)) << "one pixel only";

    h.chart.Legend().SetVisible(true);
    TTraceDevice trace;
    TPlotDevice* old = h.chart.Canvas().AttachDevice(&trace);
    h.chart.DrawUnbuffered(trace, h.chart.PanelRect());
    h.chart.Canvas().AttachDevice(old);
    std::string texts;
    for (const std::string& t : trace.Calls("TextOut")) texts += t + "\n";
    // All four titles are expected although only Gray has points, because the legend goes by the
    // style.
    for (const char* title : {"Red", "Green", "Blue", "Gray"})
        EXPECT_NE(texts.find(std::string("\"") + title + "\""), std::string::npos) << title << "\n" << texts;
    h.Grab("hist_bars_gray_legend.png");
}

// An empty series, as the gallery adds it, has no say in the axes: the
// chart draws as it did, whatever the style.
TEST(HistogramChart, AnEmptyHorizontalBarSeriesLeavesTheChartAsItWas) {
    for (const THistogramStyle style : {THistogramStyle::Bars, THistogramStyle::Lines}) {
        HistChart h;
        h.Redraw(style);
        const QImage before = h.Grab("hist_before_empty_series.png");
        const double low = h.chart.LeftAxis().MinimumValue(), high = h.chart.LeftAxis().MaximumValue();
        auto* empty = new THorizBarSeries(&h.chart);
        empty->SetParentChart(&h.chart);
        const QImage after = h.Grab("hist_with_empty_series.png");
        EXPECT_EQ(h.chart.LeftAxis().MinimumValue(), low);
        EXPECT_EQ(h.chart.LeftAxis().MaximumValue(), high);
        // QImage compares size and pixels, so one shifted label or grid dot is enough to fail.
        EXPECT_TRUE(after == before) << "the chart changed";
    }
}

// Printed to a PDF page, the chart keeps the panel's proportions: its axes
// show the labels (and so the steps) the panel shows, as poppler reads them.
TEST(HistogramChart, PrintedLabelsAreThePanels) {
    // The printer is shared, so its output name is changed only around the printing and put back
    // afterwards.
    QPrinter& current = CurrentPrinter();
    if (current.outputFormat() != QPrinter::PdfFormat) GTEST_SKIP() << "a system printer is installed";
    if (!HaveTool("pdftotext")) GTEST_SKIP() << "no pdftotext";
    HistChart h;
    h.Redraw(THistogramStyle::Bars);
    // The values at the labelled ticks of both axes after the last drawing
    // (the counts here are whole numbers).
    const auto labels = [&] {
        std::vector<std::string> values;
        // A tick is a whole pixel, so its value comes back slightly off, such as 49.9, and is
        // rounded to 50. The ticks are those of whichever drawing came last, first the panel and
        // later the page.
        for (TChartAxis* axis : {&h.chart.LeftAxis(), &h.chart.BottomAxis()})
            for (int tick : axis->Tick()) values.push_back(std::to_string(std::lround(axis->ValueAtPixel(tick))));
        return values;
    };
    h.chart.grab();
    std::vector<std::string> panel = labels();
    ASSERT_GT(panel.size(), 10u);
    const QString oldName = current.outputFileName();
    const std::string pdf = OutputPath("hist_print_labels.pdf");
    std::filesystem::remove(pdf);
    current.setOutputFileName(QString::fromStdString(pdf));
    h.chart.PrintChart();
    current.setOutputFileName(oldName);
    // Compared before the sorting below, so the order of the ticks counts as well.
    EXPECT_EQ(labels(), panel) << "the ticks of the printed axes";
    // Shell joins both output streams, so a warning from pdftotext would show up as extra words
    // and fail the comparison.
    std::istringstream words(Shell("pdftotext '" + pdf + "' -"));
    std::vector<std::string> printed;
    for (std::string w; words >> w;) printed.push_back(w);
    // pdftotext may list the words in another order than the axes, so both lists are sorted as
    // text, "100" before "50". Repeats stay, so a 0 on both axes has to be printed twice.
    std::sort(panel.begin(), panel.end());
    std::sort(printed.begin(), printed.end());
    EXPECT_EQ(printed, panel) << "the texts on the page";
}

TEST(HistogramChart, UndoZoomBringsBackTheWholeRange) {
    HistChart h;
    h.Redraw(THistogramStyle::Lines);
    h.chart.grab();
    // The setup has animated zoom on; with it off the new range can be read straight after
    // ZoomRect.
    h.chart.Zoom().SetAnimated(false);
    const TRect r = h.chart.ChartRect;
    h.chart.ZoomRect({r.Left + 100, r.Top + 50, r.Left + 200, r.Top + 150});
    EXPECT_GT(h.chart.BottomAxis().Minimum(), 0);
    EXPECT_LT(h.chart.BottomAxis().Maximum(), 255);
    h.chart.UndoZoom();
    EXPECT_EQ(h.chart.BottomAxis().Minimum(), 0);
    EXPECT_EQ(h.chart.BottomAxis().Maximum(), 255);
}

TEST(HistogramChart, SavedCopiedAndPrinted) {
    HistChart h;
    h.Redraw(THistogramStyle::Lines);
    const QImage image = h.Grab("hist_saved.png");
    const std::string png = OutputPath("hist_saved.png"), bmp = OutputPath("hist_saved.bmp"),
                      wmf = OutputPath("hist_saved.wmf"), emf = OutputPath("hist_saved.emf");
    h.chart.SaveToBitmapFile(bmp);
    h.chart.SaveToWindowsMetafile(wmf);
    h.chart.SaveToEnhancedMetafile(emf);
    if (HaveTool("identify")) {
        EXPECT_EQ(Shell("identify -format '%wx%h' '" + bmp + "'"), "600x400");
        // The compare tool reports the number of differing pixels on the error stream, which Shell
        // also collects, so "0" means identical pictures. The PNG is the grab saved above under
        // the same name.
        EXPECT_EQ(Shell("compare -metric AE '" + bmp + "' '" + png + "' null:"), "0") << "the BMP equals the grab";
    }
    // All three are needed together, since the enhanced metafile is turned into SVG first and only
    // then into PNG.
    if (HaveTool("wmf2gd") && HaveTool("emf2svg-conv") && HaveTool("rsvg-convert")) {
        for (const std::string& command :
             {"wmf2gd -o '" + wmf + ".png' '" + wmf + "'",
              "emf2svg-conv -i '" + emf + "' -o '" + emf + ".svg' && rsvg-convert -o '" + emf + ".png' '" + emf +
                  ".svg'"}) {
            // Shell gives back the text and not the exit status, so failure is recognised by the
            // words "failed" and "ERROR" and by the picture's size below.
            const std::string said = Shell(command);
            EXPECT_EQ(said.find("failed"), std::string::npos) << command << "\n" << said;
            EXPECT_EQ(said.find("ERROR"), std::string::npos) << command << "\n" << said;
        }
        for (const std::string& picture : {wmf + ".png", emf + ".png"})
            EXPECT_GT(std::filesystem::file_size(picture), 0u) << picture;
    }

    MetafileClipboard clipboard;
    SetClipboard(&clipboard);
    h.chart.CopyMetafileToClipboard(false);
    // Taken back before the assertions, because a failed one leaves the test at once and the local
    // clipboard object goes with it.
    SetClipboard(nullptr);
    ASSERT_TRUE(clipboard.enhanced.has_value());
    EXPECT_FALSE(*clipboard.enhanced) << "a plain metafile";
    ASSERT_GT(clipboard.bytes.size(), 4u);
    // Puts four bytes together lowest first: D7 CD C6 9A gives 0x9AC6CDD7, the key that opens a
    // placeable metafile.
    EXPECT_EQ(clipboard.bytes[0] | clipboard.bytes[1] << 8 | clipboard.bytes[2] << 16 | clipboard.bytes[3] << 24,
              0x9AC6CDD7) << "placeable";

    QPrinter& current = CurrentPrinter();
    if (current.outputFormat() != QPrinter::PdfFormat) GTEST_SKIP() << "a system printer is installed";
    if (!HaveTool("pdfinfo")) GTEST_SKIP() << "no pdfinfo";
    const QString oldName = current.outputFileName();
    const std::string pdf = OutputPath("hist_print.pdf");
    std::filesystem::remove(pdf);
    current.setOutputFileName(QString::fromStdString(pdf));
    h.chart.PrintChart();
    current.setOutputFileName(oldName);
    EXPECT_EQ(test::PdfPageCount(pdf, OutputPath("hist_print.log")), 1);
}

// The counts per level ImageMagick reports for one channel of file.
std::vector<int> MagickCounts(const std::string& file, char channel) {
    // Starts at zero for all 256 levels, because the report lists only the levels that occur.
    std::vector<int> counts(256, 0);
    std::istringstream lines(Shell(std::string("convert '") + file + "' -channel " + channel +
                                   " -separate -depth 8 -format %c histogram:info:-"));
    for (std::string line; std::getline(lines, line);) {
        // "    40: (0,0,0) #000000 gray(0)"
        const size_t colon = line.find(':'), open = line.find('(');
        if (colon == std::string::npos || open == std::string::npos) continue;
        // stoi skips leading blanks and stops at the first character that is no digit. The sample
        // line gives level 0 and count 40, and a level listed again is added up.
        const int level = std::stoi(line.substr(open + 1));
        if (level >= 0 && level < 256) counts[static_cast<size_t>(level)] += std::stoi(line.substr(0, colon));
    }
    return counts;
}

TEST(HistogramChart, PhotoCountsAsImageMagickReportsThem) {
    if (!HaveTool("convert")) GTEST_SKIP() << "no ImageMagick";
    const std::string photo = OutputPath("hist_photo.png");
    // The fixed seed makes the plasma repeatable, and PNG24 keeps it in three 8-bit channels. An
    // empty text from Shell means the command reported nothing.
    ASSERT_EQ(Shell("convert -size 80x60 -seed 3 plasma:fractal -depth 8 'PNG24:" + photo + "'"), "");
    TImagingProc proc;
    TImagingIO io;
    // Attached before loading, so the file's pixels land in the processor's own bitmap, the one
    // GetHistogram counts.
    io.AttachPxBitmap(proc.GetPxBitmap());
    io.LoadFromFile(photo);
    ASSERT_FALSE(io.Aborting) << io.LastError();
    HistChart h;
    proc.GetHistogram(h.table);
    h.Redraw(THistogramStyle::Lines);
    const char channels[3] = {'R', 'G', 'B'};
    for (int c = 0; c < 3; ++c) {
        const std::vector<int> expected = MagickCounts(photo, channels[c]);
        TChartSeries* line = h.series.Lines[static_cast<size_t>(c)];
        ASSERT_EQ(line->GetPointCount(), 256);
        int differing = 0, levels = 0;
        for (int i = 0; i < 256; ++i) {
            // Differences are counted, so a shifted histogram gives one failure per channel and
            // not up to 256.
            differing += line->YValues().Value(i) != expected[static_cast<size_t>(i)];
            levels += expected[static_cast<size_t>(i)] > 0;
        }
        EXPECT_EQ(differing, 0) << channels[c];
        EXPECT_GT(levels, 50) << channels[c] << ": a photo-like spread of levels";
    }
}

} // namespace
} // namespace sx::histogramchart_test
