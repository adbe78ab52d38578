#include "qtglue/dialoghooks.h"

#include "qtglue/printsurface.h"

#include <QColorDialog>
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

bool QtPrintDialog(QWidget* parent) {
    // Qt's dialog writes its choices into the printer only on OK.
    QPrintDialog d(&CurrentPrinter(), parent);
    return RunModalDialog(&d) == QDialog::Accepted;
}

} // namespace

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

bool RunPrintDialog(QWidget* parent) {
    // A copy: the hook may replace the hooks while it runs.
    if (const auto hook = Hooks().printDialog) return hook(parent);
    return QtPrintDialog(parent);
}

int RunModalDialog(QDialog* dialog) {
    // A copy: the hook may replace the hooks while it runs.
    if (const auto hook = Hooks().execDialog) return hook(dialog);
    return dialog->exec();
}

} // namespace sx
