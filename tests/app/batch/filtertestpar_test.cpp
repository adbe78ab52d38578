// The batch parameter dialog: its form, the range check, the increment
// boxes, the statistics part, the file choices, the memo that collects batch
// rows, and the coupling of diffusion direction and conduction function.
#include "formcheck.h"
#include "app/batch/filtertestpar.h"
#include "app/mainform.h"
#include "app/radiogroup.h"
#include "app/runs/diffusioninputs.h"
#include "noise/measures.h"
#include "platform/numtext.h"

#include <QApplication>
#include <QFile>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace sx;
using namespace formcheck;

// Drives the dialog from code: the tests set boxes or click buttons and then read the widgets'
// state back. Group checks are called directly, except where one test moves the real focus, and
// functions returning a name take the place of the file dialogs. Only the memo test goes through
// the main form, because batch rows arrive at the dialog that form holds. Parts that start
// disabled must be enabled first, since click() does nothing on a disabled button.
TEST(BatchParameterDialog, Form) {
    TFFilterTestPar d;
    EXPECT_EQ(d.objectName(), "FFilterTestPar");
    EXPECT_EQ(d.windowTitle(), "FFilterTestPar");
    // The rows ending in false include lambda's end and step boxes, whose increment starts
    // unticked, and the statistics buttons, whose group starts hidden.
    ExpectWidgets(d, {{"GBBeta", "QGroupBox", "Beta settings: "},
                      {"EBetaStart", "QLineEdit", "1", "Starting Value"},
                      {"EBetaEnd", "QLineEdit", "1", "Ending Value"},
                      {"EBetaIncr", "QLineEdit", "1", "Increment"},
                      {"Label7", "QLabel", "step:"},
                      {"GBAlpha", "QGroupBox", "Alpha settings: "},
                      {"EAlphaStart", "QLineEdit", "1"},
                      {"EAlphaEnd", "QLineEdit", "1"},
                      {"EAlphaIncr", "QLineEdit", "1"},
                      {"Label9", "QLabel", "step:"},
                      {"GBLambda", "QGroupBox", "Lambda settings: "},
                      {"ELambdaStart", "QLineEdit", "1"},
                      {"ELambdaEnd", "QLineEdit", "1", "", false},
                      {"ELambdaIncr", "QLineEdit", "1", "", false},
                      {"Label11", "QLabel", "step:", "", false},
                      {"GBIncrement", "QGroupBox", "Increment:"},
                      {"CBBetaIncrement", "QCheckBox", "Beta"},
                      {"CBAlphaIncrement", "QCheckBox", "Alpha"},
                      {"CBLambdaIncrement", "QCheckBox", "Lambda"},
                      {"RGAlphaMode", "sx::TRadioGroup", "Alpha mode:"},
                      {"RGDiffDirection", "sx::TRadioGroup", "Diff. Direction", "", false},
                      {"Label3", "QLabel", "beta2:"},
                      {"EBeta2", "QLineEdit", "1.1", "", false},
                      {"Label2", "QLabel", "Iterations:"},
                      {"SENPass", "QSpinBox", "1"},
                      {"Label5", "QLabel", "Mask Size:"},
                      {"SEMask_Size", "QSpinBox", "1"},
                      {"Label1", "QLabel", "Steps:"},
                      {"SESteps", "QSpinBox", "2"},
                      {"Label4", "QLabel", "Norm:"},
                      {"CB_Norm", "QComboBox", ""},
                      {"CB_DiffCoef", "QComboBox", ""},
                      {"CBToFile1", "QCheckBox", "To File"},
                      {"FileNameBB", "QPushButton", "File"},
                      {"CBCalcStat", "QCheckBox", "Statistic"},
                      {"BBOk", "QPushButton", "OK"},
                      {"BBcancel", "QPushButton", "Cancel"},
                      {"GBStat", "QGroupBox", "Statistics:"},
                      {"FileOpenBB", "QPushButton", "Org File", "", false},
                      {"SaveMemoBB", "QPushButton", "Save", "", false},
                      {"ClearMemoBB", "QPushButton", "Clear", "", false}});
    EXPECT_TRUE(d.CBBetaIncrement->isChecked());
    EXPECT_TRUE(d.CBAlphaIncrement->isChecked());
    EXPECT_FALSE(d.CBLambdaIncrement->isChecked());
    EXPECT_TRUE(d.CBToFile1->isChecked());
    EXPECT_FALSE(d.CBCalcStat->isChecked());
    // isHidden() tells whether the widget itself was hidden; isVisible() would be false for every
    // widget here, as the dialog is never shown.
    EXPECT_TRUE(d.GBStat->isHidden());
    struct Spin {
        QSpinBox* box;
        int min, max;
    };
    // The first element names Spin so that the braced list has a type; the others convert to it.
    for (Spin s : {Spin{d.SENPass, 1, 999999}, {d.SEMask_Size, 1, 5}, {d.SESteps, 1, 5}}) {
        EXPECT_EQ(s.box->minimum(), s.min) << s.box->objectName().toStdString();
        EXPECT_EQ(s.box->maximum(), s.max) << s.box->objectName().toStdString();
    }
    EXPECT_EQ(d.CB_Norm->count(), 8);
    EXPECT_EQ(d.CB_Norm->currentText(), "L2 (Euclidean distance)");
    EXPECT_EQ(d.CB_DiffCoef->count(), 6);
    EXPECT_EQ(d.CB_DiffCoef->currentIndex(), 0);
    EXPECT_EQ(d.CB_DiffCoef->itemText(4), "Tukey's biweight");
    EXPECT_EQ(d.CB_DiffCoef->itemText(5), "Huber's min max");
    EXPECT_TRUE(d.CB_DiffCoef->isHidden());
    // Both lists occupy the same place, so a sweep can swap one for the other by hiding and
    // showing, without moving anything.
    EXPECT_EQ(d.CB_DiffCoef->geometry(), d.CB_Norm->geometry());
    EXPECT_EQ(d.RGAlphaMode->Items(), (QStringList{"Multiplicative", "Additive"}));
    EXPECT_EQ(d.RGAlphaMode->ItemIndex(), 0);
    // The item order matters: the direction test below uses the dd constants as indexes into this
    // group.
    EXPECT_EQ(d.RGDiffDirection->Items(), (QStringList{"Forward", "Backward", "F. and B."}));
    EXPECT_EQ(d.RGDiffDirection->ItemIndex(), 0);
    EXPECT_EQ(d.Memo1->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_EQ(d.OrgFileName, "non");
    EXPECT_EQ(d.SaveDialog1.FileName, "Output.bmp");
}

// The range check of a group, as when the focus leaves it: the text, the
// increment tick, and the boxes' texts afterwards.
TEST(BatchParameterDialog, RangeCheckFallsBackToTheLastValidValues) {
    // start, end and step are typed into the boxes; start2, end2 and step2 are the texts expected
    // once the check has run.
    struct Case {
        const char* what;
        bool checkFirst; // one check of the untouched boxes before
        bool ticked;
        const char *start, *end, *step;
        const char *start2, *end2, *step2;
    };
    // A text that is no number is replaced by the last value read, which is 0 before any read and
    // 1 after a check of the untouched boxes. The end is settled before the start is compared with
    // it: in the fifth case "?" becomes 1, and that pulls the start down from 3 to 1. A step has
    // no such memory in the case shown and becomes 1.
    for (Case k : {
             Case{"no number before any read", false, true, "abc", "1", "1", "0", "1", "1"},
             Case{"no number after the first read", true, true, "abc", "1", "1", "1", "1", "1"},
             Case{"start lowered to the end", false, true, "5", "2", "1", "2", "2", "1"},
             Case{"end not read when unticked", false, false, "5", "xyz", "1", "5", "xyz", "1"},
             Case{"end falls back, start lowered to it", true, true, "3", "?", "1", "1", "1", "1"},
             Case{"bad step becomes 1", true, true, "1", "2", "step", "1", "2", "1"},
             Case{"negative step kept", false, true, "1", "2", "-1", "1", "2", "-1"},
         }) {
        // A fresh dialog for each case, because the last valid values live in the dialog and would
        // leak into the next one.
        TFFilterTestPar d;
        d.CBBetaIncrement->setChecked(k.ticked);
        // Reads the untouched boxes, so that 1 is the value to fall back to.
        if (k.checkFirst) d.GBBetaExit();
        d.EBetaStart->setText(k.start);
        d.EBetaEnd->setText(k.end);
        d.EBetaIncr->setText(k.step);
        d.GBBetaExit();
        EXPECT_EQ(d.EBetaStart->text(), k.start2) << k.what;
        EXPECT_EQ(d.EBetaEnd->text(), k.end2) << k.what;
        EXPECT_EQ(d.EBetaIncr->text(), k.step2) << k.what;
    }
}

// Each group keeps its own last values, and the check runs when the focus
// enters and leaves the group.
TEST(BatchParameterDialog, RangeCheckRunsOnFocusAndPerGroup) {
    TFFilterTestPar d;
    d.show();
    d.activateWindow();
    // Focus changes reach the widgets only in an active window, so the rest of the test would mean
    // nothing without one.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    d.EAlphaStart->setText("2.5");
    d.EAlphaEnd->setText("5");
    // Makes 2.5 the alpha start to fall back to; the "x" typed next must not replace it.
    d.GBAlphaExit();
    d.EAlphaStart->setText("x");
    d.GBLambdaExit(); // lambda's start read as 1
    EXPECT_EQ(d.EAlphaStart->text(), "x"); // another group's check leaves it alone
    d.EAlphaStart->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(d.EAlphaStart->text(), "2.5"); // entering the group checks it
    d.ELambdaStart->setText("y");
    d.ELambdaStart->setFocus();
    d.BBOk->setFocus(); // through the lambda group and out of it
    QApplication::processEvents();
    EXPECT_EQ(d.ELambdaStart->text(), "1");
}

TEST(BatchParameterDialog, AlphaAndLambdaIncrementsExcludeEachOther) {
    TFFilterTestPar d;
    // One digit per widget, so that a failure shows which one is wrong: "011" means that only the
    // first is disabled.
    auto enabled = [](std::initializer_list<QWidget*> ws) {
        QString s;
        for (QWidget* w : ws) s += w->isEnabled() ? '1' : '0';
        return s;
    };
    // click() emits clicked as a user's click does, which setChecked() would not. Alpha starts
    // ticked, so this single click has to untick it as well.
    d.CBLambdaIncrement->click();
    EXPECT_FALSE(d.CBAlphaIncrement->isChecked());
    EXPECT_EQ(enabled({d.EAlphaEnd, d.EAlphaIncr, d.Label9}), "000");
    EXPECT_EQ(enabled({d.ELambdaEnd, d.ELambdaIncr, d.Label11}), "111");
    d.CBAlphaIncrement->click();
    EXPECT_FALSE(d.CBLambdaIncrement->isChecked());
    EXPECT_EQ(enabled({d.EAlphaEnd, d.EAlphaIncr, d.Label9}), "111");
    EXPECT_EQ(enabled({d.ELambdaEnd, d.ELambdaIncr, d.Label11}), "000");
    // Beta goes with either.
    d.CBBetaIncrement->click();
    EXPECT_EQ(enabled({d.EBetaEnd, d.EBetaIncr, d.Label7}), "000");
    EXPECT_TRUE(d.CBAlphaIncrement->isChecked());
    d.CBBetaIncrement->click();
    EXPECT_EQ(enabled({d.EBetaEnd, d.EBetaIncr, d.Label7}), "111");
}

TEST(BatchParameterDialog, StatisticAddsTwoHundredPixelsAndTakesThemAway) {
    TFFilterTestPar d;
    // Taken before the group appears, as the height that unticking must bring back.
    const int h = d.height();
    d.CBCalcStat->click();
    EXPECT_EQ(d.height(), h + 200);
    EXPECT_FALSE(d.GBStat->isHidden());
    EXPECT_EQ(d.GBStat->height(), 200);
    // The casts give the list one element type, without which the loop could not deduce it from
    // buttons and a memo.
    for (QWidget* w : {static_cast<QWidget*>(d.FileOpenBB), static_cast<QWidget*>(d.SaveMemoBB),
                       static_cast<QWidget*>(d.ClearMemoBB), static_cast<QWidget*>(d.Memo1)})
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    // The group follows the form; unticking takes away its current height.
    d.show();
    // The 30 extra pixels all go to the group, 200 + 30 = 230. Unticking then takes 230 from h +
    // 230 and ends at h, where taking a fixed 200 would leave h + 30.
    d.resize(d.width() + 40, d.height() + 30);
    QApplication::processEvents();
    EXPECT_EQ(d.GBStat->height(), 230);
    d.CBCalcStat->click();
    QApplication::processEvents();
    EXPECT_EQ(d.height(), h);
    EXPECT_TRUE(d.GBStat->isHidden());
    EXPECT_FALSE(d.SaveMemoBB->isEnabled());
}

TEST(BatchParameterDialog, LabelsFollowTheirInputs) {
    TFFilterTestPar d;
    // Only the input is switched here; the label must follow by itself, both off and on again. The
    // first pair spells out its type so that the mixed widget pointers all convert to QWidget*.
    for (auto [input, label] : {std::pair<QWidget*, QWidget*>{d.SENPass, d.Label2}, {d.SEMask_Size, d.Label5},
                                {d.SESteps, d.Label1}, {d.CB_Norm, d.Label4}}) {
        input->setEnabled(false);
        EXPECT_FALSE(label->isEnabled()) << label->objectName().toStdString();
        input->setEnabled(true);
        EXPECT_TRUE(label->isEnabled()) << label->objectName().toStdString();
    }
}

TEST(BatchParameterDialog, FileChoices) {
    TFFilterTestPar d;
    d.CBToFile1->click();
    EXPECT_FALSE(d.FileNameBB->isEnabled());
    // Ticked again because the file button is disabled without it and would ignore the click
    // below.
    d.CBToFile1->click();
    // Stands in for the save dialog and answers a name without an extension; with filter 1 the
    // stored name gains ".png".
    d.SaveDialog1.Chooser = [](const QString&, int& filter) {
        filter = 1;
        return QString("/tmp/sweep");
    };
    d.FileNameBB->click();
    EXPECT_EQ(d.SaveDialog1.FileName, "/tmp/sweep.png");
    // Enables the button for the reference file, which is disabled until statistics are ticked.
    d.CBCalcStat->click();
    QString answer = "/tmp/ref.png";
    // Captures answer by reference, so changing the variable later changes what the next click
    // receives.
    d.ChooseOrgFile = [&] { return answer; };
    d.FileOpenBB->click();
    EXPECT_EQ(d.OrgFileName, "/tmp/ref.png");
    answer.clear(); // cancelled: the name stays
    d.FileOpenBB->click();
    EXPECT_EQ(d.OrgFileName, "/tmp/ref.png");
}

// Rows of runs with statistics land in the frame's dialog; Save writes what
// two sweeps added, in order, with CR LF; Clear empties the memo.
TEST(BatchParameterDialog, MemoCollectsRowsAndSaves) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TMainForm form;
    // A reference to the form's own dialog, not a copy or a new one, since the rows sent to the
    // sink show up there.
    TFFilterTestPar& d = *form.FFilterTestPar();
    // Two sweeps of three rows each: a title, a header and a line of values.
    const QStringList lines = {"FMVMF", "Beta;NMSE", "0.5;1.000", "VMF", "Beta;NMSE", "1;2.000"};
    // The sink is fed directly, so no filter has to run. Statistics are still unticked at this
    // point, and the rows must be collected all the same.
    for (const QString& l : lines) GetBatchRowSink()(l.toStdString());
    EXPECT_EQ(d.Memo1->toPlainText(), lines.join('\n'));
    // Needed only for the buttons: Save and Clear are disabled until statistics are ticked.
    d.CBCalcStat->click();
    const QString file = dir.filePath("rows.txt");
    d.ChooseSaveName = [&] { return file; };
    d.SaveMemoBB->click();
    QFile f(file);
    // Opened without QIODevice::Text, which would turn CR LF into LF on reading and hide the line
    // ends under test.
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The last row ends with CR LF too, although the memo's text has no line end after it.
    EXPECT_EQ(QString::fromLatin1(f.readAll()), lines.join("\r\n") + "\r\n");
    d.ClearMemoBB->click();
    EXPECT_TRUE(d.Memo1->toPlainText().isEmpty());
}

TEST(BatchParameterDialog, DirectionAndFunctionGoTogether) {
    TFFilterTestPar d;
    d.RGDiffDirection->setEnabled(true); // as the diffusion sweep sets it
    // QComboBox emits activated only for a user's choice, not for setCurrentIndex(), so the signal
    // is sent by hand to imitate one.
    auto pick = [&](int f) {
        d.CB_DiffCoef->setCurrentIndex(f);
        emit d.CB_DiffCoef->activated(f);
    };
    struct Case {
        const char* what;
        int function, direction;         // before
        int pickFunction, pickDirection; // -1: not picked
        int function2, direction2;       // after
        bool beta2;
    };
    // The choice made last stands and the other one gives way. Picking F. and B. while function 0
    // or 5 is set moves the function to 2, whereas picking function 4 under F. and B. moves the
    // direction to Forward. Picking Backward with function 3 moves the function to 1. Beta2 is
    // enabled in the cases that end in F. and B. and disabled in the other two.
    for (Case k : {
             Case{"F. and B. with function 0", 0, ddForward, -1, ddForwardAndBackward, 2, ddForwardAndBackward, true},
             Case{"F. and B. with Huber", 5, ddBackward, -1, ddForwardAndBackward, 2, ddForwardAndBackward, true},
             Case{"Tukey with F. and B.", 2, ddForwardAndBackward, 4, -1, 4, ddForward, false},
             Case{"Backward with function 3", 3, ddForwardAndBackward, -1, ddBackward, 1, ddBackward, false},
         }) {
        // One dialog serves all the cases, so the state before is set anew each time. The third
        // case must therefore switch beta2 off after the second has left it on.
        d.RGDiffDirection->SetItemIndex(k.direction);
        d.CB_DiffCoef->setCurrentIndex(k.function);
        if (k.pickFunction >= 0) pick(k.pickFunction);
        // Clicks the radio button itself, as a user would, where SetItemIndex() above only
        // prepares the state.
        if (k.pickDirection >= 0) d.RGDiffDirection->Button(k.pickDirection)->click();
        EXPECT_EQ(d.CB_DiffCoef->currentIndex(), k.function2) << k.what;
        EXPECT_EQ(d.RGDiffDirection->ItemIndex(), k.direction2) << k.what;
        EXPECT_EQ(d.EBeta2->isEnabled(), k.beta2) << k.what;
    }
}
