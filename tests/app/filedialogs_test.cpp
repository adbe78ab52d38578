// The file commands through the open and save dialogs with preview, answered
// from a timer as a user would answer them, with image windows open: the
// dialogs are children of the frame and outlive their runs.
#include "app/childwin.h"
#include "app/mainform.h"
#include "app/windows/chartwindow.h"
#include "app/windows/statistics.h"
#include "chart/control/chart.h"
#include "chartedit/export/nativefile.h"
#include "core/pxbitmap.h"
#include "io/imagingio.h"
#include "view/imagingview.h"
#include "view/iodialogs/imagingdialogs.h"
#include "view/iodialogs/savepreviewsdialog.h"
#include "view/thumbnails/mview.h"

#include "deadline.h"
#include "watches.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

using namespace sx;

namespace {

void WriteImage(const QString& path, int w, int h, uint8_t level) {
    TPxBitmap b;
    b.Allocate(w, h, Pixel24RGB);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < 3 * w; ++x) b.Scanline(y)[x] = static_cast<uint8_t>(level + x + y);
    TImagingIO io;
    io.AttachPxBitmap(&b);
    io.SaveToFile(path.toStdString());
    ASSERT_FALSE(io.Aborting) << io.LastError();
}

// Answers the next modal file dialog once it is up: answer() gets the dialog
// and accepts or rejects it.
void AnswerNextFileDialog(std::function<void(QFileDialog*)> answer,
                          deadline::Where where = deadline::Where::current()) {
    deadline::WhenModal<QFileDialog>(std::move(answer), "a file dialog to answer", deadline::kWait, where);
}

// A name chosen in the dialog: what was selected goes, the name box holds
// the name (also while it has the focus, where choosing leaves it alone).
void Type(QFileDialog* d, const QString& name) {
    d->selectFile(name);
    d->findChild<QLineEdit*>("fileNameEdit")->setText(name);
}

void Choose(const QString& file, deadline::Where where = deadline::Where::current()) {
    AnswerNextFileDialog(
        [file](QFileDialog* d) {
            Type(d, file);
            static_cast<QDialog*>(d)->accept(); // as the Open button does
        },
        where);
}

// The PNG type picked in the save dialog's type box, as with the mouse.
void ChoosePNG(QFileDialog* d) {
    auto* types = d->findChild<QComboBox*>("fileTypeCombo");
    const int png = int(d->nameFilters().indexOf("Portable Network Graphics (PNG) (*.png)"));
    ASSERT_GE(png, 0);
    types->setCurrentIndex(png);
    emit types->activated(png);
    emit types->textActivated(types->currentText());
}

class FileDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
        ASSERT_TRUE(dir.isValid());
        for (const char* n : {"a.bmp", "b.bmp", "c.bmp"}) WriteImage(Path(n), 12, 10, uint8_t(n[0]));
        form = new TMainForm;
        form->resize(900, 700);
        form->show();
        form->OpenImageWindow(Path("a.bmp"), false);
    }
    void TearDown() override { delete form; }
    QString Path(const QString& name) const { return dir.filePath(name); }
    QStringList Titles() const {
        QStringList t;
        for (QMdiSubWindow* s : form->MdiArea()->subWindowList()) t << s->widget()->windowTitle();
        return t;
    }
    QTemporaryDir dir;
    TMainForm* form = nullptr;
};

} // namespace

TEST_F(FileDialogTest, OpenWithAWindowOpenThenCancelThenAnother) {
    Choose(Path("b.bmp"));
    form->Action("FileOpen1")->trigger();
    AnswerNextFileDialog([](QFileDialog* d) { d->reject(); });
    form->Action("FileOpen1")->trigger();
    Choose(Path("c.bmp"));
    form->Action("FileOpen1")->trigger();
    QApplication::processEvents();
    EXPECT_EQ(Titles(), (QStringList{Path("a.bmp"), Path("b.bmp"), Path("c.bmp")}));
    EXPECT_EQ(form->ActiveChild()->windowTitle(), Path("c.bmp"));
    EXPECT_TRUE(form->Action("FileSave1")->isEnabled());
}

// File > Open offers native chart files beside the images, and opens one
// in a chart window of its own.
TEST_F(FileDialogTest, OpenOffersAndOpensChartFiles) {
    TChart chart;
    chart.Title().Text().SetText("saved");
    SaveNativeChartFile(chart, Path("c.plot").toStdString(), true, false);
    QStringList filters;
    AnswerNextFileDialog([&](QFileDialog* d) {
        filters = d->nameFilters();
        Type(d, Path("c.plot"));
        static_cast<QDialog*>(d)->accept();
    });
    form->Action("FileOpen1")->trigger();
    ASSERT_FALSE(filters.isEmpty());
    EXPECT_TRUE(filters.front().contains("*.plot")) << "among all types";
    EXPECT_EQ(filters.back(), "Chart (PLOT) (*.plot)");
    const auto windows = form->findChildren<TfChartWindow*>();
    ASSERT_EQ(windows.size(), 1);
    EXPECT_EQ(windows.front()->Chart1->Title().Text().Text(), "saved\r\n");
    EXPECT_EQ(Titles(), QStringList{Path("a.bmp")}) << "no image window";
}

TEST_F(FileDialogTest, StatisticsFileButtonsWithTheWindowOpen) {
    TFStatistics w(form, form->ActiveChild());
    w.show();
    // F1 chooses through the frame's open dialog: all image types, each type, AVI.
    QStringList filters;
    AnswerNextFileDialog([&](QFileDialog* d) {
        filters = d->nameFilters();
        Type(d, Path("a.bmp"));
        static_cast<QDialog*>(d)->accept();
    });
    w.BitBtn2Click(); // F1
    ASSERT_FALSE(filters.isEmpty());
    EXPECT_TRUE(filters.front().startsWith("All graphics (*.tif ")) << filters.front().toStdString();
    for (const char* t : {"*.bmp", "*.png", "*.gif"}) EXPECT_TRUE(filters.front().contains(t)) << t;
    EXPECT_EQ(filters.back(), "Video for Windows (AVI) (*.avi)");
    Choose(Path("b.bmp"));
    w.BitBtn3Click(); // F2
    Choose(Path("a.bmp"));
    w.BitBtn5Click(); // F3
    QStringList lines = w.Lines();
    ASSERT_EQ(lines.size(), 8 + 3 + 3);
    EXPECT_EQ(lines.at(0), Path("a.bmp") + " & " + Path("a.bmp"));
    EXPECT_EQ(lines.at(1), "NMSE = 0");
    EXPECT_TRUE(lines.at(10).startsWith("b.bmp:  &  ")) << lines.at(10).toStdString();
    EXPECT_EQ(lines.at(12), kStatSemicolonHeader);
    EXPECT_TRUE(lines.at(13).startsWith("a.bmp;0.000;0.000;0.000;")) << lines.at(13).toStdString();

    // Save offers text files and all files; a bare name gets ".txt".
    AnswerNextFileDialog([&](QFileDialog* d) {
        filters = d->nameFilters();
        Type(d, Path("results"));
        static_cast<QDialog*>(d)->accept();
    });
    w.BitBtn4Click();
    EXPECT_EQ(filters, (QStringList{"Text File(*.txt)", "All Files (*)"}));
    QFile saved(Path("results.txt"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll().count("\r\n"), lines.size());
}

// Save As offers the formats that have a writer, the eighth type chosen at
// first (the portable pixmaps); a format that can only be read is not offered.
TEST_F(FileDialogTest, SaveAsOffersWritableFormatsOnly) {
    WriteImage(Path("g.pgm"), 12, 10, 7);
    form->OpenImageWindow(Path("g.pgm"), false);
    QStringList filters, offered;
    QString chosen;
    AnswerNextFileDialog([&](QFileDialog* d) {
        filters = d->nameFilters();
        chosen = d->selectedNameFilter();
        offered = d->selectedFiles();
        Type(d, Path("saved.png"));
        static_cast<QDialog*>(d)->accept(); // as the Open button does
    });
    form->Action("FileSaveAs1")->trigger();
    EXPECT_EQ(form->ActiveChild()->windowTitle(), Path("saved.png"));
    EXPECT_TRUE(QFile::exists(Path("saved.png")));
    // The window's own name, its extension kept.
    EXPECT_EQ(offered, QStringList{Path("g.pgm")});
    EXPECT_TRUE(chosen.endsWith("Portable Pixmap, GreyMap, BitMap (PXM;PPM;PGM;PBM)")) << chosen.toStdString();
    const QString all = filters.join('|');
    for (const char* w : {"*.bmp", "*.png", "*.jpg", "*.ppm", "*.gif", "*.pcx", "*.tga", "*.tif"})
        EXPECT_TRUE(all.contains(w)) << w;
    for (const char* w : {"*.ico", "*.wmf", "*.avi"}) EXPECT_FALSE(all.contains(w)) << w;
}

// Open shows the file under the cursor before it is chosen; Save As of a bare
// name under the PNG type writes a PNG; Cancel leaves the window's
// parameters as they were, whatever was changed while the dialog was open.
TEST_F(FileDialogTest, OpenPreviewsThenSaveAsPNGAndCancel) {
    QString shown;
    AnswerNextFileDialog([&](QFileDialog* d) {
        auto* open = qobject_cast<TOpenImagingDialog*>(d);
        ASSERT_NE(open, nullptr);
        Type(open, Path("b.bmp"));
        open->DoSelectionChange(Path("b.bmp"));
        shown = open->PicLabel1->text();
        static_cast<QDialog*>(d)->accept();
    });
    form->Action("FileOpen1")->trigger();
    EXPECT_EQ(shown, "12 x 10 pixel");
    TMDIChild* c = form->ActiveChild();
    ASSERT_EQ(c->windowTitle(), Path("b.bmp"));

    AnswerNextFileDialog([&](QFileDialog* d) {
        ChoosePNG(d);
        Type(d, Path("copy"));
        static_cast<QDialog*>(d)->accept();
    });
    form->Action("FileSaveAs1")->trigger();
    EXPECT_EQ(c->windowTitle(), Path("copy.png"));
    TImagingIO back;
    back.LoadFromFile(Path("copy.png").toStdString());
    EXPECT_FALSE(back.Aborting) << back.LastError();
    EXPECT_EQ(back.Params.FFileType, iffPNG);
    EXPECT_EQ(back.GetPxBitmap()->GetWidth(), 12);

    const int quality = c->ImagingIO1->Params.FJpegQuality;
    AnswerNextFileDialog([&](QFileDialog* d) {
        c->ImagingIO1->Params.FJpegQuality = quality / 2; // as "Advanced" would
        d->reject();
    });
    form->Action("FileSaveAs1")->trigger();
    EXPECT_EQ(c->ImagingIO1->Params.FJpegQuality, quality);
    EXPECT_EQ(c->windowTitle(), Path("copy.png"));
}

// The frame keeps its open and save dialogs, and they watch the folder they
// show only while shown: closed, they cost nothing when files come and go
// there, and shown again they list what came meanwhile.
TEST_F(FileDialogTest, TheKeptDialogsWatchTheirFolderOnlyWhileShown) {
    const int closed = watches::InotifyWatches();
    const auto listed = [](QFileDialog* d, const QString& folder, const QString& name) {
        const auto* model = d->findChild<QFileSystemModel*>();
        const QModelIndex at = model->index(folder);
        for (int row = 0; row < model->rowCount(at); ++row)
            if (model->fileName(model->index(row, 0, at)) == name) return true;
        return false;
    };
    const char* const commands[] = {"FileOpen1", "FileSaveAs1", "FileOpen1"};
    for (int use = 0; use < 3; ++use) {
        const char* command = commands[use];
        SCOPED_TRACE(command);
        // A folder: every type of the save dialog lists it.
        const QString made = QString("made while closed before use %1").arg(use);
        ASSERT_TRUE(QDir(dir.path()).mkdir(made));
        int watching = -1;
        AnswerNextFileDialog([&](QFileDialog* d) {
            d->setDirectory(dir.path());
            watching = watches::InotifyWatches();
            deadline::PumpUntil([&] { return listed(d, dir.path(), made); }, "the new folder to be listed");
            d->reject();
        });
        form->Action(command)->trigger();
        EXPECT_GT(watching, closed) << "shown";
        EXPECT_EQ(watches::InotifyWatches(), closed) << "closed";
    }
}

// As a new user: the open dialog previews a large JPEG scaled down with its
// stored size and a 3-frame GIF as thumbnails; Save As through "Advanced"
// writes the opened JPEG as an interlaced 16M PNG, which opens again with
// what was chosen. Grabs of both dialogs go with the test output.
TEST_F(FileDialogTest, OpenPreviewsThenSaveAsInterlacedPNGThroughAdvanced) {
    WriteImage(Path("large.jpg"), 1600, 1200, 0);
    std::filesystem::copy_file(std::string(SELTRIX_SOURCE_DIR) + "/tests/io/data/gif/anim.gif",
                               Path("anim.gif").toStdString());
    const QString grabs = QString(SELTRIX_BINARY_DIR) + "/test-output";
    QDir().mkpath(grabs);
    QString jpegSize, gifSize;
    int jpegPreviewWidth = 0, gifThumbnails = 0;
    AnswerNextFileDialog([&](QFileDialog* d) {
        auto* open = qobject_cast<TOpenImagingDialog*>(d);
        ASSERT_NE(open, nullptr);
        open->DoSelectionChange(Path("anim.gif"));
        gifSize = open->PicLabel1->text();
        gifThumbnails = open->ImagingMView->GetImageCount();
        open->DoSelectionChange(Path("large.jpg"));
        jpegSize = open->PicLabel1->text();
        jpegPreviewWidth = open->ImagingView->GetPxBitmap()->GetWidth();
        EXPECT_TRUE(open->grab().save(grabs + "/workbench_open_dialog.png"));
        Type(d, Path("large.jpg"));
        static_cast<QDialog*>(d)->accept();
    });
    form->Action("FileOpen1")->trigger();
    EXPECT_EQ(gifSize, "13 x 7 pixel , 3 frames");
    EXPECT_EQ(gifThumbnails, 3);
    EXPECT_EQ(jpegSize, "1600 x 1200 pixel");
    EXPECT_EQ(jpegPreviewWidth, 200); // an eighth still covers the pane
    TMDIChild* c = form->ActiveChild();
    ASSERT_EQ(c->windowTitle(), Path("large.jpg"));
    c->ImagingIO1->SimplifiedParamsDialogs = false; // the interlace choice is on the full pages

    AnswerNextFileDialog([&](QFileDialog* d) {
        auto* save = qobject_cast<TSaveImagingDialog*>(d);
        ASSERT_NE(save, nullptr);
        ChoosePNG(d);
        Type(d, "out");
        EXPECT_TRUE(save->grab().save(grabs + "/workbench_save_dialog.png"));
        deadline::WhenModal<TfIOPreviews>([grabs](TfIOPreviews* p) {
            auto* colours = qobject_cast<QComboBox*>(p->Control(TSaveParamsPage::PNG, "Colors"));
            auto* interlaced = qobject_cast<QCheckBox*>(p->Control(TSaveParamsPage::PNG, "Interlaced"));
            ASSERT_TRUE(colours && interlaced);
            colours->setCurrentIndex(colours->findText("16M"));
            emit colours->activated(colours->currentIndex());
            interlaced->setChecked(true);
            EXPECT_TRUE(p->grab().save(grabs + "/workbench_save_parameters.png"));
            p->OKButton()->click();
        }, "the save-parameters dialog that Advanced opens");
        save->AdvancedButton->click();
        static_cast<QDialog*>(d)->accept();
    });
    form->Action("FileSaveAs1")->trigger();
    EXPECT_EQ(c->windowTitle(), Path("out.png"));

    Choose(Path("out.png"));
    form->Action("FileOpen1")->trigger();
    TMDIChild* back = form->ActiveChild();
    ASSERT_NE(back, c);
    ASSERT_EQ(back->windowTitle(), Path("out.png"));
    const TIOParamsVals& p = back->ImagingIO1->Params;
    EXPECT_EQ(p.FFileType, iffPNG);
    EXPECT_TRUE(p.FPNGInterlaced);
    EXPECT_EQ(p.FSamplesPerPixel * p.FBitsPerSample, 24);
    EXPECT_EQ(back->Bitmap().GetWidth(), 1600);
}
