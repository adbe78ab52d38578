/*
 * Builds the form and asks for a title bar without a close button.
 */
#include "app/dialogs/zprop.h"

namespace sx {

TfZProp::TfZProp(QWidget* parent) : QDialog(parent) {
    setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
}

} // namespace sx
