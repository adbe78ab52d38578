#pragma once
namespace sx {
// Library initialisation before the main window exists: the platform bitmap
// behind images, the processors' file component, the decimal separator,
// the scanner chooser.
void InitLibraries();
} // namespace sx
