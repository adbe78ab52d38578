#pragma once
#include <QStringList>

namespace sx {
// Library initialisation before the main window exists: the platform bitmap
// behind images, the processors' file component, the decimal separator,
// the scanner chooser, the chart's texts.
void InitLibraries();
// The end of what InitLibraries started, after the last window is gone.
void DoneLibraries();
// The files named on the command line (after the program's name) as the
// open dialog names them: a name made absolute against the working folder
// and cleaned of "." and ".." steps, its bytes kept; an address as it stands.
QStringList CommandLineFiles(int argc, const char* const* argv);
} // namespace sx
