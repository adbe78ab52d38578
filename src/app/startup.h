#pragma once
namespace sx {
// Library initialisation before the main window exists: the platform bitmap
// behind images, the processors' file component, the decimal separator,
// the scanner chooser, the chart's texts.
void InitLibraries();
// The end of what InitLibraries started, after the last window is gone.
void DoneLibraries();
} // namespace sx
