#pragma once
// The dialogs a component opens as replaceable hooks: the colour dialog,
// the printer setup and print dialogs, the open and save file dialogs, the
// font dialog, and one runner for any modal QDialog. Qt's dialogs by default; tests install their own to fill and
// answer them, as they do with the message hooks (platform/messages.h).
#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>

class QDialog;
class QFileDialog;
class QWidget;

namespace sx {

// The colour dialog's sixteen custom colours.
using TCustomColors = std::array<QColor, 16>;

// A file dialog's request and, on OK, its answer.
struct TFileDialogRequest {
    QString Title;
    // "Description|*.ext|Description|*.a;*.b": pairs of text and patterns.
    QString Filter;
    // The 1-based entry preselected; on OK the entry the user chose.
    int FilterIndex = 1;
    // Without the dot; given to a name typed without extension.
    QString DefaultExt;
    // The start name; on OK the chosen file.
    QString FileName;
    QString InitialDir;
    // Save dialogs ask before replacing an existing file.
    bool OverwritePrompt = true;
};

// The pairs of a "Description|*.ext|..." filter as Qt's name filters
// ("Description (*.ext)"); a description that already ends in its
// patterns keeps them once.
QStringList QtNameFilters(const QString& filter);

struct DialogHooks {
    // Runs a colour dialog starting at colour with the custom colours; on
    // OK returns true with colour and custom as the user left them.
    std::function<bool(QWidget* parent, QColor& colour, TCustomColors& custom)> colorDialog;
    // The printer setup dialog on CurrentPrinter(); true on OK.
    std::function<bool(QWidget* parent)> printerSetup;
    // The print dialog on CurrentPrinter(); true on OK.
    std::function<bool(QWidget* parent)> printDialog;
    // The open and save file dialogs; true on OK with the answer in request.
    std::function<bool(QWidget* parent, TFileDialogRequest& request)> openFileDialog;
    std::function<bool(QWidget* parent, TFileDialogRequest& request)> saveFileDialog;
    // The font dialog starting at font and colour; on OK true with both as
    // chosen (Qt's own dialog has no colour and keeps it).
    std::function<bool(QWidget* parent, QFont& font, QColor& colour)> fontDialog;
    // Shows a modal dialog and returns its result (QDialog::exec by default).
    std::function<int(QDialog* dialog)> execDialog;
};

// Installs hooks; empty members fall back to Qt's dialogs.
void SetDialogHooks(DialogHooks hooks);
DialogHooks GetDialogHooks();

bool RunColorDialogHook(QWidget* parent, QColor& colour, TCustomColors& custom);
bool RunPrinterSetup(QWidget* parent);
bool RunPrintDialog(QWidget* parent);
// The pages Qt's print dialog lets the user choose from (0, 0: no limits;
// the printer's own range otherwise).
void SetPrintDialogPageLimits(int minPage, int maxPage);
bool RunOpenFileDialog(QWidget* parent, TFileDialogRequest& request);
bool RunSaveFileDialog(QWidget* parent, TFileDialogRequest& request);
bool RunFontDialog(QWidget* parent, QFont& font, QColor& colour);
int RunModalDialog(QDialog* dialog);

// A file dialog kept for later use watches its folder only while it is
// shown: hidden, it neither holds a watch nor reads a folder again when
// something in it changes (a sweep writing its files there); shown again,
// it reads its folder anew.
void WatchFoldersWhileShown(QFileDialog& dialog);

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
