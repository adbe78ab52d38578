#pragma once
// Qt-backed message hooks for the running application.
class QWidget;

namespace sx {
// Installs message boxes over QMessageBox and the pump over processEvents,
// which processes events at most once every few tens of milliseconds.
// parent (may be null) is the window that owns the boxes.
void InstallQtMessageHooks(QWidget* parent);
// Sets the decimal separator from the system locale.
void InstallLocaleDecimalSeparator();
} // namespace sx
