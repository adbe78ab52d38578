// Batch sweeps: the loops of values, the image and undo list after a sweep,
// every row's set-up and calls, statistics, Esc, and the refusals that come
// before anything changes.
#include "sweepfixture.h"
#include "app/batch/filtertestpar.h"
#include "app/batch/sweep.h"
#include "app/mainform.h"
#include "core/imagingintf.h"
#include "noise/imagingprocnoise.h"
#include "platform/exceptions.h"
#include "platform/messages.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace sx;
using namespace sx::imagetest;

namespace {

// The values and status texts of each step, through a row that records them.
TEST_F(SweepTest, LoopsRunEveryValueOnceInOrder) {
    // Each case fixes the dialog's range texts and the exact list of steps they must produce. In
    // steps the outer loop's value comes first, and a row that sweeps beta alone is expected to
    // hand its member an alpha of 0.
    struct Case {
        const char* what;
        TSwept swept;
        TRangeText alpha, beta;
        std::vector<std::pair<double, double>> steps; // alpha, beta
        const char* firstStatus;
    };
    const TRangeText none{"1", "1", "1", false};
    // Steps are compared as exact doubles. Adding 0.1 to 0.2 gives 0.30000000000000004, a little
    // above the typed end of 0.3, so the first case demands that the loop allow for rounding and
    // still run its end value. In the unticked case end and step are "x" and "y", which must not
    // be read as numbers.
    const Case cases[] = {
        {"0.1 to 0.3 by 0.1 runs the end", TSwept::Beta, none, {"0.1", "0.3", "0.1", true},
         {{0, 0.1}, {0, 0.2}, {0, 0.30000000000000004}}, "Beta=0.1"},
        {"1 to 3 by 0.5", TSwept::Beta, none, {"1", "3", "0.5", true},
         {{0, 1}, {0, 1.5}, {0, 2}, {0, 2.5}, {0, 3}}, "Beta=1"},
        {"unticked: the start only", TSwept::Beta, none, {"2", "x", "y", false}, {{0, 2}}, "Beta=2"},
        {"start above end", TSwept::Beta, none, {"5", "2", "1", true}, {{0, 5}}, "Beta=5"},
        {"alpha outside, beta inside", TSwept::AlphaBeta, {"1", "2", "1", true}, {"5", "15", "5", true},
         {{1, 5}, {1, 10}, {1, 15}, {2, 5}, {2, 10}, {2, 15}}, "Alpha=1  Beta=5"},
    };
    for (const Case& k : cases) {
        std::vector<std::pair<double, double>> steps;
        std::vector<QString> status;
        // RowOf returns a reference into the shared table. The row is copied, so replacing Whole
        // changes this case alone and leaves the table as it was for the other tests.
        TSweepRow row = RowOf(k.swept == TSwept::Beta ? "NoiseBatchFMVMF" : "NoiseBatchCLMMF");
        row.Whole = [&](TImagingProcNoise&, const TSweepValues& v) {
            steps.push_back({v.Alpha, v.Beta});
            status.push_back(form->StatusText(1));
        };
        Answer([&](TFFilterTestPar& t) {
            // A beta-only row leaves the alpha group alone; its unticked `none` range just fills
            // the field in the table.
            if (k.swept != TSwept::Beta) SetAlpha(t, k.alpha);
            SetBeta(t, k.beta);
        });
        Run(row);
        EXPECT_EQ(steps, k.steps) << k.what;
        // Stops here when no step ran, since the next line reads the first element.
        ASSERT_FALSE(status.empty()) << k.what;
        EXPECT_EQ(status[0], k.firstStatus) << k.what;
    }
    // The list of messages is not cleared between the cases, so one look at the end covers all of
    // them.
    EXPECT_TRUE(shown.empty());
}

// A step that never passes the end would loop for good, so the ranges have to be checked before an
// undo entry is pushed or a member called. Each case is run with one bad text and a second group
// that is in order.
TEST_F(SweepTest, StepsThatCannotEndAreRefusedBeforeAnything) {
    struct Case {
        const char* what;
        TRangeText alpha, beta;
        const char* message;
    };
    const TRangeText ok{"1", "2", "1", true};
    // In the 1e20 case the step of 1 is above zero and moves the start, yet doubles near 1e20 lie
    // 16384 apart, so 1e20 + 1 is 1e20 again. Counting up from 1 would stall at 2^53 and never
    // reach the end.
    const Case cases[] = {
        // The group named as the member captions it.
        {"gamma step 0", ok, {"1", "2", "0", true}, "The Gamma step must be greater than 0 and large enough to change the value"},
        {"gamma step -1", ok, {"1", "2", "-1", true},
         "The Gamma step must be greater than 0 and large enough to change the value"},
        {"too small to move the end", ok, {"1", "1e20", "1", true},
         "The Gamma step must be greater than 0 and large enough to change the value"},
        {"alpha step 0", {"1", "2", "0", true}, ok, "The Alpha step must be greater than 0 and large enough to change the value"},
        {"a start that is no number", ok, {"abc", "2", "1", true}, "'abc' is not a valid floating point value"},
    };
    d->CBCalcStat->setChecked(false);
    for (const Case& k : cases) {
        int calls = 0;
        TSweepRow row = RowOf("NoiseBatchCLMMF");
        row.Whole = [&](TImagingProcNoise&, const TSweepValues&) { ++calls; };
        Answer([&](TFFilterTestPar& t) {
            SetAlpha(t, k.alpha);
            SetBeta(t, k.beta);
        });
        const QString memo = d->Memo1->toPlainText();
        // The comparison below is with the whole list of messages, so what an earlier case showed
        // has to go first.
        shown.clear();
        // Run turns the raised error into a message as the frame does, and the fixture's hooks
        // collect it in `shown`.
        Run(row);
        EXPECT_EQ(shown, std::vector<std::string>{k.message}) << k.what;
        EXPECT_EQ(calls, 0) << k.what;
        EXPECT_EQ(child->UndoCount(), 0) << k.what;
        EXPECT_EQ(d->Memo1->toPlainText(), memo) << k.what;
        // A refusal must not leave the frame marked busy, or the image commands would stay refused
        // after it.
        EXPECT_FALSE(form->Busy()) << k.what;
    }
}

// Every step filters the input; the sweep leaves the image as it was, one
// undo entry with the last run's caption and no redo entry, and the image
// commands are refused while it runs.
TEST_F(SweepTest, AfterASweepTheImageIsTheInput) {
    const auto input = Pixels(child->Bitmap());
    // A redo entry is put there beforehand, so the count of 0 at the end proves that the sweep
    // drops it and not that there was none.
    child->ImagingProc1->PushRedoCaptioned("Negative", UndoBitmap);
    // The two flags start at the good value and are folded over the steps: busy with AND, enabled
    // with OR. One step that finds the frame idle or the command enabled is enough to spoil the
    // result.
    bool busy = true, enabled = false;
    std::vector<std::string> seen;
    TSweepRow row = RowOf("NoiseBatchFMVMF");
    // The real member is saved before Whole is replaced; a wrapper that called row.Whole would
    // call itself.
    const TSweepMember fmvmf = row.Whole;
    row.Whole = [&](TImagingProcNoise& p, const TSweepValues& v) {
        // Taken before the filter runs. If a step started from the result of the one before, the
        // second entry would no longer be empty.
        seen.push_back(Difference(Pixels(*p.GetPxBitmap()), input));
        busy = busy && form->Busy();
        enabled = enabled || form->Action("NoiseBatchWVMF")->isEnabled();
        fmvmf(p, v);
    };
    Answer([](TFFilterTestPar& t) { SetBeta(t, {"0.5", "1.5", "0.5", true}); });
    Run(row);
    // Beta runs 0.5, 1 and 1.5, so three empty differences are due; a missing step fails this as
    // well as a changed input.
    EXPECT_EQ(seen, std::vector<std::string>(3, ""));
    EXPECT_TRUE(busy);
    EXPECT_FALSE(enabled);
    EXPECT_EQ(Difference(Pixels(child->Bitmap()), input), "");
    EXPECT_EQ(child->UndoCount(), 1);
    EXPECT_EQ(child->RedoCount(), 0);
    EXPECT_EQ(form->Action("EditUndo")->text(), "&Undo FMVMF");
    EXPECT_FALSE(form->Busy());
    EXPECT_TRUE(form->Action("NoiseBatchWVMF")->isEnabled());
}

// Esc between steps ends the sweep with the input back; Esc in a step's
// second pass (from the image window or the open dialog) ends the filter with
// its message and the first pass's result, and Undo brings the input back.
TEST_F(SweepTest, EscEndsTheSweep) {
    const auto input = Pixels(child->Bitmap());
    struct Case {
        const char* what;
        int where; // 0 between steps, 1 in a step from the image window, 2 from the dialog
        std::vector<std::string> messages;
    };
    for (const Case& k : {Case{"between steps", 0, {}}, Case{"in a step", 1, {"Esc pressed"}},
                          Case{"in the dialog", 2, {"Esc pressed"}}}) {
        int calls = 0;
        TSweepRow row = RowOf("NoiseBatchFMVMF");
        const TSweepMember fmvmf = row.Whole;
        // Wraps the real filter to raise the stop at a chosen moment, and counts the steps; one
        // call is expected in every case although the range 1 to 3 by 1 asks for three.
        row.Whole = [&](TImagingProcNoise& p, const TSweepValues& v) {
            ++calls;
            // The flag goes up before the filter is called. The case expects one call and no
            // message, so the filter has to finish its step and the loop has to notice the flag
            // before it goes on to beta 2.
            if (k.where == 0) AbortRequested = true;
            auto progress = p.OnProgressNoise;
            // The step makes two passes, so a report above 50 % belongs to the second. By then the
            // first pass's result is in the image, which the check for a changed image below
            // depends on.
            p.OnProgressNoise = [&](void* s, int per) {
                if (per > 50 && k.where == 1) child->KeyDown(Qt::Key_Escape, false);
                if (per > 50 && k.where == 2) {
                    // The dialog has to be visible to receive the key as it would from a user.
                    d->show();
                    QTest::keyClick(d, Qt::Key_Escape);
                }
                if (progress) progress(s, per);
            };
            // The handler refers to locals of this call by reference, so the old one is put back
            // on both ways out, before those locals are gone. The error is thrown on, as the sweep
            // must still see it.
            try {
                fmvmf(p, v);
            } catch (...) {
                p.OnProgressNoise = progress;
                throw;
            }
            p.OnProgressNoise = progress;
        };
        Answer([](TFFilterTestPar& t) {
            SetBeta(t, {"1", "3", "1", true});
            t.SENPass->setValue(2);
        });
        shown.clear();
        Run(row);
        EXPECT_EQ(calls, 1) << k.what;
        EXPECT_EQ(shown, k.messages) << k.what;
        EXPECT_FALSE(form->Busy()) << k.what;
        // A sweep stopped between steps takes the flag down itself and puts the input back, so no
        // Undo is needed. In the other cases the image must differ from the input until Undo is
        // triggered.
        if (k.where == 0) {
            EXPECT_FALSE(AbortRequested) << k.what;
        } else {
            EXPECT_NE(Difference(Pixels(child->Bitmap()), input), "") << k.what;
            form->Action("EditUndo")->trigger();
        }
        if (k.where == 2) {
            EXPECT_TRUE(d->isVisible()) << "Esc does not close the dialog";
        }
        // Dialog and flag are reset by hand, or the next case would start with a stop already
        // requested.
        d->hide();
        EXPECT_EQ(Difference(Pixels(child->Bitmap()), input), "") << k.what;
        AbortRequested = false;
    }
}

// A row offering statistics, made here over the 3 x 3 test form of FMVMF.
TEST_F(SweepTest, StatisticsWriteTitleHeaderAndARowPerPassAndStep) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string ref = dir.filePath("ref.bmp").toStdString(), small = dir.filePath("small.bmp").toStdString();
    {
        // Two references are written: one of the image's own size, 24 x 18, and one a column
        // narrower, 23 x 18, for the refusal further down.
        TPxBitmap b;
        FillRandom(b, kW, kH, 8);
        std::unique_ptr<IPxImageIO> io = NewImageIO();
        io->AttachPxBitmap(&b);
        io->SaveToFile(ref);
        b.Allocate(kW - 1, kH, Pixel24RGB);
        io->SaveToFile(small);
    }
    // Captured by reference, so the same row can be run first as it is and later with the box
    // unticked in the middle of a step.
    bool untick = false;
    // The row has no Rect. Its member hands on the output name, the statistics tick and the
    // reference's name from the step's values, so the test also covers that the sweep fills these
    // in.
    TSweepRow row{.Action = "Test",
                  .Statistic = true,
                  .Title = "FMVMF test",
                  .Header = "Beta;iter;NMSE;RMSE;SNR;PSNR;NCD",
                  .Whole = [&](TImagingProcNoise& p, const TSweepValues& v) {
                      p.FMVMFTest(v.Passes, 1, v.Beta, false, v.OutFileName, v.Norm, v.CalcStat, v.OrgFileName);
                      if (untick) d->CBBetaIncrement->setChecked(false);
                  }};
    // Text already in the memo has to survive: the sweep adds its lines below it.
    d->Memo1->setPlainText("earlier");
    Answer([&](TFFilterTestPar& t) {
        SetBeta(t, {"0.5", "1", "0.5", true});
        t.SENPass->setValue(2);
        t.CBCalcStat->setChecked(true);
        t.OrgFileName = QString::fromStdString(ref);
    });
    Run(row);
    EXPECT_TRUE(shown.empty());
    QStringList lines = d->Memo1->toPlainText().split('\n');
    // Seven lines: the earlier one, title and header, then two betas with two passes each.
    ASSERT_EQ(lines.size(), 7);
    EXPECT_EQ(lines.mid(0, 3), (QStringList{"earlier", "FMVMF test", "Beta;iter;NMSE;RMSE;SNR;PSNR;NCD"}));
    // Both passes of a step come before the next step: beta 0.5 passes 1 and 2, then beta 1 passes
    // 1 and 2.
    const char* prefixes[] = {"0.5; 1;", "0.5; 2;", "1; 1;", "1; 2;"};
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(lines[3 + i].startsWith(prefixes[i])) << lines[3 + i].toStdString();
    EXPECT_TRUE(d->isVisible());
    EXPECT_FALSE(d->isModal());

    // Unticking the increment while the sweep runs ends its loop.
    untick = true;
    d->Memo1->clear();
    // The answer installed above is still in force and ticks the increment again before the loop
    // starts; the member then unticks it during the first step.
    Run(row);
    // Title, header and the two passes of beta 0.5 make four lines; beta 1 no longer runs.
    EXPECT_EQ(d->Memo1->toPlainText().split('\n').size(), 4);

    // A reference of another size: one message, nothing pushed or written.
    d->Memo1->clear();
    const int undo = child->UndoCount();
    Answer([&](TFFilterTestPar& t) {
        SetBeta(t, {"0.5", "1", "0.5", true});
        t.CBCalcStat->setChecked(true);
        t.OrgFileName = QString::fromStdString(small);
    });
    Run(row);
    // The list has not been cleared since the test began, so this also says that the run cut short
    // above showed no message.
    EXPECT_EQ(shown, std::vector<std::string>{"Wrong Image Sizes"});
    EXPECT_EQ(child->UndoCount(), undo);
    EXPECT_TRUE(d->Memo1->toPlainText().isEmpty());

    // No reference chosen: the message says so, nothing pushed or written.
    shown.clear();
    Answer([&](TFFilterTestPar& t) {
        SetBeta(t, {"0.5", "1", "0.5", true});
        t.CBCalcStat->setChecked(true);
        t.OrgFileName = "non";
    });
    Run(row);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("original image for the statistic is missing"), std::string::npos) << shown[0];
    EXPECT_EQ(child->UndoCount(), undo);
    EXPECT_TRUE(d->Memo1->toPlainText().isEmpty());

    // A memo scrolled to its top follows the rows as they arrive.
    shown.clear();
    // Two hundred lines are more than the memo shows at once, so a scroll position of 0 leaves its
    // end out of sight.
    QStringList many;
    for (int i = 0; i < 200; ++i) many << QString("earlier %1").arg(i);
    d->Memo1->setPlainText(many.join('\n'));
    d->Memo1->verticalScrollBar()->setValue(0);
    Answer([&](TFFilterTestPar& t) {
        SetBeta(t, {"0.5", "1", "0.5", true});
        t.CBCalcStat->setChecked(true);
        t.OrgFileName = QString::fromStdString(ref);
    });
    Run(row);
    EXPECT_TRUE(shown.empty());
    // Pending layout and scroll events are handled first, so that the position read is the final
    // one.
    QCoreApplication::processEvents();
    EXPECT_GT(d->Memo1->verticalScrollBar()->value(), 0);
    // cursorRect gives the last line's place in viewport coordinates; the whole of it must lie in
    // the visible area, which a scroll bar that merely moved would not prove.
    const QRect last = d->Memo1->cursorRect(QTextCursor(d->Memo1->document()->lastBlock()));
    EXPECT_TRUE(d->Memo1->viewport()->rect().contains(last));
}

// The captions the sweeps give the increment boxes fit: "Gamma" shows whole
// and leaves room for "Alpha".
TEST_F(SweepTest, IncrementCaptionsFitTheirText) {
    for (const char* action : {"NoiseBatchGPA_1st_BetaAdapt", "NoiseBatchWVMF"}) {
        SCOPED_TRACE(action);
        QString caption;
        int width = 0, wanted = 0, gap = 0;
        // The measuring is done inside the answer, while the sweep's captions are in place.
        // Rejecting the dialog afterwards means that no filter runs.
        Answer(
            [&](TFFilterTestPar& t) {
                // The dialog is shown and its events handled so that the layout has given the
                // boxes their real sizes before these are read.
                t.show();
                QCoreApplication::processEvents();
                caption = t.CBBetaIncrement->text();
                width = t.CBBetaIncrement->width();
                wanted = t.CBBetaIncrement->sizeHint().width();
                // QRect's right() is the last column inside the box, so two boxes that just touch
                // give 1 and an overlap gives 0 or less.
                gap = t.CBAlphaIncrement->x() - t.CBBetaIncrement->geometry().right();
                t.hide();
            },
            QDialog::Rejected);
        form->Action(action)->trigger();
        EXPECT_EQ(caption, std::string(action).find("Adapt") != std::string::npos ? "Gamma" : "Beta");
        EXPECT_GE(width, wanted);
        EXPECT_GT(gap, 0);
    }
}

// Values distinct enough that two arguments passed in each other's place
// change the result.
void FillOrdered(TFFilterTestPar& t) {
    // Gives alpha the values 1 and 2 and beta 0.5, 1 and 1.5. With passes 2, mask size 1 and norm
    // index 3, these are the constants the direct calls in MemberCases repeat, so a change here
    // has to be made there too.
    SetAlpha(t, {"1", "2", "1", true});
    SetBeta(t, {"0.5", "1.5", "0.5", true});
    t.SENPass->setValue(2);
    t.SEMask_Size->setValue(1);
    t.CB_Norm->setCurrentIndex(3);
    t.RGAlphaMode->SetItemIndex(1);
    // Ticked on purpose: the members in this table must untick it, which the test sees by the memo
    // staying empty.
    t.CBCalcStat->setChecked(true);
}

struct MemberCase {
    const char* action;
    const char* caption;
    const char* betaGroup; // the Beta group's and increment's caption
    const char* hint;
    // The entry called directly with a step's alpha and beta and the values
    // of FillOrdered.
    std::function<void(TImagingProcNoise&, double a, double b, bool toFile, const std::string& out)> whole;
    // Null for a member without a rectangle entry; the test also takes a null here to mean that
    // the member sweeps alpha.
    std::function<void(TImagingProcNoise&, const TRunBox&, double b, bool toFile, const std::string& out)> rect;
};

using Proc = TImagingProcNoise;
using Box = TRunBox;

// The argument order differs between entries and has to be kept as it is: FMVMF takes the 1 before
// beta, while FMVMFRect takes beta before the 1. Steps with beta 0.5 and 1.5 show a mix-up that
// beta 1 would hide.
const std::vector<MemberCase>& MemberCases() {
    static const std::vector<MemberCase> cases = {
        {"NoiseBatchWVMF", "WVMF Batch Parameters", "Beta", "",
         [](Proc& p, double, double b, bool f, const std::string& o) { p.WVMF(2, 3, 1, f, o, b); },
         [](Proc& p, const Box& r, double b, bool f, const std::string& o) {
             p.WVMFRect(r.X1, r.Y1, r.X2, r.Y2, 2, 3, 1, f, o, b);
         }},
        {"NoiseBatchCWVMF", "CWVMF Batch Parameters", "Beta", "",
         [](Proc& p, double, double b, bool f, const std::string& o) { p.CWVMF(2, 3, 1, f, o, b); },
         [](Proc& p, const Box& r, double b, bool f, const std::string& o) {
             p.CWVMFRect(r.X1, r.Y1, r.X2, r.Y2, 2, 3, 1, f, o, b);
         }},
        {"NoiseBatchTVMF", "TVMF Batch Parameters", "Beta", "Threshold Value (values from 0-100; 0-VMF; 100-Identity)",
         [](Proc& p, double, double b, bool f, const std::string& o) { p.TVMF(2, 3, 1, f, o, b); },
         [](Proc& p, const Box& r, double b, bool f, const std::string& o) {
             p.TVMFRect(r.X1, r.Y1, r.X2, r.Y2, 2, 3, 1, f, o, b);
         }},
        {"NoiseBatchFMVMF", "FMVMF Batch Parameters", "Beta", "",
         [](Proc& p, double, double b, bool f, const std::string& o) { p.FMVMF(2, 1, b, f, o, 3); },
         [](Proc& p, const Box& r, double b, bool f, const std::string& o) {
             p.FMVMFRect(r.X1, r.Y1, r.X2, r.Y2, 2, b, 1, f, o, 3);
         }},
        {"NoiseBatchCWFMVMF", "CWFMVMF Batch Parameters", "Beta", "",
         [](Proc& p, double, double b, bool f, const std::string& o) { p.CWFMVMF(2, 1, b, f, o, 3); },
         [](Proc& p, const Box& r, double b, bool f, const std::string& o) {
             p.CWFMVMFRect(r.X1, r.Y1, r.X2, r.Y2, 2, b, 1, f, o, 3);
         }},
        {"NoiseBatchCLMMF", "CLMMF Batch parameters", "Gamma", "",
         [](Proc& p, double a, double b, bool f, const std::string& o) { p.CLMMF(false, 2, a, b, 3, 1, f, o); },
         nullptr},
        {"NoiseBatchFuzzyVectorMedianFilterRGBChannels", "Fuzzy Median Filter RGB Channels - Batch Parameters", "Beta",
         "", [](Proc& p, double, double b, bool f, const std::string& o) { p.FuzzyMedianRGBChannels(2, 1, b, f, o); },
         [](Proc& p, const Box& r, double b, bool f, const std::string& o) {
             p.FuzzyMedianRGBChannelsRect(r.X1, r.Y1, r.X2, r.Y2, 2, b, 1, f, o);
         }},
        {"NoiseBatchFuzzyVectorMedianFilter", "Fuzzy Vector Median Batch Parameters", "Beta", "",
         [](Proc& p, double, double b, bool f, const std::string& o) { p.FuzzyVectorMedian(2, 1, b, f, o, 3); },
         [](Proc& p, const Box& r, double b, bool f, const std::string& o) {
             p.FuzzyVectorMedianRect(r.X1, r.Y1, r.X2, r.Y2, 2, b, 1, f, o, 3);
         }},
    };
    return cases;
}

TEST_F(SweepTest, EveryMemberSetsUpAndCallsItsEntryWithEachStepsValues) {
    // The members reached by name have their own table.
    ASSERT_EQ(MemberCases().size(), SweepRows().size() - PathSweepRows().size());
    // Both corners are inside, so the box is 10 x 10 pixels, well within the 24 x 18 image, and
    // leaves pixels on all four sides to be checked as unchanged.
    const Box box{10, 5, 19, 14};
    for (const MemberCase& k : MemberCases()) {
        SCOPED_TRACE(k.action);
        const bool alpha = k.rect == nullptr;
        // The values in loop order, alpha outside. A beta-only member has three steps, for which
        // the direct calls ignore the 1; the alpha member has six.
        std::vector<std::pair<double, double>> values = {{1, 0.5}, {1, 1}, {1, 1.5}};
        if (alpha) values.insert(values.end(), {{2, 0.5}, {2, 1}, {2, 1.5}});
        // The image is filled the same way before each run that is compared, so sweep and direct
        // call start from equal pixels.
        FillRandom(child->Bitmap(), kW, kH, 7);
        const auto input = Pixels(child->Bitmap());

        // The set-up the dialog shows.
        std::string shownState;
        QTemporaryDir swept, direct;
        // The checks come before FillOrdered, because they look at the state the member's own
        // set-up left, not at the test's values.
        Answer([&](TFFilterTestPar& t) {
            EXPECT_EQ(t.windowTitle().toStdString(), k.caption);
            EXPECT_EQ(t.GBBeta->title().toStdString(), k.betaGroup == std::string("Beta") ? "Beta settings: " : k.betaGroup);
            EXPECT_EQ(t.CBBetaIncrement->text().toStdString(), k.betaGroup);
            EXPECT_EQ(t.GBBeta->toolTip().toStdString(), k.hint);
            EXPECT_EQ(t.GBAlpha->isEnabled(), alpha);
            EXPECT_EQ(t.RGAlphaMode->isEnabled(), alpha);
            EXPECT_TRUE(t.CBBetaIncrement->isChecked());
            EXPECT_TRUE(t.EBetaEnd->isEnabled());
            EXPECT_FALSE(t.CBLambdaIncrement->isEnabled());
            EXPECT_FALSE(t.SESteps->isEnabled());
            EXPECT_TRUE(t.SEMask_Size->isEnabled());
            EXPECT_TRUE(t.CB_Norm->isEnabled());
            EXPECT_FALSE(t.CBCalcStat->isEnabled());
            EXPECT_FALSE(t.CBCalcStat->isChecked());
            FillOrdered(t);
            t.CBToFile1->setChecked(true);
            t.SaveDialog1.FileName = swept.filePath("out.png");
        });
        d->Memo1->clear();
        // Goes through the menu action and not through ExecuteSweep, so the link from the action
        // to its row is tested too.
        form->Action(k.action)->trigger();
        EXPECT_TRUE(shown.empty());
        EXPECT_TRUE(d->Memo1->toPlainText().isEmpty()) << "statistics unticked by the member";
        EXPECT_EQ(Difference(Pixels(child->Bitmap()), input), "");
        // A step filters the input and not the last result, so the image is filled anew before
        // each direct call.
        for (auto [a, b] : values) {
            FillRandom(child->Bitmap(), kW, kH, 7);
            k.whole(*child->ImagingProc1, a, b, true, direct.filePath("out.png").toStdString());
        }
        const auto files = Files(swept.path());
        // Two passes for each step: 6 files for a beta-only member, 12 for the one with alpha.
        EXPECT_EQ(files.size(), values.size() * 2) << "a file per pass and step";
        // Files maps names to contents, so this compares the names the sweep made up as well as
        // the bytes.
        EXPECT_EQ(files, Files(direct.path()));

        // With a selection: the rectangle entry on exactly the box; CLMMF on
        // the whole image. The last step's result is compared.
        FillRandom(child->Bitmap(), kW, kH, 7);
        Select(child, box.X1, box.Y1, box.X2, box.Y2);
        std::vector<uint8_t> last;
        TSweepRow row = RowOf(k.action);
        const TSweepMember whole = row.Whole;
        const TSweepRectMember rect = row.Rect;
        // The sweep puts the input back when it ends, so a step's result has to be copied inside
        // the member. Each step overwrites the copy, which leaves that of the last.
        row.Whole = [&](Proc& p, const TSweepValues& v) {
            whole(p, v);
            last = Pixels(*p.GetPxBitmap());
        };
        // A row without a rectangle member must keep its empty Rect; a wrapper put there would
        // call an empty function.
        if (rect)
            row.Rect = [&](Proc& p, const TSweepValues& v, const Box& r) {
                rect(p, v, r);
                last = Pixels(*p.GetPxBitmap());
            };
        Answer([](TFFilterTestPar& t) { FillOrdered(t); });
        Run(row);
        FillRandom(child->Bitmap(), kW, kH, 7);
        if (k.rect) k.rect(*child->ImagingProc1, box, values.back().second, false, "Output.bmp");
        else k.whole(*child->ImagingProc1, values.back().first, values.back().second, false, "Output.bmp");
        EXPECT_EQ(Difference(last, Pixels(child->Bitmap())), "");
        if (k.rect)
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x) {
                    // Three bytes a pixel, row after row: x 10, y 5 is at (5 * 24 + 10) * 3 = 390.
                    const size_t at = (size_t(y) * kW + x) * 3;
                    if (x < box.X1 || x > box.X2 || y < box.Y1 || y > box.Y2) {
                        ASSERT_TRUE(std::equal(&last[at], &last[at] + 3, &input[at])) << x << "," << y;
                    }
                }
        // The selection is taken away, since the next member's first run has to work on the whole
        // image.
        child->ImagingView1->SelectionPresent = false;

        ExpectDialogPutBack(k.action, FillOrdered);
    }
}

} // namespace
