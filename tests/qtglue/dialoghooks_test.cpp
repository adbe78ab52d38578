/*
 * Checks how pipe-separated filter strings and dialog requests are carried into Qt's dialogs and
 * how the answers come back. The dialog tests show nothing to a user: a hook stands in for running
 * the modal dialog, reads what the dialog was set up with, makes a choice on it and returns
 * accepted or rejected. Hooks hold for the life of a ScopedDialogHooks object, so each case
 * installs its own. The folder-watching test instead shows a real dialog and compares counts of
 * inotify watches with one taken before the dialog was made.
 */
#include "qtglue/dialoghooks.h"

#include "deadline.h"
#include "qtapp.h"
#include "watches.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontDialog>
#include <QTemporaryDir>

namespace dialoghooks_test {
using namespace sx;

TEST(DialogHooks, PipeFiltersBecomeQtNameFilters) {
    // Qt reads the patterns from the parentheses of a name filter. A description that already ends
    // in them stays as it is, a bare one gets its patterns appended with semicolons turned to
    // spaces, and a description without any pattern gets (*).
    const struct {
        const char* filter;
        QStringList expected;
    } cases[] = {
        {"", {}},
        {"Bitmaps (*.bmp)|*.bmp|Enhanced Metafiles (*.emf)|*.emf|Metafiles (*.wmf)|*.wmf",
         {"Bitmaps (*.bmp)", "Enhanced Metafiles (*.emf)", "Metafiles (*.wmf)"}},
        {"Space delimited text files|*.txt|Comma delimited text files|*.csv",
         {"Space delimited text files (*.txt)", "Comma delimited text files (*.csv)"}},
        {"Pictures|*.bmp;*.png", {"Pictures (*.bmp *.png)"}},
        {"All files", {"All files (*)"}},
    };
    for (const auto& c : cases) EXPECT_EQ(QtNameFilters(c.filter), c.expected) << c.filter;
}

// Qt's file dialogs, answered through the runner of modal dialogs: the
// request reaches the dialog and the user's file and entry come back.
TEST(DialogHooks, QtFileDialogsTakeTheRequestAndAnswerFileAndEntry) {
    EnsureQApplication();
    QTemporaryDir dir;
    const QString chosen = dir.filePath("chart.wmf");
    for (const bool save : {true, false}) {
        for (const bool accept : {true, false}) {
            SCOPED_TRACE(testing::Message() << "save " << save << " accept " << accept);
            // Made anew for each case, so that a hook that never runs leaves them empty and the
            // checks below fail.
            QStringList filters;
            QString selected, suffix;
            bool confirms = false, saves = false;
            DialogHooks hooks;
            hooks.execDialog = [&](QDialog* d) {
                auto* fd = qobject_cast<QFileDialog*>(d);
                if (!fd) return int(QDialog::Rejected);
                filters = fd->nameFilters();
                selected = fd->selectedNameFilter();
                suffix = fd->defaultSuffix();
                saves = fd->acceptMode() == QFileDialog::AcceptSave;
                confirms = !fd->testOption(QFileDialog::DontConfirmOverwrite);
                // The user's move to another entry: position 2 counted from zero is the Metafiles
                // entry, which the request must report as 3, since FilterIndex counts from one.
                fd->selectNameFilter(filters.value(2));
                fd->selectFile(chosen);
                return int(accept ? QDialog::Accepted : QDialog::Rejected);
            };
            ScopedDialogHooks scoped(hooks);
            TFileDialogRequest request;
            request.Filter = "Bitmaps (*.bmp)|*.bmp|Enhanced Metafiles (*.emf)|*.emf|Metafiles (*.wmf)|*.wmf";
            request.FilterIndex = 2;
            request.DefaultExt = "emf";
            const bool ok = save ? RunSaveFileDialog(nullptr, request) : RunOpenFileDialog(nullptr, request);
            EXPECT_EQ(filters.size(), 3);
            EXPECT_EQ(selected, "Enhanced Metafiles (*.emf)");
            EXPECT_EQ(suffix, "emf");
            EXPECT_EQ(saves, save);
            if (save) {
                EXPECT_TRUE(confirms) << "save dialogs ask before replacing";
            }
            EXPECT_EQ(ok, accept);
            // The hook picks the file and the entry even when it then rejects, so a cancelled
            // dialog must leave the request's empty name and its index 2 untouched.
            EXPECT_EQ(request.FileName, accept ? chosen : QString());
            EXPECT_EQ(request.FilterIndex, accept ? 3 : 2);
        }
    }
}

// A file dialog kept between uses watches its folder only while shown, and
// then lists what was made there while it was hidden; Qt's dialog alone
// watches from its making on.
TEST(DialogHooks, AKeptFileDialogWatchesItsFolderOnlyWhileShown) {
    EnsureQApplication();
    QTemporaryDir dir;
    const int none = watches::InotifyWatches();
    QFileDialog d(nullptr, "Open", dir.path());
    // The listing below is read from the QFileSystemModel inside Qt's own widget dialog, which a
    // native dialog need not have.
    d.setOption(QFileDialog::DontUseNativeDialog);
    // Without a watch to begin with, the check for none after the next call would prove nothing.
    ASSERT_GT(watches::InotifyWatches(), none) << "a file dialog's folder is watched as it is made";
    WatchFoldersWhileShown(d);
    EXPECT_EQ(watches::InotifyWatches(), none) << "hidden";

    const auto* model = d.findChild<QFileSystemModel*>();
    ASSERT_NE(model, nullptr);
    const auto listed = [&](const QString& name) {
        // Looked up at each call, as a plain QModelIndex does not outlast changes to the model.
        const QModelIndex folder = model->index(dir.path());
        for (int row = 0; row < model->rowCount(folder); ++row)
            if (model->fileName(model->index(row, 0, folder)) == name) return true;
        return false;
    };
    const auto make = [&](const QString& name) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    };
    // The second round shows that watching starts again after a hide, not only the first time.
    for (const QString hidden : {"first.bmp", "second.bmp"}) {
        SCOPED_TRACE(hidden.toStdString());
        make(hidden);
        d.show();
        EXPECT_GT(watches::InotifyWatches(), none) << "shown";
        // The model reads folders in a thread of its own, so the new row appears only after events
        // have been processed.
        deadline::PumpUntil([&] { return listed(hidden); }, "the file made while hidden to be listed");
        make("shown " + hidden);
        deadline::PumpUntil([&] { return listed("shown " + hidden); }, "a file made while shown to be listed");
        d.hide();
        EXPECT_EQ(watches::InotifyWatches(), none) << "hidden again";
    }
}

TEST(DialogHooks, FontDialogKeepsTheFontOnCancelAndHooksReplaceIt) {
    EnsureQApplication();
    QFont picked("Serif", 17);
    for (const bool accept : {true, false}) {
        DialogHooks hooks;
        hooks.execDialog = [&](QDialog* d) {
            // Set on cancel too: the dialog then holds 17 points while the caller's font must stay
            // at 9.
            if (auto* fd = qobject_cast<QFontDialog*>(d)) fd->setCurrentFont(picked);
            return int(accept ? QDialog::Accepted : QDialog::Rejected);
        };
        ScopedDialogHooks scoped(hooks);
        QFont font("Sans", 9);
        QColor colour(Qt::red);
        EXPECT_EQ(RunFontDialog(nullptr, font, colour), accept);
        EXPECT_EQ(font.pointSize(), accept ? 17 : 9);
        EXPECT_EQ(colour, QColor(Qt::red));
    }
    DialogHooks own;
    // The comma expressions store the answer and then yield true, the accepted result.
    own.fontDialog = [](QWidget*, QFont& f, QColor& c) { return f.setPointSize(30), c = Qt::blue, true; };
    own.saveFileDialog = [](QWidget*, TFileDialogRequest& s) { return s.FileName = "x.bmp", true; };
    {
        ScopedDialogHooks scoped(own);
        QFont font;
        QColor colour;
        ASSERT_TRUE(RunFontDialog(nullptr, font, colour));
        EXPECT_EQ(font.pointSize(), 30);
        EXPECT_EQ(colour, QColor(Qt::blue));
        TFileDialogRequest request;
        ASSERT_TRUE(RunSaveFileDialog(nullptr, request));
        EXPECT_EQ(request.FileName, "x.bmp");
    }
    // The scope above has ended, and its hooks with it.
    EXPECT_FALSE(GetDialogHooks().fontDialog);
}

} // namespace dialoghooks_test
