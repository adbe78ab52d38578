/*
 * Drives the main window's noise, undo and statistics commands on small random images and compares
 * pixels, captions and text with what is expected. The fixture opens a window for each test and
 * replaces the frame's dialog runner, so a triggered command fills in its dialog and goes on
 * without waiting for a user. Results are read back from the window, often after an undo that
 * gives a second run the same input. The slider, number box and report line tests need no main
 * window.
 */
#include "app/addnoisedialog.h"
#include "app/childwin.h"
#include "app/editint.h"
#include "app/mainform.h"
#include "app/statistics.h"
#include "app/vmfdialog.h"
#include "core/pxbitmap.h"
#include "core/pxmask.h"
#include "noise/imagingprocnoise.h"
#include "platform/messages.h"
#include "platform/random.h"
#include "view/imagingview.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace sx;

namespace {

// The generator is reseeded on each call, so the same size and seed give the same bytes, also in
// another window's bitmap.
void FillRandom(TPxBitmap& b, int w, int h, uint32_t seed) {
    b.Allocate(w, h, Pixel24RGB);
    RandSeed = seed;
    for (int y = 0; y < h; ++y) {
        uint8_t* row = b.Scanline(y);
        for (int x = 0; x < 3 * w; ++x) row[x] = static_cast<uint8_t>(RandomInt(256));
    }
}

// Only 3 * width bytes of each row are taken, so row padding never enters a comparison. The bitmap
// must be 24 bit; 24 x 18 pixels give 1296 bytes.
std::vector<uint8_t> Pixels(TPxBitmap& b) {
    std::vector<uint8_t> v;
    for (int y = 0; y < b.GetHeight(); ++y) {
        const uint8_t* row = b.Scanline(y);
        v.insert(v.end(), row, row + 3 * b.GetWidth());
    }
    return v;
}

// The mask takes the bitmap's current size, so call this after the image is filled. Both corners
// belong to the selection: 10, 5, 19, 14 covers 10 x 10 pixels.
void Select(TMDIChild* c, int x1, int y1, int x2, int y2) {
    TPxMask* m = c->ImagingView1->GetSelectionMask();
    m->Allocate(c->Bitmap().GetWidth(), c->Bitmap().GetHeight(), 1);
    m->Clear();
    for (int y = y1; y <= y2; ++y) m->DrawHorizLine(1, x1, x2, y);
    // The view keeps the box of what it selected, edges included.
    m->X1 = x1;
    m->Y1 = y1;
    m->X2 = x2;
    m->Y2 = y2;
    c->ImagingView1->SelectionPresent = true;
}

class RunTest : public ::testing::Test {
protected:
    void SetUp() override {
        form = new TMainForm;
        form->show();
        child = form->OpenImageWindow("noisy.bmp", true);
        FillRandom(child->Bitmap(), 24, 18, 7);
    }
    void TearDown() override {
        child->Modified = false;
        delete form;
    }
    // Answers the next dialog with OK after letting fill() set it up.
    void Answer(std::function<void(QDialog*)> fill, int result = QDialog::Accepted) {
        // The handler stays installed until the next call, so it also answers later dialogs; the
        // Esc test runs the filter twice on one answer. Whatever fill captures by reference must
        // live as long.
        form->ExecDialog = [fill, result](QDialog* d) {
            if (fill) fill(d);
            return result;
        };
    }
    TMainForm* form = nullptr;
    TMDIChild* child = nullptr;
};

} // namespace

// Each case runs the command, undoes it and calls one filter member directly on the same input.
// Equal pixels show which member the command must choose: VMF3x3 for mask 1, VMF for mask 2,
// VMFRect for a selection.
TEST_F(RunTest, VectorMedianPicksTheMemberAndReportsTheTime) {
    struct Case { int mask; bool selection; };
    for (Case k : {Case{1, false}, Case{2, false}, Case{1, true}}) {
        FillRandom(child->Bitmap(), 24, 18, 7);
        child->ImagingView1->SelectionPresent = false;
        if (k.selection) Select(child, 10, 5, 19, 14);
        auto input = Pixels(child->Bitmap());
        const int mask = k.mask;
        Answer([mask](QDialog* d) { static_cast<TFVMF*>(d)->TBMaskSize->setValue(mask); });
        form->Action("NoiseVMF")->trigger();
        auto viaCommand = Pixels(child->Bitmap());
        // Without this check and the one after the direct call, two filters that did nothing would
        // compare equal.
        EXPECT_NE(viaCommand, input);
        EXPECT_TRUE(QRegularExpression("^ time:\\d+ ms$").match(form->StatusText(1)).hasMatch())
            << form->StatusText(1).toStdString();
        EXPECT_EQ(form->Action("EditUndo")->text(), "&Undo VMF");
        // Undo gives the input back; the member the command must choose gives its result.
        form->Action("EditUndo")->trigger();
        ASSERT_EQ(Pixels(child->Bitmap()), input);
        TImagingProcNoise& p = *child->ImagingProc1;
        auto beforeDirect = Pixels(child->Bitmap());
        if (k.selection) p.VMFRect(10, 5, 19, 14, 1, 1, 1, false, "");
        else if (k.mask == 1) p.VMF3x3(1, 1, false, "");
        else p.VMF(1, 1, static_cast<uint8_t>(k.mask), false, "");
        EXPECT_NE(Pixels(child->Bitmap()), beforeDirect) << "direct call changed nothing";
        EXPECT_EQ(Pixels(child->Bitmap()), viaCommand) << k.mask << k.selection;
    }
    // The selection's last column and row are filtered too: the box is inclusive.
    FillRandom(child->Bitmap(), 24, 18, 7);
    auto before = Pixels(child->Bitmap());
    // With an exclusive right edge, the columns from 19 up to but not including 19 would be none,
    // and the image would stay as it was.
    Select(child, 19, 5, 19, 14); // one column wide
    Answer([](QDialog* d) { static_cast<TFVMF*>(d)->TBMaskSize->setValue(1); });
    form->Action("NoiseVMF")->trigger();
    EXPECT_NE(Pixels(child->Bitmap()), before);
}

TEST_F(RunTest, TheNormIsRememberedAcrossRunsAndCancel) {
    EXPECT_EQ(form->LastNormIndex, 1);
    Answer([](QDialog* d) { static_cast<TFVMF*>(d)->CBNorm->setCurrentIndex(3); }, QDialog::Rejected);
    auto before = Pixels(child->Bitmap());
    form->Action("NoiseVMF")->trigger();
    EXPECT_EQ(Pixels(child->Bitmap()), before); // Cancel filters nothing
    EXPECT_EQ(child->UndoCount(), 0);
    EXPECT_EQ(form->LastNormIndex, 3);
    int shown = -1;
    Answer([&](QDialog* d) { shown = static_cast<TFVMF*>(d)->CBNorm->currentIndex(); }, QDialog::Rejected);
    form->FVMF()->CBNorm->setCurrentIndex(0); // whatever the list shows, the run restores the remembered norm
    form->Action("NoiseVMF")->trigger();
    EXPECT_EQ(shown, 3);
}

TEST_F(RunTest, EscHalfWayStopsTheRunAndUndoRestoresTheInput) {
    FillRandom(child->Bitmap(), 64, 64, 3);
    auto input = Pixels(child->Bitmap());
    Answer([](QDialog* d) {
        auto* v = static_cast<TFVMF*>(d);
        v->TBMaskSize->setValue(1);
        v->SENumberOfPasses->setValue(3);
    });
    // A first run counts the message pumps of the three passes.
    std::vector<std::string> shown;
    // The hook counts from 1, so -1 never matches and the first run goes through without a key.
    int pumps = 0, escAt = -1;
    MessageHooks h;
    h.showMessage = [&](const std::string& t) { shown.push_back(t); };
    // The user presses Esc in the image window half way, during the second pass.
    h.processMessages = [&] {
        if (++pumps == escAt) child->KeyDown(Qt::Key_Escape, false);
    };
    ScopedMessageHooks scoped(h);
    form->Action("NoiseVMF")->trigger();
    ASSERT_GT(pumps, 6);
    form->Action("EditUndo")->trigger();
    ASSERT_EQ(Pixels(child->Bitmap()), input);
    // If 12 pumps were spread evenly, 4 to a pass, this would give 7, inside the second pass with
    // its pumps 5 to 8. The counter is reset because escAt counts from the start of the second
    // run.
    escAt = pumps / 2 + 1;
    pumps = 0;
    form->Action("NoiseVMF")->trigger();
    ASSERT_EQ(shown, std::vector<std::string>{"Esc pressed"});
    EXPECT_FALSE(form->Busy());
    EXPECT_TRUE(form->Action("EditUndo")->isEnabled());
    // The image holds the last finished pass: one pass of the 3 x 3 member.
    TMainForm other;
    TMDIChild* ref = other.OpenImageWindow("ref.bmp", true);
    FillRandom(ref->Bitmap(), 64, 64, 3);
    // The hooks are still active here, but the counter has already reached escAt, so no second Esc
    // is sent.
    ref->ImagingProc1->VMF3x3(1, 1, false, "");
    ref->Modified = false;
    EXPECT_EQ(Pixels(child->Bitmap()), Pixels(ref->Bitmap()));
    // A single undo step must cover the stopped run, going back to the input and not to an earlier
    // pass.
    form->Action("EditUndo")->trigger();
    EXPECT_EQ(Pixels(child->Bitmap()), input);
}

TEST(AddNoiseDialog, SliderRules) {
    TFAddNoiseDLG d;
    // Impulsive with the lock: the black ratio follows the white one, the two stay within 100.
    d.CBNoiseType->setCurrentIndex(2);
    ASSERT_TRUE(d.CBlock->isChecked());
    EXPECT_FALSE(d.TBP1->isEnabled());
    d.TBP->setValue(30);
    EXPECT_EQ(d.TBP1->value(), 30);
    // With both ratios at 70 the sum would be 140, so one of them has to give way.
    d.TBP->setValue(70);
    EXPECT_LE(d.TBP->value() + d.TBP1->value(), 100);
    // Impulsive model 2 without the lock: p1 50, p2 30, p3 40 comes back to 20.
    d.CBNoiseType->setCurrentIndex(3);
    d.CBlock->setChecked(false);
    d.TBP1->setValue(50);
    d.TBP2->setValue(30);
    // 50 + 30 leaves 20 of the 100, so the slider moved last is cut from 40 to 20 and its number
    // box must follow.
    d.TBP3->setValue(40);
    EXPECT_EQ(d.TBP3->value(), 20);
    EXPECT_EQ(d.EIP3->Value(), 20);
    EXPECT_EQ(d.CBNoiseChannel->currentIndex(), 1);
    EXPECT_FALSE(d.CBNoiseChannel->isEnabled());
    // Uniform offers "Color Noise 2"; Gaussian removes it and keeps a valid choice.
    d.CBNoiseType->setCurrentIndex(0);
    ASSERT_EQ(d.CBNoiseChannel->count(), 6);
    // Index 5 is the last of six entries. The switch to Gaussian leaves only 0 to 4, and an index
    // of -1 would mean no choice.
    d.CBNoiseChannel->setCurrentIndex(5);
    d.CBNoiseType->setCurrentIndex(1);
    EXPECT_EQ(d.CBNoiseChannel->count(), 5);
    EXPECT_GE(d.CBNoiseChannel->currentIndex(), 0);
    // Gaussian: the slider writes the sigma box; a typed sigma moves the slider and stays as typed.
    d.TBP->setValue(25);
    EXPECT_EQ(d.ESigma->text(), "25");
    d.ESigma->setText("12.7");
    // setText does not emit textEdited, so the signal is sent by hand as typing would send it. The
    // slider holds whole numbers and goes to 13, but that change must not write 13 back into the
    // box.
    emit d.ESigma->textEdited("12.7");
    EXPECT_EQ(d.TBP->value(), 13);
    EXPECT_EQ(d.ESigma->text(), "12.7");
    EXPECT_DOUBLE_EQ(d.Sigma(), 12.7);
}

// The steps build on each other: 25 is cut to 10, the unreadable x leaves 10, and 0 is raised to
// 1.
TEST(EditInt, ClampsAndFallsBack) {
    TEditInt e;
    e.MinInt = 1;
    e.MaxInt = 10;
    e.setText("25");
    EXPECT_EQ(e.text(), "10");
    e.setText("x");
    EXPECT_EQ(e.text(), "10");
    e.SetValue(0);
    EXPECT_EQ(e.text(), "1");
}

TEST_F(RunTest, AddNoiseCancelKeepsRedoAndOkAddsOneUndoStep) {
    TImagingProcNoise& p = *child->ImagingProc1;
    // Gives Cancel a redo entry that it could lose; the accepted run further down must drop it.
    p.PushRedoCaptioned("Negative", UndoBitmap);
    auto before = Pixels(child->Bitmap());
    Answer(nullptr, QDialog::Rejected);
    form->Action("NoiseAddNoise1")->trigger();
    EXPECT_EQ(Pixels(child->Bitmap()), before);
    EXPECT_EQ(child->RedoCount(), 1);
    EXPECT_EQ(child->UndoCount(), 0);
    Answer([](QDialog* d) {
        auto* a = static_cast<TFAddNoiseDLG*>(d);
        a->CBNoiseType->setCurrentIndex(2);
        a->CBlock->setChecked(false);
        a->TBP->setValue(10);
        a->TBP1->setValue(10);
    });
    form->Action("NoiseAddNoise1")->trigger();
    EXPECT_NE(Pixels(child->Bitmap()), before);
    EXPECT_EQ(child->UndoCount(), 1);
    EXPECT_EQ(child->RedoCount(), 0);
}

// The plain form keeps up to 15 significant digits. The two row forms leave out MSE and print
// three decimals, with NMSE scaled by 10000 and NCD by 1000, so 0.0006 becomes 0.600. An NMSE of
// 0.0123456 is expected as 123.460, not 123.456: digits are dropped before the decimals are
// printed.
TEST(StatisticsLines, PlainLatexAndSemicolonForms) {
    TQualityMeasures m;
    m.NMSE = 0.0123456;
    m.MSE = 4.5;
    m.RMSE = 2.1213203435596424;
    m.MAE = 1.25;
    m.SNR = 19.08;
    m.PSNR = 41.5987;
    m.NCD = 0.0006;
    QStringList plain = StatPlainBlock("a.bmp", "b.bmp", m);
    EXPECT_EQ(plain.at(0), "a.bmp & b.bmp");
    EXPECT_EQ(plain.at(1), "NMSE = 0.0123456");
    EXPECT_EQ(plain.at(3), "RMSE = 2.12132034355964");
    EXPECT_EQ(plain.at(7), "MAE = 1.25");
    EXPECT_EQ(StatLatexRow("b.bmp", m), "b.bmp:  &  123.460  &  2.121  &  1.250  &  19.080  &  41.599  &  0.600  \\\\ \\hline  ");
    EXPECT_EQ(StatSemicolonRow("b.bmp", m), "b.bmp;123.460;2.121;1.250;19.080;41.599;0.600");
}

TEST_F(RunTest, StatisticsWindowAgainstAnotherWindowAndSavedWithCrLf) {
    TMDIChild* orig = child;
    TMDIChild* copy = form->OpenImageWindow("copy.bmp", true);
    copy->Bitmap().Assign(orig->Bitmap());
    form->MdiArea()->setActiveSubWindow(form->MdiArea()->subWindowList().at(0));
    TFStatistics w(form, orig);
    w.FillTargets();
    w.ComboBox1->setCurrentIndex(1);
    w.Button2Click();
    QStringList lines = w.Lines();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines.at(0), "Original Image: noisy.bmp");
    EXPECT_EQ(lines.at(1), kStatLatexHeaderCompF);
    EXPECT_TRUE(lines.at(2).startsWith("copy.bmp:  &  0.000  &  0.000  &  0.000  &  INF  &  INF  &  0.000")) << lines.at(2).toStdString();
    QTemporaryDir dir;
    w.ChooseSaveName = [&] { return dir.filePath("out.txt"); };
    w.BitBtn4Click();
    QFile f(dir.filePath("out.txt"));
    // Opened without the Text flag, so carriage returns stay visible. Equal counts of CRLF and LF
    // below mean that no line ends in a bare LF.
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray all = f.readAll();
    EXPECT_EQ(all.count("\r\n"), 3);
    EXPECT_EQ(all.count('\n'), 3);
    copy->Modified = false;
}

TEST_F(RunTest, StatisticsOfDifferentSizesWriteNothing) {
    TMDIChild* small = form->OpenImageWindow("small.bmp", true);
    small->Bitmap().Allocate(5, 5, Pixel24RGB);
    int messages = 0;
    MessageHooks h;
    h.showMessage = [&](const std::string& t) {
        EXPECT_EQ(t, "Wrong Image Sizes");
        ++messages;
    };
    ScopedMessageHooks scoped(h);
    TFStatistics w(form, child);
    w.ComboBox1->setCurrentIndex(1);
    w.BCompareClick();
    w.Button2Click();
    EXPECT_EQ(messages, 2);
    EXPECT_TRUE(w.Lines().isEmpty());
    small->Modified = false;
}
