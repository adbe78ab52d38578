#pragma once
// Qt-backed message hooks for the running application, and the number and
// date settings from the user's locale.
#include "platform/formatsettings.h"

class QLocale;
class QWidget;

namespace sx {
// Installs message boxes over QMessageBox and the pump over processEvents,
// which processes events at most once every few tens of milliseconds.
// parent (may be null) is the window that owns the boxes.
void InstallQtMessageHooks(QWidget* parent);
// Sets the decimal separator from the system locale.
void InstallLocaleDecimalSeparator();
// The locale's separators, names, AM/PM texts and date and time formats
// (written in FormatDateTime's tokens). A decimal point outside ASCII keeps
// the current separator.
TFormatSettings FormatSettingsFromLocale(const QLocale& locale);
// Sets the format settings from the system locale.
void InstallLocaleFormatSettings();
} // namespace sx
