#pragma once
// A frame with one noisy image and the batch parameter dialog for the tests
// of the batch sweeps: range texts, the row of an action, and a frame that
// answers the dialog and collects the messages shown.
#include "../imagetest.h"
#include "app/batch/filtertestpar.h"
#include "app/batch/sweep.h"
#include "app/mainform.h"
#include "noise/imagingprocnoise.h"
#include "platform/exceptions.h"
#include "messagecheck.h"
#include "platform/messages.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QAction>
#include <QLineEdit>
#include <map>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace sx::imagetest {

// The text of a range group: start, end, step and the increment's tick.
struct TRangeText {
    const char *Start, *End, *Step;
    bool Ticked;
};

inline void SetRange(QLineEdit* start, QLineEdit* end, QLineEdit* step, QCheckBox* tick, const TRangeText& r) {
    start->setText(r.Start);
    end->setText(r.End);
    step->setText(r.Step);
    tick->setChecked(r.Ticked);
}

inline void SetBeta(TFFilterTestPar& d, const TRangeText& r) {
    SetRange(d.EBetaStart, d.EBetaEnd, d.EBetaIncr, d.CBBetaIncrement, r);
}
inline void SetAlpha(TFFilterTestPar& d, const TRangeText& r) {
    SetRange(d.EAlphaStart, d.EAlphaEnd, d.EAlphaIncr, d.CBAlphaIncrement, r);
}

inline const TSweepRow& RowOf(std::string_view action) {
    for (const TSweepRow& r : SweepRows())
        if (r.Action == action) return r;
    throw std::logic_error("no sweep " + std::string(action));
}

class SweepTest : public ::testing::Test {
protected:
    void SetUp() override {
        form = new TMainForm;
        form->show();
        child = form->OpenImageWindow("noisy.bmp", true);
        FillRandom(child->Bitmap(), kW, kH, 7);
        d = form->FFilterTestPar();
        hooks = std::make_unique<ScopedMessageHooks>(messagecheck::NewsAndErrors(shown));
    }
    void TearDown() override {
        hooks.reset();
        child->Modified = false;
        delete form;
    }
    // Answers the dialog with `result` after letting fill() set it up.
    void Answer(std::function<void(TFFilterTestPar&)> fill, int result = QDialog::Accepted) {
        form->ExecDialog = [fill, result](QDialog* dialog) {
            if (fill) fill(*static_cast<TFFilterTestPar*>(dialog));
            return result;
        };
    }
    // As the frame runs a command: a raised error becomes its message.
    void Run(const TSweepRow& row) {
        try {
            ExecuteSweep(*form, row);
        } catch (const EAbort&) {
        } catch (const std::exception& e) {
            ShowMessage(e.what());
        }
    }
    // OK, Cancel and an error (a beta step of 0) leave the dialog as it was;
    // fill sets it up with a beta step of 0.5.
    void ExpectDialogPutBack(const char* action, void (*fill)(TFFilterTestPar&)) {
        d->CBToFile1->setChecked(false);
        const std::string before = Snapshot(*d);
        for (int result : {QDialog::Accepted, QDialog::Rejected}) {
            Answer(fill, result);
            form->Action(action)->trigger();
            EXPECT_EQ(Snapshot(*d), before) << result;
        }
        Answer([fill](TFFilterTestPar& t) {
            fill(t);
            t.EBetaIncr->setText("0");
        });
        form->Action(action)->trigger();
        EXPECT_EQ(shown.size(), 1u);
        shown.clear();
        d->EBetaIncr->setText("0.5");
        EXPECT_EQ(Snapshot(*d), before);
        while (child->UndoCount() > 0) child->ImagingProc1->ClearUndo();
    }
    static constexpr int kW = 24, kH = 18;
    TMainForm* form = nullptr;
    TMDIChild* child = nullptr;
    TFFilterTestPar* d = nullptr;
    std::vector<std::string> shown;
    std::unique_ptr<ScopedMessageHooks> hooks;
};

// The files of a folder, name and bytes.
inline std::map<QString, QByteArray> Files(const QString& dir) {
    std::map<QString, QByteArray> files;
    for (const QString& n : QDir(dir).entryList(QDir::Files)) {
        QFile f(QDir(dir).filePath(n));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        files[n] = f.readAll();
    }
    return files;
}

} // namespace sx::imagetest
