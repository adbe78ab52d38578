// The dialogs built from Designer forms: every widget under its name, class,
// caption and start state, and the rules and commands wired to them.
#include "app/childwin.h"
#include "app/mainform.h"
#include "app/runs/addnoisedialog.h"
#include "app/runs/vmfdialog.h"
#include "app/windows/statistics.h"
#include "app/windows/statistics2.h"
#include "formcheck.h"
#include "messagecheck.h"
#include "platform/messages.h"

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
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

using namespace sx;
using namespace formcheck;

// Builds the dialog alone, with no main window behind it. The start state is checked first,
// because the later steps move the mask size, tick boxes and choose a file name.
TEST(Forms, VectorMedianDialog) {
    TFVMF d;
    EXPECT_EQ(d.objectName(), "FVMF");
    EXPECT_EQ(d.windowTitle(), "Vector Median Filter");
    // Each row gives object name, class and text, then optionally the hint and the enabled state.
    // FileNameBB is listed with false here and is enabled further down, once CBToFile2 is ticked.
    ExpectWidgets(d, {{"Label1", "QLabel", "Mask Size"},
                      {"TBMaskSize", "QSlider", ""},
                      {"EIMAskSize", "sx::TEditInt", "1"},
                      {"Label2", "QLabel", "Number of passes:"},
                      {"SENumberOfPasses", "QSpinBox", "1"},
                      {"Label3", "QLabel", "Norm:"},
                      {"CBNorm", "QComboBox", ""},
                      {"Label4", "QLabel", "Weight:", "", false},
                      {"EBeta1", "QLineEdit", "2", "", false},
                      {"CBToFile2", "QCheckBox", "To File"},
                      {"FileNameBB", "QPushButton", "File", "", false},
                      {"CBTime", "QCheckBox", "Time"},
                      {"BitBtn1", "QPushButton", "OK"},
                      {"BitBtn2", "QPushButton", "Cancel"}});
    ExpectSlider(d.TBMaskSize, 1, 10, 1, 1);
    EXPECT_EQ(d.SENumberOfPasses->minimum(), 1);
    EXPECT_EQ(d.SENumberOfPasses->maximum(), 100);
    EXPECT_EQ(d.CBNorm->count(), 8);
    EXPECT_EQ(d.CBNorm->currentText(), "L2 (Euclidean distance)");
    EXPECT_FALSE(d.CBToFile2->isChecked());
    EXPECT_FALSE(d.CBTime->isChecked());
    EXPECT_TRUE(d.BitBtn1->isDefault());
    // The mask size box and the track bar follow each other within 1..10.
    d.TBMaskSize->setValue(7);
    // No event loop runs between the two lines, so the box has to be updated during setValue
    // itself. Each step starts from another value than the one it expects (1 to 7, 7 to 4, 4 to
    // 10), so a dead link shows.
    EXPECT_EQ(d.EIMAskSize->text(), "7");
    d.EIMAskSize->setText("4");
    EXPECT_EQ(d.TBMaskSize->value(), 4);
    // 25 lies above the upper end: the box rewrites its own text to 10 and the track bar receives
    // the limited value, not the typed one.
    d.EIMAskSize->setText("25");
    EXPECT_EQ(d.EIMAskSize->text(), "10");
    EXPECT_EQ(d.TBMaskSize->value(), 10);
    // "File" is enabled while "To File" is ticked; unticking keeps the chosen name.
    d.CBToFile2->setChecked(true);
    // This has to hold before the click below, since click() does nothing on a disabled button.
    EXPECT_TRUE(d.FileNameBB->isEnabled());
    d.SaveDialog1.Chooser = [](const QString&, int&) { return QString("/tmp/out.bmp"); };
    // The Chooser set above answers in place of a real file dialog, which would wait here for a
    // user.
    d.FileNameBB->click();
    d.CBToFile2->setChecked(false);
    EXPECT_FALSE(d.FileNameBB->isEnabled());
    EXPECT_EQ(d.SaveDialog1.FileName, "/tmp/out.bmp");
    // OK and Cancel answer the dialog.
    d.open();
    // open() returns at once, unlike exec(), so the test can go on and press the button itself.
    d.BitBtn2->click();
    EXPECT_EQ(d.result(), QDialog::Rejected);
    d.open();
    d.BitBtn1->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
}

// In the start state one ratio is in use: TBP with EIP is enabled, while the three numbered pairs
// and the lock box are disabled, the lock box being ticked all the same.
TEST(Forms, AddNoiseDialog) {
    TFAddNoiseDLG d;
    EXPECT_EQ(d.objectName(), "FAddNoiseDLG");
    EXPECT_EQ(d.windowTitle(), "Add Noise");
    ExpectWidgets(d, {{"CBNoiseType", "QComboBox", ""},
                      {"CBNoiseChannel", "QComboBox", ""},
                      {"TBP", "QSlider", "", "Noise Ratio"},
                      {"EIP", "sx::TEditInt", "0"},
                      {"ESigma", "QLineEdit", "10"},
                      {"TBP1", "QSlider", "", "Black Noise Ratio", false},
                      {"EIP1", "sx::TEditInt", "0", "", false},
                      {"TBP2", "QSlider", "", "Black Noise Ratio", false},
                      {"EIP2", "sx::TEditInt", "0", "", false},
                      {"TBP3", "QSlider", "", "Black Noise Ratio", false},
                      {"EIP3", "sx::TEditInt", "0", "", false},
                      {"CBlock", "QCheckBox", "Lock sliders", "", false},
                      {"BitBtn1", "QPushButton", "OK"},
                      {"BitBtn2", "QPushButton", "Cancel"}});
    // The four sliders share one set-up: range 0 to 100, starting at 0, with a tick mark every 5.
    for (QSlider* s : {d.TBP, d.TBP1, d.TBP2, d.TBP3}) {
        ExpectSlider(s, 0, 100, 5, 0);
        EXPECT_EQ(s->tickInterval(), 5);
    }
    // The sigma box starts hidden in the place of the ratio box.
    EXPECT_TRUE(d.ESigma->isHidden());
    // isHidden() tells whether a widget was hidden explicitly. isVisible() would be false for both
    // boxes here, because the dialog itself has not been shown yet.
    EXPECT_FALSE(d.EIP->isHidden());
    EXPECT_TRUE(d.CBlock->isChecked());
    EXPECT_EQ(d.CBNoiseType->currentText(), "Uniforn");
    EXPECT_EQ(d.CBNoiseType->count(), 4);
    // Five channel modes: the sixth comes only when the user picks "Uniforn".
    EXPECT_EQ(d.CBNoiseChannel->count(), 5);
    EXPECT_EQ(d.CBNoiseChannel->currentText(), "Achromatic Noise");
    // The number boxes keep to 0..100 and move their sliders.
    for (auto [box, slider] : {std::pair{d.EIP, d.TBP}, {d.EIP3, d.TBP3}}) {
        // EIP3 is disabled at this point, but that blocks user input and not setText, so the
        // limits and the link to the slider can be checked for it as well.
        box->setText("150");
        EXPECT_EQ(box->text(), "100");
        EXPECT_EQ(slider->value(), 100);
        // The step before left 100 in both controls, so the 0 expected now has to come from
        // limiting -5 and is not just the start value.
        box->setText("-5");
        EXPECT_EQ(box->text(), "0");
    }
    EXPECT_TRUE(d.BitBtn1->isDefault());
    d.open();
    d.BitBtn1->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
}

// The window needs a frame with open images, because its target list is filled from them. Both
// images are new and equal, which is why the comparisons below give zero errors.
TEST(Forms, StatisticsWindow) {
    TMainForm form;
    TMDIChild* a = form.OpenImageWindow("a.bmp", true);
    TMDIChild* b = form.OpenImageWindow("b.bmp", true);
    // Makes the first window active again after the second was opened. subWindowList() lists in
    // creation order by default, so index 0 is the window of a.bmp.
    form.MdiArea()->setActiveSubWindow(form.MdiArea()->subWindowList().at(0));
    {
        TFStatistics w(&form, a);
        EXPECT_EQ(w.objectName(), "FStatistics");
        EXPECT_EQ(w.windowTitle(), "Original Image: a.bmp");
        ExpectWidgets(w, {{"GroupBox1", "QGroupBox", "Target Image:"},
                          {"ComboBox1", "QComboBox", ""},
                          {"GroupBox2", "QGroupBox", "Results:"},
                          {"Memo1", "QPlainTextEdit", ""},
                          {"BCompare", "QPushButton", "Com&pare"},
                          {"BitBtn2", "QPushButton", "&F1", "Not Formatted"},
                          {"BitBtn3", "QPushButton", "F2", "Formatted"},
                          {"Button2", "QPushButton", "CompF", "Compare (Formatted)"},
                          {"BitBtn5", "QPushButton", "F3", "Formated (Excel)"},
                          {"BitBtn4", "QPushButton", "Save", "Save Results to file"},
                          {"Button1", "QPushButton", "Clea&r", "Clear results"},
                          {"BitBtn1", "QPushButton", "&Close", "Close this Fortm"}});
        EXPECT_TRUE(w.ComboBox1->isEditable());
        // The original image is in the list too: two open windows give two entries, and index 1 is
        // b.bmp.
        EXPECT_EQ(w.ComboBox1->count(), 2);
        // Each button runs its command: the lines so far and the last one.
        w.ComboBox1->setCurrentIndex(1);
        // An empty list stands for a file dialog that was cancelled, so the commands that ask for
        // files get none.
        form.ChooseOpenFiles = [] { return QStringList(); };
        // The line count is a running total, so the order of the steps matters: 8 from the first
        // compare, none added by BitBtn2, then 3, 2 and 2 more, and 0 after clearing. With no
        // files chosen, BitBtn3 and BitBtn5 end on their header line.
        struct Step {
            const char* button;
            int lines;
            QString last;
        };
        for (const Step& s : {Step{"BCompare", 8, "MAE = 0"},
                              {"BitBtn2", 8, "MAE = 0"}, // no file chosen
                              {"Button2", 11, "b.bmp:  &  0.000"},
                              {"BitBtn3", 13, kStatLatexHeaderF2},
                              {"BitBtn5", 15, kStatSemicolonHeader},
                              {"Button1", 0, {}}}) {
            w.findChild<QPushButton*>(s.button)->click();
            const QStringList lines = w.Lines();
            // Must stop the test on a mismatch: once the counts agree, the check for more than 0
            // lines below also guarantees that last() is not called on an empty list.
            ASSERT_EQ(lines.size(), s.lines) << s.button;
            if (s.lines > 0) { EXPECT_TRUE(lines.last().startsWith(s.last)) << s.button; }
        }
        // A failing command reports its message and leaves the window open.
        w.ChooseSaveName = [] { return QString("/nonexistent-folder/out.txt"); };
        // Collects the error texts. The folder in the chosen name does not exist, so creating the
        // file fails, and the hook takes the message instead of a box that would wait for an
        // answer.
        std::vector<std::string> shown;
        {
            ScopedMessageHooks scoped(messagecheck::ErrorBoxes(shown));
            w.BitBtn4->click();
        }
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_NE(shown[0].find("Cannot create file"), std::string::npos) << shown[0];
        w.open();
        w.BitBtn1->click();
        EXPECT_EQ(w.result(), QDialog::Rejected);
    }
    // Both flags are cleared before the frame is destroyed, so that closing the windows asks
    // nothing about saving.
    a->Modified = b->Modified = false;
}

// The image is given with a folder, while the title is expected to show the file name alone.
TEST(Forms, FolderStatisticsWindow) {
    TMainForm form;
    TMDIChild* a = form.OpenImageWindow("/pictures/a.bmp", true);
    TFStatistics2 w(&form, a);
    EXPECT_EQ(w.objectName(), "FStatistics2");
    EXPECT_EQ(w.windowTitle(), "Original Image: a.bmp");
    ExpectWidgets(w, {{"CompareButton1", "QToolButton", "Compare 1", "Compare"},
                      {"TBTeXFormated", "QToolButton", "", "Compare TeX Formated"},
                      {"SaveToFileTB", "QToolButton", "", "Save Results"},
                      {"Cleartb", "QToolButton", "", "Clear Results"},
                      {"tbAbort", "QToolButton", "", "Abort"},
                      {"CloseFormTB", "QToolButton", "", "Close"},
                      {"CBBold", "QCheckBox", "TeX &Bold"},
                      {"dcbDrives", "QComboBox", ""},
                      {"dlbDirectories", "QTreeWidget", ""},
                      {"edtFileMask", "QLineEdit", "*.png"},
                      {"flbFiles", "QListWidget", ""},
                      {"GroupBox2", "QGroupBox", "Results:"},
                      {"Memo1", "QPlainTextEdit", ""}});
    EXPECT_FALSE(w.CBBold->isChecked());
    EXPECT_EQ(w.Memo1->lineWrapMode(), QPlainTextEdit::NoWrap);
    // The buttons without a caption show a picture.
    for (QToolButton* b : {w.TBTeXFormated, w.SaveToFileTB, w.Cleartb, w.tbAbort, w.CloseFormTB})
        EXPECT_FALSE(b->icon().isNull()) << b->objectName().toStdString();
    // The tool bar's order, left to right.
    std::vector<int> xs;
    // The window has to be shown first: the layout places the buttons then, and their x positions
    // mean nothing before.
    w.show();
    for (QWidget* b : std::initializer_list<QWidget*>{w.CompareButton1, w.TBTeXFormated, w.SaveToFileTB, w.Cleartb,
                                                      w.tbAbort, w.CloseFormTB, w.CBBold})
        xs.push_back(b->x());
    // Sorted alone would accept equal positions, such as 0, 0, 24. Together with the search for
    // equal neighbours it demands strictly rising ones.
    EXPECT_TRUE(std::is_sorted(xs.begin(), xs.end()) && std::adjacent_find(xs.begin(), xs.end()) == xs.end());
    // The folder list starts in the current folder, on its file system.
    EXPECT_EQ(w.Folder(), QFileInfo(QDir::currentPath()).canonicalFilePath());
    EXPECT_GE(w.dcbDrives->count(), 1);

    // The folder list follows the folder chosen, the file list the folder
    // and the mask.
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("sub/deeper"));
    // One file matches each mask at the top, and the upper-case ending of z.PNG checks that the
    // mask *.png ignores case.
    for (const char* n : {"x.png", "y.bmp", "sub/z.PNG"}) {
        QFile f(dir.filePath(n));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    auto files = [&] {
        QStringList l;
        for (int i = 0; i < w.flbFiles->count(); ++i) l << w.flbFiles->item(i)->text();
        return l;
    };
    // A temporary folder may be reached through a symbolic link. SetFolder gets the path as it is,
    // and Folder() is expected to answer with the resolved one.
    const QString top = QFileInfo(dir.path()).canonicalFilePath();
    w.SetFolder(dir.path());
    EXPECT_EQ(w.Folder(), top);
    EXPECT_EQ(w.dlbDirectories->currentItem()->text(0), QFileInfo(top).fileName());
    EXPECT_EQ(files(), QStringList{"x.png"});
    // Changing the mask text is enough to refill the file list; the folder is not set again.
    w.edtFileMask->setText("*.bmp");
    EXPECT_EQ(files(), QStringList{"y.bmp"});
    w.edtFileMask->setText("*.png");
    QTreeWidgetItem* current = w.dlbDirectories->currentItem();
    // The children are the direct subfolders: neither the two files beside "sub" nor "deeper"
    // below it is counted.
    ASSERT_EQ(current->childCount(), 1);
    EXPECT_EQ(current->child(0)->text(0), "sub");
    // Here the choice goes the other way, from the tree to the folder and the file list, without
    // SetFolder.
    w.dlbDirectories->setCurrentItem(current->child(0));
    EXPECT_EQ(w.Folder(), top + "/sub");
    EXPECT_EQ(files(), QStringList{"z.PNG"});
    // A file system chosen shows its root folder.
    const QString root = w.dcbDrives->currentData().toString();
    EXPECT_EQ(w.dlbDirectories->topLevelItem(0)->text(0), root);
    // A machine with a single file system has no other to choose, so this part is skipped there.
    // Otherwise the index picked differs from the current one and is in range: 0 gives 1, anything
    // else gives 0.
    if (w.dcbDrives->count() > 1) {
        int other = w.dcbDrives->currentIndex() == 0 ? 1 : 0;
        w.dcbDrives->setCurrentIndex(other);
        EXPECT_EQ(w.Folder(), w.dcbDrives->itemData(other).toString());
    }
    a->Modified = false;
}
