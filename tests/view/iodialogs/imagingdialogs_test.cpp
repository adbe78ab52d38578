// The open and save dialogs as a user meets them: previews of the file under
// the cursor, names typed and types changed, Cancel after "Advanced", each
// answered from a timer while the dialog runs modally.
#include "view/iodialogs/imagingdialogs.h"

#include "core/pxbitmap.h"
#include "io/codecs/gif/giflzw.h"
#include "io/imagingio.h"
#include "io/mio/pxmio.h"
#include "view/iodialogs/savepreviewsdialog.h"
#include "view/thumbnails/mviewtestutil.h"

#include "deadline.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

using namespace sx;

namespace {

void WriteImage(const QString& path, int w, int h) {
    TPxBitmap b;
    b.Allocate(w, h, Pixel24RGB);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < 3 * w; ++x) b.Scanline(y)[x] = static_cast<uint8_t>(x / 7 + y / 5);
    TImagingIO io;
    io.AttachPxBitmap(&b);
    io.SaveToFile(path.toStdString());
    ASSERT_FALSE(io.Aborting) << io.LastError();
}

QLineEdit* NameBox(QFileDialog& d) { return d.findChild<QLineEdit*>("fileNameEdit"); }

// Runs answer on the dialog once it is up and modal and, given a file of its
// folder, once the file is chosen: its name typed in the name box and the
// dialog giving it as the selection. (selectFile() leaves a focused name box
// alone, and the dialog then gives nothing: accept() would not close it.)
void WhenUp(QFileDialog* dialog, std::function<void()> answer, const QString& file = {},
            deadline::Where where = deadline::Where::current()) {
    const auto ready = [dialog, file] {
        if (!dialog->isVisible() || QApplication::activeModalWidget() != dialog) return false;
        if (file.isEmpty()) return true;
        NameBox(*dialog)->setText(QFileInfo(file).fileName());
        return dialog->selectedFiles() == QStringList{file};
    };
    const std::string what = file.isEmpty() ? "the file dialog to be up"
                                            : "the file dialog to be up with " + file.toStdString() + " chosen";
    deadline::WhenReady(dialog, ready, std::move(answer), what, deadline::kWait, where);
}

// A type picked in the dialog's type box, as with the mouse.
void ChooseType(QFileDialog& d, int index) {
    auto* types = d.findChild<QComboBox*>("fileTypeCombo");
    ASSERT_NE(types, nullptr);
    types->setCurrentIndex(index - 1);
    emit types->activated(index - 1);
    emit types->textActivated(types->itemText(index - 1));
}

// Grabs go with the test output, for a look at the dialogs.
void SaveGrab(QWidget& w, const char* name) {
    const QString dir = QString(SELTRIX_BINARY_DIR) + "/test-output";
    QDir().mkpath(dir);
    EXPECT_TRUE(w.grab().save(dir + "/" + name));
}

int EntryOf(const std::string& filter, const std::string& description) {
    const std::vector<TFilterEntry> entries = SplitFilter(filter);
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].Description.rfind(description, 0) == 0) return int(i) + 1;
    return 0;
}

class ImagingDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::App();
        ASSERT_TRUE(dir.isValid());
        GIFLZWDecodeHook = GIFLZWDecode;
        UpdateGIFFormatHooks();
    }
    void TearDown() override {
        GIFLZWDecodeHook = savedDecode;
        UpdateGIFFormatHooks();
    }
    QString Path(const QString& name) const { return dir.filePath(name); }
    QTemporaryDir dir;
    TGIFLZWDecodeProc savedDecode = GIFLZWDecodeHook;
};

} // namespace

TEST_F(ImagingDialogTest, PreviewOfTheFileUnderTheCursor) {
    WriteImage(Path("large.jpg"), 1200, 900);
    std::filesystem::copy_file(std::string(SELTRIX_SOURCE_DIR) + "/tests/io/data/gif/anim.gif",
                               Path("anim.gif").toStdString());
    QFile bad(Path("bad.bmp"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("BM and not much more");
    bad.close();

    TOpenImagingDialog d;
    d.resize(760, 480);
    d.setDirectory(dir.path());
    d.show();
    const auto labels = [&] {
        return QStringList{d.PicLabel1->text(), d.PicLabel2->text(), d.PicLabel3->text(), d.InfoLabel1->text(),
                           d.InfoLabel2->text()};
    };
    const QString kb = QString::number(QFileInfo(Path("large.jpg")).size() / 1024);

    // Decoded at a quarter (an eighth would not cover the view), the labels
    // telling the stored size.
    d.DoSelectionChange(Path("large.jpg"));
    EXPECT_EQ(d.PicLabel1->text(), "1200 x 900 pixel");
    EXPECT_EQ(d.PicLabel2->text(), "16777216 Colors (24 bit)");
    EXPECT_TRUE(d.PicLabel3->text().endsWith(" dpi"));
    EXPECT_TRUE(d.InfoLabel1->text().startsWith("JPEG Bitmap (JPG)"));
    EXPECT_EQ(d.InfoLabel2->text(), "File: " + kb + " Kb   Mem: 3164 Kb");
    EXPECT_EQ(d.ImagingView->GetPxBitmap()->GetWidth(), 300);
    EXPECT_TRUE(d.PreviewButton->isEnabled());
    EXPECT_TRUE(d.ZoomCombo->isEnabled());
    EXPECT_FALSE(d.ProgressBar->isVisible());
    SaveGrab(d, "open_dialog_jpeg.png");

    // The full-size preview holds what the pane shows.
    int previewWidth = 0;
    d.ExecPreview = [&](QDialog* p) {
        EXPECT_EQ(p->windowTitle(), ": large.jpg");
        previewWidth = p->findChild<TImagingView*>("ImagingView")->GetPxBitmap()->GetWidth();
    };
    d.PreviewButtonClick();
    EXPECT_EQ(previewWidth, 300);

    d.DoSelectionChange(Path("anim.gif"));
    EXPECT_TRUE(d.PicLabel1->text().endsWith(" pixel , 3 frames")) << d.PicLabel1->text().toStdString();
    EXPECT_EQ(d.Frames(), 3);
    SaveGrab(d, "open_dialog_gif.png");

    // Files that cannot be shown, the damaged TIFFs among them (a directory
    // past the end, strips past the end) and a GIF of a screen and its
    // trailer only: a failed preview after a good one.
    for (const char* damaged :
         {"tiff_directory_past_end.tif", "tiff_strip_offsets_past_end.tif", "gif_screen_and_trailer.gif"})
        std::filesystem::copy_file(std::string(SELTRIX_SOURCE_DIR) + "/tests/io/data/malformed/" + damaged,
                                   Path(damaged).toStdString());
    for (const char* gone : {"bad.bmp", "missing.png", "tiff_directory_past_end.tif", "tiff_strip_offsets_past_end.tif",
                             "gif_screen_and_trailer.gif"}) {
        d.DoSelectionChange(Path("large.jpg"));
        d.DoSelectionChange(Path(gone));
        EXPECT_EQ(labels().join(""), "") << gone;
        EXPECT_FALSE(d.PreviewButton->isEnabled()) << gone;
        EXPECT_FALSE(d.ZoomCombo->isEnabled()) << gone;
        EXPECT_FALSE(d.PlayButton->isEnabled()) << gone;
        EXPECT_TRUE(d.ImagingView->IsEmptyImage()) << gone;
        EXPECT_EQ(d.ImagingMView->GetImageCount(), 0) << gone;
    }
    SaveGrab(d, "open_dialog_damaged_tiff.png");

    // Without the preview only the parameters are read.
    d.PreviewCheck->setChecked(false);
    d.DoSelectionChange(Path("large.jpg"));
    EXPECT_EQ(d.PicLabel1->text(), "1200 x 900 pixel");
    EXPECT_TRUE(d.ImagingView->IsEmptyImage());
    d.DoSelectionChange(Path("gif_screen_and_trailer.gif"));
    EXPECT_EQ(labels().join(""), "");
    d.DoSelectionChange(Path("large.jpg"));
    // Ticking it again previews the current file.
    d.PreviewCheck->click();
    EXPECT_EQ(d.ImagingView->GetPxBitmap()->GetWidth(), 300);
}

// Several frames preview as thumbnails that play at the file's own delays;
// the play button starts and stops them, keeping the zoom and the full-size
// preview off meanwhile.
TEST_F(ImagingDialogTest, SeveralFramesPlayInTheThumbnailView) {
    struct Case {
        const char* file;
        int frames;
        std::vector<int> delays; // ms, from the first frame on
    } cases[] = {
        {"gif/anim.gif", 3, {100, 250, 400, 100}},
        {"tiff/pages3.tif", 3, {100, 100, 100}},
        {"avi/bgr24.avi", 5, {40, 40, 40, 40, 40, 40}},
    };
    const auto data = [](const char* file) { return QString(SELTRIX_SOURCE_DIR) + "/tests/io/data/" + file; };
    TOpenImagingDialog d;
    auto owned = std::make_unique<test::FakePlayTimer>();
    test::FakePlayTimer& timer = *owned;
    d.ImagingMView->SetPlayTimer(std::move(owned));
    d.resize(760, 480);
    d.show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        d.DoSelectionChange(data(c.file));
        EXPECT_TRUE(d.ImagingView->isHidden());
        EXPECT_FALSE(d.ImagingMView->isHidden());
        EXPECT_EQ(d.ImagingMView->GetImageCount(), c.frames);
        EXPECT_EQ(d.ImagingMView->GetSelectedImage(), 0);
        const QString size = d.PicLabel1->text();
        EXPECT_TRUE(size.endsWith(QString(" pixel , %1 frames").arg(c.frames))) << size.toStdString();
        EXPECT_FALSE(d.InfoLabel2->text().isEmpty());
        EXPECT_TRUE(d.PlayButton->isEnabled());
        EXPECT_TRUE(d.PreviewButton->isEnabled());
        EXPECT_FALSE(d.ProgressBar->isVisible());
        // The hidden single view is not fitted to nothing: a paint at such a zoom never ends.
        EXPECT_EQ(d.ImagingView->GetZoom(), 100);

        timer.intervals.clear();
        d.PlayButton->click();
        EXPECT_TRUE(d.ImagingMView->GetPlaying());
        EXPECT_FALSE(d.PreviewButton->isEnabled());
        EXPECT_FALSE(d.ZoomCombo->isEnabled());
        for (size_t i = 1; i < c.delays.size(); ++i) timer.Fire();
        EXPECT_EQ(timer.intervals, c.delays);
        if (std::string(c.file).ends_with(".gif")) SaveGrab(d, "open_dialog_playing.png");
        d.PlayButton->click();
        EXPECT_FALSE(d.ImagingMView->GetPlaying());
        EXPECT_FALSE(timer.active);
        EXPECT_TRUE(d.PreviewButton->isEnabled());
        EXPECT_EQ(d.ImagingMView->GetSelectedImage(), 0);
        EXPECT_EQ(d.PicLabel1->text(), size);
    }

    // The full-size preview shows the selected frame.
    int previewWidth = 0;
    d.ExecPreview = [&](QDialog* p) {
        previewWidth = p->findChild<TImagingView*>("ImagingView")->GetPxBitmap()->GetWidth();
    };
    d.PreviewButtonClick();
    EXPECT_EQ(previewWidth, 32);

    // Playing from the start: GIF and AVI, never TIFF pages.
    d.AlwaysAnimate = true;
    for (const Case& c : cases) {
        d.DoSelectionChange(data(c.file));
        const bool plays = !std::string(c.file).ends_with(".tif");
        EXPECT_EQ(d.ImagingMView->GetPlaying(), plays) << c.file;
        EXPECT_EQ(d.PreviewButton->isEnabled(), !plays) << c.file;
    }
    // Unticking the preview while frames play empties it.
    d.PreviewCheck->click();
    EXPECT_FALSE(d.ImagingMView->GetPlaying());
    EXPECT_EQ(d.ImagingMView->GetImageCount(), 0);
    EXPECT_EQ(d.PicLabel1->text(), "");
    EXPECT_FALSE(d.PlayButton->isEnabled());
    // A single image goes back to the single view.
    d.PreviewCheck->click();
    WriteImage(Path("one.bmp"), 400, 300);
    d.DoSelectionChange(Path("one.bmp"));
    EXPECT_FALSE(d.ImagingView->isHidden());
    EXPECT_TRUE(d.ImagingMView->isHidden());
    EXPECT_FALSE(d.PlayButton->isEnabled());
    EXPECT_EQ(d.PicLabel1->text(), "400 x 300 pixel");
    EXPECT_LT(d.ImagingView->GetZoom(), 50); // fitted to the pane
    // Closing stops playback and lets the frames go.
    d.DoSelectionChange(data("avi/bgr24.avi"));
    ASSERT_TRUE(d.ImagingMView->GetPlaying());
    d.reject();
    EXPECT_FALSE(d.ImagingMView->GetPlaying());
    EXPECT_EQ(d.ImagingMView->GetImageCount(), 0);
}

TEST_F(ImagingDialogTest, OpenGivesTheChosenNamesAndTypedAddresses) {
    WriteImage(Path("a.bmp"), 8, 6);
    TOpenImagingDialog d;
    d.InitialDir = dir.path().toStdString();
    WhenUp(&d, [&] {
        EXPECT_TRUE(d.PreviewCheck->isVisible());
        EXPECT_FALSE(d.AdvancedButton->isVisible());
        EXPECT_EQ(d.nameFilters().front().left(20), "All graphics (*.tif ");
        d.accept();
    }, Path("a.bmp"));
    ASSERT_TRUE(d.Execute());
    EXPECT_EQ(d.Files(), QStringList{Path("a.bmp")});
    EXPECT_EQ(d.FileName, Path("a.bmp").toStdString());

    WhenUp(&d, [&] {
        NameBox(d)->setText("http://127.0.0.1:9/x.jpg");
        d.accept();
    });
    ASSERT_TRUE(d.Execute());
    EXPECT_EQ(d.Files(), QStringList{"http://127.0.0.1:9/x.jpg"});
    // Other schemes too: the loader, not the file list, says what it refuses.
    WhenUp(&d, [&] {
        NameBox(d)->setText(" HTTPS://127.0.0.1:9/x.jpg");
        d.accept();
    });
    ASSERT_TRUE(d.Execute());
    EXPECT_EQ(d.Files(), QStringList{"HTTPS://127.0.0.1:9/x.jpg"});

    WhenUp(&d, [&] { d.reject(); });
    EXPECT_FALSE(d.Execute());
}

TEST_F(ImagingDialogTest, SaveNamesFollowTheChosenType) {
    TSaveImagingDialog d;
    const std::string save = BuildFilter(true);
    const int png = EntryOf(save, "Portable Network Graphics");
    const int jpeg = EntryOf(save, "JPEG Bitmap");
    ASSERT_GT(png, 0);
    d.InitialDir = dir.path().toStdString();
    d.FilterIndex = png;

    // A bare name gets the type's extension.
    d.FileName = "picture";
    WhenUp(&d, [&] {
        EXPECT_TRUE(d.AdvancedButton->isVisible());
        EXPECT_EQ(NameBox(d)->text(), "picture");
        d.accept();
    });
    ASSERT_TRUE(d.Execute());
    EXPECT_EQ(d.FileName, Path("picture.png").toStdString());
    EXPECT_EQ(d.FilterIndex, png);

    // A type change renames the typed name; only its last extension goes.
    struct Case {
        const char* typed;
        const char* renamed;
    } cases[] = {{"scan.v2.jpg", "scan.v2.png"}, {"scan", "scan.png"}};
    for (const Case& c : cases) {
        d.FileName.clear();
        d.FilterIndex = jpeg;
        QString renamed;
        WhenUp(&d, [&] {
            NameBox(d)->setText(c.typed);
            ChooseType(d, png);
            renamed = NameBox(d)->text();
            d.accept();
        });
        ASSERT_TRUE(d.Execute());
        EXPECT_EQ(renamed, c.renamed);
        EXPECT_EQ(d.FileName, Path(c.renamed).toStdString());
    }
    // A name that is no UTF-8, kept as it is: Save As, accepted at once,
    // gives back the very bytes it was given.
    d.FileName = dir.path().toStdString() + "/bad\xff\xfe.png";
    d.FilterIndex = png;
    WhenUp(&d, [&] { d.accept(); });
    ASSERT_TRUE(d.Execute());
    EXPECT_EQ(d.FileName, dir.path().toStdString() + "/bad\xff\xfe.png");
}

// "Advanced" opens the attached component's save parameters on the typed
// type's pages; Cancel of the save dialog then gives the old ones back.
TEST_F(ImagingDialogTest, AdvancedOpensTheSaveParametersAndCancelUndoesThem) {
    TImagingIO io;
    io.Params.FJpegQuality = 80;
    int calls = 0;
    io.OnDoPreviews = [&](void*, bool& handled) {
        ++calls;
        io.Params.FJpegQuality = 40; // as the save-parameters dialog's OK leaves it
        handled = true;
    };
    TSaveImagingDialog d;
    d.SetAttachedImagingIO(&io);
    d.InitialDir = dir.path().toStdString();
    d.FileName = "photo.jpg";
    WhenUp(&d, [&] {
        d.AdvancedButton->click();
        EXPECT_EQ(io.Params.FJpegQuality, 40);
        d.reject();
    });
    EXPECT_FALSE(d.Execute());
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(io.Params.FJpegQuality, 80);
}

// Cancel gives the attached component its parameters back, whatever
// "Advanced" changed; OK keeps the change.
TEST_F(ImagingDialogTest, CancelRestoresTheParametersOfTheAttachedComponent) {
    TImagingIO io;
    io.Params.FJpegQuality = 80;
    TSaveImagingDialog d;
    d.SetAttachedImagingIO(&io);
    d.InitialDir = dir.path().toStdString();
    d.FileName = "photo.jpg";
    for (bool ok : {false, true}) {
        WhenUp(&d, [&] {
            io.Params.FJpegQuality = 40; // as the save-parameters dialog leaves it
            if (ok) {
                SaveGrab(d, "save_dialog.png");
                d.accept();
            } else {
                d.reject();
            }
        });
        EXPECT_EQ(d.Execute(), ok);
        EXPECT_EQ(io.Params.FJpegQuality, ok ? 40 : 80);
    }
}

// With a multi-image component attached "Advanced" gives every image the
// writer settings chosen, and Cancel gives every image its own back. Without
// images there is nothing to save and the dialog does not run.
TEST_F(ImagingDialogTest, MultiImageComponentAttached) {
    InstallIOPreviewsDialog();
    test::MViewHost h;
    h.Fill(3, 48, 20);
    TImagingMIO* mio = h.view->GetOwnMIO();
    const auto qualities = [&] {
        std::vector<int> q;
        for (int i = 0; i < mio->ParamsCount(); ++i) q.push_back(mio->GetParams(i)->FJpegQuality);
        return q;
    };
    TSaveImagingDialog d;
    d.SetAttachedImagingIO(mio);
    d.InitialDir = dir.path().toStdString();
    for (bool ok : {false, true}) {
        for (int i = 0; i < 3; ++i) mio->GetParams(i)->FJpegQuality = 70 + i;
        d.FileName = "frames.jpg";
        WhenUp(&d, [&] {
            deadline::WhenModal<TfIOPreviews>([](TfIOPreviews* p) {
                auto* quality = p->Control(TSaveParamsPage::JPEG, "Quality")->findChild<QLineEdit*>("Edit");
                quality->setText("40");
                emit quality->textEdited("40");
                p->OKButton()->click();
            }, "the save-parameters dialog that Advanced opens");
            d.AdvancedButton->click();
            EXPECT_EQ(qualities(), (std::vector<int>{40, 40, 40}));
            if (ok) d.accept();
            else d.reject();
        });
        EXPECT_EQ(d.Execute(), ok);
        const std::vector<int> expected = ok ? std::vector<int>{40, 40, 40} : std::vector<int>{70, 71, 72};
        EXPECT_EQ(qualities(), expected) << ok;
    }
    h.view->Clear();
    bool ran = false;
    QTimer::singleShot(0, &d, [&] {
        ran = d.isVisible();
        d.reject();
    });
    EXPECT_FALSE(d.Execute());
    QApplication::processEvents();
    EXPECT_FALSE(ran);
    SetIOPreviewsDialogFactory(nullptr);
}
