/*
 * Gives the copy back before QDialog::done hides the dialog, as a hide handler may free that copy.
 */
#include "chartedit/dialogs/editordialog.h"

namespace sx {

void TEditorDialog::done(int result) {
    if (result != QDialog::Accepted && isWindow()) RestoreCopy();
    QDialog::done(result);
}

} // namespace sx
