#pragma once
// Modal dialogs of the editors run through a script: the dialog is shown,
// the script works its controls (and clicks OK or Cancel), and the runner
// returns what the dialog's buttons left as its result.
#include "qtglue/dialoghooks.h"

#include <QDialog>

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

} // namespace sx::test
