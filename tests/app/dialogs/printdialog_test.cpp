// The Print dialog: number parsing, the controls, the page preview probed
// pixel by pixel, a page printed to PDF, and the commands Print and
// Printer setup on the frame.
#include "app/dialogs/printdialog.h"
#include "formcheck.h"
#include "messagecheck.h"
#include "app/frametest.h"
#include "io/imagingio.h"
#include "io/iotest.h"
#include "io/print/pagelayout.h"
#include "platform/messages.h"
#include "platform/numtext.h"
#include "qtglue/dialoghooks.h"
#include "qtglue/printsurface.h"
#include "view/imagingview.h"

#include "filelimit.h"

#include <QAction>
#include <QPrintDialog>
#include <QPrinter>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include <cstdio>
#include <cstdlib>

using namespace sx;
using namespace formcheck;

namespace {

// A solid red picture of 100 x 50 pixels at 100 dpi: one inch by half an inch.
void RedPicture(TImagingIO& io) {
    // The vector holds one colour per pixel, 100 x 50 = 5000, and the colour must be exactly the
    // 0xFF0000 that RedBox looks for.
    iotest::Make24(*io.GetPxBitmap(), 100, 50, std::vector<uint32_t>(5000, 0xFF0000));
    io.Params.FDpiX = io.Params.FDpiY = 100;
}

// The defaults mean that no red was found: w is 0 and x and y are -1, which no real pixel can
// have. Callers test w > 0.
struct TBox {
    int x = -1, y = -1, w = 0, h = 0;
};

// The red pixels' bounding box in the preview.
TBox RedBox(TPxBitmap& b) {
    // The minima start past the last column and row and the maxima at -1, so the first red pixel
    // sets all four. If x1 is still -1 after the scan, there was none.
    int x0 = b.GetWidth(), y0 = b.GetHeight(), x1 = -1, y1 = -1;
    for (int y = 0; y < b.GetHeight(); ++y)
        for (int x = 0; x < b.GetWidth(); ++x)
            if (iotest::Px(b, x, y) == 0xFF0000) {
                x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
            }
    // Both ends are red pixels themselves, hence the + 1: red from column 10 to column 19 is 10
    // wide, not 9.
    return x1 < 0 ? TBox{} : TBox{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

// The preview's scale for the current printer and the dialog's view.
TPxPreviewScale Scale(TfPrint& d) {
    // The scale is worked out from the view's client size at the moment of the call, so call this
    // after the dialog has been resized and shown.
    const TPxPrintSurface dev = PrintDeviceOf(CurrentPrinter());
    return PreviewScale(dev.PageWidth, dev.PageHeight, dev.DpiX, dev.DpiY, d.ImagingView1->GetUsableClientWidth(),
                        d.ImagingView1->GetUsableClientHeight());
}

// The last failure told, in the error box.
std::string Shown;
// Shown keeps its text until the next error box, so each step clears it before the click it
// checks.
MessageHooks Recorder() {
    return messagecheck::ErrorBoxes([](const std::string& text) { Shown = text; });
}

} // namespace

TEST(PrintDialog, ParsePrintValueTakesEitherSeparator) {
    // The fallback comes back for text that is no number as a whole: "1.2.3" gives 7, not 1.2, and
    // an empty text gives 1. Blanks around a number do no harm.
    const struct {
        char separator;
        const char* text;
        double fallback, want;
    } cases[] = {
        {',', "1.5", 0, 1.5}, {',', "1,5", 0, 1.5}, {',', "abc", 0, 0},    {',', "", 1, 1},
        {'.', "1,5", 0, 1.5}, {'.', "2.25", 0, 2.25}, {'.', "1.2.3", 7, 7}, {'.', " 3 ", 0, 3},
    };
    for (const auto& c : cases) {
        ScopedDecimalSeparator sep(c.separator);
        // An exact comparison of doubles works here because 1.5, 2.25 and the whole numbers have
        // exact binary forms. A case such as 0.1 would need more care.
        EXPECT_EQ(ParsePrintValue(c.text, c.fallback), c.want) << c.separator << " '" << c.text << "'";
    }
}

TEST(PrintDialog, ControlsAtStart) {
    TfPrint d;
    EXPECT_EQ(d.windowTitle(), "Print");
    // The rows ending in false are the size fields and their labels, disabled because the dialog
    // opens on "Fit to page"; only "Specified size" enables them.
    ExpectWidgets(d, {{"GroupBox1", "QGroupBox", " Margins (inches) "},
                      {"GroupBox2", "QGroupBox", " Position "},
                      {"GroupBox3", "QGroupBox", " Size "},
                      {"GroupBox4", "QGroupBox", " Gamma correction "},
                      {"GroupBox5", "QGroupBox", " Preview "},
                      {"Label1", "QLabel", "Top"},
                      {"Edit1", "QLineEdit", "1"},
                      {"Label2", "QLabel", "Left"},
                      {"Edit2", "QLineEdit", "1"},
                      {"Label3", "QLabel", "Right"},
                      {"Edit3", "QLineEdit", "1"},
                      {"Label4", "QLabel", "Bottom"},
                      {"Edit4", "QLineEdit", "1"},
                      {"Label5", "QLabel", "Width", "", false},
                      {"Edit5", "QLineEdit", "2", "", false},
                      {"Label6", "QLabel", "inches", "", false},
                      {"Label7", "QLabel", "Height", "", false},
                      {"Edit6", "QLineEdit", "2", "", false},
                      {"Label8", "QLabel", "inches", "", false},
                      {"Label9", "QLabel", "Value"},
                      {"Edit7", "QLineEdit", "1"},
                      {"ImagingView1", "sx::TImagingView", ""},
                      {"BitBtn1", "QPushButton", "OK"},
                      {"BitBtn2", "QPushButton", "Cancel"}});
    QStringList items;
    for (int i = 0; i < d.ComboBox1->count(); ++i) items << d.ComboBox1->itemText(i);
    // The order counts as much as the texts: the tests below choose by index, 0 for Normal, 1 for
    // Fit to page and 3 for Specified size.
    EXPECT_EQ(items, (QStringList{"Normal", "Fit to page", "Stretch to page", "Specified size"}));
    EXPECT_EQ(d.ComboBox1->currentText(), "Fit to page");
    const QToolButton* grid[9] = {d.SpeedButton1, d.SpeedButton2, d.SpeedButton3, d.SpeedButton4, d.SpeedButton5,
                                  d.SpeedButton6, d.SpeedButton7, d.SpeedButton8, d.SpeedButton9};
    // Index 4 is SpeedButton5, the middle of the page.
    for (int i = 0; i < 9; ++i) EXPECT_EQ(grid[i]->isChecked(), i == 4) << i;
    EXPECT_EQ(d.ImagingView1->GetBackgroundStyle(), pxbsCropShadow);
}

TEST(PrintDialog, SpecifiedSizeAndPositionsInThePreview) {
    TImagingIO io;
    RedPicture(io);
    TfPrint d;
    // The dialog holds a bare pointer to io. io is declared first and so is destroyed after the
    // dialog.
    d.SourceIO = &io;
    d.resize(600, 480);
    d.show();
    const TPxPreviewScale s = Scale(d);
    // The checks below allow one pixel of rounding, which would prove little on a preview with
    // only a few pixels to the inch.
    ASSERT_GT(s.DpiX, 10);
    // This is a reference, so every RedBox(page) below reads what the view's bitmap holds by then,
    // not a copy from the start.
    TPxBitmap& page = *d.ImagingView1->GetPxBitmap();
    EXPECT_EQ(page.GetWidth(), s.Width);
    EXPECT_EQ(page.GetHeight(), s.Height);

    d.ComboBox1->setCurrentIndex(3);
    for (QWidget* w : std::initializer_list<QWidget*>{d.Edit5, d.Edit6, d.Label5, d.Label6, d.Label7, d.Label8})
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    TBox b = RedBox(page);
    // Edit5 and Edit6 still hold their starting 2 inches, so the 2:1 picture has to come out 2 by
    // 2 inches, its own proportions given up.
    EXPECT_NEAR(b.w, 2 * s.DpiX, 1);
    EXPECT_NEAR(b.h, 2 * s.DpiY, 1);
    d.Edit5->setText("1,5"); // the other separator
    // Setting the text alone must redraw the preview; no button is pressed and no events are
    // pumped in between.
    EXPECT_NEAR(RedBox(page).w, 1.5 * s.DpiX, 1);

    // Normal: the picture's own inch by half an inch, placed by the buttons
    // inside one-inch margins.
    d.ComboBox1->setCurrentIndex(0);
    for (QWidget* w : std::initializer_list<QWidget*>{d.Edit5, d.Edit6, d.Label5, d.Label6, d.Label7, d.Label8})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    // All in preview pixels. At 40 to the inch, w is 40, h is 20 and both margins are 40.
    const int w = TruncDots(1.0 * s.DpiX), h = TruncDots(0.5 * s.DpiY), m = s.DpiX, mv = s.DpiY;
    // With a page 340 pixels wide at 40 to the inch, x is 340 - 40 - 40 = 260 at the right, 40 at
    // the left and 40 + (340 - 80 - 40) / 2 = 150 in the centre. The centre button is checked at
    // the start, so it comes last and every click has to move the picture.
    const struct {
        QToolButton* button;
        int x, y;
    } cases[] = {
        {d.SpeedButton3, s.Width - m - w, mv},
        {d.SpeedButton1, m, mv},
        {d.SpeedButton9, s.Width - m - w, s.Height - mv - h},
        {d.SpeedButton4, m, mv + (s.Height - 2 * mv - h) / 2},
        {d.SpeedButton5, m + (s.Width - 2 * m - w) / 2, mv + (s.Height - 2 * mv - h) / 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button->objectName().toStdString());
        c.button->click();
        b = RedBox(page);
        EXPECT_NEAR(b.w, w, 1);
        EXPECT_NEAR(b.x, c.x, 1);
        EXPECT_NEAR(b.y, c.y, 1);
    }
}

TEST(PrintDialog, PrintsOnePageToPdf) {
    if (!iotest::HaveTool("pdfinfo")) GTEST_SKIP() << "poppler-utils not installed";
    // Never a real printer from a test.
    if (!NeedsPdfFileName(CurrentPrinter())) GTEST_SKIP() << "a printer is installed";
    ScopedMessageHooks hooks(Recorder());
    // The PDF file each print asks for.
    QString pdfName;
    int asked = 0;
    DialogHooks dialogs;
    // The hook reads pdfName by reference when the dialog asks, so each step sets the name just
    // before its click. An empty name answers as Cancel does.
    dialogs.saveFileDialog = [&](QWidget*, TFileDialogRequest& r) {
        ++asked;
        r.FileName = pdfName;
        return !pdfName.isEmpty();
    };
    ScopedDialogHooks answers(dialogs);
    TImagingIO io;
    iotest::MakePhoto(*io.GetPxBitmap(), 160, 120);
    TfPrint d;
    d.SourceIO = &io;
    d.SpeedButton3->click();
    const std::string pdf = iotest::TempPath("print63.pdf");
    // A file left by an earlier run must not pass for this run's page.
    std::remove(pdf.c_str());

    // No name: nothing is printed, nothing said, and the dialog stays.
    Shown.clear();
    pdfName.clear();
    d.BitBtn1->click();
    // The count shows that the silence below comes from the cancelled question and not from a
    // click that did nothing.
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(Shown, "");
    EXPECT_NE(d.result(), QDialog::Accepted);
    // A folder that does not exist: the file named with the reason.
    Shown.clear();
    pdfName = "/nonexistent-sx/page.pdf";
    d.BitBtn1->click();
    EXPECT_EQ(Shown, "Cannot create file \"/nonexistent-sx/page.pdf\". No such file or directory");
    EXPECT_NE(d.result(), QDialog::Accepted);

    Shown.clear();
    pdfName = QString::fromStdString(pdf);
    d.BitBtn1->click();
    EXPECT_EQ(Shown, "");
    EXPECT_EQ(d.result(), QDialog::Accepted);
    const auto info = iotest::RunCommand("pdfinfo '" + pdf + "'");
    // An ASSERT, since the next line dereferences info.
    ASSERT_TRUE(info.has_value());
    const std::string text(info->begin(), info->end());
    const size_t pages = text.find("Pages:");
    ASSERT_NE(pages, std::string::npos) << text;
    // "Pages:" is 6 characters long, so atoi starts after the colon and skips the blanks before
    // the count.
    EXPECT_EQ(std::atoi(text.c_str() + pages + 6), 1) << text;
    // The name was for that page: the next print asks again.
    EXPECT_TRUE(NeedsPdfFileName(CurrentPrinter()));

    // A print that is refused, and one onto a disk that fills part-way: the
    // message (the disk's with the file and the reason), no empty page, and
    // the older file of that name as it was.
    const std::filesystem::path folder = iotest::TempPath("print63-folder");
    std::filesystem::create_directories(folder);
    const std::string refused = (folder / "refused.pdf").string();
    // The size of the good print sets the limit below: if it took 40000 bytes, writing fails at
    // 20000, after the file has been started.
    const uint64_t whole = std::filesystem::file_size(pdf);
    // The full disk is played by a limit on file size, which is why the expected reason is "File
    // too large".
    const struct {
        const char* what;
        bool tooLarge; // else the disk fails after half the file
        std::string said;
    } failures[] = {
        {"image too large", true, "Printed image too large"},
        {"disk full part-way", false, "Cannot write file \"" + refused + "\". File too large"},
    };
    for (const auto& f : failures) {
        for (bool older : {false, true}) {
            SCOPED_TRACE(std::string(f.what) + (older ? ", over an older file" : ", a new file"));
            std::remove(refused.c_str());
            // The temporary stream closes at the end of the statement, so the text is on disk
            // before the folder is listed and the print starts.
            if (older) std::ofstream(refused) << "older";
            const auto listing = sx::test::FolderListing(folder);
            // At 1 dpi the 160 x 120 picture has a natural size of 160 x 120 inches, more than the
            // page can take; at 100 dpi it is 1.6 x 1.2 inches.
            io.Params.FDpiX = io.Params.FDpiY = f.tooLarge ? 1 : 100;
            d.ComboBox1->setCurrentIndex(f.tooLarge ? 0 : 1); // natural size, or fit to page
            pdfName = QString::fromStdString(refused);
            Shown.clear();
            {
                // The optional sets the limit for the disk case alone, and the block ends it right
                // after the click, before the checks and the next round's files.
                std::optional<sx::test::TFileSizeLimit> full;
                if (!f.tooLarge) full.emplace(whole / 2);
                d.BitBtn1->click();
            }
            EXPECT_NE(Shown.find(f.said), std::string::npos) << Shown;
            EXPECT_EQ(sx::test::FileBytes(refused), older ? "older" : "");
            // The listing tells a missing file from an empty one, and also shows any partial file
            // left under another name.
            EXPECT_EQ(sx::test::FolderListing(folder), listing);
        }
    }
    std::filesystem::remove_all(folder);
    std::remove(pdf.c_str());
}

TEST_F(FrameTest, PrintAndPrinterSetupCommands) {
    sx::TMDIChild* c = form->OpenImageWindow("print.bmp", true);
    iotest::Make24(c->Bitmap(), 40, 40, std::vector<uint32_t>(1600, 0xFF0000));
    c->ImagingView1->Update();
    bool shown = false;
    // ExecDialog takes the place of the modal loop, so trigger() returns without a user. The
    // lambda returns an int, where ASSERT macros cannot be used, hence the plain check for a null
    // d.
    form->ExecDialog = [&](QDialog* dialog) {
        auto* d = qobject_cast<TfPrint*>(dialog);
        EXPECT_EQ(d, form->fPrint());
        if (!d) return int(QDialog::Rejected);
        EXPECT_EQ(d->SourceIO, c->ImagingIO1.get());
        d->show();
        shown = RedBox(*d->ImagingView1->GetPxBitmap()).w > 0;
        d->hide();
        return int(QDialog::Rejected);
    };
    form->Action("FilePrint1")->trigger();
    EXPECT_TRUE(shown);
    // The command must let go of the window's image when the dialog ends, as the frame keeps the
    // dialog while the window may close.
    EXPECT_EQ(form->fPrint()->SourceIO, nullptr);

    QPrinter& p = CurrentPrinter();
    // Values are copied into the tuple on each call, so the state before the command can be
    // compared with the one after it, though p is the same printer throughout.
    auto state = [&p] {
        return std::make_tuple(p.outputFormat(), p.outputFileName(), p.printerName(), p.resolution(),
                               p.pageLayout().pageSize().id(), p.pageLayout().orientation(), p.copyCount());
    };
    const auto before = state();
    bool setup = false;
    form->ExecDialog = [&](QDialog* dialog) {
        setup = qobject_cast<QPrintDialog*>(dialog) != nullptr;
        // Rejecting stands for Cancel, after which none of the seven settings in the tuple may
        // differ.
        dialog->reject();
        return int(QDialog::Rejected);
    };
    form->Action("FilePrinterSetup1")->trigger();
    EXPECT_TRUE(setup);
    EXPECT_TRUE(state() == before);
}
