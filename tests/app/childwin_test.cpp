/*
 * Drives the main frame and its image windows through real actions, keys, mouse events and drops,
 * and checks what the user would see: titles, messages, undo captions, saved files. Small images
 * and metafiles are written into a temporary folder that the fixture removes again. Message hooks
 * stand in for the message boxes and collect their texts. For the tests that stop a load, a global
 * painter or reader is swapped for one that reports progress and then waits for the abort flag; a
 * handler on the progress bar sends the key or close at that report. Globals changed this way are
 * put back by small guard objects, which also run when an assertion ends the test early.
 */
#include "app/childwin.h"
#include "app/mainform.h"
#include "app/startup.h"
#include "core/pxbitmap.h"
#include "core/pxmask.h"
#include "io/codecs/j2k/j2k.h"
#include "io/formats.h"
#include "io/imagingio.h"
#include "io/metafile/metafile.h"
#include "io/metafile/mfwrite.h"
#include "noise/imagingprocnoise.h"
#include "platform/messages.h"
#include "platform/streams.h"
#include "platform/system.h"
#include "qtglue/filenames.h"
#include "view/imagingview.h"
#include "deadline.h"
#include "frametest.h"
#include "messagecheck.h"

#include "filelimit.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QDir>
#include <QMimeData>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QWindow>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

using namespace sx;

namespace {

// Writes a w x h 24-bit BMP with a simple pattern.
void WriteTestImage(const QString& path, int w, int h) {
    TPxBitmap b;
    b.Allocate(w, h, Pixel24RGB);
    for (int y = 0; y < h; ++y) {
        auto* row = b.Scanline(y);
        // The three bytes follow x, y and their sum, so neighbouring pixels differ and a picture
        // shifted by a column or row would be noticed. Values wrap at 256: x 40 gives 280, stored
        // as 24.
        for (int x = 0; x < w; ++x) {
            row[3 * x] = uint8_t(x * 7);
            row[3 * x + 1] = uint8_t(y * 5);
            row[3 * x + 2] = uint8_t(x + y);
        }
    }
    TImagingIO io;
    io.AttachPxBitmap(&b);
    io.SaveToFile(path.toStdString());
    // A fatal assertion leaves just this helper, not the test that called it; a caller that must
    // not go on without the file wraps the call in ASSERT_NO_FATAL_FAILURE.
    ASSERT_FALSE(io.Aborting) << io.LastError();
}

void FillColour(TPxBitmap& b, uint8_t r, uint8_t g, uint8_t bl) {
    for (int y = 0; y < b.GetHeight(); ++y) {
        auto* row = b.Scanline(y);
        for (int x = 0; x < b.GetWidth(); ++x) {
            // A row holds blue, green, red in that order, the reverse of the parameters.
            row[3 * x] = bl;
            row[3 * x + 1] = g;
            row[3 * x + 2] = r;
        }
    }
}

// A w x h image of one colour, saved under name's bytes in its extension's format.
void WriteFilledImage(const std::string& name, int w, int h, uint8_t r, uint8_t g, uint8_t bl) {
    TPxBitmap b;
    b.Allocate(w, h, Pixel24RGB);
    FillColour(b, r, g, bl);
    TImagingIO io;
    io.AttachPxBitmap(&b);
    io.SaveToFile(name);
    ASSERT_FALSE(io.Aborting) << io.LastError();
}

bool SamePixels(TPxBitmap& a, TPxBitmap& b) {
    // Sizes are compared first, since the loop below reads b at a's coordinates. Colours are then
    // compared pixel by pixel, not as raw rows.
    if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight()) return false;
    for (int y = 0; y < a.GetHeight(); ++y)
        for (int x = 0; x < a.GetWidth(); ++x) {
            TRGBTriple p, q;
            a.GetPixelRGB(x, y, p);
            b.GetPixelRGB(x, y, q);
            if (p.rgbtRed != q.rgbtRed || p.rgbtGreen != q.rgbtGreen || p.rgbtBlue != q.rgbtBlue) return false;
        }
    return true;
}

// A WMF of 200 x 100 pixels with lines of text.
void WriteTextMetafile(const QString& path, int lines) {
    TFileStream f(path.toStdString(), TFileStream::fmCreate);
    metafile::TWmfWriter w(f, 200, 100);
    // The positions wrap at 150 and 90 to start inside the 200 x 100 picture, however many lines
    // are asked for.
    for (int i = 0; i < lines; ++i) w.TextOut(i % 150, i % 90, "line of text " + std::to_string(i));
    w.Finish();
}

// The installed metafile painter, and one in front of it that reports some
// progress and then waits, a minute at most, for the abort flag before it
// draws: a key sent on that report lands while the import runs.
metafile::TMetafilePaintHook gInstalledPainter = nullptr;
// -1 means that the painter has not finished, 0 that it gave up and 1 that it drew. The initial -1
// keeps a painter that was never called from passing for one that stopped.
std::atomic<int> gPainterDrew{-1};
bool PainterWaitingForAbort(const metafile::TMfPicture& picture, TPxBitmap& raster, TPxProgressRec& progress) {
    // The report has to come before the wait, as it is what makes the test send its key. It says 1
    // because the tests' handlers ignore 0 and 100.
    if (progress.OnProgress) progress.OnProgress(progress.Sender, 1);
    deadline::WaitUntil([&] { return bool(*progress.Aborting); }, "the import to be stopped", std::chrono::minutes(1));
    // The real painter is then called with the flag already up, so its return value tells whether
    // it heeds the flag.
    const bool drew = gInstalledPainter(picture, raster, progress);
    gPainterDrew = drew;
    return drew;
}

// A format's reader with its progress watched: at its first report past 0 %
// the worker waits, a minute at most, for the stop the frame asks for on that
// report, and then counts the reports the reader still makes.
TPxCodecReadProc gWatchedRead = nullptr;
// -1 until a watched reader has returned after a stop; otherwise the number of reports that came
// after it, where 0 is the wanted result.
std::atomic<int> gReportsAfterStop{-1};
void ReadWaitingForTheStop(TStream& stream, TPxBitmap& bitmap, TIOParamsVals& params, TPxProgressRec& progress,
                           const TPxReadArgs& args) {
    const TPxProgressEvent shown = progress.OnProgress;
    bool waited = false;
    int after = 0;
    // Wraps the handler already there, which is still called so that the progress bar moves and
    // the test's key gets sent. The first report from 1 to 99 waits for the stop; later ones are
    // counted.
    progress.OnProgress = [&](void* sender, int percent) {
        if (waited) ++after;
        if (shown) shown(sender, percent);
        if (waited || percent <= 0 || percent >= 100) return;
        // Set before the wait and after the first report is passed on, so the report that brings
        // about the stop is not counted as one made after it.
        waited = true;
        deadline::WaitUntil([&] { return bool(*progress.Aborting); }, "the load to be stopped",
                            std::chrono::minutes(1));
    };
    gWatchedRead(stream, bitmap, params, progress, args);
    // Reached only when the reader returns. One that throws leaves the test's -1 in place, and so
    // does one that never reported between 1 and 99.
    gReportsAfterStop = waited ? after : -1;
}

class ChildTest : public FrameTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // The folder is checked first; without it the frame is not set up at all.
        FrameTest::SetUp();
    }
    // A test leaves nothing behind, its folder included.
    void TearDown() override {
        // The frame is taken down before the folder is removed, so no window is left that could
        // still use a file in it.
        FrameTest::TearDown();
        EXPECT_TRUE(dir.remove()) << "the temporary folder could not be removed";
    }
    QString Path(const QString& name) { return dir.filePath(name); }
    QTemporaryDir dir;
};

// Removes a file by its bytes on every way out: the temporary folder reaches
// no name that is no UTF-8, so it would stay behind with the file.
struct TRemoveByBytes {
    std::string name;
    // Runs at the end of the test body, hence before TearDown, whose removal of the folder would
    // fail with this file still inside.
    ~TRemoveByBytes() { sx::DeleteFile(name); }
};

} // namespace

// A zoom between two table entries goes to the neighbour in that direction: 120 gives 100 or 150.
// At the ends the value stays within the table: 2000 up stays 2000, 3 down gives 5 and 2500 up
// gives 2000.
TEST(ZoomSteps, NumericPadKeysStepThroughTheTable) {
    struct Case { double zoom, down, up; };
    const Case cases[] = {{100, 70, 150}, {120, 100, 150}, {2000, 1500, 2000}, {5, 5, 7},
                          {3, 5, 7},      {2500, 1500, 2000}, {7, 5, 10},     {1500, 1000, 2000}};
    for (const Case& c : cases) {
        EXPECT_EQ(TMDIChild::ZoomStepDown(c.zoom), c.down) << c.zoom;
        EXPECT_EQ(TMDIChild::ZoomStepUp(c.zoom), c.up) << c.zoom;
    }
}

// A key press sent to the view as the toolkit delivers it (handed on to the
// window when the view does not take it): one press, one step.
TEST_F(ChildTest, NumericPadKeyOnTheViewMovesOneStep) {
    TMDIChild* c = form->OpenImageWindow(Path("z.bmp"), true);
    struct Case { double zoom; int key; double after; };
    const Case cases[] = {{100, Qt::Key_Minus, 70}, {100, Qt::Key_Plus, 150}, {120, Qt::Key_Minus, 100},
                          {120, Qt::Key_Plus, 150},  {2000, Qt::Key_Plus, 2000}, {2000, Qt::Key_Minus, 1500},
                          {3, Qt::Key_Minus, 5},     {3, Qt::Key_Plus, 7}};
    for (const Case& k : cases) {
        c->ImagingView1->SetZoom(k.zoom);
        QKeyEvent press(QEvent::KeyPress, k.key, Qt::KeypadModifier, k.key == Qt::Key_Plus ? "+" : "-");
        // sendEvent returns once the key has been handled, so the zoom can be read at once. If
        // view and window both acted on the key, 100 would end below 70.
        QApplication::sendEvent(c->ImagingView1, &press);
        EXPECT_EQ(c->Zoom(), k.after) << k.zoom << " " << (k.key == Qt::Key_Plus ? "+" : "-");
        // The frame's zoom box has to follow the key, not just the view.
        EXPECT_EQ(form->ComboBox1()->currentText(), QString::number(k.after));
    }
}

// The number in the caption is that of the windows open with the new one counted in, so the second
// is New2 and the third New3. A new image is 300 x 300.
TEST_F(ChildTest, NewCaptionsCountTheOpenWindows) {
    form->Action("FileNew1")->trigger();
    form->Action("FileNew1")->trigger();
    ASSERT_EQ(form->ImageWindowCount(), 2);
    EXPECT_EQ(form->ActiveChild()->windowTitle(), "New2.jpg");
    EXPECT_EQ(form->ActiveChild()->Bitmap().GetWidth(), 300);
    EXPECT_EQ(form->ActiveChild()->Bitmap().GetHeight(), 300);
    form->Action("FileNew1")->trigger();
    EXPECT_EQ(form->ActiveChild()->windowTitle(), "New3.jpg");
}

// A name without a file gives the 300 pixel blank page under that name. It counts as unmodified,
// so closing it asks nothing.
TEST_F(ChildTest, MissingFileOpensBlankAndUndoLimitIsFive) {
    TMDIChild* c = form->OpenImageWindow(Path("nothere.bmp"), false);
    EXPECT_EQ(c->windowTitle(), Path("nothere.bmp"));
    EXPECT_EQ(c->Bitmap().GetWidth(), 300);
    EXPECT_EQ(c->ImagingProc1->GetUndoLimit(), 5);
    EXPECT_FALSE(c->Modified);
}

// A file that cannot be read, or whose picture is missing (a TIFF whose
// directory or strips lie past its end), opens no window: only its message,
// naming the file.
TEST_F(ChildTest, UnreadableFileOpensNoWindow) {
    QFile f(Path("bad.bmp"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Starts with the two letters of a BMP, so the file gets past a check of its signature and has
    // to fail in what follows.
    f.write("BM this is not a bitmap");
    f.close();
    const std::string malformed = std::string(SELTRIX_SOURCE_DIR) + "/tests/io/data/malformed/";
    const struct {
        QString file;
        // Left empty where the reader's wording is not tested; the check below then just looks for
        // a colon and the file's name.
        std::string message;
    } cases[] = {
        {Path("bad.bmp"), ""},
        {QString::fromStdString(malformed + "tiff_directory_past_end.tif"),
         "Error reading TIFF: the first page's directory lies outside the file"},
        {QString::fromStdString(malformed + "tiff_strip_offsets_past_end.tif"),
         "Error reading TIFF: strip 0 lies outside the file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        std::vector<std::string> shown;
        ScopedMessageHooks scoped(messagecheck::ErrorBoxes(shown));
        form->OpenFiles({c.file});
        EXPECT_EQ(form->ImageWindowCount(), 0);
        ASSERT_EQ(shown.size(), 1u);
        // The message must end in the reason, a colon and the full name, so that a user who opened
        // several files knows which one failed.
        EXPECT_NE(shown[0].find(c.message + ": " + c.file.toStdString()), std::string::npos) << shown[0];
    }
}

// What a name opens: the file behind it whatever its bytes (from the
// command line or the open dialog), saved back to that very name; a
// FIFO or a link to a device gives the file stream's refusal and no window;
// only a name with no file behind it is a blank page.
TEST_F(ChildTest, ANameOpensItsFileAMessageOrABlankPage) {
    const std::string folder = FileNameToBytes(dir.path());
    // The bytes FF and FE occur in no valid UTF-8 text, so a detour through an ordinary string
    // conversion would lose the name.
    const std::string bad = folder + "/bad\xff\xfe.bmp";
    // Declared before the file is written, so it is removed even if the next line ends the test.
    const TRemoveByBytes removeBad{bad};
    ASSERT_NO_FATAL_FAILURE(WriteFilledImage(bad, 10, 8, 200, 100, 50));
    // Opening a FIFO to read waits for a writer, and /dev/zero has no end: a frame that tried to
    // load either would hang, so both must be refused by their kind.
    ASSERT_EQ(::mkfifo((folder + "/pipe").c_str(), 0600), 0);
    ASSERT_EQ(::symlink("/dev/zero", (folder + "/zero.png").c_str()), 0);
    const auto listing = [&] {
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(folder)) names.insert(e.path().filename().string());
        return names;
    };
    // Compared again after the openings and after the save: neither may add a file, be it a blank
    // page's or one under a mangled form of the name.
    const std::set<std::string> before = listing();
    std::vector<std::string> shown;
    ScopedMessageHooks scoped(messagecheck::ErrorBoxes(shown));
    const QString badName = FileNameFromBytes(bad);
    const struct {
        const char* what;
        QString name;
        int width; // 0: no window
        const char* said;
    } cases[] = {
        {"non-UTF-8 name", badName, 10, nullptr},
        {"FIFO", Path("pipe"), 0, "Not a regular file"},
        {"device link", Path("zero.png"), 0, "Not a regular file"},
        {"missing name", Path("missing.png"), 300, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        shown.clear();
        form->OpenFiles({c.name});
        // A refused name must open no window, so there is nothing to close and the loop goes on to
        // the next case.
        if (c.said) {
            EXPECT_EQ(form->ImageWindowCount(), 0);
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_NE(shown[0].find(c.said), std::string::npos) << shown[0];
            continue;
        }
        EXPECT_TRUE(shown.empty()) << shown.front();
        ASSERT_EQ(form->ImageWindowCount(), 1);
        EXPECT_EQ(form->ActiveChild()->FileName(), c.name);
        EXPECT_EQ(form->ActiveChild()->Bitmap().GetWidth(), c.width);
        // Closed here because each case expects exactly one open window.
        form->MdiArea()->closeAllSubWindows();
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(listing(), before);

    // The open dialog reaches the same file; the caption shows what cannot
    // be shown as U+FFFD, and Save writes to the file it came from.
    form->ChooseOpenFiles = [&] { return QStringList{badName}; };
    form->Action("FileOpen1")->trigger();
    ASSERT_EQ(form->ImageWindowCount(), 1);
    TMDIChild* c = form->ActiveChild();
    // Each of the two bytes that cannot be decoded shows as one U+FFFD. The caption is thus no
    // longer the file's name, and FileName is checked apart from it.
    EXPECT_EQ(c->windowTitle(), dir.path() + QString::fromUtf8("/bad\uFFFD\uFFFD.bmp"));
    EXPECT_EQ(c->FileName(), badName);
    EXPECT_EQ(c->Bitmap().GetWidth(), 10);
    // Changes the picture so that the file read back below can match only if Save really wrote to
    // it.
    FillColour(c->Bitmap(), 1, 2, 3);
    c->Modified = true;
    form->Action("FileSave1")->trigger();
    EXPECT_TRUE(shown.empty()) << shown.front();
    EXPECT_FALSE(c->Modified);
    EXPECT_EQ(listing(), before);
    TPxBitmap back;
    LoadImageFile(badName, back);
    EXPECT_TRUE(SamePixels(back, c->Bitmap()));
}

// A file dropped from a file manager comes as a URL with the name's bytes
// escaped ("%FF"); one whose name is no UTF-8 opens that file, not a blank
// page under a name with U+FFFD in it.
TEST_F(ChildTest, ADroppedFileWhoseNameIsNoUtf8Opens) {
    // Holds a space besides the two bytes that are no UTF-8, so ordinary and unusual escapes are
    // both met.
    const std::string bad = FileNameToBytes(dir.path()) + "/drop\xff\xfe x.bmp";
    const TRemoveByBytes removeBad{bad};
    ASSERT_NO_FATAL_FAILURE(WriteFilledImage(bad, 12, 7, 30, 60, 90));
    // The drop's list as a file manager writes it.
    QMimeData data;
    // Slashes are left out of the escaping to keep the path's parts, and the line ends in CR LF as
    // the uri-list format asks.
    data.setData("text/uri-list", "file://" + QByteArray::fromStdString(bad).toPercentEncoding("/") + "\r\n");
    ASSERT_EQ(data.urls().size(), 1);
    // Makes sure that the URL still carries the bytes before DropFiles is tried; otherwise a
    // failure below could be the test's own.
    EXPECT_TRUE(data.urls()[0].toEncoded().contains("drop%FF%FE%20x.bmp")) << data.urls()[0].toEncoded().data();
    form->DropFiles(data.urls());
    ASSERT_EQ(form->ImageWindowCount(), 1);
    TMDIChild* c = form->ActiveChild();
    EXPECT_EQ(FileNameToBytes(c->FileName()), bad);
    EXPECT_EQ(c->Bitmap().GetWidth(), 12);
    EXPECT_EQ(c->Bitmap().GetHeight(), 7);
}

TEST_F(ChildTest, DroppedFilesOpenInOrderAndAFailureDoesNotStopTheRest) {
    WriteTestImage(Path("a.bmp"), 10, 8);
    WriteTestImage(Path("c.bmp"), 12, 9);
    QFile f(Path("b.bmp"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The broken file stands between two good ones, so the last opens only if its failure does not
    // end the loop.
    f.write("BMxx");
    f.close();
    int messages = 0;
    ScopedMessageHooks scoped(messagecheck::ErrorBoxes([&](const std::string&) { ++messages; }));
    form->DropFiles({QUrl::fromLocalFile(Path("a.bmp")), QUrl::fromLocalFile(Path("b.bmp")),
                     QUrl::fromLocalFile(Path("c.bmp"))});
    EXPECT_EQ(messages, 1);
    QStringList titles;
    for (auto* s : form->MdiArea()->subWindowList()) titles << s->widget()->windowTitle();
    // The order of the windows is that of the drop, with the broken file left out.
    EXPECT_EQ(titles, (QStringList{Path("a.bmp"), Path("c.bmp")}));
    for (auto* s : form->MdiArea()->subWindowList()) {
        auto* c = qobject_cast<TMDIChild*>(s->widget());
        // Files opened from a drop get the undo limit of 5 and start with no history; loading is
        // no step to undo.
        EXPECT_EQ(c->ImagingProc1->GetUndoLimit(), 5);
        EXPECT_EQ(c->UndoCount(), 0);
        EXPECT_EQ(c->RedoCount(), 0);
    }
}

// A name on the command line opens under the name the open dialog gives the
// same file: absolute, without "." and ".." steps, every byte kept; an
// address stays as it is.
TEST_F(ChildTest, CommandLineNamesAreTheOpenDialogsNames) {
    WriteTestImage(Path("a.bmp"), 10, 8);
    ASSERT_TRUE(QDir(dir.path()).mkdir("sub"));
    const std::string folder = FileNameToBytes(dir.path());
    // The working directory belongs to the whole process, so it is put back by a guard even when
    // an assertion fails, and before TearDown removes the folder it points into.
    const std::string saved = std::filesystem::current_path().string();
    ASSERT_EQ(::chdir(folder.c_str()), 0);
    struct Back {
        std::string to;
        ~Back() { EXPECT_EQ(::chdir(to.c_str()), 0); }
    } back{saved};
    // The names are resolved as text: "sub//b\xff.bmp" has no file behind it and still becomes
    // absolute with its odd byte kept. The address keeps its "/./", which a path would lose.
    const struct {
        std::string given, opened;
    } cases[] = {
        {"a.bmp", folder + "/a.bmp"},
        {"./sub/../a.bmp", folder + "/a.bmp"},
        {"sub//b\xff.bmp", folder + "/sub/b\xff.bmp"},
        {folder + "/./a.bmp", folder + "/a.bmp"},
        {"/", "/"},
        {"http://example.invalid/./a.png", "http://example.invalid/./a.png"},
    };
    // The first element is the program's own name, which must not come back as a file; the size
    // check below covers that.
    std::vector<const char*> argv{"seltrix"};
    for (const auto& c : cases) argv.push_back(c.given.c_str());
    const QStringList names = CommandLineFiles(int(argv.size()), argv.data());
    ASSERT_EQ(names.size(), qsizetype(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(FileNameToBytes(names[qsizetype(i)]), cases[i].opened) << cases[i].given;

    form->OpenFiles({names[0]});
    form->ChooseOpenFiles = [&] { return QStringList{Path("a.bmp")}; };
    form->Action("FileOpen1")->trigger();
    QStringList titles;
    for (auto* s : form->MdiArea()->subWindowList()) titles << s->widget()->windowTitle();
    // Both ways of opening give the same title, and a file that is already open gets a second
    // window.
    EXPECT_EQ(titles, (QStringList{Path("a.bmp"), Path("a.bmp")}));
}

TEST_F(ChildTest, LargeImageWindowIsClippedToTheFrame) {
    WriteTestImage(Path("big.bmp"), 640, 480);
    form->resize(500, 400);
    // Lets the new frame size take effect before the window is opened and measured against it.
    QCoreApplication::processEvents();
    TMDIChild* c = form->OpenImageWindow(Path("big.bmp"), false);
    QMdiSubWindow* sub = form->MdiArea()->activeSubWindow();
    ASSERT_EQ(sub->widget(), c);
    // The 640 x 480 image is larger than the 500 x 400 frame, so its window has to fill the
    // visible area exactly and not reach past it.
    QSize room = form->MdiArea()->viewport()->size();
    EXPECT_EQ(sub->width(), room.width());
    EXPECT_EQ(sub->height(), room.height());
}

TEST_F(ChildTest, SaveRoundTripClearsModifiedAndSaveAsRenames) {
    WriteTestImage(Path("in.bmp"), 16, 12);
    TMDIChild* c = form->OpenImageWindow(Path("in.bmp"), false);
    c->Modified = true;
    // Stands in for the save dialog and returns the name a user would have chosen.
    form->ChooseSaveName = [&](const QString&) { return Path("out.bmp"); };
    form->Action("FileSaveAs1")->trigger();
    EXPECT_EQ(c->windowTitle(), Path("out.bmp"));
    EXPECT_FALSE(c->Modified);
    TPxBitmap back;
    LoadImageFile(Path("out.bmp"), back);
    EXPECT_TRUE(SamePixels(back, c->Bitmap()));
}

TEST_F(ChildTest, SaveToAnUnwritableFormatKeepsModifiedAndOffersSaveAs) {
    // The blank page's name has an extension without a writer, so Save must fail; answering No to
    // the offer has to leave the changes marked as unsaved and no empty file behind.
    TMDIChild* c = form->OpenImageWindow(Path("picture.xyz"), true);
    c->Modified = true;
    int offered = 0;
    MessageHooks h;
    h.messageDlg = [&](const std::string&, TMsgDlgType, TMsgDlgButtons) {
        ++offered;
        return int(mrNo);
    };
    ScopedMessageHooks scoped(h);
    form->Action("FileSave1")->trigger();
    EXPECT_EQ(offered, 1);
    EXPECT_TRUE(c->Modified);
    EXPECT_FALSE(QFile::exists(Path("picture.xyz")));
}

// A disk that fills part-way: the file and the system's reason, once each;
// the old file and the folder as they were.
TEST_F(FrameTest, ASaveOntoAFullDiskSaysWhyAndKeepsTheOldFile) {
    // This test runs on the plain frame fixture, so it brings its own folder.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    WriteTestImage(dir.filePath("in.bmp"), 16, 12);
    const std::string file = dir.filePath("in.bmp").toStdString();
    const std::string old = sx::test::FileBytes(file);
    TMDIChild* c = form->OpenImageWindow(dir.filePath("in.bmp"), false);
    // The image is made to differ from the file, so unchanged bytes later on mean that the old
    // file was kept and not rewritten alike.
    c->Bitmap().Fill(0x102030);
    c->Modified = true;
    std::string asked;
    MessageHooks h;
    h.messageDlg = [&](const std::string& text, TMsgDlgType, TMsgDlgButtons) {
        asked = text;
        return int(mrNo);
    };
    ScopedMessageHooks scoped(h);
    const auto listing = sx::test::FolderListing(dir.path().toStdString());
    {
        // The pixels alone take 16 * 3 * 12 = 576 bytes, so a limit of 64 breaks the write after
        // it has begun. The block ends the limit before anything else is done.
        const sx::test::TFileSizeLimit full(64);
        form->Action("FileSave1")->trigger();
    }
    EXPECT_EQ(asked, "Error writing \"" + file + "\". File too large\nSave the image under another name?");
    EXPECT_TRUE(c->Modified);
    EXPECT_EQ(sx::test::FileBytes(file), old);
    // The folder must hold the same files as before, with no half-written one left over from the
    // attempt.
    EXPECT_EQ(sx::test::FolderListing(dir.path().toStdString()), listing);
}

TEST_F(ChildTest, CloseQueryFollowsTheAnswer) {
    struct Case { int answer; bool closes; bool saved; };
    const Case cases[] = {{mrCancel, false, false}, {mrNo, true, false}, {mrYes, true, true}};
    int i = 0;
    for (const Case& k : cases) {
        // A new name for each answer, so that the check for a saved file cannot be met by the file
        // of another case.
        QString name = Path(QString("q%1.bmp").arg(i++));
        TMDIChild* c = form->OpenImageWindow(name, true);
        c->Modified = true;
        int asked = 0;
        MessageHooks h;
        h.messageDlg = [&](const std::string& text, TMsgDlgType, TMsgDlgButtons) {
            ++asked;
            EXPECT_EQ(text, "Save Changes to " + name.toStdString() + "?");
            return k.answer;
        };
        ScopedMessageHooks scoped(h);
        QMdiSubWindow* sub = form->MdiArea()->activeSubWindow();
        bool closed = sub->close();
        QCoreApplication::processEvents();
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(closed, k.closes) << k.answer;
        EXPECT_EQ(QFile::exists(name), k.saved) << k.answer;
        // After Cancel the window is still open and modified. The mark is cleared so that the
        // close below asks nothing; in the other cases the window may be gone by now and `c` is
        // not touched.
        if (!k.closes) c->Modified = false;
        if (!closed) sub->close();
        QCoreApplication::processEvents();
    }
    // An unchanged window closes without a question.
    form->OpenImageWindow(Path("plain.bmp"), true);
    MessageHooks h;
    // Any question here fails the test; Cancel is returned just because the hook has to answer
    // something.
    h.messageDlg = [](const std::string&, TMsgDlgType, TMsgDlgButtons) -> int {
        ADD_FAILURE() << "asked";
        return mrCancel;
    };
    ScopedMessageHooks scoped(h);
    EXPECT_TRUE(form->MdiArea()->activeSubWindow()->close());
}

TEST_F(ChildTest, UndoAndRedoMoveSnapshotsAndCaptions) {
    TMDIChild* c = form->OpenImageWindow(Path("u.bmp"), true);
    TImagingProcNoise& p = *c->ImagingProc1;
    // The entry is pushed before the change it names: it holds the picture as it was, under the
    // caption of what comes next.
    p.PushUndoCaptioned("Merge 50", UndoBitmap);
    FillColour(c->Bitmap(), 0x10, 0x20, 0x30);
    p.PushUndoCaptioned("Negative", UndoBitmap);
    FillColour(c->Bitmap(), 0x40, 0x50, 0x60);
    // The entries were pushed on the image itself and not by a command, so the frame has to be
    // told to refresh its captions.
    form->updateUndo();
    EXPECT_EQ(form->Action("EditUndo")->text(), "&Undo Negative");
    EXPECT_EQ(form->Action("EditUndo")->statusTip(), "Undo Negative");
    form->Action("EditUndo")->trigger();
    TRGBTriple t;
    c->Bitmap().GetPixelRGB(0, 0, t);
    // Undoing Negative brings back the colour set by the first fill, 0x10, and its caption moves
    // to Redo, while Undo names the entry below.
    EXPECT_EQ(t.rgbtRed, 0x10);
    EXPECT_EQ(form->Action("EditUndo")->text(), "&Undo Merge 50");
    EXPECT_EQ(form->Action("EditRedo")->text(), "&Redo Negative");
    const QList<QAction*> edit = form->Menu("&Edit")->actions();
    EXPECT_EQ(edit.at(0)->text(), "&Undo Merge 50\tCtrl+Z"); // the menu items follow, showing the keys
    EXPECT_EQ(edit.at(1)->text(), "&Redo Negative\tCtrl+Y");
    form->Action("EditRedo")->trigger();
    c->Bitmap().GetPixelRGB(0, 0, t);
    EXPECT_EQ(t.rgbtRed, 0x40);
    EXPECT_EQ(form->Action("EditUndo")->text(), "&Undo Negative");
    // Redo moves the entry back, so there are two to undo again and none to redo.
    EXPECT_EQ(c->UndoCount(), 2);
    EXPECT_EQ(c->RedoCount(), 0);
    EXPECT_FALSE(form->Action("EditRedo")->isEnabled());
}

TEST_F(ChildTest, PixelReadoutClampsIntoTheImage) {
    TMDIChild* c = form->OpenImageWindow(Path("p.bmp"), true);
    FillColour(c->Bitmap(), 255, 0, 0);
    c->ImagingView1->SetZoom(100);
    // The blank page is 300 x 300, so x 5000 is read as 299 and x -50 as 0. The y is pulled in as
    // well at this zoom of 100.
    c->PixelReadout(5000, 3);
    EXPECT_EQ(form->StatusText(0), " X,Y: (299, 299)     RGB: ( 255 , 0 , 0)  HSV: (0 , 99 , 99)");
    c->PixelReadout(-50, 3);
    EXPECT_TRUE(form->StatusText(0).startsWith(" X,Y: (0, 0)     RGB:"));
}

TEST_F(ChildTest, EscRequestsAStopAndAnotherKeyWithdrawsIt) {
    TMDIChild* c = form->OpenImageWindow(Path("k.bmp"), true);
    // Esc raises two flags, one of the window's own image and one for the program; another key has
    // to clear both, or the next filter would stop at once.
    c->KeyDown(Qt::Key_Escape, false);
    EXPECT_TRUE(c->ImagingProc1->EscPressed);
    EXPECT_TRUE(AbortRequested);
    c->KeyDown(Qt::Key_A, false);
    EXPECT_FALSE(c->ImagingProc1->EscPressed);
    EXPECT_FALSE(AbortRequested);
}

// A metafile import runs while the frame takes events: Esc, sent as the
// progress shows, stops it (the painter hears the abort flag), no window
// opens and the open image stays as it was. Without Esc the window opens.
TEST_F(ChildTest, EscStopsAMetafileImportAndNoWindowOpens) {
    const QString wmf = Path("text.wmf");
    WriteTextMetafile(wmf, 600); // the painter hears the flag after 256 records
    TMDIChild* other = form->OpenImageWindow(Path("other.bmp"), true);
    FillColour(other->Bitmap(), 10, 20, 30);
    TPxBitmap before;
    before.Assign(other->Bitmap());
    // Kept before the hook is changed: the waiting painter calls it, and the guard puts it back.
    gInstalledPainter = metafile::MetafilePaintHook;
    struct Reinstall {
        ~Reinstall() { metafile::MetafilePaintHook = gInstalledPainter; }
    } reinstall;
    std::vector<std::string> shown;
    MessageHooks h;
    h.showMessage = [&](const std::string& t) { shown.push_back(t); };
    ScopedMessageHooks scoped(h);
    bool sendEsc = false, busy = false;
    QObject::connect(form->ProgressBar1(), &QProgressBar::valueChanged, form, [&](int value) {
        // 0 and 100 are left out, as they can come from the bar being reset or the work being
        // done. Clearing sendEsc before the key is sent makes this happen once, even if the key
        // causes another report.
        if (!sendEsc || value <= 0 || value >= 100) return;
        sendEsc = false;
        // Has to be noted here: once the load is over the frame is idle again.
        busy = form->Busy() && !form->Action("ColorsNegative1")->isEnabled();
        QTest::keyClick(form, Qt::Key_Escape);
    });
    // The run without a key comes second and shows that the same file does open, so the first
    // run's missing window is due to Esc.
    for (bool stop : {true, false}) {
        SCOPED_TRACE(stop ? "Esc" : "no key");
        metafile::MetafilePaintHook = stop ? PainterWaitingForAbort : gInstalledPainter;
        sendEsc = stop;
        gPainterDrew = -1;
        form->OpenFiles({wmf});
        EXPECT_TRUE(shown.empty()) << shown.front();
        EXPECT_FALSE(form->Busy());
        EXPECT_EQ(form->ProgressBar1()->value(), 0);
        EXPECT_TRUE(SamePixels(other->Bitmap(), before));
        if (stop) {
            EXPECT_FALSE(sendEsc) << "the import showed no progress";
            EXPECT_TRUE(busy) << "image commands were not refused while it ran";
            // 0 and not -1, so the painter must have been reached and have given up; a load
            // dropped before it would fail here.
            EXPECT_EQ(gPainterDrew, 0) << "the painter did not stop";
            EXPECT_EQ(form->ImageWindowCount(), 1);
            EXPECT_EQ(form->ActiveChild(), other);
        } else {
            ASSERT_EQ(form->ImageWindowCount(), 2);
            EXPECT_EQ(form->ActiveChild()->windowTitle(), wmf);
            EXPECT_GT(form->ActiveChild()->Bitmap().GetWidth(), 0);
            EXPECT_FALSE(form->ActiveChild()->Modified);
        }
    }
}

// During a load, Esc in an image window, a close of one, File > Exit and
// the window manager's close request each stop the load as Esc does: the
// painter hears the abort flag and no window opens. Esc goes to the load
// alone (the window's own Esc would ask its filters to stop); a close takes
// effect once the load has ended.
TEST_F(ChildTest, EscOrACloseDuringALoadStopsIt) {
    const QString wmf = Path("text.wmf");
    WriteTextMetafile(wmf, 600);
    gInstalledPainter = metafile::MetafilePaintHook;
    struct Reinstall {
        ~Reinstall() { metafile::MetafilePaintHook = gInstalledPainter; }
    } reinstall;
    metafile::MetafilePaintHook = PainterWaitingForAbort;
    std::vector<std::string> shown;
    MessageHooks h;
    h.showMessage = [&](const std::string& t) { shown.push_back(t); };
    ScopedMessageHooks scoped(h);
    enum class Closes { Nothing, Window, Frame };
    const struct {
        const char* way;
        std::function<void(TMainForm&, TMDIChild&)> ask;
        Closes closes;
    } ways[] = {
        {"Esc in an image window", [](TMainForm&, TMDIChild& c) { QTest::keyClick(c.ImagingView1, Qt::Key_Escape); },
         Closes::Nothing},
        {"closing an image window", [](TMainForm&, TMDIChild& c) { c.parentWidget()->close(); }, Closes::Window},
        {"File > Exit", [](TMainForm& f, TMDIChild&) { f.Action("FileExit1")->trigger(); }, Closes::Frame},
        {"the window manager", [](TMainForm& f, TMDIChild&) { f.windowHandle()->close(); }, Closes::Frame},
    };
    for (const auto& w : ways) {
        SCOPED_TRACE(w.way);
        // Two of the ways close the frame itself. A new one is then put into the fixture's own
        // pointer, so the teardown has the live frame to deal with.
        if (!form->isVisible()) { // the last way closed it
            delete form;
            form = new TMainForm;
            form->resize(1000, 800);
            form->show();
        }
        TMDIChild* other = form->OpenImageWindow(Path("other.bmp"), true);
        other->ImagingView1->setFocus();
        // Both flags are cleared first, so that if they are up afterwards it was this load's Esc
        // that reached the window.
        other->ImagingProc1->EscPressed = false;
        AbortRequested = false;
        bool asked = false, busy = false;
        const auto asking =
            QObject::connect(form->ProgressBar1(), &QProgressBar::valueChanged, form, [&](int value) {
                if (asked || value <= 0 || value >= 100) return;
                // Set before asking, because the request may itself bring on another progress
                // report and must not be repeated.
                asked = true;
                busy = form->Busy();
                w.ask(*form, *other);
            });
        gPainterDrew = -1;
        form->OpenFiles({wmf});
        // The handler refers to variables of this round of the loop, so it is taken off before
        // they go.
        QObject::disconnect(asking);
        EXPECT_TRUE(asked) << "the import showed no progress";
        EXPECT_TRUE(busy);
        EXPECT_EQ(gPainterDrew, 0) << "the painter did not stop";
        EXPECT_TRUE(shown.empty()) << shown.front();
        if (w.closes == Closes::Nothing) {
            EXPECT_FALSE(other->ImagingProc1->EscPressed) << "the window heard Esc";
            EXPECT_FALSE(AbortRequested) << "the window heard Esc";
        }
        const int windows = w.closes == Closes::Nothing ? 1 : 0;
        // A close asked for during the load happens after it, so events are handled until the
        // count is right. One window stays after Esc; none after a close of the window or frame.
        deadline::PumpUntil([&] { return form->ImageWindowCount() == windows; }, "the windows to close");
        EXPECT_EQ(form->isVisible(), w.closes != Closes::Frame);
        if (form->isVisible()) {
            // The next way expects to start without any open window.
            for (auto* s : form->MdiArea()->subWindowList()) s->close();
            QCoreApplication::processEvents();
        }
    }
}

// Esc while a file of any kind loads stops its reader where it stands: the
// reader reports nothing after the stop (a metafile's painter stops), the
// load ends quietly and opens no window.
TEST_F(ChildTest, EscStopsTheLoadOfEveryKindOfFile) {
    auto save = [&](const QString& name, const std::function<void(TImagingIO&)>& set) {
        TImagingIO io;
        TPxBitmap& b = *io.GetPxBitmap();
        b.Allocate(60, 40, Pixel24RGB);
        FillColour(b, 90, 120, 150);
        // Puts a changing blue byte on the diagonal, at pixel y of row y, so the picture is not
        // all one colour. The 40 rows stay within the width of 60.
        for (int y = 0; y < 40; ++y) b.Scanline(y)[3 * y] = uint8_t(y * 6);
        set(io);
        io.SaveToFile(Path(name).toStdString());
        ASSERT_FALSE(io.Aborting) << io.LastError();
    };
    save("plain.png", [](TImagingIO&) {});
    save("adam7.png", [](TImagingIO& io) { io.Params.FPNGInterlaced = true; });
    save("progressive.jpg", [](TImagingIO& io) { io.Params.FJpegProgressive = true; });
    save("strips.tif", [](TImagingIO&) {});
    save("bands.jp2", [](TImagingIO&) {});
    WriteTextMetafile(Path("text.wmf"), 600);
    // The setting is global; the old value is kept in `banding` and goes back with the guard
    // below.
    const TJ2kBanding banding = std::exchange(J2kBanding, TJ2kBanding{0, 5, 1 << 20});
    gInstalledPainter = metafile::MetafilePaintHook;
    struct Restore {
        TJ2kBanding banding;
        ~Restore() {
            J2kBanding = banding;
            metafile::MetafilePaintHook = gInstalledPainter;
        }
    } restore{banding};
    metafile::MetafilePaintHook = PainterWaitingForAbort;
    std::vector<std::string> shown;
    MessageHooks h;
    h.showMessage = [&](const std::string& t) { shown.push_back(t); };
    ScopedMessageHooks scoped(h);
    TMDIChild* other = form->OpenImageWindow(Path("other.bmp"), true);
    const struct {
        const char* file;
        TPxFileFormatId format; // its reader is watched; iffUnknown: the painter is
    } cases[] = {
        {"plain.png", iffPNG},        {"adam7.png", iffPNG},   {"progressive.jpg", iffJPEG},
        {"strips.tif", iffTIFF},      {"bands.jp2", iffJP2},   {"text.wmf", iffUnknown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // A metafile has no reader to swap here, so its row is null and the waiting painter is
        // watched in its place.
        TPxFileFormatRec* row = c.format == iffUnknown ? nullptr : FindFileFormat(c.format);
        if (row) {
            // Replaces the reader in the program's own format table, which affects every load of
            // that format until Unwatch puts it back at the end of this case.
            gWatchedRead = std::exchange(row->CodecRead, ReadWaitingForTheStop);
        }
        struct Unwatch {
            TPxFileFormatRec* row;
            ~Unwatch() {
                if (row) row->CodecRead = gWatchedRead;
            }
        } unwatch{row};
        // The key is sent to the view of the image that is already open, since that is where the
        // user would be while another file loads.
        other->ImagingView1->setFocus();
        bool asked = false;
        const auto asking =
            QObject::connect(form->ProgressBar1(), &QProgressBar::valueChanged, form, [&](int value) {
                if (asked || value <= 0 || value >= 100) return;
                asked = true;
                QTest::keyClick(other->ImagingView1, Qt::Key_Escape);
            });
        // Both counters go back to -1, so a 0 left by the previous case cannot pass for a reader
        // or painter that stopped in this one.
        gReportsAfterStop = -1;
        gPainterDrew = -1;
        form->OpenFiles({Path(c.file)});
        QObject::disconnect(asking);
        EXPECT_TRUE(asked) << "the load showed no progress";
        if (row) {
            EXPECT_EQ(gReportsAfterStop, 0) << "the reader went on after the stop";
        } else {
            EXPECT_EQ(gPainterDrew, 0) << "the painter did not stop";
        }
        EXPECT_TRUE(shown.empty()) << shown.front();
        EXPECT_FALSE(form->Busy());
        EXPECT_EQ(form->ImageWindowCount(), 1);
        EXPECT_EQ(form->ActiveChild(), other);
    }
}

// With nothing selected the crop takes the whole image. The new window is the second, hence
// "2.jpg", and has an undo limit of 1, not the 5 of a window opened from a file.
TEST_F(ChildTest, CropToNewImageCountsTheNewWindowAndKeepsTheDefaultUndoLimit) {
    WriteTestImage(Path("src.bmp"), 20, 10);
    TMDIChild* s = form->OpenImageWindow(Path("src.bmp"), false);
    form->Action("EditCropNew1")->trigger();
    TMDIChild* n = form->ActiveChild();
    ASSERT_NE(n, s);
    EXPECT_EQ(n->windowTitle(), "2.jpg");
    EXPECT_EQ(n->ImagingProc1->GetUndoLimit(), 1);
    EXPECT_TRUE(SamePixels(n->Bitmap(), s->Bitmap()));
}

TEST_F(ChildTest, ANewWindowSelectsRectanglesWithTheMouse) {
    WriteTestImage(Path("m.bmp"), 40, 30);
    TMDIChild* c = form->OpenImageWindow(Path("m.bmp"), false);
    TImagingView& v = *c->ImagingView1;
    EXPECT_EQ(v.GetMouseInteract(), TPxMouseInteract{miSelect});
    // Screen points are worked out by the view from the wanted pixels, so the test does not depend
    // on zoom or scroll position.
    const int x1 = v.BitmapToScreenX(5), y1 = v.BitmapToScreenY(4);
    const int x2 = v.BitmapToScreenX(20), y2 = v.BitmapToScreenY(12);
    QTest::mousePress(v.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(x1, y1));
    QTest::mouseMove(v.viewport(), QPoint(x2, y2));
    QTest::mouseRelease(v.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(x2, y2));
    int bx1, by1, bx2, by2;
    ASSERT_TRUE(c->SelectionBox(bx1, by1, bx2, by2));
    EXPECT_EQ(bx1, 5);
    EXPECT_EQ(by1, 4);
    EXPECT_EQ(bx2, 20);  // the last column and row are in
    EXPECT_EQ(by2, 12);
    // Ctrl+R, pressed where the user is: on the view.
    form->activateWindow();
    // Keyboard shortcuts act in the active window, so the key is not sent before the window system
    // has made the frame active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    v.setFocus();
    QTest::keyClick(&v, Qt::Key_R, Qt::ControlModifier);
    EXPECT_FALSE(v.GetSelected());
    EXPECT_FALSE(c->SelectionBox(bx1, by1, bx2, by2));
}

TEST_F(ChildTest, CropToNewImageTakesTheSelectedPixels) {
    WriteTestImage(Path("src.bmp"), 30, 20);
    struct Case {
        const char* name;
        bool rectangle;
    };
    for (const Case k : {Case{"rectangle", true}, Case{"triangle mask", false}}) {
        TMDIChild* s = form->OpenImageWindow(Path("src.bmp"), false);
        TImagingView& v = *s->ImagingView1;
        // The points given below are pixels of the image and not places on the screen.
        v.SelectionBase = pxsbBitmap;
        if (k.rectangle) {
            // Both corners belong to the selection: 6 to 17 and 3 to 11 give an image of 12 x 9.
            v.SelectRect(6, 3, 17, 11, 0);
        } else {
            v.AddSelectionPoint(4, 2);
            v.AddSelectionPoint(24, 2);
            v.AddSelectionPoint(4, 16);
        }
        // The mask stays with the source view, which remains open, so it can still be read after
        // the crop has made another window active.
        const TPxMask& m = *v.GetSelectionMask();
        form->Action("EditCropNew1")->trigger();
        TMDIChild* n = form->ActiveChild();
        ASSERT_NE(n, s) << k.name;
        TPxBitmap& out = n->Bitmap();
        ASSERT_EQ(out.GetWidth(), m.X2 - m.X1 + 1) << k.name;
        ASSERT_EQ(out.GetHeight(), m.Y2 - m.Y1 + 1) << k.name;
        int outside = 0;
        for (int y = 0; y < out.GetHeight(); ++y)
            for (int x = 0; x < out.GetWidth(); ++x) {
                // Starts as black, the colour expected where the mask leaves a pixel out; a pixel
                // inside the mask takes its colour from the source, shifted by the mask's corner.
                TRGBTriple got, want{0, 0, 0};
                out.GetPixelRGB(x, y, got);
                if (m.IsPointInside(m.X1 + x, m.Y1 + y)) s->Bitmap().GetPixelRGB(m.X1 + x, m.Y1 + y, want);
                else ++outside;
                ASSERT_EQ(got.rgbtRed, want.rgbtRed) << k.name << " " << x << "," << y;
                ASSERT_EQ(got.rgbtGreen, want.rgbtGreen) << k.name << " " << x << "," << y;
                ASSERT_EQ(got.rgbtBlue, want.rgbtBlue) << k.name << " " << x << "," << y;
            }
        // A rectangle fills its box, so no pixel may be outside it. The triangle must leave some
        // out, or the black part would not have been tested at all.
        EXPECT_EQ(outside > 0, !k.rectangle) << k.name;
        EXPECT_EQ(n->ImagingView1->GetMouseInteract(), TPxMouseInteract{miSelect});
    }
}
