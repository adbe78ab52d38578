#include "qtglue/dialoghooks.h"

#include "qtglue/printsurface.h"

#include <QColorDialog>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontDialog>
#include <QPrintDialog>
#include <QPrinter>

namespace sx {

namespace {

DialogHooks& Hooks() {
    static DialogHooks hooks;
    return hooks;
}

bool QtColorDialog(QWidget* parent, QColor& colour, TCustomColors& custom) {
    for (int i = 0; i < int(custom.size()); ++i)
        if (custom[size_t(i)].isValid()) QColorDialog::setCustomColor(i, custom[size_t(i)]);
    QColorDialog d(colour, parent);
    if (RunModalDialog(&d) != QDialog::Accepted) return false;
    colour = d.selectedColor();
    for (int i = 0; i < int(custom.size()); ++i) custom[size_t(i)] = QColorDialog::customColor(i);
    return true;
}

int gMinPage = 0, gMaxPage = 0;

bool QtPrintDialog(QWidget* parent) {
    // Qt's dialog writes its choices into the printer only on OK.
    QPrintDialog d(&CurrentPrinter(), parent);
    if (gMaxPage > 0) d.setMinMax(gMinPage, gMaxPage);
    return RunModalDialog(&d) == QDialog::Accepted;
}

bool QtFileDialog(QWidget* parent, TFileDialogRequest& request, QFileDialog::AcceptMode mode) {
    QFileDialog d(parent, request.Title, request.InitialDir);
    // Qt's own dialog: the same on every desktop, and runs through the runner.
    d.setOption(QFileDialog::DontUseNativeDialog);
    d.setAcceptMode(mode);
    d.setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (mode == QFileDialog::AcceptSave && !request.OverwritePrompt) d.setOption(QFileDialog::DontConfirmOverwrite);
    const QStringList filters = QtNameFilters(request.Filter);
    if (!filters.isEmpty()) {
        d.setNameFilters(filters);
        if (request.FilterIndex >= 1 && request.FilterIndex <= filters.size())
            d.selectNameFilter(filters[request.FilterIndex - 1]);
    }
    d.setDefaultSuffix(request.DefaultExt);
    if (!request.FileName.isEmpty()) d.selectFile(request.FileName);
    if (RunModalDialog(&d) != QDialog::Accepted) return false;
    const QStringList files = d.selectedFiles();
    if (files.isEmpty() || files.front().isEmpty()) return false;
    request.FileName = files.front();
    const int chosen = int(filters.indexOf(d.selectedNameFilter()));
    if (chosen >= 0) request.FilterIndex = chosen + 1;
    return true;
}

bool QtFontDialog(QWidget* parent, QFont& font, QColor&) {
    QFontDialog d(font, parent);
    if (RunModalDialog(&d) != QDialog::Accepted) return false;
    font = d.currentFont();
    return true;
}

} // namespace

QStringList QtNameFilters(const QString& filter) {
    QStringList out;
    if (filter.isEmpty()) return out;
    const QStringList parts = filter.split(u'|');
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        const QString text = parts[i].trimmed();
        QString patterns = i + 1 < parts.size() ? parts[i + 1].trimmed() : QString();
        patterns.replace(u';', u' ');
        patterns = patterns.simplified();
        if (patterns.isEmpty()) patterns = QStringLiteral("*");
        const QString tail = u'(' + patterns + u')';
        out << (text.endsWith(tail) ? text : (text.isEmpty() ? tail : text + u' ' + tail));
    }
    return out;
}

void SetDialogHooks(DialogHooks hooks) { Hooks() = std::move(hooks); }
DialogHooks GetDialogHooks() { return Hooks(); }

bool RunColorDialogHook(QWidget* parent, QColor& colour, TCustomColors& custom) {
    // A copy: the hook may replace the hooks while it runs.
    if (const auto hook = Hooks().colorDialog) return hook(parent, colour, custom);
    return QtColorDialog(parent, colour, custom);
}

bool RunPrinterSetup(QWidget* parent) {
    // A copy: the hook may replace the hooks while it runs.
    if (const auto hook = Hooks().printerSetup) return hook(parent);
    return QtPrintDialog(parent);
}

void SetPrintDialogPageLimits(int minPage, int maxPage) {
    gMinPage = minPage;
    gMaxPage = maxPage;
}

bool RunPrintDialog(QWidget* parent) {
    // A copy: the hook may replace the hooks while it runs.
    if (const auto hook = Hooks().printDialog) return hook(parent);
    return QtPrintDialog(parent);
}

bool RunOpenFileDialog(QWidget* parent, TFileDialogRequest& request) {
    // A copy: the hook may replace the hooks while it runs.
    if (const auto hook = Hooks().openFileDialog) return hook(parent, request);
    return QtFileDialog(parent, request, QFileDialog::AcceptOpen);
}

bool RunSaveFileDialog(QWidget* parent, TFileDialogRequest& request) {
    // A copy: the hook may replace the hooks while it runs.
    if (const auto hook = Hooks().saveFileDialog) return hook(parent, request);
    return QtFileDialog(parent, request, QFileDialog::AcceptSave);
}

bool RunFontDialog(QWidget* parent, QFont& font, QColor& colour) {
    // A copy: the hook may replace the hooks while it runs.
    if (const auto hook = Hooks().fontDialog) return hook(parent, font, colour);
    return QtFontDialog(parent, font, colour);
}

int RunModalDialog(QDialog* dialog) {
    // A copy: the hook may replace the hooks while it runs.
    if (const auto hook = Hooks().execDialog) return hook(dialog);
    return dialog->exec();
}

namespace {

// The folder watching of a file dialog's model follows the dialog's showing.
class TWatchWhileShown final : public QObject {
public:
    explicit TWatchWhileShown(QFileDialog& dialog) : QObject(&dialog), FDialog(dialog) {
        dialog.installEventFilter(this);
        if (!dialog.isVisible()) SetWatching(false);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &FDialog && event->type() == QEvent::Show) SetWatching(true);
        else if (watched == &FDialog && event->type() == QEvent::Hide) SetWatching(false);
        return false;
    }

private:
    void SetWatching(bool on) {
        QFileSystemModel* model = FDialog.findChild<QFileSystemModel*>();
        if (!model || model->testOption(QFileSystemModel::DontWatchForChanges) != on) return;
        model->setOption(QFileSystemModel::DontWatchForChanges, !on);
        if (!on) return;
        // What changed while nothing watched is read now: the model reads a
        // folder again, and watches it, when its root comes back to it. Its
        // signals are held for the round trip, which the dialog would add to
        // its Back history; no row moves, the folder's items being in the
        // model already.
        const QString root = model->rootPath();
        if (root.isEmpty() || !QFileInfo(root).isDir() || !model->index(root).isValid()) return;
        const QSignalBlocker quiet(model);
        model->setRootPath(QString());
        model->setRootPath(root);
    }

    QFileDialog& FDialog;
};

} // namespace

void WatchFoldersWhileShown(QFileDialog& dialog) { new TWatchWhileShown(dialog); }

} // namespace sx
