// The statistics windows: their output lines, and the folder runs driven on
// folders the tests write, stops scripted from the measures' progress hook.
#include "app/childwin.h"
#include "app/mainform.h"
#include "app/windows/statistics.h"
#include "app/windows/statistics2.h"
#include "core/pxbitmap.h"
#include "io/imagingio.h"
#include "messagecheck.h"
#include "noise/imagingprocnoise.h"
#include "noise/numformat.h"
#include "platform/exceptions.h"
#include "platform/messages.h"
#include "platform/numtext.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <vector>

#include <unistd.h>

using namespace sx;

namespace {

// Runs two statistics windows on painted pictures and compares their lines with fixed texts or
// with measures taken directly from the image processor. Each fixture test gets a main form, an
// image window with the original and a temporary folder; the windows are run by click or direct
// call, and their lines are counted and read. The processor's progress hook is the way into a run
// at work, where the tests press buttons or keys. The hook and AbortRequested outlive a single
// run, so the tear-down clears both.
constexpr int kW = 20, kH = 16;

// A picture with some structure; each seed disturbs other pixels.
void Paint(TPxBitmap& b, int w, int h, int seed) {
    b.Allocate(w, h, Pixel24RGB);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < 3 * w; ++x) {
            // Here x counts bytes, three to a pixel, and the value wraps at 256: x = 29 in row 0
            // gives 261 and so 5.
            int v = (x * 9 + y * 5) & 255;
            // Seed 0 leaves the pattern alone; any other inverts roughly one byte in eleven. With
            // seed 1, byte 9 of row 0 gives 279 + 7 = 286 = 26 * 11, so its 81 becomes 174.
            // Nonzero seeds that differ by a multiple of 11 disturb the same bytes, so pictures
            // meant to differ need other seeds.
            if (seed && (x * 31 + y * 17 + seed * 7) % 11 == 0) v = 255 - v;
            b.Scanline(y)[x] = static_cast<uint8_t>(v);
        }
}

class StatisticsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        form = new TMainForm;
        form->show();
        child = form->OpenImageWindow("noisy.bmp", true);
        Paint(child->Bitmap(), kW, kH, 0);
    }
    void TearDown() override {
        for (QMdiSubWindow* s : form->MdiArea()->subWindowList())
            if (auto* c = qobject_cast<TMDIChild*>(s->widget())) c->Modified = false;
        // The hook may hold references to locals of the finished test. It is cleared through
        // child, so this has to come before the form is deleted.
        child->ImagingProc1->OnProgressNoise = nullptr;
        delete form;
        // The flag is global, and a stop left standing would reach into the next test.
        AbortRequested = false;
    }
    QString Path(const QString& name) const { return dir.filePath(name); }
    // Writes an image of the original's size (or another) to the folder.
    void Write(const QString& name, int seed, int w = kW, int h = kH) {
        TPxBitmap b;
        Paint(b, w, h, seed);
        TImagingIO io;
        io.AttachPxBitmap(&b);
        io.SaveToFile(Path(name).toStdString());
        // A failed assertion here leaves only Write; the calling test goes on.
        ASSERT_FALSE(io.Aborting) << io.LastError();
    }
    // The eight measures of the original against a file, straight from the processor.
    TQualityMeasures Direct(const QString& name) {
        TPxBitmap ref;
        LoadImageFile(Path(name), ref);
        TQualityMeasures m;
        // The results go out by position, with NCD first, which is not the order the rows print
        // them in.
        EXPECT_TRUE(child->ImagingProc1->QualityMeasuresLab(ref, m.NCD, m.RMSE, m.NMSE, m.SNR, m.PSNR, m.MSE, m.MAE,
                                                            m.NCDLab));
        return m;
    }
    // Calls stop() once, while the n-th measure of a run (from 1) works.
    void StopDuring(int n, std::function<void()> stop) {
        // The counters are shared pointers because the hook outlives this call and std::function
        // copies its lambda; all copies must count together. With n = 3, two closing resets bring
        // done to 2, and the next nonzero progress calls stop. With n = 0 the condition asks for
        // -1 and never holds. Counting starts when the hook is set, so it has to be set again for
        // each run.
        auto done = std::make_shared<int>(0);
        auto fired = std::make_shared<bool>(false);
        child->ImagingProc1->OnProgressNoise = [done, fired, n, stop](void*, int per) {
            if (per == 0) ++*done; // the measure's closing reset
            else if (*done == n - 1 && !*fired) {
                *fired = true;
                // The fired mark is already set, so progress reported while stop works does not
                // call it again.
                stop();
            }
        };
    }

    QTemporaryDir dir;
    TMainForm* form = nullptr;
    TMDIChild* child = nullptr;
};

} // namespace

TEST(StatisticsLines, PlainLatexAndSemicolonForms) {
    TQualityMeasures m;
    m.NMSE = 0.0123456;
    m.MSE = 4.5;
    m.RMSE = 2.1213203435596424;
    m.MAE = 1.25;
    m.SNR = 19.08;
    m.PSNR = 41.5987;
    m.NCD = 0.0006;
    m.NCDLab = 0.0123;
    QStringList plain = StatPlainBlock("a.bmp", "b.bmp", m);
    EXPECT_EQ(plain.at(0), "a.bmp & b.bmp");
    EXPECT_EQ(plain.at(1), "NMSE = 0.0123456");
    // The plain block prints the measures unscaled, here with 15 significant digits.
    EXPECT_EQ(plain.at(3), "RMSE = 2.12132034355964");
    EXPECT_EQ(plain.at(7), "MAE = 1.25");
    // The rows scale NMSE by 10000 and NCD by 1000. NMSE gives 123.456 and appears as 123.460:
    // five significant digits are kept, then three decimals written. The other cells have fewer
    // digits before the point and show no such step.
    EXPECT_EQ(StatLatexRow("b.bmp", m), "b.bmp:  &  123.460  &  2.121  &  1.250  &  19.080  &  41.599  &  0.600  \\\\ \\hline  ");
    EXPECT_EQ(StatSemicolonRow("b.bmp", m), "b.bmp;123.460;2.121;1.250;19.080;41.599;0.600");
    // Under a decimal comma every value of a row takes it, zero and what rounds to zero included.
    {
        // The comma holds only within this block; the rows after it expect the point again.
        ScopedDecimalSeparator comma(',');
        TQualityMeasures z = m;
        z.NMSE = 0;
        z.RMSE = 0.0004;
        // Times 1000 this is 0.011, the smallest step but ten that three decimals show, while the
        // RMSE of 0.0004 above rounds to 0,000.
        z.NCD = 0.000011;
        EXPECT_EQ(StatSemicolonRow("b.bmp", z), "b.bmp;0,000;0,000;1,250;19,080;41,599;0,011");
    }
    // The folder window's rows add NCDLab, and bold wraps every cell.
    const QStringList v = StatRowValues(m, true);
    EXPECT_EQ(v.join(';'), "123.460;2.121;1.250;19.080;41.599;0.600;12.300");
    // Two cells are enough to show the separators and the row's ending.
    EXPECT_EQ(LatexRow("c.png", v.mid(0, 2), false), "c.png:  &  123.460  &  2.121  \\\\ \\hline  ");
    EXPECT_EQ(LatexRow("c.png", v.mid(0, 2), true),
              "{\\bf c.png:}  &  {\\bf 123.460}  &  {\\bf 2.121}  \\\\ \\hline  ");
    EXPECT_EQ(kStat2Header, QString("file;NMSE;RMSE;MAE;SNR;PSNR;NCD;NCDLab"));
    EXPECT_EQ(kStat2TeXHeader, QString("% NMSE & RMSE & MAE & SNR & PSNR & NCD & NCD$_{LAB}$ \\\\ \\hline"));
}

TEST(FolderSearch, PathDelimiterAndMask) {
    // A slash is added only where the path does not end in one, so the root stays a single slash.
    for (auto [in, out] : {std::pair{"/", "/"}, {"/tmp", "/tmp/"}, {"/tmp/", "/tmp/"}, {"/a b/c", "/a b/c/"}})
        EXPECT_EQ(AddPathDelimiter(in), out) << in;
    QTemporaryDir dir;
    // The names probe the mask from several sides: upper-case ending, leading dot, and d.png.txt,
    // which holds .png but does not end with it, so "*.png" has to pass it by.
    for (const char* n : {"a.png", "b.PNG", "c.bmp", ".hidden.png", "d.png.txt"}) {
        QFile f(dir.filePath(n));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QDir(dir.path()).mkdir("sub.png")); // folders are never listed
    struct Case {
        const char* mask;
        QStringList byName;
    };
    for (const Case& c : {Case{"*.png", {".hidden.png", "a.png", "b.PNG"}},
                          {"*.PnG", {".hidden.png", "a.png", "b.PNG"}},
                          {"?.bmp", {"c.bmp"}},
                          {"*", {".hidden.png", "a.png", "b.PNG", "c.bmp", "d.png.txt"}},
                          {"", {}},
                          {"*.gif", {}}}) {
        // With true the list comes sorted by name and is compared as it is. With false no order is
        // promised, so the test sorts it first. An empty mask matches nothing, unlike "*".
        EXPECT_EQ(FolderFiles(dir.path(), c.mask, true), c.byName) << c.mask;
        QStringList any = FolderFiles(dir.path(), c.mask, false);
        any.sort(Qt::CaseInsensitive);
        EXPECT_EQ(any, c.byName) << c.mask;
    }
    // A folder that does not exist gives an empty list and no exception.
    EXPECT_TRUE(FolderFiles(dir.filePath("missing"), "*", true).isEmpty());
}

TEST_F(StatisticsTest, WindowAgainstAnotherWindowAndSavedWithCrLf) {
    TMDIChild* copy = form->OpenImageWindow("copy.bmp", true);
    copy->Bitmap().Assign(child->Bitmap());
    // Makes the first window, the original, active again after the copy was opened.
    form->MdiArea()->setActiveSubWindow(form->MdiArea()->subWindowList().at(0));
    TFStatistics w(form, child);
    w.FillTargets();
    // Entry 0 is the original and entry 1 the copy, in the order the windows were opened.
    w.ComboBox1->setCurrentIndex(1);
    w.Button2Click();
    QStringList lines = w.Lines();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines.at(0), "Original Image: noisy.bmp");
    EXPECT_EQ(lines.at(1), "NMSE & RMSE &MAE &  SNR & PSNR & NCD  \\\\ \\hline");
    // The copy is identical, so the errors are 0 and both signal-to-noise ratios, which divide by
    // the error, print as INF.
    EXPECT_TRUE(lines.at(2).startsWith("copy.bmp:  &  0.000  &  0.000  &  0.000  &  INF  &  INF  &  0.000")) << lines.at(2).toStdString();
    // Saved over an older file: replaced whole, its permission bits kept,
    // nothing else left in the folder.
    {
        QFile old(Path("out.txt"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("older results that are longer than the new ones, line after line after line after line");
    }
    QFile::setPermissions(Path("out.txt"), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Hidden files are listed too, so a temporary file left behind by the saving would show in the
    // comparison at the end.
    const QStringList before = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    w.ChooseSaveName = [&] { return Path("out.txt"); };
    w.BitBtn4Click();
    QFile f(Path("out.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray all = f.readAll();
    // Three CRLF pairs and three line feeds in all mean that no bare line feed exists and that the
    // last line is ended as well.
    EXPECT_EQ(all.count("\r\n"), 3);
    EXPECT_EQ(all.count('\n'), 3);
    EXPECT_FALSE(all.contains("older"));
    const QFileDevice::Permissions mode = QFile::permissions(Path("out.txt"));
    // Qt reports the current user's rights in bits of their own beside the owner's; they are
    // masked out so that only owner, group and others are compared.
    EXPECT_EQ(mode & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), before);
}

// The text in the target box chooses the window, typed or picked; a typed
// name that names no window chooses none, and Compare and CompF measure
// nothing, whichever item was selected before.
TEST_F(StatisticsTest, TheTypedTargetNameChoosesTheWindow) {
    TMDIChild* copy = form->OpenImageWindow("copy.bmp", true);
    copy->Bitmap().Assign(child->Bitmap());
    TFStatistics w(form, child);
    w.FillTargets();
    struct Case {
        int selected;
        const char* typed;
        // Eleven is the plain block of 8, the names and seven measures, plus 3 from Button2Click.
        int lines; // Compare's block and CompF's three lines, or nothing
    };
    // The third case has the original selected but the copy typed, so the text has to win over the
    // selection. The fourth shows that letter case does not matter.
    const Case cases[] = {{1, "nothing.bmp", 0}, {1, "", 0}, {0, "copy.bmp", 11}, {1, "COPY.BMP", 11}, {1, "copy.bmp", 11}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.typed);
        // Empties the memo, so each case counts only its own lines.
        w.Button1Click();
        w.ComboBox1->setCurrentIndex(k.selected);
        // Goes through real key presses, so the box reacts as it does to a user and not to a text
        // set from code.
        w.ComboBox1->lineEdit()->selectAll();
        QTest::keyClick(w.ComboBox1->lineEdit(), Qt::Key_Delete);
        QTest::keyClicks(w.ComboBox1->lineEdit(), k.typed);
        QTest::keyClick(w.ComboBox1->lineEdit(), Qt::Key_Return); // adds no item
        EXPECT_EQ(w.ComboBox1->count(), 2);
        w.BCompareClick();
        w.Button2Click();
        const QStringList lines = w.Lines();
        ASSERT_EQ(lines.size(), k.lines) << lines.join('|').toStdString();
        if (k.lines) {
            EXPECT_EQ(lines.at(0), "noisy.bmp & copy.bmp");
            EXPECT_EQ(lines.at(1), "NMSE = 0");
        }
    }
}

TEST_F(StatisticsTest, WindowWritesNothingForDifferentSizes) {
    TMDIChild* small = form->OpenImageWindow("small.bmp", true);
    small->Bitmap().Allocate(5, 5, Pixel24RGB);
    int messages = 0;
    ScopedMessageHooks scoped(messagecheck::ErrorBoxes([&](const std::string& t) {
        EXPECT_EQ(t, "Wrong Image Sizes");
        ++messages;
    }));
    TFStatistics w(form, child);
    w.ComboBox1->setCurrentIndex(1);
    w.BCompareClick();
    w.Button2Click();
    // One message for each of the two clicks, and neither leaves a line behind.
    EXPECT_EQ(messages, 2);
    EXPECT_TRUE(w.Lines().isEmpty());
}

// Rows for the files the mask matches, whatever their case, hidden ones
// too; each row holds the processor's own measures of the pair.
TEST_F(StatisticsTest, FolderRunsWriteOneRowPerMatchingFile) {
    Write("a.png", 1);
    Write("b.PNG", 2);
    Write(".c.png", 3);
    Write("d.bmp", 4);
    TFStatistics2 w(form, child);
    w.SetFolder(dir.path());
    // Compared in canonical form, because the temporary folder may be reached through a symbolic
    // link.
    EXPECT_EQ(w.Folder(), QFileInfo(dir.path()).canonicalFilePath());
    QStringList listed;
    for (int i = 0; i < w.flbFiles->count(); ++i) listed << w.flbFiles->item(i)->text();
    EXPECT_EQ(listed, (QStringList{".c.png", "a.png", "b.PNG"}));

    w.CompareButton1->click();
    QStringList lines = w.Lines();
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines.at(0), "Original Image: noisy.bmp");
    EXPECT_EQ(lines.at(1), "file;NMSE;RMSE;MAE;SNR;PSNR;NCD;NCDLab");
    // Collected in a set, since the order in which the run takes the files is not fixed.
    std::set<QString> names;
    for (const QString& row : lines.mid(2)) {
        QStringList cells = row.split(';');
        ASSERT_EQ(cells.size(), 8) << row.toStdString();
        names.insert(cells.at(0));
        const TQualityMeasures m = Direct(cells.at(0));
        // The same factors as in the rows, 10000 for NMSE and 1000 for both NCD values, in the
        // order of the title line.
        const double expected[] = {m.NMSE * 10000, m.RMSE, m.MAE, m.SNR, m.PSNR, m.NCD * 1000, m.NCDLab * 1000};
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(cells.at(i + 1).toStdString(), FormatFixed(expected[i])) << row.toStdString() << " value " << i;
        // Makes sure the added column carries a real value and that the agreement above is not one
        // of zeros.
        EXPECT_GT(m.NCDLab, 0);
    }
    EXPECT_EQ(names, (std::set<QString>{"a.png", "b.PNG", ".c.png"}));

    w.CleartbClick();
    w.TBTeXFormatedClick();
    lines = w.Lines();
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines.at(0), "% Original Image: noisy.bmp");
    EXPECT_EQ(lines.at(1), "% NMSE & RMSE & MAE & SNR & PSNR & NCD & NCD$_{LAB}$ \\\\ \\hline");
    for (const QString& row : lines.mid(2)) {
        const QString name = row.left(row.indexOf(':'));
        EXPECT_EQ(row, name + ":  &  " + StatRowValues(Direct(name), true).join("  &  ") + "  \\\\ \\hline  ");
    }
    EXPECT_EQ(form->ProgressBar1()->value(), 0);
}

// "TeX Bold" is read before every file: ticked during the first file, the
// later rows are bold.
TEST_F(StatisticsTest, BoldTickedDuringARunTurnsTheFollowingRowsBold) {
    // The first letter's code is the seed, 97 to 99 here, which gives three different pictures.
    for (const char* n : {"a.png", "b.png", "c.png"}) Write(n, n[0]);
    TFStatistics2 w(form, child);
    w.SetFolder(dir.path());
    StopDuring(1, [&] { w.CBBold->setChecked(true); });
    w.TBTeXFormatedClick();
    const QStringList lines = w.Lines();
    ASSERT_EQ(lines.size(), 5);
    // The box is ticked while the first file is being measured, after its style was read, so that
    // row stays plain.
    EXPECT_FALSE(lines.at(2).startsWith("{")) << lines.at(2).toStdString();
    for (const QString& row : lines.mid(3)) {
        // The opening brace, \bf and the blank take five characters, and each file name here is
        // five long, so a.png is cut out exactly.
        const QString name = row.mid(5, 5);
        QStringList cells = {"{\\bf " + name + ":}"};
        for (const QString& v : StatRowValues(Direct(name), true)) cells << "{\\bf " + v + "}";
        EXPECT_EQ(row, cells.join("  &  ") + "  \\\\ \\hline  ");
    }
}

// Abort and Esc stop a run before its next file; any other key withdraws
// the request; a request during the last file ends the run as usual and
// is cleared, so the next run starts clean.
TEST_F(StatisticsTest, StopsTakeEffectBetweenFiles) {
    for (const char* n : {"a.png", "b.png", "c.png", "d.png", "e.png"}) Write(n, n[0]);
    TFStatistics2 w(form, child);
    w.SetFolder(dir.path());
    w.show();
    struct Case {
        const char* how;
        // The file in work is still finished and gets its row. A stop during the third of five
        // files therefore leaves 3 rows, and one during the fifth leaves all 5.
        int during;
        std::function<void(TFStatistics2&)> stop;
        int rows;
    };
    const std::vector<Case> cases = {
        {"Abort button", 3, [](TFStatistics2& w) { w.tbAbort->click(); }, 3},
        {"Esc in the window", 3, [](TFStatistics2& w) { QTest::keyClick(&w, Qt::Key_Escape); }, 3},
        {"Esc in the memo", 3, [](TFStatistics2& w) { QTest::keyClick(w.Memo1, Qt::Key_Escape); }, 3},
        {"Esc in the file list", 1, [](TFStatistics2& w) { QTest::keyClick(w.flbFiles, Qt::Key_Escape); }, 1},
        {"Esc in the folder list", 2, [](TFStatistics2& w) { QTest::keyClick(w.dlbDirectories, Qt::Key_Escape); }, 2},
        {"Esc, then another key", 2,
         [](TFStatistics2& w) {
             QTest::keyClick(w.Memo1, Qt::Key_Escape);
             QTest::keyClick(w.flbFiles, Qt::Key_Down);
         },
         5},
        {"Abort during the last file", 5, [](TFStatistics2& w) { w.tbAbort->click(); }, 5},
        {"nothing", 0, nullptr, 5},
    };
    // One window serves all cases, so each run also shows that the stop before it left nothing
    // behind.
    for (const Case& c : cases) {
        w.CleartbClick();
        bool checked = false;
        // These checks run inside the click below, while a file is being measured. For the last
        // case the hook never fires, so checked has to stay false.
        StopDuring(c.during, [&] {
            // While a run works: the three buttons are off, the window stays.
            EXPECT_TRUE(w.Running());
            EXPECT_FALSE(w.CompareButton1->isEnabled());
            EXPECT_FALSE(w.TBTeXFormated->isEnabled());
            EXPECT_FALSE(w.SaveToFileTB->isEnabled());
            EXPECT_TRUE(w.tbAbort->isEnabled());
            // Pressing Close during a run must have no effect, since the run still works with this
            // window.
            w.CloseFormTB->click();
            EXPECT_TRUE(w.isVisible());
            EXPECT_TRUE(form->Busy());
            if (c.stop) c.stop(w);
            checked = true;
        });
        // The click returns only when the run has ended, so the state can be checked straight
        // away.
        w.CompareButton1->click();
        EXPECT_EQ(checked, c.stop != nullptr) << c.how;
        // Two title lines come before the rows.
        EXPECT_EQ(w.Lines().size(), 2 + c.rows) << c.how;
        EXPECT_FALSE(AbortRequested) << c.how;
        EXPECT_FALSE(w.Running()) << c.how;
        EXPECT_FALSE(form->Busy()) << c.how;
        for (QToolButton* b : {w.CompareButton1, w.TBTeXFormated, w.SaveToFileTB})
            EXPECT_TRUE(b->isEnabled()) << c.how << " " << b->objectName().toStdString();
        EXPECT_TRUE(w.isVisible()) << c.how;
    }
    // A request made before a run is cleared by it.
    AbortRequested = true;
    w.CleartbClick();
    // The last hook refers to locals of the loop, which are gone by now.
    child->ImagingProc1->OnProgressNoise = nullptr;
    w.CompareButton1->click();
    // Two title lines and all five files: the early request stopped nothing.
    EXPECT_EQ(w.Lines().size(), 7);
}

TEST_F(StatisticsTest, FolderRunFailures) {
    TFStatistics2 w(form, child);
    std::vector<std::string> shown;
    ScopedMessageHooks scoped(messagecheck::ErrorBoxes(shown));

    // An empty folder: the two title lines only.
    w.SetFolder(dir.path());
    w.CompareButton1->click();
    EXPECT_EQ(w.Lines(), (QStringList{"Original Image: noisy.bmp", "file;NMSE;RMSE;MAE;SNR;PSNR;NCD;NCDLab"}));

    // Files of another size: no row for them, one message for the run.
    Write("a.png", 1);
    // One file is wider and the other taller, so a difference in either direction has to be
    // noticed.
    Write("big.png", 2, kW + 1, kH);
    Write("tall.png", 3, kW, kH + 2);
    w.CleartbClick();
    w.CompareButton1->click();
    EXPECT_EQ(shown, std::vector<std::string>{"Wrong Image Sizes"});
    ASSERT_EQ(w.Lines().size(), 3);
    EXPECT_TRUE(w.Lines().at(2).startsWith("a.png;")) << w.Lines().at(2).toStdString();
    // Cleared away so that the next run meets only the damaged file as trouble.
    QFile::remove(Path("big.png"));
    QFile::remove(Path("tall.png"));

    // A file the reader refuses ends the run with its message; the rows
    // before it stay and the window works on.
    Write("b.png", 2);
    Write("c.png", 3);
    {
        QFile f(Path("bad.png"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The eight signature bytes are right and the rest is not, so the file looks like a PNG at
        // first and fails while being read.
        f.write("\x89PNG\r\n\x1a\n but nothing else");
    }
    std::string why;
    // Takes the expected message from the loader itself, so the test does not depend on its
    // wording.
    try {
        TPxBitmap b;
        LoadImageFile(Path("bad.png"), b);
    } catch (const Exception& e) {
        why = e.what();
    }
    ASSERT_FALSE(why.empty());
    // The unsorted listing gives the order the run takes, and so the number of rows written before
    // the bad file. If it stands at index 2, two rows follow the two titles.
    const QStringList order = FolderFiles(dir.path(), "*.png", false);
    shown.clear();
    w.CleartbClick();
    w.CompareButton1->click();
    EXPECT_EQ(shown, std::vector<std::string>{why});
    EXPECT_EQ(w.Lines().size(), 2 + order.indexOf("bad.png"));
    EXPECT_FALSE(w.Running());
    EXPECT_TRUE(w.CompareButton1->isEnabled());
    EXPECT_EQ(form->ProgressBar1()->value(), 0);
    QFile::remove(Path("bad.png"));
    w.CleartbClick();
    w.TBTeXFormated->click();
    // With the bad file gone the same window writes two titles and the rows of a, b and c.
    EXPECT_EQ(w.Lines().size(), 5);

    // A folder that cannot be read lists nothing and runs empty (root
    // reads every folder).
    if (getuid() == 0) return;
    const QString locked = Path("locked");
    ASSERT_TRUE(QDir(dir.path()).mkdir("locked"));
    // The folder holds a matching picture, so an empty list can only come from the missing right
    // to read.
    Write("locked/x.png", 1);
    QFile::setPermissions(locked, QFileDevice::WriteOwner);
    w.SetFolder(locked);
    w.CleartbClick();
    w.CompareButton1->click();
    // Given back before the checks, so the temporary folder can be removed whatever they find.
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(w.Folder(), QFileInfo(locked).canonicalFilePath());
    EXPECT_EQ(w.flbFiles->count(), 0);
    EXPECT_EQ(w.Lines().size(), 2);
}

TEST_F(StatisticsTest, FolderWindowSizeSaveAndClose) {
    Write("a.png", 1);
    TFStatistics2 w(form, child);
    w.SetFolder(dir.path());
    w.show();
    // Asks for less than the window's smallest size, which has to hold at 480 x 300.
    w.resize(200, 100);
    EXPECT_GE(w.width(), 480);
    EXPECT_GE(w.height(), 300);
    w.CompareButton1->click();
    w.ChooseSaveName = [&] { return Path("out.txt"); };
    w.SaveToFileTB->click();
    QFile f(Path("out.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray all = f.readAll();
    // Lines are joined by CRLF and the last one is closed too: two titles and one row make three
    // endings.
    EXPECT_EQ(all, (w.Lines().join("\r\n") + "\r\n").toUtf8());
    EXPECT_EQ(all.count("\r\n"), 3);
    // Esc asks for a stop but leaves the window; Close cancels it.
    w.open();
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_TRUE(w.isVisible());
    // Without a run nothing consumes the request, so the flag stays set until the tear-down resets
    // it.
    EXPECT_TRUE(AbortRequested);
    w.CloseFormTB->click();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.result(), QDialog::Rejected);
}

// "Statistics batch" shows the window for the active image window.
TEST_F(StatisticsTest, StatisticsBatchCommand) {
    Write("a.png", 1);
    Write("b.png", 2);
    form->OpenImageWindow("other.bmp", true);
    form->MdiArea()->setActiveSubWindow(form->MdiArea()->subWindowList().at(0));
    QStringList lines;
    // Stands in for the modal loop: the handler gets the dialog, drives it and returns a result,
    // so the command comes back without a user.
    form->ExecDialog = [&](QDialog* d) {
        auto* w = qobject_cast<TFStatistics2*>(d);
        EXPECT_NE(w, nullptr);
        // The assertions that end a test need a function returning nothing, so this handler
        // expects and then returns by hand.
        if (!w) return int(QDialog::Rejected);
        EXPECT_EQ(w->windowTitle(), "Original Image: noisy.bmp");
        w->SetFolder(dir.path());
        w->CompareButton1->click();
        // Copied here because the dialog need not exist any more once the command has returned.
        lines = w->Lines();
        return int(QDialog::Rejected);
    };
    form->Action("ImageStatistics2")->trigger();
    EXPECT_EQ(lines.size(), 4);
    EXPECT_EQ(form->ProgressBar1()->value(), 0);
}
