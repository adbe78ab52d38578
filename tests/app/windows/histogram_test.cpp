// The histogram window: its form and actions, the counts of the image it is
// shown for, styles and channels, its pictures, colour, print and preview,
// the pop-up menu and its keys inside the window only.
#include "app/childwin.h"
#include "app/mainform.h"
#include "app/windows/histogram.h"
#include "app/windows/histogramtest.h"
#include "chartedit/components.h"
#include "chartedit/editorform.h"
#include "chartedit/preview/chartpreview.h"
#include "core/pxbitmap.h"
#include "formcheck.h"
#include "messagecheck.h"
#include "app/frametest.h"
#include "app/imagetest.h"
#include "platform/clipboard.h"
#include "platform/messages.h"
#include "printcheck.h"
#include "qtglue/dialoghooks.h"
#include "qtglue/printsurface.h"
#include "view/imagingview.h"

#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QMenu>
#include <QMouseEvent>
#include <QPrintDialog>
#include <QPrinter>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace histogram_test {

using namespace sx;

using histtest::HaveTool;
using histtest::MetafileClipboard;
using histtest::OutputPath;
using histtest::Shell;

// Reads in binary mode so no byte is translated. A file that cannot be opened gives an empty
// string, so the comparisons below fail instead of throwing.
std::string Slurp(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Reads four bytes, lowest first: D7 CD C6 9A at offset 0 gives 0x9AC6CDD7. The uint8_t casts keep
// a negative char from spreading ones into the higher bytes. Fewer than four bytes at the offset
// give 0, so a missing or cut file fails a signature check without reading past its end.
uint32_t Dword(const std::string& bytes, size_t at) {
    if (bytes.size() < at + 4) return 0;
    return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 |
           uint32_t(uint8_t(bytes[at + 2])) << 16 | uint32_t(uint8_t(bytes[at + 3])) << 24;
}

// Fills a 24-bit image with one colour (stored blue, green, red).
void FillColour(TPxBitmap& b, int w, int h, uint8_t r, uint8_t g, uint8_t bl) {
    // Allocating first lets a test reuse the same bitmap with another size or format. The colour
    // arguments come as red, green, blue, the reverse of the byte order in a row.
    b.Allocate(w, h, Pixel24RGB);
    // Each row is fetched through Scanline, so nothing here depends on how rows are padded or
    // ordered in memory.
    for (int y = 0; y < h; ++y) {
        uint8_t* row = b.Scanline(y);
        for (int x = 0; x < w; ++x) row[3 * x] = bl, row[3 * x + 1] = g, row[3 * x + 2] = r;
    }
}

// The frame with one image window and its histogram window, whose dialogs
// the test answers through the frame's runner.
class HistogramWindow : public FrameTest {
protected:
    // The base fixture makes the frame first; both the image window and the histogram window are
    // then taken from it.
    void SetUp() override {
        FrameTest::SetUp();
        child = form->OpenImageWindow("hist.bmp", true);
        h = form->fHistogram();
        // Every dialog the frame runs is recorded before it is answered, and none really opens.
        // With no answer set the result is Rejected, so a test that does not care about a dialog
        // sees it cancelled.
        form->ExecDialog = [this](QDialog* d) {
            asked.push_back(d);
            return answer ? answer(d) : int(QDialog::Rejected);
        };
    }
    // The runner captures this fixture, so it is taken off before the base class tears the frame
    // down.
    void TearDown() override {
        form->ExecDialog = nullptr;
        FrameTest::TearDown();
    }
    // The histogram command on the active window.
    void Show() {
        // Tests paint straight into the bitmap, so the view is updated before the command reads
        // the image.
        child->ImagingView1->Update();
        form->Action("ImageHistogram1")->trigger();
    }
    // Neither pointer is owned here; both are set anew in SetUp for each test.
    TMDIChild* child = nullptr;
    TfHistogram* h = nullptr;
    // Grows over the whole test and also holds the histogram window itself, so a test that counts
    // dialogs clears it first.
    std::vector<QDialog*> asked;
    // May stay empty, which means Cancel. Answers often capture locals by reference, so they must
    // not be called once those locals are gone.
    std::function<int(QDialog*)> answer;
};

TEST_F(HistogramWindow, FormActionsAndPopupMenu) {
    EXPECT_EQ(h->parent(), form) << "made with the frame";
    EXPECT_EQ(h->windowTitle(), "Histogram");
    formcheck::ExpectWidgets(*h, {
                                     {"Chart1", "QWidget", ""},
                                     {"ComboBox2", "QComboBox", ""},
                                     {"GroupBox1", "QGroupBox", " Channel "},
                                     {"CBRed", "QCheckBox", "Red"},
                                     {"CBGreen", "QCheckBox", "Green"},
                                     {"CBBlue", "QCheckBox", "Blue"},
                                     {"CBGray", "QCheckBox", "Gray"},
                                     {"Button1", "QPushButton", "&Close"},
                                 });
    EXPECT_EQ(h->findChild<QWidget*>("Chart1"), h->Chart1);
    ASSERT_EQ(h->ComboBox2->count(), 2);
    EXPECT_EQ(h->ComboBox2->itemText(0), "Bars");
    EXPECT_EQ(h->ComboBox2->itemText(1), "Lines");
    EXPECT_EQ(h->ComboBox2->currentText(), "Lines");
    for (QCheckBox* box : {h->CBRed, h->CBGreen, h->CBBlue, h->CBGray}) EXPECT_TRUE(box->isChecked());
    EXPECT_TRUE(h->Button1->isDefault());
    // Four line series and four bar series, one of each per channel; the channels and the style
    // only decide which of them get points.
    EXPECT_EQ(h->Chart1->SeriesList().size(), 8u);
    EXPECT_EQ(h->SaveDialog1->defaultSuffix(), "wmf");
    EXPECT_EQ(h->SaveDialog1->nameFilters(),
              (QStringList{"Windows Meta File (*.wmf)", "Enhanced Windows Meta File (*.emf)", "Windows Bitmap (*.bmp)"}));

    // Rows stand in menu order, because they are matched to the items by index. A name of "-"
    // stands for a separator, whose other columns are not looked at.
    const struct {
        const char* name;
        const char* caption;
        const char* keys;
        bool picture, enabled;
    } rows[] = {
        {"ACopy", "&Copy", "Ctrl+C", false, true},
        {"ASave", "&Save", "Ctrl+S", true, true},
        {"APrint", "&Print", "Ctrl+P", false, true},
        {"APreview", "Print Pre&view", "", false, true},
        {"-", "", "", false, false},
        {"ABackground", "Background Color", "", false, true},
        {"AZoom100", "Zoom Reset", "", false, true},
        {"ALegend", "Show Legend", "", false, true},
        {"-", "", "", false, false},
        {"AChartEdit", "&Edit", "", false, true},
        {"Action1", "Action1", "", false, false},
    };
    const QList<QAction*> items = h->Popup1->actions();
    // Stops the test on a different count, since the loop below indexes the items by row number.
    ASSERT_EQ(items.size(), qsizetype(std::size(rows)));
    for (size_t i = 0; i < std::size(rows); ++i) {
        const auto& r = rows[i];
        SCOPED_TRACE(r.name);
        QAction* a = items[qsizetype(i)];
        if (std::string(r.name) == "-") {
            EXPECT_TRUE(a->isSeparator());
            continue;
        }
        EXPECT_EQ(a, h->Action(r.name));
        EXPECT_EQ(a->text(), r.caption);
        EXPECT_EQ(a->shortcut().toString(), r.keys);
        // With this context a shortcut fires only while the focus is in a widget that holds the
        // action or in one of its children. That is why the action must be listed on this window
        // and absent from the frame: on the frame, its keys would reach beyond the histogram.
        EXPECT_EQ(a->shortcutContext(), Qt::WidgetWithChildrenShortcut);
        EXPECT_EQ(!a->icon().isNull(), r.picture);
        EXPECT_EQ(a->isEnabled(), r.enabled);
        EXPECT_TRUE(h->actions().contains(a)) << "its keys work in the window";
        EXPECT_FALSE(form->actions().contains(a));
    }
    // The list of clashes must be empty: the captions above use C, S, P, V and E, each once.
    EXPECT_EQ(formcheck::SharedAccessKeys(*h->Popup1), std::vector<std::string>{});
}

TEST_F(HistogramWindow, CountsTheImageItIsShownFor) {
    const int kW = 12, kH = 10;
    // All cases run on the same two windows, so counts left over from the case before would show
    // up as extra non-zero levels. The four numbers are the level at which each channel has its
    // only peak, and count is the height of that peak. Gray is weighted and cut to a whole number:
    // (10 * 21 + 20 * 71 + 30 * 8) / 100 = 1870 / 100 = 18. A level of -1 matches no index, so all
    // 256 values must be 0.
    const struct {
        const char* what;
        std::function<void(TPxBitmap&)> paint;
        int box; // a rectangular selection of box x box pixels at (2, 3), or none
        int red, green, blue, gray, count;
    } cases[] = {
        {"one colour", [&](TPxBitmap& b) { FillColour(b, kW, kH, 10, 20, 30); }, 0, 10, 20, 30, 18, kW * kH},
        {"gray 8-bit after it",
         [&](TPxBitmap& b) {
             // One byte per pixel here, so kW bytes fill a row. Equal channels keep their level
             // through the gray weights, hence 77 four times.
             b.Allocate(kW, kH, Pixel8Gray);
             for (int y = 0; y < kH; ++y) std::fill_n(b.Scanline(y), kW, uint8_t(77));
         },
         0, 77, 77, 77, 77, kW * kH},
        {"a rectangle of another colour selected",
         [&](TPxBitmap& b) {
             FillColour(b, kW, kH, 10, 20, 30);
             // Covers x 2 to 5 and y 3 to 6, exactly the selected pixels. The rest keep red 10, so
             // a count that ignored the selection would show a second red peak there. Gray inside
             // is (4200 + 1420 + 240) / 100 = 58.
             for (int y = 3; y < 7; ++y)
                 for (int x = 2; x < 6; ++x) b.Scanline(y)[3 * x + 2] = 200; // red 200 inside
         },
         4, 200, 20, 30, (200 * 21 + 20 * 71 + 30 * 8) / 100, 16},
        {"no pixels", [](TPxBitmap& b) { b.Allocate(0, 0, Pixel24RGB); }, 0, -1, -1, -1, -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.paint(child->Bitmap());
        // The corners are inclusive: a box of 4 selects (2, 3) to (5, 6), which is 16 pixels.
        // Without a box any selection is switched off, so that one from an earlier case cannot
        // limit the count.
        if (c.box) imagetest::Select(child, 2, 3, 2 + c.box - 1, 3 + c.box - 1);
        else child->ImagingView1->SelectionPresent = false;
        // Taken inside the answer, because the view is attached only while the window is being
        // shown; after Show returns the link must be gone again.
        IPxView* attached = nullptr;
        answer = [&](QDialog* d) {
            EXPECT_EQ(d, h);
            attached = h->ImagingProc1.GetAttachedImaging();
            return int(QDialog::Rejected);
        };
        asked.clear();
        Show();
        EXPECT_EQ(asked.size(), 1u) << "shown through the frame's runner";
        EXPECT_EQ(attached, static_cast<IPxView*>(child->ImagingView1));
        EXPECT_EQ(h->ImagingProc1.GetAttachedImaging(), nullptr) << "let go after showing";
        const int at[4] = {c.red, c.green, c.blue, c.gray};
        // The line series are read because "Lines" is the style the window starts with.
        for (int ch = 0; ch < 4; ++ch) {
            TChartSeries* line = h->Series.Lines[size_t(ch)];
            // The point count is asserted before the values are read by index. There is one point
            // per level, also for an image with no pixels.
            ASSERT_EQ(line->GetPointCount(), 256);
            for (int i = 0; i < 256; ++i)
                ASSERT_EQ(line->YValues().Value(i), i == at[ch] ? c.count : 0) << line->Title() << " at " << i;
        }
    }
}

TEST_F(HistogramWindow, StylesChannelsAndLegend) {
    FillColour(child->Bitmap(), 8, 8, 10, 20, 30);
    Show();
    h->ComboBox2->setCurrentIndex(0); // "Bars"
    // The boxes start checked, so a click turns red, green and blue off and leaves gray alone.
    for (QCheckBox* box : {h->CBRed, h->CBGreen, h->CBBlue}) box->click();
    h->RedrawHist(); // a second redraw piles nothing up
    // The lines come first and the bars after them, each in the order red, green, blue, gray, so
    // index 7 is the gray bars. It has 256 points for an image of 64 pixels, as points stand for
    // levels; a redraw that failed to clear first would give 512.
    const int counts[8] = {0, 0, 0, 0, 0, 0, 0, 256};
    for (size_t i = 0; i < 8; ++i) {
        TChartSeries* s = h->Chart1->SeriesList()[i];
        EXPECT_EQ(s->GetPointCount(), counts[i]) << s->Name();
        // Holds for empty series too: the legend entry depends on the kind of series, not on
        // whether its channel is drawn.
        EXPECT_EQ(s->ShowInLegend(), i >= 4) << s->Name() << ": the legend lists the bar series";
    }
    QAction* legend = h->Action("ALegend");
    // The first trigger must show the legend, so this also proves that it starts hidden.
    for (bool shown : {true, false}) {
        legend->trigger();
        EXPECT_EQ(h->Chart1->Legend().Visible(), shown);
        EXPECT_EQ(legend->isChecked(), shown) << "the item ticks itself";
    }
    // Back to lines, and red is checked again: red and gray now have points as lines, and the gray
    // bars must have been emptied.
    h->ComboBox2->setCurrentIndex(1);
    h->CBRed->click();
    EXPECT_EQ(h->Series.Lines[0]->GetPointCount(), 256);
    EXPECT_EQ(h->Series.Lines[3]->GetPointCount(), 256);
    EXPECT_EQ(h->Series.Bars[3]->GetPointCount(), 0);
}

TEST_F(HistogramWindow, SaveCopyAndZoomReset) {
    FillColour(child->Bitmap(), 8, 8, 10, 20, 30);
    Show();
    // Fixes the picture size that the bitmap check below expects, 500x300.
    h->Chart1->resize(500, 300);
    const std::string dir = OutputPath("histwin");
    // Leftovers of an earlier run would satisfy the checks on written files, so the folder starts
    // empty.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::vector<std::string> said;
    // Error boxes land in this list instead of opening. It must stay empty through all the good
    // saves, so that the refused one is its only entry.
    ScopedMessageHooks scripted(messagecheck::ErrorBoxes(said));

    // Each save's kind decides the default extension of the next one.
    const struct {
        // The filter chosen decides the bytes, while a name typed without an extension gets the
        // suffix set by the save before. So "c" is saved with filter 2 while the suffix is still
        // emf from "b.emf": the file is c.emf and holds a bitmap. "d" then gets bmp in the same
        // way and holds an enhanced metafile. The rows therefore depend on their order.
        const char* typed;
        int filter;
        const char* written;
        const char* kind;
        const char* nextSuffix;
    } saves[] = {
        {"a", 0, "a.wmf", "wmf", "wmf"},
        {"b.emf", 1, "b.emf", "emf", "emf"},
        {"c", 2, "c.emf", "bmp", "bmp"},
        {"d", 1, "d.bmp", "emf", "emf"},
    };
    for (const auto& s : saves) {
        SCOPED_TRACE(s.typed);
        answer = [&](QDialog* d) {
            EXPECT_EQ(d, h->SaveDialog1);
            h->SaveDialog1->setDirectory(QString::fromStdString(dir));
            h->SaveDialog1->selectNameFilter(h->SaveDialog1->nameFilters()[s.filter]);
            h->SaveDialog1->selectFile(QString::fromStdString(dir + "/" + s.typed));
            return int(QDialog::Accepted);
        };
        h->Action("ASave")->trigger();
        const std::string file = dir + "/" + s.written, bytes = Slurp(file);
        const std::string kind = s.kind;
        if (kind == "wmf") {
            EXPECT_EQ(Dword(bytes, 0), 0x9AC6CDD7u) << "a placeable metafile";
        } else if (kind == "emf") {
            // The signature in an enhanced metafile's header is at byte 40, not at the start as
            // with the other two kinds.
            EXPECT_EQ(Dword(bytes, 40), 0x464D4520u) << "an enhanced metafile";
        } else {
            EXPECT_EQ(bytes.substr(0, 2), "BM");
            // The size is checked only where the tool is installed; elsewhere the two signature
            // bytes are the whole check.
            if (HaveTool("identify")) {
                EXPECT_EQ(Shell("identify -format '%m %wx%h' '" + file + "'"), "BMP3 500x300");
            }
        }
        EXPECT_EQ(h->SaveDialog1->defaultSuffix(), s.nextSuffix);
    }
    EXPECT_TRUE(said.empty());

    // Cancel writes nothing; a read-only file is refused with the writer's message.
    const auto before = std::distance(std::filesystem::directory_iterator(dir), {});
    // An empty answer makes the runner return Rejected, which is the Cancel case.
    answer = nullptr;
    h->Action("ASave")->trigger();
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), before);
    const std::string locked = dir + "/locked.wmf";
    std::ofstream(locked) << "older";
    std::filesystem::permissions(locked, std::filesystem::perms::owner_read);
    answer = [&](QDialog*) {
        h->SaveDialog1->selectNameFilter(h->SaveDialog1->nameFilters()[0]);
        h->SaveDialog1->selectFile(QString::fromStdString(locked));
        return int(QDialog::Accepted);
    };
    h->Action("ASave")->trigger();
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find("locked.wmf"), std::string::npos) << said[0];
    // The refused save must leave the old content whole and no ".part" file beside it.
    EXPECT_EQ(Slurp(locked), "older");
    EXPECT_FALSE(std::filesystem::exists(locked + ".part"));
    std::filesystem::permissions(locked, std::filesystem::perms::owner_all);

    MetafileClipboard clipboard;
    SetClipboard(&clipboard);
    h->Action("ACopy")->trigger();
    SetClipboard(nullptr);
    ASSERT_TRUE(clipboard.enhanced.has_value());
    EXPECT_FALSE(*clipboard.enhanced) << "a plain metafile";
    EXPECT_EQ(Dword(std::string(clipboard.bytes.begin(), clipboard.bytes.end()), 0), 0x9AC6CDD7u);

    // Painting the chart once lets it lay itself out before ChartRect is read below.
    h->Chart1->grab();
    // Without animation the axes have their final range as soon as a zoom call returns, so they
    // can be checked at once. It is switched on again at the end.
    h->Chart1->Zoom().SetAnimated(false);
    const TRect r = h->Chart1->ChartRect;
    h->Chart1->ZoomRect({r.Left + 100, r.Top + 50, r.Left + 200, r.Top + 150});
    // Shows that the zoom took effect; otherwise the check after the reset would pass without
    // proving anything.
    EXPECT_GT(h->Chart1->BottomAxis().Minimum(), 0);
    h->Action("AZoom100")->trigger();
    EXPECT_EQ(h->Chart1->BottomAxis().Minimum(), 0);
    EXPECT_EQ(h->Chart1->BottomAxis().Maximum(), 255);
    h->Chart1->Zoom().SetAnimated(true);
}

TEST_F(HistogramWindow, BackgroundColourOnlyOnOk) {
    const TColor start = h->Chart1->Color();
    // Cancel comes first, while the chart still has its starting colour. The dialog's colour is
    // changed in both rounds, so only its result can make the difference.
    for (bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        answer = [&](QDialog* d) {
            EXPECT_EQ(d, h->ColorDialog1);
            h->ColorDialog1->setCurrentColor(QColor(1, 2, 3));
            return int(ok ? QDialog::Accepted : QDialog::Rejected);
        };
        h->Action("ABackground")->trigger();
        // TColor keeps red in the lowest byte: red 1, green 2, blue 3 becomes 0x030201.
        EXPECT_EQ(h->Chart1->Color(), ok ? TColor(0x030201) : start);
    }
}

TEST_F(HistogramWindow, PrintsOnePageToTheNamedPdf) {
    QPrinter& printer = CurrentPrinter();
    // The cases below rely on being asked for a PDF name, which does not happen with an installed
    // printer.
    if (!NeedsPdfFileName(printer)) GTEST_SKIP() << "a printer is installed";
    const std::string pdf = OutputPath("histwin_print.pdf");
    // An old PDF would break the checks that nothing was written.
    std::filesystem::remove(pdf);
    FillColour(child->Bitmap(), 8, 8, 10, 20, 30);
    Show();
    int namesAsked = 0;
    const std::string refused = OutputPath("no such folder/histwin_print.pdf");
    // The one case that writes the PDF comes last, since the others check that the file does not
    // exist. The asked column shows the order of the steps: cancelling the print dialog must end
    // the job before a name is asked for.
    const struct {
        const char* what;
        bool printOk;
        std::string name;
        int asked;
        bool written;
        std::string said;
    } cases[] = {
        {"print dialog cancelled", false, pdf, 0, false, ""},
        {"no PDF name", true, "", 1, false, ""},
        {"a PDF in a missing folder", true, refused, 1, false,
         "Cannot create file \"" + refused + "\". No such file or directory"},
        {"a PDF name", true, pdf, 1, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        namesAsked = 0;
        std::vector<std::string> said;
        ScopedMessageHooks told(messagecheck::ErrorBoxes(said));
        // Two routes meet here: the print dialog comes through the frame's runner, and the request
        // for a file name through the dialog hooks below.
        answer = [&](QDialog* d) {
            EXPECT_NE(qobject_cast<QPrintDialog*>(d), nullptr);
            return int(c.printOk ? QDialog::Accepted : QDialog::Rejected);
        };
        DialogHooks hooks;
        hooks.saveFileDialog = [&](QWidget*, TFileDialogRequest& r) {
            ++namesAsked;
            EXPECT_EQ(r.Title, "Print to PDF file");
            EXPECT_EQ(r.DefaultExt, "pdf");
            r.FileName = QString::fromStdString(c.name);
            // An empty name returns false, which stands for cancelling the file dialog.
            return !c.name.empty();
        };
        ScopedDialogHooks scripted(hooks);
        h->Action("APrint")->trigger();
        EXPECT_EQ(namesAsked, c.asked);
        EXPECT_EQ(std::filesystem::exists(pdf), c.written);
        EXPECT_EQ(said, c.said.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.said});
        EXPECT_TRUE(NeedsPdfFileName(printer)) << "the name was for that job";
    }
    if (HaveTool("pdfinfo")) {
        EXPECT_EQ(test::PdfPageCount(pdf, OutputPath("histwin_print.log")), 1);
    }
}

TEST_F(HistogramWindow, PreviewShowsTheWindowsChart) {
    FillColour(child->Bitmap(), 8, 8, 10, 20, 30);
    Show();
    // Noted while the preview dialog exists, as it is freed before the checks. Only the chart's
    // address is kept, and the chart belongs to the histogram window.
    TCustomPlotPanel* previewed = nullptr;
    DialogHooks hooks;
    // The preview is run through the dialog hooks, not the frame's runner, so the fixture's answer
    // does not see it.
    hooks.execDialog = [&](QDialog* d) {
        if (auto* p = qobject_cast<TChartPreview*>(d)) previewed = p->PlotPreviewPanel1->Panel();
        return int(QDialog::Rejected);
    };
    ScopedDialogHooks scripted(hooks);
    h->Action("APreview")->trigger();
    EXPECT_EQ(previewed, h->Chart1);
    EXPECT_TRUE(h->Chart1->CancelMouse);
    EXPECT_EQ(h->ChartPreviewer1->Dialog(), nullptr) << "freed";
}

TEST_F(HistogramWindow, EditAndTheChartsDoubleClickOpenTheEditor) {
    FillColour(child->Bitmap(), 8, 8, 10, 20, 30);
    Show();
    std::vector<TCustomChart*> edited;
    DialogHooks hooks;
    hooks.execDialog = [&](QDialog* d) {
        if (auto* f = qobject_cast<TChartEditForm*>(d)) edited.push_back(f->Chart());
        return int(QDialog::Rejected);
    };
    ScopedDialogHooks scripted(hooks);
    h->Action("AChartEdit")->trigger();
    // The middle of the plot area, where a left press could also begin a zoom; the last check
    // needs such a point.
    const QPoint at(h->Chart1->ChartXCenter, h->Chart1->ChartYCenter);
    QTest::mouseClick(h->Chart1, Qt::LeftButton, {}, at);
    // The second press; its release would go to the editor.
    QMouseEvent twice(QEvent::MouseButtonDblClick, at, h->Chart1->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(h->Chart1, &twice);
    // One entry comes from the menu action and one from the double click. Both must edit this
    // window's own chart, and the single click before must add none.
    EXPECT_EQ(edited, (std::vector<TCustomChart*>{h->Chart1, h->Chart1}));
    EXPECT_EQ(h->ChartEditor1->Dialog(), nullptr) << "freed";
    EXPECT_FALSE(h->Chart1->Zoom().InProgress) << "the double click starts no zoom";
}

TEST_F(HistogramWindow, TheWindowsKeysAndItsPopupMenu) {
    FillColour(child->Bitmap(), 8, 8, 10, 20, 30);
    Show();
    h->resize(640, 400);
    // Show only passed the window to the runner, which returned without opening it. Shortcuts need
    // a window that is really visible and active, so it is shown here directly.
    h->show();
    h->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(h));
    // Show has just recorded the histogram window, which would spoil the comparison below. The
    // empty answer then cancels the save dialog, so no file is written.
    asked.clear();
    answer = nullptr;
    // The key goes to the chart, a child of the window, so this also tries the reach of the
    // shortcut context.
    QTest::keyClick(h->Chart1, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(asked, std::vector<QDialog*>{h->SaveDialog1}) << "the chart's save, not the image's";

    const QPoint mid = h->Chart1->rect().center();
    // Both rows press at the same point, and only the release differs. The menu must therefore
    // wait for the release, when a click can be told from a drag.
    const struct {
        const char* what;
        QPoint release;
        bool popup;
    } clicks[] = {{"a right click", mid, true}, {"a right drag pans", mid + QPoint(40, 20), false}};
    for (const auto& c : clicks) {
        SCOPED_TRACE(c.what);
        // Closed before each round, so that a visible menu can only come from this click.
        h->Popup1->hide();
        QTest::mousePress(h->Chart1, Qt::RightButton, {}, mid);
        QTest::mouseMove(h->Chart1, c.release);
        QTest::mouseRelease(h->Chart1, Qt::RightButton, {}, c.release);
        EXPECT_EQ(h->Popup1->isVisible(), c.popup);
    }
    h->Popup1->hide();
    h->hide();
}

} // namespace histogram_test
