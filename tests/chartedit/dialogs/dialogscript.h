#pragma once
// Modal dialogs of the editors run through a script: the dialog is shown,
// the script works its controls (and clicks OK or Cancel), and the runner
// returns what the dialog's buttons left as its result. ExecWithDeadline
// runs a dialog's own modal loop instead, for ways out that only the loop
// sees (Esc, the window's close button), and gives up at a deadline.
#include "qtglue/dialoghooks.h"

#include "deadline.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

namespace sx::test {

inline DialogHooks ScriptedDialogs(std::function<void(QDialog*)> script) {
    DialogHooks hooks = GetDialogHooks();
    hooks.execDialog = [script](QDialog* dialog) {
        dialog->setResult(QDialog::Rejected);
        dialog->show();
        script(dialog);
        dialog->hide();
        return dialog->result();
    };
    return hooks;
}

// Runs dialog->exec() and has script work the dialog once its loop runs. A
// dialog that is not up, or still open, after deadlineMs fails the test and
// is closed.
inline int ExecWithDeadline(QDialog* dialog, const std::function<void(QDialog*)>& script, int deadlineMs = 10000,
                            deadline::Where where = deadline::Where::current()) {
    const std::string what = "the dialog \"" + dialog->windowTitle().toStdString() + "\" (" +
                             dialog->metaObject()->className() + ") to be worked and closed";
    deadline::WhenReady(
        dialog, [dialog] { return dialog->isVisible() && QApplication::activeModalWidget() == dialog; },
        [dialog, script] {
            // As a user meets it: the dialog has become the active window, so
            // that the focus it gave on showing is settled.
            if (!QTest::qWaitForWindowActive(dialog)) ADD_FAILURE() << "the dialog never became the active window";
            script(dialog);
        },
        what, std::chrono::milliseconds(deadlineMs), where);
    return dialog->exec();
}

// Hooks that run every modal dialog so, with the same script.
inline DialogHooks DeadlineDialogs(std::function<void(QDialog*)> script) {
    DialogHooks hooks = GetDialogHooks();
    hooks.execDialog = [script](QDialog* dialog) { return ExecWithDeadline(dialog, script); };
    return hooks;
}

// The ways out of a dialog a user has.
enum class TWayOut { OK, Cancel, Esc, Close };

inline const char* WayOutName(TWayOut way) {
    switch (way) {
    case TWayOut::OK: return "OK";
    case TWayOut::Cancel: return "Cancel";
    case TWayOut::Esc: return "Esc";
    case TWayOut::Close: return "the window's close";
    }
    return "";
}

// Leaves d the way given: its "BOK"/"BOk" or "BCancel" button, Esc pressed
// in the control that has the focus, or a close request as the window
// manager sends it.
inline void Leave(QDialog* d, TWayOut way) {
    const auto button = [d](const char* a, const char* b) {
        auto* found = d->findChild<QPushButton*>(a);
        return found ? found : d->findChild<QPushButton*>(b);
    };
    switch (way) {
    case TWayOut::OK: button("BOK", "BOk")->click(); break;
    case TWayOut::Cancel: button("BCancel", "BCancel")->click(); break;
    case TWayOut::Esc: QTest::keyClick(d->focusWidget() ? d->focusWidget() : d, Qt::Key_Escape); break;
    case TWayOut::Close: d->close(); break;
    }
}

} // namespace sx::test
