#pragma once
// The dialogs a component opens as replaceable hooks: the colour dialog,
// the printer setup and print dialogs, and one runner for any modal
// QDialog. Qt's dialogs by default; tests install their own to fill and
// answer them, as they do with the message hooks (platform/messages.h).
#include <QColor>

#include <array>
#include <functional>

class QDialog;
class QWidget;

namespace sx {

// The colour dialog's sixteen custom colours.
using TCustomColors = std::array<QColor, 16>;

struct DialogHooks {
    // Runs a colour dialog starting at colour with the custom colours; on
    // OK returns true with colour and custom as the user left them.
    std::function<bool(QWidget* parent, QColor& colour, TCustomColors& custom)> colorDialog;
    // The printer setup dialog on CurrentPrinter(); true on OK.
    std::function<bool(QWidget* parent)> printerSetup;
    // The print dialog on CurrentPrinter(); true on OK.
    std::function<bool(QWidget* parent)> printDialog;
    // Shows a modal dialog and returns its result (QDialog::exec by default).
    std::function<int(QDialog* dialog)> execDialog;
};

// Installs hooks; empty members fall back to Qt's dialogs.
void SetDialogHooks(DialogHooks hooks);
DialogHooks GetDialogHooks();

bool RunColorDialogHook(QWidget* parent, QColor& colour, TCustomColors& custom);
bool RunPrinterSetup(QWidget* parent);
bool RunPrintDialog(QWidget* parent);
int RunModalDialog(QDialog* dialog);

// Installs hooks for the lifetime of the object and restores the previous ones.
class ScopedDialogHooks {
public:
    explicit ScopedDialogHooks(DialogHooks hooks) : FSaved(GetDialogHooks()) { SetDialogHooks(std::move(hooks)); }
    ~ScopedDialogHooks() { SetDialogHooks(FSaved); }
    ScopedDialogHooks(const ScopedDialogHooks&) = delete;
    ScopedDialogHooks& operator=(const ScopedDialogHooks&) = delete;

private:
    DialogHooks FSaved;
};

} // namespace sx
